// The designs in sewing order, each with what the tool found in it, and the
// buttons that move, turn, mirror, repeat or remove it. The keyboard stays
// with the design it acted on.
"use strict";

const hoopjoinList = (() => {
  const $ = (id) => document.getElementById(id);
  let designs = [];
  let onChange = () => {};
  let nextKey = 1;


  // A name another file of other bytes already has gets a number, as a
  // second file of that name on a disk would.
  function uniqueName(name, blob) {
    let candidate = name;
    for (let n = 2; designs.some((d) => d.name === candidate && d.blob !== blob); ++n) {
      const dot = name.lastIndexOf(".");
      candidate = dot > 0 ? `${name.slice(0, dot)} (${n})${name.slice(dot)}` : `${name} (${n})`;
    }
    return candidate;
  }

  function add(files) {
    for (const file of files) {
      designs.push({ key: nextKey++, name: uniqueName(file.name, file), blob: file,
                     turn: 0, mirror: false, copies: 1, found: null });
    }
    render();
    onChange();
  }

  function focusAfter(action, index) {
    const items = $("list").children;
    if (action === "remove") {
      const next = items[index];
      (next || $("choose")).focus();
      return;
    }
    const item = items[index];
    if (!item) {
      return;
    }
    const wanted = item.querySelector(`button[data-action="${action}"]`);
    const other = action === "up" ? "down" : action === "down" ? "up" : null;
    const target = wanted && !wanted.disabled
        ? wanted : item.querySelector(`button[data-action="${other}"]`);
    (target && !target.disabled ? target : item).focus();
  }

  function act(action, i) {
    const d = designs[i];
    let focusIndex = i;
    if (action === "up" && i > 0) {
      designs.splice(i - 1, 0, ...designs.splice(i, 1));
      focusIndex = i - 1;
    } else if (action === "down" && i < designs.length - 1) {
      designs.splice(i + 1, 0, ...designs.splice(i, 1));
      focusIndex = i + 1;
    } else if (action === "again") {
      designs.splice(i + 1, 0, { ...d, found: null });
    } else if (action === "remove") {
      designs.splice(i, 1);
    } else if (action === "turn") {
      d.turn = (d.turn + 1) % 4;
    } else if (action === "mirror") {
      d.mirror = !d.mirror;
    }
    render();
    focusAfter(action, focusIndex);
    onChange();
  }

  // The facts and faults of one item, from what the tool found.
  function describe(item, d) {
    const f = d.found;
    const [, facts, faults] = item.children;
    // Until the tool has read it: what its name says. (A chosen file's size
    // would cost the page a question to the system for each file.)
    facts.textContent = f ? f.facts.join(", ") : `${hoopjoinReport.formatOf(d.name)}, being read\u2026`;
    item.classList.toggle("left-out", Boolean(f && f.leftOut));
    faults.replaceChildren(...(f ? f.faults : []).map((fault) => {
      const line = document.createElement("span");
      line.className = "fault";
      line.textContent = fault;
      return line;
    }));
  }

  // One item, cloned for each design: quicker than building each anew,
  // which counts with hundreds of designs.
  const template = document.createElement("li");
  template.tabIndex = -1;
  template.innerHTML = '<bdi class="name"></bdi><span class="facts"></span>' +
      '<span class="faults"></span><div class="actions">' +
      '<button type="button" data-action="up">\u2191 Up</button>' +
      '<button type="button" data-action="down">\u2193 Down</button>' +
      '<button type="button" data-action="turn"></button>' +
      '<button type="button" data-action="mirror">\u21c6 Mirror</button>' +
      '<button type="button" data-action="again">Add again</button>' +
      '<button type="button" data-action="remove">Remove</button>' +
      '<label class="copies">How many <input type="number" min="1" max="1000" value="1" ' +
      'inputmode="numeric" data-field="copies"></label></div>';
  const labels = { up: "Move up", down: "Move down", mirror: "Mirror", again: "Add again",
                   remove: "Remove" };

  function render() {
    const list = $("list");
    const items = designs.map((d, i) => {
      const item = template.cloneNode(true);
      item.dataset.index = String(i);
      item.firstChild.textContent = d.name;
      describe(item, d);
      const copies = item.querySelector("input[data-field='copies']");
      copies.value = String(d.copies);
      copies.setAttribute("aria-label", `How many of ${d.name}`);
      for (const b of item.lastChild.querySelectorAll("button")) {
        const action = b.dataset.action;
        const label = action === "turn" ? `Turn a quarter, now ${d.turn * 90} degrees`
                                        : labels[action];
        b.setAttribute("aria-label", `${label}: ${d.name}`);
        if (action === "turn") {
          b.textContent = `\u21bb Turn (${d.turn * 90}\u00b0)`;
        } else if (action === "mirror") {
          b.setAttribute("aria-pressed", String(d.mirror));
        }
        b.disabled = (action === "up" && i === 0) ||
                     (action === "down" && i === designs.length - 1);
      }
      return item;
    });
    list.replaceChildren(...items);
    $("empty").hidden = designs.length > 0;
  }

  // What the tool found in each design, after a merge of the list as it
  // is; the items stay, and so does the keyboard.
  function showFound(found) {
    const items = $("list").children;
    designs.forEach((d, i) => {
      d.found = found[i] || null;
      if (items[i]) {
        describe(items[i], d);
      }
    });
  }

  return {
    init(changed) {
      onChange = changed;
      // One listener for every button of the list.
      $("list").addEventListener("click", (e) => {
        const b = e.target.closest("button[data-action]");
        if (b && !b.disabled) {
          act(b.dataset.action, Number(b.closest("li").dataset.index));
        }
      });
      // How many of a design: a whole number from 1 to 1000.
      $("list").addEventListener("change", (e) => {
        const input = e.target.closest("input[data-field='copies']");
        if (!input) {
          return;
        }
        const d = designs[Number(input.closest("li").dataset.index)];
        const n = Math.round(Number(input.value));
        d.copies = Number.isFinite(n) ? Math.min(1000, Math.max(1, n)) : 1;
        input.value = String(d.copies);
        onChange();
      });
      render();
    },
    add,
    all: () => designs,
    showFound,
  };
})();
