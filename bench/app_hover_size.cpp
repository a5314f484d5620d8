// The size read-out of one mouse move over a 1,000,000-face grid: the face under the cursor
// measured alone, and a 2400 x 600 x 18 mm board group lying on the grid measured whole.
// The pick structures are built by a first move outside the timing, as a user's first move
// over the model builds them.
#include <benchmark/benchmark.h>

#include "app/actions/wex_commands.h"
#include "grid_window.h"
#include "tests/support/box_mesh.h"

namespace {

using namespace zelkor;

void hover_at_centre(benchmark::State& state, bool board) {
    bench::GridWindow g;
    AppState& s = g.app_state;
    if (board) {
        SceneNode* group = s.document.create_group(s.document.root(), "Board");
        test::add_box(group->mesh, {498.8f, 499.7f, 0.001f}, {501.2f, 500.3f, 0.019f});
    }
    s.edit.size_hover_on = true;
    const std::int32_t x = s.view_width / 2, y = s.view_height / 2;
    show_selection_size(x, y);
    if (s.status_text.rfind("Kích thước: ", 0) != 0)
        state.SkipWithError("nothing measured under the cursor");
    for (auto _ : state) {
        show_selection_size(x, y);
        benchmark::DoNotOptimize(s.status_text.data());
    }
    state.SetLabel(s.status_text);
}

void BM_HoverSizeFaceOnMillionFaces(benchmark::State& state) {
    hover_at_centre(state, false);
}
void BM_HoverSizeBoardGroupOverMillionFaces(benchmark::State& state) {
    hover_at_centre(state, true);
}
BENCHMARK(BM_HoverSizeFaceOnMillionFaces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverSizeBoardGroupOverMillionFaces)->Unit(benchmark::kMicrosecond);

}  // namespace
