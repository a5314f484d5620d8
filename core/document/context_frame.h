// The transforms between an open group's (or component's) own coordinates and
// world coordinates: the world matrix, its inverse, whether it is the identity
// and its uniform scale, with the mappings of matrices, cameras and directions
// between the two spaces. Every operation is O(1).
#pragma once
#include "core/document/document.h"
#include "core/math/vec.h"

namespace zelkor {

struct ContextFrame {
    Mat4 world;    // local to world
    Mat4 inverse;  // world to local
    bool is_identity = true;
    float scale = 1.0f;  // cube root of |det| of the 3x3 part; 1 when that is not above 1e-12

    // The frame of a world matrix; exactly the identity gives the identity frame.
    static ContextFrame from_world(const Mat4& m);
    // The frame of a node's world transform; the identity for null or a node
    // that is not in the document.
    static ContextFrame for_node(const Document& document, const SceneNode* node);

    // M given in local space, returned in world space: world x M x inverse.
    Mat4 apply(const Mat4& m) const;
    // M (a world transform) expressed in the local frame: inverse x M; M itself for the
    // identity frame.
    Mat4 to_local(const Mat4& m) const;
    // A point of the local frame in world coordinates (no division by w); the point
    // itself for the identity frame.
    Vec3 point_to_world(Vec3 p) const;
    // The camera expressed in local space (the orthographic height divided by
    // the scale; an up vector that collapses is kept as given).
    Camera camera_to_local(const Camera& camera) const;
    // Directions through the 3x3 parts, normalised (zero when they collapse);
    // returned as given by the identity frame.
    Vec3 direction_to_local(Vec3 direction) const;
    Vec3 direction_to_world(Vec3 direction) const;
};

}  // namespace zelkor
