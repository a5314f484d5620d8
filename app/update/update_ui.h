// The update service as the main window sees it: when a check is due, starting
// one, taking the checker's notice, telling the user, and the modal update
// dialog that offers a newer release with one button, "Update now". The dialog
// cannot be declined (Esc and the close command are swallowed); its 200 ms tick
// drives the download, the keeping of all open work and the installer start
// (app/update/update_install.h). Everything here runs on the UI thread; the workers
// reach it only through posted messages that pass ownership of their record.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/update/update.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/messages.h"

namespace zelkor {

// Timer of the main window that stands for the update dialog's own 200 ms
// timer (the dialog host has no timers of its own; the main window's timers
// keep running under a modal dialog).
inline constexpr std::uintptr_t kUpdateDialogTimer = 21;
inline constexpr std::uint32_t kUpdateDialogTickMs = 200;
// Posted when another window's install takes over this window's dialog.
inline constexpr std::uint32_t kMsgUpdateHandOver = 0x8C21;

// Dialog controls and results.
inline constexpr int kUpdateHeadline = 501;
inline constexpr int kUpdateVersions = 502;
inline constexpr int kUpdateNotes = 503;
inline constexpr int kUpdatePromise = 504;
inline constexpr int kUpdateProgress = 505;
inline constexpr std::intptr_t kUpdateHandedOver = 3;
inline constexpr std::intptr_t kUpdateFailed = 4;

// True when the window must not be interrupted by a dialog now: the update
// dialog is open, a menu or move/size loop runs, the mouse is captured, a
// drag is in progress, or the active tool is in the middle of an operation.
bool ui_busy(gui::WindowId window);

// Timer 4: re-armed to 5 s until the message loop runs, then hourly; starts an
// automatic check when one is due, and sends a pending error report.
void update_schedule_tick(gui::WindowId window);
// Timer 5: the delayed close for an update, or a notice that waited for the
// window to be free.
void deferred_update_tick(gui::WindowId window);
// Starts a check unless one runs (the user's request then joins it).
void begin_update_check(gui::WindowId window, bool interactive);
// WM_APP + 1.
void on_update_check_notice(gui::WindowId window, std::unique_ptr<UpdateCheckNotice> notice);
// The result of an interactive check, in the status line and a message box.
void show_update_check_result(gui::WindowId window, const UpdateCheckNotice& notice);
// Shows the modal update dialog when a newer release is known and nothing else
// is under way, and acts on how it ended.
void show_update_dialog(gui::WindowId window);
// The dialog's procedure (its creation parameter is the UpdateDialogState).
bool update_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam);
// The dialog's 200 ms tick (kUpdateDialogTimer of the main window).
void update_dialog_tick(gui::WindowId window);
// WM_APP + 2: progress in the status line.
void show_download_progress(gui::WindowId window, std::uint64_t received_kib, std::uint64_t expected_kib);
// WM_APP + 3.
void take_download_result(std::unique_ptr<DownloadResult> result);
// Another window's install takes over (kMsgUpdateHandOver).
void hand_over_update_dialog();
// Closes the window for an update once it is no longer busy; keeps its work
// again first when it was asked while busy.
void close_for_update(gui::WindowId window);

// The dialog's texts (pure).
std::string update_versions_text(const update::Manifest& manifest);
std::string update_notes_text(const std::string& notes);
std::string update_dialog_progress_text(std::uint64_t received_kib, std::uint64_t total_kib);
std::string update_status_progress_text(const std::string& version, std::uint64_t received_kib,
                                        std::uint64_t expected_kib);
// OLD with the failed-check sentence added once (" · " between).
std::string with_check_failed_text(const std::string& old_status);

// The posting callbacks that carry the workers' records to WINDOW.
NoticePoster update_notice_poster(gui::WindowId window);
DownloadPoster download_result_poster(gui::WindowId window);
ProgressPoster download_progress_poster(gui::WindowId window);

// Whether the running program is a developer build (is_developer_build on its own folder);
// worked out once per process, false when the program's path cannot be read.
bool is_developer_build_here();

// Tests: a fresh process state of the update service (flags and records).
void reset_update_ui_state_for_testing();

}  // namespace zelkor
