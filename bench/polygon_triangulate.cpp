// Triangulation of a large face: a wavy outer ring with many small holes (5,000 corners with
// 50 holes), the noisy star with 50 square holes of the shared performance anchors, a plain
// concave ring without holes for the ear scan alone, and the real polygons of
// tests/data/polygons. bench/earcut/earcut_bench.mjs times the ear-clipping peer on the same
// inputs, for ratios taken in one sitting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/foundation/json.h"
#include "core/geometry/polygon2d.h"

namespace {

using zelkor::Vec2;

// Outer ring of outer_n corners on a wavy circle of radius 100, and holes of hole_n corners
// on a jittered grid inside it.
void make_face(int outer_n, int holes, int hole_n, std::vector<Vec2>& outer,
               std::vector<std::vector<Vec2>>& hole_rings) {
    // Both outputs are emptied first, so rings left by an earlier call can't mix with the new
    // ones.
    outer.clear();
    hole_rings.clear();
    for (int i = 0; i < outer_n; ++i) {
        const double a = 2.0 * M_PI * i / outer_n;
        // The radius ripples 37 times around the circle by up to 3, and odd corners sit 0.4
        // further out, so the ring is a fine zigzag that never comes closer than 97 to the centre.
        const double r = 100.0 + 3.0 * std::sin(a * 37.0) + ((i % 2) ? 0.4 : 0.0);
        outer.push_back(
            Vec2{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    // The smallest square grid with room for every hole: 10 holes give 4 x 4, 50 give 8 x 8. With
    // no holes the side is 0 and the loops don't run, so a hole_n of 0 is fine.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
    int made = 0;
    for (int gy = 0; gy < side && made < holes; ++gy) {
        for (int gx = 0; gx < side && made < holes; ++gx, ++made) {
            // Cell centres plus a repeatable shift of at most 1.48 in x and 1.74 in y. At 8 x 8
            // the cells are 12.5 apart and a hole reaches at most 3.8 from its centre, so holes
            // can't touch each other or the outer ring.
            const double cx = -50.0 + 100.0 * (gx + 0.5) / side + 0.37 * ((gx * 7 + gy * 3) % 5);
            const double cy = -50.0 + 100.0 * (gy + 0.5) / side + 0.29 * ((gx * 5 + gy * 11) % 7);
            std::vector<Vec2> ring;
            for (int k = 0; k < hole_n; ++k) {
                const double a = 2.0 * M_PI * k / hole_n;
                const double r = 3.0 + ((k % 3) ? 0.0 : 0.8);
                ring.push_back(Vec2{static_cast<float>(cx + r * std::cos(a)),
                                    static_cast<float>(cy + r * std::sin(a))});
            }
            hole_rings.push_back(std::move(ring));
        }
    }
}

// Shoelace sum over the edges from j to i, where j starts at the last corner to close the ring.
// The absolute value makes the winding irrelevant, so outer rings, holes and triangles can all be
// measured with it.
double ring_area(const std::vector<Vec2>& ring) {
    double twice = 0.0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        twice +=
            static_cast<double>(ring[j].x) * ring[i].y - static_cast<double>(ring[i].x) * ring[j].y;
    }
    return std::fabs(twice) / 2.0;
}

// Times the triangulation; its counters are the triangles and their area deviation (the
// polygon's area, outer less holes, against the triangles' sum, over the polygon's), the
// figure the peer's benchmark prints too.
void time_triangulation(benchmark::State& state, const std::vector<Vec2>& outer,
                        const std::vector<std::vector<Vec2>>& holes) {
    // Declared outside the timed loop because the counters below are worked out from the last
    // iteration's triangles.
    std::vector<zelkor::TriangleIndices> tris;
    for (auto _ : state) {
        tris = zelkor::triangulate_with_holes(outer, holes);
        benchmark::DoNotOptimize(tris.data());
    }
    // Triangle indices are looked up in the outer corners followed by each hole in order. With
    // 4,500 outer corners and holes of 10, the second hole starts at index 4510.
    std::vector<Vec2> points = outer;
    double polygon = ring_area(outer);
    for (const auto& hole : holes) {
        points.insert(points.end(), hole.begin(), hole.end());
        polygon -= ring_area(hole);
    }
    double covered = 0.0;
    for (const zelkor::TriangleIndices& t : tris)
        covered += ring_area({points[t.a], points[t.b], points[t.c]});
    state.counters["triangles"] = static_cast<double>(tris.size());
    // If the holes leave no area, the deviation is reported as 0 rather than divided by zero.
    state.counters["deviation"] = polygon > 0.0 ? std::fabs(polygon - covered) / polygon : 0.0;
}

void BM_TriangulateWithHoles(benchmark::State& state) {
    const int holes = static_cast<int>(state.range(0));
    const int hole_n = 10;
    // Hole corners are taken out of the outer ring to keep the total at 5,000: 50 holes leave
    // 4,500 outer corners. Times for different hole counts then compare inputs of equal size.
    const int outer_n = 5000 - holes * hole_n;
    std::vector<Vec2> outer;
    std::vector<std::vector<Vec2>> hole_rings;
    make_face(outer_n, holes, hole_n, outer, hole_rings);
    time_triangulation(state, outer, hole_rings);
    state.counters["corners"] = 5000;
}
BENCHMARK(BM_TriangulateWithHoles)->Arg(0)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The noisy 5,000-corner star (counter-clockwise) with 50 square 4 x 4 holes (clockwise) of the
// shared performance anchors: same generator and seed, coordinates rounded to six decimals as
// its text file holds them.
void make_star(std::vector<Vec2>& outer, std::vector<std::vector<Vec2>>& holes) {
    uint64_t s = 20240601u;
    auto next01 = [&] {
        // The multiplication relies on unsigned wraparound. The top 53 bits, divided by 2^53, then
        // give a double in [0, 1).
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    };
    auto round6 = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", v);
        return static_cast<float>(std::strtod(text, nullptr));
    };
    outer.clear();
    holes.clear();
    for (int k = 0; k < 5000; ++k) {
        const double th = 2.0 * M_PI * k / 5000;
        // Twelve lobes between radius 75 and 125, with noise of up to 1 either way. Each corner
        // takes one draw, and the holes continue the same sequence, so an added or reordered draw
        // changes all later coordinates.
        const double r = 100.0 * (1.0 + 0.25 * std::cos(12.0 * th) + 0.02 * (next01() - 0.5));
        outer.push_back(Vec2{round6(r * std::cos(th)), round6(r * std::sin(th))});
    }
    struct Cell {
        double d;
        int a, b;
    };
    std::vector<Cell> cells;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            const double cx = -49.5 + 11.0 * a, cy = -49.5 + 11.0 * b;
            cells.push_back({cx * cx + cy * cy, a, b});
        }
    }
    // The sort must be stable because the cut at 50 falls inside a tie: 44 cells are nearer, and 6
    // of the 8 cells at squared distance 1754.5 are taken. Creation order decides which.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& p, const Cell& q) { return p.d < q.d; });
    for (int h = 0; h < 50; ++h) {
        // The shift is at most 2 and the half side is 2, so a hole stays within 4 of its cell
        // centre. With centres 11 apart, neighbours keep a gap of at least 3. The x draw must come
        // before the y draw.
        const double cx = -49.5 + 11.0 * cells[h].a + 4.0 * (next01() - 0.5);
        const double cy = -49.5 + 11.0 * cells[h].b + 4.0 * (next01() - 0.5);
        holes.push_back({{round6(cx - 2), round6(cy - 2)},
                         {round6(cx - 2), round6(cy + 2)},
                         {round6(cx + 2), round6(cy + 2)},
                         {round6(cx + 2), round6(cy - 2)}});
    }
}

