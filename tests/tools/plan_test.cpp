// The plan drawing (face classes, lines by kind, duplicates, buried spans, poche rings and
// holes, curves and guides), the plan cache's rebuild rule, the plan-view snaps and the pick
// on the work plane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "support/box_mesh.h"
#include "tools/plan.h"

namespace zelkor {
namespace {

std::uint64_t lines_of(const PlanDrawing& p, std::uint8_t kind) {
    return count_plan_lines_of_kind(p.lines, kind);
}

// The sign carries the winding: a counter-clockwise ring gives a positive area and a clockwise one
// a negative area. The tests below lean on that sign as well as on the size, so do not wrap the
// result in an absolute value.
double signed_area(const PocheRing& r) {
    std::vector<Vec2> ring;
    for (const PlanPoint& q : r.points) ring.push_back(Vec2{q.x, q.y});
    return signed_area_2d(ring);
}

// The class codes are read off one box from z = 0 to 3. Against z = 1.2 the bottom face is 1
// (below), the top 2 (above) and a wall 0 (crossed by the plane). A face lying in the plane itself
// is 3.
TEST(MeshPlaneClasses, FacesAgainstALevelPlane) {
    Mesh mesh;
    const auto faces = test::add_box(mesh, Vec3{0, 0, 0}, Vec3{1, 1, 3});
    struct Case {
        std::uint32_t face;
        std::int32_t cls;
    };
    for (const Case c : {Case{faces[0], 1}, Case{faces[1], 2}, Case{faces[2], 0}}) {
        EXPECT_EQ(mesh.classify_face_against_plane(c.face, 1.2f, 1e-6f), c.cls);
    }
    EXPECT_EQ(mesh.classify_face_against_plane(faces[0], 0.0f, 1e-6f), 3);
    // An index past the end and an erased face both answer 2, the same code as a face above the
    // plane, so a caller cannot tell them apart by the class alone.
    EXPECT_EQ(mesh.classify_face_against_plane(9999, 0.0f, 1e-6f), 2);
    mesh.erase_face(faces[2]);
    EXPECT_EQ(mesh.classify_face_against_plane(faces[2], 1.2f, 1e-6f), 2);
    // The vector starts with a stale point on purpose. A size of 2 afterwards shows that the call
    // replaces the contents instead of appending to them.
    std::vector<Vec2> out{Vec2{9, 9}};
    mesh.section_face_at_plane(mesh.face_vertices(faces[3]), 1.5f, 1e-6f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].y, 1.0f);
    // At z = 3 the plane just touches the wall's top edge. That contact gives no segment, and the
    // two points from the previous call are cleared.
    mesh.section_face_at_plane(mesh.face_vertices(faces[3]), 3.0f, 1e-6f, out);
    EXPECT_TRUE(out.empty());
}

TEST(BuildPlan, EmptyMeshGivesNothing) {
    const PlanDrawing p = build_plan(Mesh{}, PlanSettings{});
    EXPECT_TRUE(p.lines.empty());
    EXPECT_TRUE(p.poche_rings.empty());
    // The counters are unsigned and cannot cancel one another, so one sum of zero checks them
    // together.
    EXPECT_EQ(p.faces_cut + p.faces_beyond + p.faces_above + p.faces_in_plane + p.raw_cut_segments +
                  p.duplicates_dropped + p.buried_overlaps + p.junction_nodes + p.open_chains,
              0u);
}

// At z = 1.2 the plane crosses the four walls, leaves the bottom face below and the top above. The
// four cut segments chain into one ring of 4 points, so the closing point is not stored twice,
// with area 4 x 3 = 12 and a counter-clockwise winding.
TEST(BuildPlan, ClosedBoxCutAtStoreyHeight) {
    Mesh mesh;
    test::add_box(mesh, Vec3{0, 0, 0}, Vec3{4, 3, 3});
    PlanSettings s;
    s.section_z = 1.2f;
    PlanDrawing p = build_plan(mesh, s);
    EXPECT_EQ(p.faces_cut, 4u);
    EXPECT_EQ(p.faces_beyond, 1u);
    EXPECT_EQ(p.faces_above, 1u);
    EXPECT_EQ(lines_of(p, kPlanLineCut), 4u);
    EXPECT_EQ(lines_of(p, kPlanLineBeyond), 4u);
    EXPECT_EQ(lines_of(p, kPlanLineHidden), 0u);
    ASSERT_EQ(p.poche_rings.size(), 1u);
    EXPECT_EQ(p.poche_rings[0].points.size(), 4u);
    EXPECT_NEAR(signed_area(p.poche_rings[0]), 12.0, 1e-4);
    EXPECT_EQ(p.junction_nodes, 0u);
    EXPECT_EQ(p.open_chains, 0u);
    EXPECT_FLOAT_EQ(p.section_z, 1.2f);
    // Hidden lines only when asked; no Beyond lines when not; no rings without hatch.
    s.above = 1;
    // The section height set earlier stays in the settings, so the second drawing differs just by
    // these three switches. The top face now supplies the four hidden lines and the bottom face's
    // outline disappears.
    s.beyond = 0;
    s.hatch = 0;
    p = build_plan(mesh, s);
    EXPECT_EQ(lines_of(p, kPlanLineHidden), 4u);
    EXPECT_EQ(lines_of(p, kPlanLineBeyond), 0u);
    EXPECT_TRUE(p.poche_rings.empty());
}

// Both boxes have a wall at x = 2 from y = 0 to 2, so the plane cuts it once for each box. With
// both pieces buried, what remains closes into a single 5 x 2 ring of area 10. If the pieces
// stayed, there would be a line through the middle of solid material.
TEST(BuildPlan, TouchingBoxesLoseTheirBuriedWallAndJoin) {
    Mesh mesh;
    test::add_box(mesh, Vec3{0, 0, 0}, Vec3{2, 2, 3});
    test::add_box(mesh, Vec3{2, 0, 0}, Vec3{5, 2, 3});
    const PlanDrawing p = build_plan(mesh, PlanSettings{});
    EXPECT_EQ(p.buried_overlaps, 2u);
    ASSERT_EQ(p.poche_rings.size(), 1u);
    EXPECT_NEAR(signed_area(p.poche_rings[0]), 10.0, 1e-4);
    for (const PlanLine& l : p.lines) {
        if (l.kind == kPlanLineCut) {
            // Comparing with 2.0f exactly works because the box corners are small whole numbers,
            // which floats hold without rounding.
            EXPECT_FALSE(l.x0 == 2.0f && l.x1 == 2.0f) << l.y0 << " " << l.y1;
        }
    }
}

// The small box covers y = 1 to 2 of the big box's wall at x = 2, which runs from 0 to 4. Just the
// covered stretch goes, leaving 1 + 2 = 3. Dropping the whole wall would leave 0, and burying
// nothing would count 4 + 1 = 5.
TEST(BuildPlan, PartialOverlapKeepsTheUnburiedSpans) {
    Mesh mesh;
    test::add_box(mesh, Vec3{0, 0, 0}, Vec3{2, 4, 3});
    test::add_box(mesh, Vec3{2, 1, 0}, Vec3{3, 2, 3});
    const PlanDrawing p = build_plan(mesh, PlanSettings{});
    EXPECT_EQ(p.buried_overlaps, 2u);
    float kept = 0.0f;
    for (const PlanLine& l : p.lines) {
        // The length is taken without its sign because a cut line may run in either direction
        // along the wall.
        if (l.kind == kPlanLineCut && l.x0 == 2.0f && l.x1 == 2.0f) kept += std::fabs(l.y1 - l.y0);
    }
    EXPECT_NEAR(kept, 3.0f, 1e-5f);  // 0..1 and 2..4 of the big box's wall
}

TEST(BuildPlan, FaceListedTwiceIsDroppedOnce) {
    Mesh mesh;
    test::add_box(mesh, Vec3{0, 0, 0}, Vec3{1, 1, 3});
    std::vector<std::uint32_t> v;
    // The extra quad lies exactly over the box's wall at y = 0 but uses four vertices of its own.
    // The duplicate therefore has to be recognised by where its segment lies, not by shared vertex
    // numbers: 4 walls + 1 copy give 5 raw segments, and 1 is dropped.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 0, 3}, Vec3{0, 0, 3}}) v.push_back(mesh.add_vertex(p));
    ASSERT_TRUE(mesh.add_quad(v[0], v[1], v[2], v[3]).has_value());
    const PlanDrawing p = build_plan(mesh, PlanSettings{});
    EXPECT_EQ(p.raw_cut_segments, 5u);
    EXPECT_EQ(p.duplicates_dropped, 1u);
}

// A ring counts as a hole when it runs clockwise and another ring contains it; winding alone does
// not decide. The cavity meets both conditions. The lone inward-facing box is clockwise too, but
// has nothing around it and stays an outer ring.
TEST(BuildPlan, ClockwiseRingInsideIsAHoleAndAloneIsOuter) {
    Mesh mesh;
    test::add_box(mesh, Vec3{0, 0, 0}, Vec3{6, 6, 3});
    test::add_box(mesh, Vec3{2, 2, 0}, Vec3{4, 4, 3}, true);  // a cavity: faces inward
    test::add_box(mesh, Vec3{10, 0, 0}, Vec3{11, 1, 3}, true);
    const PlanDrawing p = build_plan(mesh, PlanSettings{});
    ASSERT_EQ(p.poche_rings.size(), 3u);
    EXPECT_EQ(p.poche_rings[0].hole, 0);
    EXPECT_EQ(p.poche_rings[1].hole, 1);
    // The parent is an index into the same ring list, here the 6 x 6 box at position 0. Reordering
    // the rings without updating it would attach the hole to the wrong outline.
    EXPECT_EQ(p.poche_rings[1].parent, 0u);
    EXPECT_EQ(p.poche_rings[2].hole, 0);  // no ring contains it
    // An outer ring may thus have a negative area, so code that draws rings must read the hole
    // flag rather than the sign.
    EXPECT_LT(signed_area(p.poche_rings[2]), 0.0);
}

// The closed three-point curve gives 3 lines, counting the one back to its start, and the first
// guide gives 1, hence 4. The guide flagged 1 is infinite and the last has zero length; neither
// adds a line.
TEST(BuildPlan, CurvesAndFiniteGuidesOnlyWithHatch) {
    Mesh mesh;
    mesh.add_curve({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}, true);
    mesh.add_guide({0, 5, 0}, {3, 5, 0}, 0);
    mesh.add_guide({0, 6, 0}, {3, 6, 0}, 1);
    mesh.add_guide({0, 7, 0}, {0, 7, 0}, 0);
    PlanSettings s;
    PlanDrawing p = build_plan(mesh, s);
    EXPECT_EQ(lines_of(p, kPlanLineBeyond), 4u);
    // A face of -1 marks a line that comes from no face, so it must be tested before being used as
    // an index.
    for (const PlanLine& l : p.lines) EXPECT_EQ(l.face, -1);
    s.hatch = 0;
    p = build_plan(mesh, s);
    EXPECT_TRUE(p.lines.empty());
}

TEST(PlanCache, RefreshesCountAndHidingAFaceRebuilds) {
    Mesh mesh;
    const auto faces = test::add_box(mesh, Vec3{0, 0, 0}, Vec3{1, 1, 3});
    PlanCache cache;
    PlanSnapEngine engine;
    // The sync returns true when it had to rebuild. The first call builds the plan and the second
    // finds the mesh unchanged, which is why two refreshes stand against one rebuild.
    EXPECT_TRUE(cache.sync(engine, mesh));
    EXPECT_FALSE(cache.sync(engine, mesh));
    EXPECT_EQ(cache.refreshes, 2u);
    EXPECT_EQ(cache.rebuilds, 1u);
    // The engine received the plan that was just built, one segment for each line, since this box
    // yields no line too short to become a segment.
    EXPECT_EQ(engine.segments.size(), cache.plan.lines.size());
    // Hiding a face changes no vertex, yet the plan must follow.
    mesh.hide_face(faces[2]);
    EXPECT_TRUE(cache.sync(engine, mesh));
    EXPECT_EQ(lines_of(cache.plan, kPlanLineCut), 3u);
    // A hidden tag and a new guide also rebuild; new settings mark it stale.
    mesh.set_face_layer(faces[3], 1);
    mesh.set_layer_visible(1, false);
    EXPECT_TRUE(cache.refresh(mesh));
    EXPECT_EQ(lines_of(cache.plan, kPlanLineCut), 2u);
    // This guide has zero length and adds nothing to the drawing, yet the plan is rebuilt: the
    // rule follows changes in the mesh, not changes in the resulting lines.
    mesh.add_guide({0, 0, 0}, {0, 0, 0}, 0);
    EXPECT_TRUE(cache.refresh(mesh));
    EXPECT_FALSE(cache.refresh(mesh));
    cache.set_settings(PlanSettings{});
    EXPECT_TRUE(cache.refresh(mesh));
    // The five rebuilds are the first sync, the hidden face, the hidden tag, the guide and the new
    // settings.
    EXPECT_EQ(cache.rebuilds, 5u);
}

// A horizontal and a vertical line that cross at (1, 1). That point is also the midpoint of both,
// so a test expecting an intersection there also checks that it outranks a midpoint.
std::vector<PlanLine> crossing_lines() {
    return {PlanLine{0, 1, 2, 1, kPlanLineCut, 0}, PlanLine{1, 0, 1, 2, kPlanLineCut, 1}};
}

TEST(PlanSnap, IntersectionUnlessAnEndpointIsWithinTheRadius) {
    PlanSnapEngine e;
    e.sync(crossing_lines());
    // The query is about 0.11 from the crossing, while the closest line ends are about 0.9 away
    // and outside the radius. Kind 2 is the intersection; elsewhere 0 is no snap, 1 an endpoint, 3
    // a midpoint and 4 a point on a line.
    PlanSnap s = e.snap(1.1f, 1.05f, 0.333f);
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.label, "Intersection");
    EXPECT_FLOAT_EQ(s.x, 1.0f);
    EXPECT_FLOAT_EQ(s.y, 1.0f);
    EXPECT_EQ(s.line_a, 0);
    EXPECT_EQ(s.line_b, 1);
    EXPECT_EQ(e.pairs_tested, 1u);
    // An endpoint within the radius outranks it whatever the distance.
    e.sync({PlanLine{0, 1, 2, 1, kPlanLineCut, 0}, PlanLine{1, 0, 1, 2, kPlanLineCut, 1},
            PlanLine{1.3f, 1.3f, 5, 5, kPlanLineCut, 2}});
    // The new endpoint at (1.3, 1.3) is about 0.32 away, barely inside the radius of 0.333 and
    // much farther than the crossing at 0.11, yet it wins.
    s = e.snap(1.1f, 1.05f, 0.333f);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.label, "Endpoint");
}

