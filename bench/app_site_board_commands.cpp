// The Site and Panel menus' commands on large models, each beside its engine alone so the
// handler's own cost shows: crop and drape on a 1,000,000-face grid, buildings from 20,000
// linework segments, a groove in one board beside a 1,000,000-face grid (only the board's
// selected faces are measured), and align and numbering of 10,000 top-level parts. Every
// iteration starts from the same model (undone, or copied back, outside the timing). The test
// command's single run uses a 100 x 100 grid, and the outline and ground in proportion.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/commands/site_board_commands.h"
#include "bench/support/once.h"
#include "core/edit/crop_boundary.h"
#include "generators/joinery.h"
#include "generators/massing.h"
#include "generators/site_linework.h"
#include "generators/vertex_landing.h"
#include "grid_fixture.h"
#include "grid_window.h"

namespace {

using namespace zelkor;
using namespace zelkor::gui;

using bench::GridWindow;

// One side length drives the grid, the outline and the ground, so they shrink together.
const std::uint32_t kSide = bench::scene_size(1000u, 100u);
// The outline covers the middle fifth in both directions: 400 to 600 for a side of 1000, 40 to 60
// for a side of 100.
const float kLow = 0.4f * static_cast<float>(kSide), kHigh = 0.6f * static_cast<float>(kSide);

// The middle grid square as a 200 x 200 m outline: a quad above the grid, selected.
std::uint32_t add_outline(Mesh& m) {
    // The corners go round in order from (kLow, kLow), at height 0.5. The function returns the new
    // face's id, so the quad must be created successfully.
    const std::uint32_t a = m.add_vertex({kLow, kLow, 0.5f}), b = m.add_vertex({kHigh, kLow, 0.5f});
    const std::uint32_t c = m.add_vertex({kHigh, kHigh, 0.5f}), d = m.add_vertex({kLow, kHigh, 0.5f});
    return *m.add_quad(a, b, c, d);
}

// The handler takes its outline from the face selection, while the engine benchmark below passes
// the same square as plain 2D points. The difference between the two times is the handler's share.
void BM_CropHandlerMillionFaces(benchmark::State& state) {
    GridWindow g(1440, kSide);
    AppState& s = g.app_state;
    s.selected_faces = {add_outline(*s.root_mesh)};
    // The copy is taken after the outline is added, so restoring it brings back the grid and the
    // outline together.
    const Mesh original = *s.root_mesh;
    for (auto _ : state) {
        do_crop_to_boundary();
        state.PauseTiming();
        *s.root_mesh = original;
        // The mesh is put back by copy and not by undo, so the recorded crop no longer fits it and
        // is dropped. This also keeps the history from growing with each round.
        s.history.clear();
        // add_outline ran last, so its quad is the last face of the saved mesh and its id is the
        // face count minus one.
        s.selected_faces = {static_cast<std::uint32_t>(original.faces().size() - 1)};
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(original.faces().size());
}

void BM_CropEngineMillionFaces(benchmark::State& state) {
    Mesh original = bench::island_quad_grid(kSide, kSide);
    // The outline quad is added here too, though the points below already describe it, so that
    // both benchmarks crop the same mesh.
    add_outline(original);
    const std::vector<Vec2> outline{{kLow, kLow}, {kHigh, kLow}, {kHigh, kHigh}, {kLow, kHigh}};
    Mesh m = original;
    for (auto _ : state) {
        benchmark::DoNotOptimize(crop_to_boundary(m, outline, CropOptions{}));
        state.PauseTiming();
        m = original;
        state.ResumeTiming();
    }
}

// Every vertex of the grid lifted 1 m lands on a ground square in a group below.
void add_ground(AppState& s) {
    SceneNode* ground = s.document.create_group(s.document.root(), "Ground");
    Mesh& m = ground->mesh;
    // The ground reaches 10 past the grid on every side, from -10 to 1010 for a side of 1000, so
    // vertices on the grid's border also have ground below them.
    const float far = static_cast<float>(kSide) + 10.0f;
    const std::uint32_t a = m.add_vertex({-10, -10, -1}), b = m.add_vertex({far, -10, -1});
    const std::uint32_t c = m.add_vertex({far, far, -1}), d = m.add_vertex({-10, far, -1});
    m.add_quad(a, b, c, d);
}

void BM_DrapeHandlerMillionFaces(benchmark::State& state) {
    GridWindow g(1440, kSide);
    AppState& s = g.app_state;
    add_ground(s);
    // The whole root mesh is selected. The ground lies in its own group, so its face is not among
    // the ones to be draped.
    s.selected_faces = s.root_mesh->alive_faces();
    for (auto _ : state) {
        do_drape(0);
        state.PauseTiming();
        // Undo lifts the vertices again. Without it the next round would drape a grid that already
        // lies on the ground.
        s.history.undo();
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(s.root_mesh->vertices().size());
}

void BM_DrapeEngineMillionFaces(benchmark::State& state) {
    GridWindow g(1440, kSide);
    AppState& s = g.app_state;
    add_ground(s);
    // The engine takes vertex ids where the handler takes selected faces, so the list simply names
    // every vertex of the root mesh, 0 to size - 1.
    std::vector<std::uint32_t> vertices(s.root_mesh->vertices().size());
    for (std::uint32_t i = 0; i < vertices.size(); ++i) vertices[i] = i;
    // Only the root mesh is saved and copied back, since the ground is kept in a different mesh of
    // the document.
    const Mesh original = *s.root_mesh;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            land_on_visible_geometry(*s.root_mesh, vertices, s.document, DrapeOptions{}));
        state.PauseTiming();
        *s.root_mesh = original;
        state.ResumeTiming();
    }
}

// 5,000 closed 4 x 4 m squares in a 100 x 50 block: 20,000 segments (500 squares in five
// rows in the single checking run).
void add_square_curves(Mesh& m) {
    // i % 100 is the column and i / 100 the row, at a pitch of 10, so neighbouring squares stay 6
    // apart and do not chain into one ring. Square 205 starts at (50, 20). The final true closes
    // the curve, so four points give four segments.
    for (int i = 0, n = bench::scene_size(5000, 500); i < n; ++i) {
        const float x = 10.0f * float(i % 100), y = 10.0f * float(i / 100);
        m.add_curve({{x, y, 0}, {x + 4, y, 0}, {x + 4, y + 4, 0}, {x, y + 4, 0}}, true);
    }
}

void BM_GenerateBuildingsHandler20000Segments(benchmark::State& state) {
    // The window comes with a grid, which is replaced by an empty mesh below so that the curves
    // are the sole content of the root mesh.
    GridWindow g(1440, kSide);
    AppState& s = g.app_state;
    *s.root_mesh = Mesh();
    add_square_curves(*s.root_mesh);
    for (auto _ : state) {
        apply_generate_buildings(3.0f);
        state.PauseTiming();
        s.history.undo();
        state.ResumeTiming();
    }
}

void BM_GenerateBuildingsEngine20000Segments(benchmark::State& state) {
    Mesh curves;
    add_square_curves(curves);
    std::vector<LineworkSegment> segments;
    for (const Curve& c : curves.curves())
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            // The modulo adds the closing side: with four points, i = 3 joins point 3 to point 0.
            // The z values are dropped because the chaining works on 2D segments.
            const Vec3 a = c.points[i], b = c.points[(i + 1) % c.points.size()];
            segments.push_back({{a.x, a.y}, {b.x, b.y}});
        }
    for (auto _ : state) {
        // A new mesh each round makes restoring unnecessary. Chaining the segments, deriving the
        // footprints and building are all timed; collecting the segments above is not.
        Mesh m;
        const LineworkChainResult chained = chain_linework_to_rings(segments, ChainOptions{});
        benchmark::DoNotOptimize(generate_buildings(
            m, footprints_from_rings(chained.rings, 0.0f, 3.0f), MassingOptions{}));
    }
}

