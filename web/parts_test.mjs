// The page's parts that hold logic, on their own: how lengths and names are
// read, and what the tool's report says of each design.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import url, { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const lengths = require("./lengths.js");
const names = require("./names.js");
const report = require("./report.js");
const runPlan = require("./run_plan.js");
const machines = require("./machines.js");

test("lengths: a decimal comma, units, and what is refused", () => {
  const cases = [
    ["168", "168", 168], ["6,5cm", "6.5cm", 65], ["1,5", "1.5", 1.5], [" 4 in ", "4in", 101.6],
    ["10CM", "10cm", 100], [".5", ".5", 0.5],
  ];
  for (const [typed, text, mm] of cases) {
    const r = lengths.width(typed);
    assert.equal(r.ok, true, typed);
    assert.equal(r.text, text, typed);
    assert.ok(Math.abs(r.mm - mm) < 0.001, typed);
  }
  for (const typed of ["", "abc", "-5", "0", "-0", "1e3", "5 ft", "+5", "99999999999"]) {
    assert.equal(lengths.width(typed).ok, false, typed);
  }
  assert.equal(lengths.space("-2").note, "designs overlap by 2 mm");
  assert.equal(lengths.space("").ok, false);
  assert.deepEqual([lengths.hoop("100 x 100").text, lengths.hoop("13x18cm").text,
                    lengths.hoop("4 × 4 in").text], ["100x100", "13cmx18cm", "4inx4in"]);
  for (const typed of ["100", "x100", "0x100", "100x100x100", "abc", "1.5.5x10", "5 x 7"]) {
    assert.equal(lengths.hoop(typed).ok, false, typed);
  }
  // A unit on either side is the unit of both; a shop's "5 x 7" says how to type it.
  assert.equal(lengths.hoop("4in x 4").text, "4inx4in");
  assert.equal(lengths.hoop("5 x 7").message,
               "No hoop is 5 \u00d7 7 mm: type 5 x 7in for inches, or 127 x 178 for the same " +
               "hoop in millimetres");
  assert.equal(lengths.hoop("20 x 21").text, "20x21");
});

test("report: why a run stopped, in words", () => {
  const names = ["star.pcs", "pcsout-2.pcs"];
  assert.match(report.stopped("Read file star.pcs\nHoop file 2: pcsout-2.pcs begins with star.pcs\n" +
                              "Cannot create file: pcsout-2.pcs\n", names),
               /^the merged file pcsout-2\.pcs would take the name of one of your designs/);
  assert.equal(report.stopped("Read file a.pcs\nCannot create file: out.pcs\n", names),
               "the merged file out.pcs could not be written.");
  // The tool's reasons, read as words a sewer knows.
  assert.match(report.stopped("Cannot create file: PCSOUT-2.pcs: it is the design pcsout-2.pcs " +
                              "named on the command line\n", names),
               /^the merged file PCSOUT-2\.pcs would take the name of one of your designs/);
  assert.equal(report.stopped("Cannot create file: out.pcs: no space left on the device\n", names),
               "the merged file out.pcs could not be written: there is no room left to keep it.");
  // Whatever the reason the tool gives, the page says it, and never takes
  // it for part of the name.
  for (const why of ["not a regular file", "not allowed", "no such folder", "a folder"]) {
    assert.equal(report.stopped(`Cannot create file: out.pcs: ${why}\n`, names),
                 `the merged file out.pcs could not be written: ${why}.`);
  }
  assert.equal(report.stopped("Cannot create file: p-2.svg: it is the picture p.svg of this run\n",
                              names),
               "the merged file p-2.svg could not be written.");
  assert.equal(report.stopped("o=pcsout.pcs, w=1, s=0 f=t\nNo design was placed: no file written\n",
                              names), null);
});

