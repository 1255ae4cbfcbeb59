// Writes the engine module: the template with the WebAssembly binary put in
// as base64, so that one file loads in Node and in a browser alike.
// Usage: node embed.mjs TEMPLATE WASM OUT
import { readFileSync, writeFileSync } from "node:fs";

const [template, wasm, out] = process.argv.slice(2);
const text = readFileSync(template, "utf8");
if (!text.includes("@WASM_BASE64@")) throw new Error(`${template} has no @WASM_BASE64@`);
writeFileSync(out, text.replace("@WASM_BASE64@", readFileSync(wasm).toString("base64")));
