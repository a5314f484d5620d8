// The cut of one planar face along the seam segments that cross it: the face's ring, with the
// seam points that lie on its sides, is split by every chain of segments that runs from side to
// side, and a closed loop of segments inside becomes a piece of its own and a hole of the piece
// around it (pieces with holes come back as triangles). Cost: O(ring + segments) per chain.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/math/ocs_frame.h"

namespace zelkor {

// A face or a piece of one: its ring of point ids, wound as the face.
struct CutPiece {
    std::uint32_t face = 0;
    std::vector<std::uint32_t> ring;
    bool cut = false;
};

struct FaceCutInput {
    const std::vector<Vec3d>* points = nullptr;
    std::uint32_t face = 0;
    std::vector<std::uint32_t> ring;
    // side_points[k]: the seam points on the side from ring[k] to ring[k + 1], in that order.
    std::vector<std::vector<std::uint32_t>> side_points;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> segments;
    // Where the other solid touches the face or shares its plane, a point on a side may be
    // left by no seam and a seam may start at a corner.
    bool contact = false;
};

// Appends the pieces; false with the reason when the segments do not form chains from side
// to side and closed loops (a seam through a corner, a branching seam).
bool cut_face(const FaceCutInput& input, std::vector<CutPiece>& out, std::string& why);

}  // namespace zelkor