test("names: always a .pcs name a computer can save", () => {
  const cases = [
    ["hoop", "hoop.pcs"], ["hoop.PCS", "hoop.PCS"], ["x.svg", "x.svg.pcs"], ["..", "pcsout.pcs"],
    ["", "pcsout.pcs"], ["x.pcs ", "x.pcs"], ["x. ", "x.pcs"], ["CON", "CON_.pcs"],
    ["con.pcs", "con_.pcs"], ["Lpt9.txt", "Lpt9_.txt.pcs"], ["COM10", "COM10.pcs"],
    ["../up/x.pcs", "_up_x.pcs"], ["a\u0007b", "ab.pcs"], ["\u202Egnp.pcs", "gnp.pcs"],
  ];
  for (const [typed, name] of cases) {
    assert.equal(names.outputName(typed), name, JSON.stringify(typed));
  }
  assert.equal(names.pictureName("x.svg.pcs"), "x.svg.svg");
  assert.equal(names.numbered("hoop.pcs", 2, ".pcs"), "hoop-2.pcs");
  assert.equal(names.numbered("hoop", 3, ".pcs"), "hoop-3");
  assert.equal(names.designArgument("-x.pcs"), "./-x.pcs");
  assert.equal(names.designArgument("a\tb.pcs"), "a[U+0009]b.pcs");
  assert.equal(names.commandLine(["-o", "my hoop.pcs", "it's.pcs"]),
               "hoopjoin -o 'my hoop.pcs' 'it'\\''s.pcs'");
});

