// node dxf_parser_probe.mjs FILE: parses the DXF file with the dxf-parser package and prints
// ZELKOR_DXF_PARSER <LINE count> <sum of all LINE coordinates>.
import { readFileSync } from "node:fs";
import DxfParser from "dxf-parser";
const parser = new DxfParser();
const dxf = parser.parseSync(readFileSync(process.argv[2], "utf8"));
const lines = dxf.entities.filter((e) => e.type === "LINE");
let sum = 0;
for (const e of lines) for (const v of e.vertices) sum += v.x + v.y + v.z;
console.log("ZELKOR_DXF_PARSER", lines.length, sum);
