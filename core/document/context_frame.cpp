/*
 * Builds the pair of matrices that links a group's own coordinates with world coordinates, then
 * maps values through them. for_node looks up the node's world matrix and hands it to from_world,
 * which fills the inverse and the scale together. The mapping methods read these stored values and
 * return their input unchanged when the frame is the identity.
 */
#include "core/document/context_frame.h"

#include <cmath>

namespace zelkor {

namespace {

// The negated comparison sends NaN to the zero result too.
Vec3 normalised_or_zero(Vec3 d) {
    const float sq = dot(d, d);
    if (!(sq > 1e-20f)) return {0.0f, 0.0f, 0.0f};
    const float len = std::sqrt(sq);
    if (len < 1e-12f) return {0.0f, 0.0f, 0.0f};
    return {d.x / len, d.y / len, d.z / len};
}

}  // namespace

ContextFrame ContextFrame::from_world(const Mat4& m) {
    ContextFrame f;
    if (m == Mat4{}) return f;
    f.world = m;
    f.inverse = m.inverse();
    f.is_identity = false;
    const float* a = m.m;
    const double det = static_cast<double>(a[0]) * (static_cast<double>(a[5]) * a[10] - static_cast<double>(a[9]) * a[6]) -
                       static_cast<double>(a[4]) * (static_cast<double>(a[1]) * a[10] - static_cast<double>(a[9]) * a[2]) +
                       static_cast<double>(a[8]) * (static_cast<double>(a[1]) * a[6] - static_cast<double>(a[5]) * a[2]);
    // The determinant is a volume factor, so its cube root is a mean scale: doubling each axis
    // gives 8 and scale 2. The absolute value keeps it positive for mirrored frames.
    f.scale = std::fabs(det) > 1e-12 ? static_cast<float>(std::cbrt(std::fabs(det))) : 1.0f;
    return f;
}

ContextFrame ContextFrame::for_node(const Document& document, const SceneNode* node) {
    if (!node) return {};
    Mat4 world;
    if (!document.node_world_transform(node, world)) return {};
    return from_world(world);
}

// Read from right to left: a world point goes to local space, M acts there, and the result returns
// to world space.
Mat4 ContextFrame::apply(const Mat4& m) const { return is_identity ? m : world * m * inverse; }

Mat4 ContextFrame::to_local(const Mat4& m) const { return is_identity ? m : inverse * m; }

Vec3 ContextFrame::point_to_world(Vec3 p) const { return is_identity ? p : world.transform_point(p); }

Camera ContextFrame::camera_to_local(const Camera& camera) const {
    if (is_identity) return camera;
    Camera c = camera;
    c.eye = inverse.transform_point(camera.eye);
    c.target = inverse.transform_point(camera.target);
    const Vec3 up = inverse.transform_vector(camera.up);
    if (dot(up, up) > 1e-20f) c.up = normalised_or_zero(up);
    c.ortho_height = camera.ortho_height / scale;
    return c;
}

Vec3 ContextFrame::direction_to_local(Vec3 direction) const {
    return is_identity ? direction : normalised_or_zero(inverse.transform_vector(direction));
}

Vec3 ContextFrame::direction_to_world(Vec3 direction) const {
    return is_identity ? direction : normalised_or_zero(world.transform_vector(direction));
}

}  // namespace zelkor