test("report: each design's part, in words", () => {
  const text = "Read file a.pcs\nhoop=3\nLarge hoop\nStitches=400\na.pcs ends after 120 of 400 stitches\n" +
      "Read file b.dst\nDST design\nb.dst is not a valid .dst file\n" +
      "Read file c.jef\nJEF design\nStitches=50\n3 trims left out: PCS cannot cut the thread\n" +
      "Read file d.pcs\nhoop=3\nLarge hoop\nStitches=9\nd.pcs is larger than the hoop\n" +
      "Color sort: 1 thread change instead of 3\no=x.pcs, w=1, s=0 f=t\n";
  const parts = report.sections(text);
  assert.equal(parts.length, 4);
  const placed = { width: 10, height: 5, colours: 2, hoop: 1 };
  assert.deepEqual(report.describe("a.pcs", parts[0], placed),
                   { format: "PCS", facts: ["PCS", "10.0 \u00d7 5.0 mm", "400 stitches", "2 colors"],
                     faults: ["this file is damaged near the end: 280 stitches of 400 could not " +
                              "be read"], leftOut: false, split: null });
  assert.deepEqual(report.describe("b.dst", parts[1], null).faults,
                   ["cannot be read as a DST file (damaged, or another kind of file): left out"]);
  assert.deepEqual(report.describe("c.jef", parts[2], placed).faults,
                   ["3 thread cuts: cut these jumps by hand, PCS machines cannot"]);
  const d = report.describe("d.pcs", parts[3], null);
  assert.deepEqual([d.faults, d.leftOut], [["larger than the hoop: left out"], true]);
  const sized = report.sections("Read file e.pcs\nStitches=9\ne.pcs is larger than the hoop: " +
      "135.4 x 106.8 mm in a 100.0 x 130.0 mm hoop; it fits turned by 90 degrees (--rotate=90); " +
      "--split sews it in 3 hoopings\n" +
      "Read file p.dst\nDST design\np.dst is not an embroidery design\n" +
      "Read file f.exp\nEXP design\nStitches=more than 65535\n" +
      "f.exp skipped: more than 65,535 stitches by itself\n");
  assert.deepEqual(report.describe("e.pcs", sized[0], null).faults,
                   ["larger than the hoop: left out", "it would fit turned by 90\u00b0"]);
  assert.deepEqual(report.describe("p.dst", sized[1], null).faults,
                   ["this is not an embroidery design (a picture, a document or another kind " +
                    "of file): left out"]);
  const f = report.describe("f.exp", sized[2], null);
  assert.deepEqual([f.faults, f.leftOut],
                   [["more stitches than a machine file can hold: left out"], true]);
  // What --split would take, and what a split design takes.
  assert.deepEqual([report.describe("e.pcs", sized[0], null).split, f.split],
                   [{ hoopings: 3 }, { hoopings: 1 }]);
  const split = report.sections("Read file g.pcs\nStitches=900\n" +
      "Hoop file 1: x.pcs holds part 1 of 2 of g.pcs, shifted by 9.0, 9.0 mm\n" +
      "Hoop file 2: x-2.pcs holds part 2 of 2 of g.pcs, shifted by -88.5, 9.0 mm\n" +
      "Read file h.dst\nStitches=90000\nHoop file 3: x-3.pcs holds h.dst, shifted by 1.0, 2.0 mm\n" +
      "Hoop file 4: x-4.pcs goes on in the same hooping as x-3.pcs\n");
  const g = report.describe("g.pcs", split[0], placed);
  assert.deepEqual([g.leftOut, g.split, g.facts.at(-1)],
                   [false, null, "split across 2 hoopings, lined up by crosses sewn in a " +
                                 "contrasting thread"]);
  // No size of one part given as the design's.
  assert.equal(g.facts.some((f) => f.endsWith(" mm")), false);
  assert.equal(report.describe("h.dst", split[1], placed).facts.at(-1),
               "2 files sewn one after another in one hooping");
  // The report's numbers, grouped by thousands, read whole.
  const grouped = report.sections("Read file k.pcs\nStitches=16786\n" +
      "k.pcs ends after 1,786 of 16,786 stitches\n" +
      "Read file m.dst\nDST design\nStitches=12000\nm.dst ends early, after 12,000 stitches\n" +
      "1,024 trims left out: PCS cannot cut the thread\n");
  assert.deepEqual([report.describe("k.pcs", grouped[0], placed).faults,
                    report.describe("m.dst", grouped[1], placed).faults],
                   [[`this file is damaged near the end: ${(15000).toLocaleString()} stitches of ` +
                     `${(16786).toLocaleString()} could not be read`],
                    [`this file is damaged near the end: it stops after ${(12000).toLocaleString()} ` +
                     "stitches",
                     `${(1024).toLocaleString()} thread cuts: cut these jumps by hand, PCS machines ` +
                     "cannot"]]);
  // Times as a person says them, numbers grouped as the language does.
  assert.deepEqual([59, 60, 61, 899].map(report.duration),
                   ["59 minutes", "1 hour", "1 hour 1 minute", "14 hours 59 minutes"]);
  assert.equal(report.plural(8977, "thread change", "thread changes"),
               `${(8977).toLocaleString()} thread changes`);
  const r = report.result("hoop\t1\tx.pcs\t10\t2\t1\t5.0\t6.0\t100.0\t100.0\n" +
                          "note\t1\tPart 1 of 2 of g.pcs.\n" +
                          "design\t0\t1\t5.0\t6.0\t1\town\tmore\n" +
                          "stop\t1\t0\t#ff0000\t0\t0\t5\t-\nsort\t1\t3\n");
  assert.deepEqual([r.hoops[0].name, report.stop(r.stopLines[0]).colour, r.sorts[0].plain,
                    r.hoops[0].notes, r.designs[0].more],
                   ["x.pcs", "#ff0000", 3, ["Part 1 of 2 of g.pcs."], true]);
});

