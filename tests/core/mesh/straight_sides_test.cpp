// Points on straight sides: a point splitting the side two faces share is found and taken out
// of both rings (the faces keep their ids and looks); points a caller keeps, real corners,
// points whose halves differ in flags and loose linework stay; a chain of points along one
// side goes whole.
#include "core/mesh/straight_sides.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Two unit squares side by side, x from 0 to 2, their shared side x = 1 split by POINTS
// (heights between 0 and 1, ascending); the left square is painted with material 3.
struct SplitSide {
    Mesh mesh;
    std::vector<std::uint32_t> points;
    std::uint32_t left = kNoId, right = kNoId;
};

SplitSide split_side(const std::vector<float>& heights, float lean = 0.0f) {
    SplitSide s;
    Mesh& m = s.mesh;
    const std::uint32_t v0 = m.add_vertex({0, 0, 0}), v1 = m.add_vertex({1, 0, 0});
    const std::uint32_t v2 = m.add_vertex({2, 0, 0}), v3 = m.add_vertex({2, 1, 0});
    const std::uint32_t v4 = m.add_vertex({1, 1, 0}), v5 = m.add_vertex({0, 1, 0});
    for (float h : heights) s.points.push_back(m.add_vertex({1 + lean, h, 0}));
    std::vector<std::uint32_t> left{v0, v1};
    left.insert(left.end(), s.points.begin(), s.points.end());
    left.insert(left.end(), {v4, v5});
    std::vector<std::uint32_t> right{v1, v2, v3, v4};
    right.insert(right.end(), s.points.rbegin(), s.points.rend());
    s.left = *m.add_ngon(left);
    s.right = *m.add_ngon(right);
    m.link_shared_edges();
    m.set_face_material(s.left, 3);
    return s;
}

std::size_t corners(const Mesh& m, std::uint32_t f) { return m.face_vertices(f).size(); }

TEST(StraightSides, APointOnASharedSideGoesFromBothFaces) {
    SplitSide s = split_side({0.5f});
    EXPECT_EQ(points_on_straight_sides(s.mesh), s.points);
    EXPECT_EQ(drop_points_on_straight_sides(s.mesh), 1u);
    Mesh& m = s.mesh;
    ASSERT_TRUE(m.faces()[s.left].alive);
    ASSERT_TRUE(m.faces()[s.right].alive);
    EXPECT_EQ(corners(m, s.left), 4u);
    EXPECT_EQ(corners(m, s.right), 4u);
    EXPECT_EQ(m.faces()[s.left].material, 3);
    EXPECT_FALSE(m.vertices()[s.points[0]].alive);
    EXPECT_EQ(m.count_alive_edges(), 7u);
    EXPECT_EQ(m.naked_edge_count(), 6u);
    EXPECT_TRUE(points_on_straight_sides(m).empty());
}

TEST(StraightSides, WhatStays) {
    struct Case {
        const char* name;
        std::vector<float> heights;
        float lean;
        std::function<void(SplitSide&)> change;
        std::function<bool(std::uint32_t)> keep;
        std::uint64_t dropped;
    };
    const Case cases[] = {
        {"a chain of three points along the side", {0.25f, 0.5f, 0.75f}, 0.0f, {}, {}, 3},
        {"a point the caller keeps", {0.5f}, 0.0f, {}, [](std::uint32_t) { return true; }, 0},
        {"a point off the line (a real corner)", {0.5f}, 0.01f, {}, {}, 0},
        {"halves that differ in softness", {0.5f}, 0.0f,
         [](SplitSide& s) {
             Mesh& m = s.mesh;
             for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
                 std::uint32_t a = kNoId, b = kNoId;
                 if (m.edge_endpoints(e, a, b) && (a == 1 || b == 1) &&
                     (a == s.points[0] || b == s.points[0]))
                     m.set_edge_soft(e, 1);
             }
         },
         {}, 0},
        {"a loose line through the point", {0.5f}, 0.0f,
         [](SplitSide& s) {
             // A triangle's face erased leaves its sides as linework.
             Mesh& m = s.mesh;
             const std::uint32_t q = m.add_vertex({1.5f, 0.5f, 1}), r = m.add_vertex({1, 0.5f, 1});
             m.erase_face(*m.add_triangle(s.points[0], q, r));
         },
         {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitSide s = split_side(c.heights, c.lean);
        if (c.change) c.change(s);
        EXPECT_EQ(drop_points_on_straight_sides(s.mesh, c.keep), c.dropped);
        for (std::uint32_t p : s.points) EXPECT_EQ(s.mesh.vertices()[p].alive, c.dropped == 0);
        EXPECT_EQ(corners(s.mesh, s.left), 4u + s.points.size() - c.dropped);
    }
}

}  // namespace
}  // namespace zelkor
