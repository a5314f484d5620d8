// The cut of the active section plane through the visible meshes: the cut segments of every
// face that crosses the plane, chained through a cell hash into loops, holes given their
// smallest enclosing loop, and the filled regions triangulated. Linear in the faces plus the
// triangulation of the loops.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

struct SectionCut {
    std::vector<Vec3> lines;  // two per cut segment
    std::vector<Vec3> fill;   // three per fill triangle
    std::uint64_t regions = 0;
    std::uint64_t open_chains = 0;
};

// meshes: (world transform, mesh) pairs, null meshes skipped; the plane through point with
// normal (normalised here; a zero normal gives an empty cut); tol: the shortest kept segment,
// and half the distance within which segment ends chain.
SectionCut build_section_cut(const std::vector<std::pair<Mat4, const Mesh*>>& meshes, Vec3 point,
                             Vec3 normal, float tol);

}  // namespace zelkor