test("zip: what it writes, it and others read back; damaged and swollen zips refused", async () => {
  const zlib = await import("node:zlib");
  const zip = require("./zip.js");
  const bytes = (text) => new Uint8Array(Buffer.from(text));
  // Written stored: read back whole, under the zip's name as a folder.
  const written = zip.write([{ name: "a.pcs", bytes: bytes("one") },
                             { name: "in/b.dst", bytes: bytes("two two") }]);
  const back = await zip.read(written, "set.zip");
  assert.deepEqual(back.designs.map((d) => [d.name, Buffer.from(d.bytes).toString()]),
                   [["set/a.pcs", "one"], ["set/in/b.dst", "two two"]]);
  assert.deepEqual(back.skipped, []);
  // Another reader finds the same files, their checksums right.
  const { spawnSync } = await import("node:child_process");
  const check = spawnSync("python3", ["-c", "import sys, zipfile\n" +
      "import io\nz = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))\nassert z.testzip() is None\n" +
      "print(' '.join(i.filename + '=' + z.read(i).decode() for i in z.infolist()))"],
                          { input: Buffer.from(written) });
  assert.equal(check.stdout.toString().trim(), "a.pcs=one in/b.dst=two two", check.stderr.toString());
  // Deflated members, folders, a picture and a Mac's own files.
  const member = (name, content, { method = 8, full = content.length, crc } = {}) => {
    const raw = Buffer.from(content);
    const data = method === 8 ? zlib.deflateRawSync(raw) : raw;
    return { name: Buffer.from(name), data, method, full, crc: crc ?? zip.crc32(raw) };
  };
  const build = (members) => {
    const locals = [], centrals = [];
    let offset = 0;
    for (const m of members) {
      // The fields both headers carry, from `at` on: method, checksum, sizes, name.
      const fields = (head, signature, at) => {
        head.writeUInt32LE(signature, 0);
        head.writeUInt16LE(m.method, at);
        head.writeUInt32LE(m.crc, at + 6);
        head.writeUInt32LE(m.data.length, at + 10);
        head.writeUInt32LE(m.full, at + 14);
        head.writeUInt16LE(m.name.length, at + 18);
        return head;
      };
      const local = fields(Buffer.alloc(30), 0x04034b50, 8);
      const central = fields(Buffer.alloc(46), 0x02014b50, 10);
      central.writeUInt32LE(offset, 42);
      locals.push(local, m.name, m.data);
      centrals.push(central, m.name);
      offset += 30 + m.name.length + m.data.length;
    }
    const directory = Buffer.concat(centrals);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(members.length, 8);
    end.writeUInt16LE(members.length, 10);
    end.writeUInt32LE(directory.length, 12);
    end.writeUInt32LE(offset, 16);
    return new Uint8Array(Buffer.concat([...locals, directory, end]));
  };
  const star = "x".repeat(5000);
  const mixed = build([member("Roses/", ""), member("Roses/rose.PES", star),
                       member("Roses/photo.jpg", "jpeg"), member("__MACOSX/Roses/._rose.PES", "mac"),
                       member("read me.pdf", "pdf"), member("leaf.exp", "leaf", { method: 0 })]);
  const got = await zip.read(mixed, "Bought Designs.ZIP");
  assert.deepEqual(got.designs.map((d) => [d.name, d.bytes.length]),
                   [["Bought Designs/Roses/rose.PES", 5000], ["Bought Designs/leaf.exp", 4]]);
  assert.deepEqual(got.skipped, [
    { name: "Roses/photo.jpg", why: "a picture, not an embroidery design" },
    { name: "read me.pdf", why: "a document, not an embroidery design" },
  ]);
  // Refused in words, never followed: each case a zip and what is said.
  const cases = [
    ["cut short", mixed.subarray(0, mixed.length - 30), /: this zip file is damaged/],
    ["not a zip", bytes("PNG and more bytes than twenty-two"), /: this zip file is damaged/],
    ["a member said to be small that swells",
     build([member("bomb.dst", "\0".repeat(1 << 20), { full: 100 })]), null],
  ];
  for (const [what, z, message] of cases) {
    if (message) {
      await assert.rejects(zip.read(z, "z.zip"), message, what);
    } else {
      const r = await zip.read(z, "z.zip");
      assert.deepEqual(r.designs, [], what);
      assert.match(r.skipped[0].why, /unpacks to more than the zip says/, what);
    }
  }
  // A damaged member is listed with why; the rest of the zip is added.
  const one_bad = build([member("a.dst", "abc"), member("b.dst", "abc", { crc: 1 }),
                         member("c.dst", "cde")]);
  const kept = await zip.read(one_bad, "z.zip");
  assert.deepEqual(kept.designs.map((d) => d.name), ["z/a.dst", "z/c.dst"]);
  assert.deepEqual(kept.skipped,
                   [{ name: "b.dst", why: "damaged: it does not unpack to what the zip says" }]);
  // Forty entries that point at one member's bytes: refused, never unpacked
  // forty times over.
  const shared = build([member("one.dst", "y".repeat(1000))]);
  {
    const v = new DataView(shared.buffer);
    const endAt = shared.length - 22, dirAt = v.getUint32(endAt + 16, true);
    const entry = shared.slice(dirAt, endAt);
    const entries = Array.from({ length: 40 }, (_, i) => {
      const e = Buffer.from(entry);
      e.write(String(i % 10), 46); // "0ne.dst" ... names of their own
      return e;
    });
    const dir = Buffer.concat(entries);
    const end = Buffer.from(shared.slice(endAt));
    end.writeUInt16LE(40, 8);
    end.writeUInt16LE(40, 10);
    end.writeUInt32LE(dir.length, 12);
    const bomb = new Uint8Array(Buffer.concat([shared.slice(0, dirAt), dir, end]));
    const r = await zip.read(bomb, "z.zip");
    assert.deepEqual(r.designs, []);
    assert.equal(r.skipped.length, 40);
    assert.match(r.skipped[0].why, /its bytes are another file's in the zip/);
  }
  // Members whose sizes add up past 1 GB: refused before any is unpacked.
  const swollen = build(Array.from({ length: 30 }, (_, i) =>
      member(`${i}.dst`, "z", { full: 40 * 1024 * 1024 })));
  await assert.rejects(zip.read(swollen, "z.zip"), /unpacks to more than 1 GB/);
  // A count that wrapped past 65,535, or any count the list contradicts.
  const three = build([member("a.dst", "a"), member("b.dst", "b"), member("c.dst", "c")]);
  const wrapped = Buffer.from(three);
  wrapped.writeUInt16LE(1, wrapped.length - 22 + 8);
  wrapped.writeUInt16LE(1, wrapped.length - 22 + 10);
  await assert.rejects(zip.read(new Uint8Array(wrapped), "z.zip"),
                       /says it holds 1 file but lists 3/);
  const many = build(Array.from({ length: 2001 }, (_, i) => member(`${i}.dst`, "", { method: 0 })));
  await assert.rejects(zip.read(many, "z.zip"), /holds more than 2,000 files/);
  const huge = build([member("big.dst", "x", { full: 60 * 1024 * 1024 })]);
  assert.match((await zip.read(huge, "z.zip")).skipped[0].why, /larger than 50 MB/);
  // Any damage, anywhere: a zip read or refused in words, never an error of
  // the page's own nor a wait without end.
  let seed = 20261225;
  const next = (below) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % below;
  };
  for (let k = 0; k < 300; ++k) {
    const damaged = mixed.slice();
    for (let n = 1 + next(4); n > 0; --n) {
      damaged[next(damaged.length)] = next(256);
    }
    const z = k % 3 === 0 ? damaged.subarray(0, next(damaged.length)) : damaged;
    try {
      await zip.read(z, "z.zip");
    } catch (error) {
      assert.match(error.message, /^this zip file /, `case ${k}: ${error.stack}`);
    }
  }
});

