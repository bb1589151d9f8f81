// The page's side of the worker that merges: one merge at a time; a change
// that comes while one runs (or while the worker still counts what sorting
// would save) ends that worker and starts the next merge at once, so that
// only the files for what the page shows ever come back. Progress is the
// merge's the user waits for, and ends with its result.
"use strict";

const hoopjoinMerges = (() => {
  // Handing a chosen file to the worker costs the page a moment each (the
  // browser looks the file up), so hundreds go over in small batches, each
  // its own task, and each only once to a worker.
  const batch = 25;
  let url = null, worker = null, busy = false, job = 0, handlers = null;
  // Runs after the merge, for counts only: a change ends them too.
  let background = 0;
  let sent = new Set();
  let handing = Promise.resolve();

  function start() {
    if (url === null) {
      const source = document.getElementById("worker-source").textContent;
      url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    }
    worker = new Worker(url);
    document.body.dataset.workers = String(Number(document.body.dataset.workers || 0) + 1);
    sent = new Set();
    worker.onmessage = (e) => {
      const m = e.data;
      if (m.type === "progress") {
        if (busy) {
          handlers?.progress(m);
        }
      } else if (m.type === "ready") {
        document.body.dataset.tool = "ready";
      } else if (m.type === "result" && m.id === job) {
        // The worker may still count what sorting would save; a next
        // change ends that rather than wait for it.
        busy = false;
        background = m.counting === true ? 1 : 0;
        handlers.result(m);
      } else if (m.type === "sorted" && m.id === job) {
        background = Math.max(0, background - 1);
        handlers.sorted?.(m);
      } else if (m.type === "counted" && m.id === job) {
        background = Math.max(0, background - 1);
        counted?.(m);
      }
    };
    worker.onerror = (e) => {
      busy = false;
      background = 0;
      handlers?.failed(e.message || "the merge stopped");
    };
  }

  const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

  // Hands the worker the files it lacks, a batch per task.
  async function handOver(target, files) {
    const missing = files.filter((f) => !sent.has(f.key));
    for (let i = 0; i < missing.length; i += batch) {
      if (target !== worker) {
        return;
      }
      const part = missing.slice(i, i + batch);
      target.postMessage({ type: "files", files: part.map((f) => ({ key: f.key, blob: f.blob })) });
      for (const f of part) {
        sent.add(f.key);
      }
      if (i + batch < missing.length) {
        await nextTask();
      }
    }
  }

  // Runs `request` (files and arguments); `on` gets progress, result, failed.
  function run(request, on) {
    if (busy || background > 0) {
      worker.terminate();
      worker = null;
      background = 0;
    }
    if (worker === null) {
      start();
    }
    handlers = on;
    busy = true;
    const id = ++job;
    const target = worker;
    const files = request.files.map((f) => ({ key: f.key, name: f.name }));
    handing = handing.then(() => handOver(target, request.files)).then(() => {
      if (id === job && target === worker) {
        target.postMessage({ ...request, type: "merge", files, id });
      }
    });
  }

  // After a merge, the same designs run again for a count only (`request`:
  // files, arguments, picture); a change ends it as it ends a merge.
  // Each count answered to its own question: a later one may be asked
  // before an earlier is answered.
  let counted = null, asked = 0;
  function count(request, on) {
    if (worker === null || busy) {
      return;
    }
    const ask = ++asked;
    counted = (m) => {
      if (m.ask === ask) {
        on(m);
      }
    };
    background += 1;
    const target = worker, id = job;
    const files = request.files.map((f) => ({ key: f.key, name: f.name }));
    handing = handing.then(() => handOver(target, request.files)).then(() => {
      if (id === job && target === worker) {
        target.postMessage({ ...request, type: "merge", kind: "count", files, id, ask });
      }
    });
  }

  // The tool takes a moment to load: it starts with the page.
  function warm() {
    if (worker === null) {
      start();
    }
  }

  return { run, count, warm, busy: () => busy };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinMerges;
}