void BM_TriangulateStarWithHoles(benchmark::State& state) {
    std::vector<Vec2> outer;
    std::vector<std::vector<Vec2>> holes;
    make_star(outer, holes);
    time_triangulation(state, outer, holes);
}
BENCHMARK(BM_TriangulateStarWithHoles)->Unit(benchmark::kMillisecond);

// Each name is both the file's base name and the benchmark's label. The benchmark argument is the
// position here, so inserting a name renumbers those after it.
const char* const kFixtures[] = {
    "water",        "touching-holes3", "touching-holes5",     "touching-holes6",
    "issue147",     "self-tangent-4",  "water-huge",          "water-huge2",
    "bad-hole",     "touching-holes",  "hole-touching-outer", "touching4",
    "shared-points"};

void BM_TriangulateFixture(benchmark::State& state) {
    const std::string name = kFixtures[state.range(0)];
    state.SetLabel(name);
    std::ifstream in(std::string(ZELKOR_SOURCE_DIR) + "/tests/data/polygons/" + name + ".json",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    zelkor::JsonValue value;
    // The check for an empty list also protects rings[0] below. Returning before the timing loop
    // is allowed once the error is set.
    if (!zelkor::json_parse(text.str(), value) || value.items.empty()) {
        state.SkipWithError("cannot read the polygon");
        return;
    }
    std::vector<std::vector<Vec2>> rings;
    for (const zelkor::JsonValue& ring : value.items) {
        rings.emplace_back();
        for (const zelkor::JsonValue& point : ring.items) {
            rings.back().push_back({static_cast<float>(point.items.at(0).number),
                                    static_cast<float>(point.items.at(1).number)});
        }
    }
    // The first ring in the file is the outer one, and any others are holes.
    const std::vector<Vec2> outer = rings[0];
    const std::vector<std::vector<Vec2>> holes(rings.begin() + 1, rings.end());
    time_triangulation(state, outer, holes);
}
BENCHMARK(BM_TriangulateFixture)
    ->DenseRange(0, static_cast<int>(std::size(kFixtures)) - 1)
    ->Unit(benchmark::kMillisecond);

void BM_TriangulateConcaveRing(benchmark::State& state) {
    std::vector<Vec2> outer;
    std::vector<std::vector<Vec2>> none;
    make_face(static_cast<int>(state.range(0)), 0, 0, outer, none);
    for (auto _ : state) {
        const auto tris = zelkor::triangulate_with_holes(outer, {});
        benchmark::DoNotOptimize(tris.data());
    }
    state.SetComplexityN(state.range(0));
}
// Range adds powers of 4 between its two ends, so the sizes are 1250, 4096, 16384 and 20000.
BENCHMARK(BM_TriangulateConcaveRing)
    ->RangeMultiplier(4)
    ->Range(1250, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
