// The console's stair pieces: a solved stair as a whole document with four preset scenes,
// the handrail's pitch line of a solved stair, and the corners of a rectangle (the roof
// commands' default plan). The stair itself is solved and built by the stair generator.
// Constant time apart from the stair's own build.
#pragma once

#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/geometry/polygon2d.h"
#include "generators/stair_solver.h"

namespace zelkor {

class StairGenerator {
  public:
    // A new document whose root mesh is the built stair (empty when the stair's parameters do
    // not solve) and whose scenes are the four stair views, framed on at least 1 m in each
    // direction.
    static Document make_stair_document(const StairSpec& spec, const MaterialLibrary& materials);
};

// The handrail's pitch line at INSET from the right side (or the left side): two points for a
// straight stair, five for an L, six for a U, following the newel across the landing at the
// landing level. Empty when the stair is not solved, has no run or width, or its landing
// leaves no second flight.
std::vector<Vec3> stair_rail_line(const StairSpec& spec, const StairSolution& solution,
                                  bool right_side, float inset);

// (0, 0), (w, 0), (w, d), (0, d): counter-clockwise seen from above.
std::vector<Vec2> rectangle_outline(float w, float d);

}  // namespace zelkor
