// Clapboards: course lines at world heights, band tilts, boards per triangle of a concave face,
// closed prisms, floors, refusals and the bound on the number of boards.
#include "generators/clapboards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "core/mesh/mesh.h"
#include "generators/face_fixtures.h"
#include "generators/board_faces.h"

namespace zelkor {
namespace {

// A wall in the plane y = 0 facing -y, from x = 0 to `length`, z from `base` to base + height.
std::vector<Vec3> wall(float length, float height, float base) {
    return {{0, 0, base}, {length, 0, base}, {length, 0, base + height}, {0, 0, base + height}};
}

// Thickness 0.025, width 0.15 and overlap 0.013 leave an exposure of 0.15 - 0.013 = 0.137, the e
// used in the tests below.
ClapboardSpec interactive() {
    return ClapboardSpec{0.025f, 0.15f, 0.013f, 0};
}

// The tilt of each board's front face from the wall, bottom band first (boards of a
// rectangular wall have six faces: front, back, four sides).
std::vector<float> front_tilts(const Mesh& mesh, std::uint32_t first_face, Vec3 wall_normal) {
    std::vector<float> tilts;
    // The step of six assumes that each board's front is the first of its six faces. Boards cut
    // from triangles can have another number of faces, so this helper does not suit them.
    for (std::uint64_t f = first_face; f < mesh.faces().size(); f += 6) {
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
        // the clamp prevents that.
        const float c = std::clamp(dot(mesh.faces()[f].normal, wall_normal), -1.0f, 1.0f);
        tilts.push_back(std::acos(c));
    }
    return tilts;
}

TEST(Clapboards, WallCoursesFollowWorldHeightsAndTheBandsTilt) {
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, wall(3.0f, 2.5f, 0.0f));
    const Vec3 n = mesh.faces()[face].normal;
    ASSERT_LT(n.y, -0.99f);
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.faces().size());
    const ClapboardResult r = lay_clapboards(mesh, face, interactive());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.faces, 6 * r.boards);
    const float e = 0.137f;
    // Course lines 0.075 + k e below the top: 18 of them, so 19 bands of one board each.
    EXPECT_EQ(r.boards, 19u);
    // Every band's top line shows as back corners lying on the wall at that height.
    std::set<int> heights_mm;
    // Vertices 0 to 3 are the wall's own corners and are skipped. Heights are keyed in tenths of a
    // millimetre, so 2.5 m becomes 25000, and the set merges corners that neighbouring boards have
    // at the same height.
    for (std::uint64_t v = 0; v < mesh.vertices().size(); ++v) {
        const Vec3 p = mesh.vertices()[v].position();
        if (std::fabs(p.y) < 1e-6f && v >= 4) heights_mm.insert(static_cast<int>(std::lround(p.z * 1e4f)));
    }
    std::set<int> want{0, 25000};
    // k runs from 0 to 17, from 0.075 up to 0.075 + 17 x 0.137 = 2.404. With the wall's bottom and
    // top that makes 20 heights, which bound 19 bands.
    for (int k = 0; 0.075f + k * e < 2.5f - 1e-4f; ++k)
        want.insert(static_cast<int>(std::lround((0.075f + k * e) * 1e4f)));
    EXPECT_EQ(heights_mm, want);
    const std::vector<float> tilts = front_tilts(mesh, first, n);
    ASSERT_EQ(tilts.size(), 19u);
    // j0 is the slope of a board thickness over one exposure, about 0.1805 rad. j1 uses the
    // exposure shortened by cos(j0) and comes to about 0.1834. They differ by only 0.003, so the
    // tolerance of 1e-4 is needed to tell them apart.
    const float j0 = std::atan(0.025f / e);
    const float j1 = std::atan(0.025f / (std::cos(j0) * e));
    EXPECT_NEAR(tilts[0], 0.0f, 1e-3);
    EXPECT_NEAR(tilts[1], j0, 1e-4);
    // The top band is left out: the wall ends 0.096 above the last course line, less than a full
    // exposure.
    for (std::size_t b = 2; b + 1 < tilts.size(); ++b) EXPECT_NEAR(tilts[b], j1, 1e-4) << b;
}

