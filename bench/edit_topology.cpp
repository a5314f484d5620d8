// The local editing operations on large meshes: surface count and region over 100,000 faces
// of a million-quad grid; one dissolve on a million faces, one turn and one collapse on 10,000,
// 100,000 and 1,000,000 triangles, and twenty collapses in a row on one model; a soft move
// reaching 100,000 vertices; make planar of 100,000 faces; chamfer and round of 10,000 box
// edges; a selective weld of 100,000 listed vertices; the three local edits through their
// undoable commands on a million elements, and welded splits and collapses in a series on one
// model of a million elements, each after a walk over it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "bench/grid_fixture.h"
#include "bench/support/once.h"
#include "bench/support/open_copy.h"
#include "core/commands/local_topology_commands.h"
#include "core/edit/local_topology.h"
#include "core/edit/make_planar.h"
#include "core/edit/organise.h"
#include "core/edit/roundcorner.h"
#include "core/edit/vertex_split.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The soft grid's side (100 in the single checking run) and the side of the triangle grid
// of a million triangles (71 there).
const std::uint32_t kSide = bench::scene_size(1000u, 100u);
const std::uint32_t kMillionSide = bench::scene_size(708u, 71u);

// The linked 1000 x 1000 quad grid with every shared side soft: one surface.
const Mesh& soft_grid() {
    static const Mesh grid = [] {
        Mesh m = bench::island_quad_grid(kSide, kSide);
        m.link_shared_edges();
        auto& edges = m.edges();
        for (std::uint64_t e = 0; e < edges.size(); ++e) {
            if (m.edge_faces(static_cast<std::uint32_t>(e)).size() == 2) edges.write(e).soft = 1;
        }
        return m;
    }();
    return grid;
}

// The faces of a square block of about 100,000 quads in the grid's middle.
std::vector<std::uint32_t> middle_block() {
    std::vector<std::uint32_t> faces;
    const std::uint32_t from = kSide * 342 / 1000, to = kSide * 658 / 1000;
    for (std::uint32_t r = from; r < to; ++r) {
        for (std::uint32_t c = from; c < to; ++c) faces.push_back(r * kSide + c);
    }
    return faces;
}

