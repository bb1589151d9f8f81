// Lengths as a person types them: "168", "16,8cm", "6.6 in". The tool's own
// rules stay as they are for the command line; the page passes it only what
// it reads the same way, or says in words what to type instead.
"use strict";

const hoopjoinLengths = (() => {
  // Design units per millimetre, centimetre and inch, as the tool has them.
  const units = { "": 1536, mm: 1536, cm: 15360, in: 39014.4 };
  const perMillimetre = 1536;
  const largest = 2147483647;

  // A number with a decimal point or comma, and an optional unit; no sign of
  // its own unless negative lengths are allowed.
  const pattern = /^\s*(-?)\s*(\d+(?:[.,]\d*)?|[.,]\d+)\s*(mm|cm|in)?\s*$/i;

  // { ok, text, mm } with `text` what the tool is given; or { ok: false }.
  function parse(typed, { negative = false } = {}) {
    const m = pattern.exec(typed);
    if (!m || (m[1] === "-" && !negative)) {
      return { ok: false };
    }
    const number = m[2].replace(",", ".");
    const unit = (m[3] || "").toLowerCase();
    const value = Number(number) * (m[1] === "-" ? -1 : 1);
    // As the tool rounds: half up, then toward zero.
    const designUnits = Math.trunc(value * units[unit] + 0.5);
    if (!(Math.abs(designUnits) <= largest)) {
      return { ok: false, tooLarge: true };
    }
    return { ok: true, text: `${m[1]}${number}${unit}`, mm: designUnits / perMillimetre,
             units: designUnits };
  }

  // To a tenth, as the tool's report rounds; "2", not "2.0".
  function millimetres(mm) {
    return String(Math.round(mm * 10) / 10);
  }

  // The hoop width: a length above 0.
  function width(typed) {
    const r = parse(typed);
    if (!r.ok || r.units <= 0) {
      return { ok: false, message: "Type a width such as 168, 16.8cm or 6.6in" };
    }
    return { ...r, note: `${millimetres(r.mm)} mm` };
  }

  // The space between designs: any length; below 0 the designs overlap.
  function space(typed) {
    const r = parse(typed, { negative: true });
    if (!r.ok) {
      return { ok: false,
               message: "Type a space such as 0, 2 or 0.5cm (below 0 the designs overlap)" };
    }
    const note = r.units < 0 ? `designs overlap by ${millimetres(-r.mm)} mm`
                             : `${millimetres(r.mm)} mm between designs`;
    return { ...r, note };
  }

  // A hoop's sewing field typed as "W x H", with "x", "X", "×" or "*"
  // between; a unit written after one side only applies to both. Sides of
  // 20 or less with no unit are inches or centimetres without their unit,
  // as shops name hoops "5 x 7": refused, with the way to say them.
  function hoop(typed) {
    const parts = String(typed).split(/[xX×*]/);
    const refused = { ok: false, message: "Type a size such as 100 x 100, 13 x 18cm or 4 x 4in" };
    if (parts.length !== 2) {
      return refused;
    }
    const unitOf = (p) => (/(mm|cm|in)\s*$/i.exec(p) || [""])[0].trim();
    const [u0, u1] = parts.map(unitOf);
    const w = parse(u0 ? parts[0] : parts[0] + u1);
    const h = parse(u1 ? parts[1] : parts[1] + u0);
    if (!w.ok || !h.ok || w.units <= 0 || h.units <= 0) {
      return refused;
    }
    if (!u0 && !u1 && w.mm <= 20 && h.mm <= 20) {
      const inches = `${w.text} x ${h.text}`;
      return { ok: false, message: `No hoop is ${w.text} \u00d7 ${h.text} mm: type ${inches}in ` +
               `for inches, or ${Math.round(w.mm * 25.4)} x ${Math.round(h.mm * 25.4)} for the ` +
               "same hoop in millimetres" };
    }
    return { ok: true, text: `${w.text}x${h.text}`, width: w.mm, height: h.mm,
             note: `${millimetres(w.mm)} \u00d7 ${millimetres(h.mm)} mm` };
  }

  return { parse, width, space, hoop, millimetres };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinLengths;
}
