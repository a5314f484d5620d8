// Extruding flat site faces up to the contours that cover them.
#include "generators/terrain/extrude_up.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "face_fixtures.h"

namespace zelkor {
namespace {

// Corners run counter-clockwise when x0 < x1 and y0 < y1. The first point is not repeated at the
// end; the closed flag joins the last point to it.
Curve closed_contour(float x0, float y0, float x1, float y1, float z) {
    Curve c;
    c.points = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    c.closed = 1;
    return c;
}

std::uint32_t square_face(Mesh& mesh, float z, bool clockwise = false) {
    std::vector<Vec3> ring = {{0, 0, z}, {10, 0, z}, {10, 10, z}, {0, 10, z}};
    // Reversing the corners turns the normal down but keeps the area and outline.
    if (clockwise) std::reverse(ring.begin(), ring.end());
    return add_face(mesh, ring);
}

TEST(ExtrudeUp, FaceRisesToItsContour) {
    for (const bool clockwise : {false, true}) {
        Mesh mesh;
        const std::uint32_t f = square_face(mesh, 0.0f, clockwise);
        const ExtrudeUpResult r =
            extrude_up_to_contours(mesh, {f}, {closed_contour(-5, -5, 15, 15, 3)}, {});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.extruded, 1u);
        // A face given clockwise looks down and has to be rewound before it rises; all other
        // results must be the same for both windings.
        EXPECT_EQ(r.rewound, clockwise ? 1u : 0u);
        EXPECT_FLOAT_EQ(r.plateau_area, 100.0f);
        // A 10 by 10 face raised from z = 0 to z = 3 gives 100 * 3 = 300.
        EXPECT_FLOAT_EQ(r.volume, 300.0f);
        EXPECT_EQ(r.levels, 1u);
        EXPECT_FLOAT_EQ(r.lowest, 3.0f);
        EXPECT_FLOAT_EQ(r.highest, 3.0f);
        EXPECT_TRUE(r.gate.ok);
        EXPECT_LT(mesh.faces()[f].normal.z, -0.99f);  // the source face now faces down
        ASSERT_EQ(r.top_faces.size(), 1u);
        EXPECT_GT(mesh.faces()[r.top_faces[0]].normal.z, 0.99f);
        // The signed volume comes out as +300 only if every face of the closed solid winds
        // outwards, so this also checks the flipped source face and the sides.
        EXPECT_NEAR(mesh.signed_volume(), 300.0f, 1e-3f);
        // One top and four sides are new. The source face is reused as the bottom, so it adds
        // nothing to the count.
        EXPECT_EQ(r.faces_after, r.faces_before + 5);
    }
}

TEST(ExtrudeUp, NestedContoursRiseToTheLowestCoveredLevel) {
    Mesh mesh;
    const std::uint32_t f = square_face(mesh, 0.0f);
    // The small contour covers only the middle of the face, from 4 to 6, while the large one
    // covers all of it. A lookup at the centroid alone would give 5, so the samples must be
    // compared and the lowest level taken.
    const ExtrudeUpResult r = extrude_up_to_contours(
        mesh, {f}, {closed_contour(-5, -5, 15, 15, 2), closed_contour(4, 4, 6, 6, 5)}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FLOAT_EQ(r.lowest, 2.0f);
    // Counts faces whose samples met more than one level.
    EXPECT_EQ(r.spanning, 1u);
}

TEST(ExtrudeUp, SkipReasonsTable) {
    struct Case {
        const char* name;
        float z;
        float tilt;  // extra z of one corner
        // Pointer to the counter that the row's skip must raise, so one loop can check a different
        // field of the result for each row.
        std::uint64_t ExtrudeUpResult::*counter;
    };
    const Case cases[] = {
        {"already at level", 3.0005f, 0.0f, &ExtrudeUpResult::already_at_level},
        {"contour below", 4.0f, 0.0f, &ExtrudeUpResult::contour_below},
        {"not horizontal", 0.0f, 0.002f, &ExtrudeUpResult::not_horizontal},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        // Only the third corner is lifted by the tilt. A difference of 0.002 is already enough for
        // the face not to count as horizontal.
        const std::uint32_t f = add_face(mesh, {{0, 0, c.z}, {10, 0, c.z}, {10, 10, c.z + c.tilt}, {0, 10, c.z}});
        const ExtrudeUpResult r =
            extrude_up_to_contours(mesh, {f}, {closed_contour(-5, -5, 15, 15, 3)}, {});
        EXPECT_FALSE(r.ok) << c.name;
        // Skipping a face is not an error in itself, but a run in which no face rises reports
        // failure and leaves the face count as it was.
        EXPECT_STREQ(r.message, "no face could be extruded") << c.name;
        EXPECT_EQ(r.*c.counter, 1u) << c.name;
        EXPECT_EQ(r.faces_after, r.faces_before) << c.name;
    }
    // Dead, repeated-out-of-range and uncovered faces.
    Mesh mesh;
    const std::uint32_t f = square_face(mesh, 0.0f);
    // The mesh holds a single face, so both leading ids lie past the end. The contour starts at 20
    // while the face ends at 10, which leaves the real face uncovered.
    const ExtrudeUpResult r = extrude_up_to_contours(
        mesh, {4294967295u, 77u, f}, {closed_contour(20, 20, 30, 30, 3)}, {});
    EXPECT_EQ(r.invalid, 2u);
    EXPECT_EQ(r.uncovered, 1u);
}

TEST(ExtrudeUp, EachGivenFaceRisesOnce) {
    // A repeat, an id past the end and the id the first extrusion's top face will take: only
    // the given face rises, once; the others are counted invalid.
    Mesh mesh;
    const std::uint32_t f = square_face(mesh, 0.0f);
    // Read before the call, when this id does not exist yet. Ids have to be judged against the
    // faces present at the start, or the new top face would be raised a second time.
    const std::uint32_t next = static_cast<std::uint32_t>(mesh.faces().size());
    const ExtrudeUpResult r = extrude_up_to_contours(
        mesh, {f, f, 4294967295u, next, next + 4, f}, {closed_contour(-5, -5, 15, 15, 3)}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.extruded, 1u);
    // Six entries, one of them accepted: two repeats of the face, the largest id, and the two ids
    // at or past the end.
    EXPECT_EQ(r.invalid, 5u);
    EXPECT_FLOAT_EQ(r.volume, 300.0f);
    EXPECT_EQ(r.faces_after, r.faces_before + 5);
    EXPECT_NEAR(mesh.signed_volume(), 300.0f, 1e-3f);
}

TEST(ExtrudeUp, LShapedFaceSamplesOffItsCentroid) {
    Mesh mesh;
    const std::uint32_t f =
        add_face(mesh, {{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {1, 1, 0}, {1, 10, 0}, {0, 10, 0}});
    const ExtrudeUpResult r =
        extrude_up_to_contours(mesh, {f}, {closed_contour(-5, -5, 15, 15, 3)}, {});
    ASSERT_TRUE(r.ok) << r.message;
    // The L's centroid lies near (2.87, 2.87), in the notch outside both arms, so a sample there
    // must be dropped and a point inside the face used.
    EXPECT_GE(r.samples_off_face, 1u);
    // The arms cover 10 * 1 + 1 * 9 = 19 square units, raised by 3.
    EXPECT_NEAR(r.volume, 19.0f * 3.0f, 1e-3f);
}

TEST(ExtrudeUp, EqualContoursAreAmbiguousWithoutTheGate) {
    Mesh mesh;
    const std::uint32_t f = square_face(mesh, 0.0f);
    // Same outline at two heights: the areas are equal, so neither contour is the inner one and
    // the lookup cannot choose by size.
    const std::vector<Curve> twins = {closed_contour(-5, -5, 15, 15, 4), closed_contour(-5, -5, 15, 15, 6)};
    ExtrudeUpOptions no_gate;
    no_gate.run_check = false;
    ExtrudeUpResult r = extrude_up_to_contours(mesh, {f}, twins, no_gate);
    ASSERT_TRUE(r.ok);
    // Without the gate the tie goes to the higher level, and the face still rises but is counted
    // as ambiguous.
    EXPECT_FLOAT_EQ(r.lowest, 6.0f);
    EXPECT_EQ(r.ambiguous, 1u);
    // The gate did not run, so no clashing contour is named.
    EXPECT_EQ(r.gate.contour_a, -1);

    // The first mesh has been changed by its extrusion, so the gated run starts from a new one.
    Mesh gated;
    const std::uint32_t g = square_face(gated, 0.0f);
    r = extrude_up_to_contours(gated, {g}, twins, {});
    EXPECT_FALSE(r.ok);
    // When the gate stops the run, its message becomes the message of the whole result. The two
    // indices name the clashing contours by their place in the input.
    EXPECT_STREQ(r.message, r.gate.message);
    EXPECT_EQ(r.gate.contour_a, 0);
    EXPECT_EQ(r.gate.contour_b, 1);
}

TEST(ExtrudeUp, Refusals) {
    Curve open;
    open.points = {{0, 0, 1}, {5, 0, 1}};
    struct Case {
        const char* name;
        bool no_faces;
        std::vector<Curve> curves;
        ExtrudeUpOptions o;
        const char* message;
    };
    // Starts from the default options and changes one field, so each row breaks a single rule.
    auto with = [](auto edit) {
        ExtrudeUpOptions o;
        edit(o);
        return o;
    };
    const std::vector<Curve> one = {closed_contour(-5, -5, 15, 15, 3)};
    // The NAN rows matter because every ordered comparison with NAN is false: a test such as
    // "inset <= 0 or inset >= 1" would let it through.
    const std::vector<Case> cases = {
        {"no faces", true, one, {}, "no faces given"},
        {"no contours", false, {}, {}, "no contours given"},
        {"inset one", false, one, with([](auto& o) { o.sample_inset = 1.0f; }),
         "sample inset must be strictly between 0 and 1"},
        {"nan inset", false, one, with([](auto& o) { o.sample_inset = NAN; }),
         "sample inset must be strictly between 0 and 1"},
        {"zero rise", false, one, with([](auto& o) { o.min_rise = 0.0f; }),
         "minimum rise must be positive and finite"},
        {"nan level tolerance", false, one, with([](auto& o) { o.level_tolerance = NAN; }),
         "level tolerance must be non-negative and finite"},
        {"infinite face area", false, one, with([](auto& o) { o.min_face_area = INFINITY; }),
         "minimum face area must be non-negative and finite"},
        {"open only", false, {open}, {},
         "no closed contour -- an open contour encloses nothing and cannot set a level"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const std::uint32_t f = square_face(mesh, 0.0f);
        const ExtrudeUpResult r = extrude_up_to_contours(
            mesh, c.no_faces ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{f}, c.curves, c.o);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        EXPECT_EQ(mesh.faces().size(), 1u) << c.name;
    }
}

// The box index gives the answers of the plain scan.
TEST(ExtrudeUp, BoxIndexMatchesTheScan) {
    // Squares 6 wide on a pitch of 7 leave gaps of 1 where only the two large contours apply. Each
    // cell pushes its outer square and then its inner one, so the 144 cells use indices 0 to 287
    // and the large pair gets 288 and 289.
    std::vector<Curve> curves;
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 12; ++j) {
            const float x = static_cast<float>(i) * 7.0f, y = static_cast<float>(j) * 7.0f;
            curves.push_back(closed_contour(x, y, x + 6, y + 6, static_cast<float>(i + j)));
            curves.push_back(closed_contour(x + 1, y + 1, x + 3, y + 3, static_cast<float>(i + j + 1)));
        }
    }
    curves.push_back(closed_contour(-1, -1, 90, 90, -1));
    curves.push_back(closed_contour(-1, -1, 90, 90, -2));  // equal area: ambiguous, higher wins
    const ContourSet set = build_contour_set(curves);
    const ContourBoxIndex index(set);
    // The steps do not divide the pitch of 7, so samples fall at changing places within the cells.
    // The range starts before -1 and ends beyond 90, which also compares points no contour covers.
    for (float x = -2.0f; x < 92.0f; x += 0.37f) {
        for (float y = -2.0f; y < 92.0f; y += 1.13f) {
            const LevelLookup a = find_covering_level(set, {x, y});
            const LevelLookup b = index.find({x, y});
            ASSERT_EQ(a.found, b.found) << x << " " << y;
            EXPECT_EQ(a.level, b.level);
            EXPECT_EQ(a.contour, b.contour);
            EXPECT_EQ(a.containing, b.containing);
            EXPECT_EQ(a.ambiguous, b.ambiguous);
        }
    }
    const LevelLookup mid = find_covering_level(set, {2, 2});
    EXPECT_EQ(mid.contour, 1);
    // Contours 0, 1, 288 and 289 all contain (2, 2). The tie between the two large ones does not
    // make it ambiguous, because the smallest square decides alone.
    EXPECT_EQ(mid.containing, 4u);
    EXPECT_FALSE(mid.ambiguous);
    // Lies outside every cell but inside both large contours, so here their equal areas do matter
    // and -1 wins over -2.
    const LevelLookup rim = find_covering_level(set, {-0.5f, -0.5f});
    EXPECT_EQ(rim.contour, 288);
    EXPECT_EQ(rim.level, -1.0f);
    EXPECT_TRUE(rim.ambiguous);
}

TEST(ExtrudeUp, InteriorPoint) {
    Vec2 p;
    ASSERT_TRUE(ring_interior_point({{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}}, p));
    EXPECT_TRUE(ring_contains_point(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}}, 0, 6, p));
    // Three points on one line enclose nothing, and two points are no ring; both must return
    // false.
    EXPECT_FALSE(ring_interior_point({{0, 0}, {1, 0}, {2, 0}}, p));
    EXPECT_FALSE(ring_interior_point({{0, 0}, {1, 0}}, p));
}

}  // namespace
}  // namespace zelkor
