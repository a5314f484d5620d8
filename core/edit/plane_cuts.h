// Cutting a whole mesh with a plane: split every crossed face in two (one shared vertex per
// crossed edge), slice away one side, and cap the open loops left in the plane. Result records
// of the three operations, which are Mesh members (core/edit/plane_cuts.cpp).
#pragma once
#include <cstdint>

namespace zelkor {

struct SplitPlaneResult {
    std::uint8_t ok = 0;
    std::uint64_t faces_split = 0;
    std::uint64_t seam_vertices_created = 0;
    std::uint64_t seam_vertices_reused = 0;
    std::uint64_t faces_before = 0;
    std::uint64_t faces_after = 0;
};

struct SliceResult {
    std::uint8_t ok = 0;
    std::uint8_t closed = 0;
    std::uint8_t caps_reversed = 0;
    std::uint64_t faces_split = 0;
    std::uint64_t faces_removed = 0;
    std::uint64_t cap_triangles = 0;
    std::uint64_t cap_loops = 0;
    std::uint64_t seam_vertices_created = 0;
    float volume_before = 0.0f;
    float volume_after = 0.0f;
};

}  // namespace zelkor
