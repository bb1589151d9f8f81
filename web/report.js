// The tool's report and result, turned into what a person wants to know:
// for each design what the tool found, in words, and for the run a line.
"use strict";

const hoopjoinReport = (() => {
  // The report, one part per design in the order given: from its "Read
  // file" line up to the next one, or to the colour sort and summary lines.
  function sections(report) {
    const parts = [];
    for (const line of report.split("\n")) {
      if (line.startsWith("Read file ")) {
        parts.push([]);
      } else if (/^(o=|Color sort: )/.test(line)) {
        break;
      } else if (parts.length > 0 && line !== "") {
        parts[parts.length - 1].push(line);
      }
    }
    return parts;
  }

  // The same parts by the design's name: arranged designs are read hoop by
  // hoop, and copies as "NAME (k)"; each name keeps its first part.
  function sectionsByName(report) {
    const parts = new Map();
    let current = null;
    for (const line of report.split("\n")) {
      if (line.startsWith("Read file ")) {
        const name = line.slice(10).replace(/ \(\d+\)$/, "");
        current = parts.has(name) ? null : [];
        if (current) {
          parts.set(name, current);
        }
      } else if (/^(o=|Color sort: |Arranged: |Arranged by )/.test(line)) {
        current = null;
      } else if (current && line !== "") {
        current.push(line);
      }
    }
    return parts;
  }

  // The tab-separated result of a run, as records; `only`: just the lines
  // of that kind, the others not even split.
  function result(text, only = null) {
    // Stops stay lines until asked for: a design may have tens of thousands.
    const r = { hoops: [], designs: [], stopLines: [], sorts: [], spools: [], arranged: [] };
    const lines = only === null ? text.split("\n")
                                : text.match(new RegExp(`^${only}\t.*$`, "gm")) || [];
    for (const line of lines) {
      if (line.startsWith("stop\t")) {
        r.stopLines.push(line);
        continue;
      }
      const f = line.split("\t");
      if (f[0] === "hoop") {
        r.hoops.push({ number: +f[1], name: f[2], stitches: +f[3], colours: +f[4],
                       changes: +f[5], width: +f[6], height: +f[7], hoopWidth: +f[8],
                       hoopHeight: +f[9], jumps: +(f[10] || 0), jumpLength: +(f[11] || 0),
                       notes: [] });
      } else if (f[0] === "note") {
        r.hoops.find((h) => h.number === +f[1])?.notes.push(f[2]);
      } else if (f[0] === "design") {
        r.designs.push({ ordinal: +f[1], hoop: +f[2], width: +f[3], height: +f[4],
                         colours: +f[5], madeUp: f[6] === "made-up", more: f[7] === "more" });
      } else if (f[0] === "spool") {
        r.spools.push({ colour: f[1], thread: f[2], hoops: f[3].split(",").map(Number) });
      } else if (f[0] === "arranged") {
        r.arranged.push({ hoops: +f[1], bound: +f[2], rows: +(f[3] || 0) });
      } else if (f[0] === "sort") {
        r.sorts.push({ sorted: +f[1], plain: +f[2] });
      }
    }
    return r;
  }

  // One stop of the thread order, from its line of the result.
  function stop(line) {
    const f = line.split("\t");
    return { hoop: +f[1], index: +f[2], colour: f[3], design: f[4] === "-" ? null : +f[4],
             others: +f[5], stitches: +f[6], wanted: f[7] === "-" ? null : f[7],
             thread: f[8] || f[3], machine: f[9] && f[9] !== "-" ? f[9] : null };
  }

  const formatNames = { pcs: "PCS", dst: "DST", exp: "EXP", jef: "JEF", pes: "PES", pec: "PEC",
                        vp3: "VP3" };

  function formatOf(name) {
    const m = /\.([^.]*)$/.exec(name);
    return (m && formatNames[m[1].toLowerCase()]) || "PCS";
  }

  // Numbers as the browser's language writes them; the formats made once,
  // as each costs far more to make than to use.
  const formats = new Map();
  function format(digits) {
    if (!formats.has(digits)) {
      formats.set(digits, new Intl.NumberFormat(undefined, { minimumFractionDigits: digits,
                                                             maximumFractionDigits: digits }));
    }
    return formats.get(digits);
  }

  function number(n) {
    return format(0).format(n);
  }

  // A number as the tool's report writes it, its thousands grouped by commas.
  function whole(text) {
    return +text.replaceAll(",", "");
  }

  function decimal(n, digits) {
    return format(digits).format(n);
  }

  function plural(n, one, many) {
    return `${number(n)} ${n === 1 ? one : many}`;
  }

  // A time to sew: minutes, or hours and minutes past an hour.
  function duration(minutes) {
    if (minutes < 60) {
      return plural(minutes, "minute", "minutes");
    }
    const hours = Math.floor(minutes / 60), rest = minutes % 60;
    return plural(hours, "hour", "hours") +
        (rest === 0 ? "" : ` ${plural(rest, "minute", "minutes")}`);
  }

  // One design in words: { format, facts, faults, leftOut }. `placed` is
  // what the result says of it, or null when it went into no merged file.
  // `stopped`: the run ended before its end, so a design without a place
  // may have had stitches.
  function describe(name, lines, placed, stopped = false) {
    const format = formatOf(name);
    const faults = [];
    let stitches = null, leftOut = false, bad = 0, missing = 0, crowded = false, hoop = null;
    // Sewn in parts: how many hoopings it would take, or takes.
    let split = null, parts = null, files = 0;
    for (const line of lines) {
      let m;
      if ((m = /^Stitches=(\d+)$/.exec(line))) {
        stitches = +m[1];
      } else if (/ is not a valid \.[^ ]* file$/.test(line) || line === "Illegal hoop size") {
        faults.push(`cannot be read as a ${format} file (damaged, or another kind of file): left out`);
        leftOut = true;
      } else if (line.startsWith("Cannot open ")) {
        faults.push("could not be read: left out");
        leftOut = true;
      } else if ((m = / ends after ([\d,]+) of ([\d,]+) stitches$/.exec(line))) {
        const [read, all] = [whole(m[1]), whole(m[2])];
        faults.push(`this file is damaged near the end: ${plural(all - read, "stitch", "stitches")} ` +
                    `of ${number(all)} could not be read`);
      } else if ((m = / ends early, after ([\d,]+) stitches$/.exec(line))) {
        faults.push("this file is damaged near the end: it stops after " +
                    plural(whole(m[1]), "stitch", "stitches"));
      } else if ((m = /^([\d,]+) trims left out/.exec(line))) {
        faults.push(`${plural(whole(m[1]), "thread cut", "thread cuts")}: cut these jumps by hand, ` +
                    "PCS machines cannot");
      } else if ((m = /^Must have 16 colors, not (-?\d+)$/.exec(line))) {
        faults.push(`this file is damaged: its color list has ${m[1]} colors instead of 16`);
      } else if (line.startsWith("Bad pcs command: ")) {
        ++bad;
      } else if (line.startsWith("Color index is out of range: ")) {
        ++missing;
      } else if (line === "Too many colors") {
        crowded = true;
      } else if (/ is larger than the hoop(: |$)/.test(line)) {
        faults.push("larger than the hoop: left out");
        if (/; it fits turned by 90 degrees/.test(line)) {
          faults.push("it would fit turned by 90\u00b0");
        }
        if ((m = /; --split sews it in (\d+|one) hooping/.exec(line))) {
          split = { hoopings: m[1] === "one" ? 1 : +m[1] };
        }
        leftOut = true;
      } else if (/ skipped: more than 65,535 stitches in all$/.test(line)) {
        faults.push("too many stitches for one file: left out");
        leftOut = true;
      } else if (/ skipped: more than 65,535 stitches by itself(?:;|$)/.test(line)) {
        faults.push("more stitches than a machine file can hold: left out");
        split = { hoopings: 1 };
        leftOut = true;
      } else if (/ is not an embroidery design$/.test(line)) {
        faults.push("this is not an embroidery design (a picture, a document or another kind " +
                    "of file): left out");
        leftOut = true;
      } else if (/ skipped: coordinates out of range$/.test(line)) {
        faults.push("too far out to place: left out");
        leftOut = true;
      } else if ((m = /^Hoop file (\d+): /.exec(line))) {
        hoop = hoop ?? +m[1];
        if ((m = / holds part \d+ of (\d+) of /.exec(line))) {
          parts = +m[1];
        }
        files += / goes on in the same hooping as |, shifted by /.test(line) ? 1 : 0;
      } else if (line.startsWith("Cannot allocate ")) {
        faults.push("too large for this computer's memory: left out");
        leftOut = true;
      }
    }
    if (bad > 0) {
      // Each bad record is told in both passes.
      const n = Math.ceil(bad / 2);
      faults.push(`this file is damaged in places: ${plural(n, "stitch", "stitches")} could ` +
                  `not be read and ${n === 1 ? "is" : "are"} left out`);
    }
    if (missing > 0) {
      faults.push(`this file is damaged in places: ${plural(missing, "thread change", "thread changes")} ` +
                  "to a color it does not have");
    }
    if (crowded) {
      faults.push("more than 16 colors in all: for some, the machine shows a near color; the " +
                  "thread order says which thread to put on");
    }
    if (!leftOut && stopped) {
      faults.push("not merged: the merge stopped");
      leftOut = true;
    } else if (!leftOut && !placed && stitches !== null) {
      faults.push("no stitches: left out");
      leftOut = true;
    }
    const facts = [format];
    // A design sewn in parts has no one size on the hoop: its parts say theirs.
    if (placed && parts === null) {
      facts.push(`${decimal(placed.width, 1)} \u00d7 ${decimal(placed.height, 1)} mm`);
    }
    if (stitches !== null && !leftOut) {
      facts.push(plural(stitches, "stitch", "stitches"));
    }
    if (placed) {
      facts.push(placed.madeUp
          ? `${plural(placed.colours, "color", "colors")} made up: ${format} files name no ` +
            "colors, so choose the threads yourself"
          : plural(placed.colours, "color", "colors"));
      if (parts !== null) {
        facts.push(`split across ${plural(parts, "hooping", "hoopings")}, lined up by crosses ` +
                   "sewn in a contrasting thread");
      } else if (files > 1) {
        facts.push(`${plural(files, "file", "files")} sewn one after another in one hooping`);
      } else if (hoop !== null || placed.hoop > 1) {
        facts.push(`hoop file ${placed.hoop}`);
      }
    }
    return { format, facts, faults, leftOut, split };
  }

  // Why a run stopped before its end, in words, from its report; `names`
  // are the designs' names. Null when it did not stop.
  function stopped(report, names) {
    const lines = report.split("\n");
    if (lines.includes("No design was placed: no file written")) {
      return null;
    }
    for (const line of lines) {
      let m;
      if ((m = /^\u0001chart\.(?:gpl|csv) (line \d+: .*)$/.exec(line))) {
        return `your thread chart cannot be read: ${m[1]}. Choose another chart, or stop ` +
               "using this one.";
      }
      // The page's names hold no colon: the reason, where there is one,
      // follows the first.
      if ((m = /^Cannot create file: ([^:]*)(?:: (.*))?$/.exec(line))) {
        const name = m[1].replace(/^.*[\\/]/, "");
        const why = m[2] || "";
        if (why.startsWith("it is the design") || names.includes(name)) {
          return `the merged file ${name} would take the name of one of your designs. Rename ` +
                 "that design, or the merged file, and it merges again.";
        }
        if (why === "no space left on the device") {
          return `the merged file ${name} could not be written: there is no room left to keep it.`;
        }
        return why !== "" && !why.startsWith("it is ")
            ? `the merged file ${name} could not be written: ${why}.`
            : `the merged file ${name} could not be written.`;
      }
      if (line.startsWith("Cannot allocate ")) {
        return "this computer has not enough memory for it.";
      }
    }
    const last = lines.filter((l) => l !== "").pop();
    return last ? `the tool said: \u201c${last}\u201d` : "no reason was given.";
  }

  return { sections, sectionsByName, result, stop, describe, formatOf, plural, number, decimal,
           duration, stopped };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinReport;
}
