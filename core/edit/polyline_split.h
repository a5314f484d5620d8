// Splitting faces along a drawn polyline: the faces whose plane holds the whole polyline are
// cut along every stretch that runs through their inside from boundary to boundary, and the
// polyline's crossings with their sides become vertices shared with the neighbours. Nothing
// is added to the mesh until a split is certain; the commit is one face replacement.
// Cost: one spatial box query per segment, then work in the faces near the drawing (a box
// hierarchy over them finds the ones near each segment and point).
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

struct PolylineSplitResult {
    bool ok = false;
    std::uint64_t splits = 0;
    std::uint64_t edge_points = 0;
};

// Points not yet in the mesh, addressed by point references: a value of 0 or more is a
// vertex id, a negative one has its top bit set and indexes new_points with the other bits.
struct PointPool {
    const Mesh* mesh = nullptr;
    std::vector<Vec3> new_points;

    static bool is_new(std::int32_t ref) { return ref < 0; }
    static std::uint32_t new_index(std::int32_t ref) {
        return static_cast<std::uint32_t>(ref) & 0x7fffffffu;
    }
    static std::int32_t new_ref(std::uint32_t index) {
        return static_cast<std::int32_t>(index | 0x80000000u);
    }
    std::int32_t add(Vec3 p);
    Vec3 position(std::int32_t ref) const;
};

// The unit normal of the ring (zero for an empty ring or a length of 1e-12 or less).
Vec3 ring_normal(const PointPool& pool, const std::vector<std::int32_t>& ring);

struct RingContainment {
    bool inside = false;
    float distance = 0.0f;  // to the ring's boundary, in its plane
};
// Even-odd test in the ring's plane frame; (false, 0) for a ring without a usable plane.
RingContainment ring_contains_point(const PointPool& pool, const std::vector<std::int32_t>& ring,
                                    Vec3 point);

// Splits the faces whose plane holds the open polyline (mesh coordinates, drawing order).
// A result with ok false leaves the mesh untouched. The edit is not rolled back by itself:
// callers run it under a journal.
PolylineSplitResult face_new_edges(Mesh& mesh, const std::vector<Vec3>& polyline);
// The same split trying every loop at every step and starting each split pass again from the
// first loop: the plain form, slow on long drawings, that tests hold face_new_edges to.
PolylineSplitResult face_new_edges_scanning(Mesh& mesh, const std::vector<Vec3>& polyline);

}  // namespace zelkor
