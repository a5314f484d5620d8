/*
 * Takes a downloaded update through to a started installer, or undoes the attempt. install_update
 * is a state machine that advances by at most one phase per call: wait for the download, take the
 * lock and ask the other windows to close, wait for them, then launch. In those windows
 * on_prepare_for_update saves the work and answers the request. A failure goes through
 * abandon_update_install, which reopens windows that were closed and frees what the dialog state
 * holds. That state owns the pidfds, the lock and the download; a successful launch moves the lock
 * into a process-wide variable.
 */
#include "app/update/update_install.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>

#include "app/app_state.h"
#include "app/document/crash_recovery.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "app/update/update_restore.h"
#include "app/document/update_settings.h"
#include "app/update/update_timing.h"
#include "app/update/update_ui.h"
#include "platform/detached_spawn.h"
#include "platform/gui/channel.h"
#include "platform/paths.h"

namespace zelkor {

using namespace gui;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPkexec = "/usr/bin/pkexec";

// The lock of an installer that was started: held until the process ends.
int g_kept_lock = -1;

// A pidfd goes on naming the same process even if its number is reused later, which a plain pid
// does not. The result is -1 when the process is gone or the kernel lacks the call.
int open_pidfd(int pid) {
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
}

// True once the process behind PIDFD has ended (or within TIMEOUT_MS).
bool process_ended(int pidfd, int timeout_ms) {
    // A pidfd becomes readable when its process ends. A signal restarts the wait with the full
    // time-out, and a poll error counts as not ended.
    pollfd p{pidfd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

void close_waited(UpdateDialogState& state) {
    for (int fd : state.waited_processes)
        if (fd >= 0) ::close(fd);
    state.waited_processes.clear();
}

void set_progress(DialogHandle& dialog, const std::string& text) { dialog.set_item_text(kUpdateProgress, text); }

}  // namespace

UpdateInstallTimes& update_install_times() {
    // One object shared by reference, so a change made through it applies to later waits.
    static UpdateInstallTimes times;
    return times;
}

std::uint32_t prepare_for_update_message() {
    static const std::uint32_t id = register_window_message(kPrepareForUpdateName);
    return id;
}

LRESULT on_prepare_for_update(WindowId window) {
    UpdateUiState& us = update_ui_state();
    // A repeated request is accepted at once, without new copies or a second close message.
    if (us.closing_for_update) return kPrepareAccepted;
    const std::string version = us.newer_known ? us.known_manifest.version : std::string();
    std::string error;
    // The copies come before the closing flags are set, so a refusal leaves this window open, and
    // the asking window then abandons its install.
    if (!write_recovery_copies(window, false, version, &error)) {
        app().status_text = "Zelkor could not keep this window's work for the update: " + error;
        backend().invalidate(window);
        return kPrepareRefused;
    }
    us.closing_for_update = true;
    shell().close_confirmed = true;
    us.download_cancel.exchange(true);  // a download of this window's own stops
    const ShellState& sh = shell();
    const WindowId captured = backend().get_capture();
    // The close is posted or put off, not done here, so the answer gets back to the asker first.
    // An open update dialog is told through its own message. During a menu, a resize, a mouse
    // capture or a drag a timer is set instead, with recopy_on_close, because the work may still
    // change after the copies above.
    if (us.dialog_window != 0) {
        backend().post_message(window, kMsgUpdateHandOver, 0, 0);
    } else if (sh.in_menu_loop || sh.in_size_move || (captured != 0 && captured == window) || app().left_drag ||
               app().middle_drag) {
        us.recopy_on_close = true;
        backend().set_timer(window, 5, 1000);
    } else {
        backend().post_message(window, WM_CLOSE, 0, 0);
    }
    return kPrepareAccepted;
}

std::string process_image_path(int pid) {
    if (pid <= 0) return {};
    std::string buf(4096, '\0');
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink cuts a long path silently and adds no terminator. A result that fills the buffer
    // may therefore be incomplete and is read again with twice the room, from 4096 up to 65536
    // bytes; if that is filled too, the path counts as unknown.
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buf.size()) return buf.substr(0, static_cast<std::size_t>(n));
        if (buf.size() >= 65536) return {};
        buf.resize(buf.size() * 2);
    }
}

std::string module_path() { return platform::executable_path().string(); }

std::string instance_window_title(int pid) { return "process " + std::to_string(pid); }

std::vector<InstanceWindow> other_instance_windows() {
    std::vector<InstanceWindow> out;
    const std::string self = module_path();
    if (self.empty()) return out;
    const int own = static_cast<int>(::getpid());
    for (const fs::path& socket : list_channel_sockets()) {
        // "window-<pid>.sock"
        const std::string name = socket.filename().string();
        constexpr std::string_view prefix = "window-";
        // Asks for at least one character between the prefix and the last five: "window-412.sock"
        // leaves "412".
        if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0) continue;
        int pid = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size() - 5;
        auto [end, ec] = std::from_chars(first, last, pid);
        // from_chars stops at the first character that is no digit, so END has to reach LAST;
        // "41x" is dropped. This process's own socket is left out as well.
        if (ec != std::errc() || end != last || pid <= 0 || pid == own) continue;
        const std::string image = process_image_path(pid);
        // A socket file can outlast its process and the number can pass to another program, so a
        // pid counts only if it runs the same executable as this process.
        if (image.empty() || image != self) continue;
        out.push_back({socket, pid});
    }
    return out;
}

