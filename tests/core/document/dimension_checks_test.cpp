// Dangling and stale dimensions: which anchors still resolve, and how far a
// resolved anchor may lie from its stored point.
#include <gtest/gtest.h>

#include "core/document/dimension_builders.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

TEST(DimensionChecks, DanglingAndStale) {
    Mesh mesh;
    mesh.add_vertex({0, 0, 0});
    mesh.add_vertex({1, 0, 0});
    Dimension d;
    d.a = {0, 0, 0};
    d.b = {1, 0, 0};
    d.anchor_a.point = {5, 5, 5};  // free: resolves to its own point
    EXPECT_FALSE(dimension_is_dangling(mesh, d));
    EXPECT_FALSE(dimension_is_stale(mesh, d));

    struct Case {
        std::uint32_t element;
        Vec3 stored;
        bool dangling;
        bool stale;
    };
    const Case cases[] = {
        {1, {1, 0, 0}, false, false},
        {1, {1.00009f, 0, 0}, false, false},
        {1, {1.001f, 0, 0}, false, true},
        {7, {1, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        Dimension v = d;
        v.anchor_b.kind = kAnchorVertex;
        v.anchor_b.element = c.element;
        v.anchor_b.point = c.stored;
        EXPECT_EQ(dimension_is_dangling(mesh, v), c.dangling) << c.element;
        EXPECT_EQ(dimension_is_stale(mesh, v), c.stale) << c.element;
    }
    // A dead vertex no longer resolves.
    Dimension v = d;
    v.anchor_a.kind = kAnchorVertex;
    v.anchor_a.element = 0;
    clear_vertex_alive(mesh.vertices().write(0));
    EXPECT_TRUE(dimension_is_dangling(mesh, v));
}

}  // namespace
}  // namespace zelkor
