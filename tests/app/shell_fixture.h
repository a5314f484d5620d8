// A fresh application object, shell state and headless backend per test, with
// the per-user folders in a private temporary folder.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/actions/solid_check.h"
#include "app/app_state.h"
#include "app/shell/main_window.h"
#include "app/services/perf_trace.h"
#include "app/document/persistence_services.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "app/update/update_services.h"
#include "core/foundation/background.h"
#include "platform/gui/headless.h"

namespace zelkor::testing {

// The whole content of a file ("" when it cannot be read).
inline std::string read_file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The standard output of a shell command.
inline std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

inline std::filesystem::path make_private_temp(const char* stem) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    std::filesystem::path p = ::mkdtemp(tmpl.data());
    return p;
}

class ShellTest : public ::testing::Test {
  protected:
    ShellTest() : root_(make_private_temp("zelkor-shell")) {
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        std::filesystem::create_directories(root_ / "run");
        ::unsetenv("ZELKOR_CAPTURE");
        ::unsetenv("ZELKOR_PERF_LOG");
        ::unsetenv("ZELKOR_UI_SCALE");
        reset_ui_scale_for_testing();
        reset_capture_switch_for_testing();
        set_perf_log_for_testing(nullptr);
        set_shell_tick_for_testing(&ShellTest::ticks);
        tick_ = 1000;
        perf_trace() = PerfTrace{};
        update_settings() = UpdateSettings{};
        update_abort.store(0);
        reset_update_ui_state_for_testing();
        ::unsetenv("ZELKOR_UPDATE_URL");
        show_welcome = true;
        recent_files().clear();
        last_saved_settings() = Settings{};
        reset_autosave_for_testing();
        background::set_held(false);
        shell_.backend = &backend_;
        // The headless backend has no display, so no GL viewport: paints use the CPU raster
        // without trying. Tests of the viewport's set-up turn it back on.
        state_.gl_enabled = false;
    }
    ~ShellTest() override {
        // Workers and snapshots go before the application object they read, and before the
        // guards below hand shell() and app() back: a worker still running would read them.
        shell_.workers.cancel_and_join_all();
        // As the window's destroy does: a Solid Check scan cancelled above never posts its
        // message, and its running flag would hold off every scan of the tests after this one.
        abandon_solid_scan();
        reset_autosave_for_testing();
        set_shell_tick_for_testing(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    gui::WindowId create_main_window() {
        return backend_.create_window({kMainWindowClass, "Untitled - Zelkor", 1440, 900, true}, traced_window_proc);
    }
    std::filesystem::path settings_file() const { return root_ / "config" / "zelkor" / "settings.json"; }

    static std::uint64_t ticks() { return tick_; }
    static inline std::uint64_t tick_ = 1000;

    std::filesystem::path root_;
    gui::HeadlessBackend backend_;
    AppState state_;
    ShellState shell_;
    ScopedAppState app_guard_{state_};
    ScopedShellState shell_guard_{shell_};
};

}  // namespace zelkor::testing
