// The section cut overlay: the cut of the visible model by the active section plane (lines two
// points a segment, fill three points a triangle), kept for the process and rebuilt by
// SectionPlane::cut_overlay only when its key (the history stamp, the plane and the tags' shown
// flags) or the scene fingerprint moved. A hit costs one walk of the node tree; a rebuild is
// linear in the visible faces. UI thread only; the generation and the rebuild count are atomic
// because the fingerprint's stamps are shared with other caches and with workers.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/document/document.h"
#include "core/math/vec.h"

namespace zelkor {

struct SectionCutCache {
    std::vector<Vec3> lines;
    std::vector<Vec3> fill;
    std::uint64_t key = 0;
    std::uint64_t fingerprint = 0;
    std::atomic<std::uint32_t> generation{0};
    bool valid = false;
    // Read by the overlay painter's own cache to notice a new cut.
    std::atomic<std::uint64_t> rebuilds{0};
};

// The process's one cache (tests reset it).
SectionCutCache& section_cut_cache();
void reset_section_cut_cache();

}  // namespace zelkor
