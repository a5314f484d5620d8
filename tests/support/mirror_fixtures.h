// Small fixtures of the mirror tests: a unit wall facing +x and a node's world origin.
#pragma once
#include <gtest/gtest.h>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor::test {

// A unit square face in the plane x = x0, facing +x; its id.
inline std::uint32_t add_wall(Mesh& m, float x0) {
    const auto a = m.add_vertex({x0, 0, 0}), b = m.add_vertex({x0, 1, 0}),
               c = m.add_vertex({x0, 1, 1}), d = m.add_vertex({x0, 0, 1});
    return *m.add_quad(a, b, c, d);
}

// Where the node's world placement puts its origin.
inline Vec3 world_origin(const Document& doc, const SceneNode* node) {
    Mat4 w;
    EXPECT_TRUE(doc.node_world_transform(node, w));
    return w.transform_point({0, 0, 0});
}

}  // namespace zelkor::test
