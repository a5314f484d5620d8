/*
 * Keeps a cache of component pictures on the UI thread and renders missing ones on a worker. A
 * lookup in definition_thumbnail queues a request, start_thumbnail_jobs moves the queue to a batch
 * and its keys to the pending set, and adopt_thumbnail_result files each posted picture. A
 * generation number ties these steps together: the entry points on the UI side first call
 * sync_thumbnail_generation, which empties the cache when the number has moved, and results
 * carrying an older number are dropped.
 */
#include "app/actions/component_thumbnails.h"

#include <utility>

#include "app/app_state.h"
#include "app/view/cpu_frame.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "core/document/document.h"
#include "core/image/image.h"

namespace zelkor {

namespace {

// Built on first use with the generation of that moment, so the first sync has nothing to discard.
std::unique_ptr<ThumbnailState>& state_slot() {
    static std::unique_ptr<ThumbnailState> slot = [] {
        auto state = std::make_unique<ThumbnailState>();
        state->generation = thumbnail_generation();
        return state;
    }();
    return slot;
}

// Renders each request in order and posts one result per request; stops between requests
// when the window closes. A result whose post fails is freed here.
void render_batch(const std::vector<ThumbnailRequest>& requests, const MaterialLibrary& materials,
                  std::uint64_t generation, gui::WindowId window, gui::Backend& be,
                  const WorkerRegistry& workers) {
    for (const ThumbnailRequest& request : requests) {
        // Checked once per request, so a cancelled batch still finishes the picture it is working
        // on.
        if (workers.cancel_requested()) return;
        auto result = std::make_unique<ThumbnailResult>();
        result->key = request.key;
        result->generation = generation;
        Image image;
        result->ok = render_thumbnail(request.mesh, materials, request.size, image);
        if (result->ok) {
            result->image.width = image.width;
            result->image.height = image.height;
            result->image.pixels = std::move(image.pixels);
        }
        // From here no smart pointer owns the result. It travels as a number in the message with a
        // deleter beside it, and a failed post leaves it to be deleted here.
        ThumbnailResult* raw = result.release();
        const auto lparam = static_cast<gui::LPARAM>(reinterpret_cast<std::uintptr_t>(raw));
        if (!be.post_message(window, kMsgThumbnail, 0, lparam, [raw] { delete raw; })) delete raw;
    }
}

}  // namespace

ThumbnailState& thumbnail_state() {
    return *state_slot();
}

// Replaces the whole object, so references and picture pointers obtained earlier must not be used
// after this call.
void reset_thumbnail_state_for_testing() {
    state_slot() = std::make_unique<ThumbnailState>();
    state_slot()->generation = thumbnail_generation();
}

const ThumbnailImage* definition_thumbnail(const ComponentDefinition& definition,
                                           std::int32_t size) {
    sync_thumbnail_generation();
    ThumbnailState& t = thumbnail_state();
    const auto found = t.pictures.find(definition.id);
    // A picture of another width counts as missing: with 64 cached and 96 asked for, a new request
    // is queued and its result later overwrites the old entry. The returned pointer refers to the
    // cache and ends with its entry, so it should not be kept across a sync.
    if (found != t.pictures.end() && found->second.width == size) return &found->second;
    if (size <= 0 || definition.mesh.faces().size() == 0 || t.pending.count(definition.id) != 0 ||
        t.failed.count(definition.id) != 0)
        return nullptr;
    // Compared by id alone, so a second request before the batch starts adds nothing, even at
    // another size; the size queued first is the one rendered.
    for (const ThumbnailRequest& queued : t.queue)
        if (queued.key == definition.id) return nullptr;
    // The mesh is copied into the request, so later edits of the definition do not reach the
    // worker.
    t.queue.push_back({definition.id, definition.mesh, size});
    return nullptr;
}

void start_thumbnail_jobs() {
    sync_thumbnail_generation();
    ThumbnailState& t = thumbnail_state();
    const gui::WindowId window = app().main_window;
    if (t.queue.empty() || window == 0) return;
    // Shared between the worker's closure and this function, which still reads the keys after the
    // closure was made and again if the start is refused.
    auto requests = std::make_shared<const std::vector<ThumbnailRequest>>(std::move(t.queue));
    t.queue.clear();
    // Moving the keys from the queue to the pending set keeps lookups from queueing the same
    // pictures again while the batch runs.
    for (const ThumbnailRequest& r : *requests) t.pending.insert(r.key);
    // The batch reads its own copy: the live library may change while it runs.
    auto materials = std::make_shared<const MaterialLibrary>(app().materials);
    // Taken by value on the UI thread, so the batch stamps its results with the generation it was
    // started for, even if the state moves on meanwhile.
    const std::uint64_t generation = t.generation;
    gui::Backend* be = &backend();
    WorkerRegistry* workers = &shell().workers;
    ++t.batches_started;
    if (!workers->start("thumbnails", platform::ThreadPriority::BelowNormal,
                        [requests, materials, generation, window, be, workers] {
                            render_batch(*requests, *materials, generation, window, *be, *workers);
                        })) {
        // The window is closing: nothing will be rendered.
        for (const ThumbnailRequest& r : *requests) t.pending.erase(r.key);
    }
}

void sync_thumbnail_generation() {
    ThumbnailState& t = thumbnail_state();
    if (t.generation == thumbnail_generation()) return;
    t.queue.clear();
    // Pictures in flight come back stale and are dropped, so their keys are free again now:
    // kept pending they would never be asked for again.
    t.pending.clear();
    t.failed.clear();
    t.pictures.clear();
    t.generation = thumbnail_generation();
}

bool adopt_thumbnail_result(std::unique_ptr<ThumbnailResult> result) {
    if (!result) return false;
    sync_thumbnail_generation();
    ThumbnailState& t = thumbnail_state();
    // A stale result must leave the pending set alone, because the same id may already be pending
    // for the new generation. For example, a result of generation 3 arriving during 4 is dropped
    // here.
    if (result->generation != t.generation) return false;
    t.pending.erase(result->key);
    if (result->ok) {
        t.failed.erase(result->key);
        t.pictures[result->key] = std::move(result->image);
    } else {
        // A failed id is not queued again by definition_thumbnail until a generation change clears
        // the set, which prevents a retry at every lookup.
        t.failed.insert(result->key);
    }
    return true;
}

}  // namespace zelkor
