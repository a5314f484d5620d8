// Placement of a rectangular opening (door, window) on a face: the frame record that the
// opening operations of Mesh (core/mesh/mesh.h, defined in opening.cpp) fill and read.
// Value record and its four corners.
#pragma once

#include <array>

#include "core/math/vec.h"

namespace zelkor {

// The rectangle on a face: the face normal, horizontal axis U and vertical axis V in the face
// plane, the centre on the plane and the half sizes along U and V.
struct OpeningFrame {
    Vec3 normal;
    Vec3 U;
    Vec3 V;
    Vec3 centre;
    float half_width = 0.0f;
    float half_height = 0.0f;
};

// The rectangle's corners in the order bottom left, bottom right, top right, top left
// (centre -/+ half width along U, -/+ half height along V).
std::array<Vec3, 4> opening_corners(const OpeningFrame& frame);

}  // namespace zelkor
