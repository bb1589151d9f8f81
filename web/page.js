// The page: the designs and settings, read as a person means them; a merge
// in the worker whenever they change; and what it gives, shown in words,
// pictures and a table, with the files to download.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const names = hoopjoinNames, lengths = hoopjoinLengths, words = hoopjoinReport;
  const timings = { merges: 0 };
  window.hoopjoinTimings = timings;
  let typingTimer = 0;
  let pictureUrls = [];
  let pendingSince = 0;

  // The command line for the designs and settings shown.
  function plan(settings, designs) {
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
    let turn = 0, mirror = false;
    for (const d of designs) {
      if (d.turn !== turn) {
        args.push(`--rotate=${d.turn * 90}`);
        turn = d.turn;
      }
      if (d.mirror !== mirror) {
        args.push(d.mirror ? "--mirror" : "--no-mirror");
        mirror = d.mirror;
      }
      const arg = names.designArgument(d.name);
      if (d.copies > 1) {
        args.push(`--copies=${d.copies}`);
      }
      args.push(arg);
      files.set(arg, { key: d.key, name: arg, blob: d.blob });
    }
    // The user's thread chart, under a name no design can have.
    const chart = hoopjoinChart.current();
    if (chart) {
      args.push(`--threads=${chart.argument}`);
      files.set(chart.argument, { key: chart.key, name: chart.argument, blob: chart.blob });
    }
    const picture = names.pictureName(settings.output);
    args.push(`--preview=${picture}`);
    return { args, picture, files: [...files.values()] };
  }

  // The same merge sorted, into names no design can have, for its count.
  function probe(request, settings) {
    if (settings.sort) {
      return null;
    }
    const args = request.args.filter((a) => !a.startsWith("--preview="));
    args[args.indexOf("-o") + 1] = "\u0001sorted.pcs";
    args.push("--color-sort");
    return { args, picture: "\u0001sorted.svg" };
  }

  function clearResult(summary) {
    hoopjoinDownloads.waiting(false);
    $("summary").textContent = summary;
    $("fit").textContent = "";
    showPictures([]);
    $("preview").setAttribute("aria-label", "No picture yet");
    $("thread-order").tBodies[0].replaceChildren();
    $("spools").replaceChildren();
    $("progress-box").hidden = true;
    $("color-sort-saving").textContent = "";
    document.body.dataset.merging = "0";
  }

  function changed() {
    clearTimeout(typingTimer);
    const settings = hoopjoinFields.read();
    const designs = hoopjoinList.all();
    if (!settings.ok) {
      clearResult("Nothing is merged until the marked setting is fixed.");
      $("command").textContent = "";
      return;
    }
    if (designs.length === 0) {
      clearResult("Choose designs to see the hoop.");
      $("command").textContent = "";
      $("report").textContent = "";
      return;
    }
    const request = plan(settings, designs);
    // The chart as the user named it, so that the command runs as shown.
    const chart = hoopjoinChart.current();
    $("command").textContent = names.commandLine(request.args.map((a) =>
        chart && a === `--threads=${chart.argument}` ? `--threads=${chart.name}` : a));
    hoopjoinDownloads.waiting(true);
    document.body.dataset.merging = "1";
    pendingSince = performance.now();
    const total = designs.length;
    hoopjoinMerges.run({ files: request.files, args: request.args, picture: request.picture,
                         probe: probe(request, settings) }, {
      progress(m) {
        if (performance.now() - pendingSince > 200) {
          $("progress-box").hidden = false;
        }
        $("progress").max = total;
        $("progress").value = m.number - 1;
        $("progress-text").replaceChildren(
            "Reading ", Object.assign(document.createElement("bdi"), { textContent: m.name }),
            ` (${m.number} of ${total})`);
      },
      result(m) {
        show(m, settings, designs, request);
      },
      sorted(m) {
        showSaving(words.result(m.sorted).sorts);
      },
      failed(message) {
        clearResult(`The merge stopped: ${message}`);
      },
    });
  }

  // While typing the downloads wait at once; the merge, for a pause.
  function typing() {
    hoopjoinDownloads.waiting(true);
    document.body.dataset.merging = "1";
    clearTimeout(typingTimer);
    typingTimer = setTimeout(changed, 250);
  }

  function sizeText(w, h) {
    return `${lengths.millimetres(w)} \u00d7 ${lengths.millimetres(h)} mm`;
  }

  function show(m, settings, designs, request) {
    $("report").textContent = m.report;
    const result = words.result(m.result);
    // In the order given, unless designs are arranged or copied: then by name.
    const byName = (settings.arrange && settings.hoop) || designs.some((d) => d.copies > 1);
    const sections = byName
        ? designs.map((d) => words.sectionsByName(m.report).get(names.designArgument(d.name)))
        : words.sections(m.report);
    // A run that stopped offers nothing: its files are not all there.
    const stop = m.status === 0 ? null : words.stopped(m.report, designs.map((d) => d.name));
    const found = designs.map((d, i) => words.describe(
        d.name, sections[i] || [], result.designs.find((x) => x.ordinal === i) || null,
        stop !== null));
    hoopjoinList.showFound(found);
    const leftOut = found.filter((f) => f.leftOut).length;
    const hoops = result.hoops.map((h) => {
      const pictureName = names.numbered(request.picture, h.number, ".svg");
      const picture = m.files[pictureName];
      return { ...h, design: { name: h.name, bytes: m.files[h.name] },
               picture: picture ? { name: pictureName, bytes: picture } : null };
    });
    $("progress-box").hidden = true;
    if (stop !== null) {
      clearResult(`The merge stopped, and nothing can be saved: ${stop}`);
      hoopjoinList.showFound(found);
      timings.merges += 1;
      timings.status = m.status;
      return;
    }
    if (hoops.length === 0) {
      clearResult("Nothing was merged: every design was left out (see the list).");
      hoopjoinList.showFound(found);
      timings.merges += 1;
      timings.status = m.status;
      return;
    }
    showPictures(hoops);
    const stops = [];
    for (const h of hoops) {
      result.stops.filter((s) => s.hoop === h.number)
          .forEach((s, k) => stops.push({ ...s, number: k + 1 }));
    }
    hoopjoinThreads.show($("thread-order"), stops, hoops.length, (i) => designs[i].name);
    hoopjoinThreads.showSpools($("spools"), result.spools, hoops.length);

    const stitches = hoops.reduce((n, h) => n + h.stitches, 0);
    const changes = hoops.reduce((n, h) => n + h.changes, 0);
    const minutes = Math.max(1, Math.round(stitches / 600 + changes));
    const jumps = hoops.reduce((n, h) => n + h.jumps, 0);
    const jumpLength = hoops.reduce((n, h) => n + h.jumpLength, 0);
    // Threads across the fabric, cut by hand: PCS has no trim.
    const cuts = jumps === 0 ? "no jump to cut by hand"
        : `${words.plural(jumps, "jump", "jumps")} to cut by hand (` +
          (jumpLength >= 1000 ? `${(jumpLength / 1000).toFixed(1)} m` : `${Math.round(jumpLength)} mm`) +
          " in all)";
    const placed = result.designs.length;
    let where = settings.hoop
        ? hoops.length === 1 ? `one hooping of ${settings.hoop.note}`
                             : `${hoops.length} hoopings of ${settings.hoop.note}`
        : `a layout of ${sizeText(hoops[0].width, hoops[0].height)}`;
    const bound = result.arranged.reduce((n, a) => n + a.bound, 0);
    if (result.arranged.length > 0) {
      where += hoops.length <= bound ? " (no arrangement can use fewer)"
                                     : ` (no arrangement can use fewer than ${bound})`;
    }
    let summary = `${words.plural(placed, "design", "designs")} in ${where}: ` +
        `${words.plural(stitches, "stitch", "stitches")}, ` +
        `${words.plural(changes, "thread change", "thread changes")}, ${cuts}, about ` +
        `${words.plural(minutes, "minute", "minutes")} to sew.`;
    if (leftOut > 0) {
      summary += ` ${words.plural(leftOut, "design was", "designs were")} left out: see the list.`;
    }
    $("summary").textContent = summary;
    $("preview").setAttribute("aria-label", `Picture of the merge: ${summary}`);

    const fit = $("fit");
    fit.className = "";
    if (settings.hoop) {
      const tooLarge = found.filter((f) => f.faults.includes("larger than the hoop: left out"));
      fit.textContent = hoops.length === 1
          ? `Fits one ${settings.hoop.note} hoop.`
          : `Takes ${hoops.length} hoopings of the ${settings.hoop.note} hoop.`;
      if (tooLarge.length > 0) {
        fit.textContent += ` ${words.plural(tooLarge.length, "design is", "designs are")} ` +
            "larger than the hoop and left out.";
        fit.className = "too-large";
      }
    } else {
      fit.textContent = `No hoop chosen: the layout is ${sizeText(hoops[0].width, hoops[0].height)}` +
          ". Choose your hoop to see whether it fits and how many hoopings it takes.";
    }

    showSaving(settings.sort ? result.sorts : []);
    hoopjoinDownloads.show(hoops);
    document.body.dataset.merging = "0";
    timings.merges += 1;
    timings.status = m.status;
    timings.started = pendingSince;
    timings.finished = performance.now();
    timings.merge_ms = m.ms;
    timings.drawn = undefined;
    // Drawn once every picture is decoded and the page has painted.
    Promise.all([...$("preview").querySelectorAll("img")].map((img) => img.decode()))
        .catch(() => {})
        .then(() => requestAnimationFrame(() => setTimeout(() => {
          timings.drawn = performance.now();
        }, 0)));
  }

  // Beside the checkbox: the thread changes without and with sorting.
  function showSaving(sorts) {
    const sorted = sorts.reduce((n, s) => n + s.sorted, 0);
    const plain = sorts.reduce((n, s) => n + s.plain, 0);
    $("color-sort-saving").textContent = sorts.length ? `${plain} \u2192 ${sorted} thread changes`
                                                      : "";
  }

  // Each hoop's picture, as an image: drawn by the browser away from the
  // page's script, at real size when printed.
  function showPictures(hoops) {
    for (const url of pictureUrls) {
      URL.revokeObjectURL(url);
    }
    pictureUrls = [];
    const images = [];
    for (const h of hoops) {
      if (!h.picture) {
        continue;
      }
      const url = URL.createObjectURL(new Blob([h.picture.bytes], { type: "image/svg+xml" }));
      pictureUrls.push(url);
      const img = document.createElement("img");
      if (!window.__noimg) img.src = url;
      img.alt = "";
      img.decoding = "async";
      img.dataset.hoop = String(h.number);
      const head = new TextDecoder().decode(h.picture.bytes.subarray(0, 600));
      const w = /width="([0-9.]+)mm"/.exec(head);
      if (w) {
        // Its real size, for print; on screen it fits the window.
        img.style.setProperty("--real-width", `${w[1]}mm`);
      }
      images.push(img);
    }
    $("preview").replaceChildren(...images);
  }

  hoopjoinList.init(changed);
  hoopjoinFields.init(changed, typing);
  hoopjoinChart.start(changed);
  $("choose").addEventListener("click", () => $("files").click());
  $("files").addEventListener("change", (e) => {
    timings.chosen = performance.now();
    hoopjoinList.add([...e.target.files]);
    e.target.value = "";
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
      timings.chosen = performance.now();
      hoopjoinList.add([...e.dataTransfer.files]);
    }
  });
  hoopjoinFields.read();
  hoopjoinMerges.warm();
  document.body.dataset.merging = "0";
  document.body.dataset.ready = "1";
})();
