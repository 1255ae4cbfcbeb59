// A list or a table: pasted lines or a file, checked in a worker; counts, a
// table of rows, a filter to the bad ones, and the tool's CSV to download
// (its records of Number,Type lines, or the table with the checks' fields).
import { types } from "./verinum.js";

const NAMES = {
  valid: "Valid",
  invalid: "Invalid",
  invalid_length: "Invalid length",
  checksum: "Check digit worked out (*)",
  unknown_type: "Unknown type",
};
const ORDER = ["valid", "invalid", "invalid_length", "checksum", "unknown_type"];
const TABLE_ORDER = [...ORDER, "empty"];
const BAD = [1, 2, 4];  // invalid, invalid_length, unknown_type
const TYPES = types();
const KEYWORDS = new Set([...TYPES.map((t) => t.keyword), "detect"]);
const PEEK = 64 * 1024;  // bytes looked at to tell a table from a list
const OFFERED = 5000;  // fields of a header offered to choose from
// Words of header names and the type first offered for them.
const ALIASES = [["isbn", "isbn13"], ["gtin", "ean"], ["ean", "ean"], ["barcode", "ean"], ["upc", "upc"],
  ["imei", "imei"], ["card", "bankcrd"], ["routing", "routing"]];

/** The delimiter a table has: tab for .tsv and .tab, else the one its first line holds. */
function guessDelimiter(name, firstLine) {
  if (/\.(tsv|tab)$/i.test(name)) return "\t";
  for (const d of [",", "\t", ";"]) if (firstLine.includes(d)) return d;
  return ",";
}

/**
 * Whether `line` reads as a Number,Type line: a keyword after its last comma,
 * and before it a number (a digit or a `*`), which a header's name is not.
 */
function isListLine(line) {
  const comma = line.lastIndexOf(",");
  return comma !== -1 && KEYWORDS.has(line.slice(comma + 1).trim().toLowerCase()) && /[0-9*]/.test(line.slice(0, comma));
}

/**
 * Looks at the first bytes of a file or paste: [whether it looks like a
 * table, the delimiter]. A table's first row is text with a delimiter that is
 * neither a Number,Type line nor followed by one.
 */
