// The Components panel's pictures: the cached thumbnail of a definition (a lookup that
// queues a request for a missing one) and the start of the background job that renders
// the queued requests. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

struct ComponentDefinition;

// A thumbnail: 32-bit pixels (blue, green, red, unused), rows top-down.
struct ThumbnailImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// The cached thumbnail of DEFINITION at SIZE pixels, or null while there is none.
const ThumbnailImage* component_thumbnail(const ComponentDefinition& definition, std::int32_t size);
// Hands the queued thumbnail requests to a background job; nothing when none are queued.
void start_thumbnail_jobs();

}  // namespace zelkor
