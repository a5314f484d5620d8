// The Components panel's pictures: the cached thumbnail of a definition (a lookup that
// queues a request for a missing one), the start of a background batch that renders the
// queued requests one after the other on a joinable worker, and the adoption of each
// posted result. The queue, the pending and failed keys, the pictures and the generation
// belong to the UI thread; a batch owns its requests and a copy of the materials. Each
// request costs one ray-cast frame of size x size pixels on the worker.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/mesh/mesh.h"
#include "platform/gui/backend.h"

namespace zelkor {

struct ComponentDefinition;

// A thumbnail: 32-bit pixels (blue, green, red, unused), rows top-down.
struct ThumbnailImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// One queued picture: the definition's id, a private copy of its mesh and the size.
struct ThumbnailRequest {
    std::string key;
    Mesh mesh;
    std::int32_t size = 0;
};

// What a batch posts for one request (owned by the message once posted).
struct ThumbnailResult {
    std::string key;
    std::uint64_t generation = 0;
    bool ok = false;
    ThumbnailImage image;
};

struct ThumbnailState {
    std::vector<ThumbnailRequest> queue;
    std::unordered_set<std::string> pending;
    std::unordered_set<std::string> failed;
    std::unordered_map<std::string, ThumbnailImage> pictures;
    // The UI-scale thumbnail generation the pictures and requests were made for; results
    // made for another are dropped on arrival.
    std::uint64_t generation = 0;
    std::uint64_t batches_started = 0;
};
ThumbnailState& thumbnail_state();
void reset_thumbnail_state_for_testing();

// The cached thumbnail of DEFINITION at SIZE pixels, or null while there is none; queues a
// request when the definition has faces and its id is neither pending nor failed.
const ThumbnailImage* definition_thumbnail(const ComponentDefinition& definition,
                                           std::int32_t size);
// Hands the whole queue to one background batch; nothing when the queue is empty or the
// main window does not exist.
void start_thumbnail_jobs();
// When the UI scale's thumbnail generation moved: forgets every picture, request and
// pending or failed key and takes the new generation, so that pictures being made for the
// old size are dropped on arrival.
void sync_thumbnail_generation();
// The thumbnail-ready message: files a result of the current generation (the picture, or
// its key among the failed ones) and returns true, so the caller repaints the tray; a stale
// one (or none) is only freed and returns false.
bool adopt_thumbnail_result(std::unique_ptr<ThumbnailResult> result);

}  // namespace zelkor
