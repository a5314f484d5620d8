// The Mesh Edit commands of the window on large models: Fill Holes and Soften over a
// 1,000,000-face grid, the face keys over 500,000 selected faces, Make Planar's warp counts
// over 100,000 selected faces, Delete All Dimensions over 10,000 definitions, and Intersect
// With Model on the grid with 1,000 groups. Every iteration starts from the same model (the
// step undone outside the timing). The test command's single run uses a 100 x 100 grid.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/once.h"
#include "grid_window.h"
#include "tests/support/box_mesh.h"

namespace {

using namespace zelkor;
using namespace zelkor::gui;

using bench::GridWindow;

const std::uint32_t kSide = bench::scene_size(1000u, 100u);

void run(const GridWindow& g, const char* handler, const std::string& argument = "") {
    (*find_handler(handler))(g.window, argument);
}

// One handler over and over on the grid; SELECTED faces (from the first) are picked.
void time_handler(benchmark::State& state, const char* handler, const std::string& argument,
                  std::size_t selected) {
    GridWindow g(1440, kSide);
    AppState& s = g.app_state;
    std::vector<std::uint32_t> faces = s.root_mesh->alive_faces();
    faces.resize(std::min(faces.size(), selected));
    for (auto _ : state) {
        state.PauseTiming();
        s.selected_faces = faces;
        state.ResumeTiming();
        run(g, handler, argument);
        state.PauseTiming();
        while (s.history.can_undo()) s.history.undo();
        s.history.clear();
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(s.root_mesh->faces().size());
    state.counters["selected"] = static_cast<double>(faces.size());
}

void BM_FillHolesMillionFaces(benchmark::State& state) {
    time_handler(state, "do_fill_holes", "", 0);
}
void BM_SoftenMillionFaces(benchmark::State& state) {
    time_handler(state, "do_soften_edges", "", 0);
}
void BM_RotateFaces500kSelected(benchmark::State& state) {
    time_handler(state, "do_rotate_faces", "0.2617994", 500000);
}
void BM_ScaleFaces500kSelected(benchmark::State& state) {
    time_handler(state, "do_scale_faces", "1.1", 500000);
}
void BM_ReverseFaces500kSelected(benchmark::State& state) {
    time_handler(state, "do_reverse_faces", "", 500000);
}
void BM_MakePlanar100kSelected(benchmark::State& state) {
    time_handler(state, "do_make_planar", "", 100000);
}

void BM_DeleteAllDimensions10kDefinitions(benchmark::State& state) {
    GridWindow g(1440, kSide);
    AppState& s = g.app_state;
    for (int i = 0; i < 10000; ++i) {
        ComponentDefinition d;
        d.id = "D" + std::to_string(i);
        d.mesh.dimensions().add({0, 0, 0}, {1, 0, 0}, "");
        s.document.add_definition(std::move(d));
    }
    for (auto _ : state) {
        run(g, "do_delete_all_dimensions");
        state.PauseTiming();
        s.history.undo();
        s.history.clear();
        state.ResumeTiming();
    }
    state.counters["definitions"] = 10000;
}

// 1,000 groups, each a box standing on the grid; the picked faces are the grid squares under
// the first box.
void BM_IntersectWithModelThousandGroups(benchmark::State& state) {
    GridWindow g(1440, kSide);
    AppState& s = g.app_state;
    for (int i = 0; i < 1000; ++i) {
        SceneNode* group = s.document.create_group(s.document.root(), "G" + std::to_string(i));
        const float x = static_cast<float>((i % 40) * 25) + 0.5f,
                    y = static_cast<float>((i / 40) * 40) + 0.5f;
        test::add_box(group->mesh, {x, y, -0.5f}, {x + 2, y + 2, 0.5f});
        group->mesh.link_shared_edges();
    }
    std::vector<std::uint32_t> picked;
    for (std::uint32_t f : s.root_mesh->alive_faces()) {
        const Vec3 c = s.root_mesh->face_center(f);
        if (c.x < 3 && c.y < 3) picked.push_back(f);
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.selected_faces = picked;
        state.ResumeTiming();
        run(g, "do_intersect_faces_with", "true");
        state.PauseTiming();
        s.history.undo();
        s.history.clear();
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(s.root_mesh->faces().size());
    state.counters["groups"] = 1000;
}

}  // namespace

BENCHMARK(BM_FillHolesMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));
BENCHMARK(BM_SoftenMillionFaces)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));
BENCHMARK(BM_RotateFaces500kSelected)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));
BENCHMARK(BM_ScaleFaces500kSelected)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));
BENCHMARK(BM_ReverseFaces500kSelected)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));
BENCHMARK(BM_MakePlanar100kSelected)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));
BENCHMARK(BM_DeleteAllDimensions10kDefinitions)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_IntersectWithModelThousandGroups)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));
