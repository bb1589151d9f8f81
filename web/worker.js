// The merge, away from the page: this worker holds the tool, compiled to
// WebAssembly, and the designs' bytes, and runs the tool's own command-line
// entry over them whenever the page asks. A long merge never holds the page
// up; the page ends a merge it no longer needs by ending this worker.
"use strict";

const ready = createHoopjoin().then((tool) => ({
  tool,
  clear: tool.cwrap("hj_clear", null, []),
  alloc: tool.cwrap("hj_alloc", "number", ["number"]),
  free: tool.cwrap("hj_free", null, ["number"]),
  add: tool.cwrap("hj_add_file", null, ["string", "number", "number"]),
  remove: tool.cwrap("hj_remove_file", null, ["string"]),
  run: tool.cwrap("hj_run", "number", ["number", "number"]),
  report: tool.cwrap("hj_report", "string", []),
  result: tool.cwrap("hj_result", "string", []),
  file: tool.cwrap("hj_file", "number", ["string"]),
  size: tool.cwrap("hj_file_size", "number", ["string"]),
  draw: tool.cwrap("hj_draw", "number", ["number"]),
  drawnRecords: tool.cwrap("hj_drawn_records", "number", []),
  drawnRecordCount: tool.cwrap("hj_drawn_record_count", "number", []),
  drawnCuts: tool.cwrap("hj_drawn_cuts", "number", []),
  drawnCutCount: tool.cwrap("hj_drawn_cut_count", "number", []),
  drawnPalette: tool.cwrap("hj_drawn_palette", "number", []),
  drawnField: tool.cwrap("hj_drawn_field", "number", []),
  drawnLabels: tool.cwrap("hj_drawn_labels", "string", []),
}));

// The files the page chose, by its key, and their bytes, read once.
const blobs = new Map();
const bytesOf = new Map();
// The names in the tool's files and the bytes behind each.
const stored = new Map();
const encoder = new TextEncoder();

async function bytes(file) {
  if (!bytesOf.has(file.key)) {
    bytesOf.set(file.key, new Uint8Array(await blobs.get(file.key).arrayBuffer()));
  }
  return bytesOf.get(file.key);
}

function store(api, name, data) {
  if (stored.get(name) === data) {
    return;
  }
  const ptr = api.alloc(data.length);
  api.tool.HEAPU8.set(data, ptr);
  api.add(name, ptr, data.length);
  stored.set(name, data);
}

function run(api, args) {
  const parts = args.map((a) => encoder.encode(a));
  const ptr = api.alloc(parts.reduce((n, p) => n + p.length + 1, 0));
  let at = ptr;
  for (const p of parts) {
    api.tool.HEAPU8.set(p, at);
    api.tool.HEAPU8[at + p.length] = 0;
    at += p.length + 1;
  }
  const status = api.run(ptr, args.length);
  api.free(ptr);
  return status;
}

// The merged files and pictures a run wrote, by the hoops its result names.
function outputsOf(result, picture) {
  const names = [];
  for (const line of result.split("\n")) {
    const [kind, number, name] = line.split("\t");
    if (kind === "hoop") {
      names.push(name, hoopjoinNames.numbered(picture, Number(number), ".svg"));
    }
  }
  return names;
}

// Whatever the run wrote is read and then forgotten, so that a later run
// never finds it, nor a design it took the name of.
function takeOutputs(api, names) {
  const files = {};
  for (const name of names) {
    const ptr = api.file(name);
    if (ptr) {
      files[name] = api.tool.HEAPU8.slice(ptr, ptr + api.size(name));
      api.remove(name);
      stored.delete(name);
    }
  }
  return files;
}

// Each hooping's picture for the screen, drawn here so that the page only
// shows a finished bitmap: the SVG picture, for print and to save, would be
// drawn by the page for as long as it has stitches. The stitches, the jumps
// to cut and the hoop's sewing field come from the tool itself, as it read
// the merged file for the SVG picture: stitches in their colours, jumps
// over 3 mm dashed, the field with a cross at its centre.
const unitsPerMm = 1536;

