/*
 * Turns the records kept before an update back into open models. restore_after_update either
 * claims the whole restore folder or, when given an entry path, works on that single record. For a
 * claimed folder it starts one process at a time, waiting for each to settle, and reopens the last
 * record itself unless the command line named a file. restore_entry_here loads the right file,
 * corrects the document state and then decides whether the record and its recovery copy may go. A
 * started process reports back over a pipe whose descriptor number travels in the environment.
 */
#include "app/update/update_restore.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>

#include "app/app_state.h"
#include "app/document/autosave.h"
#include "app/document/document_files.h"
#include "app/document/crash_recovery.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/document/run_command.h"
#include "app/services/shell_state.h"
#include "app/update/update_install.h"
#include "platform/detached_spawn.h"
#include "platform/no_replace.h"

namespace zelkor {

using namespace gui;
namespace fs = std::filesystem;

namespace {

// While this is empty, spawn_restore_process uses the path of the running executable.
std::string& restore_program_slot() {
    static std::string program;
    return program;
}

// With the error_code overload a path that cannot be examined counts as "no file" instead of
// throwing. classify_restore_record gets this function as its file test.
bool regular_file_at(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

void mark_modified_now() {
    mark_document_modified();
}

// Removes FOLDER when it is a real folder and empty (never a link).
void remove_empty_folder(const fs::path& folder) {
    // fs::remove takes a folder away only when it is empty. Otherwise it reports through ec, which
    // is ignored, so records still waiting inside are not lost.
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(fs::symlink_status(folder, ec))) fs::remove(folder, ec);
}

// Waits up to TIMEOUT_MS for one byte (or the end) on FD.
void wait_readable(int fd, int timeout_ms) {
    // poll reports a closed writing end as POLLHUP even though only POLLIN is requested, so a
    // process that ends early also ends the wait.
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, timeout_ms) < 0 && errno == EINTR) {
    }
}

}  // namespace

void set_restore_program_for_testing(const std::string& program) { restore_program_slot() = program; }

std::string quote_display_name(const std::string& name) { return "“" + name + "”"; }

bool open_and_check_current(const std::string& path) {
    // A model reopened after an update is not a file the user opened: no recent-files entry.
    loading_recovery_copy = true;
    open_model_file(path);
    loading_recovery_copy = false;
    // Success is read from the resulting document path. The comparison is on the text, so a caller
    // passes exactly the string it expects to find there.
    return app().document_path == path;
}

