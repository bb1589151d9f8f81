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
  const files = takeOutputs(api, outputsOf(result, job.picture));
  self.postMessage({ type: "result", id: job.id, status, report, result, files, ms },
                   Object.values(files).map((b) => b.buffer));
  // Then, when it is off, what the colour sort would save for these designs.
  if (job.probe && job.id === latest) {
    for (const f of job.files) {
      store(api, f.name, await bytes(f));
    }
    run(api, job.probe.args);
    const sorted = api.result();
    takeOutputs(api, outputsOf(sorted, job.probe.picture));
    self.postMessage({ type: "sorted", id: job.id, sorted });
  }
}

ready.then(() => self.postMessage({ type: "ready" }));
