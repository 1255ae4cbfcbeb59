// One number: the answer as it is typed. The list is list.js's.
import { check, convert, detect, types } from "./verinum.js";
import { startList } from "./list.js";

const DETECT = "detect";
const WORDS = {
  valid: "VALID",
  invalid: "INVALID",
  invalid_length: "INVALID LENGTH",
  unknown_type: "NOT VALID AS ANY KNOWN TYPE",
};
const rows = types();
const labelOf = new Map(rows.map((row) => [row.keyword, row.label]));

const typeSelect = document.getElementById("type");
const numberInput = document.getElementById("number");
const verdict = document.getElementById("verdict");
const details = document.getElementById("details");

function lengthsText(row) {
  return row.lengths.length === 0 ? "any length" : row.lengths.join(" or ") + " characters";
}

for (const row of rows) {
  const option = new Option(`${row.label} (${lengthsText(row)})`, row.keyword);
  typeSelect.append(option);
}
typeSelect.append(new Option("What is this? (find its type)", DETECT));
// A link can name a type and a number: index.html#type=isbn10&number=080442957*
function fromLink() {
  const link = new URLSearchParams(location.hash.slice(1));
  const type = link.get("type");
  if (type !== null && (labelOf.has(type) || type === DETECT)) typeSelect.value = type;
  if (link.has("number")) numberInput.value = link.get("number");
}
typeSelect.value = "isbn13";
fromLink();

function show(state, text, facts) {
  verdict.dataset.state = state;
  verdict.textContent = text;
  details.replaceChildren();
  for (const [term, value] of facts) {
    const dt = document.createElement("dt");
    dt.textContent = term;
    const dd = document.createElement("dd");
    dd.textContent = value;
    details.append(dt, dd);
  }
  details.hidden = facts.length === 0;
}

/** The number's other forms, as the tool's -to writes them. */
function forms(number, type) {
  const found = [];
  for (const row of rows) {
    const other = convert(number, type, row.keyword);
    if (other !== null && other !== number) found.push([`As ${row.label}`, other]);
  }
  return found;
}

function answer() {
  const number = numberInput.value;
  const type = typeSelect.value;
  if (number === "") {
    show("empty", "Type a number to check it.", []);
    return;
  }
  if (type === DETECT) {
    const found = detect(number);
    if (found.length === 0) {
      show("unknown_type", WORDS.unknown_type, []);
      return;
    }
    const labels = found.map((k) => labelOf.get(k)).join(", ");
    show("valid", `VALID as ${labels}`, found.flatMap((k) => forms(number, k)).filter(
      ([term], i, all) => all.findIndex(([t]) => t === term) === i));
    return;
  }
  const label = labelOf.get(type);
  const result = check(number, type);
  if (result.verdict === "checksum") {
    const body = number.slice(0, -1);
    show("checksum", `CHECK DIGIT: ${result.expected} (${label})`, [
      ["Query answer", result.expected],
      ["Whole number", body + result.expected],
      ...forms(body + result.expected, type),
    ]);
    return;
  }
  const facts = [];
  if (result.expected !== null) {
    facts.push([result.verdict === "valid" ? "Check digit" : "Expected check digit", result.expected]);
  }
  if (result.verdict === "invalid_length") {
    facts.push(["Length", `${new TextEncoder().encode(number).length}; ${label} numbers have ${lengthsText(rows.find((r) => r.keyword === type))}`]);
  }
  if (result.verdict === "valid") facts.push(...forms(number, type));
  show(result.verdict, `${WORDS[result.verdict]} (${label})`, facts);
}

numberInput.addEventListener("input", answer);
typeSelect.addEventListener("change", answer);
window.addEventListener("hashchange", () => {
  fromLink();
  answer();
});
document.getElementById("one").addEventListener("submit", (event) => event.preventDefault());
answer();
startList();
document.documentElement.dataset.ready = String(performance.now());
