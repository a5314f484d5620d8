// Lap siding on one face: courses of overlapping boards, each a closed prism of its own tilted
// out from the face so its lower edge rests on the board below; on walls the course lines
// follow world heights, so neighbouring walls line up. Linear in the boards made, which are
// bounded before the first one is added.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

class Mesh;

struct ClapboardSpec {
    float thickness = 0.025f;
    float width = 0.15f;     // the full height of one board
    float overlap = 0.013f;  // by which a board covers the one below
    std::int32_t material = 0;  // 0: the covered face's material
};

struct ClapboardResult {
    bool ok = false;
    std::string_view message;
    std::uint64_t boards = 0;
    std::uint64_t faces = 0;
};

// The most boards (course bands times pieces of the face) one call may make.
inline constexpr double kMaxClapboards = 1000000.0;

ClapboardResult lay_clapboards(Mesh& mesh, std::uint32_t face, const ClapboardSpec& spec);

// The part of the ring where (coordinate - value) * sign >= 0; axis 0 is x, any other y.
std::vector<Vec2> clip_to_half_plane(const std::vector<Vec2>& ring, int axis, float value,
                                     float sign);

}  // namespace zelkor