// The n x n grid with every quad split along one diagonal: 2 n^2 triangles, linked. Sides 71,
// 224 and 708 give about 10,000, 100,000 and 1,000,000 triangles; each is built once.
void build_triangle_grid(Mesh& m, std::uint32_t n) {
    for (std::uint32_t r = 0; r <= n; ++r) {
        for (std::uint32_t c = 0; c <= n; ++c) m.add_vertex({float(c), float(r), 0.0f});
    }
    std::vector<std::uint32_t> ids, offsets{0}, out;
    for (std::uint32_t r = 0; r < n; ++r) {
        for (std::uint32_t c = 0; c < n; ++c) {
            const std::uint32_t a = r * (n + 1) + c;
            ids.insert(ids.end(), {a, a + 1, a + n + 2});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            ids.insert(ids.end(), {a, a + n + 2, a + n + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    m.add_faces_from_rings(ids, offsets, out);
    m.link_shared_edges();
}

const Mesh& triangle_grid(std::uint32_t n = kMillionSide) {
    static std::map<std::uint32_t, Mesh> grids;
    auto [it, fresh] = grids.try_emplace(n);
    if (fresh) {
        build_triangle_grid(it->second, n);
        // An open model keeps its spatial index (built in place: its block hashes belong to
        // this object); each copy shares it and refreshes only the blocks its edit wrote. The
        // same holds for the counts the mesh keeps once they were asked for.
        it->second.spatial_index();
        it->second.kept_alive_face_count();
        it->second.kept_naked_edge_count();
    }
    return it->second;
}

std::uint32_t edge_of_face_side(const Mesh& m, std::uint32_t face, std::size_t k) {
    return m.half_edges()[m.face_half_edges(face)[k]].edge;
}

// The edge of one diagonal in the middle of the n x n triangle grid.
std::uint32_t middle_diagonal(const Mesh& grid, std::uint32_t n) {
    const std::uint32_t face = 2 * ((n / 2) * n + n / 2);
    return edge_of_face_side(grid, face, 2);
}

void BM_CountSurfaces100k(benchmark::State& state) {
    const Mesh& m = soft_grid();
    const std::vector<std::uint32_t> faces = middle_block();
    for (auto _ : state) benchmark::DoNotOptimize(m.count_surfaces(faces));
    state.counters["faces"] = double(faces.size());
}
BENCHMARK(BM_CountSurfaces100k)->Unit(benchmark::kMillisecond);

void BM_SurfaceRegion100k(benchmark::State& state) {
    Mesh m = soft_grid();
    const std::vector<std::uint32_t> faces = middle_block();
    m.spatial_index();
    std::size_t found = 0;
    for (auto _ : state) found = m.surface_region_within(faces[faces.size() / 2], faces).size();
    state.counters["region"] = double(found);
}
BENCHMARK(BM_SurfaceRegion100k)->Unit(benchmark::kMillisecond);

// The region of a middle block of the grid, of side 100, 200, 400 and 800 faces (10,000 to
// 640,000 faces in the million): the walk should cost the block, near linearly. One walk
// before the timing builds the index's hierarchies that the walks read, so every timed walk
// (one at the largest size, dozens at the smallest) does the same work.
void BM_SurfaceRegionBlock(benchmark::State& state) {
    const auto side = std::min(static_cast<std::uint32_t>(state.range(0)), kSide);
    Mesh m = soft_grid();
    std::vector<std::uint32_t> faces;
    const std::uint32_t from = (kSide - side) / 2;
    for (std::uint32_t r = from; r < from + side; ++r) {
        for (std::uint32_t c = from; c < from + side; ++c) faces.push_back(r * kSide + c);
    }
    m.spatial_index();
    std::size_t found = m.surface_region_within(faces[faces.size() / 2], faces).size();
    for (auto _ : state) found = m.surface_region_within(faces[faces.size() / 2], faces).size();
    state.counters["region"] = double(found);
    state.SetComplexityN(static_cast<std::int64_t>(faces.size()));
}
BENCHMARK(BM_SurfaceRegionBlock)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// One edit on a fresh copy of the mesh, prepared as an open model (bench/support/open_copy.h).
template <class Edit>
void one_edit(benchmark::State& state, const Mesh& source, Edit edit) {
    bench::edit_open_copies(state, source, {}, edit);
}

void BM_DissolveOneEdge(benchmark::State& state) {
    const Mesh& grid = soft_grid();
    const std::uint32_t edge = edge_of_face_side(grid, kSide / 2 * kSide + kSide / 2, 1);
    one_edit(state, grid, [&](Mesh& m) {
        if (dissolve_edge(m, edge, 1e-4f).kind != DissolveFailure::kOk)
            state.SkipWithError("refused");
    });
}
BENCHMARK(BM_DissolveOneEdge)->Unit(benchmark::kMicrosecond)->Iterations(zelkor::bench::rounds(5));

void BM_TurnOneEdge(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const Mesh& grid = triangle_grid(n);
    const std::uint32_t edge = middle_diagonal(grid, n);
    one_edit(state, grid, [&](Mesh& m) {
        if (turn_edge(m, edge, 1e-4f).kind != TurnEdgeFailure::kOk) state.SkipWithError("refused");
    });
}
BENCHMARK(BM_TurnOneEdge)->Arg(71)->Arg(224)->Arg(708)->Unit(benchmark::kMicrosecond)->Iterations(zelkor::bench::rounds(5));

void BM_CollapseOneEdge(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const Mesh& grid = triangle_grid(n);
    const std::uint32_t edge = middle_diagonal(grid, n);
    one_edit(state, grid, [&](Mesh& m) {
        if (collapse_edge(m, edge, CollapseTarget::kMidpoint).kind != CollapseFailure::kOk) {
            state.SkipWithError("refused");
        }
    });
}
BENCHMARK(BM_CollapseOneEdge)->Arg(71)->Arg(224)->Arg(708)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

// The edge between two vertices, found by a walk over the half-edges (not timed: the ids of
// a collapse that rebuilds every face are new after each pass).
std::uint32_t edge_joining(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    const auto& hes = m.half_edges();
    for (std::uint64_t h = 0; h < hes.size(); ++h) {
        if (hes[h].alive && hes[h].vertex == a && hes[h].twin < hes.size() &&
            hes[hes[h].twin].vertex == b) {
            return hes[h].edge;
        }
    }
    return kNoId;
}

// Collapses one after another in the same million triangles, as a user edits one model:
// each pass contracts the diagonal of a cell four cells along from the last.
void BM_CollapseEdgesInOneModel(benchmark::State& state) {
    Mesh m = triangle_grid();
    const std::uint32_t n = kMillionSide;
    std::uint32_t cell = n / 2 * n + 10;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint32_t a = (cell / n) * (n + 1) + cell % n;
        const std::uint32_t edge = edge_joining(m, a, a + n + 2);
        cell += 4;
        state.ResumeTiming();
        if (collapse_edge(m, edge, CollapseTarget::kMidpoint).kind != CollapseFailure::kOk) {
            state.SkipWithError("refused");
        }
    }
}
BENCHMARK(BM_CollapseEdgesInOneModel)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(20));

void BM_SoftMoveReaching100k(benchmark::State& state) {
    Mesh m = soft_grid();
    const std::uint32_t handle = kSide / 2 * (kSide + 1) + kSide / 2;
    SoftMoveOptions options;
    // About 100,000 grid vertices within this path length (a hundredth in the checking run).
    options.radius = bench::scene_size(178.0f, 17.8f);
    std::uint64_t considered = 0;
    for (auto _ : state) {
        const SoftMoveResult r = soft_move_vertices(m, {handle}, {0, 0, 0.001f}, options);
        considered = r.considered;
    }
    state.counters["considered"] = double(considered);
}
BENCHMARK(BM_SoftMoveReaching100k)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

void BM_MakePlanar100k(benchmark::State& state) {
    Mesh wavy = soft_grid();
    for (std::uint64_t v = 0; v < wavy.vertices().size(); ++v) {
        wavy.vertices().write(v).z = 0.01f * std::sin(float(v % 977));
    }
    const std::vector<std::uint32_t> faces = middle_block();
    one_edit(state, wavy, [&](Mesh& m) { benchmark::DoNotOptimize(make_planar(m, faces, 1e-6f)); });
}
BENCHMARK(BM_MakePlanar100k)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

// Disjoint unit cubes in a row, linked; the edges chosen per cube.
Mesh cubes(std::uint32_t count) {
    Mesh m;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t v[8];
        for (int i = 0; i < 8; ++i) {
            v[i] = m.add_vertex({float(2 * k) + ((i & 1) ? 1.0f : 0.0f), (i & 2) ? 1.0f : 0.0f,
                                 (i & 4) ? 1.0f : 0.0f});
        }
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads) m.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
    }
    m.link_shared_edges();
    return m;
}

