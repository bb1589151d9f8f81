// The names the page gives files: the merged design's, a name a computer
// can save that ends in the machine's format (.pcs where none is said); the
// pictures'; and the designs' own, as the tool is given them and as a
// command line would type them.
"use strict";

const hoopjoinNames = (() => {
  // Control characters, and the marks that turn the direction of text.
  const control = /[\u0000-\u001f\u007f-\u009f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;
  const reserved = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;

  // The formats a merged file can be written in.
  const formats = /\.(pcs|pes|jef|vp3|exp|dst|pec)$/i;

  // The merged file's name from what the user typed, in the format of
  // `extension`: whatever format's extension it was typed with gives way.
  function outputName(typed, extension = ".pcs") {
    let name = String(typed).replace(control, "");
    // No folder: only the name is ever used.
    name = name.replace(/[\\/:*?"<>|]/g, "_").trim();
    // No hidden name, and none that Windows would cut short.
    name = name.replace(/^[. ]+/, "").replace(/[. ]+$/, "");
    if (/^\.*$/.test(name)) {
      name = "pcsout";
    }
    // The machine's own extension stays as it was typed, in any case.
    if (name.slice(-extension.length).toLowerCase() !== extension) {
      name = (name.replace(formats, "").replace(/[. ]+$/, "") || "pcsout") + extension;
    }
    // Windows keeps these names for devices, with any extension.
    const dot = name.indexOf(".");
    const base = dot < 0 ? name : name.slice(0, dot);
    if (reserved.test(base.trim())) {
      name = base + "_" + name.slice(base.length);
    }
    return name;
  }

  // The file `number` of a run whose first file is `first`, as the tool
  // numbers further hoops: "-N" before the extension, or after the name.
  function numbered(first, number, extension) {
    if (number === 1) {
      return first;
    }
    const n = first.length - extension.length;
    return n >= 0 && first.slice(n).toLowerCase() === extension
        ? `${first.slice(0, n)}-${number}${first.slice(n)}` : `${first}-${number}`;
  }

  // The merged file's name without its format's extension.
  function baseName(output) {
    return output.replace(formats, "");
  }

  // The picture's name: the merged file's, ending in .svg instead.
  function pictureName(output) {
    return baseName(output) + ".svg";
  }

  // What a name cannot show: control characters, the marks that turn the
  // direction of text, characters of no width and the rest a font draws as
  // nothing, and halves of a character (which UTF-8 cannot carry).
  const invisible = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Default_Ignorable_Code_Point}]|[\uD800-\uDFFF]/gu;

  // Those an emoji needs, where it needs them: the joiner between two
  // pictures, the choice of picture or text after one (and in a keycap),
  // and the tags of a flag such as Scotland's.
  function drawn(c, before, after) {
    if (c === "\u200d") {
      return /\p{Extended_Pictographic}[\uFE0F\u{1F3FB}-\u{1F3FF}]?$/u.test(before) &&
             /^\p{Extended_Pictographic}/u.test(after);
    }
    if (c === "\uFE0E" || c === "\uFE0F") {
      return /\p{Extended_Pictographic}$/u.test(before) ||
             (/[#*0-9]$/.test(before) && after[0] === "\u20E3");
    }
    const tag = c.codePointAt(0);
    return tag >= 0xe0020 && tag <= 0xe007f && /\u{1F3F4}[\u{E0020}-\u{E007E}]*$/u.test(before);
  }

  // A name with what it cannot show written out as [U+XXXX], so that two
  // names that differ only there look different. Brackets, not angles: a
  // file on Windows can be given this name.
  function visible(name) {
    return String(name).replace(invisible, (c, at, whole) =>
        drawn(c, whole.slice(0, at), whole.slice(at + c.length)) ? c
            : `[U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}]`);
  }

  // `name`, or the first of "name (2).ext", "name (3).ext"... not `taken`,
  // as a second file of that name on a disk would be named.
  function unique(name, taken) {
    let candidate = name;
    for (let n = 2; taken(candidate); ++n) {
      const dot = name.lastIndexOf(".");
      candidate = dot > 0 ? `${name.slice(0, dot)} (${n})${name.slice(dot)}` : `${name} (${n})`;
    }
    return candidate;
  }

  // A design's name as the tool is given it: as the page shows it, and
  // "./" before a name that would read as an option.
  function designArgument(name) {
    const clean = visible(name) || "design";
    return clean.startsWith("-") ? "./" + clean : clean;
  }

  // An argument as a terminal would take it back unchanged.
  function shellQuote(arg) {
    return /^[A-Za-z0-9_./=:,+-]+$/.test(arg) ? arg : `'${arg.replace(/'/g, "'\\''")}'`;
  }

  function commandLine(args) {
    return ["hoopjoin", ...args].map(shellQuote).join(" ");
  }

  // A name as the page shows it: a line may break after "/", "_", "-" or
  // "." within it, and nowhere else inside a word.
  function breakable(name) {
    const nodes = [];
    for (const piece of String(name).split(/(?<=[/_.-])/)) {
      if (nodes.length > 0) {
        nodes.push(document.createElement("wbr"));
      }
      nodes.push(document.createTextNode(piece));
    }
    return nodes;
  }

  return { outputName, numbered, baseName, pictureName, visible, unique, designArgument, shellQuote,
           commandLine, breakable };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinNames;
}
