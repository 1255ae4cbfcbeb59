// A list: pasted lines or a file, checked in a worker; counts, a table of
// rows, a filter to the bad ones, and the tool's CSV records to download.
const NAMES = {
  valid: "Valid",
  invalid: "Invalid",
  invalid_length: "Invalid length",
  checksum: "Check digit worked out (*)",
  unknown_type: "Unknown type",
};
const ORDER = ["valid", "invalid", "invalid_length", "checksum", "unknown_type"];

const $ = (id) => document.getElementById(id);

export function startList() {
  const form = $("list-form");
  const text = $("list");
  const fileInput = $("file");
  const compact = $("compact");
  const section = $("list-section");
  const progressBox = $("progress-box");
  const progress = $("progress");
  const progressLabel = $("progress-label");
  const status = $("list-status");
  const results = $("results");
  const onlyBad = $("only-bad");
  const download = $("download");
  let worker = null;
  let last = null;  // the last finished run
  let downloadUrl = null;

  function stop() {
    if (worker !== null) worker.terminate();
    worker = null;
    progressBox.hidden = true;
    form.querySelectorAll("button, textarea, input").forEach((e) => (e.disabled = false));
  }

  function begin(message, what) {
    stop();
    results.hidden = true;
    last = null;
    status.textContent = `Checking ${what}…`;
    progress.value = 0;
    progress.removeAttribute("value");  // indeterminate until the first piece is done
    progressLabel.textContent = "Reading";
    progressBox.hidden = false;
    $("check-list").disabled = true;
    worker = new Worker(new URL("./worker.js", import.meta.url), { type: "module" });
    // A module worker gets messages only once its modules are evaluated:
    // the work is sent when it says it is ready.
    const job = { ...message, compact: compact.checked };
    worker.onmessage = ({ data }) => {
      if (data.kind === "ready") {
        worker.postMessage(job);
      } else if (data.kind === "progress") {
        progress.max = Math.max(data.total, 1);
        progress.value = data.done;
        const percent = data.total === 0 ? 100 : Math.floor((100 * data.done) / data.total);
        progressLabel.textContent = `Read ${percent}% (${data.lines.toLocaleString("en")} lines)`;
      } else if (data.kind === "done") {
        stop();
        finish(data);
      } else if (data.kind === "error") {
        stop();
        status.textContent = `The list could not be checked: ${data.message}`;
      }
    };
    worker.onerror = (event) => {
      stop();
      status.textContent = `The list could not be checked: ${event.message || "the worker failed"}`;
    };
  }

  function finish(data) {
    last = data;
    if (downloadUrl !== null) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    const counts = $("counts").tBodies[0];
    counts.replaceChildren();
    ORDER.forEach((word, i) => {
      const tr = counts.insertRow();
      tr.insertCell().textContent = NAMES[word];
      tr.cells[0].className = `v-${word}`;
      tr.insertCell().textContent = data.counts[i].toLocaleString("en");
    });
    const total = counts.insertRow();
    total.insertCell().textContent = "All lines";
    total.insertCell().textContent = data.lines.toLocaleString("en");
    const bad = data.counts[1] + data.counts[2] + data.counts[4];
    status.textContent = `${data.lines.toLocaleString("en")} ${data.lines === 1 ? "line" : "lines"} checked in ${(data.milliseconds / 1000).toFixed(2)} s: ` +
      `${data.counts[0].toLocaleString("en")} valid, ${bad.toLocaleString("en")} not valid.`;
    results.hidden = false;
    showRows();
  }

  function showRows() {
    if (last === null) return;
    const rows = onlyBad.checked ? last.badRows : last.rows;
    const all = onlyBad.checked ? last.counts[1] + last.counts[2] + last.counts[4] : last.lines;
    const body = $("rows").tBodies[0];
    const fragment = document.createDocumentFragment();
    for (const row of rows) {
      const tr = document.createElement("tr");
      row.forEach((value, i) => {
        const td = document.createElement("td");
        td.textContent = i === 3 ? value.replace("_", " ") : value;
        if (i === 3) td.className = `v-${value}`;
        tr.append(td);
      });
      fragment.append(tr);
    }
    body.replaceChildren(fragment);
    const what = onlyBad.checked ? "Lines that are not valid" : "All lines";
    $("rows-caption").textContent = rows.length < all
      ? `${what}: the first ${rows.length.toLocaleString("en")} of ${all.toLocaleString("en")} (the download has them all)`
      : `${what}: ${all.toLocaleString("en")}`;
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    begin({ kind: "text", text: text.value }, "the pasted lines");
  });
  fileInput.addEventListener("change", () => {
    if (fileInput.files.length > 0) begin({ kind: "file", file: fileInput.files[0] }, fileInput.files[0].name);
    fileInput.value = "";
  });
  $("cancel").addEventListener("click", () => {
    stop();
    status.textContent = "Stopped: nothing more was checked.";
  });
  onlyBad.addEventListener("change", showRows);
  download.addEventListener("click", () => {
    if (last === null) return;
    if (downloadUrl === null) downloadUrl = URL.createObjectURL(last.csv);
    const a = document.createElement("a");
    a.href = downloadUrl;
    a.download = last.source === "" ? "verinum.csv" : `${last.source.replace(/\.[^.]*$/, "")}-verinum.csv`;
    document.body.append(a);
    a.click();
    a.remove();
  });

  // Dropping a file anywhere on the section.
  section.addEventListener("dragover", (event) => {
    if (!event.dataTransfer.types.includes("Files")) return;
    event.preventDefault();
    section.classList.add("dragging");
  });
  section.addEventListener("dragleave", (event) => {
    if (!section.contains(event.relatedTarget)) section.classList.remove("dragging");
  });
  section.addEventListener("drop", (event) => {
    section.classList.remove("dragging");
    if (event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    begin({ kind: "file", file }, file.name);
  });
  // A file dropped elsewhere is not opened in place of the page.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.preventDefault());
}
