// node dwg_libredwg_probe.mjs FILE: reads the DWG file with libredwg-web and prints
// ZELKOR_DWG <entity types with counts, sorted, TYPE=N joined by commas> <sum of every LINE
// coordinate> <block names, sorted, joined by commas> <INSUNITS> <the class list's DXF names in
// class-number order, joined by commas, or - when it has none>
// for the entities outside user blocks.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const main = require.resolve("@mlightcad/libredwg-web");
const { LibreDwg, Dwg_File_Type } = await import(join(dirname(main), "libredwg-web.js"));
const libredwg = await LibreDwg.create(join(dirname(main), "..", "wasm") + "/");
const dwg = libredwg.dwg_read_data(readFileSync(process.argv[2]), Dwg_File_Type.DWG);
if (!dwg) {
  console.log("ZELKOR_DWG_FAILED");
  process.exit(1);
}
const db = libredwg.convert(dwg);
const counts = {};
let sum = 0;
for (const e of db.entities) {
  counts[e.type] = (counts[e.type] || 0) + 1;
  if (e.type === "LINE") {
    for (const p of [e.startPoint, e.endPoint]) sum += p.x + p.y + p.z;
  }
}
const types = Object.keys(counts).sort().map((t) => `${t}=${counts[t]}`).join(",");
const blocks = (db.tables?.BLOCK_RECORD?.entries || []).map((b) => b.name).sort().join(",");
const units = db.header?.INSUNITS ?? -1;
const classes = (db.classes || []).map((c) => c.dxfName).join(",") || "-";
libredwg.dwg_free(dwg);
console.log("ZELKOR_DWG", types, sum, blocks, units, classes);
