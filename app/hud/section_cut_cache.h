// The cut that the active section plane makes through the visible model, kept for the whole
// process and rebuilt only when the history, the plane, a tag's visibility or the model
// changed. The overlay stages and their visibility tests read it every frame, so a frame in
// which nothing changed costs one key and one scene fingerprint. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/document/document.h"
#include "core/math/vec.h"

namespace zelkor {

struct SectionCutCache {
    std::vector<Vec3> lines;  // two per cut segment
    std::vector<Vec3> fill;   // three per fill triangle
    std::uint64_t key = 0;
    std::uint64_t fingerprint = 0;
    std::uint32_t generation = 0;
    bool valid = false;
    std::uint64_t rebuilds = 0;
};

// The cut of the visible meshes by PLANE at a tolerance of 1e-4, shared by all callers and
// valid until the next call.
const SectionCutCache& section_cut_geometry(const SectionPlane& plane);

}  // namespace zelkor
