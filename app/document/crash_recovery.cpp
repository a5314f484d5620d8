/*
 * Offers left-over autosave copies to the user at start or after a file is opened, and writes the
 * copy and record that bring a window back after an update. Offers flow from the unclaimed
 * candidates in the autosave folder through a question for each to open_recovery_copy, which loads
 * the copy, detaches it from its path and forces a fresh autosave. The update path first settles
 * pending saves, then writes a snapshot of modified work and last the record that names it;
 * classify_restore_record later interprets such a record. A replaceable prompt and opener are
 * process-wide state, with built-in fallbacks when empty.
 */
#include "app/document/crash_recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

#include "app/app_state.h"
#include "app/document/autosave.h"
#include "app/document/document_files.h"
#include "app/document/model_load.h"
#include "app/services/perf_trace.h"
#include "app/document/run_command.h"
#include "app/services/shell_state.h"
#include "core/persist/native_file.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace zelkor {

namespace fs = std::filesystem;

bool loading_recovery_copy = false;

namespace {

// The static is built on first use, so the setter works at any point. An empty function in the
// slot is the signal for ask to fall back to the message box.
RecoveryPrompt& prompt_slot() {
    static RecoveryPrompt prompt;
    return prompt;
}

std::function<void(const std::string&)>& opener_slot() {
    static std::function<void(const std::string&)> opener;
    return opener;
}

// In the fallback, an answer that is neither Yes nor No counts as Cancel, so an unclear reply
// leaves the copy where it is.
RecoveryAnswer ask(gui::WindowId window, const std::string& question) {
    if (prompt_slot()) return prompt_slot()(window, question);
    const int answer = backend().message_box(
        window, "Zelkor closed unexpectedly.\n\n" + question + "\n\nYes opens it, No sets it aside.", "Zelkor",
        gui::MB_YESNOCANCEL | gui::MB_ICONWARNING);
    if (answer == gui::IDYES) return RecoveryAnswer::Open;
    if (answer == gui::IDNO) return RecoveryAnswer::Discard;
    return RecoveryAnswer::Cancel;
}

// Bytes from 0x80 up pass so that UTF-8 characters survive whole; path separators and control
// bytes do not, so "a/b:c" becomes "a_b_c".
bool safe_name_byte(unsigned char c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '.' || c == '_';
}

}  // namespace

// The fallback passes the result to adopt_opened_document even when reading failed. Nothing is
// returned, so a caller has to look at the application state to learn whether the file was opened.
void open_model_file(const std::string& path) {
    if (opener_slot()) {
        opener_slot()(path);
        return;
    }
    LoadedModel model;
    const double t0 = perf_clock_ms();
    const bool ok = read_model_for_window(model, path);
    adopt_opened_document(model, ok, path, t0, perf_clock_ms());
}

void set_recovery_prompt(RecoveryPrompt prompt) { prompt_slot() = std::move(prompt); }

void set_model_file_opener(std::function<void(const std::string&)> opener) { opener_slot() = std::move(opener); }

fs::path restore_after_update_path() {
    const auto base = platform::user_dir(platform::UserDir::State, false);
    return base ? *base / "restore-after-update" : fs::path();
}

