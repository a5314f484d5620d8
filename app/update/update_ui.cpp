/*
 * Carries an update through the window, from the timed check over the dialog to the final close.
 * Workers deliver their results as posted messages, and the handlers here keep what they learn in
 * the shared UpdateUiState. on_update_check_notice reports a check's result, offers the update or
 * postpones both while the user is busy. show_update_dialog holds the modal dialog, whose timer
 * drives install_update step by step, and the dialog's result decides whether the window closes.
 * The flags check_running, download_running, dialog_open and closing_for_update keep these stages
 * from overlapping.
 */
#include "app/update/update_ui.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/app_state.h"
#include "app/services/gui_services.h"
#include "app/document/crash_recovery.h"
#include "app/update/crash_report.h"
#include "app/dialogs/dialogs.h"
#include "app/services/shell_state.h"
#include "app/update/update_check.h"
#include "app/update/update_download.h"
#include "app/update/update_fetch.h"
#include "app/update/update_install.h"
#include "app/document/update_settings.h"
#include "app/update/update_timing.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf8.h"
#include "platform/gui/dialog_template.h"
#include "platform/paths.h"

namespace zelkor {

using namespace gui;

namespace {

constexpr const char* kCaption = "Zelkor Update";
constexpr const char* kCheckFailed = "Could not check for updates; Zelkor will try again later.";
// Counted in UTF-16 units, not in bytes; update_notes_text applies it.
constexpr std::size_t kNotesLimit = 20000;

std::int64_t now_unix() { return static_cast<std::int64_t>(std::time(nullptr)); }

void set_status(WindowId window, std::string text) {
    app().status_text = std::move(text);
    backend().invalidate(window);
}

// The dialog's address is kept as an integer, and 0 gives null. It is valid only while the modal
// call runs, which is why WM_DESTROY and show_update_dialog both clear it.
DialogHandle* open_dialog() { return reinterpret_cast<DialogHandle*>(update_ui_state().dialog_window); }

std::string one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

bool is_developer_build_here() {
    // The running program's folder (from /proc/self/exe), asked once per process.
    static const bool here = [] {
        const std::filesystem::path folder = platform::executable_dir();
        // A folder that cannot be determined counts as an ordinary installation.
        return !folder.empty() && is_developer_build(folder, false, {});
    }();
    return here;
}

// Tells whether a dialog would now interrupt the user. Callers that get true put their work aside
// and try again from timer 5.
bool ui_busy(WindowId window) {
    const AppState& s = app();
    const ShellState& sh = shell();
    if (update_ui_state().dialog_open || sh.in_menu_loop || sh.in_size_move) return true;
    const WindowId captured = backend().get_capture();
    // Capture held by another window does not count as busy here.
    if (captured != 0 && captured == window) return true;
    if (s.left_drag || s.middle_drag) return true;
    return s.active_tool && s.active_tool->is_busy();
}

std::string with_check_failed_text(const std::string& old_status) {
    const std::string t = kCheckFailed;
    // Repeated failures do not lengthen the status line, because a text that already holds the
    // sentence is returned as it is. An empty line or the shortcut summary is replaced, and any
    // other text such as "Saved" is kept in front of the sentence.
    if (old_status.find(t) != std::string::npos) return old_status;
    if (old_status.empty() || old_status == kShortcutSummary) return t;
    return old_status + " · " + t;
}

void update_schedule_tick(WindowId window) {
    // Until the message loop runs, timer 4 comes back every 5 seconds and nothing is checked or
    // sent.
    if (!shell().message_loop_running) {
        backend().set_timer(window, 4, 5000);
        return;
    }
    // The hourly tick only asks whether a check is due. A good check counts for 86400 seconds,
    // while one not marked good is repeated at the next tick.
    backend().set_timer(window, 4, 3600000);
    const UpdateUiState& us = update_ui_state();
    const UpdateSettings& st = update_settings();
    // No automatic check while the user has switched them off, nor in a build
    // without an update address (it could only ever fail).
    const UpdateUrls urls = update_manifest_url();
    // Only an error in the built-in address stops the check; an error in an address from elsewhere
    // still lets it start.
    const bool has_address = !(urls.builtin && !urls.error.empty());
    if (st.auto_check && has_address && !us.check_running.load() && !us.download_running.load() && !us.dialog_open &&
        !us.closing_for_update &&
        update_check_due(UpdateCheckTiming{st.last_check_unix, st.last_check_ok}, now_unix(), 86400))
        begin_update_check(window, false);
    send_crash_report(shell().workers);
}

NoticePoster update_notice_poster(WindowId window) {
    // Looked up once here, so the returned function, which a worker calls, carries the pointer
    // with it.
    Backend* b = &backend();
    return [b, window](std::unique_ptr<UpdateCheckNotice> notice) {
        UpdateCheckNotice* raw = notice.release();
        // The message carries a raw pointer, so on success its ownership leaves this function, and
        // the lambda is there to free the notice if no handler takes it. When the post returns
        // false the lambda must not have run, because the notice is deleted right below.
        if (b->post_message(window, kMsgUpdateNotice, 0, static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(raw)),
                            [raw] { delete raw; }))
            return true;
        delete raw;
        return false;
    };
}

DownloadPoster download_result_poster(WindowId window) {
    Backend* b = &backend();
    return [b, window](std::unique_ptr<DownloadResult> result) {
        DownloadResult* raw = result.release();
        if (b->post_message(window, kMsgDownloadResult, 0,
                            static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(raw)), [raw] {
                                // Dropping the result has to clear download_running as well. If it
                                // stayed set, begin_update_check and show_update_dialog would turn
                                // back for the rest of the session.
                                delete raw;
                                update_ui_state().download_running.exchange(false);
                            }))
            return true;
        delete raw;
        return false;
    };
}

