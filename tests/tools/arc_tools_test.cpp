// Pie, Arc, 2 Point Arc and 3 Point Arc through recorded input: sweeps from clicks and
// typed angles, full turns, tilted planes, degenerate radii, the commit group, bulges,
// chords and typed sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/commands/curve_commands.h"
#include "core/commands/shape_commands.h"
#include "core/mesh/mesh.h"
#include "drawing_input.h"
#include "support/box_mesh.h"
#include "support/tool_replay.h"
#include "tools/arc_points.h"
#include "tools/arc_tools.h"
#include "tools/snap_cursor.h"

namespace zelkor {
namespace {

using test::exact_click;
using test::ToolReplay;

// The tests click or type their way through the arc tools and compare the resulting curves, faces
// and undo steps with values worked out by hand. Each tool collects points click by click, and a
// typed radius, chord, bulge or angle can take the place of a click once the points before it are
// set. The last input commits one undo step and frees the tool, while a refused one leaves the
// history alone. With the default setting an arc has 12 segments, hence the 13 points expected in
// many checks. The command group is also tested directly, without a tool.
constexpr float kPi = 3.1415927f;

// T must be the type the replay was built with, because static_cast checks nothing at run time.
template <class T>
T& as(ToolReplay& r) {
    return static_cast<T&>(*r.tool);
}

// Needs at least one curve in the mesh. Undone curves keep their place in the list, so the last
// one is not necessarily alive.
const Curve& last_curve(ToolReplay& r) {
    return r.mesh().curves().back();
}

TEST(ArcTools, SweepsRunCounterClockwiseUpToAFullTurn) {
    EXPECT_NEAR(click_sweep(0, kPi / 2), kPi / 2, 1e-6f);
    // A negative difference gains a full turn: -90 degrees becomes 270, which is 1.5 pi.
    EXPECT_NEAR(click_sweep(0, -kPi / 2), 1.5f * kPi, 1e-5f);
    EXPECT_NEAR(click_sweep(1, 1), 6.2831855f, 1e-6f);  // on the start direction: a full turn
    // The sign tells the side: looking from start to end, a point on the left is positive and one
    // on the right negative. The size is the distance from the chord's line, here 2.
    EXPECT_GT(signed_chord_offset({0, 0, 0}, {4, 0, 0}, {1, 2, 0}), 0.0f);
    EXPECT_FLOAT_EQ(signed_chord_offset({0, 0, 0}, {4, 0, 0}, {1, -2, 0}), -2.0f);
    // A vertical chord has no left or right on the ground, so the result is exactly zero.
    EXPECT_EQ(signed_chord_offset({0, 0, 0}, {0, 0, 5}, {1, 1, 0}), 0.0f);
}

TEST(PieTool, ThreeClicksMakeAPieSliceOnTheGround) {
    ToolReplay r(std::make_unique<ArcTool>());
    EXPECT_EQ(r.tool->prompt(), "Click the center of the pie, or type a radius and press Enter.");
    r.play({exact_click({0, 0, 0})});
    EXPECT_EQ(r.status, "Pie \xe2\x80\x94 click where it starts \xe2\x80\x94 or type a radius and press Enter");
    r.play({exact_click({2, 0, 0})});
    // The start click sets the radius from its distance to the centre but does not arm it; arming
    // is for a radius given ahead of the click.
    EXPECT_EQ(as<ArcTool>(r).armed_radius, 2.0f);
    EXPECT_FALSE(as<ArcTool>(r).radius_armed);
    EXPECT_EQ(r.status, "Pie \xe2\x80\x94 click where it ends \xe2\x80\x94 or type a sweep angle and press Enter");
    r.play({exact_click({0, 5, 0})});  // only the direction counts
    const auto* made = dynamic_cast<const CreateArcCommand*>(r.history.command_at(0));
    ASSERT_NE(made, nullptr);
    EXPECT_NEAR(made->sweep, kPi / 2, 1e-5f);
    EXPECT_EQ(made->segments, 12);
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_EQ(as<ArcTool>(r).last_face, std::uint32_t(made->face));
}

TEST(PieTool, AFullTurnIsTheWholeDiscOnLevelAndTiltedPlanes) {
    for (const bool tilted : {false, true}) {
        ToolReplay r(std::make_unique<ArcTool>());
        std::int32_t wall = -1;
        // Face 2 of the box is the wall at y = 0, whose normal points to -y. The click at (2, 0,
        // 1.5) lies on it, and passing the face as the hovered one makes the tool draw in its
        // plane.
        if (tilted) wall = std::int32_t(test::add_box(r.mesh(), {0, 0, 0}, {4, 4, 3})[2]);
        // Counted after the box is added, so that its six faces are not taken for new ones.
        const std::uint64_t before = r.mesh().alive_faces().size();
        r.play({exact_click({2, 0, 1.5f}, false, false, false, wall)});
        // The typed radius takes the place of the second click, so the full turn is made from one
        // click and two numbers.
        ASSERT_TRUE(as<ArcTool>(r).set_typed_radius(r.context, 1));
        ASSERT_TRUE(as<ArcTool>(r).place_typed_angle(r.context, 360)) << tilted;
        const std::uint32_t face = as<ArcTool>(r).last_face;
        ASSERT_NE(face, 0xFFFFFFFFu);
        // Twelve segments give twelve corners: the last arc point falls on the first and is not
        // stored twice.
        EXPECT_EQ(r.mesh().face_vertices(face).size(), 12u) << tilted;  // no centre
        if (tilted) {
            EXPECT_LT(r.mesh().faces()[face].normal.y, -0.99f);
        } else {
            EXPECT_EQ(r.mesh().alive_faces().size(), before + 1);
        }
    }
}

TEST(PieTool, ANegativeSweepOnAWallStillFacesAlongThePlane) {
    ToolReplay r(std::make_unique<ArcTool>());
    const std::int32_t wall = std::int32_t(test::add_box(r.mesh(), {0, 0, 0}, {4, 4, 3})[2]);
    r.play({exact_click({2, 0, 1.5f}, false, false, false, wall),
            exact_click({3, 0, 1.5f}, false, false, false, wall)});
    // Sweeping backwards reverses the order of the points, which alone would turn the face into
    // the box. The normal must still point out of the wall, to -y.
    ASSERT_TRUE(as<ArcTool>(r).place_typed_angle(r.context, -90));
    const std::uint32_t face = as<ArcTool>(r).last_face;
    EXPECT_LT(r.mesh().faces()[face].normal.y, -0.99f);
    EXPECT_EQ(r.mesh().face_vertices(face).size(), 14u);  // centre and 13 arc points
    EXPECT_EQ(test::undo_label(r.history), "Pie");
}

TEST(PieTool, RadiusRulesSegmentsAndRefusals) {
    ToolReplay r(std::make_unique<ArcTool>());
    // The lowest segment count is set here to show that the preview below still draws two arc
    // segments.
    as<ArcTool>(r).segment_count = 1;
    // The radius is the full distance in space, sqrt(3 * 3 + 4 * 4) = 5, and not the 3 measured on
    // the ground.
    r.play({exact_click({0, 0, 0}), exact_click({3, 0, 4})});  // above the centre: radius 5
    EXPECT_EQ(as<ArcTool>(r).armed_radius, 5.0f);
    ToolPreview p = r.tool->preview(r.context, {0, 1, 0});
    // centre-start, two arc segments, last back to the centre
    EXPECT_EQ(p.segments.size(), 4u);
    // The angle is in degrees. After the refusal the centre and start stay, so another angle can
    // be typed.
    EXPECT_FALSE(as<ArcTool>(r).place_typed_angle(r.context, 0.001f));  // too small a sweep
    EXPECT_TRUE(r.tool->is_busy());
    // NaN fails every comparison, so a plain "too small" test would let it through; it must be
    // refused as well.
    EXPECT_FALSE(as<ArcTool>(r).place(r.context, std::numeric_limits<float>::quiet_NaN()));
    // A start on the centre: the preview refuses and the end click resets.
    r.tool->reset();
    r.play({exact_click({1, 1, 0}), exact_click({1, 1, 0})});
    p = r.tool->preview(r.context, {2, 2, 0});
    EXPECT_EQ(p.message, "Arc: radius is zero");
    // Unlike a refused typed angle, an end click with zero radius drops the points and frees the
    // tool, and nothing is recorded.
    r.play({exact_click({2, 2, 0})});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_EQ(r.history.size(), 0u);
    EXPECT_FALSE(as<ArcTool>(r).set_typed_radius(r.context, 1));  // no centre
    // Arming works without a centre, where set_typed_radius has just failed.
    as<ArcTool>(r).arm_radius(2);
    EXPECT_EQ(r.tool->prompt().rfind("Pie r ", 0), 0u);
    r.play({exact_click({5, 5, 0})});  // an armed radius places the start at once
    EXPECT_TRUE(as<ArcTool>(r).has_start);
    // The start is put at the armed radius along +x from the clicked centre: 5 + 2 = 7.
    EXPECT_EQ(as<ArcTool>(r).start, (Vec3{7, 5, 0}));
}

TEST(CenterArcTool, AQuarterArcIsAnOpenArcCurveInOneUndoStep) {
    ToolReplay r(std::make_unique<CenterArcTool>());
    r.play({exact_click({0, 0, 0}), exact_click({2, 0, 0}), exact_click({0, 2, 0})});
    EXPECT_FALSE(r.tool->is_busy());
    ASSERT_EQ(r.mesh().curves().size(), 1u);
    EXPECT_TRUE(last_curve(r).arc);
    EXPECT_TRUE(last_curve(r).alive);
    // Twelve segments need 13 points, and no centre is added as it would be for a pie.
    EXPECT_EQ(last_curve(r).points.size(), 13u);
    EXPECT_TRUE(as<CenterArcTool>(r).last_open);
    EXPECT_EQ(r.history.size(), 1u);
    EXPECT_EQ(test::undo_label(r.history), "Arc");
    r.history.undo();
    EXPECT_EQ(r.mesh().count_alive_curves(), 0u);
}

TEST(CenterArcTool, AFullTurnClosesIntoAFaceAndAnArcAcrossAFaceDividesIt) {
    ToolReplay r(std::make_unique<CenterArcTool>());
    r.play({exact_click({10, 10, 0}), exact_click({11, 10, 0})});
    ASSERT_TRUE(as<CenterArcTool>(r).place_typed_angle(r.context, 360));
    // The typed full turn ends where it began, so the result is a face and not an open curve.
    EXPECT_FALSE(as<CenterArcTool>(r).last_open);
    EXPECT_EQ(r.mesh().alive_faces().size(), 1u);

    ToolReplay s(std::make_unique<CenterArcTool>());
    ASSERT_TRUE(s.mesh().add_face_from_points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
                                              1e-4f, 1e-4f));
    // The quarter arc runs from (2, 0, 0) on the bottom side to (0, 2, 0) on the left side, so it
    // cuts the corner at the origin off the 4 x 4 square.
    s.play({exact_click({0, 0, 0}), exact_click({2, 0, 0}), exact_click({0, 2, 0})});
    EXPECT_EQ(s.mesh().alive_faces().size(), 2u);
    EXPECT_EQ(s.history.size(), 1u);
    // The curve and the split are one step, so a single undo must restore the undivided square and
    // also take the curve back.
    s.history.undo();
    EXPECT_EQ(s.mesh().alive_faces().size(), 1u);
    EXPECT_EQ(s.mesh().count_alive_curves(), 0u);
}

TEST(TwoPointArcTool, TheBulgePointSetsTheArcAndTiltsThePlane) {
    ToolReplay r(std::make_unique<TwoPointArcTool>());
    EXPECT_EQ(r.tool->prompt(), "Click where the arc starts");
    r.play({exact_click({0, 0, 0}), exact_click({4, 0, 0})});
    EXPECT_EQ(r.status, "Move to set how far it bulges \xe2\x80\x94 or type a bulge and press Enter");
    r.play({exact_click({2, 1, 0})});
    ASSERT_EQ(r.mesh().curves().size(), 1u);
    const std::vector<Vec3> flat = last_curve(r).points;
    ASSERT_EQ(flat.size(), 13u);
    // Point 6 of 13 is the middle of the arc. It sits over the middle of the chord, at x = 2, at
    // the height of the bulge click, 1.
    EXPECT_NEAR(flat[6].x, 2, 1e-4f);
    EXPECT_NEAR(std::fabs(flat[6].y), 1, 1e-4f);

    // A bulge point straight above the chord stands the arc up.
    r.play({exact_click({0, 0, 0}), exact_click({4, 0, 0}), test::move_to({2, 0, 1.5f}, 0, 0)});
    // The move alone has tilted the plane, before the bulge is clicked. The chord along x and a
    // cursor 1.5 above it span the xz plane, so each point of the committed arc keeps y = 0.
    EXPECT_TRUE(as<TwoPointArcTool>(r).plane.custom);
    r.play({exact_click({2, 0, 1.5f})});
    const std::vector<Vec3>& up = last_curve(r).points;
    EXPECT_NEAR(up[6].z, 1.5f, 1e-4f);
    for (const Vec3& p : up) EXPECT_NEAR(p.y, 0.0f, 1e-4f);
}

TEST(TwoPointArcTool, APointOnTheChordsLineMakesNothing) {
    ToolReplay r(std::make_unique<TwoPointArcTool>());
    r.play({exact_click({0, 0, 0}), exact_click({4, 0, 0}), test::move_to({6, 0, 0}, 0, 0)});
    // (6, 0, 0) lies beyond the end of the chord but on its line. Three points in line fix no
    // plane, so the ground plane stays.
    EXPECT_FALSE(as<TwoPointArcTool>(r).plane.custom);
    const ToolPreview p = r.tool->preview(r.context, {6, 0, 0});
    // With no bulge to draw, the preview is just the chord.
    EXPECT_EQ(p.segments.size(), 1u);
    EXPECT_EQ(p.markers[0].kind, 0);
    r.play({exact_click({6, 0, 0})});
    // The click is ignored, and the tool keeps its two points and waits for a usable bulge.
    EXPECT_TRUE(r.tool->is_busy());
    EXPECT_TRUE(r.mesh().curves().empty());
    // A second click on the start is ignored.
    r.tool->reset();
    r.play({exact_click({1, 1, 0}), exact_click({1, 1, 0})});
    EXPECT_FALSE(as<TwoPointArcTool>(r).has_end);
}

TEST(TwoPointArcTool, TypedBulgesTakeTheCursorsSideAndTypedChordsItsDirection) {
    std::vector<Vec3> arcs[2];
    for (const float bulge : {0.5f, -0.5f}) {
        ToolReplay r(std::make_unique<TwoPointArcTool>());
        r.play({exact_click({0, 0, 0}), test::move_to({1, 1, 0}, 0, 0)});
        ASSERT_TRUE(as<TwoPointArcTool>(r).place_typed_chord(r.context, 2));
        // The length 2 is laid off towards the cursor at (1, 1, 0), so the end is at (sqrt(2),
        // sqrt(2), 0).
        EXPECT_NEAR(as<TwoPointArcTool>(r).end.x, std::sqrt(2.0f), 1e-5f);
        r.play({test::move_to({0, 2, 0}, 0, 0)});  // left of the chord
        ASSERT_TRUE(as<TwoPointArcTool>(r).place_typed_bulge(r.context, bulge));
        arcs[bulge > 0 ? 0 : 1] = last_curve(r).points;
    }
    // The cursor was on the same side both times, so the sign of the typed bulge makes no
    // difference and the points must match exactly.
    EXPECT_EQ(arcs[0], arcs[1]);
    // A tool without a start or chord must refuse typed values, even with a default context.
    TwoPointArcTool tool;
    ToolContext context;
    EXPECT_FALSE(tool.place_typed_bulge(context, 1));
    EXPECT_FALSE(tool.place_typed_chord(context, 1));
}

TEST(ThreePointArcTool, ATypedHalfTurnPutsTheSecondPointAtTheMiddle) {
    ToolReplay r(std::make_unique<ThreePointArcTool>());
    EXPECT_EQ(r.tool->prompt(),
              "Click the start of the arc \xe2\x80\x94 then a point it passes through, then its end");
    r.play({exact_click({0, 0, 0})});
    EXPECT_EQ(r.status, "Click a point the arc passes through");
    r.play({exact_click({2, 0, 0})});
    EXPECT_EQ(r.status, "Click the end of the arc");
    // Sweeps of 0 and 360 degrees are both refused, and the start and second point survive for the
    // valid call that follows.
    EXPECT_FALSE(as<ThreePointArcTool>(r).place_typed_angle(r.context, 0, {1, 1, 0}));
    EXPECT_FALSE(as<ThreePointArcTool>(r).place_typed_angle(r.context, 360, {1, 1, 0}));
    ASSERT_TRUE(as<ThreePointArcTool>(r).place_typed_angle(r.context, 180, {1, 1, 0}));
    const std::vector<Vec3>& pts = last_curve(r).points;
    ASSERT_EQ(pts.size(), 13u);
    // In a half turn the radii to the start and to the middle are at right angles. With 2 between
    // those points the radius is 2 / sqrt(2) = sqrt(2), and the centre is (1, 1, 0), on the same
    // side as the point passed in, not (1, -1, 0).
    for (const Vec3& p : pts) EXPECT_NEAR(distance(p, {1, 1, 0}), std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(pts[6].x, 2, 1e-4f);
    EXPECT_NEAR(pts[6].y, 0, 1e-4f);
    EXPECT_TRUE(last_curve(r).arc);
}

TEST(ThreePointArcTool, ThreeClicksAndTheRefusalsOfThePreview) {
    ToolReplay r(std::make_unique<ThreePointArcTool>());
    r.play({exact_click({0, 0, 0})});
    ToolPreview p = r.tool->preview(r.context, {0, 0, 0});
    EXPECT_EQ(p.message, "3 Point Arc: the second point must be away from the start");
    r.play({exact_click({0, 0, 0})});  // ignored
    EXPECT_FALSE(as<ThreePointArcTool>(r).has_second);
    // The typed distance 1 is measured from the start towards (0, 5, 0), which gives (0, 1, 0).
    ASSERT_TRUE(as<ThreePointArcTool>(r).place_typed_second(r.context, 1, {0, 5, 0}));
    EXPECT_EQ(as<ThreePointArcTool>(r).second, (Vec3{0, 1, 0}));
    // The start, the second point and this end all have x = 0, and no circle passes through three
    // points in line.
    p = r.tool->preview(r.context, {0, 3, 0});
    EXPECT_EQ(p.message,
              "3 Point Arc: that end is in line with the first two points \xe2\x80\x94 move off it");
    p = r.tool->preview(r.context, {1, 2, 0});
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.markers[0].kind, 1);
    r.play({exact_click({0, 3, 0})});  // collinear: nothing, the points stay
    EXPECT_TRUE(r.tool->is_busy());
    r.play({exact_click({1, 2, 0})});
    EXPECT_FALSE(r.tool->is_busy());
    EXPECT_EQ(r.mesh().curves().size(), 1u);
    EXPECT_EQ(test::undo_label(r.history), "Arc");
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// The three points must not lie in line. EXPECT_TRUE records a failure without stopping, so
// sampling would go on with whatever the ArcDef holds.
std::vector<Vec3> arc_through(Vec3 a, Vec3 b, Vec3 c, std::int32_t segments) {
    ArcDef arc;
    EXPECT_TRUE(arc_through_three_points(a, b, c, &arc));
    return sample_arc_points(arc.centre, arc.start, arc.sweep, segments, true);
}

TEST(ArcCommandGroup, TheRingClosingChildComesOnlyWhenTheDryRunWouldCloseARing) {
    struct Case {
        Vec3 through;  // the arc from (2, 0, 0) to (0, 2, 0) passes here
        // Three children are the curve, the split and the ring closing; two are the same without
        // the last.
        std::size_t children;
    };
    // Outside the square the arc closes a ring with the square's sides; inside it divides
    // the face (the split child does that) and no ring is closed.
    for (const Case& c : {Case{{2.6f, 2.6f, 0}, 3u}, Case{{1.2f, 1.2f, 0}, 2u}}) {
        // Each case gets its own mesh, so the face and curve counts start afresh.
        Mesh mesh;
        ASSERT_TRUE(mesh.add_face_from_points({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 1e-4f, 1e-4f));
        const std::vector<Vec3> points = arc_through({2, 0, 0}, c.through, {0, 2, 0}, 12);
        const std::uint64_t faces = mesh.alive_faces().size();
        // The command takes a copy of the points because the group needs the same list right
        // after.
        auto curve = std::make_unique<AddCurveCommand>(&mesh, std::vector<Vec3>(points), false,
                                                       std::string("Arc"));
        const auto group = arc_command_group(mesh, std::move(curve), points, "Arc");
        EXPECT_EQ(group->children.size(), c.children) << c.through.x;
        EXPECT_EQ(group->label(), "Arc");
        EXPECT_EQ(mesh.alive_faces().size(), faces);  // the dry runs left nothing behind
        // The group has been built but not executed, so its curve must not be in the mesh yet.
        EXPECT_EQ(mesh.count_alive_curves(), 0u);
    }
}

TEST(TwoPointArcTool, PreviewsUseAtLeastThreeSegmentsAndCommitsAtLeastTwo) {
    ToolReplay r(std::make_unique<TwoPointArcTool>());
    as<TwoPointArcTool>(r).segment_count = 2;
    r.play({exact_click({0, 0, 0}), exact_click({4, 0, 0})});
    // The preview raises the count of 2 to 3 segments, while the commit below keeps 2, which is 3
    // points.
    EXPECT_EQ(r.tool->preview(r.context, {2, 1, 0}).segments.size(), 3u);
    r.play({exact_click({2, 1, 0})});
    EXPECT_EQ(last_curve(r).points.size(), 3u);
}

}  // namespace
}  // namespace zelkor
