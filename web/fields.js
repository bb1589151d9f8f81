// The settings as the user typed them, read as a person means them; a value
// that cannot be read is marked with a message in words, and nothing is
// merged until it is fixed.
"use strict";

const hoopjoinFields = (() => {
  const $ = (id) => document.getElementById(id);
  const machines = hoopjoinMachines;

  // Sizes any machine's hoop may have; the PCS ones where the machine reads PCS.
  const sizes = [
    ["80x80", "PCS small hoop, 80 \u00d7 80 mm", true],
    ["120x115", "PCS large hoop, 120 \u00d7 115 mm", true],
    ["100x100", "100 \u00d7 100 mm (4 \u00d7 4 in)", false],
    ["130x180", "130 \u00d7 180 mm (5 \u00d7 7 in)", false],
    ["160x260", "160 \u00d7 260 mm (6 \u00d7 10 in)", false],
    ["200x200", "200 \u00d7 200 mm", false],
  ];

  function option(value, text) {
    return Object.assign(document.createElement("option"), { value, textContent: text });
  }

  // The machines, once.
  function offerMachines() {
    $("machine").replaceChildren(...machines.machines.map((m) => option(m.id, m.label)));
    $("machine").value = "pcs";
  }

  // The hoops of the machine chosen: its maker's first, then any size; the
  // hoop chosen stays where the machine has it too, else the width only.
  function offerHoops() {
    const id = $("machine").value;
    const was = $("hoop").value || "width";
    const pcs = id === "pcs";
    const own = pcs ? [] : machines.hoopsOf(id).map((h) => option(h.name, machines.reading(h.name).label));
    const any = sizes.filter(([, , onlyPcs]) => pcs || !onlyPcs).map(([v, t]) => option(v, t));
    $("hoop").replaceChildren(...own, ...any, option("width", "Width only (no height)"),
                              option("other", "Another size\u2026"));
    $("hoop").value = was;
    if ($("hoop").selectedIndex < 0) {
      $("hoop").value = "width";
    }
    $("machine-note").textContent = machines.machine(id).note;
  }

  function mark(id, reading) {
    const input = $(id);
    input.setAttribute("aria-invalid", String(!reading.ok));
    $(id + "-error").textContent = reading.ok ? "" : reading.message;
    $(id + "-read").textContent = reading.ok ? reading.note : "";
    return reading;
  }

  // { ok, hoop, width, space, output, center, sort, arrange } from the fields.
  function read() {
    const choice = $("hoop").value;
    $("hoop-size-field").hidden = choice !== "other";
    $("width-field").hidden = choice !== "width";
    let hoop = null, width = null, ok = true;
    if (choice === "width") {
      width = mark("width", hoopjoinLengths.width($("width").value));
      ok = width.ok;
    } else if (choice === "other") {
      hoop = mark("hoop-size", hoopjoinLengths.hoop($("hoop-size").value));
      ok = hoop.ok;
    } else {
      hoop = machines.reading(choice) || hoopjoinLengths.hoop(choice);
    }
    const space = mark("space", hoopjoinLengths.space($("space").value));
    const machine = machines.machine($("machine").value);
    const output = hoopjoinNames.outputName($("output").value, machine.extension);
    const read = $("output-read");
    read.replaceChildren("Saved as ", Object.assign(document.createElement("bdi"),
                                                    { textContent: output }));
    // Fewest hoops needs a hoop with a height.
    $("arrange").disabled = hoop === null;
    return { ok: ok && space.ok, machine, hoop, width, space, output,
             center: $("center").checked, sort: $("color-sort").checked,
             arrange: $("arrange").checked && hoop !== null };
  }

  function init(changed, typing) {
    offerMachines();
    offerHoops();
    $("machine").addEventListener("change", () => {
      offerHoops();
      changed();
    });
    for (const id of ["width", "space", "output", "hoop-size"]) {
      $(id).addEventListener("input", typing);
    }
    for (const id of ["hoop", "center", "color-sort", "arrange"]) {
      $(id).addEventListener("change", changed);
    }
  }

  // The settings as typed, to keep; and put back, the machine first, whose
  // hoops the hoop is chosen from.
  const kept = ["machine", "hoop", "hoop-size", "width", "space", "output"];
  const ticks = ["center", "color-sort", "arrange"];
  function values() {
    const v = {};
    for (const id of kept) {
      v[id] = $(id).value;
    }
    for (const id of ticks) {
      v[id] = $(id).checked;
    }
    return v;
  }

  function restore(v) {
    for (const id of kept) {
      if (typeof v?.[id] === "string") {
        $(id).value = v[id];
      }
      if (id === "machine") {
        // Work kept before the machine was asked for was PCS.
        if ($("machine").selectedIndex < 0 || typeof v?.machine !== "string") {
          $("machine").value = "pcs";
        }
        offerHoops();
      }
    }
    // A hoop the list no longer offers is no choice at all.
    if ($("hoop").selectedIndex < 0) {
      $("hoop").value = "width";
    }
    for (const id of ticks) {
      if (typeof v?.[id] === "boolean") {
        $(id).checked = v[id];
      }
    }
  }

  return { read, init, values, restore };
})();
