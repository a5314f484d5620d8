// The tag sync over a million-face model with 1,000 component definitions (each with its
// own small mesh) and 1,000 groups, and the tag line over 100,000 nodes with the first one
// selected.
#include <benchmark/benchmark.h>

#include "app/actions/tag_actions.h"
#include "app/document/run_command.h"
#include "app/app_state.h"
#include "app/chrome/chrome_mouse.h"
#include "bench/grid_fixture.h"

using namespace zelkor;

namespace {

// Must stay above 4, because tags[3] and tags[4] are accessed by index, and below 16, so that
// spread_layers still produces layers without a tag.
constexpr int kTags = 12;

// The old list is cleared first, so that the position in the list equals i. The flag is false for
// 1, 4, 7 and 10 and true for the other eight.
void add_tags(Document& document) {
    document.tags.clear();
    for (int i = 0; i < kTags; ++i)
        document.tags.push_back({i == 0 ? "Layer0" : "Tag " + std::to_string(i), i % 3 != 1});
}

// Spreads the faces of MESH over layers 0 to 15 (the top ones without a tag).
void spread_layers(Mesh& mesh) {
    const std::uint32_t n = static_cast<std::uint32_t>(mesh.faces().size());
    // With 12 tags, layers 12 to 15 have no tag: face 29 goes to layer 13, face 33 to layer 1.
    for (std::uint32_t f = 0; f < n; ++f) mesh.set_face_layer(f, static_cast<std::int32_t>(f % 16));
}

// The guard is declared after the state it refers to, so it is built later and destroyed earlier.
struct SyncScene {
    AppState state;
    ScopedAppState app_guard{state};
    SyncScene() {
        *state.root_mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);  // 1,000,000 faces
        spread_layers(*state.root_mesh);
        add_tags(state.document);
        for (int i = 0; i < 1000; ++i) {
            ComponentDefinition d;
            d.id = "def" + std::to_string(i);
            d.name = "Definition " + std::to_string(i);
            bench::add_separate_cubes(d.mesh, 1);
            spread_layers(d.mesh);
            state.document.definitions.push_back(std::move(d));
            SceneNode* g =
                state.document.create_group(state.document.root(), "G" + std::to_string(i));
            bench::add_separate_cubes(g->mesh, 1);
            spread_layers(g->mesh);
        }
        reset_chrome_input();
    }
};

void BM_SyncFaceLayersMillionFacesThousandDefinitions(benchmark::State& st) {
    // The library may call this function several times while it settles on a round count. The
    // static scene is built once and reused.
    static SyncScene s;
    // Both scenes in this file are static and stay alive together, so each run installs its own
    // state again before calling functions that take no state argument.
    ScopedAppState guard{s.state};
    for (auto _ : st) {
        // Flipping the flag gives each sync a real change to carry over, where an unchanged list
        // might leave it nothing to do.
        s.state.document.tags[4].visible = !s.state.document.tags[4].visible;
        sync_face_layers_to_tags();
        benchmark::DoNotOptimize(s.state.root_mesh->is_layer_visible(4));
    }
}
BENCHMARK(BM_SyncFaceLayersMillionFacesThousandDefinitions)->Unit(benchmark::kMillisecond);

struct NodeScene {
    AppState state;
    ScopedAppState app_guard{state};
    NodeScene() {
        add_tags(state.document);
        // 1,000 groups of 99 children each: 100,000 nodes below the root.
        SceneNode* root = state.document.root();
        for (int i = 0; i < 1000; ++i) {
            SceneNode* g = state.document.create_group(root, "G" + std::to_string(i));
            g->tag = i % kTags;
            // Children use tags 0 to 9 only, so 10 and 11 occur on the groups alone. Child j = 7
            // of group 5 gets tag 2.
            for (int j = 0; j < 99; ++j)
                state.document.create_group(g, "")->tag = (i + j) % (kTags - 2);
        }
        state.node_selection = {root->children.front().get()};
        // The long name is written after add_tags, which rebuilds the list, and it belongs to the
        // tag made current below.
        state.document.tags[3].name = std::string(40, 't');
        reset_chrome_input();
        // Set after reset_chrome_input, so that the reset cannot undo the choice.
        chrome_input().current_tag = 3;
    }
};

void BM_CurrentTagTextHundredThousandNodes(benchmark::State& st) {
    static NodeScene s;
    ScopedAppState guard{s.state};
    for (auto _ : st) benchmark::DoNotOptimize(current_tag_text());
}
BENCHMARK(BM_CurrentTagTextHundredThousandNodes)->Unit(benchmark::kMillisecond);

}  // namespace
