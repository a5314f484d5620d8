// A native model read on a worker thread and adopted on the UI thread.
#include "app/document/model_load.h"

#include <memory>
#include <new>
#include <thread>

#include "app/app_state.h"
#include "app/document/document_files.h"
#include "app/document/crash_recovery.h"
#include "app/services/perf_trace.h"
#include "app/services/shell_state.h"
#include "core/persist/native_file.h"

namespace zelkor {

namespace {

// What the reading thread fills; the thread touches nothing else.
struct LoadResult {
    LoadedModel model;
    bool ok = false;
    double read_end_ms = 0;
};

struct ModelLoad {
    std::thread reader;
    std::shared_ptr<LoadResult> result;
    std::string path;
    double start_ms = 0;
    std::uint64_t generation = 0;
    bool pending = false;   // read running or waiting for its adoption
    bool recovery = false;  // the recovery copy's flag at the start, restored for the adoption

    ~ModelLoad() {
        if (reader.joinable()) reader.join();
    }
};

ModelLoad& load() {
    static ModelLoad state;
    return state;
}

std::string file_name(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string opening_text(const std::string& path) { return "Opening " + file_name(path) + "..."; }

void adopt_current() {
    ModelLoad& l = load();
    if (l.reader.joinable()) l.reader.join();
    if (!l.pending) return;
    l.pending = false;
    const std::shared_ptr<LoadResult> result = std::move(l.result);
    const bool saved = loading_recovery_copy;
    loading_recovery_copy = l.recovery;
    // Input is held back during the read, so a status the window wrote meanwhile is its own
    // notice (the view's GL set-up); a successful load's "Loaded <name>" must not hide it.
    const std::string meanwhile = app().status_text;
    const bool notice = meanwhile != opening_text(l.path);
    adopt_opened_document(result->model, result->ok, l.path, l.start_ms, result->read_end_ms);
    // What the reader mended stays said after the notice too.
    if (result->ok && notice) app().status_text = meanwhile + read_notes_suffix(result->model);
    loading_recovery_copy = saved;
    backend().invalidate(app().main_window);
    // A crash copy of the file that no running window owns is offered, whoever opened it.
    if (result->ok && !l.recovery && app().document_path == l.path)
        offer_recovery_of_file(app().main_window, l.path);
}

}  // namespace

bool read_model_for_window(LoadedModel& model, const std::string& path) {
    // The adoption moves the read mesh into the root node, so the document's root keeps no
    // copy of it. The headroom for edits and the spatial index of the inference are made
    // here, on the reading thread (the UI thread goes on painting meanwhile); the move into
    // the root keeps both, so the adoption finds them made.
    if (!load_native_model(model, path, false)) return false;
    try {
        model.mesh.reserve_like(model.mesh);
        model.mesh.spatial_index();
    } catch (const std::bad_alloc&) {
        // As a read that ran out of memory: the shown model stays.
        model.message.assign(kOutOfMemoryMessage);
        return false;
    }
    return true;
}

void open_model_file_in_background(const std::string& path) {
    ModelLoad& l = load();
    if (l.pending)
        adopt_current();
    else
        join_model_load();
    l.pending = true;
    l.path = path;
    l.start_ms = perf_clock_ms();
    l.recovery = loading_recovery_copy;
    l.result = std::make_shared<LoadResult>();
    const std::uint64_t generation = ++l.generation;
    const gui::WindowId window = app().main_window;
    gui::Backend* poster = &backend();
    app().status_text = opening_text(path);
    backend().invalidate(window);
    std::shared_ptr<LoadResult> result = l.result;
    l.reader = std::thread([result, path, generation, window, poster] {
        try {
            result->ok = read_model_for_window(result->model, path);
        } catch (const std::exception& e) {
            result->ok = false;
            result->model.message = e.what();
        }
        result->read_end_ms = perf_clock_ms();
        poster->post_message(window, kMsgModelLoaded, generation, 0);
    });
}

bool model_load_pending() { return load().pending; }

void finish_model_load(std::uint64_t generation) {
    if (generation == load().generation) adopt_current();
}

void wait_for_model_load() { adopt_current(); }

bool abandon_model_load() {
    ModelLoad& l = load();
    if (!l.pending) return false;
    l.pending = false;
    ++l.generation;  // the thread's message no longer names a current load
    app().status_text = "Opening " + file_name(l.path) + " cancelled; the model on screen has not been changed.";
    return true;
}

void join_model_load() {
    ModelLoad& l = load();
    if (l.reader.joinable()) l.reader.join();
    if (!l.pending) l.result.reset();
}

bool is_user_input_message(std::uint32_t message) {
    using namespace gui;
    return (message >= WM_KEYDOWN && message <= WM_SYSCHAR) || message == WM_COMMAND ||
           (message >= WM_LBUTTONDOWN && message <= WM_MOUSEHWHEEL);
}

}  // namespace zelkor
