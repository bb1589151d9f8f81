// The page: the chosen designs in merge order, the fields, and a merge by
// the tool itself, over files held in memory, whenever one of them changes.
"use strict";

(async function () {
  const $ = (id) => document.getElementById(id);
  const tool = await createHoopjoin();
  const api = {
    clear: tool.cwrap("hj_clear", null, []),
    alloc: tool.cwrap("hj_alloc", "number", ["number"]),
    free: tool.cwrap("hj_free", null, ["number"]),
    add: tool.cwrap("hj_add_file", null, ["string", "number", "number"]),
    run: tool.cwrap("hj_run", "number", ["number", "number"]),
    report: tool.cwrap("hj_report", "string", []),
    summary: tool.cwrap("hj_summary", "string", []),
    file: tool.cwrap("hj_file", "number", ["string"]),
    size: tool.cwrap("hj_file_size", "number", ["string"]),
    mm: tool.cwrap("hj_length_mm", "number", ["string"]),
  };

  // The designs in merge order; the same file may stand more than once.
  const designs = [];
  let merged = null; // {name, bytes, svg} of the last merge that wrote one
  let pending = 0;
  // Figures of the last merge, for anyone who measures the page.
  window.hoopjoinTimings = { merges: 0 };

  const encoder = new TextEncoder();

  function packArguments(args) {
    const parts = args.map((a) => encoder.encode(a));
    const total = parts.reduce((n, p) => n + p.length + 1, 0);
    const ptr = api.alloc(total);
    let at = ptr;
    for (const p of parts) {
      tool.HEAPU8.set(p, at);
      tool.HEAPU8[at + p.length] = 0;
      at += p.length + 1;
    }
    return ptr;
  }

  function fileBytes(name) {
    const ptr = api.file(name);
    if (!ptr) {
      return null;
    }
    return tool.HEAPU8.slice(ptr, ptr + api.size(name));
  }

  // The name a design goes by in the merge: its own, unless another file of
  // the same name but other bytes came first. A name that begins with "-"
  // would be read as an option, so it goes as "./-name", as it would be
  // typed on a command line.
  function storageName(design) {
    return design.name.startsWith("-") ? "./" + design.name : design.name;
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) {
      return false;
    }
    for (let i = 0; i < a.length; ++i) {
      if (a[i] !== b[i]) {
        return false;
      }
    }
    return true;
  }

  function uniqueName(name, bytes) {
    let candidate = name;
    for (let n = 2; ; ++n) {
      const other = designs.find((d) => d.name === candidate);
      if (!other || other.bytes === bytes || sameBytes(other.bytes, bytes)) {
        return candidate;
      }
      const dot = name.lastIndexOf(".");
      candidate = dot > 0 ? `${name.slice(0, dot)} (${n})${name.slice(dot)}`
                          : `${name} (${n})`;
    }
  }

  function formatBytes(n) {
    return n < 1024 ? `${n} bytes` : n < 1048576 ? `${(n / 1024).toFixed(1)} KB`
                                                 : `${(n / 1048576).toFixed(1)} MB`;
  }

  function showLength(field) {
    const value = $(field).value;
    const mm = api.mm(value);
    const read = $(field + "-read");
    const error = $(field + "-error");
    if (Number.isNaN(mm)) {
      read.textContent = "";
      error.textContent = `Length out of range: ${value}`;
      return false;
    }
    read.textContent = `read as ${mm.toFixed(1)} mm`;
    error.textContent = "";
    return true;
  }

  function renderList() {
    const list = $("list");
    list.replaceChildren();
    $("empty").hidden = designs.length > 0;
    designs.forEach((d, i) => {
      const item = document.createElement("li");
      const name = document.createElement("span");
      name.className = "name";
      name.textContent = d.name;
      const size = document.createElement("span");
      size.className = "size";
      size.textContent = formatBytes(d.bytes.length);
      const actions = document.createElement("div");
      actions.className = "actions";
      const button = (text, label, action, disabled) => {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = text;
        b.setAttribute("aria-label", `${label} ${d.name}`);
        b.disabled = disabled;
        b.addEventListener("click", () => {
          action();
          renderList();
          scheduleMerge(0);
          // Keep the keyboard where it was.
          const again = list.children[Math.min(i, designs.length - 1)];
          if (again) {
            const same = [...again.querySelectorAll("button")].find(
                (x) => x.textContent === text && !x.disabled);
            (same || again.querySelector("button")).focus();
          }
        });
        actions.append(b);
      };
      button("\u2191 Up", "Move up", () => designs.splice(i - 1, 0, ...designs.splice(i, 1)), i === 0);
      button("\u2193 Down", "Move down", () => designs.splice(i + 1, 0, ...designs.splice(i, 1)),
             i === designs.length - 1);
      button("Add again", "Add again", () => designs.splice(i + 1, 0, { ...d }), false);
      button("Remove", "Remove", () => designs.splice(i, 1), false);
      item.append(name, size, actions);
      list.append(item);
    });
  }

  async function addFiles(fileList) {
    const contents = await Promise.all([...fileList].map((f) => f.arrayBuffer()));
    [...fileList].forEach((file, i) => {
      const bytes = new Uint8Array(contents[i]);
      designs.push({ name: uniqueName(file.name, bytes), bytes });
    });
    renderList();
    scheduleMerge(0);
  }

  function showNothing(message) {
    merged = null;
    $("summary").textContent = message;
    $("preview").replaceChildren();
    $("report").textContent = "";
    $("download").disabled = true;
    $("download-preview").disabled = true;
  }

  function previewName(names, output) {
    for (let n = 0; ; ++n) {
      const candidate = n === 0 ? "preview.svg" : `preview-${n}.svg`;
      if (!names.includes(candidate) && candidate !== output) {
        return candidate;
      }
    }
  }

  function merge() {
    const started = performance.now();
    const widthOk = showLength("width");
    const spaceOk = showLength("space");
    if (designs.length === 0) {
      showNothing("Choose designs to see the hoop.");
      return;
    }
    const output = $("output").value;
    const names = designs.map(storageName);
    const picture = previewName(names, output);
    api.clear();
    const added = new Set();
    designs.forEach((d, i) => {
      if (added.has(names[i])) {
        return;
      }
      added.add(names[i]);
      const ptr = api.alloc(d.bytes.length);
      tool.HEAPU8.set(d.bytes, ptr);
      api.add(names[i], ptr, d.bytes.length);
    });
    const args = ["-w", $("width").value, "-s", $("space").value, "-o", output, ...names,
                  "--preview=" + picture];
    const packed = packArguments(args);
    const mergeStarted = performance.now();
    const status = api.run(packed, args.length);
    const mergeMs = performance.now() - mergeStarted;
    api.free(packed);
    $("report").textContent = api.report();

    const bytes = status === 0 ? fileBytes(output) : null;
    const svgBytes = bytes ? fileBytes(picture) : null;
    if (!bytes) {
      merged = null;
      $("preview").replaceChildren();
      $("download").disabled = true;
      $("download-preview").disabled = true;
      $("summary").textContent = !widthOk || !spaceOk
          ? "A length cannot be read: see the message beside it."
          : "Nothing was merged: see the report.";
    } else {
      const svg = new TextDecoder().decode(svgBytes || new Uint8Array());
      merged = { name: output, bytes, svg };
      $("preview").innerHTML = svg.replace(/^<\?xml[^>]*>\s*/, "");
      const [w, h, count, stitches, colours] = api.summary().split(" ");
      const plural = (n, word) => `${n} ${word}${n === "1" ? "" : "s"}`;
      $("summary").textContent =
          `The layout is ${w} \u00d7 ${h} mm: ${plural(count, "design")} merged, ` +
          `${plural(stitches, "stitch").replace("stitchs", "stitches")}, ` +
          `${plural(colours, "colour")}.`;
      $("download").disabled = false;
      $("download-preview").disabled = !svgBytes;
    }
    const timings = {
      merges: window.hoopjoinTimings.merges + 1,
      chosen: window.hoopjoinTimings.chosen,
      started,
      finished: performance.now(),
      merge_ms: mergeMs,
      page_ms: performance.now() - started,
      status,
    };
    window.hoopjoinTimings = timings;
    // Drawn once the browser has painted the new picture.
    requestAnimationFrame(() => setTimeout(() => {
      timings.drawn = performance.now();
    }, 0));
  }

  // Small merges run at once; a large one waits until the page has painted
  // its "Merging" line, so that the user sees why it takes a moment. Typing
  // waits for a pause.
  const paintFirst = 4 * 1048576;
  function scheduleMerge(delay) {
    const ticket = ++pending;
    document.body.dataset.merging = "1";
    const run = () => {
      if (ticket === pending) {
        merge();
        document.body.dataset.merging = "0";
      }
    };
    const total = designs.reduce((n, d) => n + d.bytes.length, 0);
    if (delay === 0 && total < paintFirst) {
      run();
      return;
    }
    if (designs.length > 0) {
      $("summary").textContent = "Merging\u2026";
    }
    setTimeout(() => {
      if (ticket === pending) {
        requestAnimationFrame(() => setTimeout(run, 0));
      }
    }, delay);
  }

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name.split(/[\\/]/).pop() || "pcsout.pcs";
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  $("files").addEventListener("change", async (e) => {
    window.hoopjoinTimings.chosen = performance.now();
    await addFiles(e.target.files);
    e.target.value = "";
  });
  for (const id of ["width", "space", "output"]) {
    $(id).addEventListener("input", () => scheduleMerge(250));
  }
  $("download").addEventListener("click", () => {
    if (merged) {
      download(merged.name, merged.bytes, "application/octet-stream");
    }
  });
  $("download-preview").addEventListener("click", () => {
    if (merged) {
      const base = merged.name.split(/[\\/]/).pop().replace(/\.[^.]*$/, "") || "preview";
      download(base + ".svg", merged.svg, "image/svg+xml");
    }
  });
  // Files may be dropped anywhere on the page.
  let depth = 0;
  document.addEventListener("dragenter", (e) => {
    e.preventDefault();
    ++depth;
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => {
    if (--depth <= 0) {
      depth = 0;
      document.body.classList.remove("dragging");
    }
  });
  document.addEventListener("dragover", (e) => e.preventDefault());
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    depth = 0;
    document.body.classList.remove("dragging");
    if (e.dataTransfer && e.dataTransfer.files.length > 0) {
      addFiles(e.dataTransfer.files);
    }
  });

  showLength("width");
  showLength("space");
  renderList();
  document.body.dataset.ready = "1";
})();
