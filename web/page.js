// The page: the designs and settings, read as a person means them; a merge
// in the worker whenever they change; and what it gives, shown in words,
// pictures and a table, with the files to download.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const names = hoopjoinNames, lengths = hoopjoinLengths, words = hoopjoinReport;
  const { plan, probe, stopsOf, sheet } = hoopjoinPlan;
  const timings = { merges: 0 };
  window.hoopjoinTimings = timings;
  let typingTimer = 0;
  let pendingSince = 0;

  function clearResult(summary) {
    $("summary").textContent = summary;
    $("fit").textContent = "";
    hoopjoinDownloads.clear();
    $("thread-order").tBodies[0].replaceChildren();
    $("spools").replaceChildren();
    $("progress-box").hidden = true;
    $("color-sort-saving").textContent = "";
    document.body.dataset.merging = "0";
  }

  // The work kept in this browser: a change of the designs or a choice at
  // once, typing a moment after it pauses; one save at a time, the last
  // state the one kept. While work from before is offered and not yet
  // answered, it is kept beside the new.
  let offered = null, keepTimer = 0, keptCount = 0, saving = null, again = false;
  async function keepNow() {
    clearTimeout(keepTimer);
    keepTimer = 0;
    if (saving) {
      again = true;
      return;
    }
    do {
      again = false;
      saving = hoopjoinStore.save({ designs: hoopjoinList.snapshot(),
                                    settings: hoopjoinFields.values(),
                                    earlier: offered ? offered.designs : [] });
      const why = await saving;
      $("kept").textContent = why ? `They are not kept now: ${why}.` : "";
      document.body.dataset.kept = String(++keptCount);
    } while (again);
    saving = null;
  }
  function keep() {
    clearTimeout(keepTimer);
    keepTimer = setTimeout(keepNow, 300);
  }
  // A tab closed or reloaded right after a change keeps that change too.
  window.addEventListener("pagehide", () => {
    if (keepTimer) {
      clearTimeout(keepTimer);
      keepNow();
    }
  });

  function changed() {
    clearTimeout(typingTimer);
    keepNow();
    const settings = hoopjoinFields.read();
    const designs = hoopjoinList.all();
    if (!settings.ok) {
      clearResult("Nothing is merged until the marked setting is fixed.");
      $("command").textContent = "";
      return;
    }
    if (designs.length === 0) {
      // What the last zip gave goes with its designs.
      showAdded([]);
      clearResult("Choose designs to see the hoop.");
      $("command").textContent = "";
      $("report").textContent = "";
      return;
    }
    const chart = hoopjoinChart.current();
    const request = plan(settings, designs, chart);
    // The chart as the user named it, so that the command runs as shown.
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
            ` (${words.number(m.number)} of ${words.number(total)})`);
      },
      result(m) {
        show(m, settings, designs, request);
      },
      sorted(m) {
        showSaving(words.result(m.sorted, "sort").sorts);
      },
      failed(message) {
        clearResult(`The merge stopped: ${message}`);
      },
    });
  }

  // While typing the downloads wait at once; the merge, for a pause.
  function typing() {
    keep();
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
    const byArgument = byName ? words.sectionsByName(m.report) : null;
    const sections = byName ? request.arguments.map((a) => byArgument.get(a))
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
               picture: picture ? { name: pictureName, bytes: picture } : null,
               drawn: m.drawn?.[h.name] || null };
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
      clearResult("Nothing was merged: every design was left out. Each is marked in your " +
                  "designs, with the reason.");
      hoopjoinList.showFound(found);
      timings.merges += 1;
      timings.status = m.status;
      return;
    }
    const stops = stopsOf(result.stopLines, hoops);
    hoopjoinThreads.show($("thread-order"), stops, hoops.length, (i) => designs[i].name);
    hoopjoinThreads.showSpools($("spools"), result.spools, hoops.length);

    const stitches = hoops.reduce((n, h) => n + h.stitches, 0);
    const changes = hoops.reduce((n, h) => n + h.changes, 0);
    const minutes = Math.max(1, Math.round(stitches / 600 + changes));
    const jumps = hoops.reduce((n, h) => n + h.jumps, 0);
    const jumpLength = hoops.reduce((n, h) => n + h.jumpLength, 0);
    // Threads across the fabric, cut by hand: PCS has no trim; the other
    // formats cut where the designs did and between designs.
    const cuts = jumps === 0 ? "no thread to cut by hand"
        : `${words.plural(jumps, "thread", "threads")} to cut by hand where the needle jumps (` +
          (jumpLength >= 1000 ? `${words.decimal(jumpLength / 1000, 1)} m`
                              : `${words.number(Math.round(jumpLength))} mm`) +
          (settings.machine.id === "pcs" ? " in all: PCS machines cannot cut them)"
                                         : " in all: the machine does not cut them)");
    // A design sewn in parts is one design, whatever files it takes.
    const placed = result.designs.filter((d) => !d.more).length;
    let where = settings.hoop
        ? hoops.length === 1 ? `one hooping of ${settings.hoop.note}`
                             : `${words.plural(hoops.length, "hooping", "hoopings")} of ` +
                               settings.hoop.note
        : `a layout of ${sizeText(hoops[0].width, hoops[0].height)}`;
    const bound = result.arranged.reduce((n, a) => n + a.bound, 0);
    if (result.arranged.length > 0) {
      where += hoops.length <= bound ? " (no arrangement can use fewer)"
                                     : ` (no arrangement can use fewer than ${bound})`;
      // What placing them by their shapes saves against rows in the order given.
      const rows = result.arranged.reduce((n, a) => n + a.rows, 0) +
          hoops.length - result.arranged.reduce((n, a) => n + a.hoops, 0);
      if (rows > hoops.length) {
        where += `, ${words.plural(rows - hoops.length, "hooping", "hoopings")} fewer than ` +
            "in rows";
      }
    }
    const summary = `${words.plural(placed, "design", "designs")} in ${where}: ` +
        `${words.plural(stitches, "stitch", "stitches")}, ` +
        `${words.plural(changes, "thread change", "thread changes")}, ${cuts}, about ` +
        `${words.duration(minutes)} to sew.`;
    // Said on screen, where the list is; the printed sheet has no list.
    const marked = Object.assign(document.createElement("span"), { className: "screen-only" });
    if (leftOut > 0) {
      marked.textContent = ` ${words.plural(leftOut, "design was", "designs were")} left out: ` +
          "each is marked in your designs, with the reason.";
    }
    $("summary").replaceChildren(summary, marked);

    const fit = $("fit");
    fit.className = "";
    if (settings.hoop) {
      const tooLarge = found.filter((f) => f.faults.includes("larger than the hoop: left out"));
      fit.textContent = hoops.length === 1
          ? `Fits one ${settings.hoop.note} hoop.`
          : `Takes ${words.number(hoops.length)} hoopings of the ${settings.hoop.note} hoop.`;
      if (tooLarge.length > 0) {
        fit.textContent += ` ${words.plural(tooLarge.length, "design is", "designs are")} ` +
            "larger than the hoop and left out.";
        fit.className = "too-large";
      }
    } else {
      fit.textContent = `No hoop chosen: the layout is ${sizeText(hoops[0].width, hoops[0].height)}` +
          ". Choose your hoop to see whether it fits and how many hoopings it takes.";
      const over = found.filter((f) => f.faults.includes("too many stitches for one file: left out"));
      if (over.length > 0) {
        offerHoop(over.length, request);
      }
    }

    showSaving(settings.sort ? result.sorts : []);
    const base = hoopjoinNames.baseName(settings.output);
    hoopjoinDownloads.show(hoops, {
      name: `${base}.zip`,
      sheet: { name: `${base} threads.txt`,
               // Written when asked for: thousands of stops cost a moment.
               text: () => sheet(summary, result.spools, stops, hoops, (i) => designs[i].name) },
    });
    document.body.dataset.merging = "0";
    timings.merges += 1;
    timings.status = m.status;
    timings.started = pendingSince;
    timings.finished = performance.now();
    timings.merge_ms = m.ms;
    timings.drawn = undefined;
    // Drawn once every picture is decoded and the page has painted.
    Promise.all([...$("preview").querySelectorAll("img:not(.for-print)")].map((img) => img.decode()))
        .catch(() => {})
        .then(() => requestAnimationFrame(() => setTimeout(() => {
          timings.drawn = performance.now();
        }, 0)));
  }

  // Past the stitch limit of one file, with no hoop: how many hoopings a
  // hoop the user picks would take for all the designs, and that hoop to use.
  function offerHoop(count, request) {
    const fit = $("fit");
    fit.className = "too-large";
    const line = document.createElement("span");
    line.className = "offer";
    line.textContent = ` ${words.plural(count, "design was", "designs were")} left out: one ` +
        "file holds at most 65,535 stitches. With a hoop they go on in further hoopings.";
    const choice = document.createElement("select");
    choice.id = "offer-hoop";
    choice.setAttribute("aria-label", "A hoop for all the designs");
    for (const o of $("hoop").options) {
      if (o.value !== "width" && o.value !== "other") {
        choice.append(new Option(o.textContent, o.value, false, o.value === "130x180"));
      }
    }
    const said = Object.assign(document.createElement("output"), { id: "offer-count" });
    const use = Object.assign(document.createElement("button"), { type: "button", id: "offer-use",
                                                                   textContent: "Use this hoop" });
    const weigh = () => {
      said.textContent = "counting\u2026";
      const args = request.args.filter((a) => !a.startsWith("--preview="));
      const at = args.indexOf("-w");
      args.splice(at, 2, `--hoop=${choice.value}`);
      args[args.indexOf("-o") + 1] = "\u0001count.pcs";
      hoopjoinMerges.count({ files: request.files, args, picture: "\u0001count.svg" }, (m) => {
        const n = words.result(m.result, "hoop").hoops.length;
        said.textContent = `${words.plural(n, "hooping", "hoopings")} of this hoop`;
      });
    };
    choice.addEventListener("change", weigh);
    use.addEventListener("click", () => {
      $("hoop").value = choice.value;
      $("hoop").dispatchEvent(new Event("change"));
      $("hoop").focus();
    });
    const box = Object.assign(document.createElement("span"), { className: "offer-choice" });
    box.append(choice, " ", said, " ", use);
    fit.append(line, " ", box);
    weigh();
  }

  // Beside the checkbox: the thread changes without and with sorting.
  function showSaving(sorts) {
    const sorted = sorts.reduce((n, s) => n + s.sorted, 0);
    const plain = sorts.reduce((n, s) => n + s.plain, 0);
    $("color-sort-saving").textContent = sorts.length
        ? `${words.number(plain)} \u2192 ${words.number(sorted)} thread changes` : "";
  }

  // Designs go in the list; a zip adds the designs inside it, in its
  // folders; anything else is named, with why it was not added.
  const largestZip = 500 * 1024 * 1024;
  async function addFiles(files) {
    const designs = [], notes = [];
    for (const f of files) {
      if (/\.zip$/i.test(f.name)) {
        try {
          if (f.size > largestZip) {
            throw new Error("this zip file is larger than 500 MB: unpack it and add the designs");
          }
          const inside = await hoopjoinZip.read(new Uint8Array(await f.arrayBuffer()), f.name);
          designs.push(...inside.designs.map((d) => ({ name: d.name, blob: new Blob([d.bytes]) })));
          notes.push({ zip: f.name, added: inside.designs.length, skipped: inside.skipped });
        } catch (error) {
          notes.push({ zip: f.name, failed: error.message });
        }
      } else if (hoopjoinZip.kindOf(f.name)) {
        notes.push({ skipped: [{ name: f.name, why: hoopjoinZip.kindOf(f.name) }] });
      } else {
        designs.push({ name: f.name, blob: f });
      }
    }
    showAdded(notes);
    if (designs.length > 0) {
      hoopjoinList.add(designs);
    }
  }

  // What a zip gave and what was not added, in words, until the next files.
  function showAdded(notes) {
    const box = $("added");
    const parts = [];
    for (const n of notes) {
      const p = document.createElement("p");
      const zip = n.zip ? document.createElement("bdi") : null;
      zip?.append(...hoopjoinNames.breakable(hoopjoinNames.visible(n.zip)));
      if (n.failed) {
        p.append(zip, `: ${n.failed}.`);
        p.className = "fault";
      } else if (zip) {
        p.append("From ", zip, `: ${words.plural(n.added, "design", "designs")} added.`);
      }
      if (p.childNodes.length > 0) {
        parts.push(p);
      }
      if (n.skipped && n.skipped.length > 0) {
        const list = document.createElement("ul");
        list.append(...n.skipped.map((s) => {
          const item = document.createElement("li");
          const name = document.createElement("bdi");
          name.append(...hoopjoinNames.breakable(hoopjoinNames.visible(s.name)));
          item.append(name, ` was not added: ${s.why}.`);
          return item;
        }));
        parts.push(list);
      }
    }
    box.replaceChildren(...parts);
    box.hidden = parts.length === 0;
  }

  hoopjoinList.init(changed);
  hoopjoinFields.init(changed, typing);
  hoopjoinChart.start(changed);
  $("choose").addEventListener("click", () => $("files").click());
  $("files").addEventListener("change", (e) => {
    timings.chosen = performance.now();
    addFiles([...e.target.files]);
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
      addFiles([...e.dataTransfer.files]);
    }
  });
  // A control that takes the keyboard is never left under the bar at the
  // foot, in a browser whose own scrolling overlooks the bar.
  document.addEventListener("focusin", (e) => {
    const bar = document.querySelector(".download-bar");
    if (!(e.target instanceof Element) || bar.contains(e.target)) {
      return;
    }
    const r = e.target.getBoundingClientRect(), top = bar.getBoundingClientRect().top;
    if (r.bottom > top) {
      window.scrollBy(0, r.bottom - top + 8);
    }
  });
  hoopjoinFields.read();
  hoopjoinMerges.warm();
  // The number formats take a moment to make: made now, not in a merge's result.
  words.number(0);
  words.decimal(0, 1);
  document.body.dataset.merging = "0";
  // Work from an earlier visit, offered back; the page is ready once it is known.
  $("resume-yes").addEventListener("click", () => {
    const work = offered;
    offered = null;
    $("resume").hidden = true;
    // Designs added before the answer stay, after those from before.
    hoopjoinFields.restore(work.settings);
    hoopjoinList.restore(work.designs);
    $("designs-title").focus();
  });
  $("resume-no").addEventListener("click", () => {
    offered = null;
    // Only what this visit made is kept from now on.
    $("resume").hidden = true;
    keepNow();
    $("choose").focus();
  });
  hoopjoinStore.load().then((kept) => {
    const work = kept && { ...kept, designs: [...(kept.earlier || []), ...(kept.designs || [])] };
    if (work && work.designs.length > 0) {
      offered = work;
      const what = work.designs.length === 1 ? work.designs[0].name
          : `the ${words.plural(work.designs.length, "design", "designs")}`;
      $("resume-text").textContent = `Go on with ${what} ${hoopjoinStore.when(work.savedAt)}?`;
      $("resume").hidden = false;
    }
    document.body.dataset.ready = "1";
  });
})();
