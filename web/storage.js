// The work kept on this computer: the designs (their bytes too), their
// order, turns and copies, and the settings, in this browser's own storage
// as they change, so that a reload or a closed tab loses nothing. Nothing
// leaves the computer.
"use strict";

const hoopjoinStore = (() => {
  // The work itself in one record; each design's bytes in a record of their
  // own, written once however often the work changes.
  const database = "hoopjoin", table = "work", bytesTable = "bytes", key = "current";
  let opened = null;
  const idOf = new WeakMap(), written = new Set();
  let nextId = 0;

  function open() {
    if (opened === null) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open(database, 2);
        request.onupgradeneeded = () => {
          for (const name of [table, bytesTable]) {
            if (!request.result.objectStoreNames.contains(name)) {
              request.result.createObjectStore(name);
            }
          }
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return opened;
  }

  async function act(mode, action) {
    const db = await open();
    return new Promise((resolve, reject) => {
      const t = db.transaction([table, bytesTable], mode);
      let result;
      action(t.objectStore(table), t.objectStore(bytesTable), (r) => {
        result = r;
      });
      t.oncomplete = () => resolve(result);
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error || new Error("the browser stopped it"));
    });
  }

  const ask = (request) => new Promise((resolve) => {
    request.onsuccess = () => resolve(request.result);
  });

  // { savedAt, designs: [{ name, blob, turn, mirror, copies }], earlier, settings }, or null.
  async function load() {
    try {
      return await act("readonly", async (work, bytes, give) => {
        const kept = await ask(work.get(key));
        if (!kept) {
          give(null);
          return;
        }
        // Each design given its bytes back, and known as written.
        const withBytes = (list) => Promise.all((list || []).map(async (d) => {
          if (d.bytes === undefined) {
            return d;
          }
          const blob = await ask(bytes.get(d.bytes));
          idOf.set(blob, d.bytes);
          written.add(d.bytes);
          return { ...d, blob, bytes: undefined };
        }));
        const [designs, earlier] = await Promise.all([withBytes(kept.designs),
                                                      withBytes(kept.earlier)]);
        give({ ...kept, designs: designs.filter((d) => d.blob), earlier: earlier.filter((d) => d.blob) });
      });
    } catch {
      return null;
    }
  }

  // Resolves to null, or to why the browser would not keep it.
  async function save(work) {
    try {
      await act("readwrite", async (store, bytes) => {
        const named = (list) => (list || []).map((d) => {
          if (!idOf.has(d.blob)) {
            idOf.set(d.blob, `${Date.now()}-${nextId++}`);
          }
          const id = idOf.get(d.blob);
          if (!written.has(id)) {
            bytes.put(d.blob, id);
            written.add(id);
          }
          return { ...d, blob: undefined, bytes: id };
        });
        const record = { ...work, designs: named(work.designs), earlier: named(work.earlier),
                         savedAt: Date.now() };
        store.put(record, key);
        // Bytes no design of the work uses any more are let go.
        const used = new Set([...record.designs, ...record.earlier].map((d) => d.bytes));
        for (const id of await ask(bytes.getAllKeys())) {
          if (!used.has(id)) {
            bytes.delete(id);
            written.delete(id);
          }
        }
      });
      return null;
    } catch (error) {
      written.clear();
      return error && error.name === "QuotaExceededError"
          ? "this browser has no room left to keep your designs"
          : "this browser does not keep designs (a private window keeps nothing)";
    }
  }

  // When the work was kept, as a person says it: today, yesterday, a
  // weekday within the week, else the date.
  function when(savedAt, now = new Date()) {
    const then = new Date(savedAt);
    const day = (d) => Math.floor(new Date(d.getFullYear(), d.getMonth(), d.getDate()) / 864e5);
    const days = day(now) - day(then);
    if (days <= 0) {
      return "from today";
    }
    if (days === 1) {
      return "from yesterday";
    }
    if (days < 7) {
      return `from ${then.toLocaleDateString(undefined, { weekday: "long" })}`;
    }
    return `from ${then.toLocaleDateString(undefined, { day: "numeric", month: "long",
                                                       year: "numeric" })}`;
  }

  return { load, save, when };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinStore;
}
