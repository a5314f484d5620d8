// The toolset sessions of the main window, on the headless backend: Kelvo Scale's grip
// under the cursor and its drag per mouse move, a Kelvo commit of 100,000 faces and the
// typed value that replaces it, the DivoDavu handle's layout per frame, the Didov Ovazov
// hover over 10,000 curves and a retyped Joined Push Pull on 10,000 faces (one undo and
// one push).
#include <benchmark/benchmark.h>

#include <numeric>

#include "app/app_state.h"
#include "app/toolsets/divodavu_start.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/services/shell_state.h"
#include "app/toolsets/toolset_sessions.h"
#include "app/input/typed_value.h"
#include "app/view/view_frame.h"
#include "app/input/window_input.h"
#include "bench/grid_fixture.h"
#include "platform/gui/headless.h"
#include "tests/support/box_mesh.h"

using namespace zelkor;

namespace {

// The order of the members matters. The two guards come after the states they refer to, and the
// backend comes before the shell state that stores its address, so on destruction nothing outlives
// what it points to.
struct SessionWindow {
    gui::HeadlessBackend backend;
    AppState state;
    ShellState shell_state;
    ScopedAppState a{state};
    ScopedShellState s{shell_state};

    explicit SessionWindow(std::uint32_t cols, std::uint32_t rows) {
        // The backend and the camera must be in place before a session starts, because the session
        // functions take no window or view and work from the installed states.
        shell_state.backend = &backend;
        state.gl_enabled = false;
        reset_input_state();
        *state.root_mesh = bench::island_quad_grid(cols, rows);
        state.view_width = 1280;
        state.view_height = 720;
        state.view_camera.eye = {150, -200, 250};
        state.view_camera.target = {150, 150, 0};
        state.view_camera.up = {0, 0, 1};
    }
    // This body runs before any member is destroyed, so the sessions end while both states are
    // still installed. The sessions are reached through free functions and would otherwise carry
    // over into the next benchmark.
    ~SessionWindow() {
        cancel_kelvo_scale_session();
        end_divodavu_session();
        end_didovovazov_session();
        reset_input_state();
    }
    void select_all_faces() { state.selected_faces = state.root_mesh->alive_faces(); }
    // Projects a model point to screen pixels. The frame is built on each call, so it follows the
    // current camera and view size, which the constructor has to set first.
    std::array<int, 2> at(Vec3 p) const {
        const ViewFrame view;
        int x = 0, y = 0;
        view.project(p, x, y);
        return {x, y};
    }
};

void BM_KelvoGripAtScreen(benchmark::State& st) {
    SessionWindow w(1000, 100);
    w.select_all_faces();
    start_kelvo_scale(0);
    int x = 0;
    for (auto _ : st) {
        // The mask sweeps the cursor over x 300 to 555 and back to 300, so hits and misses can
        // both occur.
        benchmark::DoNotOptimize(kelvo_grip_at_screen(300 + (x & 255), 400));
        ++x;
    }
}
BENCHMARK(BM_KelvoGripAtScreen)->Unit(benchmark::kMicrosecond);

void BM_KelvoDrag(benchmark::State& st) {
    SessionWindow w(1000, 100);
    w.select_all_faces();
    start_kelvo_scale(0);
    const Aabb box = kelvo_scale_session().box->box;
    // The press has to land on a grip, so its position is computed by projecting the box's far
    // corner instead of being written as fixed pixels.
    const auto corner = w.at(box.max);
    kelvo_press(corner[0], corner[1]);
    // After SkipWithError the loop below runs no rounds, so no return is needed. Without this
    // check, drags that hold no grip would be timed as if they were real ones.
    if (kelvo_scale_session().box->phase != kKelvoDragging)
        st.SkipWithError("no grip under the corner");
    int x = 0;
    for (auto _ : st) {
        // Moves stay within 63 pixels right of the corner and 31 off its y: x = 40 gives +40 and
        // -8. Each differs from the one before, so the factors must be worked out again.
        kelvo_drag(corner[0] + (x & 63), corner[1] - (x & 31));
        benchmark::DoNotOptimize(kelvo_scale_session().live_factors);
        ++x;
    }
}
BENCHMARK(BM_KelvoDrag)->Unit(benchmark::kMicrosecond);

// One typed value after a commit of 100,000 faces: the commit undone and run again.
void BM_KelvoCommitAndReplace(benchmark::State& st) {
    SessionWindow w(1000, 100);
    w.select_all_faces();
    start_kelvo_scale(0);
    const Aabb box = kelvo_scale_session().box->box;
    const auto corner = w.at(box.max);
    kelvo_press(corner[0], corner[1]);
    KelvoScaleSession& k = kelvo_scale_session();
    // The first value is committed outside the loop, so that every timed round has a commit to
    // replace.
    k.typed_text = "2";
    kelvo_apply_typed();  // the first commit
    int i = 0;
    for (auto _ : st) {
        // The first commit was "2", and i = 0 gives "3", then "2" again, so a typed value never
        // equals the one it replaces.
        k.typed_text = (i++ & 1) ? "2" : "3";
        kelvo_apply_typed();
    }
    // A history of one entry proves that each round replaced the last commit. Had they piled up,
    // there would be one more entry per round.
    if (w.state.history.size() != 1) st.SkipWithError("the typed value did not replace the commit");
}
BENCHMARK(BM_KelvoCommitAndReplace)->Unit(benchmark::kMillisecond);

void BM_DivodavuGizmoLayout(benchmark::State& st) {
    SessionWindow w(10, 10);
    Document& d = w.state.document;
    SceneNode* beam = d.create_group(d.root(), "Beam");
    // The beam is 40 long, 2 deep and 3 high. The root grid is kept at 10 x 10, as the handle
    // belongs to the beam.
    zelkor::test::add_box(beam->mesh, {100, 100, 0}, {140, 102, 3});
    start_divodavu({beam}, 0);
    if (!divodavu_active()) st.SkipWithError("no session");
    for (auto _ : st) benchmark::DoNotOptimize(divodavu_gizmo_layout());
}
BENCHMARK(BM_DivodavuGizmoLayout)->Unit(benchmark::kMicrosecond);

void BM_DidovOvazovHover(benchmark::State& st) {
    SessionWindow w(10, 10);
    Document& d = w.state.document;
    SceneNode* beam = d.create_group(d.root(), "Beam");
    zelkor::test::add_box(beam->mesh, {0, 0, 0}, {4, 0.2f, 0.3f});
    Mesh& m = *w.state.root_mesh;
    for (int i = 0; i < 10000; ++i) {
        // Curves lie in 100 rows 0.03 apart, from y = -1 to about -3.97, all beside the beam. In a
        // row they start every 3 and are 2 long, leaving gaps of 1. Curve 250 starts at (150,
        // -1.06).
        const float y = -1.0f - 0.03f * static_cast<float>(i / 100),
                    x = 3.0f * static_cast<float>(i % 100);
        m.add_curve({{x, y, 0}, {x + 2.0f, y, 0}}, false);
    }
    // The selection must be set before the start call, which takes no argument and so has to find
    // its beam there.
    w.state.node_selection = {beam};
    start_didovovazov();
    if (!didovovazov_active()) st.SkipWithError("no gesture");
    int x = 0;
    for (auto _ : st) {
        didovovazov_hover(300 + (x & 255), 400);
        ++x;
    }
}
BENCHMARK(BM_DidovOvazovHover)->Unit(benchmark::kMicrosecond);

// A second offset typed after a joined push of 10,000 faces: one undo and one push.
void BM_JppRetypedOffset(benchmark::State& st) {
    SessionWindow w(100, 100);
    w.select_all_faces();
    start_jpp(1);
    TypedPrompt& prompt = w.state.typing.prompt;
    // The text is written after start_jpp, and the first push is made outside the timing, so that
    // each timed round has one to undo.
    prompt.text = "20";
    apply_jpp_typed_offset();
    int i = 0;
    for (auto _ : st) {
        // Starts with "30" after the initial "20" and alternates, so the offset changes every
        // time.
        prompt.text = (i++ & 1) ? "20" : "30";
        apply_jpp_typed_offset();
    }
    // As with the typed scale, one history entry shows that the pushes replaced each other and did
    // not stack.
    if (w.state.history.size() != 1) st.SkipWithError("the typed offset did not replace the push");
}
BENCHMARK(BM_JppRetypedOffset)->Unit(benchmark::kMillisecond);

}  // namespace
