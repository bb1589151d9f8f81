// The page in headless Chromium on the typical set of the whole-process
// benchmark: the time from choosing the files to the drawn preview, and the
// merge inside the page against the native binary on the same files.
//
//     node bench/web_page.mjs     (make bench-web builds what it needs)
import { execFileSync, spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { manyChanges } from "../web/test_designs.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const source = path.resolve(here, "..");
const require = createRequire(path.join(source, "web", "package.json"));
const puppeteer = require("puppeteer-core");
const pagePath = process.env.HOOPJOIN_PAGE || path.join(source, "build-web/hoopjoin.html");
const tool = process.env.HOOPJOIN_BINARY || path.join(source, "build/hoopjoin");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const runs = Number(process.env.RUNS || 7);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "hoopjoin-web-bench-"));
execFileSync("python3", ["-c",
  `import sys; sys.path.insert(0, ${JSON.stringify(path.join(source, "bench"))}); ` +
  `import whole_process; whole_process.make_set("typical", ${JSON.stringify(dir)})`]);
const files = fs.readdirSync(dir).filter((n) => n.endsWith(".pcs")).sort()
    .map((n) => path.join(dir, n));
const megabytes = files.reduce((n, f) => n + fs.statSync(f).size, 0) / 1e6;

// The native binary: the same arguments as the page gives it.
const args = ["-w", "168mm", "-s", "0", "-o", "out.pcs", ...files.map((f) => path.basename(f)),
              "--preview=preview.svg"];
const native = [];
for (let i = 0; i <= runs; ++i) {
  fs.rmSync(path.join(dir, "out.pcs"), { force: true });
  fs.rmSync(path.join(dir, "preview.svg"), { force: true });
  const start = process.hrtime.bigint();
  const run = spawnSync(tool, args, { cwd: dir, stdio: "ignore" });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (run.status !== 0) {
    throw new Error(`hoopjoin failed with status ${run.status}`);
  }
  if (i > 0) {
    native.push(ms); // the first run warms the page cache
  }
}

const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
                                         args: ["--no-sandbox", "--disable-gpu"] });
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 1000 });
const drawn = [], merge = [], redrawn = [], warm = [];
for (let i = 0; i <= runs; ++i) {
  await page.goto("file://" + pagePath);
  // The tool loads in its worker as the page opens; the user chooses after.
  await page.waitForSelector("body[data-ready='1'][data-tool='ready']", { timeout: 30000 });
  const input = await page.$("input#files");
  await input.uploadFile(...files);
  await page.waitForFunction(() => window.hoopjoinTimings.drawn !== undefined, { timeout: 30000 });
  const t = await page.evaluate(() => window.hoopjoinTimings);
  if (t.status !== 0) {
    throw new Error("the page's merge failed");
  }
  if (i > 0) {
    drawn.push(t.drawn - t.chosen);
    if (process.env.VERBOSE) {
      console.log(`chosen to merge ${(t.started - t.chosen).toFixed(1)}, merge and picture ` +
                  `${(t.finished - t.started).toFixed(1)}, to drawn ${(t.drawn - t.finished).toFixed(1)}`);
    }
    merge.push(t.merge_ms);
    // A second merge of the same files, as after a change: the tool warm.
    await page.evaluate(() => {
      window.hoopjoinTimings.drawn = undefined;
      window.hoopjoinTimings.chosen = performance.now();
      document.getElementById("center").click();
    });
    await page.waitForFunction(() => window.hoopjoinTimings.drawn !== undefined, { timeout: 30000 });
    const again = await page.evaluate(() => window.hoopjoinTimings);
    redrawn.push(again.drawn - again.chosen);
    warm.push(again.merge_ms);
  }
}
// The main thread, as a real collection uses it: the longest task while 60
// designs are chosen, the hoop changed four times and a design moved from
// the top to the bottom, and while a design of
// 60,000 thread changes is merged and shown (Chromium reports each task
// over 50 ms).
const sixty = path.join(dir, "sixty");
fs.mkdirSync(sixty);
const examples = ["star.pcs", "heart.pcs", "moon.pcs", "flower.pcs", "leaf.dst", "sun.pes"];
for (let i = 1; i <= 60; ++i) {
  const name = examples[i % examples.length];
  fs.copyFileSync(path.join(source, "examples", name),
                  path.join(sixty, `${String(i).padStart(3, "0")}_a design of the collection_${name}`));
}
fs.writeFileSync(path.join(dir, "changes.pcs"), manyChanges(60000));
const watch = () => {
  window.__tasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) {
      window.__tasks.push(e.duration);
    }
  }).observe({ type: "longtask" });
};
const longest = () => page.evaluate(() => Math.max(0, ...window.__tasks.splice(0)));
const settled = async (n) => {
  await page.waitForFunction((k) => window.hoopjoinTimings.merges > k &&
                                    document.body.dataset.merging === "0" &&
                                    window.hoopjoinTimings.drawn !== undefined,
                             { timeout: 60000 }, n);
  // What the page does after the result (the picture drawn) counts too.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 500)));
};
const merges = () => page.evaluate(() => window.hoopjoinTimings.merges);
// The machine kept busy, as a person's is: a loop on each core while the
// main thread is watched.
const { spawn } = await import("node:child_process");
const busy = Array.from({ length: os.cpus().length }, () =>
    spawn(process.execPath, ["-e", "for (;;) {}"], { stdio: "ignore" }));
