// Zip files: the designs inside a zip a person bought, read with the
// browser's own inflater; and one zip of every file a merge made, stored as
// they are (PCS and SVG gain little from squeezing).
"use strict";

const hoopjoinZip = (() => {
  const designKinds = /\.(pcs|dst|exp|jef|pes|pec|vp3)$/i;
  const pictureKinds = /\.(png|jpe?g|gif|bmp|webp|svg|tiff?|heic)$/i;
  const documentKinds = /\.(pdf|docx?|txt|rtf|html?|odt)$/i;
  // Beyond these an archive is refused: a design is far smaller, and a zip
  // of many thousands of members is no collection of designs.
  const largestMember = 50 * 1024 * 1024;
  const mostMembers = 2000;
  // All the designs of one zip together: a collection is far smaller, and
  // the page holds what it unpacks.
  const largestTotal = 1024 * 1024 * 1024;
  const grouped = (n) => n.toLocaleString("en");

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      }
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) {
      c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    }
    return (c ^ 0xffffffff) >>> 0;
  }

  // The same, a megabyte a task, so that a large member never holds the
  // page up.
  async function crc32InSteps(bytes) {
    let c = 0xffffffff;
    const step = 1 << 20;
    for (let start = 0; start < bytes.length; start += step) {
      if (start > 0) {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      const stop = Math.min(bytes.length, start + step);
      for (let i = start; i < stop; ++i) {
        c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
      }
    }
    return (c ^ 0xffffffff) >>> 0;
  }

  // `entries`: [{ name, bytes }]; `when`: the time the files carry.
  function write(entries, when = new Date()) {
    const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
    const date = ((Math.max(1980, when.getFullYear()) - 1980) << 9) |
                 ((when.getMonth() + 1) << 5) | when.getDate();
    const encoder = new TextEncoder();
    const locals = [], centrals = [];
    let offset = 0;
    for (const e of entries) {
      const name = encoder.encode(e.name);
      const crc = crc32(e.bytes);
      // Version 2.0; names in UTF-8 (bit 11); stored.
      const fields = (head, extra) => {
        const v = new DataView(head.buffer);
        v.setUint32(0, extra.signature, true);
        let at = 4;
        if (extra.central) {
          v.setUint16(at, 20, true);
          at += 2;
        }
        v.setUint16(at, 20, true);
        v.setUint16(at + 2, 0x0800, true);
        v.setUint16(at + 4, 0, true);
        v.setUint16(at + 6, time, true);
        v.setUint16(at + 8, date, true);
        v.setUint32(at + 10, crc, true);
        v.setUint32(at + 14, e.bytes.length, true);
        v.setUint32(at + 18, e.bytes.length, true);
        v.setUint16(at + 22, name.length, true);
        if (extra.central) {
          v.setUint32(42, offset, true);
        }
        head.set(name, extra.central ? 46 : 30);
        return head;
      };
      const local = fields(new Uint8Array(30 + name.length), { signature: 0x04034b50 });
      centrals.push(fields(new Uint8Array(46 + name.length),
                           { signature: 0x02014b50, central: true }));
      locals.push(local, e.bytes);
      offset += local.length + e.bytes.length;
    }
    const directory = centrals.reduce((n, c) => n + c.length, 0);
    const end = new Uint8Array(22);
    const v = new DataView(end.buffer);
    v.setUint32(0, 0x06054b50, true);
    v.setUint16(8, entries.length, true);
    v.setUint16(10, entries.length, true);
    v.setUint32(12, directory, true);
    v.setUint32(16, offset, true);
    const out = new Uint8Array(offset + directory + 22);
    let at = 0;
    for (const part of [...locals, ...centrals, end]) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  // Why a member is not added, in words, or null for a design.
  function kindOf(name) {
    if (designKinds.test(name)) {
      return null;
    }
    if (pictureKinds.test(name)) {
      return "a picture, not an embroidery design";
    }
    if (documentKinds.test(name)) {
      return "a document, not an embroidery design";
    }
    if (/\.zip$/i.test(name)) {
      return "a zip inside the zip: open it and add what is inside";
    }
    return "not an embroidery design this page can read (PCS, DST, EXP, JEF, PES, PEC or VP3)";
  }

  const damaged = (why) => new Error(`this zip file is damaged (${why}), so nothing in it was added`);

  // At most `limit` bytes inflated from `bytes`: a zip that says a member is
  // small and inflates to far more is refused, not followed.
  async function inflate(bytes, limit) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    const reader = stream.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        break;
      }
      size += value.length;
      if (size > limit) {
        await reader.cancel();
        return null;
      }
      parts.push(value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  // The designs in the zip `zipName`, named "zipname/inner.dst"; other
  // members, and damaged ones, listed with the reason. A zip whose list of
  // contents cannot be read, or that would unpack to too much, throws, in
  // words.
  async function read(bytes, zipName) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    // The directory's end: its last 22 bytes, or further back past a comment.
    let end = -1;
    for (let i = bytes.length - 22; i >= 0 && i >= bytes.length - 22 - 65535; --i) {
      if (view.getUint32(i, true) === 0x06054b50) {
        end = i;
        break;
      }
    }
    if (end < 0) {
      throw damaged("its list of contents is missing");
    }
    const count = view.getUint16(end + 10, true);
    const size = view.getUint32(end + 12, true), start = view.getUint32(end + 16, true);
    if (start === 0xffffffff || size === 0xffffffff) {
      throw new Error("this zip file is too large for the page: unpack it and add the designs");
    }
    if (start + size > end) {
      throw damaged("its list of contents is cut short");
    }
    // The list is read by its length, whatever the count says: a count of
    // 16 bits wraps past 65,535 files, and is never taken for fewer.
    const decoder = new TextDecoder();
    const entries = [];
    for (let at = start; at < start + size;) {
      if (at + 46 > start + size || view.getUint32(at, true) !== 0x02014b50) {
        throw damaged("its list of contents is cut short");
      }
      const nameLength = view.getUint16(at + 28, true);
      const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      if (at + 46 + skip > start + size) {
        throw damaged("its list of contents is cut short");
      }
      if (entries.length === mostMembers) {
        throw new Error(`this zip file holds more than ${grouped(mostMembers)} files, more than ` +
                        "the page opens: unpack it and add the designs");
      }
      entries.push({ flags: view.getUint16(at + 8, true), method: view.getUint16(at + 10, true),
                     crc: view.getUint32(at + 16, true), packed: view.getUint32(at + 20, true),
                     full: view.getUint32(at + 24, true), local: view.getUint32(at + 42, true),
                     inner: decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength)) });
      at += 46 + skip;
    }
    if (entries.length !== count) {
      throw damaged(`it says it holds ${grouped(count)} ${count === 1 ? "file" : "files"} but ` +
                    `lists ${grouped(entries.length)}`);
    }
    const base = zipName.replace(/\.zip$/i, "");
    const skipped = [], wanted = [];
    for (const e of entries) {
      const leaf = e.inner.split("/").pop();
      // Folders, and what a Mac or Windows adds of its own, are no one's files.
      if (e.inner.endsWith("/") || e.inner.startsWith("__MACOSX/") || leaf.startsWith(".") ||
          /^(thumbs\.db|desktop\.ini)$/i.test(leaf)) {
        continue;
      }
      const why = kindOf(leaf) ||
          (e.flags & 1 ? "locked with a password" : null) ||
          (e.full > largestMember || e.packed > largestMember
              ? "larger than 50 MB, more than any design" : null) ||
          (e.method !== 0 && e.method !== 8 ? "packed in a way the page cannot unpack" : null);
      if (why) {
        skipped.push({ name: e.inner, why });
        continue;
      }
      // Where its data lies; a member that cannot be found is damaged alone.
      if (e.local + 30 > bytes.length || view.getUint32(e.local, true) !== 0x04034b50) {
        skipped.push({ name: e.inner, why: "damaged: it cannot be found in the zip" });
        continue;
      }
      e.data = e.local + 30 + view.getUint16(e.local + 26, true) +
               view.getUint16(e.local + 28, true);
      if (e.data + e.packed > bytes.length) {
        skipped.push({ name: e.inner, why: "damaged: it is cut short" });
        continue;
      }
      wanted.push(e);
    }
    // Two files of one zip never share their bytes: such a zip unpacks one
    // member many times over.
    const byPlace = [...wanted].sort((a, b) => a.local - b.local);
    for (let k = 1; k < byPlace.length; ++k) {
      const before = byPlace[k - 1], e = byPlace[k];
      if (e.local < before.data + before.packed) {
        before.overlaps = e.overlaps = true;
      }
    }
    let total = 0;
    for (const e of wanted) {
      total += e.overlaps ? 0 : e.full;
    }
    if (total > largestTotal) {
      throw new Error("this zip file unpacks to more than 1 GB, more than the page holds at " +
                      "once: unpack it and add the designs");
    }
    const designs = [];
    for (const e of wanted) {
      if (e.overlaps) {
        skipped.push({ name: e.inner,
                       why: "damaged: its bytes are another file's in the zip, so it was not opened" });
        continue;
      }
      const raw = bytes.subarray(e.data, e.data + e.packed);
      let content;
      if (e.method === 0) {
        content = raw.slice();
      } else {
        try {
          content = await inflate(raw, Math.min(e.full, largestMember));
        } catch {
          skipped.push({ name: e.inner, why: "damaged: it cannot be unpacked" });
          continue;
        }
        if (content === null) {
          skipped.push({ name: e.inner, why: "it unpacks to more than the zip says, so it was not opened" });
          continue;
        }
      }
      if (content.length !== e.full || (await crc32InSteps(content)) !== e.crc) {
        skipped.push({ name: e.inner, why: "damaged: it does not unpack to what the zip says" });
        continue;
      }
      designs.push({ name: `${base}/${e.inner}`, bytes: content });
    }
    return { designs, skipped };
  }

  return { write, read, crc32, kindOf };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinZip;
}
