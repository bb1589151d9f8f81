// The machines a person may sew on, each with the file format it reads and
// the hoops its maker sells, as the tool names them (--hoop=brother-5x7).
"use strict";

const hoopjoinMachines = (() => {
  // Who reads which format; the brands are those the tool's hoops name.
  const machines = [
    { id: "pcs", label: "Pfaff creative 1475 and its time (PCS)", extension: ".pcs",
      brands: ["Pfaff (PCS)"],
      note: "PCS files hold 16 colors and no thread cuts: every jump is cut by hand." },
    { id: "pes", label: "Brother or Baby Lock (PES)", extension: ".pes",
      brands: ["Brother, Baby Lock"],
      note: "The machine shows each color as the nearest of its 64 threads; the thread " +
            "table names the one to put on." },
    { id: "jef", label: "Janome or Elna (JEF)", extension: ".jef", brands: ["Janome, Elna", "Elna"],
      note: "The machine shows each color as the nearest Janome thread number; the thread " +
            "table names the one to put on." },
    { id: "vp3", label: "Husqvarna Viking or Pfaff (VP3)", extension: ".vp3",
      brands: ["Husqvarna Viking, Pfaff"],
      note: "VP3 files keep each color and its thread's name as the designs give them." },
    { id: "exp", label: "Bernina (EXP)", extension: ".exp", brands: ["Bernina"],
      note: "EXP files hold no colors: the machine stops at each change, and the thread table " +
            "names the thread to put on." },
    { id: "dst", label: "Any machine, multi-needle too (DST)", extension: ".dst", brands: [],
      note: "DST files hold no colors: the machine stops at each change, and the thread table " +
            "names the thread to put on." },
    { id: "pec", label: "Brother, the older machines (PEC)", extension: ".pec",
      brands: ["Brother, Baby Lock"],
      note: "The machine shows each color as the nearest of its 64 threads; the thread " +
            "table names the one to put on." },
  ];

  // The tool's named hoops: name, sewing field in mm, the makers who name
  // it, and what the maker calls it.
  const hoops = [
    ["brother-4x4", 100, 100, "Brother, Baby Lock", "Brother 4 \u00d7 4 in"],
    ["brother-5x7", 130, 180, "Brother, Baby Lock", "Brother 5 \u00d7 7 in"],
    ["brother-6x10", 160, 260, "Brother, Baby Lock", "Brother 6 \u00d7 10 in"],
    ["janome-a", 110, 110, "Janome, Elna", "Janome A"],
    ["janome-b", 140, 200, "Janome, Elna", "Janome B"],
    ["janome-c", 50, 50, "Janome, Elna", "Janome C"],
    ["janome-d", 230, 200, "Janome, Elna", "Janome D"],
    ["janome-f", 126, 110, "Janome, Elna", "Janome F"],
    ["janome-sq14", 140, 140, "Janome, Elna", "Janome SQ14"],
    ["janome-re10", 100, 40, "Janome, Elna", "Janome RE10"],
    ["janome-9x12", 230, 300, "Janome, Elna", "Janome 9 \u00d7 12 in"],
    ["elna-200x280", 200, 280, "Elna", "Elna 200 \u00d7 280"],
    ["viking-100x100", 100, 100, "Husqvarna Viking, Pfaff", "100 \u00d7 100"],
    ["viking-120x120", 120, 120, "Husqvarna Viking, Pfaff", "120 \u00d7 120"],
    ["viking-150x150", 150, 150, "Husqvarna Viking, Pfaff", "150 \u00d7 150"],
    ["viking-200x200", 200, 200, "Husqvarna Viking, Pfaff", "200 \u00d7 200"],
    ["viking-240x150", 240, 150, "Husqvarna Viking, Pfaff", "240 \u00d7 150"],
    ["viking-260x200", 260, 200, "Husqvarna Viking, Pfaff", "260 \u00d7 200"],
    ["viking-360x260", 360, 260, "Husqvarna Viking, Pfaff", "360 \u00d7 260"],
    ["bernina-large-oval", 145, 255, "Bernina", "Bernina large oval"],
    ["bernina-jumbo", 260, 400, "Bernina", "Bernina jumbo"],
    ["pcs-small", 80, 80, "Pfaff (PCS)", "PCS small"],
    ["pcs-large", 120, 115, "Pfaff (PCS)", "PCS large"],
  ].map(([name, width, height, brand, called]) => ({ name, width, height, brand, called }));

  const byId = new Map(machines.map((m) => [m.id, m]));
  const byName = new Map(hoops.map((h) => [h.name, h]));

  // The machine of an id; the PCS machine for any other, as the page began.
  function machine(id) {
    return byId.get(id) || byId.get("pcs");
  }

  // The hoops a machine's maker sells, in the order the tool lists them.
  function hoopsOf(id) {
    const brands = machine(id).brands;
    return hoops.filter((h) => brands.includes(h.brand));
  }

  // A named hoop as the fields read a size: null for a name no hoop has.
  function reading(name) {
    const h = byName.get(name);
    if (!h) {
      return null;
    }
    const size = `${h.width} \u00d7 ${h.height} mm`;
    return { ok: true, text: h.name, width: h.width, height: h.height,
             note: `${h.called} (${size})`, label: `${h.called} hoop, ${size}` };
  }

  // The format's extension the file names end in, in place of another.
  const formats = /\.(pcs|pes|jef|vp3|exp|dst|pec)$/i;
  function withExtension(name, id) {
    return String(name).replace(formats, "") + machine(id).extension;
  }

  return { machines, hoops, machine, hoopsOf, reading, withExtension, formats };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinMachines;
}
