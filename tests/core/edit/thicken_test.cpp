// Thicken: the shell of one quad (offsets, counts, watertightness, the source erased), the
// options, the refusals with the mesh left bit for bit, mitred corners, non-manifold
// selections, soft walls, and the two previews.
#include "core/edit/thicken.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;
using testing::add_face;
using testing::square;

constexpr float kThickenNaN = std::numeric_limits<float>::quiet_NaN();
// Serves both as a distance the tool must refuse and as the starting bounds in z_range, where any
// finite z replaces it.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The distance is signed: a negative one builds towards the back of the face. Options other than
// these two keep their defaults, so a test that needs more sets them on the returned value.
ThickenOptions options_of(float d, bool miter = true) {
    ThickenOptions o;
    o.distance = d;
    o.miter = miter;
    return o;
}

// The z range of the alive vertices used by the listed faces.
std::pair<float, float> z_range(const Mesh& m, const std::vector<std::uint32_t>& faces) {
    // An empty face list returns the inverted range {inf, -inf}, which no expected height can
    // match.
    float lo = kInf, hi = -kInf;
    for (std::uint32_t f : faces) {
        for (std::uint32_t v : m.face_vertices(f)) {
            lo = std::min(lo, m.vertices()[v].z);
            hi = std::max(hi, m.vertices()[v].z);
        }
    }
    return {lo, hi};
}

// The unit square is vertices 0 to 3 and face 0. A lone face has no corner to mitre, so both
// settings must give the same board: one outer copy, one inner copy and a wall on each of the 4
// open sides, 6 faces in all.
TEST(Thicken, OneQuadBecomesAClosedBoard) {
    for (bool miter : {true, false}) {
        SCOPED_TRACE(miter);
        Mesh m;
        add_face(m, square(0, 0, 1));
        const ThickenResult r = thicken_faces(m, {0}, options_of(0.1f, miter));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.message, "Thicken: ok");
        EXPECT_EQ(r.outer, 1u);
        EXPECT_EQ(r.inner, 1u);
        EXPECT_EQ(r.sides, 4u);
        EXPECT_EQ(r.boundary_edges, 4u);
        EXPECT_EQ(r.nonmanifold_edges, 0u);
        EXPECT_TRUE(r.watertight);
        EXPECT_EQ(r.shell_naked_after, 0u);
        EXPECT_EQ(r.faces.size(), 6u);
        // The 4 source vertices still count here, because the array keeps its slots: 4 + 8 = 12.
        // New vertices therefore start at index 4, with outer copies at 4, 6, 8, 10 and inner ones
        // at 5, 7, 9, 11.
        EXPECT_EQ(m.vertices().size(), 12u) << "8 new vertices";
        // New vertices alternate outer, inner in source order.
        for (std::uint32_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(m.vertices()[4 + 2 * i].z, 0.1f);
            EXPECT_FLOAT_EQ(m.vertices()[5 + 2 * i].z, 0.0f);
        }
        EXPECT_EQ(m.faces()[0].alive, 0) << "the source face is erased";
        EXPECT_EQ(m.count_alive_faces(), 6u);
        EXPECT_EQ(m.count_naked_edges(), 0u);
        // Area 1 times thickness 0.1. The positive sign also checks the winding: a shell whose
        // faces all pointed inwards would give -0.1.
        EXPECT_NEAR(m.signed_volume(), 0.1f, 1e-6f);
        // The result lists the outer copy first and the inner copy second. Equal low and high
        // bounds show that each copy is flat, at exactly the expected height.
        EXPECT_EQ(z_range(m, {r.faces[0]}), std::make_pair(0.1f, 0.1f));
        EXPECT_EQ(z_range(m, {r.faces[1]}), std::make_pair(0.0f, 0.0f));
    }
}

TEST(Thicken, OptionsPlaceTheCopies) {
    // Expected heights of the two copies of a square lying at z = 0 and facing +z, and whether the
    // source face outlives the call.
    struct Row {
        const char* name;
        ThickenOptions options;
        float outer_z;
        float inner_z;
        bool source_kept;
    };
    ThickenOptions keep = options_of(0.1f);
    keep.keep_source = true;
    // With both_sides the distance is the total thickness, split evenly about the source: 0.2 puts
    // the copies at 0.1 and -0.1.
    ThickenOptions both = options_of(0.2f);
    both.both_sides = true;
    const Row rows[] = {
        {"keep source", keep, 0.1f, 0.0f, true},
        {"both sides", both, 0.1f, -0.1f, false},
        {"negative", options_of(-0.3f), 0.0f, -0.3f, false},
    };
    // Outer means the copy on the side the face looks to, whatever the sign of the distance. For
    // -0.3 the outer copy therefore stays on the source plane at 0 and the inner one goes to -0.3.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        add_face(m, square(0, 0, 1));
        const ThickenResult r = thicken_faces(m, {0}, row.options);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_FLOAT_EQ(z_range(m, {r.faces[0]}).first, row.outer_z);
        EXPECT_FLOAT_EQ(z_range(m, {r.faces[1]}).first, row.inner_z);
        EXPECT_EQ(m.faces()[0].alive, row.source_kept ? 1 : 0);
        // Edge 0 belongs to the source square, so it has to go with the face; left alive, it would
        // be an edge without a face.
        EXPECT_EQ(m.edges()[0].alive, row.source_kept ? 1 : 0);
        EXPECT_TRUE(r.watertight);
    }
}

