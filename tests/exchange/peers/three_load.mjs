// Loads OBJ, STL, PLY, glTF and GLB files with three.js's loaders under node. Usage: node three_load.mjs FILE...
// Prints one JSON line per file: {"file", "triangles", "min", "max"} in the file's own axes.
import { readFileSync } from "node:fs";
import { fileURLToPath, pathToFileURL } from "node:url";
import * as THREE from "three";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";
import { OBJLoader } from "three/examples/jsm/loaders/OBJLoader.js";
import { PLYLoader } from "three/examples/jsm/loaders/PLYLoader.js";
import { STLLoader } from "three/examples/jsm/loaders/STLLoader.js";

// Browser objects the loaders use: progress events, and fetching external buffers, which
// under node reads file URLs from disk.
globalThis.ProgressEvent ??= class ProgressEvent extends Event {
  constructor(type, init = {}) {
    super(type);
    Object.assign(this, init);
  }
};
globalThis.fetch = async (request) => {
  const url = typeof request === "string" ? request : request.url;
  return new Response(readFileSync(fileURLToPath(url)));
};

function measure(root) {
  root.updateMatrixWorld(true);
  let triangles = 0;
  const box = new THREE.Box3();
  root.traverse((o) => {
    if (!o.isMesh) return;
    const g = o.geometry;
    triangles += (g.index ? g.index.count : g.attributes.position.count) / 3;
    box.expandByObject(o);
  });
  return { triangles, min: box.min.toArray(), max: box.max.toArray() };
}

for (const file of process.argv.slice(2)) {
  let root;
  const low = file.toLowerCase();
  if (low.endsWith(".obj")) {
    root = new OBJLoader().parse(readFileSync(file, "utf8"));
  } else if (low.endsWith(".stl") || low.endsWith(".ply")) {
    // Both loaders give one geometry; PLY's is indexed, STL's three corners per triangle.
    const data = readFileSync(file);
    const buffer = data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength);
    const loader = low.endsWith(".stl") ? new STLLoader() : new PLYLoader();
    root = new THREE.Mesh(loader.parse(buffer));
  } else {
    const data = readFileSync(file);
    const buffer = data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength);
    const base = pathToFileURL(file).href.replace(/[^/]*$/, "");
    const gltf = await new Promise((resolve, reject) =>
      new GLTFLoader().parse(buffer, base, resolve, reject));
    root = gltf.scene;
  }
  console.log(JSON.stringify({ file, ...measure(root) }));
}
