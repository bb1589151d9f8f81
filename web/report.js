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
      } else if (/^(o=|Color sort: |Arranged: )/.test(line)) {
        current = null;
      } else if (current && line !== "") {
        current.push(line);
      }
    }
    return parts;
  }

  // The tab-separated result of a run, as records.
  function result(text) {
    const r = { hoops: [], designs: [], stops: [], sorts: [], spools: [], arranged: [] };
    for (const line of text.split("\n")) {
      const f = line.split("\t");
      if (f[0] === "hoop") {
        r.hoops.push({ number: +f[1], name: f[2], stitches: +f[3], colours: +f[4],
                       changes: +f[5], width: +f[6], height: +f[7], hoopWidth: +f[8],
                       hoopHeight: +f[9], jumps: +(f[10] || 0), jumpLength: +(f[11] || 0) });
      } else if (f[0] === "design") {
        r.designs.push({ ordinal: +f[1], hoop: +f[2], width: +f[3], height: +f[4],
                         colours: +f[5], madeUp: f[6] === "made-up" });
      } else if (f[0] === "stop") {
        r.stops.push({ hoop: +f[1], index: +f[2], colour: f[3],
                       design: f[4] === "-" ? null : +f[4], others: +f[5], stitches: +f[6],
                       wanted: f[7] === "-" ? null : f[7], thread: f[8] || f[3] });
      } else if (f[0] === "spool") {
        r.spools.push({ colour: f[1], thread: f[2], hoops: f[3].split(",").map(Number) });
      } else if (f[0] === "arranged") {
        r.arranged.push({ hoops: +f[1], bound: +f[2] });
      } else if (f[0] === "sort") {
        r.sorts.push({ sorted: +f[1], plain: +f[2] });
      }
    }
    return r;
  }

  const formatNames = { pcs: "PCS", dst: "DST", exp: "EXP", jef: "JEF", pes: "PES", pec: "PEC",
                        vp3: "VP3" };

  function formatOf(name) {
    const m = /\.([^.]*)$/.exec(name);
    return (m && formatNames[m[1].toLowerCase()]) || "PCS";
  }

  function plural(n, one, many) {
    return `${n.toLocaleString("en")} ${n === 1 ? one : many}`;
  }

  // One design in words: { format, facts, faults, leftOut }. `placed` is
  // what the result says of it, or null when it went into no merged file.
  // `stopped`: the run ended before its end, so a design without a place
  // may have had stitches.
  function describe(name, lines, placed, stopped = false) {
    const format = formatOf(name);
    const faults = [];
    let stitches = null, leftOut = false, bad = 0, missing = 0, crowded = false, hoop = null;
    for (const line of lines) {
      let m;
      if ((m = /^Stitches=(\d+)$/.exec(line))) {
        stitches = +m[1];
      } else if (/ is not a valid \.[^ ]* file$/.test(line) || line === "Illegal hoop size") {
        faults.push(`not a ${format} file: left out`);
        leftOut = true;
      } else if (line.startsWith("Cannot open ")) {
        faults.push("could not be read: left out");
        leftOut = true;
      } else if ((m = / ends after (\d+) of (\d+) stitches$/.exec(line))) {
        faults.push(`damaged: ends after ${m[1]} of ${m[2]} stitches`);
      } else if ((m = / ends early, after (\d+) stitches$/.exec(line))) {
        faults.push(`damaged: ends early, after ${plural(+m[1], "stitch", "stitches")}`);
      } else if ((m = /^(\d+) trims left out/.exec(line))) {
        faults.push(`trims left out: ${m[1]}`);
      } else if ((m = /^Must have 16 colors, not (-?\d+)$/.exec(line))) {
        faults.push(`damaged: its palette has ${m[1]} colours`);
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
        leftOut = true;
      } else if (/ skipped: more than 65535 stitches in all$/.test(line)) {
        faults.push("too many stitches for one file: left out");
        leftOut = true;
      } else if (/ skipped: more than 65535 stitches by itself$/.test(line)) {
        faults.push("more stitches than a machine file can hold: left out");
        leftOut = true;
      } else if (/ is not an embroidery design$/.test(line)) {
        faults.push("not an embroidery design: left out");
        leftOut = true;
      } else if (/ skipped: coordinates out of range$/.test(line)) {
        faults.push("too far out to place: left out");
        leftOut = true;
      } else if ((m = /^Hoop (\d+): /.exec(line))) {
        hoop = +m[1];
      } else if (line.startsWith("Cannot allocate ")) {
        faults.push("too large for this computer's memory: left out");
        leftOut = true;
      }
    }
    if (bad > 0) {
      // Each bad record is told in both passes.
      faults.push(`damaged: ${plural(Math.ceil(bad / 2), "bad record", "bad records")} left out`);
    }
    if (missing > 0) {
      faults.push(`damaged: ${plural(missing, "colour change", "colour changes")} to a missing colour`);
    }
    if (crowded) {
      faults.push("more than 16 colours in all: some stops show another colour");
    }
    if (!leftOut && stopped) {
      faults.push("not merged: the merge stopped");
      leftOut = true;
    } else if (!leftOut && !placed && stitches !== null) {
      faults.push("no stitches: left out");
      leftOut = true;
    }
    const facts = [format];
    if (placed) {
      facts.push(`${placed.width.toFixed(1)} \u00d7 ${placed.height.toFixed(1)} mm`);
    }
    if (stitches !== null && !leftOut) {
      facts.push(plural(stitches, "stitch", "stitches"));
    }
    if (placed) {
      facts.push(placed.madeUp ? `colours made up (${format} names none)`
                               : plural(placed.colours, "colour", "colours"));
      if (hoop !== null || placed.hoop > 1) {
        facts.push(`hoop ${placed.hoop}`);
      }
    }
    return { format, facts, faults, leftOut };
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
      if ((m = /^Cannot create file: (.*)$/.exec(line))) {
        const name = m[1].replace(/^.*[\\/]/, "");
        return names.includes(name)
            ? `the merged file ${name} would take the name of one of your designs. Rename ` +
              "that design, or the merged file, and it merges again."
            : `the merged file ${name} could not be written.`;
      }
      if (line.startsWith("Cannot allocate ")) {
        return "this computer has not enough memory for it.";
      }
    }
    const last = lines.filter((l) => l !== "").pop();
    return last ? `the tool said: \u201c${last}\u201d` : "no reason was given.";
  }

  return { sections, sectionsByName, result, describe, formatOf, plural, stopped };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinReport;
}
