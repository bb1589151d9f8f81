// The thread order as a table, readable at any width and by a screen
// reader: one row per stop of the machine, in the order it makes them.
"use strict";

const hoopjoinThreads = (() => {
  function show(table, stops, hoops, designName) {
    table.classList.toggle("one-hoop", hoops <= 1);
    const rows = stops.map((s, k) => {
      const row = document.createElement("tr");
      const cell = (text, className) => {
        const td = document.createElement("td");
        if (className) {
          td.className = className;
        }
        if (text !== undefined) {
          td.textContent = text;
        }
        row.append(td);
        return td;
      };
      cell(`${s.number}.`);
      cell(String(s.hoop), "hoop");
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
        wanted.textContent = `palette full: the machine shows ${s.index} ${s.colour}`;
        thread.append(wanted);
      }
      const design = cell(undefined);
      if (s.design !== null) {
        design.append(Object.assign(document.createElement("bdi"),
                                    { textContent: designName(s.design) }));
        if (s.others > 0) {
          design.append(` and ${s.others} more`);
        }
      }
      cell(s.stitches.toLocaleString("en"), "count");
      row.dataset.stop = String(k + 1);
      return row;
    });
    table.tBodies[0].replaceChildren(...rows);
  }

  // Every thread of the merge once, with the hoopings it is sewn in: the
  // spools to take out before starting.
  function showSpools(list, spools, hoops) {
    list.replaceChildren(...spools.map((s) => {
      const item = document.createElement("li");
      const swatch = document.createElement("span");
      swatch.className = "swatch";
      swatch.style.background = s.colour;
      item.append(swatch, Object.assign(document.createElement("bdi"), { textContent: s.thread }));
      if (hoops > 1) {
        item.append(` \u2014 ${s.hoops.length === 1 ? "hooping" : "hoopings"} ${s.hoops.join(", ")}`);
      }
      return item;
    }));
  }

  return { show, showSpools };
})();