// Hooping `index` of the last run as the tool read it, or null.
function drawnHooping(api, index) {
  if (!api.draw(index)) {
    return null;
  }
  const heap = api.tool.HEAPU8;
  const take = (ptr, bytes) => heap.slice(ptr, ptr + bytes).buffer;
  const palette = api.drawnPalette();
  return {
    records: new Int32Array(take(api.drawnRecords(), api.drawnRecordCount() * 12)),
    cuts: new Int32Array(take(api.drawnCuts(), api.drawnCutCount() * 16)),
    palette: heap.slice(palette, palette + 48),
    field: new Float64Array(take(api.drawnField(), 40)),
    labels: labelsOf(api.drawnLabels()),
  };
}

// Each design's name as the picture places it: left, top, width and font
// size in file units with y down, on a pale ground or not, and the words.
function labelsOf(text) {
  return text.split("\n").filter((line) => line !== "").map((line) => {
    const f = line.split("\t");
    return { left: +f[0], top: +f[1], width: +f[2], font: +f[3], backed: f[4] === "1",
             text: f.slice(5).join("\t") };
  });
}

function drawHooping(drawing, largestSide) {
  const { records, cuts, palette, field, labels } = drawing;
  if (typeof OffscreenCanvas === "undefined" || records.length === 0) {
    return null;
  }
  // The screen's y grows downward, the file's upward.
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (let i = 0; i < records.length; i += 3) {
    const x = records[i], y = -records[i + 1];
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
  }
  let hoop = null;
  if (field[0] === 1) {
    const left = field[1], right = field[3], top = -field[4], bottom = -field[2];
    hoop = { left, top, w: right - left, h: bottom - top,
             cx: Math.trunc((left + right) / 2), cy: -Math.trunc((field[2] + field[4]) / 2) };
    minX = Math.min(minX, left);
    maxX = Math.max(maxX, right);
    minY = Math.min(minY, top);
    maxY = Math.max(maxY, bottom);
  }
  // A name above its design widens the picture as it does the printed one.
  for (const l of labels) {
    minX = Math.min(minX, l.left);
    maxX = Math.max(maxX, l.left + l.width);
    minY = Math.min(minY, l.top);
    maxY = Math.max(maxY, l.top + l.font * 5 / 4);
  }
  const margin = 2 * unitsPerMm;
  const w = maxX - minX + 2 * margin, h = maxY - minY + 2 * margin;
  const scale = largestSide / Math.max(w, h);
  const canvas = new OffscreenCanvas(Math.max(1, Math.round(w * scale)),
                                     Math.max(1, Math.round(h * scale)));
  const g = canvas.getContext("2d");
  g.fillStyle = "#ffffff";
  g.fillRect(0, 0, canvas.width, canvas.height);
  g.lineCap = "round";
  g.lineJoin = "round";
  const px = (x) => (x - minX + margin) * scale, py = (y) => (y - minY + margin) * scale;
  if (hoop) {
    g.setLineDash([9, 6]);
    g.strokeStyle = "#8a8a8a";
    g.lineWidth = 1.5;
    g.strokeRect(px(hoop.left), py(hoop.top), hoop.w * scale, hoop.h * scale);
    g.setLineDash([]);
  }
  const colour = (index) => {
    const p = 3 * Math.max(0, Math.min(15, index));
    return `rgb(${palette[p]},${palette[p + 1]},${palette[p + 2]})`;
  };
  // A thread's width at this scale, never under a pixel.
  g.lineWidth = Math.max(1, 0.35 * unitsPerMm * scale);
  let current = 0, last = null;
  g.strokeStyle = colour(current);
  g.beginPath();
  for (let i = 0; i < records.length; i += 3) {
    const x = records[i], y = -records[i + 1], entry = records[i + 2];
    if (entry < 0) {
      g.moveTo(px(x), py(y));
    } else {
      if (entry !== current) {
        g.stroke();
        current = entry;
        g.strokeStyle = colour(current);
        g.beginPath();
        if (last) {
          g.moveTo(px(last[0]), py(last[1]));
        }
      }
      if (last === null) {
        g.moveTo(px(x), py(y));
      } else {
        g.lineTo(px(x), py(y));
      }
    }
    last = [x, y];
  }
  g.stroke();
  // The threads to cut, over the stitches.
  g.setLineDash([6, 4]);
  g.lineWidth = 1;
  g.strokeStyle = "rgba(60,60,60,0.8)";
  g.beginPath();
  for (let i = 0; i < cuts.length; i += 4) {
    g.moveTo(px(cuts[i]), py(-cuts[i + 1]));
    g.lineTo(px(cuts[i + 2]), py(-cuts[i + 3]));
  }
  g.stroke();
  // Each design's name, where the picture puts it: on the design's own
  // stitches where the arrangement found them, on a pale ground.
  g.textBaseline = "alphabetic";
  for (const l of labels) {
    const size = l.font * scale;
    if (size < 4) {
      continue; // no word to read at this scale
    }
    if (l.backed) {
      g.fillStyle = "rgba(255,255,255,0.8)";
      g.fillRect(px(l.left), py(l.top), l.width * scale, l.font * 5 / 4 * scale);
    }
    g.fillStyle = "#1f3f73";
    g.font = `${size}px monospace`;
    g.fillText(l.text, px(l.left), py(l.top + l.font), l.width * scale);
  }
  if (hoop) {
    // The hoop's centre, light under dark so that it shows on any thread.
    const arm = 4 * unitsPerMm * scale;
    for (const [stroke, width] of [["#ffffff", 3], ["#333333", 1]]) {
      g.setLineDash([]);
      g.strokeStyle = stroke;
      g.lineWidth = width;
      g.beginPath();
      g.moveTo(px(hoop.cx) - arm, py(hoop.cy));
      g.lineTo(px(hoop.cx) + arm, py(hoop.cy));
      g.moveTo(px(hoop.cx), py(hoop.cy) - arm);
      g.lineTo(px(hoop.cx), py(hoop.cy) + arm);
      g.stroke();
    }
  }
  return canvas.transferToImageBitmap();
}

