// The half-space a section plane cuts away from the view: the points more than 1e-4 along
// its normal (not normalised) from its point, the test the viewport's shaders drop a
// fragment by. Picks, hovers and boxes pass over what it cuts away as over hidden geometry.
// Each call is O(1).
#pragma once
#include "core/math/vec.h"

namespace zelkor {

struct CutAwayPlane {
    Vec3 point;
    Vec3 normal;

    bool cuts_away(Vec3 p) const { return dot(p - point, normal) > 1e-4f; }

    // The same half-space in the coordinates of a frame whose local-to-world transform is
    // WORLD: a local point is cut away when its world point is (the normal goes through the
    // transpose of WORLD's 3 x 3 part, so the measure along it is the world's).
    CutAwayPlane in_frame(const Mat4& world) const { return in_frame(world, world.inverse()); }
    // The same with WORLD's inverse known.
    CutAwayPlane in_frame(const Mat4& world, const Mat4& inverse) const {
        const Vec3 n{dot(world.transform_vector({1, 0, 0}), normal),
                     dot(world.transform_vector({0, 1, 0}), normal),
                     dot(world.transform_vector({0, 0, 1}), normal)};
        return {inverse.transform_point(point), n};
    }
};

}  // namespace zelkor