void BM_Chamfer10kBoxEdges(benchmark::State& state) {
    const Mesh boxes = cubes(bench::scene_size(834u, 84u));  // 10,008 edges (1,008 in the checking run)
    std::vector<std::uint32_t> edges;
    for (std::uint32_t e = 0; e < boxes.edges().size(); ++e) {
        if (boxes.edges()[e].alive) edges.push_back(e);
    }
    one_edit(state, boxes, [&](Mesh& m) {
        if (chamfer_edges(m, edges, 0.1f).status != BevelStatus::kOk)
            state.SkipWithError("refused");
    });
    state.counters["edges"] = double(edges.size());
}
BENCHMARK(BM_Chamfer10kBoxEdges)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

void BM_Round10kBoxEdges(benchmark::State& state) {
    const Mesh boxes = cubes(bench::scene_size(2500u, 250u));  // four vertical edges each
    std::vector<std::uint32_t> edges;
    for (std::uint32_t e = 0; e < boxes.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (boxes.edges()[e].alive && boxes.edge_endpoints(e, a, b) &&
            boxes.vertices()[a].x == boxes.vertices()[b].x &&
            boxes.vertices()[a].y == boxes.vertices()[b].y) {
            edges.push_back(e);
        }
    }
    one_edit(state, boxes, [&](Mesh& m) {
        if (round_edges(m, edges, 0.1f, 8).status != BevelStatus::kOk)
            state.SkipWithError("refused");
    });
    state.counters["edges"] = double(edges.size());
}
BENCHMARK(BM_Round10kBoxEdges)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

void BM_WeldSelected100k(benchmark::State& state) {
    // 50,000 pairs of points 2e-5 apart on a lattice 0.01 wide, listed in full.
    Mesh cloud;
    std::vector<std::uint32_t> listed;
    for (std::uint32_t i = 0, n = bench::scene_size(50000u, 5000u); i < n; ++i) {
        const Vec3 p{float(i % 250) * 0.01f, float(i / 250) * 0.01f, 0.0f};
        listed.push_back(cloud.add_vertex(p));
        listed.push_back(cloud.add_vertex(p + Vec3{2e-5f, 0.0f, 0.0f}));
    }
    std::uint64_t merged = 0;
    one_edit(state, cloud,
             [&](Mesh& m) { merged = weld_selected_vertices(m, listed, 1e-4f).merged; });
    state.counters["merged"] = double(merged);
}
BENCHMARK(BM_WeldSelected100k)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));