TEST(Thicken, RefusalsLeaveTheMeshBitForBit) {
    // One refused call, with the message of the tool and that of its preview. The two texts differ
    // only for the folded selection, where the preview gives the shorter one.
    struct Row {
        const char* name;
        std::vector<std::uint32_t> faces;
        float distance;
        const char* message;
        const char* preview;
    };
    // A distance that is tiny, NaN or infinite is reported with the same text as a true zero.
    const char* zero = "Thicken: distance is zero";
    const char* none = "Thicken: no usable faces selected";
    const Row rows[] = {
        {"zero", {0}, 0.0f, zero, zero},
        {"tiny", {0}, 1e-7f, zero, zero},
        {"nan", {0}, kThickenNaN, zero, zero},
        {"infinite", {0}, -kInf, zero, zero},
        {"empty", {}, 0.1f, none, none},
        {"dead and unknown", {2, 99}, 0.1f, none, none},
        // Faces 0 and 1 are coplanar, share a side and face opposite ways.
        {"folds",
         {0, 1},
         0.1f,
         "Thicken: the selection folds back on itself (a vertex has no outward side)",
         "Thicken: the selection folds back on itself"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        // Gives vertices 0 to 3, with 1 at (1, 0) and 2 at (1, 1); the next two vertices become 4
        // and 5.
        add_face(m, square(0, 0, 1));
        // Face 1: the mirror image of face 0 across its side 1-2, wound the other way round.
        const std::uint32_t a = m.add_vertex({2, 0, 0});
        const std::uint32_t b = m.add_vertex({2, 1, 0});
        // The ring runs (1, 0), (1, 1), (2, 1), (2, 0), which is clockwise seen from +z, so this
        // face looks down while face 0 looks up. At vertices 1 and 2 the two normals cancel,
        // leaving no direction to offset along.
        m.add_ngon({1, 2, b, a});
        add_face(m, square(5, 5, 1));
        // Leaves a dead record at index 2 for the "dead and unknown" row; 99 is past the end of
        // the face array.
        m.erase_face(2);
        // Copied after the erase, so the comparison starts from a mesh that already holds dead
        // records.
        const Mesh before = m;
        const ThickenResult r = thicken_faces(m, row.faces, options_of(row.distance));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, row.message);
        EXPECT_TRUE(r.faces.empty());
        testing::expect_same_mesh(m, before);
        const ToolPreview p = thicken_preview(m, row.faces, options_of(row.distance));
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.message, row.preview);
        EXPECT_TRUE(p.segments.empty());
    }
}

// The mitred corner moves 0.3 along each axis, to 1.3, which is 0.3 * sqrt(3) = 0.52 from the old
// corner. The plain one moves 0.3 along the diagonal, about 0.173 per axis, so the walls there
// come out thinner than asked.
TEST(Thicken, MitreKeepsTheFullDistanceAtACubeCorner) {
    // The three faces at corner 7 of the cube: +z (1), +y (3), +x (5).
    for (bool miter : {true, false}) {
        SCOPED_TRACE(miter);
        Mesh m;
        add_cube(m, 1.0f);
        const ThickenResult r = thicken_faces(m, {1, 3, 5}, options_of(0.3f, miter));
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_TRUE(r.watertight);
        // The selection uses vertices 1 to 7: the outer copy of corner 7 is new vertex 8 + 2 * 6.
        // Mitred, it lies on all three offset planes; plain, only 0.3 from the corner.
        const float expected = miter ? 1.3f : 1.0f + 0.3f / std::sqrt(3.0f);
        const Vec3 corner = m.vertices()[20].position();
        EXPECT_NEAR(corner.x, expected, 1e-5f);
        EXPECT_NEAR(corner.y, expected, 1e-5f);
        EXPECT_NEAR(corner.z, expected, 1e-5f);
    }
    // A vertex whose face stands at right angles to its normal takes the limit.
    Mesh m;
    add_cube(m, 1.0f);
    std::vector<std::uint32_t> vertices;
    // Fills vertices with the corners of the +z face; normals runs parallel to it, and so do the
    // scales that miter_scales returns.
    const std::vector<Vec3> normals = area_weighted_vertex_normals(m, {1}, vertices);
    EXPECT_EQ(vertices, (std::vector<std::uint32_t>{4, 5, 6, 7}));
    // Corners 4 and 5 touch just the +z face, which agrees with their normal, so their scale is 1.
    // Corners 6 and 7 also lie on the +y face, at a right angle to that normal; the scale would be
    // unbounded there and is cut to the limit of 4.
    const std::vector<float> f = miter_scales(m, {1, 3}, vertices, normals, 4.0f);
    EXPECT_EQ(f, (std::vector<float>{1, 1, 4, 4}));
    // A limit below 1 does not shrink the offset: the scale stays at 1.
    EXPECT_EQ(miter_scales(m, {1}, vertices, normals, 0.5f), (std::vector<float>{1, 1, 1, 1}));
}