void BM_GrooveHandlerBoardBesideMillionFaces(benchmark::State& state) {
    GridWindow g(1440, kSide);
    AppState& s = g.app_state;
    PanelBox box;
    box.origin = {0, 0, 5};
    // The board goes into the same mesh as the grid, at height 5. Its returned face ids are kept
    // because the selection is built from them now and again after each undo.
    const PanelResult board = emit_panel(*s.root_mesh, box, PanelOptions{});
    s.selected_faces.assign(board.face_ids.begin(), board.face_ids.end());
    for (auto _ : state) {
        apply_groove(0, 0.032f);
        state.PauseTiming();
        s.history.undo();
        // The selection is set again after the undo, so every round starts with the whole board
        // selected, whatever the handler left there.
        s.selected_faces.assign(board.face_ids.begin(), board.face_ids.end());
        state.ResumeTiming();
    }
}

void BM_GrooveEngineBoardBesideMillionFaces(benchmark::State& state) {
    Mesh original = bench::island_quad_grid(kSide, kSide);
    PanelBox box;
    box.origin = {0, 0, 5};
    // The result is not needed here: cut_groove gets the board as the same box that emit_panel was
    // given.
    emit_panel(original, box, PanelOptions{});
    // The spec is worked out once, outside the timing, with the same hardware index 0 and 0.032
    // that the handler benchmark passes.
    const GrooveSpec spec = groove_for_hardware(0, kThicknessMax, kPanelLength, 0.032f);
    Mesh m = original;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cut_groove(m, box, spec, PanelOptions{}));
        state.PauseTiming();
        m = original;
        state.ResumeTiming();
    }
}

