// The downloads: each merged file and its picture, under the names the page
// shows, from the last merge of what the page shows; while a merge is
// pending they wait, disabled.
"use strict";

const hoopjoinDownloads = (() => {
  const $ = (id) => document.getElementById(id);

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

  function button(id, text, onClick) {
    const b = id ? $(id) : document.createElement("button");
    b.type = "button";
    b.textContent = text;
    b.disabled = false;
    b.onclick = onClick;
    return b;
  }

  // `hoops`: [{ number, design: {name, bytes}, picture: {name, bytes} }].
  function show(hoops) {
    waiting(false);
    if (hoops.length === 0) {
      return;
    }
    const bar = $("downloads");
    const first = hoops[0];
    const several = hoops.length > 1;
    button("download", `Download ${first.design.name}`,
           () => save(first.design.name, first.design.bytes, "application/octet-stream"));
    const picture = button("download-preview",
                           `Download the picture${several ? ` ${first.picture?.name}` : ""}`,
                           () => save(first.picture.name, first.picture.bytes, "image/svg+xml"));
    picture.disabled = !first.picture;
    for (const h of hoops.slice(1)) {
      const b = button(null, `Download ${h.design.name}`,
                       () => save(h.design.name, h.design.bytes, "application/octet-stream"));
      b.dataset.hoop = String(h.number);
      bar.append(b);
      if (h.picture) {
        const p = button(null, `Download the picture ${h.picture.name}`,
                         () => save(h.picture.name, h.picture.bytes, "image/svg+xml"));
        p.dataset.hoop = String(h.number);
        p.dataset.picture = "1";
        bar.append(p);
      }
    }
  }

  // Nothing to download while a merge is pending or nothing was merged.
  function waiting(pending) {
    for (const b of $("downloads").querySelectorAll("button")) {
      b.disabled = true;
    }
    $("download").textContent = pending ? "Merging\u2026" : "Download the merged design";
    $("download-preview").textContent = "Download the picture";
    for (const extra of [...$("downloads").querySelectorAll("button[data-hoop]")]) {
      extra.remove();
    }
  }

  return { show, waiting };
})();
