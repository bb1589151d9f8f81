// The work kept on this computer: the designs (their bytes too), their
// order, turns and copies, and the settings, in this browser's own storage
// as they change, so that a reload or a closed tab loses nothing. Nothing
// leaves the computer.
"use strict";

const hoopjoinStore = (() => {
  const database = "hoopjoin", table = "work", key = "current";
  let opened = null;

  function open() {
    if (opened === null) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open(database, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(table);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return opened;
  }

  async function act(mode, action) {
    const db = await open();
    return new Promise((resolve, reject) => {
      const t = db.transaction(table, mode);
      const request = action(t.objectStore(table));
      t.oncomplete = () => resolve(request.result);
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error || new Error("the browser stopped it"));
    });
  }

  // { savedAt, designs: [{ name, blob, turn, mirror, copies }], settings }, or null.
  async function load() {
    try {
      return (await act("readonly", (s) => s.get(key))) || null;
    } catch {
      return null;
    }
  }

  // Resolves to null, or to why the browser would not keep it.
  async function save(work) {
    try {
      await act("readwrite", (s) => s.put({ ...work, savedAt: Date.now() }, key));
      return null;
    } catch (error) {
      return error && error.name === "QuotaExceededError"
          ? "this browser has no room left to keep your designs"
          : "this browser does not keep designs (a private window keeps nothing)";
    }
  }

  async function forget() {
    try {
      await act("readwrite", (s) => s.delete(key));
    } catch {
      // Nothing kept, nothing to forget.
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

  return { load, save, forget, when };
})();

if (typeof module !== "undefined") {
  module.exports = hoopjoinStore;
}
