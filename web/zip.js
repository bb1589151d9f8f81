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
  // members listed with the reason. A damaged zip throws, in words.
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
    if (count === 0xffff || start === 0xffffffff) {
      throw new Error("this zip file is too large for the page: unpack it and add the designs");
    }
    if (count > mostMembers) {
      throw new Error(`this zip file holds ${count} files, more than the ${mostMembers} the page ` +
                      "opens: unpack it and add the designs");
    }
    if (start + size > end) {
      throw damaged("its list of contents is cut short");
    }
    const base = zipName.replace(/\.zip$/i, "");
    const decoder = new TextDecoder();
    const designs = [], skipped = [];
    let at = start;
    for (let k = 0; k < count; ++k) {
      if (at + 46 > end || view.getUint32(at, true) !== 0x02014b50) {
        throw damaged("its list of contents is cut short");
      }
      const flags = view.getUint16(at + 8, true), method = view.getUint16(at + 10, true);
      const packed = view.getUint32(at + 20, true), full = view.getUint32(at + 24, true);
      const nameLength = view.getUint16(at + 28, true);
      const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true), crc = view.getUint32(at + 16, true);
      if (at + 46 + skip > end) {
        throw damaged("its list of contents is cut short");
      }
      const inner = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
      at += 46 + skip;
      const leaf = inner.split("/").pop();
      // Folders, and what a Mac or Windows adds of its own, are no one's files.
      if (inner.endsWith("/") || inner.startsWith("__MACOSX/") || leaf.startsWith(".") ||
          /^(thumbs\.db|desktop\.ini)$/i.test(leaf)) {
        continue;
      }
      const why = kindOf(leaf);
      if (why) {
        skipped.push({ name: inner, why });
        continue;
      }
      if (flags & 1) {
        skipped.push({ name: inner, why: "locked with a password" });
        continue;
      }
      if (full > largestMember || packed > largestMember) {
        skipped.push({ name: inner, why: "larger than 50 MB, more than any design" });
        continue;
      }
      if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50) {
        throw damaged(`${inner} cannot be found in it`);
      }
      const data = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      if (data + packed > bytes.length) {
        throw damaged(`${inner} is cut short`);
      }
      const raw = bytes.subarray(data, data + packed);
      let content;
      if (method === 0) {
        content = raw.slice();
      } else if (method === 8) {
        try {
          content = await inflate(raw, Math.min(full, largestMember));
        } catch {
          throw damaged(`${inner} cannot be unpacked`);
        }
        if (content === null) {
          skipped.push({ name: inner, why: "it unpacks to more than the zip says, so it was not opened" });
          continue;
        }
      } else {
        skipped.push({ name: inner, why: "packed in a way the page cannot unpack" });
        continue;
      }
      if (content.length !== full || (await crc32InSteps(content)) !== crc) {
        throw damaged(`${inner} does not unpack to what the zip says`);
      }
      designs.push({ name: `${base}/${inner}`, bytes: content });
    }
    return { designs, skipped };
  }

  return { write, read, crc32, kindOf };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinZip;
}
