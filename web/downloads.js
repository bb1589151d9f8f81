// What a merge gives, to see and to save: each hooping's picture with its
// own two downloads beside it, and one "Download all" that saves every file
// and picture and the sheet in one zip. Everything comes from the last merge
// of what the page shows; while a merge is pending it waits, disabled.
"use strict";

const hoopjoinDownloads = (() => {
  const $ = (id) => document.getElementById(id);
  let pictureUrls = [];
  let all = null;
  // A picture past this is drawn by the browser for seconds, the page held
  // up all the while: it is offered to download instead.
  const largestShown = 4 * 1024 * 1024;

  function save(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function button(text, label, onClick) {
    const b = document.createElement("button");
    b.type = "button";
    b.textContent = text;
    b.title = label;
    b.setAttribute("aria-label", label);
    b.onclick = onClick;
    return b;
  }

  // `hoops`: [{ number, design: {name, bytes}, picture: {name, bytes} | null }];
  // `bundle`: { name, sheet: {name, text} } for "Download all".
  function show(hoops, bundle) {
    for (const url of pictureUrls) {
      URL.revokeObjectURL(url);
    }
    pictureUrls = [];
    const several = hoops.length > 1;
    const figures = hoops.map((h) => {
      const figure = document.createElement("figure");
      figure.className = "hooping";
      figure.dataset.hoop = String(h.number);
      const caption = document.createElement("figcaption");
      const title = document.createElement("h3");
      title.textContent = several ? `Hoop file ${hoopjoinReport.number(h.number)} of ${hoopjoinReport.number(hoops.length)}` : "The hoop file";
      const design = button(`Download ${h.design.name}`, `Download ${h.design.name}`,
                            () => save(h.design.name, h.design.bytes, "application/octet-stream"));
      design.className = "design";
      design.dataset.hoop = String(h.number);
      caption.append(title, design);
      if (h.picture) {
        const picture = button("Download the picture",
                               `Download the picture ${h.picture.name}`,
                               () => save(h.picture.name, h.picture.bytes, "image/svg+xml"));
        picture.className = "picture";
        picture.dataset.hoop = String(h.number);
        picture.dataset.picture = "1";
        caption.append(" ", picture);
        if (h.number === 1) {
          picture.id = "download-preview";
        }
      }
      if (h.number === 1) {
        design.id = "download";
      }
      figure.append(caption);
      // A part of a design sewn in parts: how it lines up, and what comes next.
      for (const text of h.notes || []) {
        figure.append(Object.assign(document.createElement("p"), { className: "hooping-note",
                                                                   textContent: text }));
      }
      if (h.picture && h.picture.bytes.length > largestShown) {
        const note = document.createElement("p");
        note.className = "too-large-to-show";
        note.textContent = `This picture is too large to show here ` +
            `(${hoopjoinReport.decimal(h.picture.bytes.length / 1048576, 1)} MB, for ` +
            `${hoopjoinReport.plural(h.changes, "thread change", "thread changes")}): ` +
            "download it to see it or print it.";
        figure.append(note);
      } else if (h.picture) {
        const name = several ? `Picture of hoop file ${hoopjoinReport.number(h.number)}` : "Picture of the hoop file";
        // On screen, the bitmap the worker drew; the SVG picture is for print.
        if (h.drawn) {
          const canvas = document.createElement("canvas");
          canvas.width = h.drawn.width;
          canvas.height = h.drawn.height;
          canvas.getContext("bitmaprenderer").transferFromImageBitmap(h.drawn);
          canvas.setAttribute("role", "img");
          canvas.setAttribute("aria-label", name);
          canvas.className = "on-screen";
          figure.append(canvas);
        }
        const url = URL.createObjectURL(new Blob([h.picture.bytes], { type: "image/svg+xml" }));
        pictureUrls.push(url);
        const img = document.createElement("img");
        img.src = url;
        img.alt = h.drawn ? "" : name;
        if (h.drawn) {
          // Not even read until printed: reading a large picture holds the page up.
          img.className = "for-print";
          img.loading = "lazy";
        }
        img.decoding = "async";
        img.dataset.hoop = String(h.number);
        const head = new TextDecoder().decode(h.picture.bytes.subarray(0, 600));
        const w = /width="([0-9.]+)mm"/.exec(head);
        if (w) {
          // Its real size, for print; on screen it fits the window.
          img.style.setProperty("--real-width", `${w[1]}mm`);
        }
        figure.append(img);
      }
      return figure;
    });
    $("preview").replaceChildren(...figures);
    all = hoops.length > 0 ? { hoops, bundle } : null;
    waiting(false);
  }

  function saveAll() {
    if (!all) {
      return;
    }
    const entries = [];
    for (const h of all.hoops) {
      entries.push({ name: h.design.name, bytes: h.design.bytes });
      if (h.picture) {
        entries.push({ name: h.picture.name, bytes: h.picture.bytes });
      }
    }
    const sheet = all.bundle.sheet;
    entries.push({ name: sheet.name, bytes: new TextEncoder().encode(sheet.text()) });
    save(all.bundle.name, hoopjoinZip.write(entries), "application/zip");
  }

  // Nothing to download while a merge is pending or nothing was merged.
  function waiting(pending) {
    for (const b of $("preview").querySelectorAll("button")) {
      b.disabled = pending;
    }
    const button = $("download-all");
    button.disabled = pending || !all;
    const files = all ? all.hoops.length : 0;
    button.textContent = pending ? "Merging\u2026" : "Download all";
    $("download-note").textContent = pending || !all ? ""
        : files === 1 ? "the design, its picture and the thread list, in one zip"
                      : `${hoopjoinReport.number(files)} hoop files: designs, pictures and the thread list, in one zip`;
  }

  function clear() {
    show([], null);
  }

  $("download-all").addEventListener("click", saveAll);
  return { show, waiting, clear };
})();
