// The thread order as a table, readable at any width and by a screen
// reader: one row per stop of the machine, in the order it makes them.
"use strict";

const hoopjoinThreads = (() => {
  // Rows are made a part at a time as the table is scrolled to its end, so
  // that thousands of stops never hold the page up.
  const part = 200;
  let more = null;

  function show(table, stops, hoops, designName) {
    table.classList.toggle("one-hoop", hoops <= 1);
    more?.disconnect();
    more = null;
    const row = (s, k) => {
      const tr = document.createElement("tr");
      const cell = (text, className) => {
        const td = document.createElement("td");
        if (className) {
          td.className = className;
        }
        if (text !== undefined) {
          td.textContent = text;
        }
        tr.append(td);
        return td;
      };
      cell(`${hoopjoinReport.number(s.number)}.`);
      cell(hoopjoinReport.number(s.hoop), "hoop");
      const thread = cell(undefined);
      const swatch = document.createElement("span");
      swatch.className = "swatch";
      swatch.style.background = s.colour;
      // The entry the machine shows, and the thread to put on for it.
      thread.append(swatch, `${s.index} `,
                    Object.assign(document.createElement("bdi"), { textContent: s.thread }));
      if (s.wanted) {
        const wanted = document.createElement("span");
        wanted.className = "wanted";
        // The thread is what counts; the screen shows another colour.
        wanted.textContent = `the machine holds only 16 colors, so its screen shows color ` +
            `${s.index} (${s.colour}) here: put on this thread all the same`;
        thread.append(wanted);
      }
      if (s.machine) {
        const shown = document.createElement("span");
        shown.className = "wanted";
        // The machine names its own nearest thread; the one to buy is above.
        shown.textContent = `the machine's screen calls it ${s.machine}: put on this thread ` +
            "all the same";
        thread.append(shown);
      }
      const design = cell(undefined);
      if (s.design !== null) {
        const name = document.createElement("bdi");
        name.append(...hoopjoinNames.breakable(designName(s.design)));
        design.append(name);
        if (s.others > 0) {
          design.append(` and ${s.others} more`);
        }
      }
      cell(hoopjoinReport.number(s.stitches), "count");
      tr.dataset.stop = String(k + 1);
      return tr;
    };
    const body = table.tBodies[0];
    const rows = (from, to) => {
      const made = [];
      for (let k = from; k < to; ++k) {
        made.push(row(stops.at(k), k));
      }
      return made;
    };
    let shown = Math.min(stops.count, part);
    body.replaceChildren(...rows(0, shown));
    if (shown < stops.count && typeof IntersectionObserver !== "undefined") {
      more = new IntersectionObserver((entries) => {
        if (!entries.some((e) => e.isIntersecting)) {
          return;
        }
        const next = Math.min(stops.count, shown + part);
        body.append(...rows(shown, next));
        shown = next;
        more.disconnect();
        if (shown < stops.count) {
          more.observe(body.lastElementChild);
        } else {
          more = null;
        }
      }, { rootMargin: "600px" });
      more.observe(body.lastElementChild);
    }
  }

  // Every thread of the merge once, with the hoop files it is sewn in: the
  // spools to take out before starting.
  function showSpools(list, spools, hoops) {
    list.replaceChildren(...spools.map((s) => {
      const item = document.createElement("li");
      const swatch = document.createElement("span");
      swatch.className = "swatch";
      swatch.style.background = s.colour;
      item.append(swatch, Object.assign(document.createElement("bdi"), { textContent: s.thread }));
      if (hoops > 1) {
        item.append(` \u2014 ${s.hoops.length === 1 ? "hoop file" : "hoop files"} ` +
                    s.hoops.map(hoopjoinReport.number).join(", "));
      }
      return item;
    }));
  }

  return { show, showSpools };
})();
