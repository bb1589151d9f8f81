// The designs in sewing order, each with what the tool found in it, and the
// buttons that move, turn, mirror, repeat or remove it; moved also by
// dragging and by keys (Alt+Up and Alt+Down, Alt+Home and Alt+End), and
// removals undone. The keyboard stays with the design it acted on.
"use strict";

const hoopjoinList = (() => {
  const $ = (id) => document.getElementById(id);
  let designs = [];
  let onChange = () => {};
  let nextKey = 1;
  // Removals, last first, each with the places its designs had.
  const removals = [];
  let undoTimer = 0;


  // A design's name as shown, with what it cannot show written out; one
  // that another file of other bytes already shows gets a number, as a
  // second file of that name on a disk would. `others`: the designs before.
  function uniqueName(name, blob, others = designs) {
    return hoopjoinNames.unique(hoopjoinNames.visible(name),
                                (n) => others.some((d) => d.name === n && d.blob !== blob));
  }

  // `files`: [{ name, blob }], a chosen file or one from inside a zip.
  function add(files) {
    for (const file of files) {
      designs.push({ key: nextKey++, name: uniqueName(file.name, file.blob), blob: file.blob,
                     turn: 0, mirror: false, copies: 1, split: false, found: null });
    }
    render();
    onChange();
  }

  // The designs as they are kept: all a later visit needs to go on.
  function snapshot() {
    return designs.map((d) => ({ name: d.name, blob: d.blob, turn: d.turn, mirror: d.mirror,
                                 copies: d.copies, split: d.split }));
  }

  // Designs kept from before, put first, as they were, named as this page
  // shows names (an earlier page may have shown them otherwise).
  function restore(kept) {
    const earlier = [];
    for (const d of kept) {
      earlier.push({ key: nextKey++, name: uniqueName(d.name, d.blob, [...earlier, ...designs]),
                     blob: d.blob, turn: d.turn || 0, mirror: Boolean(d.mirror),
                     copies: d.copies || 1, split: Boolean(d.split), found: null });
    }
    designs.unshift(...earlier);
    render();
    onChange();
  }

  // "Removed NAME — Undo", for ten seconds; Ctrl+Z works after that too.
  function noteRemoval(text) {
    clearTimeout(undoTimer);
    $("undo-text").textContent = text;
    $("undo").hidden = false;
    undoTimer = setTimeout(() => {
      $("undo").hidden = true;
    }, 10000);
  }

  function remove(indexes) {
    const taken = indexes.map((i) => ({ design: designs[i], at: i }));
    for (const i of [...indexes].sort((a, b) => b - a)) {
      designs.splice(i, 1);
    }
    removals.push(taken);
    noteRemoval(taken.length === 1 ? `Removed ${taken[0].design.name}`
                                   : `Removed all ${hoopjoinReport.number(taken.length)} designs`);
  }

  function undo() {
    const taken = removals.pop();
    if (!taken) {
      return;
    }
    for (const t of [...taken].sort((a, b) => a.at - b.at)) {
      designs.splice(Math.min(t.at, designs.length), 0, t.design);
    }
    clearTimeout(undoTimer);
    $("undo").hidden = true;
    render();
    const first = $("list").children[taken[0].at];
    first?.focus();
    onChange();
  }

  function removeAll() {
    if (designs.length === 0) {
      return;
    }
    remove(designs.map((_, i) => i));
    render();
    $("choose").focus();
    onChange();
  }

  // A design moved to place `to`, the keyboard with it.
  function move(from, to, action) {
    to = Math.max(0, Math.min(designs.length - 1, to));
    if (to === from) {
      return;
    }
    designs.splice(to, 0, ...designs.splice(from, 1));
    render();
    focusAfter(action, to);
    onChange();
  }

  function focusAfter(action, index) {
    const items = $("list").children;
    if (action === "remove") {
      // The design after it, or before it at the end: never back to the top.
      const next = items[index] || items[index - 1];
      (next || $("choose")).focus();
      return;
    }
    const item = items[index];
    if (!item) {
      return;
    }
    if (action === "keep") {
      const at = document.activeElement;
      if (!item.contains(at)) {
        item.focus();
      }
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
      remove([i]);
    } else if (action === "turn") {
      d.turn = (d.turn + 1) % 4;
    } else if (action === "mirror") {
      d.mirror = !d.mirror;
    } else if (action === "split") {
      d.split = !d.split;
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
    // Too large for the hoop, or for one file: sewn in parts instead, or
    // sewn whole again.
    const split = item.querySelector("button[data-action='split']");
    const offered = Boolean(f && f.split) || d.split;
    split.hidden = !offered;
    split.setAttribute("aria-pressed", String(d.split));
    if (d.split) {
      split.textContent = "Sew whole again";
      split.setAttribute("aria-label", `Sew whole again, not split: ${d.name}`);
    } else if (f && f.split) {
      split.textContent = f.split.hoopings > 1
          ? `Split across hoopings (${f.split.hoopings})`
          : "Split into files for one hooping";
      split.setAttribute("aria-label", `${split.textContent}: ${d.name}`);
    }
  }

  // One item, cloned for each design: quicker than building each anew,
  // which counts with hundreds of designs.
  const template = document.createElement("li");
  template.tabIndex = -1;
  template.draggable = true;
  template.innerHTML = '<bdi class="name"></bdi><span class="facts"></span>' +
      '<span class="faults"></span><div class="actions">' +
      '<button type="button" data-action="up">\u2191 Up</button>' +
      '<button type="button" data-action="down">\u2193 Down</button>' +
      '<button type="button" data-action="turn"></button>' +
      '<button type="button" data-action="mirror">\u21c6 Mirror</button>' +
      '<button type="button" data-action="again">Add again</button>' +
      '<button type="button" data-action="split" hidden></button>' +
      '<button type="button" data-action="remove">Remove</button>' +
      '<label class="copies">How many <input type="number" min="1" max="1000" value="1" ' +
      'inputmode="numeric" data-field="copies"></label></div>';
  const labels = { up: "Move up", down: "Move down", mirror: "Mirror", again: "Add again",
                   remove: "Remove" };

  // Past this many designs the list is folded to one line until asked for.
  const foldPast = 12;
  let unfolded = false;

  // The folded list in words: how many, the first few, and how many were
  // left out, with the button that shows them all.
  function showFold() {
    const folded = designs.length > foldPast && !unfolded;
    $("list").classList.toggle("folded", folded);
    $("list-keys").classList.toggle("folded", folded);
    $("fold").hidden = designs.length <= foldPast;
    if (designs.length <= foldPast) {
      unfolded = false;
      return;
    }
    const n = hoopjoinReport.number(designs.length);
    const left = designs.filter((d) => d.found && d.found.leftOut).length;
    const first = [];
    for (const d of folded ? designs.slice(0, 3) : []) {
      const name = document.createElement("bdi");
      name.append(...hoopjoinNames.breakable(d.name));
      first.push(first.length > 0 ? ", " : ": ", name);
    }
    $("fold-text").replaceChildren(`${n} designs in sewing order`, ...first, folded
        ? ` and ${hoopjoinReport.number(designs.length - 3)} more` +
          (left > 0 ? `; ${hoopjoinReport.plural(left, "design", "designs")} left out, each ` +
                      "marked with why." : ".")
        : ".");
    $("fold-button").textContent = folded ? `Show all ${n} designs` : "Fold the list";
    $("fold-button").setAttribute("aria-expanded", String(!folded));
  }

  function render() {
    const list = $("list");
    const items = designs.map((d, i) => {
      const item = template.cloneNode(true);
      item.dataset.index = String(i);
      item.firstChild.replaceChildren(...hoopjoinNames.breakable(d.name));
      describe(item, d);
      const copies = item.querySelector("input[data-field='copies']");
      copies.value = String(d.copies);
      copies.setAttribute("aria-label", `How many of ${d.name}`);
      for (const b of item.lastChild.querySelectorAll("button")) {
        const action = b.dataset.action;
        if (action === "split") {
          continue; // said by what the tool found
        }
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
    showFold();
    $("empty").hidden = designs.length > 0;
    $("remove-all").hidden = designs.length === 0;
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
    showFold();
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
      // Keys that move the design whose control has the keyboard.
      $("list").addEventListener("keydown", (e) => {
        const item = e.target.closest("li");
        if (!item || e.ctrlKey || e.metaKey) {
          return;
        }
        const typing = e.target.tagName === "INPUT";
        const i = Number(item.dataset.index);
        const plain = !e.altKey && !typing && !e.shiftKey;
        let to = null;
        if (e.altKey && e.key === "ArrowUp") {
          to = i - 1;
        } else if (e.altKey && e.key === "ArrowDown") {
          to = i + 1;
        } else if ((e.altKey || plain) && e.key === "Home") {
          to = 0;
        } else if ((e.altKey || plain) && e.key === "End") {
          to = designs.length - 1;
        }
        if (to !== null) {
          e.preventDefault();
          move(i, to, e.target.dataset?.action || "keep");
        }
      });
      // Dragged by the mouse or a finger to another place in the list.
      let dragged = null;
      $("list").addEventListener("dragstart", (e) => {
        const item = e.target.closest?.("li");
        if (!item) {
          return;
        }
        dragged = Number(item.dataset.index);
        e.dataTransfer.effectAllowed = "move";
        e.dataTransfer.setData("text/plain", designs[dragged].name);
        item.classList.add("dragged");
      });
      $("list").addEventListener("dragover", (e) => {
        if (dragged !== null && e.target.closest("li")) {
          e.preventDefault();
          e.stopPropagation();
          e.dataTransfer.dropEffect = "move";
        }
      });
      $("list").addEventListener("drop", (e) => {
        const item = e.target.closest("li");
        if (dragged === null || !item) {
          return;
        }
        e.preventDefault();
        e.stopPropagation();
        const from = dragged;
        dragged = null;
        move(from, Number(item.dataset.index), "keep");
      });
      $("list").addEventListener("dragend", () => {
        dragged = null;
        for (const li of $("list").querySelectorAll(".dragged")) {
          li.classList.remove("dragged");
        }
      });
      $("remove-all").addEventListener("click", removeAll);
      $("fold-button").addEventListener("click", () => {
        unfolded = !unfolded;
        showFold();
      });
      $("undo-button").addEventListener("click", undo);
      // Ctrl+Z undoes a removal, but not typing in a field.
      document.addEventListener("keydown", (e) => {
        if ((e.ctrlKey || e.metaKey) && !e.shiftKey && e.key.toLowerCase() === "z" &&
            !/^(INPUT|TEXTAREA|SELECT)$/.test(e.target.tagName) && removals.length > 0) {
          e.preventDefault();
          undo();
        }
      });
      render();
    },
    add,
    restore,
    snapshot,
    all: () => designs,
    showFound,
  };
})();
