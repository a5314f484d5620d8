#include "app/shell/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/app_state.h"
#include "app/chrome/toolbars.h"
#include "app/shell/chrome_services.h"
#include "app/chrome/icon_cache.h"
#include "app/chrome/menu_bar.h"
#include "app/dialogs/dialogs.h"
#include "app/shell/main_window.h"
#include "app/document/model_load.h"
#include "app/services/perf_trace.h"
#include "app/dialogs/recovery_dialog.h"
#include "app/document/document_export.h"
#include "app/hud/hud_frame.h"
#include "app/document/persistence_services.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "app/update/update_services.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf8.h"
#include "core/persist/native_file.h"
#include "platform/env.h"
#include "platform/gui/channel.h"
#include "platform/priority.h"
#include "render/gl/overlay_renderer.h"

#ifdef ZELKOR_REPLACED_ALLOCATOR
#include "core/alloc/big_block.h"
#endif

namespace zelkor {

using namespace gui;

bool env_switch_on(const std::optional<std::string>& value) {
    if (!value) return false;
    const std::size_t units = utf16_length(*value);
    return units >= 1 && units <= 7 && (*value)[0] != '0';
}

std::uint64_t big_block_limit(const std::optional<std::string>& value) {
    if (value) {
        const std::size_t units = utf16_length(*value);
        if (units >= 1 && units <= 7 && (*value)[0] == '0') return 0;
    }
    return 0xC000000;
}

bool welcome_allowed(const std::optional<std::string>& value) { return !value || *value == "0"; }

bool is_native_model_path(const std::string& path) {
    auto ends_with = [&](std::string_view suffix) {
        if (path.size() < suffix.size()) return false;
        for (std::size_t i = 0; i < suffix.size(); ++i) {
            char c = path[path.size() - suffix.size() + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != suffix[i]) return false;
        }
        return true;
    };
    return ends_with(".zelk") || ends_with(".varne");
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    // Pass 1: the switches that act before any window exists.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dump-icons" && i + 1 < args.size()) {
            cl.dump_dir = args[i + 1];
            long long size = 0;
            if (i + 2 < args.size()) size = std::strtoll(args[i + 2].c_str(), nullptr, 10);
            // Not positive: the default. Too large a size is refused by the export itself.
            cl.dump_size = size > 0 ? static_cast<int>(std::min<long long>(size, 1LL << 30)) : 128;
            return cl;
        }
        if (args[i] == "--compat-display") cl.compat_display = true;
    }
    // Passes 2 and 3: the restore entry and the files.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--restore-entry") {
            if (i + 1 < args.size()) cl.restore_entry = args[++i];
            continue;
        }
        if (!args[i].empty() && args[i][0] != '-') {
            if (!cl.has_file) cl.first_file = args[i];
            cl.has_file = true;
        }
    }
    return cl;
}

Point main_window_size(unsigned system_dpi) {
    const float s = system_dpi == 0 ? 1.0f : static_cast<float>(system_dpi) / 96.0f;
    return {static_cast<int>(std::lround(1440.0f * s)), static_cast<int>(std::lround(900.0f * s))};
}

namespace {

bool env_on(const char* name) { return env_switch_on(platform::get_env(name)); }

// The GL preparation thread: prepares the viewport's context surfaceless on the window's
// X display (4 samples, mode 2, or 1 without direct present), gives the context up, reports
// through the event and the GL-ready message, then waits until the UI thread adopted the
// context or gave up.
void gl_prepare_worker(ShellState* shell_state, GpuViewport* viewport, void* x_display, int mode) {
    ShellState& sh = *shell_state;
    // Below normal until the window's first paint is on screen; a first paint that came
    // before this point has already asked for normal priority.
    platform::set_current_thread_priority(platform::ThreadPriority::BelowNormal);
    long none = 0;
    if (!sh.gl_prepare_thread_id.compare_exchange_strong(none, platform::current_thread_id()))
        platform::set_current_thread_priority(platform::ThreadPriority::Normal);
    const double t0 = perf_clock_ms();
    bool prepared = viewport->prepare_gl(x_display, 4, mode);
    // Direct present draws the overlay on this context: its renderer is built here too.
    if (prepared && mode == 2 && !overlay_renderer().build()) prepared = false;
    if (!prepared) viewport->release_gl();
    viewport->release_current();
    sh.gl_prepare_outcome.store(prepared ? 1 : -1);
    sh.gl_prep_ms.store(perf_clock_ms() - t0);
    sh.gl_ready_ms.store(perf_clock_ms());
    sh.gl_ready_event->set();
    if (const WindowId w = sh.gl_prepare_main_window.load()) sh.backend->post_message(w, kMsgGlReady, 0, 0);
    sh.gl_release_event->wait();
}

}  // namespace