// Courses are counted from world zero, not from the foot of the wall. The first line above z = 4
// is 0.075 + 29 x 0.137 = 4.048, so the bottom band is a flat strip 0.048 high. Unlike on the wall
// at zero, band 1 already has tilt j1, and j0 must not appear.
TEST(Clapboards, ARaisedWallTiltsEveryMiddleBandAlike) {
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, wall(3.0f, 2.5f, 4.0f));
    const Vec3 n = mesh.faces()[face].normal;
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.faces().size());
    ASSERT_TRUE(lay_clapboards(mesh, face, interactive()).ok);
    const std::vector<float> tilts = front_tilts(mesh, first, n);
    const float e = 0.137f;
    const float j0 = std::atan(0.025f / e);
    const float j1 = std::atan(0.025f / (std::cos(j0) * e));
    ASSERT_GT(tilts.size(), 3u);
    EXPECT_NEAR(tilts[0], 0.0f, 1e-3);
    for (std::size_t b = 1; b + 1 < tilts.size(); ++b) {
        EXPECT_NEAR(tilts[b], j1, 1e-4) << b;
        EXPECT_GT(std::fabs(tilts[b] - j0), 1e-3f);
    }
}

TEST(Clapboards, EveryBoardIsAClosedPrism) {
    Mesh mesh;
    const std::uint32_t face = add_face(mesh, wall(2.0f, 1.0f, 0.0f));
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.faces().size());
    const ClapboardResult r = lay_clapboards(mesh, face, interactive());
    ASSERT_TRUE(r.ok);
    // Starting from one face of each board, the check must reach exactly six faces. More would
    // mean that neighbouring boards share edges, and a negative volume that a board is wound
    // inward.
    for (std::uint64_t f = first; f < mesh.faces().size(); f += 6) {
        const SolidCheck s = check_solid(mesh, static_cast<std::uint32_t>(f));
        EXPECT_TRUE(s.is_solid) << f;
        EXPECT_EQ(s.faces, 6u);
        EXPECT_GT(s.volume, 0.0f);
    }
}

TEST(Clapboards, AConcaveWallGetsABoardPerTrianglePerBand) {
    Mesh mesh;
    const std::uint32_t face = add_face(
        mesh, {{0, 0, 0}, {3, 0, 0}, {3, 0, 1}, {1, 0, 1}, {1, 0, 2.5f}, {0, 0, 2.5f}});
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.faces().size());
    const ClapboardResult r = lay_clapboards(mesh, face, interactive());
    ASSERT_TRUE(r.ok);
    // The L shape is as high as the rectangular wall and so has the same 19 bands, but a band
    // crossed by several triangles gets a board in each, which raises the count.
    EXPECT_GT(r.boards, 19u);
    std::uint64_t faces = 0;
    // Clipped triangles give prisms with differing face counts, so the live faces are added up
    // here instead of assuming six per board.
    for (std::uint64_t f = first; f < mesh.faces().size(); ++f) faces += mesh.faces()[f].alive;
    EXPECT_EQ(faces, r.faces);
}

TEST(Clapboards, AFloorRunsItsCoursesAlongWorldY) {
    Mesh mesh;
    const std::uint32_t face =
        add_face(mesh, {{0, 1, 0}, {2, 1, 0}, {2, 2, 0}, {0, 2, 0}});
    mesh.set_face_material(face, 9);
    mesh.set_face_layer(face, 2);
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.faces().size());
    const ClapboardResult r = lay_clapboards(mesh, face, interactive());
    ASSERT_TRUE(r.ok) << r.message;
    // Course lines at 1 + k e: bands of 0.137 below a last band of 1 - 7 e.
    EXPECT_EQ(r.boards, 8u);
    // Only corners lying on the floor plane are collected, in tenths of a millimetre: 11370 is 1 +
    // 0.137 and 12740 is 1 + 2 x 0.137.
    std::set<int> ys;
    for (std::uint64_t v = 4; v < mesh.vertices().size(); ++v) {
        const Vec3 p = mesh.vertices()[v].position();
        if (std::fabs(p.z) < 1e-6f) ys.insert(static_cast<int>(std::lround(p.y * 1e4f)));
    }
    EXPECT_TRUE(ys.count(11370));
    EXPECT_TRUE(ys.count(12740));
    // Boards take over the material and the layer of the face they cover.
    for (std::uint64_t f = first; f < mesh.faces().size(); ++f) {
        EXPECT_EQ(mesh.faces()[f].material, 9);
        EXPECT_EQ(mesh.faces()[f].layer, 2);
    }
}

