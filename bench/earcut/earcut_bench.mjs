// Times the ear-clipping peer on the inputs of bench_polygon_triangulate, so that the two can be
// compared as ratios in one sitting on the same machine:
//
//   cd bench/earcut && npm ci && node --expose-gc earcut_bench.mjs [ROUNDS]
//
// Inputs, built as the C++ benchmark builds them: the wavy ring of 5,000 corners with 0, 10 and
// 50 holes of 10 corners, the noisy star of 5,000 corners with 50 square holes, and the polygons
// of tests/data/polygons. Each figure is the median wall time of ROUNDS timed calls (default 21)
// after 30 untimed ones (the JIT's steady state), garbage collected outside the clock.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import earcut, { deviation } from 'earcut';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.argv[2] ?? 21);
const f32 = Math.fround;

// Flat coordinates and hole starts from a list of rings, the outer ring first.
function flatten(rings) {
  const coords = [];
  const holes = [];
  rings.forEach((ring, k) => {
    if (k > 0) holes.push(coords.length / 2);
    for (const [x, y] of ring) coords.push(x, y);
  });
  return { coords, holes };
}

// The wavy ring with holes on a jittered grid (make_face of the C++ benchmark), in 32-bit floats.
function wavyFace(holes) {
  const holeN = 10;
  const outerN = 5000 - holes * holeN;
  const outer = [];
  for (let i = 0; i < outerN; ++i) {
    const a = (2 * Math.PI * i) / outerN;
    const r = 100 + 3 * Math.sin(a * 37) + (i % 2 ? 0.4 : 0);
    outer.push([f32(r * Math.cos(a)), f32(r * Math.sin(a))]);
  }
  const rings = [outer];
  const side = Math.ceil(Math.sqrt(holes));
  let made = 0;
  for (let gy = 0; gy < side && made < holes; ++gy) {
    for (let gx = 0; gx < side && made < holes; ++gx, ++made) {
      const cx = -50 + (100 * (gx + 0.5)) / side + 0.37 * ((gx * 7 + gy * 3) % 5);
      const cy = -50 + (100 * (gy + 0.5)) / side + 0.29 * ((gx * 5 + gy * 11) % 7);
      const ring = [];
      for (let k = 0; k < holeN; ++k) {
        const a = (2 * Math.PI * k) / holeN;
        const r = 3 + (k % 3 ? 0 : 0.8);
        ring.push([f32(cx + r * Math.cos(a)), f32(cy + r * Math.sin(a))]);
      }
      rings.push(ring);
    }
  }
  return rings;
}

// The noisy star with 50 square holes of the shared performance anchors (same generator, same
// seed, coordinates rounded to 6 decimals as its text file holds them).
function noisyStar() {
  let s = 20240601n;
  const mask = (1n << 64n) - 1n;
  const next01 = () => {
    s = (s * 6364136223846793005n + 1442695040888963407n) & mask;
    return Number(s >> 11n) * (1 / 9007199254740992);
  };
  const round6 = (v) => Number(v.toFixed(6));
  const outer = [];
  for (let k = 0; k < 5000; ++k) {
    const th = (2 * Math.PI * k) / 5000;
    const r = 100 * (1 + 0.25 * Math.cos(12 * th) + 0.02 * (next01() - 0.5));
    outer.push([round6(r * Math.cos(th)), round6(r * Math.sin(th))]);
  }
  const cells = [];
  for (let a = 0; a < 10; ++a) {
    for (let b = 0; b < 10; ++b) {
      const cx = -49.5 + 11 * a;
      const cy = -49.5 + 11 * b;
      cells.push({ d: cx * cx + cy * cy, a, b });
    }
  }
  cells.sort((p, q) => p.d - q.d); // stable, as the generator's stable_sort
  const rings = [outer];
  for (let h = 0; h < 50; ++h) {
    const cx = -49.5 + 11 * cells[h].a + 4 * (next01() - 0.5);
    const cy = -49.5 + 11 * cells[h].b + 4 * (next01() - 0.5);
    const q = 2;
    rings.push([
      [cx - q, cy - q], [cx - q, cy + q], [cx + q, cy + q], [cx + q, cy - q],
    ].map(([x, y]) => [round6(x), round6(y)]));
  }
  return rings;
}

const inputs = [
  ['wavy_5000_holes_0', wavyFace(0)],
  ['wavy_5000_holes_10', wavyFace(10)],
  ['wavy_5000_holes_50', wavyFace(50)],
  ['star_5000_holes_50', noisyStar()],
];
for (const name of ['water', 'touching-holes3', 'touching-holes5', 'touching-holes6', 'issue147',
  'self-tangent-4', 'water-huge', 'water-huge2', 'bad-hole', 'touching-holes',
  'hole-touching-outer', 'touching4', 'shared-points']) {
  const path = join(here, '..', '..', 'tests', 'data', 'polygons', `${name}.json`);
  inputs.push([name, JSON.parse(readFileSync(path, 'utf8'))]);
}

console.log('input                 corners  holes  triangles  deviation   median ms   min ms');
for (const [name, rings] of inputs) {
  const { coords, holes } = flatten(rings);
  let triangles = [];
  const times = [];
  for (let run = 0; run < 30 + rounds; ++run) {
    globalThis.gc?.();
    const t0 = process.hrtime.bigint();
    triangles = earcut(coords, holes, 2);
    const t1 = process.hrtime.bigint();
    if (run >= 30) times.push(Number(t1 - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  const dev = deviation(coords, holes, 2, triangles);
  console.log(`${name.padEnd(20)} ${String(coords.length / 2).padStart(8)} ` +
    `${String(holes.length).padStart(6)} ${String(triangles.length / 3).padStart(10)} ` +
    `${dev.toExponential(2).padStart(10)} ${times[times.length >> 1].toFixed(3).padStart(11)} ` +
    `${times[0].toFixed(3).padStart(8)}`);
}