bool path_installs_for_all_users(const std::string& executable) {
    // The closing slash is part of the prefix: "/opt/z/bin" matches, "/optional/bin" does not.
    return executable.rfind("/usr/", 0) == 0 || executable.rfind("/opt/", 0) == 0;
}

bool installs_for_all_users() {
    const std::string self = module_path();
    return !self.empty() && path_installs_for_all_users(self);
}

std::vector<std::string> installer_arguments(const std::string& installer_path, bool all_users) {
    // The log goes beside the installer: "/d/x.run" gives "--log=/d/install.log".
    return {"--silent", "--no-restart", all_users ? "--all-users" : "--current-user",
            "--log=" + fs::path(installer_path).parent_path().string() + "/install.log"};
}

bool launch_installer(const DownloadResult& download, std::string* error) {
    const std::string& path = download.installer_path;
    const bool all_users = installs_for_all_users();
    platform::DetachedSpawn spawn;
    spawn.working_dir = fs::path(path).parent_path().string();
    const std::vector<std::string> args = installer_arguments(path, all_users);
    if (all_users) {
        // The system's own elevation prompt; it starts the installer by path.
        spawn.program = kPkexec;
        spawn.argv = {kPkexec, path};
    } else {
        // The verified bytes run: the descriptor opened before the checks.
        spawn.program = path;
        // The descriptor has to be open still at this point, so the caller closes it after this
        // function has returned.
        spawn.exec_fd = download.installer_file;
        spawn.argv = {path};
    }
    // The options follow the installer's path in both cases; pkexec passes on what comes after the
    // program it is given.
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    int code = 0;
    if (platform::spawn_detached(spawn, &code)) return true;
    if (error) *error = "Could not start the installer (code " + std::to_string(code) + "):\n" + path;
    return false;
}

fs::path install_lock_path() {
    const auto dir = platform::user_dir(platform::UserDir::Runtime, true);
    return dir ? *dir / "update-install.lock" : fs::path();
}

bool take_install_lock(UpdateDialogState& state) {
    if (state.install_mutex_held) return true;
    // The descriptor stays in the state when the lock is refused, so the next try repeats just the
    // flock.
    if (state.install_mutex < 0) {
        const fs::path path = install_lock_path();
        if (!path.empty())
            state.install_mutex = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Without a lock file the install goes on without the lock.
        if (state.install_mutex < 0) return true;
    }
    // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the dialog.
    if (::flock(state.install_mutex, LOCK_EX | LOCK_NB) != 0) return false;
    state.install_mutex_held = true;
    return true;
}

void release_install_lock(UpdateDialogState& state) {
    if (state.install_mutex >= 0) {
        if (state.install_mutex_held) ::flock(state.install_mutex, LOCK_UN);
        ::close(state.install_mutex);
    }
    state.install_mutex = -1;
    state.install_mutex_held = false;
}

void keep_install_lock(UpdateDialogState& state) {
    // The descriptor changes owner and is not closed, since closing it would drop the lock just
    // after the installer was started. One without the lock has nothing to keep and is closed.
    if (state.install_mutex >= 0 && state.install_mutex_held) {
        if (g_kept_lock >= 0) ::close(g_kept_lock);
        g_kept_lock = state.install_mutex;
    } else if (state.install_mutex >= 0) {
        ::close(state.install_mutex);
    }
    state.install_mutex = -1;
    state.install_mutex_held = false;
}

