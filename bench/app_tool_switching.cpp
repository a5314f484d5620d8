// The costs of tool switching and the window's tool-side queries on large models (headless
// backend): activate_tool on a 1,000,000-face grid (the inference rebuild and nothing else
// that grows with the model), tool_cursor_point per mouse move, current_element_selection
// over 500,000 selected faces, collect_material_users over 1,000,000 faces, and
// local_bounds over 10,000 nodes.
#include <benchmark/benchmark.h>

#include <string>

#include "app/actions/chrome_queries.h"
#include "app/actions/tool_measures.h"
#include "app/actions/tool_switching.h"
#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/shell/chrome_services.h"
#include "app/shell/main_window.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "app/input/window_input.h"
#include "bench/support/scene.h"
#include "core/document/node_bounds.h"
#include "grid_window.h"
#include "platform/gui/headless.h"
#include "tools/inference.h"

namespace {

using namespace zelkor;
using namespace zelkor::gui;

using bench::GridWindow;

// The benchmarks get their window through this function, so a change one of them makes to the
// state can reach the next. That is why the selection benchmark empties its lists when it is done.
GridWindow& grid() {
    return bench::scene<GridWindow>();
}

void BM_ActivateToolOnMillionFaces(benchmark::State& state) {
    grid();
    int i = 0;
    // i is raised before the test, so the first call picks the line tool, the second the
    // rectangle, and so on. No call asks for the tool that is already active.
    for (auto _ : state) activate_tool(++i % 2 ? kToolLine : kToolRectangle);
    state.counters["faces"] = 1000000;
}

void BM_ToolCursorPointPerMouseMove(benchmark::State& state) {
    AppState& s = grid().app_state;
    activate_tool(kToolLine);
    int i = 0;
    for (auto _ : state) {
        // The cursor jumps about in x 400 to 999 and y 200 to 599: i = 100 gives (500, 300). The
        // steps 7 and 13 share no factor with 600 and 400, so a position returns only after 1,200
        // moves, and a cached last position would not help.
        s.last_mouse[0] = 400 + (i * 7) % 600;
        s.last_mouse[1] = 200 + (i * 13) % 400;
        benchmark::DoNotOptimize(tool_cursor_point());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CurrentElementSelection500k(benchmark::State& state) {
    AppState& s = grid().app_state;
    // The tool is switched before the lists are filled, so the switch cannot disturb the selection
    // being measured.
    activate_tool(kToolSelect);
    s.selected_faces.clear();
    // Every second id from 0 to 999,998 gives 500,000 entries in ascending order. The edge list
    // below is filled the same way, so the query handles a million entries in all.
    for (std::uint32_t f = 0; f < 1000000; f += 2) s.selected_faces.push_back(f);
    s.selected_edges.clear();
    for (std::uint32_t e = 0; e < 1000000; e += 2) s.selected_edges.push_back(e);
    for (auto _ : state) benchmark::DoNotOptimize(current_element_selection());
    // Both lists are emptied so that later benchmarks on this window do not start with a huge
    // selection.
    s.selected_faces.clear();
    s.selected_edges.clear();
    state.counters["faces"] = 500000;
}

void BM_CollectMaterialUsersMillionFaces(benchmark::State& state) {
    AppState& s = grid().app_state;
    for (auto _ : state) benchmark::DoNotOptimize(collect_material_users(s.document, *s.root_mesh, 0));
    state.counters["faces"] = 1000000;
}

// 10,000 groups, each with one small box, 100 under each of 100 parents.
struct NodeTree {
    // The document owns the nodes and top merely points into it, so top is valid as long as this
    // struct lives.
    Document document;
    SceneNode* top = nullptr;
    // 100 parents and 100 x 99 children make the 10,000 nodes below top that the counter reports.
    NodeTree() {
        top = document.create_group(document.root(), "top");
        for (int i = 0; i < 100; ++i) {
            SceneNode* parent = document.create_group(top, "p" + std::to_string(i));
            // Parents step along x and children along y, so a box's place comes from two
            // transforms combined: child 5 of parent 3 covers x 3 to 4 and y 5 to 6. All boxes
            // together span 100 by 99 at z = 0.
            parent->transform = Mat4::translation({static_cast<float>(i), 0.0f, 0.0f});
            for (int j = 0; j < 99; ++j) {
                SceneNode* node = document.create_group(parent, "n");
                node->material = j % 7;
                node->transform = Mat4::translation({0.0f, static_cast<float>(j), 0.0f});
                const auto a = node->mesh.add_vertex({0, 0, 0});
                const auto b = node->mesh.add_vertex({1, 0, 0});
                const auto c = node->mesh.add_vertex({1, 1, 0});
                const auto d = node->mesh.add_vertex({0, 1, 0});
                node->mesh.add_quad(a, b, c, d);
            }
        }
    }
};

void BM_LocalBounds10kNodes(benchmark::State& state) {
    // Static, so the tree is built once even when the library calls the function again with a
    // larger round count.
    static NodeTree tree;
    for (auto _ : state) {
        // A new box each round keeps the previous bounds from carrying over into the result.
        Aabb box;
        benchmark::DoNotOptimize(local_bounds(tree.document, *tree.top, box));
    }
    state.counters["nodes"] = 10000;
}

}  // namespace

BENCHMARK(BM_ActivateToolOnMillionFaces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolCursorPointPerMouseMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurrentElementSelection500k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectMaterialUsersMillionFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalBounds10kNodes)->Unit(benchmark::kMicrosecond);
