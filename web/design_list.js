// The designs in sewing order, each with what the tool found in it, and the
// buttons that move, turn, mirror, repeat or remove it. The keyboard stays
// with the design it acted on.
"use strict";

const hoopjoinList = (() => {
  const $ = (id) => document.getElementById(id);
  let designs = [];
  let onChange = () => {};
  let nextKey = 1;

  function formatBytes(n) {
    return n < 1024 ? `${n} bytes` : n < 1048576 ? `${(n / 1024).toFixed(1)} KB`
                                                 : `${(n / 1048576).toFixed(1)} MB`;
  }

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
                     turn: 0, mirror: false, found: null });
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
    item.querySelector(".facts").textContent = f ? f.facts.join(", ") : formatBytes(d.blob.size);
    item.classList.toggle("left-out", Boolean(f && f.leftOut));
    item.querySelector(".faults").replaceChildren(...(f ? f.faults : []).map((fault) => {
      const line = document.createElement("span");
      line.className = "fault";
      line.textContent = fault;
      return line;
    }));
  }

  function render() {
    const list = $("list");
    const items = designs.map((d, i) => {
      const item = document.createElement("li");
      item.tabIndex = -1;
      const name = document.createElement("bdi");
      name.className = "name";
      name.textContent = d.name;
      const facts = document.createElement("span");
      facts.className = "facts";
      const faults = document.createElement("span");
      faults.className = "faults";
      item.append(name, facts, faults);
      describe(item, d);
      const actions = document.createElement("div");
      actions.className = "actions";
      const button = (action, text, label, disabled, pressed) => {
        const b = document.createElement("button");
        b.type = "button";
        b.dataset.action = action;
        b.textContent = text;
        b.setAttribute("aria-label", `${label}: ${d.name}`);
        b.disabled = disabled;
        if (pressed !== undefined) {
          b.setAttribute("aria-pressed", String(pressed));
        }
        b.addEventListener("click", () => act(action, i));
        actions.append(b);
      };
      button("up", "\u2191 Up", "Move up", i === 0);
      button("down", "\u2193 Down", "Move down", i === designs.length - 1);
      button("turn", `\u21bb Turn (${d.turn * 90}\u00b0)`, `Turn a quarter, now ${d.turn * 90} degrees`,
             false);
      button("mirror", "\u21c6 Mirror", "Mirror", false, d.mirror);
      button("again", "Add again", "Add again", false);
      button("remove", "Remove", "Remove", false);
      item.append(actions);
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
      render();
    },
    add,
    all: () => designs,
    showFound,
  };
})();