test("work kept: when, as a person says it", () => {
  const store = require("./storage.js");
  const now = new Date(2026, 11, 25, 9, 30);
  const cases = [
    [new Date(2026, 11, 25, 0, 5), "from today"],
    [new Date(2026, 11, 24, 23, 59), "from yesterday"],
    [new Date(2026, 11, 22, 12, 0), `from ${new Date(2026, 11, 22).toLocaleDateString(undefined, { weekday: "long" })}`],
    [new Date(2026, 11, 18, 12, 0), `from ${new Date(2026, 11, 18).toLocaleDateString(undefined, { day: "numeric", month: "long", year: "numeric" })}`],
  ];
  for (const [then, said] of cases) {
    assert.equal(store.when(then.getTime(), now), said, String(then));
  }
});

test("merges: a change ends the worker while it still counts, and progress ends with the result", async () => {
  // A page and a worker of make-believe: what the page's side posts, and
  // which workers it ended.
  const workers = [];
  class FakeWorker {
    constructor() {
      this.posted = [];
      this.ended = false;
      workers.push(this);
    }
    postMessage(m) {
      this.posted.push(m);
    }
    terminate() {
      this.ended = true;
    }
  }
  const saved = { ...globalThis };
  Object.assign(globalThis, {
    Worker: FakeWorker,
    document: { getElementById: () => ({ textContent: "" }), body: { dataset: {} } },
    URL: { createObjectURL: () => "blob:worker" },
    Blob: class {},
  });
  try {
    delete require.cache[require.resolve("./merge_client.js")];
    const merges = require("./merge_client.js");
    const seen = [];
    const on = { progress: () => seen.push("progress"), result: () => seen.push("result"),
                 sorted: () => seen.push("sorted"), failed: () => seen.push("failed") };
    const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
    const request = { files: [{ key: 1, name: "a.pcs", blob: null }], args: ["a.pcs"] };
    merges.run(request, on);
    await settle();
    const first = workers[0];
    const job = first.posted.find((m) => m.type === "merge");
    assert.ok(job, "the merge was posted");
    const say = (m) => first.onmessage({ data: { ...m, id: job.id } });
    say({ type: "progress", number: 1, name: "a.pcs" });
    say({ type: "result", counting: true });
    // The count reads the designs again: its progress is no one's.
    say({ type: "progress", number: 1, name: "a.pcs" });
    assert.deepEqual(seen, ["progress", "result"]);
    // A change while it counts: that worker ends, a new one merges.
    merges.run(request, on);
    await settle();
    assert.equal(first.ended, true);
    assert.equal(workers.length, 2);
    assert.ok(workers[1].posted.some((m) => m.type === "merge"));
    // Once a count is over, a change keeps the worker.
    const second = workers[1];
    const job2 = second.posted.find((m) => m.type === "merge");
    second.onmessage({ data: { type: "result", id: job2.id, counting: true } });
    second.onmessage({ data: { type: "sorted", id: job2.id, sorted: "" } });
    merges.run(request, on);
    await settle();
    assert.equal(second.ended, false);
    assert.equal(workers.length, 2);
    // Two counts asked in turn: each answer goes to its own question only.
    const job3 = second.posted.filter((m) => m.type === "merge").pop();
    second.onmessage({ data: { type: "result", id: job3.id, counting: false } });
    const answers = [];
    merges.count(request, (m) => answers.push(["first", m.result]));
    merges.count(request, (m) => answers.push(["second", m.result]));
    await settle();
    const asks = second.posted.filter((m) => m.kind === "count");
    assert.equal(asks.length, 2);
    for (const [k, result] of [[0, "for the first"], [1, "for the second"]]) {
      second.onmessage({ data: { type: "counted", id: asks[k].id, ask: asks[k].ask, result } });
    }
    assert.deepEqual(answers, [["second", "for the second"]]);
  } finally {
    for (const k of ["Worker", "document", "URL", "Blob"]) {
      if (k in saved) {
        globalThis[k] = saved[k];
      } else {
        delete globalThis[k];
      }
    }
  }
});

