// Autosave and background save. The UI thread pays only for the document
// sections and a lazy copy-on-write snapshot of the root mesh; a worker thread
// completes the snapshot, writes the MESH block and puts the file on disk
// through the safe writer, then posts a message (0x8C11 autosave, 0x8C13 with
// the save id for a background save) so that the UI thread takes the result.
// Every finished autosave copy gets an owner marker with this process's id and session
// and the path of its document. A copy belongs to one window of one session: its name
// holds a hash of the document's path and the session, so no other window, and no later
// session, writes over it or throws it away.
// At most one autosave and one background save run at a time; a worker that
// cannot be started runs its save on the calling thread, so nothing stays
// pending. Both states belong to the UI thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/document/recovery_files.h"
#include "core/mesh/snapshot.h"
#include "platform/gui/messages.h"

namespace zelkor {

// What a worker needs and reports: the serialised document sections (the
// worker appends the MESH block and the end line), the snapshot it completes,
// and its result and time.
struct SaveJob {
    std::thread worker;
    std::filesystem::path target;
    std::string document_text;
    std::uint64_t non_finite = 0;  // numbers in document_text that are not finite: no save
    std::string bound_fault;       // a number of the model past its bounds, named: no save
    std::string failure_reason;    // why the save failed, as the writer gives it (worker)
    std::unique_ptr<MeshSnapshot> snapshot;
    std::atomic<bool> ok{false};
    std::atomic<double> worker_ms{0.0};
    double start_ms = 0.0;
    double ui_ms = 0.0;
    bool pending = false;

    ~SaveJob();  // joins a worker still running
};

struct AutosaveState : SaveJob {
    std::int64_t generation_at_start = 0;
    std::string document_at_start;  // the document's path when the copy was started; empty: untitled
    std::size_t preserved_chunks = 0;
    std::vector<std::filesystem::path> written;  // copies made and marked, no duplicates
};

struct BackgroundSaveState : SaveJob {
    bool document_save = false;  // the document to its own path (Save), not a copy
    bool adopt_path = false;     // Save As: the document takes the target's path once it is saved
    std::int64_t revision_at_start = 0;
    std::uint64_t save_id = 0;
    std::string success_text;
    std::string failure_text;
    std::string box_caption;     // a save the user asked for: a failure is also shown in a box
};

AutosaveState& autosave_state();
BackgroundSaveState& background_save_state();
// Bumped each time this window's copies are thrown away.
extern std::int64_t autosave_generation;
// Bumped by every change to the document and by a failed document save.
extern std::int64_t document_revision;

// $XDG_STATE_HOME/zelkor/autosave (made 0700); empty when there is no per-user
// state folder.
std::filesystem::path autosave_folder();
// PATH made absolute with every link resolved, so that two names of one file compare equal
// (empty stays empty; a path that cannot be resolved is kept absolute as it is).
std::string absolute_document_path(const std::string& path);
// The document's file name without folder and extension; for an untitled
// document its untitled name, else "Untitled".
std::string document_base_name();
// <folder>/<base>-<autosave_copy_hash of the document's path and this window's session,
// %08x>.zelk; the path is empty for an untitled document. Empty when there is no autosave
// folder (the autosave then fails and stays due).
std::filesystem::path autosave_path();
// FNV-1a (32 bits) over the UTF-16 code units of a UTF-8 path, exact case, then a unit 0 and
// the bytes of SESSION, one unit each.
std::uint32_t autosave_copy_hash(const std::string& utf8_path, const std::string& session);

// This process's session: the boot's id, "/" and the process's start in clock ticks since
// boot; when those cannot be read, "pid-", the process id, "-" and random hexadecimal digits.
const std::string& autosave_session();
// The session of the running process PID as autosave_session gives it for its own process;
// nullopt when its start or the boot's id cannot be read.
std::optional<std::string> session_of_process(std::uint32_t pid);

// Whether PID is a live instance of this program: this process; a process
// that exists, is no zombie, and whose executable's name contains "zelkor"
// (or cannot be read: it may not be ours to look at).
bool is_instance_running(std::uint32_t pid);
// Whether the session OWNER names still runs: its process is a live instance of this program
// and, when the marker names a session, that process runs that session (a process whose
// session cannot be read counts as running it).
bool is_owner_running(const CopyOwner& owner);

// Removes the temporary files that killed autosaves left in the autosave folder (only those
// that carry the safe writer's mark, and none that a running save holds). Called at start.
void remove_stale_autosave_temporaries();

// Starts an autosave when the model changed. With FORCE, or without a window,
// the save runs to completion before the call returns.
void autosave_tick(gui::WindowId window, bool force);
// The worker body: completes the snapshot, appends the MESH block, writes.
void run_background_save(SaveJob& job);
// Takes a finished autosave on the UI thread.
void finish_autosave(gui::WindowId window);
bool autosave_running();

// Starts a background save of the document to TARGET (a copy unless
// DOCUMENT_SAVE), with the status texts to show when it is joined. With ADOPT_PATH (Save As)
// the document takes TARGET as its path only once the file is written; a failure leaves its
// path, title and modified mark as they were. A BOX_CAPTION (the command's name) makes a
// failure show in a message box too.
void start_background_save(gui::WindowId window, const std::filesystem::path& target, bool document_save,
                           std::string success_text, std::string failure_text, bool adopt_path = false,
                           std::string box_caption = {});
// Waits for a background save, if one runs, and applies its result: the status line names a
// failure's reason after FAILURE_TEXT, and, for a save the user asked for and unless QUIET (the
// window closing, the copies before an update), so does a message box.
void join_background_save(gui::WindowId window, bool quiet = false);
// Joins a pending background Save As (whose result decides the document's path); nothing
// when none is pending.
void join_pending_save_as(gui::WindowId window);
// A failed save the user asked for: the status line STATUS (the command's failure text and
// the reason), and the message box CAPTION over WINDOW naming PATH and REASON.
void report_save_failure(gui::WindowId window, const std::string& caption, const std::string& path,
                         const std::string& status, const std::string& reason);
// The id of the background save waiting for its message; 0 when none.
std::uint64_t pending_background_save();

// Throws this window's copies away: bumps the generation, deletes every
// written copy with its marker.
void discard_autosave_files();

// Tests: the next worker start fails as if no thread could be made.
void fail_next_worker_start_for_testing(bool fail);
// Tests: joins any worker and returns both states and counters to their start.
void reset_autosave_for_testing();

}  // namespace zelkor
