// Sides of coplanar faces against each other: where the other ring's sides cross the face's,
// which corners lie on the other's sides, and which pieces of the other's sides run inside the
// face (none along the face's own sides, none of a side marked as between two faces of one
// plane); and the point-in-ring and segment-in-triangle tests of the plane.
#include "core/solid/corefine_coplanar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

namespace zelkor {
namespace {

struct Found {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> crossings;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> on_sides;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inside;
};

// The square 0..2 (ids 0-3) in the plane z = 1 against a ring of the given corners (ids from 4
// on); crossing points take the ids after them.
Found run(const std::vector<Vec3d>& other, const std::vector<std::uint8_t>& inner = {}) {
    std::vector<Vec3d> points = {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}};
    std::vector<std::uint32_t> face = {0, 1, 2, 3}, ring;
    for (const Vec3d& p : other) {
        // A corner at a square corner's position is that corner.
        std::uint32_t id = std::uint32_t(points.size());
        for (std::uint32_t k = 0; k < 4; ++k) {
            if (points[k].x == p.x && points[k].y == p.y) id = k;
        }
        if (id == points.size()) points.push_back(p);
        ring.push_back(id);
    }
    Found found;
    CoplanarSink sink;
    sink.crossing = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, double s,
                        double) {
        found.crossings.push_back({a, b, c, d});
        const Vec3d pa = points[a], pb = points[b];
        points.push_back({pa.x + s * (pb.x - pa.x), pa.y + s * (pb.y - pa.y), pa.z + s * (pb.z - pa.z)});
        return std::uint32_t(points.size() - 1);
    };
    sink.on_side = [&](std::uint32_t a, std::uint32_t b, std::uint32_t p, double) {
        found.on_sides.push_back({a, b, p});
    };
    sink.inside = [&](std::uint32_t p, std::uint32_t q) { found.inside.push_back({p, q}); };
    const std::vector<std::uint8_t> flags = inner.empty() ? std::vector<std::uint8_t>(ring.size(), 0)
                                                          : inner;
    coplanar_sides_in_face(points, 2, face, ring, flags, sink);
    return found;
}

TEST(CorefineCoplanar, SidesAgainstAFace) {
    // A square across the face's right side: two crossings, two pieces inside.
    {
        const Found f = run({{1, 0.5, 1}, {3, 0.5, 1}, {3, 1.5, 1}, {1, 1.5, 1}});
        EXPECT_EQ(f.crossings.size(), 2u);
        ASSERT_EQ(f.inside.size(), 3u);  // 4 -> crossing, crossing -> 7, 7 -> 4
        EXPECT_EQ(f.inside[0], (std::pair<std::uint32_t, std::uint32_t>{4, 8}));
        EXPECT_EQ(f.crossings[0], (std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>{1, 2, 4, 5}));
        EXPECT_TRUE(f.on_sides.empty());
    }
    // A square inside: its four sides, nothing crossed.
    {
        const Found f = run({{0.5, 0.5, 1}, {1.5, 0.5, 1}, {1.5, 1.5, 1}, {0.5, 1.5, 1}});
        EXPECT_TRUE(f.crossings.empty());
        EXPECT_EQ(f.inside.size(), 4u);
    }
    // A square in the face's corner, two of its sides along the face's: the two others cut,
    // and its corners on the face's sides are reported there.
    {
        const Found f = run({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
        EXPECT_TRUE(f.crossings.empty());
        EXPECT_EQ(f.inside.size(), 2u);
        ASSERT_EQ(f.on_sides.size(), 2u);
        EXPECT_EQ(f.on_sides[0], (std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>{0, 1, 4}));
    }
    // A larger square around the face: the face's corners lie on nothing, nothing is inside.
    {
        const Found f = run({{-1, -1, 1}, {3, -1, 1}, {3, 3, 1}, {-1, 3, 1}});
        EXPECT_TRUE(f.crossings.empty());
        EXPECT_TRUE(f.inside.empty());
        EXPECT_TRUE(f.on_sides.empty());
    }
    // The same square, a face of a larger flat region: marked sides are no cut, their
    // crossings are still reported.
    {
        const Found f = run({{1, 0.5, 1}, {3, 0.5, 1}, {3, 1.5, 1}, {1, 1.5, 1}}, {0, 1, 0, 1});
        EXPECT_EQ(f.crossings.size(), 2u);
        EXPECT_EQ(f.inside.size(), 2u);  // pieces of the sides 4 -> 5 and 6 -> 7 alone
    }
}

TEST(CorefineCoplanar, PointAndSegmentTests) {
    const std::vector<Vec3d> points = {{0, 0, 0}, {0, 2, 0}, {0, 2, 2}, {0, 0, 2},
                                       {0, 1, 1}, {0, 3, 1}, {0, 1, 0}, {0, -1, 3}};
    const std::vector<std::uint32_t> square = {0, 1, 2, 3};
    const int drop = coplanar_drop_axis({1, 0, 0});
    EXPECT_EQ(drop, 0);
    EXPECT_TRUE(coplanar_point_in_ring(points, drop, square, {0, 1, 1}));
    EXPECT_FALSE(coplanar_point_in_ring(points, drop, square, {0, 3, 1}));
    const std::array<std::uint32_t, 3> tri = {0, 1, 2};
    struct Row {
        std::uint32_t a, b;
        bool meets;
    };
    const Row rows[] = {
        {4, 4, false},  // on the triangle's diagonal side: not its inside
        {6, 6, false},  // on its bottom side
        {5, 5, false},  // outside
        {6, 5, true},   // through the inside
        {0, 2, false},  // along a side
        {3, 7, false},  // beside it
    };
    for (const Row& r : rows) {
        EXPECT_EQ(coplanar_segment_meets_inside(points, drop, tri, r.a, r.b), r.meets)
            << r.a << "-" << r.b;
    }
}

}  // namespace
}  // namespace zelkor