test("plan: the command line follows each design's turn, copies and split, the chart last", () => {
  const settings = { hoop: { text: "100x100" }, arrange: true, space: { text: "2" },
                     output: "out.pcs", center: true, sort: false };
  const designs = [
    { name: "a.pcs", key: 1, blob: null, turn: 1, mirror: false, copies: 1 },
    { name: "-b.dst", key: 2, blob: null, turn: 1, mirror: true, copies: 3, split: true },
    { name: "c.pes", key: 3, blob: null, turn: 0, mirror: false, copies: 1 },
  ];
  const chart = { argument: "\u0001chart.gpl", key: 9, blob: null };
  const r = runPlan.plan(settings, designs, chart);
  assert.deepEqual(r.args, ["--hoop=100x100", "--arrange", "-s", "2", "-o", "out.pcs", "--center",
                            "--rotate=90", "a.pcs", "--split", "--mirror", "--copies=3",
                            "./-b.dst", "--no-split", "--rotate=0", "--no-mirror", "c.pes",
                            "--threads=\u0001chart.gpl",
                            `--preview=${r.picture}`]);
  assert.deepEqual(r.files.map((f) => f.name), ["a.pcs", "./-b.dst", "c.pes", "\u0001chart.gpl"]);
  // The probe sorts the same merge into names no design can have, without a picture.
  const p = runPlan.probe(r, settings);
  assert.equal(p.args.includes("--color-sort"), true);
  assert.equal(p.args.some((a) => a.startsWith("--preview=")), false);
  assert.equal(p.args[p.args.indexOf("-o") + 1], "\u0001sorted.pcs");
  assert.equal(runPlan.probe(r, { ...settings, sort: true }), null);
});

