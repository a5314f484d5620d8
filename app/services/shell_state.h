// Process-wide state of the application shell beside the application object:
// the windowing backend, start-up flags, the GL preparation handshake, the
// closing flags and the worker registry. Tests make a fresh one current.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/services/workers.h"
#include "core/update/release_settings.h"
#include "platform/event.h"
#include "platform/gui/backend.h"

namespace zelkor {

inline constexpr const char* kMainWindowClass = "ZelkorWin32";

// Private messages and timer ids of the main window.
inline constexpr std::uint32_t kMsgUpdateNotice = gui::WM_APP + 1;
inline constexpr std::uint32_t kMsgDownloadProgress = gui::WM_APP + 2;
inline constexpr std::uint32_t kMsgDownloadResult = gui::WM_APP + 3;
inline constexpr std::uint32_t kMsgFrameReady = gui::WM_APP + 4;
inline constexpr std::uint32_t kMsgSelectionCounts = 0x8C10;
inline constexpr std::uint32_t kMsgAutosaveDone = 0x8C11;
inline constexpr std::uint32_t kMsgGlReady = 0x8C12;
inline constexpr std::uint32_t kMsgBackgroundSaveDone = 0x8C13;
inline constexpr std::uint32_t kMsgWarmTablesDone = 0x8C14;
inline constexpr std::uint32_t kMsgGroupSpareDone = 0x8C15;
inline constexpr std::uint32_t kMsgCapture = 0x8CA0;
inline constexpr std::uint32_t kMsgThumbnail = 0x8CA1;
inline constexpr std::uint32_t kMsgSolidInspection = 0x8CA2;
inline constexpr std::uint32_t kMsgSolidVolume = 0x8CA3;
inline constexpr std::uint32_t kMsgAnimationStep = 0x8CA4;

struct ShellState {
    ShellState();
    ~ShellState();

    gui::Backend* backend = nullptr;

    // Start-up.
    bool big_block_cache_enabled = true;
    bool priority_boosted = false;
    bool gl_prepare_started = false;
    std::unique_ptr<platform::ManualResetEvent> gl_ready_event;
    std::unique_ptr<platform::ManualResetEvent> gl_release_event;
    std::thread gl_prepare_thread;
    std::atomic<gui::WindowId> gl_prepare_main_window{0};
    std::atomic<int> gl_prepare_outcome{0};  // 0 pending, 1 prepared, -1 failed
    std::atomic<double> gl_prep_ms{0};        // written by the preparation thread
    // The preparation thread's id once it has lowered its priority (0 before; -1 once the
    // first paint has asked for it to run at normal priority).
    std::atomic<long> gl_prepare_thread_id{0};
    std::atomic<double> gl_ready_ms{0};
    bool gl_wait_skipped = false;
    bool message_loop_running = false;
    bool startup_line_written = false;
    std::string product_text;
    std::string restore_entry;

    // The window procedure's own flags. close_confirmed: the window closes
    // without the save question (its work is kept, or the user answered).
    bool close_confirmed = false;
    bool in_menu_loop = false;
    bool in_size_move = false;
    bool ctrl_tapped = false;
    bool shift_lock_held = false;
    std::atomic<int> table_workers_stop{0};
    // The main window has been painted once (its idle warm-up timer then runs).
    bool first_paint_done = false;
    std::uint64_t deferred_refresh_tick = 0;
    std::uint64_t last_animation_tick = 0;
    double last_animation_step = 0;
    int gl_ready_messages = 0;
    // The main window's paint target, kept between paints; replaced when the layout's size
    // changes.
    std::unique_ptr<gui::ImagePaintSurface> back_buffer;

    // Every worker the shell starts, joinable until WM_DESTROY joins it.
    WorkerRegistry workers;
};

ShellState& shell();
gui::Backend& backend();

class ScopedShellState {
  public:
    explicit ScopedShellState(ShellState& state);
    ~ScopedShellState();
    ScopedShellState(const ScopedShellState&) = delete;
    ScopedShellState& operator=(const ScopedShellState&) = delete;

  private:
    ShellState* previous_;
};

// The GL preparation thread: released (its release event set) and joined.
void join_gl_prepare_thread();
// True while the preparation thread runs and has not signalled readiness.
bool gl_prepare_pending();

}  // namespace zelkor
