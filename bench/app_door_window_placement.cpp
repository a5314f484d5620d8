// The cost of a Place Component click on a 1,000,000-face model (headless window): a door cut
// through a wall standing on the million-quad grid and placed in the opening, the same click
// followed by the inference rebuild the window makes after it, and a plain component placed
// at a click. Each click is undone outside the timing, so every round starts from the same
// model.
#include <benchmark/benchmark.h>

#include "app/actions/door_window_placement.h"
#include "app/actions/interactive_ops.h"
#include "bench/support/once.h"
#include "bench/support/scene.h"
#include "grid_window.h"
#include "tools/inference.h"

namespace {

using namespace zelkor;

struct WalledGrid {
    bench::GridWindow window;
    std::uint32_t wall_front = 0;
    WalledGrid() {
        Mesh& m = *window.app_state.root_mesh;
        // A wall 4 m long, 0.2 m thick and 3 m high on the grid; its front face looks along -Y.
        std::uint32_t v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = m.add_vertex(
                {(i & 1) ? 504.0f : 500.0f, (i & 2) ? 500.2f : 500.0f, (i & 4) ? 3.0f : 0.0f});
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (int q = 0; q < 6; ++q) {
            const auto f =
                m.add_quad(v[quads[q][0]], v[quads[q][1]], v[quads[q][2]], v[quads[q][3]]);
            if (q == 2 && f) wall_front = *f;
        }
        m.link_shared_edges();
        ComponentDefinition sofa;
        sofa.id = "sofa";
        sofa.category = "furniture";
        sofa.mesh.add_quad(sofa.mesh.add_vertex({0, 0, 0}), sofa.mesh.add_vertex({2, 0, 0}),
                           sofa.mesh.add_vertex({2, 1, 0}), sofa.mesh.add_vertex({0, 1, 0}));
        ComponentDefinition door;
        door.id = "door";
        door.category = "doors";
        door.mesh.add_quad(door.mesh.add_vertex({0, 0, 0}), door.mesh.add_vertex({0.9f, 0, 0}),
                           door.mesh.add_vertex({0.9f, 0, 2.1f}),
                           door.mesh.add_vertex({0, 0, 2.1f}));
        // The window may have copied the built-in library; the benchmark places its own two.
        window.app_state.document.definitions.clear();
        window.app_state.document.add_definition(std::move(door));
        window.app_state.document.add_definition(std::move(sofa));
    }
};

WalledGrid& grid() {
    return bench::scene<WalledGrid>();
}

void place(benchmark::State& state, std::int32_t definition, bool rebuild) {
    WalledGrid& g = grid();
    AppState& s = g.window.app_state;
    s.edit.place_index = definition;
    const std::uint64_t faces = s.root_mesh->count_alive_faces();
    for (auto _ : state) {
        do_place_at_click({502.0f, 500.0f, 1.5f}, static_cast<std::int32_t>(g.wall_front));
        if (rebuild) rebuild_inference_with_index(s.inference, active_mesh(s));
        state.PauseTiming();
        if (s.status_text.find("placed") == std::string::npos)
            state.SkipWithError(s.status_text.c_str());
        s.history.undo();
        state.ResumeTiming();
    }
    if (s.root_mesh->count_alive_faces() != faces)
        state.SkipWithError("the undo left faces behind");
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_DoorIntoAWallOfAMillionFaceModel(benchmark::State& state) {
    place(state, 0, false);
}
void BM_DoorClickWithInferenceRebuild(benchmark::State& state) {
    place(state, 0, true);
}
void BM_PlainComponentOnAMillionFaceModel(benchmark::State& state) {
    place(state, 1, false);
}

BENCHMARK(BM_DoorIntoAWallOfAMillionFaceModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoorClickWithInferenceRebuild)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_PlainComponentOnAMillionFaceModel)->Unit(benchmark::kMillisecond);

}  // namespace