int take_ready_fd_from_environment() {
    const char* v = std::getenv(kReadyFdVariable);
    if (!v) return -1;
    // Copied first, because unsetenv may invalidate the storage getenv points to.
    const std::string text = v;
    ::unsetenv(kReadyFdVariable);
    int fd = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
    // The whole text has to be one number: "7" passes, while "7x" stops before the end and is
    // rejected. Numbers 0 to 2 are the standard streams and are not taken over.
    if (ec != std::errc() || end != text.data() + text.size() || fd < 3) return -1;
    // Only a pipe's writing end is taken; anything else is left alone.
    const int flags = ::fcntl(fd, F_GETFL);
    // F_GETFL fails for a number that is not an open descriptor, which covers a stale variable.
    if (flags < 0 || (flags & O_ACCMODE) != O_WRONLY) return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

void signal_ready(int& fd) {
    if (fd < 0) return;
    const char byte = 1;
    ssize_t n;
    do {
        n = ::write(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // The caller's variable becomes -1, so a second call returns at once instead of closing a
    // number that may have been reused.
    fd = -1;
}

// The result says only whether the process was started. Running into the timeout, or a child that
// ends early, still returns true.
bool spawn_restore_process(const restore::Found& found, int idle_ms) {
    const std::string program = restore_program_slot().empty() ? module_path() : restore_program_slot();
    if (program.empty()) return false;
    int ready[2];
    // O_CLOEXEC keeps both ends out of unrelated programs started meanwhile; keep_fd below names
    // the one end this child needs.
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    platform::DetachedSpawn spawn;
    spawn.program = program;
    spawn.argv = {program, "--restore-entry", found.path.string()};
    spawn.working_dir = fs::path(program).parent_path().string();
    spawn.env = {std::string(kReadyFdVariable) + "=" + std::to_string(ready[1])};
    spawn.keep_fd = ready[1];
    int error = 0;
    // After this call the parent drops its own writing end before it waits. While that end stayed
    // open, the death of the child would not show as the end of the pipe.
    const bool started = platform::spawn_detached(spawn, &error);
    ::close(ready[1]);
    // The new instance writes one byte when its loop first runs empty; an
    // instance that ends first closes the pipe.
    if (started) wait_readable(ready[0], idle_ms);
    ::close(ready[0]);
    return started;
}

fs::path discarded_snapshot_path(const fs::path& snapshot) {
    const fs::path autosave = autosave_folder();
    if (autosave.empty()) return {};
    const fs::path folder = autosave / "discarded";
    std::error_code ec;
    // A failure here is not tested: the copy below then fails too and gives the empty result.
    fs::create_directories(folder, ec);
    const std::string stem = snapshot.stem().string();
    // A snapshot with the stem "part" is tried as "part.zelk", then "part (1).zelk" and so on up
    // to "part (999).zelk"; after that the result is empty.
    for (int n = 0; n < 1000; ++n) {
        const fs::path target =
            folder / (n == 0 ? stem + ".zelk" : stem + " (" + std::to_string(n) + ").zelk");
        // symlink_status does not follow links, so a dangling link also counts as a name in use.
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        // The copy never replaces what appears there meanwhile.
        if (!fs::copy_file(snapshot, target, fs::copy_options::none, ec) || ec) return {};
        return target;
    }
    return {};
}

void restore_entry_here(WindowId window, const restore::Found& found, std::vector<std::string>& messages) {
    AppState& s = app();
    const RestoreRecord& r = found.record;
    const RestoreKind kind = classify_restore_record(r, regular_file_at);
    const std::string& d = r.document_path;
    const std::string& sn = r.snapshot_path;
    const std::string n = quote_display_name(utf8_to_path(d).filename().string());
    const std::string who = d.empty() ? std::string("the untitled model") : n;
    // Set when the recovery copy may still be the one place that holds the changes; it must then
    // outlive the record.
    bool keep = false;
    std::string status;
    switch (kind) {
        case RestoreKind::saved_document:
            if (open_and_check_current(d)) status = "Reopened " + n + ".";
            break;
        case RestoreKind::document_with_changes:
            if (open_and_check_current(sn)) {
                // Loading made the recovery copy the current document. Without this the window
                // would go on naming that copy instead of the user's file.
                s.document_path = d;
                mark_modified_now();
                status = "Reopened " + n + " with its unsaved changes (not saved yet).";
            } else {
                keep = true;
            }
            break;
        case RestoreKind::empty_untitled: status = "Reopened the untitled model."; break;
        case RestoreKind::untitled_with_changes:
            if (open_and_check_current(sn)) {
                s.document_path.clear();
                s.untitled_name = r.untitled_name;
                s.untitled_dir = r.untitled_dir;
                mark_modified_now();
                status = "Reopened the untitled model (not saved yet).";
            } else {
                keep = true;
            }
            break;
        case RestoreKind::changes_of_missing_document: {
            if (open_and_check_current(sn)) {
                const fs::path dp = utf8_to_path(d);
                std::error_code ec;
                s.document_path.clear();
                // If /work/part.zelk is gone, the model becomes untitled with the name "part", and
                // /work is its folder as long as that still exists.
                s.untitled_name = dp.stem().string();
                s.untitled_dir = fs::is_directory(dp.parent_path(), ec) ? dp.parent_path().string() : std::string();
                mark_modified_now();
            }
            // Set whether or not the load worked, so this case reaches the message below that
            // names the copy.
            keep = true;
            break;
        }
        case RestoreKind::missing_document:
            messages.push_back(n + " could not be reopened: it is no longer at\n" + d + "\n(moved, renamed or deleted?)");
            break;
        case RestoreKind::missing_changes:
            // The last saved state is still opened when there is a path; the message about the
            // lost changes follows either way.
            if (!d.empty()) open_and_check_current(d);
            messages.push_back("The unsaved changes of " + who + " could not be found: their recovery copy is missing.");
            break;
    }
    // Comes after the load, so the recorded view replaces whatever view the load left behind.
    if (r.has_camera && kind != RestoreKind::missing_document) {
        Scene camera;
        camera.eye = r.eye;
        camera.target = r.target;
        camera.up = r.up;
        camera.fov = r.fov_deg;
        camera.apply_camera();
        s.view_camera.ortho = r.ortho;
        // A height of 0.001 or less is ignored and the present one stays, because a view of almost
        // no height shows nothing useful.
        if (r.ortho && r.ortho_height > 0.001f) s.view_camera.ortho_height = r.ortho_height;
        s.scene_dirty = true;
    }
    // The old snapshot may go only once this session has its own. If the forced autosave leaves
    // modified_since_autosave set, no new copy was made and the old one is kept.
    if (s.modified) {
        autosave_tick(window, true);
        if (s.modified_since_autosave) keep = true;
    }
    if (!keep) {
        discard_restore_entry(found);
    } else if (!sn.empty()) {
        const fs::path copy = discarded_snapshot_path(utf8_to_path(sn));
        const std::string where = copy.empty() ? sn : path_to_utf8(copy);
        if (kind == RestoreKind::changes_of_missing_document) {
            messages.push_back(n + " is no longer at\n" + d +
                               "\n(moved, renamed or deleted?). Its unsaved changes are open as an untitled model: "
                               "use Save As to keep them. A copy of them is kept at\n" +
                               where);
        } else if (!s.modified) {
            // A load that worked leaves the document marked modified, so this text is for the case
            // where the changes did not open.
            messages.push_back("The unsaved changes of " + who + " could not be opened. Their recovery copy is kept at\n" +
                               where);
        }
        // With a second copy in place the whole entry can go. Without one only the record file is
        // removed, so the snapshot stays at the path the message gives and is not restored again.
        if (!copy.empty()) {
            discard_restore_entry(found);
        } else {
            std::error_code ec;
            if (fs::is_regular_file(fs::symlink_status(found.path, ec))) fs::remove(found.path, ec);
        }
    } else {
        discard_restore_entry(found);
    }
    if (!status.empty()) {
        // When the record was written by the version now running, as after an abandoned install,
        // the plain status is shown without the update wording.
        const bool across = !r.from_version.empty() && r.from_version != kAppVersion;
        s.status_text = across ? std::string("Zelkor was updated to ") + kAppVersion + ". " + status : status;
    }
    update_window_title();
    if (window != 0) backend().invalidate(window);
}

bool restore_after_update(WindowId window, const std::string& entry, bool file_named) {
    std::vector<std::string> messages;
    bool reopened = false;
    const std::uint32_t own = static_cast<std::uint32_t>(::getpid());
    if (entry.empty()) {
        const fs::path folder = restore_after_update_path();
        std::vector<restore::Found> records = list_restore_records(folder);
        if (records.empty()) {
            remove_empty_folder(folder);
            return false;
        }
        // One writer that is still running postpones the whole restore, since the folder may still
        // be in use. The own pid is exempt, as this process would otherwise block itself.
        for (const restore::Found& f : records)
            if (f.record.pid != own && is_instance_running(f.record.pid)) return false;
        const fs::path claimed = claim_restore_folder(folder, own);
        if (claimed.empty()) return false;
        // Listed again because the rename changed the path of each record.
        records = list_restore_records(claimed);
        const bool here = !file_named && !records.empty();
        bool start_failed = false;
        // With three records and no named file, records 0 and 1 go to new processes and record 2
        // opens here. With a named file all three go to new processes.
        const std::size_t others = here ? records.size() - 1 : records.size();
        for (std::size_t i = 0; i < others; ++i) {
            if (!spawn_restore_process(records[i], update_install_times().idle_ms)) {
                const std::string& d = records[i].record.document_path;
                messages.push_back("A window could not be started to reopen " + (d.empty() ? "an untitled model" : d) +
                                   ". It will be reopened the next time Zelkor starts.");
                start_failed = true;
            }
        }
        if (here) {
            restore_entry_here(window, records.back(), messages);
            reopened = true;
        }
        if (start_failed) {
            // The next start reopens what was not reopened now.
            platform::rename_without_replacing(claimed, folder);
        } else {
            remove_empty_folder(claimed);
        }
    } else {
        restore::Found found;
        const fs::path path = utf8_to_path(entry);
        if (read_restore_file(path, found)) {
            restore_entry_here(window, found, messages);
            reopened = true;
        }
        // Each process started for an entry tries this, and the one that finds the folder empty
        // removes it.
        if (path.has_parent_path()) remove_empty_folder(path.parent_path());
    }
    // Shown before the message box, so the user reads the messages with the reopened model in
    // view.
    if (reopened && window != 0) backend().show_window(window, true);
    if (!messages.empty()) {
        std::string text;
        for (const std::string& m : messages) text += (text.empty() ? "" : "\n\n") + m;
        backend().message_box(window, text, "Zelkor", MB_OK | MB_ICONWARNING);
    }
    return reopened;
}

}  // namespace zelkor
