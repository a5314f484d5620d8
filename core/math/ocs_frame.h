// The object coordinate system of a planar CAD entity: the arbitrary-axis frame that a CAD
// drawing derives from an entity's extrusion direction. Points of arcs, circles, 2-D polylines
// and block references are stored in this frame and reach world coordinates through `apply`.
// Everything is computed in doubles; constant cost, no state.
#pragma once

#include "core/math/vec.h"

namespace zelkor {

// A point or direction of three doubles, as CAD files store them.
struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct OcsFrame {
    // Set when the frame is the world frame; `apply` then returns its input unchanged, so a
    // drawing without extrusion directions keeps its coordinates bit for bit.
    bool identity = true;
    // The frame's X, Y and Z axes in world coordinates.
    Vec3d x_axis{1.0, 0.0, 0.0};
    Vec3d y_axis{0.0, 1.0, 0.0};
    Vec3d z_axis{0.0, 0.0, 1.0};

    // The arbitrary-axis frame of the extrusion direction `normal`, which is normalised in
    // place. A zero, non-finite or +Z direction gives the identity frame. Otherwise Z is the
    // normal, X = (n.z, 0, -n.x) when both |n.x| and |n.y| are below 1/64, else (-n.y, n.x, 0),
    // normalised, and Y = Z x X.
    static OcsFrame from_normal(Vec3d& normal);
    // The same frame for a float direction (a copy is normalised).
    static OcsFrame from_normal(Vec3 normal);

    // x * X + y * Y + z * Z, or the point itself for the identity frame.
    Vec3d apply(Vec3d p) const;
    // The same, for a float point (summed in doubles, rounded once).
    Vec3 apply(Vec3 p) const;
    // Columns X, Y, Z (fourth components 0) and (0, 0, 0, 1).
    Mat4 to_matrix() const;
};

}  // namespace zelkor
