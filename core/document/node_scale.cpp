// Scaling one group or component instance: along its own axes, or along the world axes
// when that keeps its transform free of shear. Each call walks the tree once to find the
// node and its parent; no state is kept.
#include <cmath>

#include "core/document/document.h"

namespace zelkor {

namespace {

bool finite_transform(const Mat4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

float axis_of(Vec3 v, int k) {
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

// True when scaling the world axes by FACTORS sends every own axis of LINEAR along itself,
// up to a mirror: each own axis has weight only on world axes whose factors share one size
// (a sign alone mirrors, which never shears).
bool keeps_axes(const Mat4& linear, Vec3 factors) {
    const Vec3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vec3& u : units) {
        const Vec3 axis = linear.transform_vector(u);
        float size = 0;
        for (int k = 0; k < 3; ++k) size = std::fmax(size, std::fabs(axis_of(axis, k)));
        if (size == 0) continue;
        bool seen = false;
        float factor = 0;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(axis_of(axis, k)) <= 1e-5f * size) continue;  // rounding, not weight
            const float f = std::fabs(axis_of(factors, k));
            if (!seen) {
                seen = true;
                factor = f;
            } else if (std::fabs(f - factor) > 1e-6f * std::fmax(std::fabs(f), std::fabs(factor))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool Document::scale_node_own_axes(const SceneNode* node, Vec3 factors, Vec3 anchor,
                                   Mat4& out) const {
    Mat4 world;
    if (!node_world_transform(node, world)) return false;
    const Mat4 moved = node->transform * Mat4::translation(anchor) * Mat4::scale(factors) *
                       Mat4::translation(-anchor);
    if (!finite_transform(moved)) return false;
    out = moved;
    return true;
}

bool Document::scale_node_world(const SceneNode* node, Vec3 factors, Vec3 anchor, Mat4& out) const {
    Mat4 world;
    if (!node_world_transform(node, world)) return false;
    if (!keeps_axes(world, factors)) return false;
    Mat4 parent_world;  // identity above the root
    if (node != root_.get()) {
        const SceneNode* parent = find_parent(root_.get(), node);
        if (!parent || !node_world_transform(parent, parent_world)) return false;
        if (std::fabs(parent_world.det3()) < 1e-12f) return false;
    }
    const Mat4 change =
        Mat4::translation(anchor) * Mat4::scale(factors) * Mat4::translation(-anchor);
    const Mat4 moved = parent_world.inverse() * change * world;
    if (!finite_transform(moved)) return false;
    out = moved;
    return true;
}

}  // namespace zelkor
