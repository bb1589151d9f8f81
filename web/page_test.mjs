// Drives the page in headless Chromium as a person would, and holds what it
// shows and downloads against the command line's run on the same files.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const here = path.dirname(new URL(import.meta.url).pathname);
const source = path.resolve(here, "..");
const pagePath = process.env.HOOPJOIN_PAGE || path.join(source, "build-web/hoopjoin.html");
const tool = process.env.HOOPJOIN_BINARY || path.join(source, "build/hoopjoin");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const screenshot = process.env.HOOPJOIN_SCREENSHOT || path.join(path.dirname(pagePath), "web.png");

const work = fs.mkdtempSync(path.join(os.tmpdir(), "hoopjoin-page-"));
const designs = path.join(work, "designs");
fs.mkdirSync(designs);
for (const name of ["star.pcs", "heart.pcs", "moon.pcs", "leaf.dst", "sun.pes"]) {
  fs.copyFileSync(path.join(source, "examples", name), path.join(designs, name));
}
// A JEF file whose header is cut short.
fs.writeFileSync(path.join(designs, "broken.jef"), Buffer.alloc(40));
const file = (name) => path.join(designs, name);

// The command line in a directory of its own, with the same files.
function commandLine(args, names) {
  const dir = fs.mkdtempSync(path.join(work, "cli-"));
  for (const n of names) {
    fs.copyFileSync(file(n), path.join(dir, n));
  }
  const run = spawnSync(tool, [...args, ...names], { cwd: dir });
  const output = args[args.indexOf("-o") + 1];
  const merged = path.join(dir, output);
  return {
    status: run.status,
    report: run.stdout.toString("utf8"),
    bytes: fs.existsSync(merged) ? fs.readFileSync(merged) : null,
  };
}

let browser, page;
const requests = [];
const downloads = path.join(work, "downloads");

before(async () => {
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu"],
  });
  page = await browser.newPage();
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => requests.push("page error: " + e.message));
  await page.setViewport({ width: 1280, height: 1000 });
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.goto("file://" + pagePath);
  await page.waitForSelector("body[data-ready='1']", { timeout: 20000 });
});

after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

async function merged(action) {
  const before = await page.evaluate(() => window.hoopjoinTimings.merges);
  await action();
  await page.waitForFunction(
      (n) => window.hoopjoinTimings.merges > n && document.body.dataset.merging === "0",
      { timeout: 20000 }, before);
}

async function choose(...names) {
  const input = await page.$("input#files");
  await merged(() => input.uploadFile(...names.map(file)));
}

async function typeInto(id, text) {
  await merged(async () => {
    await page.click("#" + id, { clickCount: 3 });
    await page.keyboard.press("Backspace");
    await page.keyboard.type(text);
  });
}

const report = () => page.$eval("#report", (e) => e.textContent);
const listed = () => page.$$eval("#list .name", (items) => items.map((e) => e.textContent));

async function download(button, name) {
  const target = path.join(downloads, name);
  fs.rmSync(target, { force: true });
  await page.click(button);
  for (let i = 0; i < 100 && !fs.existsSync(target); ++i) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await new Promise((resolve) => setTimeout(resolve, 100));
  return fs.readFileSync(target);
}

async function clickInItem(index, label) {
  await merged(async () => {
    const buttons = await page.$$(`#list li:nth-child(${index + 1}) button`);
    for (const b of buttons) {
      if ((await b.evaluate((e) => e.getAttribute("aria-label"))).startsWith(label)) {
        await b.click();
        return;
      }
    }
    throw new Error(`no ${label} button in item ${index}`);
  });
}

test("the page merges as the command line does, byte for byte", async () => {
  await choose("star.pcs", "leaf.dst", "sun.pes", "heart.pcs");
  await typeInto("width", "10cm");
  await typeInto("space", "2");
  await typeInto("output", "hoop.pcs");
  const names = ["star.pcs", "leaf.dst", "sun.pes", "heart.pcs"];
  assert.deepEqual(await listed(), names);
  const cli = commandLine(["-w", "10cm", "-s", "2", "-o", "hoop.pcs"], names);
  assert.equal(cli.status, 0);
  assert.equal(await report(), cli.report);
  assert.deepEqual(await download("#download", "hoop.pcs"), cli.bytes);
  assert.equal(await page.$eval("#width-read", (e) => e.textContent), "read as 100.0 mm");
  const stitches = [...cli.report.matchAll(/Stitches=(\d+)/g)].reduce((n, m) => n + Number(m[1]), 0);
  assert.match(await page.$eval("#summary", (e) => e.textContent),
               new RegExp(`^The layout is [0-9.]+ \u00d7 [0-9.]+ mm: 4 designs merged, ` +
                          `${stitches} stitches, 7 colours\\.$`));
});

test("the preview is the tool's picture, downloadable", async () => {
  const svg = await page.$eval("#preview svg", (e) => e.outerHTML);
  assert.match(svg, /Thread order/);
  assert.match(svg, /leaf\.dst/);
  const picture = (await download("#download-preview", "hoop.svg")).toString("utf8");
  assert.match(picture, /^<\?xml/);
  assert.match(picture, /<\/svg>\n$/);
});

test("removing and reordering files changes the merge order", async () => {
  await clickInItem(0, "Remove");
  await clickInItem(2, "Move up");
  await clickInItem(0, "Add again");
  const names = ["leaf.dst", "leaf.dst", "heart.pcs", "sun.pes"];
  assert.deepEqual(await listed(), names);
  const cli = commandLine(["-w", "10cm", "-s", "2", "-o", "hoop.pcs"], names);
  assert.equal(await report(), cli.report);
  assert.deepEqual(await download("#download", "hoop.pcs"), cli.bytes);
});

test("a damaged file shows its message", async () => {
  await choose("broken.jef");
  assert.match(await report(), /broken\.jef is not a valid \.jef file\n/);
});

test("a bad width shows the usage message beside the field", async () => {
  await typeInto("width", "1e20");
  assert.equal(await page.$eval("#width-error", (e) => e.textContent), "Length out of range: 1e20");
  assert.match(await report(), /^Length out of range: 1e20\nThis tool merges several pcs files/);
  assert.equal(await page.$eval("#download", (e) => e.disabled), true);
  await typeInto("width", "168mm");
  assert.equal(await page.$eval("#download", (e) => e.disabled), false);
  await page.screenshot({ path: screenshot });
});

test("the page makes no request to any network address", () => {
  const foreign = requests.filter((u) => !/^(file|data|blob):/.test(u));
  assert.deepEqual(foreign, []);
});
