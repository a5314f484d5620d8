// Wall runs and their extrusion: justification, rooms with courts, polygon and triangulated
// caps, closed solids after relinking, refusals before any geometry, layered runs with layer
// materials by name, and the softening of gently turning side edges.
#include "generators/wall_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "generators/wall_extrusion.h"
#include "wall_test_paths.h"

namespace zelkor {
namespace {

using testing::path;
using testing::seg;

// Callers that care about materials pass 9 instead of the default 4, so that a face that fell back
// to the options can be told from one whose layer material was found.
WallRunOptions run_options(std::uint32_t material = 4, std::uint32_t layer = 0, bool relink = true) {
    WallRunOptions o;
    o.material = material;
    o.layer = layer;
    o.relink_edges = relink;
    o.mitre_limit = 8.0f;
    return o;
}

// A circular run of n segments: each joint turns by 360/n degrees.
std::vector<WallSegment> polygon_run(int n, float radius) {
    // The points start at (radius, 0) and go counter-clockwise. The first one is not repeated at
    // the end, since the closing segment comes from the closed flag given to path().
    std::vector<Vec2> points;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * std::numbers::pi * i / n;
        points.push_back(
            {static_cast<float>(radius * std::cos(t)), static_cast<float>(radius * std::sin(t))});
    }
    return path(points, true);
}

// Slots whose alive flag is clear are skipped, so only edges in use are counted. The caller can
// compare the result with an exact number of joints.
std::uint64_t soft_edges(const Mesh& mesh) {
    std::uint64_t n = 0;
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
        n += mesh.edges()[e].alive && mesh.edges()[e].soft;
    }
    return n;
}

// Same count for the seam flag, which marks the inner diagonals of triangulated caps.
std::uint64_t seam_edges(const Mesh& mesh) {
    std::uint64_t n = 0;
    for (std::uint64_t e = 0; e < mesh.edges().size(); ++e) {
        n += mesh.edges()[e].alive && mesh.edges()[e].seam;
    }
    return n;
}