TEST(PlanSnap, ExtendedIntersectionsOnlyWithAnExtension) {
    PlanSnapEngine e;
    e.sync({PlanLine{0, 0, 1, 0, kPlanLineCut, 0}, PlanLine{1.2f, 0.2f, 1.2f, 2, kPlanLineCut, 1}});
    // The ends at (1, 0) and (1.2, 0.2) both lie within the radius. With these kinds left on, one
    // of them would answer and hide the intersection under test.
    e.midpoints = false;
    e.endpoints = false;
    e.on_line = false;
    EXPECT_EQ(e.snap(1.2f, 0.05f, 0.3f).kind, 0);
    // Each line stops 0.2 short of the point (1.2, 0) where they would meet, so an extension of
    // 0.5 reaches it from both.
    e.extension = 0.5f;
    const PlanSnap s = e.snap(1.2f, 0.05f, 0.3f);
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.label, "Intersection (extended)");
    EXPECT_TRUE(s.extended);
    EXPECT_NEAR(s.x, 1.2f, 1e-5f);
    EXPECT_NEAR(s.y, 0.0f, 1e-5f);
}

// The calls form a sequence, because each snap depends on what the previous one left in the
// engine. With r = 0.2 an endpoint is held up to 1.85 r = 0.37 and a midpoint up to 1.6 r = 0.32.
// A snap on the line itself leaves nothing to hold.
TEST(PlanSnap, StickyEndpointAndMidpointHoldWithHeld) {
    PlanSnapEngine e;
    e.sync({PlanLine{0, 0, 10, 0, kPlanLineCut, 0}});
    ASSERT_EQ(e.snap(0.05f, 0.05f, 0.2f).kind, 1);
    PlanSnap s = e.snap(0.35f, 0.0f, 0.2f);  // 1.75 r
    EXPECT_EQ(s.kind, 1);
    EXPECT_TRUE(s.held);
    s = e.snap(0.38f, 0.0f, 0.2f);  // beyond 1.85 r: on the line
    EXPECT_EQ(s.kind, 4);
    EXPECT_EQ(s.label, "On Line");
    EXPECT_FALSE(s.held);
    EXPECT_EQ(e.sticky_kind, 0);
    ASSERT_EQ(e.snap(5.0f, 0.1f, 0.2f).kind, 3);
    EXPECT_EQ(e.snap(5.3f, 0.0f, 0.2f).kind, 3);  // 1.5 r
    EXPECT_EQ(e.snap(5.34f, 0.0f, 0.2f).kind, 4);  // 1.7 r: beyond 1.6 r
    // Not sticky: only the plain radius.
    e.sticky = false;
    ASSERT_EQ(e.snap(0.05f, 0.0f, 0.2f).kind, 1);
    // At 0.3 from the endpoint, which is 1.5 r, a sticky engine would still have held it.
    EXPECT_EQ(e.snap(0.3f, 0.0f, 0.2f).kind, 4);
}

