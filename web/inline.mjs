// Writes the one page: the template with its style, the page's scripts and
// the worker (the compiled tool and the script that drives it) put in place,
// and a policy that lets run only that script, by its hash.
//
//   node inline.mjs OUT TEMPLATE STYLE MODULE --worker FILES... --script FILES...
import { createHash } from "node:crypto";
import fs from "node:fs";

const [out, template, style, module, ...rest] = process.argv.slice(2);
const workerAt = rest.indexOf("--worker"), scriptAt = rest.indexOf("--script");
const workerFiles = rest.slice(workerAt + 1, scriptAt);
const scriptFiles = rest.slice(scriptAt + 1);
const read = (f) => fs.readFileSync(f, "utf8");
// Nothing inside may close its element early.
const safe = (text) => text.replace(/<\/(script|style)/gi, "<\\/$1");

const css = safe(read(style));
const worker = safe([read(module), ...workerFiles.map(read)].join("\n"));
const script = safe(scriptFiles.map(read).join("\n"));
const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
// Only what the page uses: its own script and style, the worker it starts
// from a blob and the WebAssembly in it, which the worker reads from the
// data it carries, and the pictures it shows from blobs.
const policy = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(css)}`,
  "worker-src blob:",
  "connect-src data:",
  "img-src blob:",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");
const page = read(template)
    .replace("/*POLICY*/", () => policy)
    .replace("/*STYLE*/", () => css)
    .replace("/*WORKER*/", () => worker)
    .replace("/*SCRIPT*/", () => script);
fs.writeFileSync(out, page);