TEST(WallRuns, StraightWallHasPolygonCapsAndFourSides) {
    Mesh mesh;
    // The last argument of seg is the height of the axis, so the wall stands from z = 1.5 to 1.5 +
    // 2.5 = 4.0.
    const WallRunResult r = build_wall_run(mesh, {seg(0, 0, 3, 0, 1.5f)}, 2.5f, 0.2f, 1, run_options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_STREQ(r.message, "");
    EXPECT_EQ(r.bands_built, 1u);
    // The outline is a convex ring without a court, so each cap stays one polygon: two caps and
    // four sides make six faces.
    EXPECT_EQ(r.ngon_caps, 2u);
    EXPECT_EQ(r.cap_faces, 2u);
    EXPECT_EQ(r.side_faces, 4u);
    EXPECT_EQ(r.faces.size(), 6u);
    // 3 x 0.2 = 0.6 of footprint, times the height 2.5 gives the volume 1.5.
    EXPECT_NEAR(r.footprint_area, 0.6f, 1e-5f);
    EXPECT_NEAR(r.volume, 1.5f, 1e-5f);
    // After relinking, no naked edge may remain, which means the six faces form a closed solid.
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    // Computed from the faces themselves, independently of the volume in the result. The positive
    // sign also shows that the faces point outwards.
    EXPECT_NEAR(mesh.signed_volume(), 1.5f, 1e-4f);
    Aabb box;
    ASSERT_TRUE(mesh.compute_aabb(box));
    EXPECT_FLOAT_EQ(box.min.z, 1.5f);
    EXPECT_FLOAT_EQ(box.max.z, 4.0f);
    for (std::uint32_t f : r.faces) {
        EXPECT_EQ(mesh.faces()[f].material, 4);
        EXPECT_EQ(mesh.faces()[f].layer, 0);
    }
}

TEST(WallRuns, JustificationPlacesTheWallBesideOrAroundTheAxis) {
    struct Case {
        std::int32_t justification;
        float min_y, max_y;
    };
    // Travelling along +x, 0 puts the whole thickness to the right of the axis (negative y) and 2
    // puts it to the left. Other values, here 7 and -1, are not refused but centre the wall just
    // as 1 does.
    const Case cases[] = {{0, -0.3f, 0.0f},
                          {2, 0.0f, 0.3f},
                          {1, -0.15f, 0.15f},
                          {7, -0.15f, 0.15f},
                          {-1, -0.15f, 0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.justification);
        Mesh mesh;
        const WallRunResult r =
            build_wall_run(mesh, {seg(0, 0, 2, 0)}, 3.0f, 0.3f, c.justification, run_options());
        ASSERT_TRUE(r.ok) << r.message;
        Aabb box;
        ASSERT_TRUE(mesh.compute_aabb(box));
        EXPECT_NEAR(box.min.y, c.min_y, 1e-6f);
        EXPECT_NEAR(box.max.y, c.max_y, 1e-6f);
        // Free ends are cut square at the axis ends, so justification moves the wall sideways and
        // does not change its length.
        EXPECT_NEAR(box.min.x, 0.0f, 1e-6f);
        EXPECT_NEAR(box.max.x, 2.0f, 1e-6f);
    }
}

TEST(WallRuns, JustificationOfACounterClockwiseRoom) {
    // Travelling counter-clockwise, the right of the axis is outside the room: justification
    // 0 keeps the court on the drawn axis, 2 keeps the outer face there.
    struct Case {
        std::int32_t justification;
        float outer, court;
    };
    // With the axis at 6 x 4 and a thickness of 0.2, a side that moves off the axis shifts by 0.2
    // at both ends. Justification 0 gives an outer ring of 6.4 x 4.4 around a 6 x 4 court, and 2
    // gives a 6 x 4 outer ring around a 5.6 x 3.6 court.
    const Case cases[] = {{0, 6.4f * 4.4f, 6.0f * 4.0f}, {2, 6.0f * 4.0f, 5.6f * 3.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.justification);
        Mesh mesh;
        const WallRunResult r = build_wall_run(mesh, path({{0, 0}, {6, 0}, {6, 4}, {0, 4}}, true),
                                               3.0f, 0.2f, c.justification, run_options());
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_EQ(r.bands.outlines.size(), 2u);
        float outer = 0.0f, court = 0.0f;
        for (const auto& ring : r.bands.outlines) {
            // The sign of the area decides which variable is filled, so the order of the two rings
            // does not matter. The court stays negative and is compared with -c.court below.
            const float a = signed_area_2d(ring);
            (a > 0 ? outer : court) = a;
        }
        EXPECT_NEAR(outer, c.outer, 1e-4f);
        EXPECT_NEAR(court, -c.court, 1e-4f);
        // The solid must leave the court open: 3 x (28.16 - 24) = 12.48 for justification 0 and 3
        // x (24 - 20.16) = 11.52 for 2.
        EXPECT_NEAR(mesh.signed_volume(), 3.0f * (c.outer - c.court), 1e-3f);
    }
}

TEST(WallRuns, ClosedRoomIsOnePrismWithACourt) {
    Mesh mesh;
    const auto room = path({{0, 0}, {6, 0}, {6, 4}, {0, 4}}, true);
    const WallRunResult r = build_wall_run(mesh, room, 3.0f, 0.2f, 1, run_options());
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.bands.outlines.size(), 2u);
    // A cap with a hole cannot be a single polygon, so both caps are triangulated. Each of the two
    // four-sided rings still gives four side quads.
    EXPECT_EQ(r.ngon_caps, 0u);
    EXPECT_EQ(r.side_faces, 8u);
    EXPECT_GE(r.cap_faces, 16u);  // two rings of four points: eight triangles per cap
    // 26.04 - 22.04 = 4.0, which over a height of 3 makes a volume of 12.
    const float expected_area = 6.2f * 4.2f - 5.8f * 3.8f;
    EXPECT_NEAR(r.footprint_area, expected_area, 1e-4f);
    EXPECT_NEAR(r.volume, 3.0f * r.footprint_area, 1e-6f);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    EXPECT_NEAR(mesh.signed_volume(), 3.0f * expected_area, 1e-3f);
    // The caps' inner diagonals are seams; the outline edges are not.
    EXPECT_GT(seam_edges(mesh), 0u);
    for (std::uint32_t f : r.faces) {
        // Caps have a vertical normal and are passed over. What remains are the side quads, whose
        // edges are all on the outline or upright and so must not be hidden as seams.
        if (std::fabs(mesh.faces()[f].normal.z) > 0.5f) continue;
        for (std::uint32_t h : mesh.face_half_edges(f)) {
            EXPECT_EQ(mesh.edges()[mesh.half_edges()[h].edge].seam, 0) << "side face " << f;
        }
    }
}

