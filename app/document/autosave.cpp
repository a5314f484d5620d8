/*
 * Writes the model to disk on a worker thread, as autosave copies in the user's state folder or as
 * saves to a given target; both use the same job. The UI thread composes the document text and
 * takes a mesh snapshot, the worker completes the snapshot, appends the mesh and writes the file,
 * and the UI thread then joins it and applies the result to flags, markers and status. If no
 * worker can start, the same steps run one after another on the caller. Each job is pending from
 * its preparation until it is joined. The generation and revision counters are noted at the start
 * and compared at the end, to notice discarded copies and a changed document.
 */
#include "app/document/autosave.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <random>
#include <system_error>

#include "app/app_state.h"
#include "app/document/document_files.h"
#include "app/services/perf_trace.h"
#include "app/document/recovery_files.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "core/document/model_bounds.h"
#include "core/foundation/utf8.h"
#include "core/persist/native_file.h"
#include "core/persist/native_format.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process_info.h"

namespace zelkor {

namespace fs = std::filesystem;

// Raised whenever this window's copies are discarded; a copy begun under an older value is deleted
// when it finishes.
std::int64_t autosave_generation = 0;
// A finished save clears the modified flag only if this still has the value noted when the save
// began.
std::int64_t document_revision = 0;

namespace {

bool fail_next_start = false;
// Raised before use, so the first id is 1 and 0 can mean that no save is pending.
std::uint64_t save_counter = 0;

// Starts BODY on a worker thread; false when no thread could be made.
template <class Body>
bool start_worker(std::thread& worker, Body body) {
    // The test switch works once: it clears itself, and the next start is a real one.
    if (fail_next_start) {
        fail_next_start = false;
        return false;
    }
    try {
        worker = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The UI thread's share of a save: the document sections and a lazy snapshot
// of the root mesh (an older snapshot is destroyed first).
// A save of the model writes its file's text (compose_document_text); an autosave copy keeps
// every material and definition as they stand.
void prepare_job(SaveJob& job, bool model_save) {
    AppState& s = app();
    job.non_finite = model_save ? compose_document_text(job.document_text)
                                : write_native_sections(job.document_text, s.document, s.materials);
    // The check reads the live document, so it is done here on the UI thread; the worker only
    // reports the stored text.
    job.bound_fault = model_bound_fault(s.document, s.materials, s.root_mesh);
    // Assignment alone would build the new snapshot while the old one still exists.
    job.snapshot.reset();
    job.snapshot = std::make_unique<MeshSnapshot>(*s.root_mesh, false);
    job.ok.exchange(false);
    job.pending = true;
}

// Joins the worker, frees the text and the snapshot; the chunks writers saved
// for the snapshot.
std::size_t retire_job(SaveJob& job) {
    // The join has to come first: until the worker ends, it uses the text and the snapshot freed
    // below.
    if (job.worker.joinable()) job.worker.join();
    job.pending = false;
    // Swapping with an empty string gives the memory back, where clear() may keep the capacity.
    std::string().swap(job.document_text);
    std::size_t preserved = 0;
    if (job.snapshot) {
        preserved = static_cast<std::size_t>(job.snapshot->preserved_chunk_count());
        job.snapshot.reset();
    }
    return preserved;
}

// Called after the join, so the worker's time and result are final. The first duration runs from
// the start of the save until now and includes the wait for the UI thread to take the result.
void perf_line(const char* what, const SaveJob& job, std::size_t preserved) {
    if (std::FILE* f = perf_log_file()) {
        std::fprintf(f, "%.3f %s %.2f | ui %.2f worker %.2f ok %d cow %zu\n", job.start_ms, what,
                     perf_clock_ms() - job.start_ms, job.ui_ms, job.worker_ms.load(), job.ok.load() ? 1 : 0,
                     preserved);
        std::fflush(f);
    }
}

void repaint(gui::WindowId window) {
    if (window != 0) backend().invalidate(window);
}



}  // namespace

SaveJob::~SaveJob() {
    // Destroying a thread that is still joinable ends the program, and the two jobs are static
    // objects destroyed at exit.
    if (worker.joinable()) worker.join();
}

AutosaveState& autosave_state() {
    static AutosaveState state;
    return state;
}

BackgroundSaveState& background_save_state() {
    static BackgroundSaveState state;
    return state;
}

// Empty when there is no state folder; autosave_path passes that on and run_background_save turns
// it into a failure text. The folder is created with access for the user alone.
fs::path autosave_folder() {
    const auto base = platform::user_dir(platform::UserDir::State, true);
    if (!base) return {};
    const fs::path folder = *base / "autosave";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return folder;  // a failure is noticed by the write
    return folder;
}

// Resolves links as far as the path exists. If that fails, the path is only made absolute and
// tidied as text, and if even that fails it is returned as given.
std::string absolute_document_path(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (!ec) return resolved.string();
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

std::string document_base_name() {
    const AppState& s = app();
    if (!s.document_path.empty()) return fs::path(s.document_path).stem().string();
    return s.untitled_name.empty() ? std::string("Untitled") : s.untitled_name;
}

// A 32-bit FNV-1a over whole UTF-16 units of the path, a zero, then the bytes of the session. The
// zero marks the border, so "ab" with "c" and "a" with "bc" feed different sequences. Feeding
// units, not bytes, gives other values than the usual bytewise form.
std::uint32_t autosave_copy_hash(const std::string& utf8_path, const std::string& session) {
    std::uint32_t h = 0x811C9DC5u;
    const auto add = [&h](std::uint16_t unit) {
        h ^= unit;
        h *= 16777619u;
    };
    for (char16_t unit : utf8_to_utf16(utf8_path)) add(static_cast<std::uint16_t>(unit));
    add(0);
    for (const unsigned char c : session) add(c);
    return h;
}

// The name is the base name, a dash, eight hex digits and ".zelk". The hash separates documents of
// the same name in different folders and in different sessions, while one document in one session
// keeps its name, so each new copy replaces the last.
fs::path autosave_path() {
    const fs::path folder = autosave_folder();
    if (folder.empty()) return {};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%08" PRIx32,
                  autosave_copy_hash(app().document_path, autosave_session()));
    return folder / (document_base_name() + suffix + ".zelk");
}

// A process id is reused in time, but not with the same boot and start time, so the pair tells a
// later process with the same id apart. No value means that either part could not be read.
std::optional<std::string> session_of_process(std::uint32_t pid) {
    const std::string boot = platform::boot_id();
    const auto ticks = platform::process_start_ticks(pid);
    if (boot.empty() || !ticks) return std::nullopt;
    return boot + "/" + std::to_string(*ticks);
}

const std::string& autosave_session() {
    static const std::string session = [] {
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        if (auto own = session_of_process(pid)) return *own;
        // Without /proc: a session no later process is given again.
        std::random_device random;
        char text[64];
        std::snprintf(text, sizeof text, "pid-%" PRIu32 "-%08x%08x", pid, random(), random());
        return std::string(text);
    }();
    return session;
}

bool is_instance_running(std::uint32_t pid) {
    // The own process needs no lookup, whatever its program file is called.
    if (pid == static_cast<std::uint32_t>(::getpid())) return true;
    // 0 would name our process group and values past pid_t negative ones: no process.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
    // Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it
    // exists but belongs to another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == EPERM;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string stat;
    if (platform::read_file(proc + "/stat", stat, 4096)) {
        // The state follows the parenthesised command name, which may itself hold ')'.
        const std::size_t close = stat.rfind(')');
        // In "12 (a) b) Z 1" the last ")" is followed by a space and the state, hence the offset
        // of 2. Z is a process that has ended but has not been collected by its parent; kill still
        // finds it.
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return false;
    }
    char buf[4096];
    const ssize_t n = ::readlink((proc + "/exe").c_str(), buf, sizeof buf);
    if (n < 0) return true;  // not ours to look at: count it as running
    // readlink writes no terminating zero, so the length comes from its result. The lower-cased
    // path is then searched for the program's name, so an id reused by an unrelated program does
    // not count.
    std::string exe(buf, static_cast<std::size_t>(n));
    std::transform(exe.begin(), exe.end(), exe.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return exe.find("zelkor") != std::string::npos;
}

// An owner without a session is judged by its process id alone. Where the session of a living
// process cannot be read, the owner counts as running, so doubt never declares a copy abandoned.
bool is_owner_running(const CopyOwner& owner) {
    if (!is_instance_running(owner.pid)) return false;
    if (owner.session.empty()) return true;
    if (owner.pid == static_cast<std::uint32_t>(::getpid())) return owner.session == autosave_session();
    const std::optional<std::string> now = session_of_process(owner.pid);
    return !now || *now == owner.session;
}

void remove_stale_autosave_temporaries() {
    const fs::path folder = autosave_folder();
    if (!folder.empty()) platform::remove_stale_temporaries_in(folder);
}

// Runs on the worker or, without one, on the UI thread, so it touches the job alone and never
// AppState. The failure reason is a plain string, to be read only after the join. Without a
// snapshot the save fails with an empty reason.
void run_background_save(SaveJob& job) {
    const double t0 = perf_clock_ms();
    bool ok = false;
    job.failure_reason.clear();
    if (job.snapshot) {
        try {
            // The snapshot was taken lazily, so its remaining chunks have to be copied before the
            // mesh is read.
            job.snapshot->complete();
            // A text holding a NaN or infinite number is never written: no reader takes it back.
            const std::uint64_t non_finite =
                job.non_finite + append_model_mesh_block(job.document_text, job.snapshot->mesh());
            // The first reason that applies is reported, and each of them prevents the write, so
            // an existing target stays as it was.
            if (!job.bound_fault.empty())
                job.failure_reason = job.bound_fault;
            else if (non_finite != 0)
                job.failure_reason = non_finite_save_message(non_finite);
            else if (job.target.empty())
                job.failure_reason = "there is no folder for autosave copies";
            else
                ok = write_file_safely(job.target.string(), job.document_text, &job.failure_reason);
        } catch (...) {
            // Cancelled or out of memory: the save failed, the old file is whole.
            ok = false;
            job.failure_reason = "out of memory while the file text was made";
        }
        // The copied arrays are freed here, not on the UI thread.
        job.snapshot->mesh() = Mesh();
    }
    job.ok.exchange(ok);
    std::string().swap(job.document_text);
    job.worker_ms.exchange(perf_clock_ms() - t0);
}

// Does nothing without changes since the last copy. Unforced, it leaves a running copy alone;
// forced, it finishes that one first and then writes on the calling thread, so the new copy is on
// disk or has failed on return.
void autosave_tick(gui::WindowId window, bool force) {
    AppState& s = app();
    AutosaveState& a = autosave_state();
    if (!s.modified_since_autosave) return;
    if (a.pending) {
        if (!force) return;
        finish_autosave(window);
        // A finished copy that failed sets the flag again, and edits made meanwhile have set it
        // too; only then is another copy needed.
        if (!s.modified_since_autosave) return;
    }
    a.start_ms = perf_clock_ms();
    a.target = autosave_path();
    // Generation and document path are noted now because both can change while the worker writes.
    a.generation_at_start = autosave_generation;
    a.document_at_start = s.document_path;
    prepare_job(a, false);
    // Cleared before the write begins, so an edit made during it sets the flag again and gets a
    // copy of its own. A failure sets it back in finish_autosave.
    s.modified_since_autosave = false;
    s.change_count = 0;
    a.ui_ms = perf_clock_ms() - a.start_ms;
    bool started = false;
    // Without a window nobody would receive the message that the copy is done, so it is written
    // here.
    if (!force && window != 0) {
        gui::Backend* be = &backend();
        started = start_worker(a.worker, [be, window, &a] {
            run_background_save(a);
            be->post_message(window, kMsgAutosaveDone, 0, 0);
        });
    }
    if (!started) {
        run_background_save(a);
        finish_autosave(window);
    }
}

void finish_autosave(gui::WindowId window) {
    AppState& s = app();
    AutosaveState& a = autosave_state();
    // A forced tick may already have taken the result; the worker's message then arrives late and
    // ends here.
    if (!a.pending) return;
    a.preserved_chunks = retire_job(a);
    perf_line("autosave", a, a.preserved_chunks);
    // The discard could not delete this copy, since a copy enters the written list only after it
    // has succeeded.
    if (a.generation_at_start != autosave_generation) {
        // This window's copies were thrown away while the copy was written.
        if (!a.target.empty()) remove_with_owner_marker(a.target);
        return;
    }
    if (a.ok.load()) {
        // The marker records who wrote the copy and the document's path as it was at the start,
        // not the present one.
        write_owner_marker(a.target, {static_cast<std::uint32_t>(::getpid()), autosave_session(),
                                      absolute_document_path(a.document_at_start)});
        // Repeated copies of one document share a target, which must be listed once.
        if (std::find(a.written.begin(), a.written.end(), a.target) == a.written.end()) a.written.push_back(a.target);
        std::string& status = s.status_text;
        if (status.empty())
            status = "Autosaved " + a.target.string();
        else if (!(utf16_length(status) >= 12 && status.find(" · autosaved") != std::string::npos))
            status += " · autosaved";
    } else {
        s.modified_since_autosave = true;
        s.status_text = save_failure_text("Autosave failed", a.failure_reason);
    }
    repaint(window);
}

bool autosave_running() { return autosave_state().pending; }

// One save runs at a time. A repeated request for the same document, target and revision is
// dropped because the running save already covers it; any other request first waits for the
// running one and applies its result.
void start_background_save(gui::WindowId window, const fs::path& target, bool document_save, std::string success_text,
                           std::string failure_text, bool adopt_path, std::string box_caption) {
    BackgroundSaveState& b = background_save_state();
    if (b.pending && document_save && b.document_save && b.target == target && b.revision_at_start == document_revision)
        return;
    join_background_save(window);
    b.start_ms = perf_clock_ms();
    b.target = target;
    b.document_save = document_save;
    b.adopt_path = document_save && adopt_path;
    b.revision_at_start = document_revision;
    b.success_text = std::move(success_text);
    b.failure_text = std::move(failure_text);
    b.box_caption = std::move(box_caption);
    prepare_job(b, true);
    b.ui_ms = perf_clock_ms() - b.start_ms;
    // The message carries this id and pending_background_save gives the current one, so a late
    // message from an earlier save can be recognised.
    b.save_id = ++save_counter;
    app().status_text = "Saving " + target.filename().string() + "…";
    const std::uint64_t id = b.save_id;
    // Without a window the worker still runs but posts nothing; the result waits until somebody
    // joins the save.
    gui::Backend* be = window != 0 ? &backend() : nullptr;
    if (!start_worker(b.worker, [be, window, id, &b] {
            run_background_save(b);
            if (be) be->post_message(window, kMsgBackgroundSaveDone, static_cast<gui::WPARAM>(id), 0);
        })) {
        // No worker: save here, then take the result at once.
        run_background_save(b);
        join_background_save(window);
    }
}

// The status line is set in every case. The box needs both a window and a caption, and the repaint
// is requested before it because the box holds up the caller.
void report_save_failure(gui::WindowId window, const std::string& caption, const std::string& path,
                         const std::string& status, const std::string& reason) {
    app().status_text = status;
    if (window == 0 || caption.empty()) return;
    backend().invalidate(window);
    backend().message_box(window,
                          "Zelkor could not save\n" + path + "\n\n" + (reason.empty() ? status : reason) +
                              "\n\nNo file was changed.",
                          caption, gui::MB_OK | gui::MB_ICONERROR);
}

// Waits for the worker if it still runs, then applies the result; with nothing pending it returns
// at once. QUIET suppresses only the message box.
void join_background_save(gui::WindowId window, bool quiet) {
    BackgroundSaveState& b = background_save_state();
    if (!b.pending) return;
    const std::size_t preserved = retire_job(b);
    const bool ok = b.ok.load();
    perf_line("bgsave", b, preserved);
    AppState& s = app();
    const std::string failed = save_failure_text(b.failure_text, b.failure_reason);
    if (b.document_save) {
        if (ok) {
            // Save As: the document is the file it was saved to, edited meanwhile or not.
            if (b.adopt_path) s.document_path = b.target.string();
            // If the document was edited during the save, the file lacks those edits, so the
            // modified flag and the autosave copies stay.
            if (document_revision == b.revision_at_start) {
                s.modified = false;
                s.modified_since_autosave = false;
                s.change_count = 0;
                discard_autosave_files();
            }
            update_window_title();
            add_recent_file(b.target.string());
            s.status_text = b.success_text;
        } else if (!b.adopt_path) {
            ++document_revision;
            s.modified_since_autosave = true;
            if (!s.modified) {
                s.modified = true;
                update_window_title();
            }
        }
    } else if (ok) {
        add_recent_file(b.target.string());
        s.status_text = b.success_text;
    }
    if (!ok) report_save_failure(quiet ? 0 : window, b.box_caption, b.target.string(), failed, b.failure_reason);
    repaint(window);
}

// A Save As changes the document's path only when it is joined, so code that needs the current
// path calls this first. Other saves keep running.
void join_pending_save_as(gui::WindowId window) {
    const BackgroundSaveState& b = background_save_state();
    if (b.pending && b.adopt_path) join_background_save(window);
}

std::uint64_t pending_background_save() {
    const BackgroundSaveState& b = background_save_state();
    return b.pending ? b.save_id : 0;
}

// A copy still being written is not in the list; the raised generation makes finish_autosave
// delete it.
void discard_autosave_files() {
    AutosaveState& a = autosave_state();
    ++autosave_generation;
    for (const fs::path& p : a.written) remove_with_owner_marker(p);
    a.written.clear();
}

void fail_next_worker_start_for_testing(bool fail) { fail_next_start = fail; }

// Joins both workers without applying their results to the document. The save counter is not
// reset, so ids from before are not given out again.
void reset_autosave_for_testing() {
    for (SaveJob* job : {static_cast<SaveJob*>(&autosave_state()), static_cast<SaveJob*>(&background_save_state())})
        retire_job(*job);
    autosave_state().written.clear();
    autosave_state().target.clear();
    autosave_state().document_at_start.clear();
    background_save_state().target.clear();
    autosave_generation = 0;
    document_revision = 0;
    fail_next_start = false;
}

}  // namespace zelkor