ProgressPoster download_progress_poster(WindowId window) {
    Backend* b = &backend();
    return [b, window](std::uint64_t received, std::uint64_t expected) {
        // Both counts fit into the message parameters, so a lost progress message leaves nothing
        // to free.
        b->post_message(window, kMsgDownloadProgress, static_cast<WPARAM>(received), static_cast<LPARAM>(expected));
    };
}

void begin_update_check(WindowId window, bool interactive) {
    UpdateUiState& us = update_ui_state();
    if (us.download_running.load()) {
        if (interactive)
            backend().message_box(window, "An update is downloading. The status bar shows its progress.", kCaption,
                                  MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (interactive) set_status(window, "Checking for updates…");
    if (us.check_running.load()) {
        // A manual request during a running check joins that check: on_update_check_notice then
        // treats the automatic result as one the user asked for.
        if (interactive) us.interactive_pending = true;
        return;
    }
    UpdateSettings& st = update_settings();
    // Stored as failed before the worker starts, so a check cut short by a crash or exit counts as
    // failed. An up-to-date verdict later sets last_check_ok. After a failure or a newer version
    // it stays false, and update_check_due says yes again at the next hourly tick.
    st.last_check_unix = now_unix();
    st.last_check_ok = false;
    save_update_settings();
    us.check_running.exchange(true);
    us.interactive_pending = false;
    if (!start_update_check_worker(shell().workers, update_notice_poster(window), interactive)) {
        // No notice will arrive to clear the flag, so it is cleared here; otherwise later checks
        // would be refused.
        us.check_running.exchange(false);
        if (interactive)
            backend().message_box(window, "Could not start the update check.", kCaption, MB_OK | MB_ICONWARNING);
    }
}

void on_update_check_notice(WindowId window, std::unique_ptr<UpdateCheckNotice> notice) {
    UpdateUiState& us = update_ui_state();
    // Cleared before the first return, so that even an empty notice lets the next check start.
    us.check_running.exchange(false);
    if (!notice) return;
    const bool interactive = notice->interactive || us.interactive_pending;
    us.interactive_pending = false;
    if (us.closing_for_update) return;

    // A check that did not complete, or a verdict other than the two below, stays Invalid. What an
    // earlier check learned is left alone then, so a newer version found before remains known.
    UpdateVerdict decision = UpdateVerdict::Invalid;
    if (notice->checked) {
        if (notice->verdict == UpdateVerdict::UpToDate) {
            decision = UpdateVerdict::UpToDate;
            us.newer_known = false;
        } else if (notice->verdict == UpdateVerdict::Newer) {
            decision = UpdateVerdict::Newer;
            us.newer_known = true;
            us.known_manifest = notice->manifest;
            us.known_local_source = notice->local_source;
        }
    }
    // In a developer build a check of the built-in address becomes report-only: it opens no dialog
    // by itself, but a check the user asked for still gets its answer.
    const bool suppress = notice->builtin_address && is_developer_build_here();
    UpdateSettings& st = update_settings();
    const std::string version = us.newer_known ? us.known_manifest.version : std::string();
    const InstallAttempt attempt{st.install_attempt_version, st.install_attempts,
                                 static_cast<std::uint64_t>(st.install_attempt_unix)};
    const int offer =
        update_notice_kind(decision, version, attempt, static_cast<std::uint64_t>(now_unix()), suppress);
    if (decision == UpdateVerdict::UpToDate) {
        // Being up to date ends the series of install attempts, so a later version is not held
        // back by an old count.
        st.last_check_ok = true;
        st.install_attempt_version.clear();
        st.install_attempts = 0;
        st.install_attempt_unix = 0;
        save_update_settings();
    }
    // Remembered for a postponed notice: deferred_update_tick opens the dialog only if the offer
    // still stands.
    us.offer_pending = offer == 1;
    if (offer == 2 && !interactive) {
        if (decision == UpdateVerdict::Newer)
            app().status_text = "Zelkor " + version + " is available. Choose Help ▸ Update Zelkor to install it.";
        else
            app().status_text = with_check_failed_text(app().status_text);
    }
    backend().invalidate(window);
    if (!interactive && !us.offer_pending) return;
    if (ui_busy(window)) {
        // The user's request may have come in through interactive_pending, which is already
        // cleared, so it is written into the notice before that is put aside.
        notice->interactive = interactive;
        us.pending_notice = std::move(notice);
        backend().set_timer(window, 5, 1000);
        return;
    }
    if (interactive)
        show_update_check_result(window, *notice);
    else
        show_update_dialog(window);
}

void show_update_check_result(WindowId window, const UpdateCheckNotice& notice) {
    const std::string v = kAppVersion;
    if (!notice.checked) {
        set_status(window, "Update check failed");
        backend().message_box(window, "Could not check for updates.\n\n" + notice.error, kCaption,
                              MB_OK | MB_ICONWARNING);
    } else if (notice.verdict == UpdateVerdict::UpToDate) {
        set_status(window, "You have the latest version (" + v + ")");
        backend().message_box(window, "You have the latest version of Zelkor (" + v + ").", kCaption,
                              MB_OK | MB_ICONINFORMATION);
    } else if (notice.verdict == UpdateVerdict::Newer) {
        // The notice may have waited on timer 5, and a later check may have found the program up
        // to date meanwhile, so newer_known is asked again.
        if (update_ui_state().newer_known) show_update_dialog(window);
    } else {
        set_status(window, "Update check: invalid update information");
        backend().message_box(window, "The update information is invalid and was refused: " + notice.detail,
                              kCaption, MB_OK | MB_ICONERROR);
    }
}

std::string update_versions_text(const update::Manifest& manifest) {
    std::string text = std::string("You have ") + kAppVersion + ".";
    if (!manifest.published.empty()) text += " Released " + manifest.published + ".";
    // The size is in bytes: 52428800 divided by 1048576 gives "50.0 MB". A size of 0 counts as
    // unknown and leaves the sentence out.
    if (manifest.size > 0)
        text += " Download: " +
                to_display_decimal(one_decimal(static_cast<double>(manifest.size) / 1048576.0) + " MB") + ".";
    return text;
}

std::string update_notes_text(const std::string& notes) {
    // The dialog's text view takes LF line ends; a CR (alone or before LF) is dropped.
    std::string text;
    text.reserve(notes.size());
    for (char c : notes)
        if (c != '\r') text += c;
    if (text.empty()) return "(No release notes.)";
    // The cut is made after the CRs are gone, so they do not use up the limit. Comparing the byte
    // sizes then shows whether anything was cut and an ellipsis is needed.
    const std::string cut = limit_utf16_units(text, kNotesLimit);
    if (cut.size() < text.size()) return cut + "…";
    return text;
}

std::string update_dialog_progress_text(std::uint64_t received_kib, std::uint64_t total_kib) {
    const std::string r = one_decimal(static_cast<double>(received_kib) / 1024.0);
    if (total_kib == 0) return to_display_decimal("Downloading… " + r + " MB");
    // 2048 of 8192 KiB gives "25% (2.0 / 8.0 MB)". Receiving more than was announced stays at
    // 100%. A total of 0 means unknown and returned above, which also avoids a division by zero.
    const std::uint64_t p = std::min<std::uint64_t>(100, received_kib * 100 / total_kib);
    return to_display_decimal("Downloading… " + std::to_string(p) + "% (" + r + " / " +
                              one_decimal(static_cast<double>(total_kib) / 1024.0) + " MB)");
}

std::string update_status_progress_text(const std::string& version, std::uint64_t received_kib,
                                        std::uint64_t expected_kib) {
    const std::string r = one_decimal(static_cast<double>(received_kib) / 1024.0);
    // An expected size of 0 means unknown, and the text then names only the amount received.
    if (expected_kib >= 1) {
        const std::uint64_t p = std::min<std::uint64_t>(100, received_kib * 100 / expected_kib);
        return "Downloading update " + version + " · " + std::to_string(p) + "% (" + r + " / " +
               one_decimal(static_cast<double>(expected_kib) / 1024.0) + " MB)";
    }
    return "Downloading update " + version + " · " + r + " MB";
}

void show_update_dialog(WindowId window) {
    UpdateUiState& us = update_ui_state();
    // Every condition is tested here, so callers may ask for the dialog without checking first.
    if (us.dialog_open || us.closing_for_update || !us.newer_known || us.download_running.load()) return;
    // Set before the modal call, because timers and messages are still handled while it runs and
    // could otherwise open a second dialog.
    us.dialog_open = true;
    us.offer_pending = false;
    // Lives in this stack frame. The dialog keeps a plain pointer to it, which is good only until
    // dialog_box returns.
    UpdateDialogState state;
    state.manifest = us.known_manifest;
    state.main_window = window;

    DialogTemplate t(u"Zelkor Update", 300, 204);
    // The texts start empty, and WM_INITDIALOG fills them from the manifest.
    t.add_counted_dialog_item(SS_NOPREFIX, 10, 8, 280, 10, kUpdateHeadline, DialogClass::Static, u"");
    t.add_counted_dialog_item(SS_NOPREFIX, 10, 21, 280, 10, kUpdateVersions, DialogClass::Static, u"");
    t.add_counted_dialog_item(WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_MULTILINE | ES_AUTOVSCROLL, 10, 35, 280, 92,
               kUpdateNotes, DialogClass::Edit, u"");
    t.add_counted_dialog_item(SS_NOPREFIX, 10, 133, 280, 18, kUpdatePromise, DialogClass::Static, u"");
    t.add_counted_dialog_item(SS_NOPREFIX, 10, 157, 280, 18, kUpdateProgress, DialogClass::Static, u"");
    t.add_counted_dialog_item(kDefaultButtonStyle, 210, 180, 80, 16, IDOK, DialogClass::Button, u"Update now");
    // No system menu: the caption has no close box.
    std::vector<std::uint16_t> words = t.words();
    // The template begins with its 32-bit style as two 16-bit words, low word first. They are
    // joined to clear one bit and then split again in the same order.
    const std::uint32_t style = (static_cast<std::uint32_t>(words[1]) << 16 | words[0]) & ~WS_SYSMENU;
    words[0] = static_cast<std::uint16_t>(style & 0xFFFF);
    words[1] = static_cast<std::uint16_t>(style >> 16);

    const std::intptr_t result = dialog_host().dialog_box(window, words, update_dialog_proc,
                                                         static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(&state)));
    // Stopped here as well, so that no tick follows however the dialog ended.
    backend().kill_timer(window, kUpdateDialogTimer);
    us.dialog_open = false;
    us.dialog_window = 0;
    const std::string version = state.manifest.version;
    // IDOK closes the window directly. A hand-over, or a closing_for_update set while the dialog
    // was open, goes through close_for_update, which can wait for a menu or drag to end and write
    // fresh recovery copies. Any other result leaves the window open with the reason in the status
    // line.
    if (result == IDOK) {
        us.closing_for_update = true;
        shell().close_confirmed = true;
        set_status(window, "Installing Zelkor " + version + "…");
        backend().post_message(window, WM_CLOSE, 0, 0);
    } else if (result == kUpdateHandedOver || us.closing_for_update) {
        close_for_update(window);
    } else {
        set_status(window, (state.error.empty() ? std::string("The update could not be started.") : state.error) +
                               " Zelkor will try again later.");
    }
    // The state goes here: its download's descriptor is closed with it; an
    // install lock still held goes too.
    release_install_lock(state);
}

bool update_dialog_proc(DialogHandle& dialog, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    UpdateUiState& us = update_ui_state();
    if (message == WM_INITDIALOG) {
        auto* state = reinterpret_cast<UpdateDialogState*>(static_cast<std::uintptr_t>(lparam));
        dialog.set_user_data(state);
        dialog.set_item_text(kUpdateHeadline,
                             "Zelkor " + state->manifest.version + " is available and must be installed.");
        dialog.set_item_text(kUpdateVersions, update_versions_text(state->manifest));
        dialog.set_item_text(kUpdateNotes, update_notes_text(state->manifest.notes));
        dialog.set_item_text(kUpdatePromise,
                             "Your work is kept: every open model, unsaved changes included, reopens by itself after "
                             "the update, still marked as not saved.");
        // From here on open_dialog finds this dialog, so timer ticks reach install_update and a
        // finished download is kept for it.
        us.dialog_window = reinterpret_cast<std::uint64_t>(&dialog);
        backend().set_timer(state->main_window, kUpdateDialogTimer, kUpdateDialogTickMs);
        dialog.bring_to_front();
        dialog.set_focus(IDOK);
        // False tells the dialog manager to leave the focus on the button chosen above.
        return false;
    }
    auto* state = static_cast<UpdateDialogState*>(dialog.user_data());
    // Messages that come before WM_INITDIALOG find no state yet and are left unhandled.
    if (!state) return false;
    if (message == WM_COMMAND) {
        const int id = command_id(wparam);
        if (id == IDOK) {
            // Phase 0 is the state before the download starts. A second press, or a download that
            // is still running, is swallowed without effect.
            if (state->phase != 0 || us.download_running.load()) return true;
            dialog.enable_item(IDOK, false);
            // Leftovers go before the worker starts: an old result or a cancel flag that is still
            // set would be taken as belonging to this download.
            us.pending_download.reset();
            us.received_kib = us.total_kib = 0;
            us.download_running.exchange(true);
            us.download_cancel.exchange(false);
            state->phase = 1;
            dialog.set_item_text(kUpdateProgress, "Downloading…");
            if (!start_update_download(shell().workers, download_result_poster(state->main_window),
                                       download_progress_poster(state->main_window), state->manifest,
                                       us.known_local_source)) {
                // No worker will deliver a result to clear the flag, so it is cleared before
                // giving up.
                us.download_running.exchange(false);
                abandon_update_install(dialog, *state, "Could not start the update download.");
            }
            return true;
        }
        // Esc and the close box: the update cannot be declined here.
        if (id == IDCANCEL) return true;
        return false;
    }
    if (message == kMsgUpdateHandOver) {
        state->phase = 7;
        // The dialog gives up its own installer file and the lock before it ends, so neither is
        // still held while the window closes.
        if (state->download) state->download->close_installer_file();
        release_install_lock(*state);
        dialog.end_dialog(kUpdateHandedOver);
        return true;
    }
    if (message == WM_DESTROY) {
        backend().kill_timer(state->main_window, kUpdateDialogTimer);
        // Compared first, so that this dialog clears only its own entry.
        if (open_dialog() == &dialog) us.dialog_window = 0;
        return true;
    }
    return false;
}

void update_dialog_tick(WindowId window) {
    DialogHandle* dialog = open_dialog();
    // A tick can still arrive after the dialog has gone; it then stops its own timer.
    if (!dialog) {
        backend().kill_timer(window, kUpdateDialogTimer);
        return;
    }
    auto* state = static_cast<UpdateDialogState*>(dialog->user_data());
    if (state) install_update(*dialog, *state);
}

void hand_over_update_dialog() {
    // Calls the procedure directly instead of posting, so the file and the lock are released by
    // the time this returns. Without an open dialog nothing happens.
    if (DialogHandle* dialog = open_dialog()) update_dialog_proc(*dialog, kMsgUpdateHandOver, 0, 0);
}

void show_download_progress(WindowId window, std::uint64_t received_kib, std::uint64_t expected_kib) {
    UpdateUiState& us = update_ui_state();
    // Progress messages still queued when the download has ended are dropped, so they cannot
    // overwrite a newer status text.
    if (!us.download_running.load()) return;
    us.received_kib = received_kib;
    us.total_kib = expected_kib;
    set_status(window, update_status_progress_text(us.known_manifest.version, received_kib, expected_kib));
}

void take_download_result(std::unique_ptr<DownloadResult> result) {
    UpdateUiState& us = update_ui_state();
    if (!result) return;
    // With the dialog open the result waits in pending_download, and download_running stays set.
    // Without a dialog nothing will use it, so the flag is cleared and the result freed.
    if (us.dialog_window != 0) {
        us.pending_download = std::move(result);
    } else {
        us.download_running.exchange(false);
        result.reset();
    }
}

void deferred_update_tick(WindowId window) {
    UpdateUiState& us = update_ui_state();
    // Timer 5 serves both a postponed close and a postponed notice. Closing comes first, and the
    // notice is then not shown.
    if (us.closing_for_update) {
        close_for_update(window);
        return;
    }
    if (!us.pending_notice) {
        backend().kill_timer(window, 5);
        return;
    }
    if (ui_busy(window)) return;
    backend().kill_timer(window, 5);
    // The timer is stopped and the notice moved out before anything modal opens. Ticks are still
    // handled during a dialog and would otherwise show the same notice again.
    std::unique_ptr<UpdateCheckNotice> notice = std::move(us.pending_notice);
    if (notice->interactive)
        show_update_check_result(window, *notice);
    else if (us.offer_pending)
        show_update_dialog(window);
    // Another notice may have been put aside while the dialog was open, and its timer has to run
    // for it to be shown.
    if (us.pending_notice) backend().set_timer(window, 5, 1000);
}

void close_for_update(WindowId window) {
    ShellState& sh = shell();
    UpdateUiState& us = update_ui_state();
    const WindowId captured = backend().get_capture();
    // Closing now would take the window away in the middle of a menu, a move or a drag. Timer 5
    // brings control back through deferred_update_tick a second later.
    if (sh.in_menu_loop || sh.in_size_move || (captured != 0 && captured == window)) {
        backend().set_timer(window, 5, 1000);
        return;
    }
    backend().kill_timer(window, 5);
    if (us.recopy_on_close) {
        std::string error;
        const std::string version = us.newer_known ? us.known_manifest.version : std::string();
        // The copies are renewed just before the close. If that fails the close is called off:
        // clearing the three flags returns the window to normal use with its work still open, and
        // later checks are handled again.
        if (!write_recovery_copies(window, false, version, &error)) {
            us.closing_for_update = false;
            sh.close_confirmed = false;
            us.recopy_on_close = false;
            set_status(window, "Zelkor could not keep this window's work for the update: " + error);
            return;
        }
    }
    sh.close_confirmed = true;
    backend().post_message(window, WM_CLOSE, 0, 0);
}

// Resets the values and frees a waiting notice and download, but ends no dialog or worker, so none
// may be running when it is called.
void reset_update_ui_state_for_testing() {
    UpdateUiState& s = update_ui_state();
    s.check_running.store(false);
    s.download_running.store(false);
    s.download_cancel.store(false);
    s.interactive_pending = false;
    s.newer_known = false;
    s.known_manifest = update::Manifest{};
    s.known_local_source = false;
    s.dialog_open = false;
    s.offer_pending = false;
    s.closing_for_update = false;
    s.recopy_on_close = false;
    s.installing_copies = false;
    s.dialog_window = 0;
    s.received_kib = s.total_kib = 0;
    s.pending_notice.reset();
    s.pending_download.reset();
}

}  // namespace zelkor
