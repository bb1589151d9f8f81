// The page's side of the worker that merges: one merge at a time; a change
// that comes while one runs ends that worker and starts the next merge at
// once, so that only the files for what the page shows ever come back.
"use strict";

const hoopjoinMerges = (() => {
  let url = null, worker = null, busy = false, job = 0, handlers = null;

  function start() {
    if (url === null) {
      const source = document.getElementById("worker-source").textContent;
      url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    }
    worker = new Worker(url);
    worker.onmessage = (e) => {
      const m = e.data;
      if (m.type === "progress") {
        handlers?.progress(m);
      } else if (m.type === "ready") {
        document.body.dataset.tool = "ready";
      } else if (m.type === "result" && m.id === job) {
        // The worker may still count what sorting would save; a next
        // change need not wait for that.
        busy = false;
        handlers.result(m);
      } else if (m.type === "sorted" && m.id === job) {
        handlers.sorted?.(m);
      }
    };
    worker.onerror = (e) => {
      busy = false;
      handlers?.failed(e.message || "the merge stopped");
    };
  }

  // Runs `request` (files and arguments); `on` gets progress, result, failed.
  function run(request, on) {
    if (busy) {
      worker.terminate();
      worker = null;
    }
    if (worker === null) {
      start();
    }
    handlers = on;
    busy = true;
    worker.postMessage({ ...request, id: ++job });
  }

  // The tool takes a moment to load: it starts with the page.
  function warm() {
    if (worker === null) {
      start();
    }
  }

  return { run, warm, busy: () => busy };
})();
