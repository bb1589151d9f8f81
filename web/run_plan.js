// What the page asks of the tool and makes of its answer without the page
// itself: the command line for the designs and settings shown, the sorted
// probe beside it, and the stops and the plain-text sheet of a result.
"use strict";

const hoopjoinPlan = (() => {
  const names = typeof hoopjoinNames !== "undefined" ? hoopjoinNames : require("./names.js");
  const words = typeof hoopjoinReport !== "undefined" ? hoopjoinReport : require("./report.js");

  // The command line for the designs and settings shown; `designs[i]` is
  // given to the tool as `arguments[i]`. Two designs are one where they are
  // the same one added again (or the same bytes under one name); any two
  // others are given two names, whatever theirs are, so that each is read
  // as itself.
  function plan(settings, designs, chart) {
    const args = settings.hoop ? [`--hoop=${settings.hoop.text}`] : ["-w", settings.width.text];
    if (settings.arrange && settings.hoop) {
      args.push("--arrange");
    }
    args.push("-s", settings.space.text, "-o", settings.output);
    if (settings.center) {
      args.push("--center");
    }
    if (settings.sort) {
      args.push("--color-sort");
    }
    const files = new Map();
    const same = (a, b) => a.key === b.key || (a.blob != null && a.blob === b.blob);
    const taken = (arg, d) => files.has(arg) && !same(files.get(arg), d);
    const argumentsOf = [];
    let turn = 0, mirror = false, split = false;
    for (const d of designs) {
      if (Boolean(d.split) !== split) {
        split = Boolean(d.split);
        args.push(split ? "--split" : "--no-split");
      }
      if (d.turn !== turn) {
        args.push(`--rotate=${d.turn * 90}`);
        turn = d.turn;
      }
      if (d.mirror !== mirror) {
        args.push(d.mirror ? "--mirror" : "--no-mirror");
        mirror = d.mirror;
      }
      const arg = names.unique(names.designArgument(d.name), (a) => taken(a, d));
      argumentsOf.push(arg);
      if (d.copies > 1) {
        args.push(`--copies=${d.copies}`);
      }
      args.push(arg);
      files.set(arg, { key: d.key, name: arg, blob: d.blob });
    }
    // The user's thread chart, under a name no design can have.
    if (chart) {
      args.push(`--threads=${chart.argument}`);
      files.set(chart.argument, { key: chart.key, name: chart.argument, blob: chart.blob });
    }
    const picture = names.pictureName(settings.output);
    args.push(`--preview=${picture}`);
    return { args, picture, files: [...files.values()], arguments: argumentsOf };
  }

  // The same merge sorted, into names no design can have, for its count.
  function probe(request, settings) {
    if (settings.sort) {
      return null;
    }
    const args = request.args.filter((a) => !a.startsWith("--preview="));
    // In the run's format, which alone may hold more than 16 colours.
    args[args.indexOf("-o") + 1] = "\u0001sorted" + (settings.machine?.extension || ".pcs");
    args.push("--color-sort");
    return { args, picture: "\u0001sorted.svg" };
  }

    // The stops hooping by hooping, each numbered within its hooping, read
    // from their lines only when asked for: { count, at(i) }.
    function stopsOf(lines, hoops) {
      const places = new Map(hoops.map((h) => [h.number, []]));
      lines.forEach((line, k) => places.get(Number(line.slice(5, line.indexOf("\t", 5))))?.push(k));
      const order = [], numbers = [];
      for (const h of hoops) {
        places.get(h.number).forEach((k, i) => {
          order.push(k);
          numbers.push(i + 1);
        });
      }
      return { count: order.length,
               at: (i) => ({ ...words.stop(lines[order[i]]), number: numbers[i] }) };
    }

    // The thread list as plain text, for the zip: what to take out, then each
    // hoop file's stops in order.
    function sheet(summary, spools, stops, hoops, designName) {
      const lines = [summary, "", "Spools to take out:"];
      for (const s of spools) {
        lines.push(`  ${s.thread}` + (hoops.length > 1
            ? ` (${s.hoops.length === 1 ? "hoop file" : "hoop files"} ` +
              `${s.hoops.map(words.number).join(", ")})` : ""));
      }
      let last = null;
      for (let i = 0; i < stops.count; ++i) {
        const s = stops.at(i);
        if (s.hoop !== last) {
          last = s.hoop;
          const h = hoops.find((x) => x.number === s.hoop);
          lines.push("", hoops.length > 1 ? `Hoop file ${words.number(h.number)} of ` +
                                            `${words.number(hoops.length)}, ${h.name}:`
                                          : `Thread order, ${h.name}:`);
        }
        const design = s.design === null ? ""
            : `, ${designName(s.design)}${s.others > 0 ? ` and ${s.others} more` : ""}`;
        lines.push(`  ${words.number(s.number)}. ${s.thread}${design}: ` +
                   words.plural(s.stitches, "stitch", "stitches"));
        if (s.machine) {
          lines.push(`     the machine shows ${s.machine}`);
        }
      }
      return lines.join("\r\n") + "\r\n";
    }

  return { plan, probe, stopsOf, sheet };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinPlan;
}
