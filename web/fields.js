// The settings as the user typed them, read as a person means them; a value
// that cannot be read is marked with a message in words, and nothing is
// merged until it is fixed.
"use strict";

const hoopjoinFields = (() => {
  const $ = (id) => document.getElementById(id);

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
      hoop = hoopjoinLengths.hoop(choice);
    }
    const space = mark("space", hoopjoinLengths.space($("space").value));
    const output = hoopjoinNames.outputName($("output").value);
    const read = $("output-read");
    read.replaceChildren("Saved as ", Object.assign(document.createElement("bdi"),
                                                    { textContent: output }));
    // Fewest hoops needs a hoop with a height.
    $("arrange").disabled = hoop === null;
    return { ok: ok && space.ok, hoop, width, space, output, center: $("center").checked,
             sort: $("color-sort").checked, arrange: $("arrange").checked && hoop !== null };
  }

  function init(changed, typing) {
    for (const id of ["width", "space", "output", "hoop-size"]) {
      $(id).addEventListener("input", typing);
    }
    for (const id of ["hoop", "center", "color-sort", "arrange"]) {
      $(id).addEventListener("change", changed);
    }
  }

  // The settings as typed, to keep; and put back.
  const kept = ["hoop", "hoop-size", "width", "space", "output"];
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