await page.goto("file://" + pagePath);
await page.waitForSelector("body[data-ready='1'][data-tool='ready']", { timeout: 30000 });
await page.evaluate(watch);
await (await page.$("input#files")).uploadFile(
    ...fs.readdirSync(sixty).sort().map((n) => path.join(sixty, n)));
await settled(0);
const chosen = await longest();
let changed = 0;
for (const hoop of ["130x180", "100x100", "160x260", "width"]) {
  const n = await merges();
  await page.evaluate(() => {
    window.hoopjoinTimings.drawn = undefined;
  });
  await page.select("#hoop", hoop);
  await settled(n);
  changed = Math.max(changed, await longest());
}
// Fewest thread changes, and fewest hoops in a hoop with a height, each on
// and off again.
const ticked = {};
for (const [box, hoop] of [["color-sort", "width"], ["arrange", "130x180"]]) {
  if ((await page.$eval("#hoop", (e) => e.value)) !== hoop) {
    const n = await merges();
    await page.evaluate(() => {
      window.hoopjoinTimings.drawn = undefined;
    });
    await page.select("#hoop", hoop);
    await settled(n);
    await longest();
  }
  ticked[box] = 0;
  for (let k = 0; k < 2; ++k) {
    const n = await merges();
    await page.evaluate(() => {
      window.hoopjoinTimings.drawn = undefined;
    });
    await page.click(`#${box}`);
    await settled(n);
    ticked[box] = Math.max(ticked[box], await longest());
  }
}
// A design moved to the bottom of the 60 by its keys, as a person would.
{
  const n = await merges();
  await page.evaluate(() => {
    window.hoopjoinTimings.drawn = undefined;
  });
  await page.click("#fold-button"); // the list is folded past 12 designs
  await page.focus("#list li:first-child button[data-action='turn']");
  await page.keyboard.press("End");
  await settled(n);
  changed = Math.max(changed, await longest());
}
await page.goto("file://" + pagePath);
await page.waitForSelector("body[data-ready='1'][data-tool='ready']", { timeout: 30000 });
await page.evaluate(watch);
const startChanges = Date.now();
await (await page.$("input#files")).uploadFile(path.join(dir, "changes.pcs"));
await settled(0);
const manyMs = Date.now() - startChanges;
const many = await longest();
for (const b of busy) {
  b.kill();
}
await browser.close();
fs.rmSync(dir, { recursive: true, force: true });

const d = median(drawn), m = median(merge), n = median(native);
const d2 = median(redrawn), m2 = median(warm);
console.log(`typical set: ${files.length} designs, ${megabytes.toFixed(1)} MB, ${runs} runs, medians`);
console.log(`| measure | ms |`);
console.log(`|---|---|`);
console.log(`| page: files chosen to preview drawn | ${d.toFixed(1)} |`);
console.log(`| page: the merge (with the picture) | ${m.toFixed(1)} |`);
console.log(`| page, after a change: to preview drawn | ${d2.toFixed(1)} |`);
console.log(`| page, after a change: the merge | ${m2.toFixed(1)} |`);
console.log(`| native binary: whole process, same arguments | ${n.toFixed(1)} |`);
// The first merge runs the WebAssembly before the browser has optimised it;
// the aims are for the tool warm, as on every change after the first.
console.log(`page merge / native: ${(m / n).toFixed(2)}x first, ${(m2 / n).toFixed(2)}x after a ` +
            `change (aim: at most 3 after a change); choice to preview: ${d.toFixed(1)} ms, ` +
            `after a change ${d2.toFixed(1)} ms (aim: under 250 both)`);
console.log(`main thread, every core kept busy, longest task: 60 designs chosen ` +
            `${chosen.toFixed(0)} ms, a hoop changed or a design moved ${changed.toFixed(0)} ms, ` +
            `fewest thread changes ${ticked["color-sort"].toFixed(0)} ms, fewest hoops ` +
            `${ticked.arrange.toFixed(0)} ms; a design of 60,000 thread changes ` +
            `${many.toFixed(0)} ms, shown in ${manyMs} ms (aim: every task under 100 ms)`);
const met = m2 / n <= 3 && d < 250 && d2 < 250 &&
            Math.max(chosen, changed, ticked["color-sort"], ticked.arrange, many) < 100;
console.log(met ? "aims met" : "aims missed");