TEST(Thicken, RepeatsAndEdgesOfThreeFaces) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    // A face listed three times is thickened once; otherwise the copies would lie on top of each
    // other.
    const ThickenResult once = thicken_faces(m, {0, 0, 0}, options_of(0.1f));
    EXPECT_EQ(once.outer, 1u);
    EXPECT_EQ(once.sides, 4u);

    // Three faces on the edge from (0,0,0) to (0,1,0).
    Mesh fan;
    add_face(fan, square(0, 0, 1));
    const std::uint32_t a = fan.add_vertex({-1, 0, 0.5f});
    const std::uint32_t b = fan.add_vertex({-1, 1, 0.5f});
    // Runs along the shared edge from 3 to 0, and the next face runs from 0 to 3. Three faces meet
    // on that edge, so it cannot be an inner edge between two neighbours.
    fan.add_ngon({3, 0, a, b});
    const std::uint32_t c = fan.add_vertex({-1, 0, -0.5f});
    const std::uint32_t d = fan.add_vertex({-1, 1, -0.5f});
    fan.add_ngon({0, 3, d, c});
    fan.link_shared_edges();
    const ThickenResult r = thicken_faces(fan, {0, 1, 2}, options_of(0.05f));
    ASSERT_TRUE(r.ok);
    EXPECT_GE(r.nonmanifold_edges, 1u);
    // No pair of faces is joined across the shared edge, so each quad is walled on all of its own
    // sides: 3 * 4 = 12.
    EXPECT_EQ(r.sides, 12u) << "each of the three faces gets a wall on the shared edge";
    // Matches a prefix. The call succeeds, but the text differs from the plain "Thicken: ok" of a
    // clean shell.
    EXPECT_TRUE(r.message.rfind("Thicken: built", 0) == 0) << r.message;
}

TEST(Thicken, WallsAlongACurveAreSoftAndAlongASquareHard) {
    // A regular polygon with this many sides, and whether the edges between neighbouring walls are
    // expected to be soft. Neighbours turn by 360 / sides degrees: 10 for 36 sides, 90 for 4.
    struct Row {
        int sides;
        bool soft;
    };
    for (const Row row : {Row{36, true}, Row{4, false}}) {
        SCOPED_TRACE(row.sides);
        std::vector<Vec3> ring;
        for (int i = 0; i < row.sides; ++i) {
            const float a = 6.2831853f * float(i) / float(row.sides);
            ring.push_back({std::cos(a), std::sin(a), 0.0f});
        }
        Mesh m;
        add_face(m, ring);
        const ThickenResult r = thicken_faces(m, {0}, options_of(0.2f));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.sides, std::uint64_t(row.sides));
        std::uint64_t soft = 0;
        for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
            if (m.edges()[e].alive && m.edges()[e].soft) ++soft;
        }
        // The exact count matters: 36 soft edges are the upright ones between walls, one per
        // corner, which leaves none for the rims where walls meet the two caps.
        EXPECT_EQ(soft, row.soft ? std::uint64_t(row.sides) : 0u);
    }
}

TEST(ThickenPreview, OutlinesAndPushFaceBoards) {
    Mesh m;
    add_face(m, square(0, 0, 1));
    const Mesh before = m;
    const ToolPreview p = thicken_preview(m, {0}, options_of(0.1f));
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.message, "Thicken");
    EXPECT_EQ(p.segments.size(), 4u + 4u + 8u);  // outer ring, inner ring, two per open side
    // Segments come in order: the outer ring at 0 to 3, then the inner ring from 4.
    EXPECT_FLOAT_EQ(p.segments[0][0].z, 0.1f);
    EXPECT_FLOAT_EQ(p.segments[4][0].z, 0.0f);
    testing::expect_same_mesh(m, before);

    // Unlike thicken_faces, which drops repeats, this preview draws a 16-segment board for each
    // entry, so 3 entries give 48.
    const ToolPreview boards = push_face_preview(m, {0, 0, 0}, 0.1f);
    EXPECT_TRUE(boards.ok);
    EXPECT_EQ(boards.message, "Push Face");
    EXPECT_EQ(boards.segments.size(), 3u * 16u) << "one board per listed face, repeats drawn";
    for (float t : {0.0f, 1e-7f, kThickenNaN, kInf}) {
        const ToolPreview z = push_face_preview(m, {0}, t);
        EXPECT_FALSE(z.ok);
        EXPECT_EQ(z.message, "Push Face: zero thickness");
    }
    // The mesh has a single face, so index 7 names none, and the refusal is about the face, not
    // the thickness.
    const ToolPreview none = push_face_preview(m, {7}, 0.1f);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "Push Face: no usable face selected");
}

}  // namespace
}  // namespace zelkor