// The limit of 80 bytes covers the name alone; the dash, process id and extension come on top. The
// process id keeps two running processes with equally named documents from sharing a file.
fs::path recovery_snapshot_path(const fs::path& folder, const std::string& name, std::uint32_t pid) {
    std::string safe;
    for (unsigned char c : name) safe += safe_name_byte(c) ? static_cast<char>(c) : '_';
    if (safe.size() > 80) {
        safe.resize(80);
        // Drop a character the cut left incomplete: find its lead byte.
        std::size_t lead = safe.size();
        while (lead > 0 && (static_cast<unsigned char>(safe[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const unsigned char b = static_cast<unsigned char>(safe[lead - 1]);
            // Compares the continuation bytes present after the lead byte with the number it calls
            // for. With 79 ASCII bytes followed by the two-byte "é", the cut at 80 keeps only
            // 0xC3: have is 0, need is 1, and the name shrinks to 79 bytes.
            const std::size_t have = safe.size() - lead;
            const std::size_t need = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
            if (have < need) safe.resize(lead - 1);
        }
    }
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
    // Reached by an empty name or one made only of dots and spaces, such as "...", which the
    // trimming above reduces to nothing.
    if (safe.empty()) safe = "Untitled";
    return folder / (safe + "-" + std::to_string(pid) + ".zelk");
}

std::string recovery_time_text(std::int64_t unix_seconds) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm local{};
    // The month is checked because it indexes kMonths below.
    if (!::localtime_r(&t, &local) || local.tm_mon < 0 || local.tm_mon > 11) return "an earlier session";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d on %d %s %d", local.tm_hour, local.tm_min, local.tm_mday,
                  kMonths[local.tm_mon], local.tm_year + 1900);
    return buf;
}

namespace {

// A variable that is set but empty counts as unset, so recovery stays on.
bool recovery_switched_off() {
    const auto off = platform::get_env("ZELKOR_NO_RECOVERY");
    return off && !off->empty() && *off != "0";
}

// The copies no running session owns, newest first.
std::vector<RecoveryCandidate> unclaimed_copies(const fs::path& folder) {
    return list_recovery_candidates(folder, is_owner_running, static_cast<std::int64_t>(std::time(nullptr)),
                                    604800);
}

// Offers CANDIDATES one by one: Open opens one and ends the offer, Discard sets it aside and
// goes on, Cancel ends the offer leaving the rest where they are. True when one was opened.
bool offer_candidates(gui::WindowId window, const std::vector<RecoveryCandidate>& candidates) {
    for (const RecoveryCandidate& c : candidates) {
        const std::string question =
            "Recover “" + c.display_name + "” from " + recovery_time_text(c.written_unix) + "?";
        switch (ask(window, question)) {
            // Ends the offer even when the copy fails to open; the result is then false and the
            // remaining copies stay untouched.
            case RecoveryAnswer::Open: return open_recovery_copy(window, c);
            case RecoveryAnswer::Discard: {
                const fs::path moved = move_to_discarded(c.path);
                app().status_text = moved.empty()
                                        ? "The recovered copy could not be set aside."
                                        : "The recovered copy was set aside in " + moved.parent_path().string() + ".";
                break;
            }
            case RecoveryAnswer::Cancel: return false;
        }
    }
    return false;
}

}  // namespace

bool offer_recovery(gui::WindowId window) {
    if (recovery_switched_off()) return false;
    const fs::path folder = autosave_folder();
    if (folder.empty()) return false;
    return offer_candidates(window, unclaimed_copies(folder));
}

bool offer_recovery_of_file(gui::WindowId window, const std::string& utf8_path) {
    if (recovery_switched_off() || utf8_path.empty()) return false;
    const fs::path folder = autosave_folder();
    if (folder.empty()) return false;
    const std::string opened = absolute_document_path(utf8_path);
    std::vector<RecoveryCandidate> copies = unclaimed_copies(folder);
    // Copies whose marker names no document are dropped, since they cannot be tied to this file.
    // The comparison is exact, which is why the opened path was made absolute first.
    std::erase_if(copies, [&](const RecoveryCandidate& c) { return c.document.empty() || c.document != opened; });
    return offer_candidates(window, copies);
}

bool open_recovery_copy(gui::WindowId window, const RecoveryCandidate& candidate) {
    AppState& s = app();
    // The flag covers only the load, and is cleared before the result is examined so that a failed
    // load does not leave it set.
    loading_recovery_copy = true;
    open_model_file(candidate.path.string());
    loading_recovery_copy = false;
    // The opener reports nothing, so success is recognised by the document having taken the
    // candidate's path.
    if (s.document_path != candidate.path.string()) return false;
    // Without a path the document is untitled, so Save cannot write back into the autosave copy.
    // This must come before the forced autosave, which derives its file name from the document's
    // path.
    s.document_path.clear();
    s.untitled_name = candidate.display_name;
    s.untitled_dir.clear();
    mark_document_modified(s);
    // Forced, so the save has run to completion and its outcome can be tested right below.
    autosave_tick(window, true);
    // If the fresh copy landed on the same path as the candidate, deleting the candidate would
    // destroy the only copy, hence the comparison of normalised paths.
    const auto& written = autosave_state().written;
    // The old copy goes only once the fresh one exists.
    if (!s.modified_since_autosave && !written.empty() &&
        written.back().lexically_normal() != candidate.path.lexically_normal())
        remove_with_owner_marker(candidate.path);
    s.status_text = "Recovered “" + candidate.display_name + "”. It has not been saved yet: use Save to keep it.";
    if (window != 0) backend().invalidate(window);
    return true;
}

bool write_recovery_copies(gui::WindowId window, bool active, const std::string& to_version, std::string* error) {
    // Nothing may wait for the user here: the window is closing.
    join_background_save(window, true);
    if (autosave_running()) finish_autosave(window);
    const fs::path folder = restore_after_update_path();
    if (folder.empty() || !platform::user_dir(platform::UserDir::State, true)) {
        if (error) *error = "The folder for recovery copies ($XDG_STATE_HOME) could not be found.";
        return false;
    }
    // A folder that cannot be made is reported when the record cannot be written.
    (void)::mkdir(folder.c_str(), 0700);
    AppState& s = app();
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    RestoreRecord r;
    r.pid = pid;
    r.active = active;
    r.document_path = s.document_path;
    r.untitled_name = s.untitled_name;
    r.untitled_dir = s.untitled_dir;
    r.from_version = kAppVersion;
    r.to_version = to_version;
    r.written_unix = static_cast<std::int64_t>(std::time(nullptr));
    r.has_camera = true;
    r.eye = s.view_camera.eye;
    r.target = s.view_camera.target;
    r.up = s.view_camera.up;
    r.fov_deg = s.view_camera.fov;
    r.ortho = s.view_camera.ortho;
    r.ortho_height = s.view_camera.ortho_height;
    fs::path snapshot;
    // An unmodified document gets no snapshot; the empty snapshot_path in its record is what
    // classify_restore_record takes to mean that there were no unsaved changes.
    if (s.modified) {
        snapshot = recovery_snapshot_path(folder, document_base_name(), pid);
        if (!save_native_model(snapshot.string(), s.document, s.materials, s.root_mesh)) {
            std::error_code ec;
            // symlink_status does not follow links, so only a regular file is removed; a link or
            // directory of that name is left alone.
            if (fs::is_regular_file(fs::symlink_status(snapshot, ec))) fs::remove(snapshot, ec);
            if (error) *error = "Could not write a recovery copy of the unsaved changes to " + snapshot.string() + ".";
            return false;
        }
        r.snapshot_path = path_to_utf8(snapshot);
    }
    // Written after the snapshot, so a record does not point to a copy that failed to be written.
    if (!write_restore_file(restore_record_path(folder, pid), r)) {
        std::error_code ec;
        // Without a record nothing would refer to the snapshot, so it is removed too.
        if (!snapshot.empty()) fs::remove(snapshot, ec);
        if (error) *error = "Could not write the list of open models to " + folder.string() + ".";
        return false;
    }
    return true;
}

// A snapshot that is named but gone is kept apart from one never made: with the document still
// present, the first gives missing_changes and the second saved_document, so lost edits are not
// passed off as a clean reopen.
RestoreKind classify_restore_record(const RestoreRecord& record, const std::function<bool(const fs::path&)>& exists) {
    const bool has_snapshot = !record.snapshot_path.empty();
    const bool snapshot_ok = has_snapshot && exists(utf8_to_path(record.snapshot_path));
    if (record.document_path.empty()) {
        if (!has_snapshot) return RestoreKind::empty_untitled;
        return snapshot_ok ? RestoreKind::untitled_with_changes : RestoreKind::missing_changes;
    }
    if (exists(utf8_to_path(record.document_path))) {
        if (!has_snapshot) return RestoreKind::saved_document;
        return snapshot_ok ? RestoreKind::document_with_changes : RestoreKind::missing_changes;
    }
    // The document is gone here, so a surviving snapshot is all that can be reopened. Without one
    // the result is missing_document, whether or not the record named a snapshot.
    return snapshot_ok ? RestoreKind::changes_of_missing_document : RestoreKind::missing_document;
}

}  // namespace zelkor
