// Drives the page as a person would, in Chromium and in Firefox, and holds
// what it shows and downloads against the command line on the same files.
import { describe, test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { manyChanges } from "./test_designs.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const source = path.resolve(here, "..");
const pagePath = process.env.HOOPJOIN_PAGE || path.join(source, "build-web/hoopjoin.html");
const tool = process.env.HOOPJOIN_BINARY || path.join(source, "build/hoopjoin");
const screenshot = process.env.HOOPJOIN_SCREENSHOT || path.join(path.dirname(pagePath), "web.png");
const asRoot = process.getuid?.() === 0;
const browsers = [
  {
    name: "Chromium",
    launch: () => puppeteer.launch({
      executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      headless: true,
      args: [...(asRoot ? ["--no-sandbox"] : []), "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    }),
    cdp: true,
  },
  {
    name: "Firefox",
    launch: (prefs = {}) => puppeteer.launch({
      browser: "firefox",
      executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
      headless: true,
      extraPrefsFirefox: prefs,
    }),
    cdp: false,
  },
];

const work = fs.mkdtempSync(path.join(os.tmpdir(), "hoopjoin-page-"));
const designs = path.join(work, "designs");
fs.mkdirSync(designs);
for (const name of ["star.pcs", "heart.pcs", "moon.pcs", "flower.pcs", "frame.pcs", "leaf.dst",
                    "sun.pes"]) {
  fs.copyFileSync(path.join(source, "examples", name), path.join(designs, name));
}
// A JEF file whose header is cut short, and a PCS design cut after 2 of
// its 76 stitches.
fs.writeFileSync(path.join(designs, "broken.jef"), Buffer.alloc(40));
fs.writeFileSync(path.join(designs, "cut.pcs"),
                 fs.readFileSync(path.join(designs, "star.pcs")).subarray(0, 70 + 2 * 9));
// A design with the name of a further hoop's merged file.
fs.copyFileSync(path.join(designs, "heart.pcs"), path.join(designs, "pcsout-2.pcs"));
// A thread chart with the star's two colours.
fs.writeFileSync(path.join(designs, "threads.csv"),
                 "brand,number,name,colour\nMadeira,1147,Red,#c81e28\nMadeira,1024,Gold,#fac814\n");
// A name written right to left after its first character.
const rtl = "\u202Eabc.pcs";
fs.copyFileSync(path.join(designs, "moon.pcs"), path.join(designs, rtl));
// Designs whose names differ only where nothing shows: a space of no
// width, and two marks that turn the text.
const twins = [["twin.pcs", "star.pcs"], ["twin\u200b.pcs", "heart.pcs"],
               ["twin\u202e.pcs", "moon.pcs"], ["twin\u202d.pcs", "flower.pcs"]];
for (const [name, from] of twins) {
  fs.copyFileSync(path.join(designs, from), path.join(designs, name));
}
// 50 MB: two stitches and 5.8 million colour changes between them.
{
  const palette = Buffer.alloc(64);
  palette.set([200, 0, 0, 0, 0, 0, 200, 0]);
  const record = (x, y, c) => {
    const b = Buffer.alloc(9);
    b.writeInt32LE(x, 0);
    b.writeInt32LE(y, 4);
    b[8] = c;
    return b;
  };
  const pair = Buffer.concat([record(1, 0, 3), record(0, 0, 3)]);
  const block = Buffer.concat(Array(50000).fill(pair));
  const header = Buffer.concat([Buffer.from([0x32, 3, 16, 0]), palette, Buffer.from([2, 0])]);
  const parts = [header, record(0, 0, 0), ...Array(58).fill(block), record(1536, 1536, 0)];
  fs.writeFileSync(path.join(designs, "large.pcs"), Buffer.concat(parts));
}
// Zips as bought designs come: in folders, with a picture and a text; one
// cut short; one that swells to 60 MB; and a design with a name of 120
// characters.
{
  const zip = (out, script) => {
    const r = spawnSync("python3", ["-c", "import sys, zipfile\n" +
        `z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n${script}\nz.close()`,
                                    path.join(designs, out)], { cwd: designs });
    assert.equal(r.status, 0, r.stderr.toString());
  };
  zip("Bought Set.zip", "z.write('star.pcs', 'Roses/star.pcs')\nz.write('leaf.dst', 'leaf.dst')\n" +
      "z.writestr('Roses/', '')\nz.writestr('photo.png', b'PNG')\n" +
      "z.writestr('read me.txt', 'thanks')");
  const whole = fs.readFileSync(path.join(designs, "Bought Set.zip"));
  fs.writeFileSync(path.join(designs, "cut.zip"), whole.subarray(0, whole.length >> 1));
  zip("swollen.zip", "z.writestr('big.dst', bytes(60 * 1024 * 1024))\n" +
      "z.write('heart.pcs', 'heart.pcs')");
  // A collection: 60 designs in a folder.
  zip("collection.zip", "for k in range(60):\n  z.write('star.pcs' if k % 2 else 'heart.pcs', " +
      "'Collection/%03d_%s' % (k, 'star.pcs' if k % 2 else 'heart.pcs'))");
  // Three designs, the middle one's bytes changed after it was packed.
  zip("one bad.zip", "z.write('star.pcs', 'star.pcs')\nz.write('heart.pcs', 'heart.pcs', " +
      "zipfile.ZIP_STORED)\nz.write('moon.pcs', 'moon.pcs')");
  const bad = fs.readFileSync(path.join(designs, "one bad.zip"));
  const at = bad.indexOf(Buffer.from("heart.pcs")) + "heart.pcs".length + 20;
  bad[at] ^= 0xff;
  fs.writeFileSync(path.join(designs, "one bad.zip"), bad);
}
const longName = `${"Spring flowers with butterflies and leaves, ".repeat(3)}large`.slice(0, 116) + ".pcs";
fs.copyFileSync(path.join(designs, "heart.pcs"), path.join(designs, longName));
// 40,000 stitches in 50 x 50 mm: two of them pass what one file can hold.
{
  const stitches = [];
  for (let i = 0; i < 40000; ++i) {
    const b = Buffer.alloc(9);
    b.writeInt32LE((i % 200) * 640, 0);
    b.writeInt32LE(Math.floor(i / 200) * 640 % 128000, 4);
    stitches.push(b);
  }
  const palette = Buffer.alloc(64);
  palette.set([200, 0, 0, 0]);
  const header = Buffer.concat([Buffer.from([0x32, 3, 16, 0]), palette, Buffer.alloc(2)]);
  header.writeUInt16LE(40000, 68);
  for (const n of ["dense1.pcs", "dense2.pcs", "dense3.pcs"]) {
    fs.writeFileSync(path.join(designs, n), Buffer.concat([header, ...stitches]));
  }
}
// 200 x 100 mm, larger than either PCS hoop: a red fill and blue rows.
{
  const records = [];
  const put = (x, y, c = 0) => {
    const b = Buffer.alloc(9);
    b.writeInt32LE(x, 0);
    b.writeInt32LE(y, 4);
    b[8] = c;
    records.push(b);
  };
  const mm = 1536;
  for (let row = 0; row <= 20; ++row) {
    for (let k = 0; k <= 66; ++k) {
      put(2 * mm + (row % 2 ? 66 - k : k) * 3 * mm, 2 * mm + row * 2 * mm);
    }
  }
  put(0, 0, 3);
  put(1, 50 * mm, 4);
  for (let x = 1; x <= 200 * mm; x += 3 * mm) {
    put(x, 50 * mm + ((x / (3 * mm)) % 2) * 50 * mm);
  }
  const palette = Buffer.alloc(64);
  palette.set([200, 0, 0, 0, 0, 0, 200, 0]);
  const header = Buffer.concat([Buffer.from([0x32, 3, 16, 0]), palette, Buffer.alloc(2)]);
  header.writeUInt16LE(records.length - 1, 68);
  fs.writeFileSync(path.join(designs, "wide.pcs"), Buffer.concat([header, ...records]));
}
// Zips made to be refused: members that share their bytes, sizes that add
// up past 1 GB, and a count the list contradicts. Stored members, each
// { name, data, full, local } (local: the member whose bytes it points at).
{
  const zipOf = (members, count = members.length) => {
    const locals = [], centrals = [], offsets = [];
    let offset = 0;
    for (const m of members) {
      const name = Buffer.from(m.name);
      if (m.local === undefined) {
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034b50, 0);
        local.writeUInt32LE(m.data.length, 18);
        local.writeUInt32LE(m.full ?? m.data.length, 22);
        local.writeUInt16LE(name.length, 26);
        offsets.push(offset);
        locals.push(local, name, m.data);
        offset += 30 + name.length + m.data.length;
      } else {
        offsets.push(offsets[m.local]);
      }
      const central = Buffer.alloc(46);
      central.writeUInt32LE(0x02014b50, 0);
      central.writeUInt32LE(m.data.length, 20);
      central.writeUInt32LE(m.full ?? m.data.length, 24);
      central.writeUInt16LE(name.length, 28);
      central.writeUInt32LE(offsets.at(-1), 42);
      centrals.push(central, name);
    }
    const directory = Buffer.concat(centrals);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(count, 8);
    end.writeUInt16LE(count, 10);
    end.writeUInt32LE(directory.length, 12);
    end.writeUInt32LE(offset, 16);
    return Buffer.concat([...locals, directory, end]);
  };
  const data = Buffer.alloc(100);
  fs.writeFileSync(path.join(designs, "shared.zip"), zipOf([
      { name: "a.dst", data }, ...Array.from({ length: 39 }, (_, i) => ({ name: `${i}.dst`, data, local: 0 }))]));
  fs.writeFileSync(path.join(designs, "too much.zip"), zipOf(
      Array.from({ length: 30 }, (_, i) => ({ name: `${i}.dst`, data, full: 40 * 1024 * 1024 }))));
  fs.writeFileSync(path.join(designs, "wrapped.zip"), zipOf(
      ["a.dst", "b.dst", "c.dst"].map((name) => ({ name, data })), 1));
}
// 120 x 170 mm, two colours each, for hoopings of 130 x 180 mm.
for (const [name, colours] of [["tall_a.pcs", [[200, 0, 0], [0, 150, 0]]],
                               ["tall_b.pcs", [[0, 0, 200], [220, 200, 0]]]]) {
  const records = [];
  const mm = 1536;
  colours.forEach((_, c) => {
    const change = Buffer.alloc(9);
    change.writeInt32LE(c, 0);
    change[8] = 3;
    records.push(change);
    for (let k = 0; k < 60; ++k) {
      const b = Buffer.alloc(9);
      b.writeInt32LE((k % 2) * 120 * mm, 0);
      b.writeInt32LE(c * 85 * mm + Math.round((k * 85 * mm) / 60), 4);
      records.push(b);
    }
  });
  const palette = Buffer.alloc(64);
  colours.forEach((rgb, i) => palette.set(rgb, 4 * i));
  const header = Buffer.concat([Buffer.from([0x32, 3, 16, 0]), palette, Buffer.alloc(2)]);
  header.writeUInt16LE(120, 68);
  fs.writeFileSync(path.join(designs, name), Buffer.concat([header, ...records]));
}
// 3,000 thread changes, a stitch between each two.
fs.writeFileSync(path.join(designs, "changes.pcs"), manyChanges(3000));
const file = (name) => path.join(designs, name);

// The command line in a directory of its own, with the same files.
function commandLine(args, names) {
  const dir = fs.mkdtempSync(path.join(work, "cli-"));
  for (const n of new Set(names)) {
    fs.copyFileSync(file(n), path.join(dir, n));
  }
  const run = spawnSync(tool, args, { cwd: dir });
  const read = (n) => (fs.existsSync(path.join(dir, n)) ? fs.readFileSync(path.join(dir, n)) : null);
  return { status: run.status, report: run.stdout.toString("utf8"), read };
}

// The arguments of the command line the page shows, as a shell reads them.
function parseCommand(text) {
  const args = [];
  const re = /'((?:[^']|'\\'')*)'|(\S+)/g;
  for (let m; (m = re.exec(text));) {
    args.push(m[1] !== undefined ? m[1].replace(/'\\''/g, "'") : m[2]);
  }
  assert.equal(args.shift(), "hoopjoin");
  return args;
}

// Before the page runs: downloads are caught with their bytes, and the
// page's main thread is watched for long tasks.
function capture() {
  window.__blobs = new Map();
  window.__downloads = [];
  const create = URL.createObjectURL;
  URL.createObjectURL = (b) => {
    const url = create.call(URL, b);
    window.__blobs.set(url, b);
    return url;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download) {
      window.__downloads.push({ name: this.download, url: this.href });
      return undefined;
    }
    return click.call(this);
  };
}

// HOOPJOIN_BROWSERS=Firefox runs one of them only.
const only = process.env.HOOPJOIN_BROWSERS;
for (const kind of browsers.filter((b) => !only || only.split(",").includes(b.name))) {
  describe(kind.name, () => {
    let browser, page;
    const requests = [];

    async function open() {
      const p = await browser.newPage();
      p.on("request", (r) => requests.push(r.url()));
      p.on("pageerror", (e) => requests.push("page error: " + e.message));
      p.on("console", (m) => process.env.HOOPJOIN_DEBUG && console.log("console:", m.text()));
      await p.setViewport({ width: 1280, height: 800 });
      await p.evaluateOnNewDocument(capture);
      await p.goto("file://" + pagePath);
      await p.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      return p;
    }

    before(async () => {
      browser = await kind.launch();
      page = await open();
    });
    after(async () => {
      await browser?.close();
    });

    const text = (selector) => page.$eval(selector, (e) => e.textContent);
    const merges = () => page.evaluate(() => window.hoopjoinTimings.merges);

    async function merged(action) {
      const before = await merges();
      await action();
      await page.waitForFunction(
          (n) => window.hoopjoinTimings.merges > n && document.body.dataset.merging === "0",
          { timeout: 60000 }, before);
    }

    async function choose(...names) {
      const input = await page.$("input#files");
      await merged(() => input.uploadFile(...names.map(file)));
    }

    async function clearList() {
      while ((await page.$$("#list li")).length > 0) {
        const remove = await page.$("#list li button[data-action='remove']");
        const count = (await page.$$("#list li")).length;
        await remove.evaluate((b) => b.scrollIntoView({ block: "center" }));
        await remove.click();
        await page.waitForFunction((n) => document.querySelectorAll("#list li").length < n, {},
                                   count);
      }
      await page.waitForFunction(() => document.body.dataset.merging === "0");
    }

    async function type(id, value) {
      await page.$eval("#" + id, (e) => {
        e.focus();
        e.select();
      });
      await page.keyboard.press("Backspace");
      if (value !== "") {
        await page.keyboard.type(value);
      }
    }

    async function typeAndMerge(id, value) {
      await merged(() => type(id, value));
    }

    async function download(selector) {
      await page.click(selector);
      return page.evaluate(async () => {
        const d = window.__downloads.pop();
        const bytes = new Uint8Array(await window.__blobs.get(d.url).arrayBuffer());
        let binary = "";
        for (const b of bytes) {
          binary += String.fromCharCode(b);
        }
        return { name: d.name, bytes: btoa(binary) };
      }).then((d) => ({ name: d.name, bytes: Buffer.from(d.bytes, "base64") }));
    }

    const listed = () => page.$$eval("#list li .name", (items) => items.map((e) => e.textContent));

    test("merges as the command line does, byte for byte, and shows that command", async () => {
      await choose("star.pcs", "leaf.dst", "sun.pes", "heart.pcs");
      await typeAndMerge("width", "10cm");
      await typeAndMerge("space", "2");
      await typeAndMerge("output", "hoop.pcs");
      const names = ["star.pcs", "leaf.dst", "sun.pes", "heart.pcs"];
      assert.deepEqual(await listed(), names);
      const args = parseCommand(await text("#command"));
      assert.deepEqual(args, ["-w", "10cm", "-s", "2", "-o", "hoop.pcs", ...names,
                              "--preview=hoop.svg"]);
      const cli = commandLine(args, names);
      assert.equal(cli.status, 0);
      assert.equal(await text("#report"), cli.report);
      const got = await download("#download");
      assert.equal(got.name, "hoop.pcs");
      assert.deepEqual(got.bytes, cli.read("hoop.pcs"));
      const picture = await download("#download-preview");
      assert.equal(picture.name, "hoop.svg");
      assert.deepEqual(picture.bytes, cli.read("hoop.svg"));
      assert.match(await text("#summary"), /^4 designs in a layout of [0-9.]+ \u00d7 [0-9.]+ mm: /);
    });

    test("your machine chooses the format of every download, byte for byte, and its hoops",
         async () => {
      const machines = [["pes", "brother-4x4"], ["jef", "janome-sq14"], ["vp3", "viking-120x120"],
                        ["exp", "bernina-large-oval"], ["dst", "100x100"], ["pec", "brother-5x7"]];
      for (const [machine, hoop] of machines) {
        await merged(() => page.select("#machine", machine));
        const offered = await page.$$eval("#hoop option", (o) => o.map((e) => e.value));
        // The maker's hoops first; the PCS machines' own only for PCS.
        assert.ok(offered.includes(hoop), `${machine}: ${offered}`);
        assert.ok(!offered.includes("80x80"), machine);
        assert.notEqual(await text("#machine-note"), "", machine);
        await merged(() => page.select("#hoop", hoop));
        assert.equal(await text("#output-read"), `Saved as hoop.${machine}`, machine);
        const args = parseCommand(await text("#command"));
        assert.deepEqual(args.slice(0, 5), [`--hoop=${hoop}`, "-s", "2", "-o", `hoop.${machine}`],
                         machine);
        const cli = commandLine(args, await listed());
        assert.equal(cli.status, 0, machine);
        assert.equal(await text("#report"), cli.report, machine);
        const got = await download("#download");
        assert.equal(got.name, `hoop.${machine}`, machine);
        assert.deepEqual(got.bytes, cli.read(`hoop.${machine}`), machine);
        const picture = await download("#download-preview");
        assert.equal(picture.name, "hoop.svg", machine);
        assert.deepEqual(picture.bytes, cli.read("hoop.svg"), machine);
        // Where the machine names colours by its maker's chart, the thread
        // table says what its screen will call the thread to put on.
        const screens = await page.$$eval("#thread-order tbody tr", (rows) =>
            rows.map((r) => r.textContent).filter((t) => t.includes("the machine's screen calls it")));
        const named = { pes: "Brother", pec: "Brother", jef: "Janome" }[machine];
        assert.equal(screens.length > 0, named !== undefined, machine);
        assert.ok(screens.every((t) => t.includes(`calls it ${named} `)), `${machine}: ${screens}`);
      }
      // Kept with the work, as every setting: back after a reload.
      const kept = () => page.evaluate(() => Number(document.body.dataset.kept || 0));
      const saves = await kept();
      await merged(() => page.select("#hoop", "brother-6x10"));
      await page.waitForFunction((n) => Number(document.body.dataset.kept || 0) > n, {}, saves);
      await page.reload();
      await page.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      await merged(() => page.click("#resume-yes"));
      assert.equal(await page.$eval("#machine", (e) => e.value), "pec");
      assert.equal(await page.$eval("#hoop", (e) => e.value), "brother-6x10");
      assert.equal(await text("#output-read"), "Saved as hoop.pec");
      await merged(() => page.select("#machine", "pcs"));
      assert.ok((await page.$$eval("#hoop option", (o) => o.map((e) => e.value))).includes("80x80"));
      // A hoop of another machine's maker is no choice here: the width only.
      assert.equal(await page.$eval("#hoop", (e) => e.value), "width");
      assert.equal(await text("#output-read"), "Saved as hoop.pcs");
    });

    test("a download right after a change waits for the merge of the change", async () => {
      await type("width", "168");
      // At once, before any merge: nothing stale can be had.
      const stale = () => page.evaluate(() => [...document.querySelectorAll(
          "#download-all, #preview button")].filter((b) => !b.disabled).length);
      assert.equal(await stale(), 0);
      await page.waitForFunction(() => document.body.dataset.merging === "0");
      await type("output", "mine");
      assert.equal(await stale(), 0);
      await page.waitForFunction(() => document.body.dataset.merging === "0" &&
                                       !document.getElementById("download").disabled);
      const got = await download("#download");
      assert.equal(got.name, "mine.pcs");
      const cli = commandLine(parseCommand(await text("#command")), await listed());
      assert.deepEqual(got.bytes, cli.read("mine.pcs"));
      assert.match(await text("#command"), /^hoopjoin -w 168 -s 2 -o mine\.pcs /);
    });

    test("lengths are read as a person means them, or refused in words", async () => {
      const cases = [
        ["width", "abc", false, "Type a width such as 168, 16.8cm or 6.6in"],
        ["width", "", false, "Type a width such as 168, 16.8cm or 6.6in"],
        ["width", "-5", false, "Type a width such as 168, 16.8cm or 6.6in"],
        ["width", "-0", false, "Type a width such as 168, 16.8cm or 6.6in"],
        ["width", "6,5cm", true, "65 mm"],
        ["space", "1,5", true, "1.5 mm between designs"],
        ["space", "-2", true, "designs overlap by 2 mm"],
        ["space", "abc", false, "Type a space such as 0, 2 or 0.5cm (below 0 the designs overlap)"],
      ];
      for (const [id, value, ok, words] of cases) {
        await type(id, value);
        await page.waitForFunction(() => document.body.dataset.merging === "0", { timeout: 60000 });
        assert.equal(await page.$eval("#" + id, (e) => e.getAttribute("aria-invalid")), String(!ok),
                     value);
        assert.equal(await text(ok ? `#${id}-read` : `#${id}-error`), words, value);
        assert.equal(await page.$eval("#download-all", (e) => e.disabled), !ok, value);
        if (ok && id === "width") {
          assert.match(await text("#command"), / -w 6\.5cm /);
        }
      }
      await typeAndMerge("space", "2");
      await typeAndMerge("width", "168");
      // The tool's usage text never shows.
      assert.doesNotMatch(await text("#report"), /Usage:/);
    });

    test("the list says what the tool found, faults marked", async () => {
      await clearList();
      await choose("cut.pcs", "broken.jef", "star.pcs");
      const items = await page.$$eval("#list li", (l) => l.map((e) => ({
        facts: e.querySelector(".facts").textContent,
        faults: [...e.querySelectorAll(".fault")].map((f) => f.textContent),
        leftOut: e.classList.contains("left-out"),
      })));
      // Its first record is a colour change: one stitch is there.
      assert.deepEqual(items[0].faults,
                       ["this file is damaged near the end: 75 stitches of 76 could not be read"]);
      assert.equal(items[0].leftOut, false);
      assert.deepEqual(items[1].faults,
                       ["cannot be read as a JEF file (damaged, or another kind of file): left out"]);
      assert.equal(items[1].leftOut, true);
      assert.equal(items[2].facts, "PCS, 57.1 \u00d7 54.3 mm, 76 stitches, 2 colors");
      // Seen without scrolling.
      const top = await page.$eval("#list li:nth-child(2) .fault", (e) => e.getBoundingClientRect().bottom);
      assert.ok(top < 800, `fault at ${top}`);
      assert.match(await text("#summary"),
                   /1 design was left out: each is marked in your designs, with the reason\.$/);
    });

    test("the merged file's name is always one a computer can save", async () => {
      const cases = [["x.svg", "x.svg.pcs", "x.svg.svg"], ["..", "pcsout.pcs", "pcsout.svg"],
                     ["CON", "CON_.pcs", "CON_.svg"], ["lpt1.pcs", "lpt1_.pcs", "lpt1_.svg"],
                     ["x.pcs ", "x.pcs", "x.svg"], ["a/b\\c.pcs", "a_b_c.pcs", "a_b_c.svg"]];
      for (const [typed, name, picture] of cases) {
        await typeAndMerge("output", typed);
        assert.equal(await text("#output-read"), `Saved as ${name}`, typed);
        assert.equal((await download("#download")).name, name, typed);
        assert.equal((await download("#download-preview")).name, picture, typed);
      }
      await typeAndMerge("output", "pcsout.pcs");
    });

    test("a right-to-left name cannot turn round what stands beside it", async () => {
      await clearList();
      await choose(rtl);
      const item = await page.$eval("#list li", (e) => ({
        tag: e.querySelector(".name").tagName,
        name: e.querySelector(".name").textContent,
        facts: e.querySelector(".facts").textContent,
      }));
      assert.deepEqual(item, { tag: "BDI", name: "[U+202E]abc.pcs", facts: item.facts });
      assert.match(item.facts, /^PCS, [0-9.]+ \u00d7 [0-9.]+ mm/);
      // Passed to the tool with the mark written out; shown isolated in the table.
      assert.match(await text("#command"), / '\[U\+202E\]abc\.pcs' /);
      assert.equal(await page.$eval("#thread-order tbody td:nth-child(4) bdi", (e) => e.tagName), "BDI");
    });

    test("designs whose names differ only where nothing shows are each merged as itself, and shown apart", { timeout: 180000 }, async () => {
      await clearList();
      await choose(...twins.map(([name]) => name));
      const shown = ["twin.pcs", "twin[U+200B].pcs", "twin[U+202E].pcs", "twin[U+202D].pcs"];
      assert.deepEqual(await listed(), shown);
      const args = parseCommand(await text("#command"));
      assert.deepEqual(args.slice(-5, -1), shown);
      // The command line on files of the names it shows, each with its own bytes.
      const dir = fs.mkdtempSync(path.join(work, "twins-"));
      twins.forEach(([, from], i) => fs.copyFileSync(file(from), path.join(dir, shown[i])));
      const cli = spawnSync(tool, args, { cwd: dir });
      assert.equal(cli.status, 0);
      const report = cli.stdout.toString();
      assert.equal(await text("#report"), report);
      assert.deepEqual((report.match(/^Read file .*$/gm) || []), shown.map((n) => `Read file ${n}`));
      // Designs of four sizes: none read in another's place.
      const stitches = report.match(/^Stitches=\d+$/gm) || [];
      assert.equal(new Set(stitches).size, 4, report);
      assert.deepEqual((await download("#download")).bytes, fs.readFileSync(path.join(dir, "pcsout.pcs")));
      // The thread table and the sheet name each design as the list does.
      const named = await page.$$eval("#thread-order tbody td:nth-child(4)", (t) => t.map((e) => e.textContent));
      assert.deepEqual([...new Set(named)].sort(), [...shown].sort());
      const all = await download("#download-all");
      const sheet = spawnSync("python3", ["-c", "import io, sys, zipfile\n" +
          "sys.stdout.write(zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))" +
          ".read('pcsout threads.txt').decode())"], { input: all.bytes }).stdout.toString();
      for (const name of shown) {
        assert.match(sheet, new RegExp(`, ${name.replace(/[[\]+.]/g, "\\$&")}: \\d+ stitch`), sheet);
      }
    });

    test("a 50 MB design never holds the page up", async () => {
      await clearList();
      await page.evaluate(() => {
        window.__gaps = [];
        let last = performance.now();
        window.__probe = setInterval(() => {
          const now = performance.now();
          window.__gaps.push(now - last);
          last = now;
        }, 5);
      });
      await choose("large.pcs", "star.pcs");
      // And a change while it is large: the page answers at once.
      await typeAndMerge("space", "3");
      const longest = await page.evaluate(() => {
        clearInterval(window.__probe);
        return Math.max(...window.__gaps);
      });
      assert.ok(longest < 100, `the main thread was busy for ${longest.toFixed(0)} ms`);
      assert.match(await text("#summary"), /^2 designs in /);

      await typeAndMerge("space", "2");
    });

    test("the thread table lists every stop of the picture", async () => {
      await clearList();
      await choose("star.pcs", "heart.pcs", "sun.pes");
      const rows = await page.$$eval("#thread-order tbody tr", (r) => r.map((e) =>
          [...e.children].map((td) => td.textContent)));
      const picture = (await download("#download-preview")).bytes.toString("utf8");
      // Each stop of the picture's thread order: its texts in order.
      const stops = picture.split('<g class="stop').slice(1).map((g) =>
          [...g.split("</g>")[0].matchAll(/<text[^>]*>([^<]*)<\/text>/g)].map((m) => m[1]));
      assert.equal(rows.length, stops.length);
      assert.ok(rows.length > 2);
      rows.forEach((row, k) => {
        const [number, colour, name, stitches] = stops[k];
        assert.equal(row[0], number);
        assert.equal(row[2], colour.replace(/[\u2068\u2069]/g, "").trim());
        assert.equal(row[3], name.replace(/[\u2068\u2069]/g, ""));
        // Grouped alike: the picture in English, the page in the browser's English.
        assert.equal(row[4], stitches.split(" ")[0]);
      });
    });

    test("hoops, turns, mirrors, centring and colour sorting, as the command line makes them", async () => {
      await clearList();
      await choose("star.pcs", "heart.pcs", "flower.pcs", "frame.pcs", "moon.pcs");
      await merged(() => page.select("#hoop", "100x100"));
      await merged(() => page.click("#list li:nth-child(2) button[data-action='turn']"));
      await merged(() => page.click("#list li:nth-child(3) button[data-action='mirror']"));
      await merged(() => page.click("#center"));
      await merged(() => page.click("#color-sort"));
      const args = parseCommand(await text("#command"));
      assert.deepEqual(args.slice(0, 8), ["--hoop=100x100", "-s", "2", "-o", "pcsout.pcs",
                                          "--center", "--color-sort", "star.pcs"]);
      assert.deepEqual(args.slice(8, 13), ["--rotate=90", "heart.pcs", "--rotate=0", "--mirror",
                                           "flower.pcs"]);
      const cli = commandLine(args, ["star.pcs", "heart.pcs", "flower.pcs", "frame.pcs", "moon.pcs"]);
      assert.equal(await text("#report"), cli.report);
      const hoops = (cli.report.match(/^Hoop file \d+: /gm) || []).length + 1;
      assert.ok(hoops > 1);
      assert.equal(await text("#fit"), `Takes ${hoops} hoopings of the 100 \u00d7 100 mm hoop.`);
      assert.deepEqual((await download("#download")).bytes, cli.read("pcsout.pcs"));
      const second = await download("#preview button.design[data-hoop='2']");
      assert.equal(second.name, "pcsout-2.pcs");
      assert.deepEqual(second.bytes, cli.read("pcsout-2.pcs"));
      assert.equal((await page.$$("#preview img")).length, hoops);
      assert.match(await text("#color-sort-saving"), /^\d+ \u2192 \d+ thread changes$/);
      await merged(() => page.click("#color-sort"));
      await merged(() => page.click("#center"));
      await merged(() => page.select("#hoop", "width"));
    });

    test("the user's thread chart names the threads, and is kept until removed", async () => {
      await clearList();
      await choose("star.pcs");
      const spools = () => page.$$eval("#spools li", (l) => l.map((e) => e.textContent));
      assert.deepEqual(await spools(), ["#c81e28, no thread named", "#fac814, no thread named"]);
      const input = await page.$("input#chart");
      await merged(() => input.uploadFile(file("threads.csv")));
      assert.equal(await text("#chart-read"), "Using threads.csv");
      assert.deepEqual(await spools(), ["Madeira 1147 Red", "Madeira 1024 Gold"]);
      const first = await page.$eval("#thread-order tbody tr td:nth-child(3)", (e) => e.textContent);
      assert.equal(first, "0 Madeira 1147 Red");
      // The same names as the command line gives with the same chart.
      const args = parseCommand(await text("#command"));
      assert.ok(args.some((a) => a.startsWith("--threads=")), String(args));
      // Kept for the next visit.
      await page.reload();
      await page.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      assert.equal(await text("#chart-read"), "Using threads.csv");
      await choose("star.pcs");
      assert.deepEqual(await spools(), ["Madeira 1147 Red", "Madeira 1024 Gold"]);
      await merged(() => page.click("#chart-remove"));
      assert.deepEqual(await spools(), ["#c81e28, no thread named", "#fac814, no thread named"]);
      await page.reload();
      await page.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      assert.match(await text("#chart-read"), /^No chart/);
    });

    test("fewest hoops and copies, as the command line makes them", async () => {
      await clearList();
      const names = ["star.pcs", "heart.pcs", "flower.pcs", "frame.pcs", "moon.pcs"];
      await choose(...names);
      await merged(() => page.select("#hoop", "100x100"));
      await merged(() => page.click("#arrange"));
      await merged(async () => {
        await page.$eval("#list li:nth-child(5) input[data-field='copies']", (e) => {
          e.value = "3";
          e.dispatchEvent(new Event("change", { bubbles: true }));
        });
      });
      const args = parseCommand(await text("#command"));
      assert.deepEqual(args.slice(0, 2), ["--hoop=100x100", "--arrange"]);
      assert.ok(args.includes("--copies=3"), String(args));
      const cli = commandLine(args, names);
      assert.equal(cli.status, 0);
      assert.equal(await text("#report"), cli.report);
      const m = /^Arranged: (\d+) hoopings? \(at least (\d+) (?:is|are) needed\)$/m.exec(cli.report);
      assert.ok(m, cli.report);
      const [hoops, bound] = [Number(m[1]), Number(m[2])];
      assert.match(await text("#summary"), new RegExp(`${hoops} hoopings of 100 \u00d7 100 mm ` +
          (hoops <= bound ? "\\(no arrangement can use fewer\\)"
                          : `\\(no arrangement can use fewer than ${bound}\\)`)));
      assert.deepEqual((await download("#download")).bytes, cli.read("pcsout.pcs"));
      // The designs' names are on the screen pictures too, in the labels' blue.
      const named = await page.$$eval("#preview canvas", (l) => l.map((c) => {
        const copy = document.createElement("canvas");
        copy.width = c.width;
        copy.height = c.height;
        const g = copy.getContext("2d");
        g.drawImage(c, 0, 0);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) {
          n += d[i] === 0x1f && d[i + 1] === 0x3f && d[i + 2] === 0x73 ? 1 : 0;
        }
        return n;
      }));
      assert.equal(named.length, hoops);
      assert.ok(named.every((n) => n > 100), String(named));
      // Each design is described from its own lines, though they come hoop by hoop.
      const facts = await page.$$eval("#list li .facts", (l) => l.map((e) => e.textContent));
      assert.equal(facts[0], "PCS, 57.1 \u00d7 54.3 mm, 76 stitches, 2 colors");
      await merged(() => page.click("#arrange"));
      await merged(() => page.select("#hoop", "width"));
      assert.equal(await page.$eval("#arrange", (e) => e.disabled), true);
    });

    test("a run that stops says why and offers nothing to save", async () => {
      await clearList();
      await choose("star.pcs", "heart.pcs", "flower.pcs", "pcsout-2.pcs");
      await merged(() => page.select("#hoop", "80x80"));
      const names = ["star.pcs", "heart.pcs", "flower.pcs", "pcsout-2.pcs"];
      const cli = commandLine(parseCommand(await text("#command")), names);
      assert.equal(cli.status, 1);
      assert.deepEqual(cli.read("pcsout-2.pcs"), fs.readFileSync(file("pcsout-2.pcs")));
      assert.equal(await text("#summary"),
                   "The merge stopped, and nothing can be saved: the merged file pcsout-2.pcs " +
                   "would take the name of one of your designs. Rename that design, or the " +
                   "merged file, and it merges again.");
      assert.equal(await page.$$eval("#download-all:not([disabled]), #preview button:not([disabled])",
                                     (b) => b.length), 0);
      assert.equal((await page.$$("#preview img")).length, 0);
      const faults = await page.$$eval("#list li", (l) => l.map((e) =>
          [...e.querySelectorAll(".fault")].map((f) => f.textContent)));
      assert.deepEqual(faults, names.map(() => ["not merged: the merge stopped"]));
      await merged(() => page.select("#hoop", "width"));
    });

    test("readable: one live line, a labelled chooser, each hooping's picture named", async () => {
      await clearList();
      await choose("star.pcs", "heart.pcs", "moon.pcs", "flower.pcs", "frame.pcs", "leaf.dst",
                   "sun.pes");
      assert.deepEqual(await page.$$eval("[aria-live]", (l) => l.map((e) => e.id)), ["summary"]);
      assert.match(await text("#summary"), /^7 designs in /);
      // On screen, the bitmap drawn away from the page; for print, the picture at real size.
      assert.deepEqual(await page.$$eval("#preview canvas", (l) => l.map((e) =>
          [e.getAttribute("role"), e.getAttribute("aria-label"), e.width > 100])),
                       [["img", "Picture of the hoop file", true]]);
      assert.deepEqual(await page.$$eval("#preview img", (l) => l.map((e) =>
          [e.alt, getComputedStyle(e).display])), [["", "none"]]);
      assert.equal(await page.$eval("input#files", (e) => e.offsetParent === null), true);
      assert.equal(await text("#choose"), "Choose design files\u2026");
      // Headings lead to the designs, the settings and the result; so do the skip links.
      assert.deepEqual(await page.$$eval("h2", (l) => l.map((e) => e.textContent)),
                       ["Your designs", "Hoop and settings", "Result"]);
      assert.deepEqual(await page.$$eval("a.skip", (l) => l.map((e) => e.getAttribute("href"))),
                       ["#designs-title", "#settings-title", "#result-title"]);
      if (kind.name === "Chromium") {
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.screenshot({ path: screenshot });
      }
    });

    test("the keyboard stays with the design it moved or goes on after a removal", async () => {
      await clearList();
      await choose("star.pcs", "heart.pcs", "moon.pcs");
      const focused = () => page.evaluate(() => {
        const e = document.activeElement;
        return e.getAttribute("aria-label") || e.id || e.tagName;
      });
      await page.focus("#list li:nth-child(1) button[data-action='down']");
      await merged(() => page.keyboard.press("Enter"));
      assert.equal(await focused(), "Move down: star.pcs");
      await merged(() => page.keyboard.press("Enter"));
      assert.deepEqual(await listed(), ["heart.pcs", "moon.pcs", "star.pcs"]);
      assert.equal(await focused(), "Move up: star.pcs");
      await page.focus("#list li:nth-child(1) button[data-action='remove']");
      await merged(() => page.keyboard.press("Enter"));
      assert.equal(await page.evaluate(() => document.activeElement.querySelector(".name")?.textContent),
                   "moon.pcs");
      await page.focus("#list li:nth-child(2) button[data-action='remove']");
      await merged(() => page.keyboard.press("Enter"));
      await page.focus("#list li:nth-child(1) button[data-action='remove']");
      await page.keyboard.press("Enter");
      assert.equal(await focused(), "choose");
    });

    test("24 hoopings: the bar stays one line, and every control is seen when focused", async () => {
      await clearList();
      await choose("star.pcs");
      await merged(() => page.select("#hoop", "80x80"));
      await merged(async () => {
        await page.$eval("#list li input[data-field='copies']", (e) => {
          e.value = "24";
          e.dispatchEvent(new Event("change", { bubbles: true }));
        });
      });
      assert.equal((await page.$$("#preview figure")).length, 24);
      for (const [width, height] of [[1280, 800], [390, 844]]) {
        await page.setViewport({ width, height });
        const bar = await page.$eval(".download-bar", (e) => e.getBoundingClientRect().height);
        assert.ok(bar <= 56, `the bar is ${bar} px tall at ${width} x ${height}`);
        // Tab from the top through every control: each in view, none under the bar.
        await page.evaluate(() => {
          document.activeElement?.blur();
          window.scrollTo(0, 0);
        });
        const seen = new Set();
        for (let k = 0; k < 400; ++k) {
          await page.keyboard.press("Tab");
          // Where the control ends up once the browser has scrolled to it:
          // its scrolling may come a frame after the focus.
          const at = await page.evaluate(async () => {
            await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
            const e = document.activeElement;
            if (!e || e === document.body) {
              return null;
            }
            const r = e.getBoundingClientRect();
            const top = document.querySelector(".download-bar").getBoundingClientRect().top;
            const inBar = Boolean(e.closest(".download-bar"));
            return { name: e.getAttribute("aria-label") || e.id || e.textContent.slice(0, 40),
                     hidden: r.width === 0 || r.top < 0 || (!inBar && r.bottom > top + 0.5),
                     key: [...document.querySelectorAll("*")].indexOf(e) };
          });
          if (at === null || seen.has(at.key)) {
            break;
          }
          seen.add(at.key);
          assert.equal(at.hidden, false, `${at.name} is out of sight at ${width} x ${height}`);
        }
        // Both downloads of every hooping, the settings, the bar's button.
        assert.ok(seen.size > 48, `${seen.size} controls reached`);
        const tallest = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(tallest <= width, `the page is ${tallest} px wide at ${width}`);
      }
      await page.setViewport({ width: 1280, height: 800 });
      // One zip holds every hooping's file and picture and the thread list.
      const all = await download("#download-all");
      assert.equal(all.name, "pcsout.zip");
      const listing = spawnSync("python3", ["-c", "import io, sys, zipfile\n" +
          "z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))\nassert z.testzip() is None\n" +
          "print('\\n'.join(z.namelist()))"], { input: all.bytes });
      const inside = listing.stdout.toString().trim().split("\n");
      assert.equal(inside.length, 24 * 2 + 1, listing.stderr.toString());
      assert.deepEqual(inside.slice(0, 4), ["pcsout.pcs", "pcsout.svg", "pcsout-2.pcs", "pcsout-2.svg"]);
      assert.equal(inside[48], "pcsout threads.txt");
      const cli = commandLine(parseCommand(await text("#command")), ["star.pcs"]);
      const second = spawnSync("python3", ["-c", "import io, sys, zipfile\n" +
          "sys.stdout.buffer.write(zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))" +
          ".read('pcsout-24.pcs'))"], { input: all.bytes });
      assert.deepEqual(second.stdout, cli.read("pcsout-24.pcs"));
    });

    test("printed: the spools first, each hooping on its own page at real size", async () => {
      await clearList();
      await choose("star.pcs", "heart.pcs", "flower.pcs", "frame.pcs");
      await merged(() => page.select("#hoop", "160x260"));
      const expected = await page.$eval("#preview img",
                                        (e) => e.style.getPropertyValue("--real-width"));
      assert.match(expected, /^[0-9.]+mm$/);
      const printRule = await page.evaluate(() => [...document.styleSheets[0].cssRules]
          .filter((r) => r.media && r.media.mediaText === "print")
          .map((r) => r.cssText).join(" "));
      assert.match(printRule,
                   /#preview img, #preview img\.for-print \{[^}]*width: var\(--real-width\);[^}]*max-width: none/);
      assert.match(printRule, /#preview canvas \{ display: none; \}/);
      assert.match(printRule, /\.hooping \{[^}]*break-before: page;[^}]*break-inside: avoid/);
      if (kind.cdp) {
        await page.emulateMediaType("print");
        const printed = await page.evaluate(() => ({
          width: document.querySelector("#preview img").getBoundingClientRect().width,
          spools: document.querySelector("#spools").getBoundingClientRect().top,
          picture: document.querySelector("#preview img").getBoundingClientRect().top,
          shown: [...document.querySelectorAll("button, #list, .table-box")]
              .filter((e) => e.getBoundingClientRect().height > 0).length,
          summary: document.querySelector("#summary").innerText,
        }));
        await page.emulateMediaType(null);
        assert.ok(Math.abs(printed.width - parseFloat(expected) * 96 / 25.4) < 1,
                  `printed ${printed.width} px`);
        assert.ok(printed.spools < printed.picture, "the spools come first");
        assert.equal(printed.shown, 0, "nothing to click is printed");
        assert.doesNotMatch(printed.summary, /list/);
      }
      await merged(() => page.select("#hoop", "width"));
    });

    test("18 hoopings printed: one page each after the spools, each picture its own spools", async () => {
      await clearList();
      await choose("tall_a.pcs", "tall_b.pcs");
      await merged(() => page.select("#hoop", "130x180"));
      for (const n of [1, 2]) {
        await merged(() => page.$eval(`#list li:nth-child(${n}) input[data-field='copies']`, (e) => {
          e.value = "9";
          e.dispatchEvent(new Event("change", { bubbles: true }));
        }));
      }
      assert.equal((await page.$$("#preview figure")).length, 18);
      // Each hooping's picture lists the threads of its own hooping only.
      const sheets = await page.$$eval("#preview img", (imgs) => Promise.all(imgs.map((img) =>
          window.__blobs.get(img.src).text().then((svg) => [...svg.matchAll(
              /<g class="spool">\n<rect [^>]*fill="(#[0-9a-f]{6})"/g)].map((m) => m[1]).join(" ")))));
      assert.deepEqual(sheets, [...Array(9).fill("#c80000 #009600"),
                                ...Array(9).fill("#0000c8 #dcc800")]);
      if (kind.cdp) {
        // The run's spools and summary on the first page, then a page for
        // each hooping: its heading with its picture, never apart.
        const pdf = Buffer.from(await page.pdf({ format: "A4" })).toString("latin1");
        assert.equal((pdf.match(/\/Type\s*\/Page[^s]/g) || []).length, 19);
      }
      await merged(() => page.select("#hoop", "width"));
    });

    test("a zip adds the designs inside it, in its folders; what is not a design is named", async () => {
      await clearList();
      await choose("Bought Set.zip", "moon.pcs");
      assert.deepEqual(await listed(), ["Bought Set/Roses/star.pcs", "Bought Set/leaf.dst",
                                        "moon.pcs"]);
      assert.equal(await text("#added"),
                   "From Bought Set.zip: 2 designs added.photo.png was not added: a picture, not " +
                   "an embroidery design.read me.txt was not added: a document, not an " +
                   "embroidery design.");
      // As the command line merges the zip's files unpacked into its folder.
      const args = parseCommand(await text("#command"));
      assert.ok(args.includes("Bought Set/Roses/star.pcs"), String(args));
      const dir = fs.mkdtempSync(path.join(work, "unzipped-"));
      fs.mkdirSync(path.join(dir, "Bought Set", "Roses"), { recursive: true });
      fs.copyFileSync(file("star.pcs"), path.join(dir, "Bought Set", "Roses", "star.pcs"));
      fs.copyFileSync(file("leaf.dst"), path.join(dir, "Bought Set", "leaf.dst"));
      fs.copyFileSync(file("moon.pcs"), path.join(dir, "moon.pcs"));
      const cli = spawnSync(tool, args, { cwd: dir });
      assert.equal(await text("#report"), cli.stdout.toString());
      assert.deepEqual((await download("#download")).bytes,
                       fs.readFileSync(path.join(dir, "pcsout.pcs")));
      // A damaged zip and one that swells: said in words, the page goes on.
      await clearList();
      await choose("cut.zip", "swollen.zip", "star.pcs");
      assert.deepEqual(await listed(), ["swollen/heart.pcs", "star.pcs"]);
      const said = await text("#added");
      assert.match(said, /^cut\.zip: this zip file is damaged \([^)]*\), so nothing in it was added\./);
      assert.match(said, /big\.dst was not added: larger than 50 MB, more than any design\./);
      // Zips that would unpack one member many times, or too much in all, or
      // that say they hold fewer files than they list: refused in words.
      await clearList();
      await page.$("input#files").then((input) =>
          input.uploadFile(file("shared.zip"), file("too much.zip"), file("wrapped.zip")));
      await page.waitForFunction(() => !document.getElementById("added").hidden);
      const refused = await text("#added");
      assert.match(refused, /From shared\.zip: 0 designs added\.a\.dst was not added: damaged: its bytes are another file's in the zip/);
      assert.match(refused, /too much\.zip: this zip file unpacks to more than 1 GB/);
      assert.match(refused, /wrapped\.zip: this zip file is damaged \(it says it holds 1 file but lists 3\)/);
      assert.deepEqual(await listed(), []);
      // One damaged design in a zip costs only itself.
      await clearList();
      await choose("one bad.zip");
      assert.deepEqual(await listed(), ["one bad/star.pcs", "one bad/moon.pcs"]);
      assert.match(await text("#added"), /^From one bad\.zip: 2 designs added\.heart\.pcs was not added: damaged: it does not unpack to what the zip says\.$/);
      // Its words go with its designs.
      await clearList();
      assert.equal(await page.$eval("#added", (e) => e.hidden), true);
      // A picture chosen by itself is named, not listed as a design.
      await page.$("input#files").then((input) => input.uploadFile(file("cut.zip")));
      await page.waitForFunction(() => !document.getElementById("added").hidden);
      assert.deepEqual(await listed(), []);
    });

    test("the work is kept: a reload offers it back, or starts again", async () => {
      // Work an earlier test left is not this test's.
      if (!(await page.$eval("#resume", (e) => e.hidden))) {
        await page.click("#resume-no");
      }
      await clearList();
      const kept = () => page.evaluate(() => Number(document.body.dataset.kept || 0));
      await choose("star.pcs", "heart.pcs", "moon.pcs");
      await merged(() => page.click("#list li:nth-child(2) button[data-action='turn']"));
      await merged(() => page.select("#hoop", "130x180"));
      const before = await kept();
      await merged(() => page.click("#list li:nth-child(1) button[data-action='again']"));
      await typeAndMerge("output", "keep me");
      await page.waitForFunction((n) => Number(document.body.dataset.kept || 0) > n, {}, before);
      // Each design's bytes kept once, however often the work was saved, a
      // design added again included.
      const keptBytes = () => page.evaluate(() => new Promise((resolve, reject) => {
        const open = indexedDB.open("hoopjoin");
        open.onsuccess = () => {
          const count = open.result.transaction("bytes").objectStore("bytes").count();
          count.onsuccess = () => {
            open.result.close();
            resolve(count.result);
          };
        };
        open.onerror = () => reject(open.error);
      }));
      assert.equal(await keptBytes(), 3);
      const copies = await kept();
      await merged(() => page.click("#list li:nth-child(2) button[data-action='remove']"));
      await page.waitForFunction((n) => Number(document.body.dataset.kept || 0) > n, {}, copies);
      assert.equal(await keptBytes(), 3);
      const command = await text("#command");
      await page.reload();
      await page.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      assert.equal(await text("#resume-text"), "Go on with the 3 designs from today?");
      assert.deepEqual(await listed(), []);
      await merged(() => page.click("#resume-yes"));
      assert.deepEqual(await listed(), ["star.pcs", "heart.pcs", "moon.pcs"]);
      // A design removed: its bytes go with the next save.
      await merged(() => page.click("#list li:nth-child(3) button[data-action='remove']"));
      for (;;) {
        // The count of saves first: a save between the two is then waited for.
        const saves = await kept();
        if ((await keptBytes()) === 2) {
          break;
        }
        // No further save within the wait: the bytes were not let go.
        await page.waitForFunction((n) => Number(document.body.dataset.kept || 0) > n, {}, saves);
      }
      const undone = await kept();
      await merged(() => page.click("#undo-button"));
      await page.waitForFunction((n) => Number(document.body.dataset.kept || 0) > n, {}, undone);
      assert.equal(await text("#command"), command);
      // A design added before answering is kept beside those offered, not over them.
      await page.reload();
      await page.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      const saves = await kept();
      await choose("sun.pes");
      await page.waitForFunction((n) => Number(document.body.dataset.kept || 0) > n, {}, saves);
      await page.reload();
      await page.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      assert.equal(await text("#resume-text"), "Go on with the 4 designs from today?");
      // Start again: nothing offered on the next visit.
      await page.reload();
      await page.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      await page.click("#resume-no");
      await page.waitForFunction(() => Number(document.body.dataset.kept || 0) > 0);
      await page.reload();
      await page.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      assert.equal(await page.$eval("#resume", (e) => e.hidden), true);
      await page.select("#hoop", "width");
      await type("output", "pcsout.pcs");
    });

    test("removals are undone, by the button and by Ctrl+Z; remove all too", async () => {
      await clearList();
      await choose("star.pcs", "heart.pcs", "moon.pcs");
      await merged(() => page.click("#list li:nth-child(2) button[data-action='remove']"));
      assert.equal(await text("#undo-text"), "Removed heart.pcs");
      await merged(() => page.click("#undo-button"));
      assert.deepEqual(await listed(), ["star.pcs", "heart.pcs", "moon.pcs"]);
      await page.click("#remove-all");
      assert.deepEqual(await listed(), []);
      assert.equal(await text("#undo-text"), "Removed all 3 designs");
      await page.focus("#choose");
      await merged(async () => {
        await page.keyboard.down("Control");
        await page.keyboard.press("z");
        await page.keyboard.up("Control");
      });
      assert.deepEqual(await listed(), ["star.pcs", "heart.pcs", "moon.pcs"]);
      // The last design removed with the mouse: the keyboard goes to the one before, not the top.
      await merged(() => page.click("#list li:nth-child(3) button[data-action='remove']"));
      assert.equal(await page.evaluate(() => document.activeElement.querySelector(".name")?.textContent),
                   "heart.pcs");
    });

    test("designs are moved by keys and by dragging, the keyboard with them", async () => {
      await clearList();
      await choose("star.pcs", "heart.pcs", "moon.pcs", "flower.pcs");
      await page.focus("#list li:nth-child(4) button[data-action='turn']");
      await merged(() => page.keyboard.press("Home"));
      assert.deepEqual(await listed(), ["flower.pcs", "star.pcs", "heart.pcs", "moon.pcs"]);
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")),
                   "Turn a quarter, now 0 degrees: flower.pcs");
      await merged(async () => {
        await page.keyboard.down("Alt");
        await page.keyboard.press("ArrowDown");
        await page.keyboard.up("Alt");
      });
      assert.deepEqual(await listed(), ["star.pcs", "flower.pcs", "heart.pcs", "moon.pcs"]);
      await merged(() => page.keyboard.press("End"));
      assert.deepEqual(await listed(), ["star.pcs", "heart.pcs", "moon.pcs", "flower.pcs"]);
      // Dragged: the first design dropped on the third.
      await merged(() => page.evaluate(() => {
        const items = document.querySelectorAll("#list li");
        const data = new DataTransfer();
        items[0].dispatchEvent(new DragEvent("dragstart", { bubbles: true, dataTransfer: data }));
        items[2].dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true,
                                                           dataTransfer: data }));
        items[2].dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true,
                                                       dataTransfer: data }));
        items[0].dispatchEvent(new DragEvent("dragend", { bubbles: true, dataTransfer: data }));
      }));
      assert.deepEqual(await listed(), ["heart.pcs", "moon.pcs", "star.pcs", "flower.pcs"]);
      assert.match(await text("#command"), / heart\.pcs moon\.pcs star\.pcs flower\.pcs /);
    });

    test("long names hold the layout at 320 px; the progress box ends with its merge", async () => {
      await clearList();
      await page.setViewport({ width: 320, height: 700 });
      await choose(longName, "star.pcs", "sun.pes");
      await typeAndMerge("output", "a merged design for the spring fair, hoop one.pcs");
      const layout = await page.evaluate(() => ({
        wide: document.documentElement.scrollWidth,
        output: document.getElementById("output").getBoundingClientRect().width,
      }));
      assert.ok(layout.wide <= 320, `the page is ${layout.wide} px wide`);
      assert.ok(layout.output > 200, `the name box is ${layout.output} px wide`);
      await page.setViewport({ width: 1280, height: 800 });
      await typeAndMerge("output", "pcsout.pcs");
      // Progress belongs to the merge the user waits for: the second merge,
      // which counts what sorting would save, reads the designs again and
      // says nothing of it.
      await clearList();
      await page.evaluate(() => {
        window.__progress = [];
        new MutationObserver(() => window.__progress.push(window.hoopjoinTimings.merges))
            .observe(document.getElementById("progress-text"), { childList: true, subtree: true });
      });
      const before = await merges();
      await choose("star.pcs", "heart.pcs", "moon.pcs");
      await page.waitForFunction(() => document.getElementById("color-sort-saving").textContent !== "");
      const progress = await page.evaluate(() => window.__progress);
      assert.ok(progress.length > 0, "the merge showed its progress");
      assert.deepEqual(progress.filter((n) => n !== before), []);
      assert.equal(await page.$eval("#progress-box", (e) => e.hidden), true);
    });

    test("width only, past what one file holds: how many hoopings a hoop takes, and that hoop", async () => {
      await clearList();
      await choose("dense1.pcs", "dense2.pcs", "dense3.pcs");
      assert.match(await text("#fit"), /2 designs were left out: one file holds at most 65,535 stitches/);
      await page.waitForFunction(() => /hoopings? of this hoop$/.test(
          document.getElementById("offer-count").textContent));
      // As many as the command line makes with that hoop.
      const args = parseCommand(await text("#command"));
      args.splice(args.indexOf("-w"), 2, "--hoop=130x180");
      const cli = commandLine(args, ["dense1.pcs", "dense2.pcs", "dense3.pcs"]);
      const hoops = (cli.report.match(/^Hoop file \d+: /gm) || []).length + 1;
      assert.equal(hoops, 3);
      assert.equal(await text("#offer-count"), "3 hoopings of this hoop");
      await merged(() => page.click("#offer-use"));
      assert.equal(await page.$eval("#hoop", (e) => e.value), "130x180");
      assert.equal((await page.$$("#preview figure")).length, 3);
      await merged(() => page.select("#hoop", "width"));
    });

    test("words whole: none breaks inside itself at 320, 390 and 1280 px", async () => {
      await clearList();
      await choose(longName, "Bought Set.zip", "star.pcs", "sun.pes");
      await merged(() => page.select("#hoop", "80x80"));
      for (const width of [320, 390, 1280]) {
        await page.setViewport({ width, height: 800 });
        const broken = await page.evaluate(() => {
          const found = [];
          const walker = document.createTreeWalker(document.querySelector("main"),
                                                   NodeFilter.SHOW_TEXT);
          for (let n; (n = walker.nextNode());) {
            const el = n.parentElement;
            // The command line and the report are the tool's own text.
            if (!el || el.closest("#command, #report") || el.getClientRects().length === 0) {
              continue;
            }
            // The pieces between the chances a line has to break.
            const re = /[^\s/_.\-\u2014,;:()]+/g;
            for (let m; (m = re.exec(n.textContent));) {
              const r = document.createRange();
              r.setStart(n, m.index);
              r.setEnd(n, m.index + m[0].length);
              const tops = new Set([...r.getClientRects()].filter((x) => x.width > 0)
                                       .map((x) => Math.round(x.top)));
              if (tops.size > 1) {
                found.push(m[0]);
              }
            }
          }
          return found;
        });
        assert.deepEqual(broken, [], `at ${width} px`);
      }
      await page.setViewport({ width: 1280, height: 800 });
      await merged(() => page.select("#hoop", "width"));
    });

    test("60 designs: the list folds to a line, and the hoop is within a screen of the top", async () => {
      await clearList();
      for (const [width, height] of [[390, 844], [1280, 800]]) {
        await page.setViewport({ width, height });
        if ((await page.$$("#list li")).length === 0) {
          await choose("collection.zip");
        }
        assert.equal((await page.$$("#list li")).length, 60);
        assert.match(await text("#fold-text"),
                     /^60 designs in sewing order: collection\/Collection\/000_heart\.pcs, /);
        const top = await page.$eval("#hoop", (e) => e.getBoundingClientRect().top + window.scrollY);
        assert.ok(top + 40 <= height, `the hoop is ${top} px down at ${width} x ${height}`);
      }
      // Shown whole when asked, and folded again.
      await page.click("#fold-button");
      assert.equal(await page.$eval("#list", (e) => getComputedStyle(e).display), "block");
      assert.equal(await page.$eval("#fold-button", (e) => e.getAttribute("aria-expanded")), "true");
      await page.click("#fold-button");
      assert.equal(await page.$eval("#list", (e) => getComputedStyle(e).display), "none");
      await page.click("#remove-all");
      await page.waitForFunction(() => document.querySelectorAll("#list li").length === 0 &&
                                       document.body.dataset.merging === "0");
      assert.equal(await page.$eval("#fold", (e) => e.hidden), true);
    });

    test("larger than the hoop: split across hoopings, each with its words, all in the zip", async () => {
      await clearList();
      await choose("wide.pcs");
      await merged(() => page.select("#hoop", "120x115"));
      const split = "#list li button[data-action='split']";
      assert.match(await text("#list li .faults"), /larger than the hoop: left out/);
      assert.equal(await text(split), "Split across hoopings (2)");
      await merged(() => page.click(split));
      assert.equal(await text(split), "Sew whole again");
      assert.match(await text("#list li .facts"), /split across 2 hoopings/);
      const args = parseCommand(await text("#command"));
      assert.ok(args.includes("--split"), args.join(" "));
      assert.equal((await page.$$("#preview figure")).length, 2);
      const notes = await page.$$eval("#preview figure", (fs) =>
          fs.map((f) => [...f.querySelectorAll(".hooping-note")].map((p) => p.textContent).join(" ")));
      assert.match(notes[0], /^Part 1 of 2 of wide\.pcs\. The lines of the parts cut runs of the design's stitches: [0-9,]+ at its right edge\. Line those edges up with care: a fill cut there shows its seam where the hoopings differ\. Next, hoop file 2 \(pcsout-2\.pcs\): hoop the right edge next; the fabric moves [0-9.]+ mm to the left in the hoop\. Leave this part's last crosses in until part 2 \(hoop file 2, pcsout-2\.pcs\) has lined up with them\./);
      assert.match(notes[1], /^Part 2 of 2 of wide\.pcs\. It lines up with part 1 \(hoop file 1, pcsout\.pcs\): hoop the fabric so that the crosses/);
      assert.match(notes[1], /Once this part has lined up, pull out the crosses of part 1/);
      // The zip holds each hooping's file as the command line writes it.
      const cli = commandLine(args, ["wide.pcs"]);
      assert.equal(cli.status, 0);
      const all = await download("#download-all");
      const listing = spawnSync("python3", ["-c", "import io, sys, zipfile, hashlib\n" +
          "z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))\n" +
          "for n in z.namelist(): print(n, hashlib.sha1(z.read(n)).hexdigest())"],
          { input: all.bytes }).stdout.toString();
      for (const name of ["pcsout.pcs", "pcsout-2.pcs"]) {
        const sha = createHash("sha1").update(cli.read(name)).digest("hex");
        assert.ok(listing.includes(`${name} ${sha}`), `${name}\n${listing}`);
      }
      await merged(() => page.click(split));
      assert.match(await text("#list li .faults"), /larger than the hoop: left out/);
      await merged(() => page.select("#hoop", "width"));
    });

    test("thousands of stops: the table grows as it is scrolled, the zip lists them all", async () => {
      await clearList();
      await choose("changes.pcs");
      const rows = () => page.$$eval("#thread-order tbody tr", (r) => r.length);
      assert.equal(await rows(), 200);
      await page.$eval("#thread-order tbody tr:last-child", (e) => e.scrollIntoView());
      await page.waitForFunction(() => document.querySelectorAll("#thread-order tbody tr").length > 200);
      const second = await page.$$eval("#thread-order tbody tr", (r) =>
          r.slice(199, 201).map((e) => e.firstChild.textContent));
      assert.deepEqual(second, ["200.", "201."]);
      const all = await download("#download-all");
      const sheet = spawnSync("python3", ["-c", "import io, sys, zipfile\n" +
          "sys.stdout.write(zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))" +
          ".read('pcsout threads.txt').decode())"], { input: all.bytes }).stdout.toString();
      assert.match(sheet, /\r\n {2}3,001\. [^\r]*: 1 stitch\r\n$/);
      assert.match(sheet, /^1 design in a layout of [^\r]*: 3,001 stitches, 3,000 thread changes/);
    });

    test("a dark scheme follows the system's", async () => {
      let dark, darkBrowser = null;
      if (kind.cdp) {
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
        dark = page;
      } else {
        darkBrowser = await kind.launch({ "layout.css.prefers-color-scheme.content-override": 0 });
        dark = await darkBrowser.newPage();
        await dark.goto("file://" + pagePath);
        await dark.waitForSelector("body[data-ready='1']", { timeout: 30000 });
      }
      const background = await dark.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
      const [r, g, b] = background.match(/\d+/g).map(Number);
      assert.ok(r + g + b < 150, background);
      if (kind.cdp) {
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
      }
      await darkBrowser?.close();
    });

    test("the policy lets run only the page's own script", async () => {
      const policy = await page.$eval("meta[http-equiv='Content-Security-Policy']",
                                      (e) => e.getAttribute("content"));
      const script = await page.$eval("script:not([type])", (e) => e.textContent);
      const hash = createHash("sha256").update(script, "utf8").digest("base64");
      assert.match(policy, new RegExp(`script-src 'sha256-${hash.replace(/[+/]/g, "\\$&")}' 'wasm-unsafe-eval';`));
      assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'/);
      assert.match(policy, /^default-src 'none';/);
      const ran = await page.evaluate(() => {
        const d = document.createElement("div");
        d.setAttribute("onclick", "window.__injected = 1");
        document.body.append(d);
        d.click();
        d.remove();
        return window.__injected === 1;
      });
      assert.equal(ran, false);
    });

    test("the page makes no request to any network address", () => {
      const foreign = requests.filter((u) => !/^(file|data|blob):/.test(u));
      assert.deepEqual(foreign, []);
    });
  });
}

after(() => fs.rmSync(work, { recursive: true, force: true }));