// Every hooping of the last run, while its files are still the tool's.
function drawAll(api, result) {
  const drawn = {};
  let index = 0;
  for (const line of result.split("\n")) {
    const [kind, , name] = line.split("\t");
    if (kind !== "hoop") {
      continue;
    }
    try {
      const drawing = drawnHooping(api, index);
      const bitmap = drawing && drawHooping(drawing, 1200);
      if (bitmap) {
        drawn[name] = bitmap;
      }
    } catch {
      // The page shows the SVG picture instead.
    }
    ++index;
  }
  return drawn;
}

// One job at a time, in order; a probe is left out once a newer job waits.
let queue = Promise.resolve();
let latest = 0;
self.onmessage = (event) => {
  if (event.data.type === "files") {
    for (const f of event.data.files) {
      blobs.set(f.key, f.blob);
    }
    return;
  }
  latest = event.data.id;
  queue = queue.then(() => handle(event.data));
};

async function handle(job) {
  const api = await ready;
  if (job.kind === "count") {
    return count(api, job);
  }
  const wanted = new Set(job.files.map((f) => f.name));
  for (const name of [...stored.keys()]) {
    if (!wanted.has(name)) {
      api.remove(name);
      stored.delete(name);
    }
  }
  // Bytes of files no longer chosen are let go; the file stays known, in
  // case it comes back (a removal undone by choosing it again is a new key).
  const keys = new Set(job.files.map((f) => f.key));
  for (const key of [...bytesOf.keys()]) {
    if (!keys.has(key)) {
      bytesOf.delete(key);
    }
  }
  for (const f of job.files) {
    store(api, f.name, await bytes(f));
  }
  const started = performance.now();
  const status = run(api, job.args);
  const ms = performance.now() - started;
  const report = api.report();
  const result = api.result();
  const drawn = drawAll(api, result);
  const files = takeOutputs(api, outputsOf(result, job.picture));
  const counting = Boolean(job.probe) && job.id === latest;
  self.postMessage({ type: "result", id: job.id, status, report, result, files, drawn, ms,
                     counting },
                   [...Object.values(files).map((b) => b.buffer), ...Object.values(drawn)]);
  // Then, when it is off, what the colour sort would save for these designs.
  if (counting) {
    for (const f of job.files) {
      store(api, f.name, await bytes(f));
    }
    run(api, job.probe.args);
    const sorted = api.result();
    takeOutputs(api, outputsOf(sorted, job.probe.picture));
    self.postMessage({ type: "sorted", id: job.id, sorted });
  }
}

// How many hoopings another hoop would take: a run whose files are let go.
async function count(api, job) {
  if (job.id !== latest) {
    return;
  }
  for (const f of job.files) {
    store(api, f.name, await bytes(f));
  }
  run(api, job.args);
  const result = api.result();
  takeOutputs(api, outputsOf(result, job.picture));
  self.postMessage({ type: "counted", id: job.id, ask: job.ask, result });
}

ready.then(() => self.postMessage({ type: "ready" }));