int run_zelkor(const std::vector<std::string>& args, const BackendFactory& make_backend) {
    ShellState& sh = shell();
    StartupTimes& times = perf_trace().startup;
    times.main = perf_clock_ms();
    sh.big_block_cache_enabled = big_block_limit(platform::get_env("ZELKOR_BIGMEM")) != 0;
#ifdef ZELKOR_REPLACED_ALLOCATOR
    set_big_block_budget(big_block_limit(platform::get_env("ZELKOR_BIGMEM")));
#endif
    const CommandLine cl = parse_command_line(args);
    if (cl.dump_dir) return dump_tool_icons(*cl.dump_dir, cl.dump_size);
    if (cl.compat_display) platform::set_env("ZELKOR_NO_DIRECT_PRESENT", "1");
    perf_log_file();
    if (!env_on("ZELKOR_NO_GL") && !env_on("ZELKOR_NO_DIRECT_PRESENT") && !env_on("ZELKOR_NO_PRIORITY_BOOST")) {
        // A refused raise (no privilege) keeps the bookkeeping as if it worked.
        platform::set_process_priority(platform::ProcessPriority::AboveNormal);
        sh.priority_boosted = true;
    }
    init_decimal_mark();
    load_startup_settings();
    arm_crash_marker();
    times.settings = perf_clock_ms();

    std::string error;
    std::unique_ptr<Backend> owned_backend = make_backend(&error);
    if (!owned_backend) {
        std::fprintf(stderr, "zelkor_win32: %s\n", error.c_str());
        return 1;
    }
    sh.backend = owned_backend.get();
    struct BackendReset {
        ShellState& sh;
        ~BackendReset() {
            set_toolbar_buttons_source(nullptr);
            set_export_overlay_painter(nullptr);
            set_dialog_host(nullptr);
            sh.backend = nullptr;
        }
    } reset{sh};
    // The recovery question is a dialog wherever the backend can show one.
    if (sh.backend->name() == "gtk") set_recovery_prompt(recovery_prompt_dialog);
    times.gdiplus = perf_clock_ms();
    times.class_registered = perf_clock_ms();

    const Point size = main_window_size(window_dpi(*sh.backend, 0));
    // The window lays out and paints the sixteen toolbars.
    set_toolbar_buttons_source(toolbar_buttons_of);
    // Pictures of the view carry the display's section cut, labels and dimension texts.
    set_export_overlay_painter(draw_export_overlays);
    WindowSpec spec;
    spec.class_name = kMainWindowClass;
    spec.title = "Untitled - Zelkor";
    spec.width = size.x;
    spec.height = size.y;
    spec.visible = false;
    const WindowId window = sh.backend->create_window(spec, traced_window_proc);
    if (!window) {
        std::fprintf(stderr, "zelkor_win32: the main window could not be created\n");
        return 1;
    }
    sh.backend->set_menu_bar(window, create_menu_bar());
    times.created = perf_clock_ms();
    sh.product_text = std::string("Zelkor ") + kAppVersion;

    // The per-user channel of this window (update requests, capture requests).
    ChannelServer channel;
    if (auto folder = channel_folder(true)) {
        std::string channel_error;
        if (channel.open(*folder, "window-" + std::to_string(::getpid()) + ".sock", &channel_error)) {
            sh.backend->watch_fd(channel.fd(), [&channel, window] {
                channel.serve_one(
                    [window](const ChannelRequest& r) {
                        return handle_channel_request(window, r.message, r.wparam, r.lparam, r.text);
                    },
                    1000);
            });
        }
    }

    if (!env_on("ZELKOR_NO_GL_PREPARE") && !env_on("ZELKOR_NO_GL")) {
        const int mode = env_on("ZELKOR_NO_DIRECT_PRESENT") ? 1 : 2;
        sh.gl_ready_event = std::make_unique<platform::ManualResetEvent>();
        sh.gl_release_event = std::make_unique<platform::ManualResetEvent>();
        try {
            sh.gl_prepare_thread = std::thread(gl_prepare_worker, &sh, &app().gpu_viewport,
                                               sh.backend->native_display(), mode);
            sh.gl_prepare_started = true;
        } catch (const std::system_error&) {
            sh.gl_prepare_started = false;  // prepared later, on the UI thread
        }
    }
    sh.gl_prepare_main_window.exchange(window);
    if (sh.gl_prepare_started && sh.gl_ready_event->is_set()) sh.backend->post_message(window, kMsgGlReady, 0, 0);

    sh.backend->show_window(window, true);
    times.shown = perf_clock_ms();

    // An instance started to reopen a model tells its starter when its loop
    // first runs empty.
    int ready_fd = take_ready_fd_from_environment();
    remove_stale_autosave_temporaries();
    const bool restored = restore_after_update(window, cl.restore_entry, cl.has_file);
    bool opened = false;
    if (cl.has_file) {
        if (is_native_model_path(cl.first_file)) {
            // Read on a worker while the message loop runs: the window paints, says
            // "Opening <name>..." and answers; the model is adopted when the read is done.
            open_model_file_in_background(cl.first_file);
            sh.backend->update_window(window);
        } else {
            sh.backend->update_window(window);
            open_or_import_file(window, cl.first_file);
            sh.backend->invalidate(window);
        }
        opened = true;
    }
    if (!opened && !restored) {
        sh.backend->update_window(window);
        if (!offer_recovery(window) && show_welcome && welcome_allowed(platform::get_env("ZELKOR_NO_WELCOME"))) {
            sh.backend->update_window(window);
            show_welcome_window(window);
        }
    }

    sh.message_loop_running = true;
    const int code = sh.backend->run_message_loop([&] {
        if (ready_fd >= 0) {
            Message pending;
            if (!sh.backend->peek_message(0, pending)) signal_ready(ready_fd);
        }
        if (sh.startup_line_written) return;
        Message waiting;
        if (perf_trace().startup.paint0_end > 0 && perf_log_file() && !sh.backend->peek_message(0, waiting)) {
            sh.startup_line_written = true;
            // The preparation thread's times, read once it has signalled.
            if (sh.gl_ready_event && sh.gl_ready_event->is_set()) {
                perf_trace().startup.prep = sh.gl_prep_ms.load();
                perf_trace().startup.ready = sh.gl_ready_ms.load();
            }
            write_startup_line(perf_clock_ms());
        }
    });
    signal_ready(ready_fd);
    if (channel.fd() >= 0) sh.backend->unwatch_fd(channel.fd());
    channel.close();
    // A window left open (the loop gave up) still shuts down in order.
    if (sh.backend->is_window(window)) sh.backend->destroy_window(window);
    join_gl_prepare_thread();
    clear_icon_bitmap_cache();
    sh.message_loop_running = false;
    return code;
}

}  // namespace zelkor