test("names: designs whose names differ only where nothing shows are two designs, shown apart", { timeout: 10000 }, () => {
  // Pairs of names, and the second one's name as the tool is given it.
  const cases = [
    ["star.pcs", "star\u0001.pcs", "star[U+0001].pcs"],
    ["star\u0001.pcs", "star\u0002.pcs", "star[U+0002].pcs"],
    ["a\tb.pcs", "a\nb.pcs", "a[U+000A]b.pcs"],
    ["star.pcs", "star\u007f.pcs", "star[U+007F].pcs"],
    ["star.pcs", "star\u0085.pcs", "star[U+0085].pcs"],
    ["star.pcs", "star\u202e.pcs", "star[U+202E].pcs"],
    ["star\u202d.pcs", "star\u202e.pcs", "star[U+202E].pcs"],
    ["star.pcs", "\u200fstar.pcs", "[U+200F]star.pcs"],
    ["star.pcs", "star\u2067.pcs", "star[U+2067].pcs"],
    ["star.pcs", "st\u200bar.pcs", "st[U+200B]ar.pcs"],
    ["star.pcs", "star\u200c.pcs", "star[U+200C].pcs"],
    ["star.pcs", "star\u200d.pcs", "star[U+200D].pcs"],
    ["star.pcs", "star\u2060.pcs", "star[U+2060].pcs"],
    ["star.pcs", "\ufeffstar.pcs", "[U+FEFF]star.pcs"],
    ["star.pcs", "st\u00adar.pcs", "st[U+00AD]ar.pcs"],
    ["star.pcs", "star\ufe0f.pcs", "star[U+FE0F].pcs"],
    ["star.pcs", "star\u{e0041}.pcs", "star[U+E0041].pcs"],
    ["star.pcs", "star\u2028.pcs", "star[U+2028].pcs"],
    // Halves of a character, which UTF-8 would turn into one and the same.
    ["star\ud800.pcs", "star\udc00.pcs", "star[U+DC00].pcs"],
    // One name written out as the other is shown: a number keeps them apart.
    ["star[U+202E].pcs", "star\u202e.pcs", "star[U+202E] (2).pcs"],
    ["-x.pcs", "-x\u200b.pcs", "./-x[U+200B].pcs"],
  ];
  const settings = { hoop: null, width: { text: "100" }, space: { text: "1" }, output: "o.pcs" };
  for (const [a, b, shown] of cases) {
    const what = JSON.stringify([a, b]);
    const designs = [a, b].map((name, i) => ({ name, key: i + 1, blob: { bytes: i }, turn: 0,
                                               mirror: false, copies: 1 }));
    const r = runPlan.plan(settings, designs);
    assert.equal(r.files.length, 2, what);
    assert.notEqual(r.arguments[0], r.arguments[1], what);
    assert.deepEqual(r.files.map((f) => [f.name, f.key]), [[r.arguments[0], 1], [r.arguments[1], 2]],
                     what);
    assert.deepEqual(r.args.slice(-3, -1), r.arguments, what);
    // Neither is given to the tool, nor shown, with what a name cannot show.
    for (const arg of r.arguments) {
      assert.doesNotMatch(arg, /[\p{Cc}\p{Cf}\p{Zl}\p{Default_Ignorable_Code_Point}\uD800-\uDFFF]/u, what);
      assert.equal(Buffer.from(arg).toString(), arg, what);
    }
    assert.equal(r.arguments[1], shown, what);
    assert.equal(r.arguments[0], names.designArgument(a), what);
  }
  // What an emoji needs stays, and is drawn; the same design added again is one file.
  for (const name of ["\u{1F469}\u200d\u{1F467}.pcs", "\u2764\ufe0f.pcs", "1\ufe0f\u20e3.pcs",
                      "\u{1F44B}\u{1F3FD}\u200d\u{1F525}.pcs",
                      "\u{1F3F4}\u{E0067}\u{E0062}\u{E0073}\u{E0063}\u{E0074}\u{E007F}.pcs"]) {
    assert.equal(names.visible(name), name, JSON.stringify(name));
  }
  const again = { name: "st\u200bar.pcs", key: 1, blob: {}, turn: 0, mirror: false, copies: 1 };
  const r = runPlan.plan(settings, [again, { ...again, name: "star.pcs", key: 2, blob: {} }, again]);
  assert.deepEqual(r.arguments, ["st[U+200B]ar.pcs", "star.pcs", "st[U+200B]ar.pcs"]);
  assert.equal(r.files.length, 2);
});