TEST(PlanSnap, DegenerateLinesCutOnlyAndBadQueries) {
    PlanSnapEngine e;
    // The first line is too short to become a segment, but its end can still be snapped to, as the
    // query at (3.01, 3) shows.
    e.sync({PlanLine{3, 3, 3.00001f, 3, kPlanLineCut, 0}, PlanLine{0, 0, 1, 0, kPlanLineBeyond, 1}});
    EXPECT_EQ(e.degenerate_lines, 1u);
    EXPECT_EQ(e.samples.size(), 4u);
    EXPECT_EQ(e.segments.size(), 1u);
    EXPECT_EQ(e.snap(3.01f, 3, 0.1f).kind, 1);
    e.cut_only = true;
    // The query is almost on the midpoint of the Beyond line, so an empty answer can come just
    // from the filter. The flag takes effect without another sync.
    EXPECT_EQ(e.snap(0.5f, 0.01f, 0.1f).kind, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The point (3, 3) lies on an endpoint of a cut line, so the zero, negative and NaN radii are
    // what empties the answer. The third case has a NaN coordinate instead.
    for (const auto& q : {std::array<float, 3>{3, 3, 0}, std::array<float, 3>{3, 3, -1},
                          std::array<float, 3>{nan, 3, 1}, std::array<float, 3>{3, 3, nan}}) {
        const PlanSnap s = e.snap(q[0], q[1], q[2]);
        EXPECT_EQ(s.kind, 0);
        EXPECT_EQ(s.line_a, -1);
    }
}

// The snap looks only at the cells around its query; it must answer exactly as the full scan
// does (kind, point, lines, ties, sticky memory, the near list) on dense, long, degenerate and
// mixed-kind lines. An engine whose segments no longer match what it filed scans everything:
// that is the reference.
TEST(PlanSnap, CellLookupAnswersAsTheFullScan) {
    std::uint32_t seed = 99u;
    // A fixed seed makes each run ask the same questions. Unsigned overflow wraps by definition,
    // and the 24 bits kept fit a float exactly, so the value stays in 0 to 1 with 1 excluded.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    std::vector<PlanLine> lines;
    for (int i = 0; i < 4000; ++i) {
        const float x = next() * 100.0f, y = next() * 100.0f;
        // Every fiftieth line is 80 long and crosses many cells, some others are nearly points,
        // and the rest are up to 3 long.
        const float len = i % 50 == 0 ? 80.0f : (i % 97 == 0 ? 0.00001f : next() * 3.0f);
        const float a = i % 3 == 0 ? 0.0f : next() * 6.2831853f;
        lines.push_back(PlanLine{x, y, x + len * std::cos(a), y + len * std::sin(a),
                                 std::uint8_t(i % 4 == 0 ? kPlanLineBeyond : kPlanLineCut), i});
    }
    for (int i = 0; i < 40; ++i) {  // lines sharing endpoints: equal distances, ties by index
        lines.push_back(PlanLine{50, 50, 50 + float(i % 7), 50 + float(i / 7), kPlanLineCut, 4000 + i});
    }
    for (const float extension : {0.0f, 0.4f}) {
        for (const bool cut_only : {false, true}) {
            PlanSnapEngine fast, full;
            fast.sync(lines);
            full.sync(lines);
            // Pushing a segment past sync makes the count disagree with what was filed, which
            // forces the full scan. It sits a million units away, so no query here can reach it
            // and alter the reference answer.
            full.segments.push_back(PlanSnapSegment{1e6f, 1e6f, 1e6f + 1, 1e6f, 1, 0, 1, 99999, 0});
            for (PlanSnapEngine* e : {&fast, &full}) {
                e->extension = extension;
                e->cut_only = cut_only;
            }
            for (int q = 0; q < 3000; ++q) {
                const bool near_last = q % 3 == 1;  // stay near the last snap to exercise sticky
                // Both engines get the same point, even though it is taken from the sticky memory
                // of the fast one. The other queries run from -5 to 105 and so also fall outside
                // the lines.
                const float x = near_last ? fast.sticky_x + next() * 0.5f : next() * 110.0f - 5.0f;
                const float y = near_last ? fast.sticky_y + next() * 0.5f : next() * 110.0f - 5.0f;
                const float r = 0.05f + next() * 0.6f;
                const PlanSnap a = fast.snap(x, y, r), b = full.snap(x, y, r);
                // The comparisons are exact on purpose, since a tolerance could hide a tie settled
                // in favour of another line. They stop at the first mismatch, because differing
                // sticky memory would spoil the later queries.
                ASSERT_EQ(a.kind, b.kind) << q;
                ASSERT_EQ(a.x, b.x) << q;
                ASSERT_EQ(a.y, b.y) << q;
                ASSERT_EQ(a.label, b.label) << q;
                ASSERT_EQ(a.line_a, b.line_a) << q;
                ASSERT_EQ(a.line_b, b.line_b) << q;
                ASSERT_EQ(a.parameter, b.parameter) << q;
                ASSERT_EQ(a.held, b.held) << q;
                ASSERT_EQ(a.extended, b.extended) << q;
                ASSERT_EQ(fast.near, full.near) << q;
                ASSERT_EQ(fast.pairs_tested, full.pairs_tested) << q;
            }
        }
    }
}

TEST(PlanSnap, RadiusClampAndPickOnTheWorkPlane) {
    // The radius is the product of the two arguments, held between 0.001 and 0.5. So 20 / 720 x 12
    // gives 0.333, while 0.1 x 12 = 1.2 is cut to 0.5 and 0.00012 is raised to 0.001.
    EXPECT_NEAR(plan_snap_radius(20.0f / 720.0f, 12.0f), 0.333f, 1e-3f);
    EXPECT_FLOAT_EQ(plan_snap_radius(0.1f, 12.0f), 0.5f);
    EXPECT_FLOAT_EQ(plan_snap_radius(0.00001f, 12.0f), 0.001f);
    PlanSnapEngine e;
    e.sync(crossing_lines());
    // The ray drops from z = 13.3 and meets the work plane at (1.05, 1.02). The plane coordinates
    // keep that raw hit, while the world point takes the snapped x and y with the plane's height.
    // Without a snap, as in the next pick, it is the raw hit.
    PlanPickHit h = plan_pick(e, 3.3f, Vec3{1.05f, 1.02f, 13.3f}, Vec3{0, 0, -1}, 0.2f);
    ASSERT_TRUE(h.on_plane);
    EXPECT_FLOAT_EQ(h.plane_x, 1.05f);
    EXPECT_EQ(h.snap.kind, 2);
    EXPECT_EQ(h.world, (Vec3{1, 1, 3.3f}));
    h = plan_pick(e, 3.3f, Vec3{7, 7, 13.3f}, Vec3{0, 0, -1}, 0.2f);
    EXPECT_TRUE(h.on_plane);
    EXPECT_EQ(h.snap.kind, 0);
    EXPECT_EQ(h.world, (Vec3{7, 7, 3.3f}));
    // The ray starts at z = 1 and runs almost level, rising slightly, so it does not meet the
    // plane at z = 0. The snap then stays empty.
    h = plan_pick(e, 0.0f, Vec3{0, 0, 1}, Vec3{1, 0, 0.000001f}, 0.2f);
    EXPECT_FALSE(h.on_plane);
    EXPECT_EQ(h.snap.kind, 0);
    EXPECT_EQ(h.snap.line_a, -1);
}

}  // namespace
}  // namespace zelkor