function lookAt(bytes, name, whole) {
  let text;
  try {
    let end = bytes.length;
    if (!whole) end = bytes.lastIndexOf(10) + 1;
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes.subarray(0, end));
  } catch {
    return [false, guessDelimiter(name, "")];
  }
  if (text.startsWith("\uFEFF")) text = text.slice(1);
  const lines = text.split("\n", 3).map((l) => l.replace(/\r$/, ""));
  const first = lines[0];
  const delimiter = guessDelimiter(name, first);
  // eslint-disable-next-line no-control-regex
  const plain = !/[\x00-\x08\x0b-\x1f\x7f]/.test(first);
  const table = plain && first.includes(delimiter) && !isListLine(first) && !(lines.length > 1 && isListLine(lines[1]));
  return [table, delimiter];
}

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
  const hasHeader = $("has-header");
  const tableBox = $("table-box");
  const delimiter = $("delimiter");
  const secondColumn = $("second-column");
  let worker = null;
  let peeker = null;  // the worker reading a table's header
  let last = null;  // the last finished run
  let downloadUrl = null;
  let headerSetByUser = false;  // the user's own tick or untick stands
  let source = null;  // the file or text of the table being set up: { file } or { text }
  let header = [];  // its header's field values

  for (const id of ["column1-type", "column2-type"]) {
    const select = $(id);
    for (const t of TYPES) select.append(new Option(t.label, t.keyword));
    select.append(new Option("Find its type (detect)", "detect"));
  }

  function stop() {
    if (worker !== null) worker.terminate();
    worker = null;
    progressBox.hidden = true;
    form.querySelectorAll("button, textarea, input").forEach((e) => (e.disabled = false));
  }

  function begin(message, what) {
    stop();
    if (message.kind !== "table") hideTable();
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
        const unit = message.kind === "table" ? (data.lines === 1 ? "record" : "records") : "lines";
        progressLabel.textContent = `Read ${percent}% (${data.lines.toLocaleString("en")} ${unit})`;
      } else if (data.kind === "done") {
        stop();
        finish(data);
      } else if (data.kind === "table-done") {
        stop();
        finishTable(data);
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

  function captions(table) {
    $("counts-caption").textContent = table ? "Cells by verdict" : "Lines by verdict";
    $("counts-unit").textContent = table ? "Cells" : "Lines";
    $("rows-second").textContent = table ? "Column" : "Number";
    $("rows-third").textContent = table ? "Value" : "Type";
    $("only-bad-label").textContent = table ? "Show only the cells that are not valid" : "Show only the lines that are not valid";
  }

  function finish(data) {
    captions(false);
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

  function finishTable(data) {
    captions(true);
    const names = data.specs.map(({ field }) => header[field] ?? `#${field + 1}`);
    last = {
      ...data,
      lines: data.counts.reduce((a, b) => a + b, 0),
      rows: data.rows.map((c) => tableRow(c, names)),
      badRows: data.badRows.map((c) => tableRow(c, names)),
    };
    if (downloadUrl !== null) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    const counts = $("counts").tBodies[0];
    counts.replaceChildren();
    TABLE_ORDER.forEach((word, i) => {
      const tr = counts.insertRow();
      tr.insertCell().textContent = word === "empty" ? "Empty" : NAMES[word];
      tr.cells[0].className = `v-${word}`;
      tr.insertCell().textContent = data.counts[i].toLocaleString("en");
    });
    const total = counts.insertRow();
    total.insertCell().textContent = "All cells";
    total.insertCell().textContent = last.lines.toLocaleString("en");
    const bad = BAD.reduce((n, i) => n + data.counts[i], 0);
    const records = `${data.records.toLocaleString("en")} ${data.records === 1 ? "record" : "records"}`;
    const said = `${records} checked in ${(data.milliseconds / 1000).toFixed(2)} s: ` +
      `${data.counts[0].toLocaleString("en")} valid, ${bad.toLocaleString("en")} not valid, ` +
      `${data.counts[5].toLocaleString("en")} empty.`;
    status.textContent = data.message === ""
      ? said
      : `${data.message} The results and the download hold the ${records} before it.`;
    results.hidden = false;
    showRows();
  }

  function tableRow(cell, names) {
    return [String(cell.line), names[cell.column], cell.number, cell.outcome === 5 ? "empty" : ORDER[cell.outcome],
      cell.expected ?? ""];
  }

  function showRows() {
    if (last === null) return;
    const rows = onlyBad.checked ? last.badRows : last.rows;
    const all = onlyBad.checked ? last.counts[1] + last.counts[2] + last.counts[4] : last.lines;
    const unit = last.kind === "table-done" ? "cells" : "lines";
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
    const what = onlyBad.checked ? `${unit === "cells" ? "Cells" : "Lines"} that are not valid` : `All ${unit}`;
    $("rows-caption").textContent = rows.length < all
      ? `${what}: the first ${rows.length.toLocaleString("en")} of ${all.toLocaleString("en")} (the download has them all)`
      : `${what}: ${all.toLocaleString("en")}`;
  }

  function hideTable() {
    if (peeker !== null) peeker.terminate();
    peeker = null;
    tableBox.hidden = true;
    source = null;
  }

  // A list is checked at once; a table first shows its header's fields.
  async function choose(chosen) {
    const name = chosen.file ? chosen.file.name : "";
    const bytes = chosen.file
      ? new Uint8Array(await chosen.file.slice(0, PEEK).arrayBuffer())
      : new TextEncoder().encode(chosen.text.slice(0, PEEK));
    const whole = chosen.file ? chosen.file.size <= PEEK : chosen.text.length <= PEEK;
    const [table, guessed] = lookAt(bytes, name, whole);
    if (!headerSetByUser) hasHeader.checked = table;
    if (!hasHeader.checked) {
      lines(chosen);
      return;
    }
    stop();
    results.hidden = true;
    last = null;
    source = chosen;
    delimiter.value = guessed === "\t" ? "tab" : guessed;
    readHeader();
  }

  function lines(chosen) {
    if (chosen.file) begin({ kind: "file", file: chosen.file }, chosen.file.name);
    else begin({ kind: "text", text: chosen.text }, "the pasted lines");
  }

  const delimiterOf = () => (delimiter.value === "tab" ? "\t" : delimiter.value);

  // The header's fields, read in a worker with the tool's table reader.
  function readHeader() {
    if (peeker !== null) peeker.terminate();
    const what = source.file ? source.file.name : "the pasted table";
    status.textContent = `Reading the header of ${what}…`;
    peeker = new Worker(new URL("./worker.js", import.meta.url), { type: "module" });
    const job = { kind: "table-header", ...source, delimiter: delimiterOf() };
    peeker.onmessage = ({ data }) => {
      if (data.kind === "ready") {
        peeker.postMessage(job);
      } else if (data.kind === "header") {
        peeker.terminate();
        peeker = null;
        showHeader(data, what);
      } else if (data.kind === "error") {
        status.textContent = `The table could not be read: ${data.message}`;
      }
    };
  }

  function showHeader(data, what) {
    header = data.names;
    tableBox.hidden = false;
    if (data.message !== "") {
      $("table-about").textContent = data.message;
      status.textContent = `${what}: ${data.message}`;
    } else if (header.length === 0) {
      $("table-about").textContent = "The table is empty: it has no header row.";
      status.textContent = `${what} is empty: it has no header row.`;
    } else {
      const count = `${header.length.toLocaleString("en")} ${header.length === 1 ? "field" : "fields"}`;
      const offered = header.length > OFFERED ? ` (the first ${OFFERED.toLocaleString("en")} are offered)` : "";
      $("table-about").textContent = `${what}: a header of ${count}${offered}. Choose the column to check and its type.`;
      status.textContent = `${what} reads as a table with ${count}: choose the column to check.`;
    }
    const guess = (name) => {
      const lower = name.toLowerCase();
      const own = TYPES.find((row) => lower.includes(row.keyword));
      const alias = ALIASES.find(([word]) => lower.includes(word));
      return own ? own.keyword : alias ? alias[1] : "detect";
    };
    for (const id of ["column1", "column2"]) {
      const select = $(id);
      select.replaceChildren(...header.slice(0, OFFERED).map((name, i) =>
        new Option(`${i + 1}: ${name === "" ? "(no name)" : name}`, String(i))));
    }
    // The first field whose name says a type, else the first.
    let first = header.slice(0, OFFERED).findIndex((name) => guess(name) !== "detect");
    if (first === -1) first = 0;
    $("column1").value = String(first);
    $("column1-type").value = header.length > 0 ? guess(header[first]) : "detect";
    $("column2").value = String(Math.min(first + 1, Math.max(Math.min(header.length, OFFERED) - 1, 0)));
    $("column2-type").value = header.length > 1 ? guess(header[Number($("column2").value)]) : "detect";
    $("check-table").disabled = header.length === 0 || data.message !== "";
    $("column1").focus();
  }

  function checkTable() {
    if (source === null || header.length === 0) return;
    const specs = [{ field: Number($("column1").value), type: $("column1-type").value }];
    if (secondColumn.checked) specs.push({ field: Number($("column2").value), type: $("column2-type").value });
    const what = source.file ? source.file.name : "the pasted table";
    begin({ kind: "table", ...source, delimiter: delimiterOf(), specs }, what);
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    choose({ text: text.value });
  });
  fileInput.addEventListener("change", () => {
    if (fileInput.files.length > 0) choose({ file: fileInput.files[0] });
    fileInput.value = "";
  });
  // A pasted table that is changed is read again when it is checked.
  text.addEventListener("input", () => {
    if (source !== null && source.text !== undefined) hideTable();
  });
  hasHeader.addEventListener("change", () => {
    headerSetByUser = true;
    if (!hasHeader.checked) hideTable();
  });
  delimiter.addEventListener("change", () => {
    if (source !== null) readHeader();
  });
  secondColumn.addEventListener("change", () => {
    $("second-box").hidden = !secondColumn.checked;
  });
  $("check-table").addEventListener("click", checkTable);
  $("as-lines").addEventListener("click", () => {
    if (source === null) return;
    hasHeader.checked = false;
    headerSetByUser = true;
    lines(source);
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
    choose({ file: event.dataTransfer.files[0] });
  });
  // A file dropped elsewhere is not opened in place of the page.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.preventDefault());
}