// The linked 1000 x 1000 quad grid as an open model keeps it, with its spatial index and its
// counts (built in place, as the triangle grids are).
const Mesh& linked_quad_grid() {
    static Mesh grid;
    static const bool built = [] {
        grid = bench::island_quad_grid(kSide, kSide);
        grid.link_shared_edges();
        grid.spatial_index();
        grid.kept_alive_face_count();
        grid.kept_naked_edge_count();
        return true;
    }();
    (void)built;
    return grid;
}

// The three local edits as the window's menu and the console run them, each through its
// undoable command (the edit and what its undo keeps; dropping the command is not timed): 0 the
// welded split of an inner edge in the middle of the million-quad grid, 1 the collapse and 2
// the turn of a middle diagonal of the grid of a million triangles.
void BM_LocalEditCommandOnAMillion(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const Mesh& grid = which == 0 ? linked_quad_grid() : triangle_grid();
    const std::uint32_t edge = which == 0
                                   ? edge_of_face_side(grid, kSide / 2 * kSide + kSide / 2, 1)
                                   : middle_diagonal(grid, kMillionSide);
    bench::edit_open_copies(state, grid, {}, [&](Mesh& m) {
        std::unique_ptr<Command> command;
        if (which == 0) {
            command = std::make_unique<SplitEdgeWeldedCommand>(&m, edge, 0.5f);
        } else if (which == 1) {
            command = std::make_unique<CollapseEdgeCommand>(&m, edge, 0);
        } else {
            command = std::make_unique<TurnEdgeCommand>(&m, edge, 1e-4f);
        }
        command->redo();
        if (command->is_noop()) state.SkipWithError("refused");
        state.PauseTiming();
        command.reset();
        state.ResumeTiming();
    });
}
BENCHMARK(BM_LocalEditCommandOnAMillion)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(zelkor::bench::rounds(5));

// A read of every face's ring with its corners' positions, as a redraw or a save reads the
// model between two edits: it changes nothing, and it leaves the processor's caches holding
// other parts of the model than the next edit's neighbourhood.
float walk_over(const Mesh& m) {
    float sum = 0.0f;
    std::vector<std::uint32_t> ring;
    for (std::uint64_t f = 0; f < m.faces().size(); ++f) {
        m.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        for (std::uint32_t v : ring) sum += m.vertices()[v].x;
    }
    return sum;
}

// Six edits in a row on one open model, each after a walk over it (not timed), as a user
// edits a large model: 0 welded splits of inner edges of the million-quad grid, each edge
// twelve cells along from the last; 1 collapses of diagonals of the grid of a million
// triangles, each cell twelve along (its edge found by a pass that is not timed either). Each
// edit runs through its undoable command; the slowest and the median edit are reported.
void BM_EditSeriesAfterWalks(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::uint32_t n = which == 0 ? kSide : kMillionSide;
    const Mesh& source = which == 0 ? linked_quad_grid() : triangle_grid();
    Mesh m = source;
    m.reserve_more(64, 256, 128, 64);
    m.prime_block_hashes();
    m.spatial_index();
    std::uint32_t cell = n / 2 * n + n / 4;
    std::vector<double> times;
    std::vector<std::unique_ptr<Command>> done;
    for (auto _ : state) {
        state.PauseTiming();
        benchmark::DoNotOptimize(walk_over(m));
        std::unique_ptr<Command> command;
        if (which == 0) {
            const std::uint32_t edge = edge_of_face_side(m, cell, 1);
            command = std::make_unique<SplitEdgeWeldedCommand>(&m, edge, 0.5f);
        } else {
            const std::uint32_t a = (cell / n) * (n + 1) + cell % n;
            command = std::make_unique<CollapseEdgeCommand>(&m, edge_joining(m, a, a + n + 2), 0);
        }
        cell += 12;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        command->redo();
        times.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count());
        if (command->is_noop()) state.SkipWithError("refused");
        state.PauseTiming();
        done.push_back(std::move(command));
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["max_ms"] = times.back();
    }
}
BENCHMARK(BM_EditSeriesAfterWalks)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(6);

}  // namespace
}  // namespace zelkor