test("names: in the format of the machine chosen, whatever format was typed", () => {
  const cases = [
    ["hoop", ".pes", "hoop.pes"], ["hoop.pcs", ".pes", "hoop.pes"], ["hoop.PES", ".pes", "hoop.PES"],
    ["hoop.jef", ".vp3", "hoop.vp3"], ["my.hoop", ".dst", "my.hoop.dst"], [".pes", ".jef", "pes.jef"],
    ["con.dst", ".exp", "con_.exp"], ["x.pes.pcs", ".pec", "x.pes.pec"],
  ];
  for (const [typed, extension, name] of cases) {
    assert.equal(names.outputName(typed, extension), name, `${typed} as ${extension}`);
  }
  assert.equal(names.pictureName("hoop.pes"), "hoop.svg");
  assert.equal(names.baseName("hoop.VP3"), "hoop");
  assert.equal(machines.withExtension("hoop.pcs", "jef"), "hoop.jef");
});

test("machines: each one's hoops are the tool's named hoops, of the same sizes", () => {
  // The tool lists its named hoops in its help, pinned as it prints it.
  const help = fs.readFileSync(fileURLToPath(new url.URL("../tests/pinned/help.txt", import.meta.url)),
                               "utf8");
  const listed = new Map();
  for (const m of help.matchAll(/^  ([a-z0-9-]+) +(\d+) x (\d+) +(.+)$/gm)) {
    listed.set(m[1], { width: Number(m[2]), height: Number(m[3]), brand: m[4].trim() });
  }
  assert.ok(listed.size > 10);
  assert.deepEqual(machines.hoops.map((h) => h.name), [...listed.keys()]);
  for (const h of machines.hoops) {
    assert.deepEqual({ width: h.width, height: h.height, brand: h.brand }, listed.get(h.name), h.name);
  }
  // Every machine but DST's, which any maker's machine reads, has hoops of
  // its own; every format the tool writes has a machine.
  for (const m of machines.machines) {
    assert.equal(machines.hoopsOf(m.id).length > 0, m.id !== "dst", m.id);
  }
  assert.deepEqual(machines.machines.map((m) => m.extension).sort(),
                   [".dst", ".exp", ".jef", ".pcs", ".pec", ".pes", ".vp3"]);
  assert.equal(machines.machine("no such").id, "pcs");
  assert.equal(machines.reading("brother-5x7").note, "Brother 5 \u00d7 7 in (130 \u00d7 180 mm)");
  assert.equal(machines.reading("100x100"), null);
});

test("report: a stop's thread, and the one the machine shows where it differs", () => {
  const shown = report.stop("stop\t1\t2\t#c81e28\t0\t0\t61\t-\t#c81e28, no thread named\t" +
                            "Brother Red");
  assert.equal(shown.thread, "#c81e28, no thread named");
  assert.equal(shown.machine, "Brother Red");
  assert.equal(report.stop("stop\t1\t2\t#c81e28\t0\t0\t61\t-\tBrother Red\t-").machine, null);
  // A line from before the field: no machine's thread.
  assert.equal(report.stop("stop\t1\t0\t#ff0000\t0\t0\t5\t-").machine, null);
});