TEST(Clapboards, Refusals) {
    struct Case {
        const char* name;
        ClapboardSpec spec;
        std::uint32_t face;
        std::string message;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The face ids refer to the faces added below in order: 0 a plain wall, 1 erased, 2 the
    // kilometre wall, 3 the sliver. The infinite overlap is also larger than the width, so its
    // message shows that the finite check comes first.
    const Case cases[] = {
        {"infinite overlap", {0.025f, 0.15f, inf, 0}, 0, "a clapboard value is not finite"},
        {"no such face", interactive(), 77, "no such face"},
        {"dead face", interactive(), 1, "no such face"},
        {"negative overlap", {0.025f, 0.15f, -0.01f, 0}, 0,
         "board thickness and width must be positive and the overlap not negative"},
        {"zero thickness", {0.0f, 0.15f, 0.01f, 0}, 0,
         "board thickness and width must be positive and the overlap not negative"},
        {"overlap equal to the width", {0.025f, 0.15f, 0.15f, 0}, 0,
         "the overlap must be smaller than the board width"},
        {"a wall a kilometre high at the finest exposure", {0.025f, 0.15f, 0.1498f, 0}, 2,
         "the clapboards would need more than 1000000 boards"},
        {"a flat sliver", interactive(), 3, "face has no height"},
    };
    Mesh mesh;
    add_face(mesh, wall(3.0f, 2.5f, 0.0f));
    mesh.erase_face(add_face(mesh, wall(1.0f, 1.0f, 0.0f)));
    // The exposure in its case is 0.15 - 0.1498 = 0.0002, so 1000 m would need about 5 million
    // bands against a limit of 1 million boards.
    add_face(mesh, wall(1.0f, 1000.0f, 0.0f));
    // A wall 5e-5 high: it has area but no course fits.
    add_face(mesh, wall(100.0f, 5e-5f, 0.0f));
    // All cases share one mesh. A refusal must leave its vertices and faces as they were, or the
    // ids of later cases would no longer fit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t vertices = mesh.vertices().size();
        const std::uint64_t faces = mesh.faces().size();
        const ClapboardResult r = lay_clapboards(mesh, c.face, c.spec);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.boards, 0u);
        EXPECT_EQ(mesh.vertices().size(), vertices);
        EXPECT_EQ(mesh.faces().size(), faces);
    }
}

// The arguments after the polygon are the axis (0 for x, 1 for y), the bound and the side kept: -1
// keeps values up to the bound, +1 values from it upward. A polygon wholly on the wrong side comes
// back empty.
TEST(Clapboards, HalfPlaneClip) {
    const std::vector<Vec2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Vec2> low = clip_to_half_plane(square, 1, 0.25f, -1.0f);
    ASSERT_EQ(low.size(), 4u);
    for (const Vec2& p : low) EXPECT_LE(p.y, 0.25f);
    const std::vector<Vec2> right = clip_to_half_plane(square, 0, 0.5f, 1.0f);
    ASSERT_EQ(right.size(), 4u);
    for (const Vec2& p : right) EXPECT_GE(p.x, 0.5f);
    EXPECT_TRUE(clip_to_half_plane(square, 0, 2.0f, 1.0f).empty());
}

}  // namespace
}  // namespace zelkor
