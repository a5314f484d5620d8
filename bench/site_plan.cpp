// Site plan operations at city sizes: chaining 20,000 linework segments, merging 10,000
// masses, ring simplicity on 100,000 points, draping 100,000 vertices on 1,000,000 triangles
// and on 1,000 nodes, flattening 100,000 nodes, a convex crop and edge division.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/support/once.h"
#include "core/document/document.h"
#include "core/edit/crop_boundary.h"
#include "core/geometry/plan_predicates.h"
#include "core/mesh/mesh.h"
#include "generators/edge_grid.h"
#include "generators/flatten_nodes.h"
#include "generators/massing.h"
#include "generators/merge_buildings.h"
#include "generators/site_linework.h"
#include "generators/vertex_landing.h"

namespace {

using namespace zelkor;

// A street grid of n x n blocks: 2 n (n + 1) segments.
std::vector<LineworkSegment> block_grid(int n) {
    std::vector<LineworkSegment> s;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j < n; ++j) {
            // a is the position of the i-th street line and b the start of the j-th block along
            // it, so each pass adds one vertical and one horizontal piece. Multiples of ten this
            // small are exact in float, so b + 10 equals the next piece's start exactly and the
            // shared corners need no tolerance to match.
            const float a = static_cast<float>(i) * 10.0f, b = static_cast<float>(j) * 10.0f;
            s.push_back({{a, b}, {a, b + 10.0f}});
            s.push_back({{b, a}, {b + 10.0f, a}});
        }
    }
    return s;
}

void BM_ChainLinework(benchmark::State& state) {
    // 20,200 segments (fewer in the single checking run, as the scenes below)
    const std::vector<LineworkSegment> segs = block_grid(bench::scene_size(100, 20));
    ChainOptions o;
    // The limit follows the scene: 20,200 segments for n = 100, 840 for n = 20.
    o.max_segments = segs.size();
    // Declared outside the loop so that the counters can read the last pass's result.
    LineworkChainResult r;
    for (auto _ : state) {
        r = chain_linework_to_rings(segs, o);
        if (!r.ok) state.SkipWithError(r.message);
    }
    state.counters["segments"] = double(segs.size());
    state.counters["rings"] = double(r.rings.size());
}
BENCHMARK(BM_ChainLinework)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MergeBuildings(benchmark::State& state) {
    std::vector<BuildingFootprint> fps;
    const int blocks = bench::scene_size(100, 20);
    for (int i = 0; i < blocks; ++i) {
        for (int j = 0; j < blocks; ++j) {
            BuildingFootprint f;
            const float x = static_cast<float>(i) * 10.0f, y = static_cast<float>(j) * 10.0f;
            f.outer = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
            // Heights cycle through 3, 4 and 5 along i + j, so two blocks sharing a wall always
            // differ in height, by 1 or by 2.
            f.height = 3.0f + static_cast<float>((i + j) % 3);
            fps.push_back(std::move(f));
        }
    }
    Mesh base;
    MassingOptions mo;
    mo.link_shared_edges = false;
    // An error set before the loop keeps its body from running, so r then stays at its defaults.
    if (!generate_buildings(base, fps, mo).ok) state.SkipWithError("massing failed");
    MergeBuildingsResult r;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs the unmerged masses again, so it works on a new copy, made while the
        // clock is stopped.
        Mesh mesh(base);
        state.ResumeTiming();
        r = merge_solid_buildings(mesh, {});
    }
    state.counters["masses"] = double(fps.size());
    state.counters["partial_overlaps"] = double(r.partial_overlaps);
}
BENCHMARK(BM_MergeBuildings)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RingIsSimple(benchmark::State& state) {
    std::vector<Vec2> ring;
    const int n = static_cast<int>(state.range(0));
    for (int k = 0; k < n; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
        // The radius stays between 995 and 1005 while the angle only grows, so the ring goes once
        // round the origin without crossing itself. At 100,000 points neighbours are still about
        // 0.06 apart, far more than the 1e-4 tolerance passed below.
        const float r = 1000.0f + 5.0f * std::sin(50.0f * a);
        ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (auto _ : state) benchmark::DoNotOptimize(ring_is_simple_2d(ring, 1e-4f));
    // Complexity() fits the growth curve from this size, so it has to be the point count of the
    // run.
    state.SetComplexityN(n);
}
BENCHMARK(BM_RingIsSimple)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A terrain of 2 x side x side triangles over [0, side]^2.
Mesh triangle_terrain(int side) {
    Mesh m;
    for (int j = 0; j <= side; ++j) {
        for (int i = 0; i <= side; ++i) {
            // Vertices go in row by row, so (i, j) has index j * (side + 1) + i; the triangles
            // below rely on this order.
            m.add_vertex({float(i), float(j), 0.1f * std::sin(0.05f * float(i + j))});
        }
    }
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            // a is the cell's lower left corner and a + side + 2 the one diagonally opposite. With
            // side = 10, cell (2, 3) gives a = 35 and the triangles 35, 36, 47 and 35, 47, 46,
            // both counter-clockwise seen from above.
            const std::uint32_t a = j * (side + 1) + i;
            m.add_triangle(a, a + 1, a + side + 2);
            m.add_triangle(a, a + side + 2, a + side + 1);
        }
    }
    return m;
}