// 10,000 one-cube groups in a 100 x 100 block, every other one lifted, so both commands
// change every second part.
struct PartsWindow : GridWindow {
    // The base class builds its window and grid first; the grid is then dropped so that only the
    // groups hold geometry.
    PartsWindow() : GridWindow(1440, kSide) {
        *app_state.root_mesh = Mesh();
        for (int i = 0; i < 10000; ++i) {
            SceneNode* g =
                app_state.document.create_group(app_state.document.root(), "g" + std::to_string(i));
            bench::add_separate_cubes(g->mesh, 1);
            // Groups stand 2 apart in rows of 100, with odd ones 1 higher: group 101 lands at (2,
            // 2, 1) and group 100 at (0, 2, 0).
            g->transform = Mat4::translation(
                {2.0f * float(i % 100), 2.0f * float(i / 100), (i % 2) ? 1.0f : 0.0f});
        }
    }
};

void BM_AlignMin10000Parts(benchmark::State& state) {
    PartsWindow w;
    AppState& s = w.app_state;
    // Axis 2 is z, the direction in which the odd groups are lifted. On x or y the parts would
    // differ by their place in the block instead.
    s.align_axis = 2;
    for (auto _ : state) {
        do_align_parts(0);
        state.PauseTiming();
        // Without this undo the second round would find the parts already aligned.
        s.history.undo();
        state.ResumeTiming();
    }
}

void BM_NumberParts10000(benchmark::State& state) {
    PartsWindow w;
    AppState& s = w.app_state;
    for (auto _ : state) {
        do_number_parts(false);
        state.PauseTiming();
        // Undo takes the numbering back, so each round numbers parts in their starting state.
        s.history.undo();
        state.ResumeTiming();
    }
}

}  // namespace

// The round count is fixed for all of these. Left to itself the library picks it from the timed
// part alone, and would then repeat the untimed copies and undos far more often than their cost
// allows.
BENCHMARK(BM_CropHandlerMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_CropEngineMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_DrapeHandlerMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_DrapeEngineMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_GenerateBuildingsHandler20000Segments)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_GenerateBuildingsEngine20000Segments)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_GrooveHandlerBoardBesideMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_GrooveEngineBoardBesideMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_AlignMin10000Parts)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));
BENCHMARK(BM_NumberParts10000)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(5));