void install_update(DialogHandle& dialog, UpdateDialogState& state) {
    UpdateUiState& us = update_ui_state();
    const WindowId window = static_cast<WindowId>(state.main_window);
    // Phases 1 to 4 do the work. 5 (started) and 6 (abandoned) reach the default, so a late tick
    // changes nothing.
    switch (state.phase) {
        case 1: {
            // The worker leaves download_running set after a delivered result; it is cleared here,
            // where the result is taken over.
            if (us.pending_download) {
                state.download = std::move(us.pending_download);
                us.download_running.exchange(false);
                if (state.download->ok) {
                    state.phase = 2;
                    set_progress(dialog, "Downloaded and verified. Keeping your work…");
                } else {
                    abandon_update_install(dialog, state,
                                           "The update could not be downloaded: " + state.download->error);
                }
                return;
            }
            set_progress(dialog, update_dialog_progress_text(us.received_kib, us.total_kib));
            return;
        }
        case 2: {
            // Tried before the timer is stopped, so while the lock is held elsewhere the ticks go
            // on and try again.
            if (!take_install_lock(state)) {
                set_progress(dialog, "Another Zelkor window is installing this update…");
                return;
            }
            backend().kill_timer(window, kUpdateDialogTimer);
            set_progress(dialog, "Keeping your work: saving a recovery copy of every open model…");
            std::string error;
            // This window's copies come before the others are asked, so a failure here has closed
            // no other window.
            if (!write_recovery_copies(window, true, state.manifest.version, &error)) {
                abandon_update_install(dialog, state, "Your work could not be kept, so nothing was installed. " + error);
                return;
            }
            us.installing_copies = true;
            const std::uint32_t message = prepare_for_update_message();
            for (const InstanceWindow& other : other_instance_windows()) {
                // Opened before the request is sent, because the window may exit right after
                // accepting, and its pid could then no longer be looked up.
                const int pidfd = open_pidfd(other.pid);
                ChannelRequest request;
                request.message = message;
                request.text = kPrepareForUpdateName;
                const std::optional<LRESULT> answer =
                    channel_send(other.socket, request, update_install_times().answer_ms);
                // No answer counts as a refusal. This pidfd is not in waited_processes yet and is
                // closed here; abandon_update_install closes those collected earlier.
                if (!answer || *answer == kPrepareRefused) {
                    if (pidfd >= 0) ::close(pidfd);
                    abandon_update_install(dialog, state,
                                           "The work in another Zelkor window (" + instance_window_title(other.pid) +
                                               ") could not be kept, so nothing was installed.");
                    return;
                }
                if (*answer == kPrepareAccepted) {
                    if (pidfd >= 0) state.waited_processes.push_back(pidfd);
                } else if (pidfd >= 0) {
                    ::close(pidfd);
                }
            }
            state.phase = 3;
            state.wait_deadline = shell_tick_ms() + static_cast<std::uint64_t>(update_install_times().exit_wait_ms);
            set_progress(dialog, "Closing the other Zelkor windows…");
            backend().set_timer(window, kUpdateDialogTimer, kUpdateDialogTickMs);
            return;
        }
        case 3: {
            // With nothing to wait for this stays true and the next phase follows at once. After
            // the deadline the install goes on even if a process is still running.
            bool all_ended = true;
            for (int fd : state.waited_processes)
                if (!process_ended(fd, 0)) all_ended = false;
            if (!all_ended && shell_tick_ms() < state.wait_deadline) return;
            state.phase = 4;
            return;
        }
        case 4: {
            backend().kill_timer(window, kUpdateDialogTimer);
            set_progress(dialog, "Starting the installer…");
            UpdateSettings& st = update_settings();
            // The attempt is saved before the launch, so it counts even if the launch fails.
            const InstallAttempt next = next_install_attempt(
                InstallAttempt{st.install_attempt_version, st.install_attempts,
                               static_cast<std::uint64_t>(st.install_attempt_unix)},
                state.manifest.version, static_cast<std::uint64_t>(std::time(nullptr)));
            st.install_attempt_version = next.version;
            st.install_attempts = next.attempts;
            st.install_attempt_unix = static_cast<std::int64_t>(next.attempt_unix);
            save_update_settings();
            std::string error;
            const bool started = state.download && launch_installer(*state.download, &error);
            if (state.download) state.download->close_installer_file();
            if (!started) {
                // Still empty when the state held no download, because launch_installer was then
                // not called.
                if (error.empty()) error = "The update could not be started.";
                abandon_update_install(dialog, state, error);
                return;
            }
            close_waited(state);
            state.phase = 5;
            keep_install_lock(state);
            dialog.end_dialog(IDOK);
            return;
        }
        default: return;
    }
}

void abandon_update_install(DialogHandle& dialog, UpdateDialogState& state, const std::string& message) {
    UpdateUiState& us = update_ui_state();
    state.error = message;
    state.phase = 6;
    if (state.download) state.download->close_installer_file();
    us.installing_copies = false;
    const std::uint32_t own = static_cast<std::uint32_t>(::getpid());
    const fs::path folder = restore_after_update_path();
    // This window goes on running with its work, so its own restore records are discarded.
    for (const restore::Found& found : list_restore_records(folder))
        if (found.record.pid == own) discard_restore_entry(found);
    // Windows that accepted get time to exit before their work is reopened. The limit applies to
    // one process after another: three that hang take three times abandon_exit_ms.
    for (int fd : state.waited_processes)
        if (fd >= 0) process_ended(fd, update_install_times().abandon_exit_ms);
    const fs::path claimed = claim_restore_folder(folder, own);
    if (!claimed.empty()) {
        // Listed anew from the claimed folder, since windows may have written records while they
        // closed. Those of other processes are reopened in a new process; this window's own are
        // dropped.
        for (const restore::Found& found : list_restore_records(claimed)) {
            if (found.record.pid == own)
                discard_restore_entry(found);
            else
                spawn_restore_process(found, update_install_times().idle_ms);
        }
        std::error_code ec;
        // symlink_status does not follow links, so a link at this path is not taken for the
        // folder.
        if (fs::is_directory(fs::symlink_status(claimed, ec))) fs::remove(claimed, ec);  // only when empty
    }
    close_waited(state);
    // Released after the restore processes were started, so a window waiting for the lock cannot
    // begin its install before that.
    release_install_lock(state);
    dialog.end_dialog(kUpdateFailed);
}

}  // namespace zelkor