Mesh points_above(int count, float extent) {
    Mesh m;
    // Rounded down, so a count that is not a square spills into further rows beyond the extent:
    // 100,000 points give row = 316, and the last 144 get y = extent * 316.5 / 316.
    const int row = static_cast<int>(std::sqrt(double(count)));
    for (int k = 0; k < count; ++k) {
        m.add_vertex({extent * (float(k % row) + 0.5f) / float(row),
                      extent * (float(k / row) + 0.5f) / float(row), 50.0f});
    }
    return m;
}

void BM_DrapeOnTarget(benchmark::State& state) {
    const int side = bench::scene_size(707, 71);  // about 1,000,000 triangles
    Mesh target = triangle_terrain(side);
    const Mesh base = points_above(bench::scene_size(100000, 1000), float(side));
    // Every vertex is selected: the ids are simply 0 to size - 1.
    std::vector<std::uint32_t> ids(base.vertices().size());
    for (std::uint32_t k = 0; k < ids.size(); ++k) ids[k] = k;
    DrapeResult r;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(base);
        state.ResumeTiming();
        r = land_on_target(mesh, ids, target, {});
    }
    state.counters["moved"] = double(r.moved);
}
BENCHMARK(BM_DrapeOnTarget)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DrapeOnNodes(benchmark::State& state) {
    Document doc;
    for (int i = 0, n = bench::scene_size(1000, 40); i < n; ++i) {
        SceneNodePtr node = make_scene_node();
        // Tiles 10 wide, 40 to a row, lie edge to edge. A thousand of them cover 400 x 250, while
        // the points span about 250 x 250, so 25 of the 40 columns lie under them.
        node->transform = Mat4::translation({float(i % 40) * 10.0f, float(i / 40) * 10.0f, 0});
        node->mesh = triangle_terrain(10);
        doc.root()->children.push_back(std::move(node));
    }
    const Mesh base = points_above(bench::scene_size(100000, 1000), 250.0f);
    std::vector<std::uint32_t> ids(base.vertices().size());
    for (std::uint32_t k = 0; k < ids.size(); ++k) ids[k] = k;
    DrapeResult r;
    for (auto _ : state) {
        state.PauseTiming();
        // The points live in the document's own mesh, which is also part of the scene passed to
        // the call. It is refilled before each pass because landing moves them.
        doc.model_mesh() = Mesh(base);
        state.ResumeTiming();
        r = land_on_visible_geometry(doc.model_mesh(), ids, doc, {});
    }
    state.counters["moved"] = double(r.moved);
}
BENCHMARK(BM_DrapeOnNodes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FlattenNodes(benchmark::State& state) {
    Document doc;
    std::vector<SceneNode*> nodes;
    for (int i = 0, n = bench::scene_size(100000, 1000); i < n; ++i) {
        SceneNodePtr node = make_scene_node();
        node->transform = Mat4::translation({0, 0, float(i % 7)});
        node->mesh.add_vertex({float(i), 0, 1});
        // The raw pointer is taken before the move below empties node; the document keeps the
        // nodes alive while the list is used.
        nodes.push_back(node.get());
        doc.root()->children.push_back(std::move(node));
    }
    FlattenResult r;
    // The document is flattened in place and not rebuilt, so the single iteration matters: a
    // second pass would start from nodes already flattened.
    for (auto _ : state) r = flatten_nodes_to_z(doc, nodes, {});
    state.counters["nodes"] = double(r.nodes_visited);
}
BENCHMARK(BM_FlattenNodes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ConvexCrop(benchmark::State& state) {
    // The terrain's side in cells, and the same quadrilateral scaled to it: doubling the
    // side quadruples the faces, so a linear crop takes four times as long. The 500 and 1000
    // sides show the scaling once every array is larger than the allocator keeps on its heap.
    const int n = int(state.range(0));
    const Mesh base = triangle_terrain(n);
    // At n = 707 the scale is 1. The quadrilateral covers about 41% of the plan at every size, so
    // the kept share stays the same as the terrain grows.
    const float s = float(n) / 707.0f;
    const std::vector<Vec2> boundary = {{100.5f * s, 100.5f * s}, {600.5f * s, 120.5f * s},
                                        {500.5f * s, 600.5f * s}, {90.5f * s, 500.5f * s}};
    CropResult r;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(base);
        state.ResumeTiming();
        r = crop_to_boundary(mesh, boundary, {});
    }
    state.counters["faces_before"] = double(r.faces_before);
    state.counters["faces_after"] = double(r.faces_after);
}
BENCHMARK(BM_ConvexCrop)->Arg(177)->Arg(354)->Arg(500)->Arg(707)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EdgeGridDivide(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const Mesh base = triangle_terrain(side);
    // Every horizontal edge along the bottom row, cut into four.
    std::vector<std::uint32_t> edges;
    // Stops at 100 edges: side 50 has only 50 along the bottom, while 100 and 200 both reach the
    // cap, so between those two only the mesh grows. The exact comparison with zero works because
    // the row's y is float(0).
    for (std::uint32_t e = 0; e < base.edges().size() && edges.size() < 100; ++e) {
        std::uint32_t a = 0, b = 0;
        if (base.edge_endpoints(e, a, b) && base.vertices()[a].y == 0.0f && base.vertices()[b].y == 0.0f) {
            edges.push_back(e);
        }
    }
    EdgeGridDivideResult r;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(base);
        state.ResumeTiming();
        r = divide_edges_on_grid(mesh, edges, 0.25f, 256);
    }
    // Counted on the untouched base, so this is the input size, not the number of faces after the
    // splits.
    state.counters["faces"] = double(base.count_alive_faces());
    state.counters["splits"] = double(r.splits);
}
BENCHMARK(BM_EdgeGridDivide)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