TEST(WallRuns, CollinearOutlinePointsReturnToTheCaps) {
    // Straight continuations leave collinear points on the outlines; whether or not the
    // triangulation uses them, every cap edge must meet the side quads edge to edge, so the
    // relinked solid is closed.
    const std::vector<std::vector<WallSegment>> runs = {
        path({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}}, false),
        path({{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}}, true),
    };
    // The first run is open and bends once, the second is a closed square with a point halfway
    // along each side. They cover collinear points on a single ring and on a ring with a court.
    for (const auto& run : runs) {
        Mesh mesh;
        const WallRunResult r = build_wall_run(mesh, run, 2.0f, 0.2f, 1, run_options());
        ASSERT_TRUE(r.ok) << r.message;
        // If a cap triangle ran straight past a collinear point, its long edge would lie over the
        // shorter top edges of two side quads. None of them could pair up, and they would be
        // counted here as naked.
        EXPECT_EQ(mesh.naked_edge_count(), 0u);
        EXPECT_NEAR(mesh.signed_volume(), r.volume, 1e-3f);
    }
}

TEST(WallRuns, RoundRoomCapsMeetEverySideQuad) {
    // A round room of many short, nearly straight segments: every cap edge must meet a side
    // quad edge to edge, so the relinked solid is closed. An annulus of n + n points takes
    // 2n triangles per cap.
    Mesh mesh;
    // Each joint turns by only 0.36 degrees, so the points are close to collinear without being
    // exactly so. That is a harder case for the triangulation than the straight runs above.
    const WallRunResult r =
        build_wall_run(mesh, polygon_run(1000, 50.0f), 3.0f, 0.2f, 1, run_options());
    ASSERT_TRUE(r.ok) << r.message;
    // One quad per segment on each of the two rings.
    EXPECT_EQ(r.side_faces, 2000u);
    // The exact count, 2 x 1000 triangles for each of the two caps, shows that no ring point was
    // left out and no extra triangle added.
    EXPECT_EQ(r.cap_faces, 2u * 2000u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    // The volume is about 188 here, so the tolerance is wider than in the small rooms.
    EXPECT_NEAR(mesh.signed_volume(), r.volume, 1e-2f);
}

// Works on bare indices without a mesh. A triangle edge that matches the two ends of a chain is
// split at the points between them, and the pieces are fanned from the triangle's third corner.
TEST(WallRuns, SkippedPointIsPutBackAsAFan) {
    // Triangle (0, 2, 3) runs over ring point 1 between 0 and 2.
    const std::vector<TriangleIndices> in = {{0, 2, 3}, {3, 4, 0}};
    // A chain names its two end points and the ring points skipped between them. It is given in
    // both directions because a triangle may run along the edge either way.
    const std::vector<RingChain> chains = {{0, 2, {1}}, {2, 0, {1}}};
    std::vector<TriangleIndices> out = insert_ring_points_into_triangles(in, chains);
    // The order of the output triangles is left open, so they are sorted before comparing. The
    // order of corners within a triangle still counts, as it carries the winding.
    const auto less = [](const TriangleIndices& x, const TriangleIndices& y) {
        return std::tie(x.a, x.b, x.c) < std::tie(y.a, y.b, y.c);
    };
    std::sort(out.begin(), out.end(), less);
    // Edge 0-2 is split at 1 and both halves join corner 3, which gives (0, 1, 3) and (1, 2, 3) in
    // the original winding. Triangle (3, 4, 0) has no matching edge and passes through unchanged.
    const std::vector<TriangleIndices> expected = {{0, 1, 3}, {1, 2, 3}, {3, 4, 0}};
    EXPECT_EQ(out, expected);
    // Without chains nothing changes; a chain of two points makes a fan of three.
    EXPECT_EQ(insert_ring_points_into_triangles(in, {}), in);
    // Edge 5-0 becomes 5-6, 6-7 and 7-0, each joined to corner 9.
    EXPECT_EQ(insert_ring_points_into_triangles({{5, 0, 9}}, {{5, 0, {6, 7}}}).size(), 3u);
}

// A true result requires counter-clockwise winding, no inward corner and at least three points.
// Collinear points are allowed, so a straight wall with several joints still counts as convex.
TEST(WallRuns, ConvexCounterClockwiseRingTest) {
    EXPECT_TRUE(ring_is_convex_ccw({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_FALSE(ring_is_convex_ccw({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));          // clockwise
    EXPECT_FALSE(ring_is_convex_ccw({{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}));  // concave
    EXPECT_TRUE(ring_is_convex_ccw({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}));   // collinear
    EXPECT_FALSE(ring_is_convex_ccw({{0, 0}, {1, 0}}));
}

TEST(WallRuns, LShapedRunIsTriangulatedAsOneConcaveRing) {
    Mesh mesh;
    const WallRunResult r =
        build_wall_run(mesh, path({{0, 0}, {3, 0}, {3, 2}}, false), 2.0f, 0.2f, 1, run_options());
    ASSERT_TRUE(r.ok) << r.message;
    // Two free ends with two points each and one mitred corner per side make six points, hence six
    // side quads. A six-point ring takes four triangles, so the two caps together need at least
    // eight.
    ASSERT_EQ(r.bands.outlines.size(), 1u);
    EXPECT_EQ(r.ngon_caps, 0u);
    EXPECT_GE(r.cap_faces, 8u);
    EXPECT_EQ(r.side_faces, 6u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
}

TEST(WallRuns, SeparateBuildingsAndNestedCourts) {
    // Two separate rooms, and a small room standing inside the court of a large one.
    Mesh mesh;
    // Both rooms go into one run although they share no node. Four rings come back, an outer and a
    // court for each room, and each court has to be paired with the outer that contains it.
    std::vector<WallSegment> run = path({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
    const auto far_room = path({{10, 0}, {12, 0}, {12, 2}, {10, 2}}, true);
    run.insert(run.end(), far_room.begin(), far_room.end());
    WallRunResult r = build_wall_run(mesh, run, 2.0f, 0.2f, 1, run_options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.bands.outlines.size(), 4u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    EXPECT_NEAR(mesh.signed_volume(), r.volume, 1e-3f);

    // The small room's outer ring lies within the bounds of the large outer but inside its court.
    // It must become a solid of its own and must not be taken for part of the large wall.
    Mesh nested;
    run = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    const auto inner_room = path({{4, 4}, {6, 4}, {6, 6}, {4, 6}}, true);
    run.insert(run.end(), inner_room.begin(), inner_room.end());
    r = build_wall_run(nested, run, 2.0f, 0.2f, 1, run_options());
    ASSERT_TRUE(r.ok) << r.message;
    // 104.04 - 96.04 = 8 for the large room and 4.84 - 3.24 = 1.6 for the small one, 9.6 together.
    const float expected = (10.2f * 10.2f - 9.8f * 9.8f) + (2.2f * 2.2f - 1.8f * 1.8f);
    EXPECT_NEAR(r.footprint_area, expected, 1e-3f);
    EXPECT_EQ(nested.naked_edge_count(), 0u);
    EXPECT_NEAR(nested.signed_volume(), 2.0f * expected, 1e-2f);
}

// Calls the extrusion directly with hand-made outlines, since these are shapes that a normal run
// would not be expected to produce. The winding alone marks a ring as outer or hole.
TEST(WallRuns, ExtrusionRefusesOutlinesWithoutAnOuter) {
    Mesh mesh;
    WallRunResult r;
    WallBandsResult only_hole;
    // Listed clockwise, so its area is negative and there is no outer ring for it to belong to.
    only_hole.outlines = {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
    EXPECT_FALSE(extrude_wall_outlines(mesh, only_hole, 0, 1, 0, 0, r));
    WallBandsResult flat;
    // Three collinear points have no area, so this ring is neither an outer nor a hole.
    flat.outlines = {{{0, 0}, {1, 0}, {2, 0}}};
    EXPECT_FALSE(extrude_wall_outlines(mesh, flat, 0, 1, 0, 0, r));
    WallBandsResult stray_hole;
    // The first ring is a proper outer, but the clockwise second one lies completely outside it. A
    // hole without an outer around it makes the whole call fail.
    stray_hole.outlines = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{5, 5}, {5, 6}, {6, 6}, {6, 5}}};
    EXPECT_FALSE(extrude_wall_outlines(mesh, stray_hole, 0, 1, 0, 0, r));
    // A zero-area outline beside a real one is ignored.
    WallBandsResult with_flat;
    with_flat.outlines = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 0}, {4, 0}, {5, 0}}};
    EXPECT_TRUE(extrude_wall_outlines(mesh, with_flat, 0, 1, 0, 0, r));
    // Four sides come from the square and none from the flat ring. The same result object went
    // through the refused calls above, so this also shows that they left no side faces in it.
    EXPECT_EQ(r.side_faces, 4u);
}

TEST(WallRuns, RefusalsComeBeforeAnyGeometry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<WallSegment> segments;
        float height, thickness;
        const char* message;
    };
    // Some rows sit just beyond a limit: a thickness of 0.00005 is positive yet refused, and a
    // rise of 0.0011 exceeds the level tolerance of 0.001. The row with two bad values fixes which
    // message comes first, and a NaN height must be reported as not finite instead of not
    // positive.
    const Case cases[] = {
        {"height zero", {seg(0, 0, 1, 0)}, 0.0f, 0.2f, "height must be positive"},
        {"height checked before thickness",
         {seg(0, 0, 1, 0)},
         -1.0f,
         0.0f,
         "height must be positive"},
        {"thickness zero", {seg(0, 0, 1, 0)}, 3.0f, 0.00005f, "thickness must be positive"},
        {"no segments", {}, 3.0f, 0.2f, "no segments"},
        {"not level",
         {seg(0, 0, 1, 0), {{1, 0, 0}, {1, 1, 0.0011f}}},
         3.0f,
         0.2f,
         "run is not level"},
        {"zero-length segment",
         {seg(0, 0, 1, 0), seg(1, 0, 1, 0)},
         3.0f,
         0.2f,
         "a segment is shorter than 0.1 mm"},
        {"not finite", {seg(0, 0, 1, 0)}, nan, 0.2f, "a number is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        const WallRunResult r =
            build_wall_run(mesh, c.segments, c.height, c.thickness, 1, run_options());
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        // Refusals must happen before the first vertex is added, so the caller has nothing to take
        // back.
        EXPECT_EQ(mesh.vertices().size(), 0u);
        EXPECT_EQ(mesh.faces().size(), 0u);
    }
    // Within 0.001 of the first start z still counts as level.
    Mesh mesh;
    EXPECT_TRUE(build_wall_run(mesh, {seg(0, 0, 1, 0), {{1, 0, 0}, {1, 1, 0.0009f}}}, 3.0f, 0.2f, 1,
                               run_options())
                    .ok);
}

WallStyle two_layer_style(const std::string& thin_material, const std::string& thick_material) {
    WallStyle style;
    style.id = "test";
    style.name = "Test";
    // Layers are listed from the left band edge to the right. The thicknesses 0.05 and 0.2 add up
    // to a band of 0.25, and the second layer is the thicker one.
    style.layers = {{"skin", "Skin", 0.05f, thin_material}, {"core", "Core", 0.2f, thick_material}};
    return style;
}

std::vector<std::int32_t> materials_of(const Mesh& mesh, const WallRunResult& r) {
    std::vector<std::int32_t> out;
    for (std::uint32_t f : r.faces) out.push_back(mesh.faces()[f].material);
    // Sorting has to come first, because unique only removes neighbouring duplicates. The result
    // is the set of materials in use, independent of face order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TEST(WallRuns, LayeredRunWithoutJunctionsBuildsOneBandPerLayer) {
    const MaterialLibrary library = default_material_library();
    Mesh mesh;
    const auto l_run = path({{0, 0}, {4, 0}, {4, 3}}, false);
    // No node of an L has more than two segments, so each layer can get its own band. The fallback
    // material 9 must not appear below, which shows that both names were found in the library.
    const WallRunResult r = build_layered_wall_run(
        mesh, l_run, two_layer_style("Gạch đỏ", "Bê tông xám"), 3.0f, 1, &library, run_options(9));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.bands_built, 2u);
    EXPECT_TRUE(r.bands.ok);
    EXPECT_EQ(r.bands.outlines.size(), 2u);
    EXPECT_EQ(materials_of(mesh, r), (std::vector<std::int32_t>{1, 2}));
    // The bands lie side by side and together fill the whole band.
    Mesh whole;
    // The same axis as a single wall as thick as both layers together. Equal footprints mean the
    // layers neither overlap nor leave a gap, also around the corner: 7 x 0.25 = 1.75 in both
    // cases.
    const WallRunResult plain = build_wall_run(whole, l_run, 3.0f, 0.25f, 1, run_options());
    EXPECT_NEAR(r.footprint_area, plain.footprint_area, 1e-4f);
    EXPECT_NEAR(r.volume, plain.volume, 1e-3f);
    // The first layer lies on the left band edge: for the first leg (travelling +x) that is
    // the side of larger y.
    for (std::uint32_t f : r.faces) {
        const Vec3 c = mesh.face_center(f);
        // Skips the faces near the second leg at x = 4, where the left side faces smaller x and a
        // test on y would say nothing.
        if (c.x > 3.5f || c.y < -0.2f) continue;
        if (mesh.faces()[f].material == 1) {
            // The whole band spans y from -0.125 to 0.125 and the first layer takes the top 0.05,
            // from 0.075 up. Its face centres therefore lie above 0.07.
            EXPECT_GT(c.y, 0.07f);
        }
    }
}

TEST(WallRuns, LayeredRunWithAJunctionIsOneBandInTheThickestLayer) {
    const MaterialLibrary library = default_material_library();
    Mesh mesh;
    // Three segments meet at the origin. At such a junction the run is not split into layers but
    // built as one band of the full thickness.
    const std::vector<WallSegment> t_run = {seg(-2, 0, 0, 0), seg(0, 0, 2, 0), seg(0, 0, 0, 2)};
    const WallRunResult r = build_layered_wall_run(
        mesh, t_run, two_layer_style("Gạch đỏ", "Bê tông xám"), 3.0f, 1, &library, run_options(9));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.bands_built, 1u);
    EXPECT_EQ(r.bands.max_degree, 3u);
    // The single band takes the material of the 0.2 core, not that of the first layer in the list.
    EXPECT_EQ(materials_of(mesh, r), (std::vector<std::int32_t>{2}));
}

TEST(WallRuns, LayerMaterialsFallBackToTheOptionsMaterial) {
    const MaterialLibrary library = default_material_library();
    const MaterialLibrary empty;
    const auto run = path({{0, 0}, {4, 0}}, false);
    struct Case {
        const char* name;
        const MaterialLibrary* library;
        std::string thin, thick;
        std::vector<std::int32_t> expected;
    };
    // The options carry material 9. In the first three rows only the thin layer fails to resolve,
    // so 9 appears beside the brick's 1. Lookup goes by display name, which is why a library id
    // does not match either. Without a usable library both layers fall back and 9 is the only
    // material left.
    const Case cases[] = {
        {"unknown name", &library, "no such material", "Gạch đỏ", {1, 9}},
        {"empty name", &library, "", "Gạch đỏ", {1, 9}},
        {"id is not a name", &library, "mat_brick_red", "Gạch đỏ", {1, 9}},
        {"no library", nullptr, "Gạch đỏ", "Bê tông xám", {9}},
        {"empty library", &empty, "Gạch đỏ", "Bê tông xám", {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        const WallRunResult r = build_layered_wall_run(mesh, run, two_layer_style(c.thin, c.thick),
                                                       3.0f, 1, c.library, run_options(9));
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(materials_of(mesh, r), c.expected);
    }
}

TEST(WallRuns, LayeredRunRefusals) {
    const auto run = path({{0, 0}, {4, 0}}, false);
    WallStyle none;
    none.id = "none";
    // One mesh serves the whole sequence of refusals, so the vertex check further down covers
    // every call before it.
    Mesh mesh;
    WallRunResult r = build_layered_wall_run(mesh, run, none, 3.0f, 1, nullptr, run_options());
    EXPECT_STREQ(r.message, "style has no thickness");
    WallStyle thin = two_layer_style("", "");
    // Neither layer is zero, but their sum of 0.00006 is still too thin, so the style as a whole
    // is refused.
    thin.layers[0].thickness = 0.00003f;
    thin.layers[1].thickness = 0.00003f;
    r = build_layered_wall_run(mesh, run, thin, 3.0f, 1, nullptr, run_options());
    EXPECT_STREQ(r.message, "style has no thickness");
    r = build_layered_wall_run(mesh, run, two_layer_style("", ""), 0.0f, 1, nullptr, run_options());
    EXPECT_STREQ(r.message, "height must be positive");
    r = build_layered_wall_run(mesh, {}, two_layer_style("", ""), 3.0f, 1, nullptr, run_options());
    EXPECT_STREQ(r.message, "no segments");
    r = build_layered_wall_run(mesh, {seg(0, 0, 1, 0), seg(1, 0, 2, 0, 0.5f)},
                               two_layer_style("", ""), 3.0f, 1, nullptr, run_options());
    EXPECT_STREQ(r.message, "run is not level");
    EXPECT_EQ(mesh.vertices().size(), 0u);
    // A layer too thin for a band fails after the layers before it were built.
    WallStyle thin_second = two_layer_style("", "");
    // The total of 0.05005 passes the style check, and the failure comes only when the second band
    // is computed.
    thin_second.layers[1].thickness = 0.00005f;
    r = build_layered_wall_run(mesh, run, thin_second, 3.0f, 1, nullptr, run_options());
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message, "band has no thickness (off_left must exceed off_right)");
    // This refusal is not free of side effects: the first layer's faces are already in the mesh
    // and stay there. A caller that needs the old state has to remove them itself.
    EXPECT_GT(mesh.faces().size(), 0u);
}

TEST(WallRuns, GentleTurnsGetSoftVerticalEdges) {
    Mesh curved;
    // With 36 segments each joint turns by 10 degrees, gentle enough to be softened.
    WallRunResult r = build_wall_run(curved, polygon_run(36, 5.0f), 3.0f, 0.2f, 1, run_options());
    ASSERT_TRUE(r.ok) << r.message;
    // Every joint of the inner and outer side: 72 vertical edges.
    EXPECT_EQ(soft_edges(curved), 72u);
    // The exact count alone would not show which edges were softened. Ends with equal x and y
    // prove that they are the upright ones at the joints and not edges of the caps.
    for (std::uint64_t e = 0; e < curved.edges().size(); ++e) {
        if (!curved.edges()[e].alive || !curved.edges()[e].soft) continue;
        std::uint32_t a, b;
        ASSERT_TRUE(curved.edge_endpoints(static_cast<std::uint32_t>(e), a, b));
        EXPECT_NEAR(curved.vertices()[a].x, curved.vertices()[b].x, 1e-5f);
        EXPECT_NEAR(curved.vertices()[a].y, curved.vertices()[b].y, 1e-5f);
    }
    Mesh sharp;
    // Twelve segments turn by 30 degrees per joint, too sharp to be softened, so the corners stay
    // visible.
    r = build_wall_run(sharp, polygon_run(12, 5.0f), 3.0f, 0.2f, 1, run_options());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(soft_edges(sharp), 0u);
    // Flush neighbours along a straight run stay hard.
    Mesh straight;
    // The turn here is zero, so softening needs a real bend as well as a gentle one.
    r = build_wall_run(straight, path({{0, 0}, {1, 0}, {2, 0}}, false), 3.0f, 0.2f, 1, run_options());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(soft_edges(straight), 0u);
    // Without relinking nothing is linked or softened.
    Mesh unlinked;
    // Each face then keeps its own edges, even where two faces touch, which is why naked edges
    // remain although the shape is the same.
    r = build_wall_run(unlinked, polygon_run(36, 5.0f), 3.0f, 0.2f, 1, run_options(0, 0, false));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.edges_linked, 0u);
    EXPECT_EQ(soft_edges(unlinked), 0u);
    EXPECT_GT(unlinked.naked_edge_count(), 0u);
}

TEST(WallRuns, FacesCarryTheOptionsLayer) {
    Mesh mesh;
    // Both values differ from the defaults of run_options, so a face that ignored the options
    // would be noticed.
    const WallRunResult r = build_wall_run(mesh, {seg(0, 0, 1, 0)}, 3.0f, 0.2f, 1, run_options(3, 5));
    ASSERT_TRUE(r.ok);
    for (std::uint32_t f : r.faces) {
        EXPECT_EQ(mesh.faces()[f].layer, 5);
        EXPECT_EQ(mesh.faces()[f].material, 3);
    }
}

}  // namespace
}  // namespace zelkor
