// The window benchmarks' common fixture: a headless main window over a 1000 x 1000 quad
// grid (or SIDE x SIDE), looked at from above its middle, with the inference built over the
// grid; the single checking run builds only the middle of the grid.
#pragma once
#include "app/app_state.h"
#include "app/shell/chrome_services.h"
#include "app/shell/main_window.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "app/input/window_input.h"
#include "grid_fixture.h"
#include "platform/gui/headless.h"
#include "tools/inference.h"

namespace zelkor::bench {

struct GridWindow {
    gui::HeadlessBackend backend;
    AppState app_state;
    ShellState shell_state;
    ScopedAppState a{app_state};
    ScopedShellState s{shell_state};
    gui::WindowId window = 0;

    explicit GridWindow(int width = 1440, std::uint32_t side = 1000) {
        set_perf_log_for_testing(nullptr);
        shell_state.backend = &backend;
        app_state.gl_enabled = false;
        reset_input_state();
        window = backend.create_window({kMainWindowClass, "Untitled - Zelkor", width, 900, false}, traced_window_proc);
        // (In the single checking run only the grid's middle 100 x 100 quads.)
        *app_state.root_mesh = island_quad_grid_or_middle(side, side, 100);
        app_state.orbit_target = {0.5f * static_cast<float>(side), 0.5f * static_cast<float>(side), 0.0f};
        app_state.orbit_distance = 60.0f;
        app_state.orbit_pitch = 0.9f;
        update_camera_from_orbit();
        rebuild_inference_with_index(app_state.inference, *app_state.root_mesh);
    }
    ~GridWindow() {
        backend.destroy_window(window);
        reset_input_state();
    }
    GridWindow(const GridWindow&) = delete;
    GridWindow& operator=(const GridWindow&) = delete;
};

}  // namespace zelkor::bench
