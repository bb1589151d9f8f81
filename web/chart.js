// The user's thread chart: chosen once, kept in this browser's storage on
// this computer until removed, and handed to every merge.
"use strict";

const hoopjoinChart = (() => {
  const $ = (id) => document.getElementById(id);
  const stored = "hoopjoin.threadChart";
  let chart = null; // { name, text, key, argument, blob }
  let changed = () => {};

  function use(name, text) {
    const kind = /\.gpl$/i.test(name) ? "gpl" : "csv";
    chart = { name, text, key: `chart:${name}:${text.length}:${Date.now()}`,
              argument: `\u0001chart.${kind}`, blob: new Blob([text], { type: "text/plain" }) };
    $("chart-read").textContent = `Using ${name}`;
    $("chart-remove").hidden = false;
  }

  function forget() {
    chart = null;
    $("chart").value = "";
    $("chart-read").textContent = "No chart: colors no design names are shown by their code.";
    $("chart-remove").hidden = true;
  }

  function save(name, text) {
    try {
      localStorage.setItem(stored, JSON.stringify({ name, text }));
      return true;
    } catch {
      // Private windows and full storage keep it for this visit only.
      return false;
    }
  }

  // `onChange` runs a merge again.
  function start(onChange) {
    changed = onChange;
    forget();
    try {
      const kept = JSON.parse(localStorage.getItem(stored) || "null");
      if (kept && typeof kept.name === "string" && typeof kept.text === "string") {
        use(kept.name, kept.text);
      }
    } catch {
      // Nothing kept, or storage unavailable.
    }
    $("chart").addEventListener("change", async () => {
      const file = $("chart").files[0];
      if (!file) {
        return;
      }
      const text = await file.text();
      use(file.name, text);
      if (!save(file.name, text)) {
        $("chart-read").textContent += " (for this visit only: this browser keeps nothing)";
      }
      changed();
    });
    $("chart-remove").addEventListener("click", () => {
      try {
        localStorage.removeItem(stored);
      } catch {
        // Nothing to remove.
      }
      forget();
      $("chart").focus();
      changed();
    });
  }

  return { start, current: () => chart };
})();
