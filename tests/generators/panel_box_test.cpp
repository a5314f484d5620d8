// Board box validity and conversion, axis names, cut materials, the ring builders and the
// ring validation that every joint runs before it touches a mesh.
#include "generators/panel_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The size check is fatal because the loop indexes both lists. Points are compared in order, so a
// ring with the right shape but another starting corner or winding fails.
void expect_ring(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << "point " << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << "point " << i;
    }
}

// EXPECT_FLOAT_EQ allows 4 units in the last place, which is relative to the value: an expected 0
// leaves practically no room for rounding error.
void expect_vec(Vec3 got, Vec3 want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

TEST(PanelBox, DefaultIsTheStandardBoardAndValid) {
    const PanelBox box;
    EXPECT_EQ(box.origin, Vec3(0, 0, 0));
    EXPECT_EQ(box.x_axis, Vec3(1, 0, 0));
    EXPECT_EQ(box.y_axis, Vec3(0, 1, 0));
    EXPECT_EQ(box.z_axis, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(box.length, 0.6f);
    EXPECT_FLOAT_EQ(box.width, 0.4f);
    EXPECT_FLOAT_EQ(box.thickness, 0.018f);
    EXPECT_TRUE(box.is_valid(1e-4f));
}

// Only 0 and 1 select length and width. Any other number, negative ones included, gives the
// thickness without an error, so a wrong axis number does not show up here.
TEST(PanelBox, ExtentByAxisWithThicknessForAnyOtherNumber) {
    PanelBox box;
    box.length = 1.0f;
    box.width = 2.0f;
    box.thickness = 3.0f;
    EXPECT_EQ(box.extent(0), 1.0f);
    EXPECT_EQ(box.extent(1), 2.0f);
    EXPECT_EQ(box.extent(2), 3.0f);
    EXPECT_EQ(box.extent(7), 3.0f);
    EXPECT_EQ(box.extent(-1), 3.0f);
}

TEST(PanelBox, InvalidBoxes) {
    const float one_degree = 3.14159265f / 180.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        PanelBox box;
    };
    std::vector<Case> cases;
    // Each case starts from the valid default board and spoils one thing, so a refusal can only
    // come from that change.
    auto add = [&](const std::string& name, auto change) {
        PanelBox b;
        change(b);
        cases.push_back({name, b});
    };
    add("zero length", [](PanelBox& b) { b.length = 0.0f; });
    add("negative width", [](PanelBox& b) { b.width = -0.4f; });
    // The tolerance itself is already too thin: an extent must be strictly greater than it.
    add("thickness at tolerance", [](PanelBox& b) { b.thickness = 1e-4f; });
    // Every ordered comparison with NaN is false, so the check has to be phrased so that a failed
    // comparison means invalid.
    add("nan thickness", [&](PanelBox& b) { b.thickness = nan; });
    // Off by 0.001, ten times the tolerance passed below. The next case does the same on the short
    // side.
    add("long x axis", [](PanelBox& b) { b.x_axis = {1.001f, 0, 0}; });
    add("short z axis", [](PanelBox& b) { b.z_axis = {0, 0, 0.999f}; });
    add("nan axis", [&](PanelBox& b) { b.y_axis = {0, nan, 0}; });
    // The axis keeps unit length, so only the perpendicularity check can refuse it: its dot
    // product with x is sin(1 degree), about 0.0175, against a tolerance of 1e-4.
    add("y one degree off perpendicular", [&](PanelBox& b) {
        b.y_axis = {std::sin(one_degree), std::cos(one_degree), 0};
    });
    // Tilted towards y only, so z stays perpendicular to x and the y-z pair must be checked on its
    // own.
    add("z one degree off perpendicular to y", [&](PanelBox& b) {
        b.z_axis = {0, std::sin(one_degree), std::cos(one_degree)};
    });
    // Gives (0, 0, -1): unit length and perpendicular to both others, so nothing but the
    // handedness is wrong.
    add("left-handed", [](PanelBox& b) { b.z_axis = cross(b.y_axis, b.x_axis); });
    for (const Case& c : cases) EXPECT_FALSE(c.box.is_valid(1e-4f)) << c.name;
}

TEST(PanelBox, RotatedRightHandedFrameIsValid) {
    PanelBox b;
    // A turn of 0.5 radians about z. Rounded sine and cosine give axes that are unit length only
    // within rounding, which the tolerance has to absorb.
    const float c = std::cos(0.5f);
    const float s = std::sin(0.5f);
    b.x_axis = {c, s, 0};
    b.y_axis = {-s, c, 0};
    b.z_axis = {0, 0, 1};
    b.origin = {5, -3, 2};
    EXPECT_TRUE(b.is_valid(1e-4f));
}

// The oriented box holds a centre and half sizes, the panel box a corner and full sizes. The
// origin is the centre minus each half size along its own axis: in the second case 2 along y, 1
// along z and 0.5 along x give (-0.5, -2, -1), and the sizes double to 4, 2 and 1.
TEST(PanelBox, FromOrientedBox) {
    struct Case {
        const char* name;
        OrientedBox obb;
        Vec3 origin;
        Vec3 extents;
    };
    const Case cases[] = {
        {"world axes: the origin is the low corner",
         {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, 0.2f, 0.009f}},
         {0.7f, 0.8f, 0.991f},
         {0.6f, 0.4f, 0.018f}},
        {"turned axes are kept in order",
         {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {2, 1, 0.5f}},
         {-0.5f, -2.0f, -1.0f},
         {4, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelBox box = panel_box_from_obb(c.obb);
        // Compared exactly, because the axes are carried over without being recomputed or
        // reordered. Reordering them would also swap which extent counts as length, width or
        // thickness.
        EXPECT_EQ(box.x_axis, c.obb.axis0);
        EXPECT_EQ(box.y_axis, c.obb.axis1);
        EXPECT_EQ(box.z_axis, c.obb.axis2);
        expect_vec(box.origin, c.origin);
        expect_vec({box.length, box.width, box.thickness}, c.extents);
        EXPECT_TRUE(box.is_valid(1e-4f));
    }
}

// An unknown number gives "?" here, whereas extent treats it as thickness.
TEST(PanelBox, AxisNames) {
    EXPECT_EQ(panel_axis_name(0), "length");
    EXPECT_EQ(panel_axis_name(1), "width");
    EXPECT_EQ(panel_axis_name(2), "thickness");
    EXPECT_EQ(panel_axis_name(3), "?");
    EXPECT_EQ(panel_axis_name(255), "?");
}

// A cut material of 0 or more here wins over the face; -1 means take the material of the face
// being cut.
TEST(PanelBox, CutMaterial) {
    Mesh mesh;
    const auto a = mesh.add_vertex({0, 0, 0});
    const auto b = mesh.add_vertex({1, 0, 0});
    const auto c = mesh.add_vertex({0, 1, 0});
    const auto face = mesh.add_triangle(a, b, c);
    ASSERT_TRUE(face.has_value());
    mesh.set_face_material(*face, 7);

    PanelOptions fixed;
    fixed.cut_material = 5;
    EXPECT_EQ(cut_material_for(mesh, *face, fixed), 5);
    // The mesh has one face, so 1000 names none. With a fixed material the face number does not
    // matter.
    EXPECT_EQ(cut_material_for(mesh, 1000, fixed), 5);

    const PanelOptions inherit;  // cut_material -1
    EXPECT_EQ(inherit.cut_material, -1);
    EXPECT_FLOAT_EQ(inherit.weld_eps, 1e-5f);
    EXPECT_EQ(cut_material_for(mesh, *face, inherit), 7);
    // When inheriting, a number past the last face falls back to material 0 instead of reading
    // outside the face list.
    EXPECT_EQ(cut_material_for(mesh, *face + 1, inherit), 0);
    EXPECT_EQ(cut_material_for(mesh, 0xFFFFFFFFu, inherit), 0);

    // A dead face still lends its material.
    ASSERT_TRUE(mesh.erase_face(*face));
    // A cut may therefore erase the old face first and still ask for its material afterwards.
    EXPECT_EQ(cut_material_for(mesh, *face, inherit), 7);
}

TEST(PanelRings, LiftPlacesEachCoordinateOnItsAxis) {
    const std::vector<Vec2> ring = {{1, 2}, {3, 4}};
    // The ring lies at width 9, its first coordinate goes to thickness and its second to length.
    // So (1, 2) becomes x = 2, y = 9, z = 1.
    const auto lifted = lift_ring(ring, kPanelWidth, 9.0f, kPanelThickness, kPanelLength);
    ASSERT_EQ(lifted.size(), 2u);
    EXPECT_EQ(lifted[0], Vec3(2, 9, 1));
    EXPECT_EQ(lifted[1], Vec3(4, 9, 3));
}

TEST(PanelRings, SideRectangleOnTheThicknessMaxFace) {
    // Arguments are the fixed axis and its level, then two axes, each with its low and high end.
    // The first of these two runs first around the rectangle, so swapping them would reverse the
    // winding.
    const auto quad =
        side_rectangle(kPanelThickness, 0.018f, kPanelLength, 0.1f, 0.5f, kPanelWidth, 0.2f, 0.3f);
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0], Vec3(0.1f, 0.2f, 0.018f));
    EXPECT_EQ(quad[1], Vec3(0.5f, 0.2f, 0.018f));
    EXPECT_EQ(quad[2], Vec3(0.5f, 0.3f, 0.018f));
    EXPECT_EQ(quad[3], Vec3(0.1f, 0.3f, 0.018f));
    // Counter-clockwise seen from +z.
    EXPECT_GT(ring_normal(quad).z, 0.0f);
}

TEST(PanelRings, RectRingCorners) {
    // A rectangle is given as low and high along the first axis, then low and high along the
    // second: here 0 to 2 and 1 to 3. The ring starts at the low corner and runs
    // counter-clockwise.
    expect_ring(rect_ring({0, 2, 1, 3}), {{0, 1}, {2, 1}, {2, 3}, {0, 3}});
}

TEST(PanelRings, NotchOnEachEdge) {
    const PanelRect outer{0, 1, 0, 1};
    struct Case {
        int edge;
        PanelRect notch;
        std::vector<Vec2> want;
    };
    // Edges count counter-clockwise from the bottom: 0 bottom, 1 right, 2 top, 3 left. The notch
    // adds four points in walking order, so on the top edge, walked right to left, the 0.6 side
    // comes before the 0.4 side.
    const Case cases[] = {
        {0,
         {0.4f, 0.6f, 0.0f, 0.2f},
         {{0, 0}, {0.4f, 0}, {0.4f, 0.2f}, {0.6f, 0.2f}, {0.6f, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {1,
         {0.8f, 1.0f, 0.3f, 0.5f},
         {{0, 0}, {1, 0}, {1, 0.3f}, {0.8f, 0.3f}, {0.8f, 0.5f}, {1, 0.5f}, {1, 1}, {0, 1}}},
        {2,
         {0.4f, 0.6f, 0.8f, 1.0f},
         {{0, 0}, {1, 0}, {1, 1}, {0.6f, 1}, {0.6f, 0.8f}, {0.4f, 0.8f}, {0.4f, 1}, {0, 1}}},
        {3,
         {0.0f, 0.1f, 0.3f, 0.7f},
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.7f}, {0.1f, 0.7f}, {0.1f, 0.3f}, {0, 0.3f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        expect_ring(notched_rect_ring(outer, c.notch, c.edge), c.want);
    }
}

TEST(PanelRings, NotchOnAnOffsetRectangleMeasuresFromItsOwnEdges) {
    // The depth is measured from the outer rectangle's edge, not from zero.
    const PanelRect outer{2, 4, 1, 3};
    expect_ring(notched_rect_ring(outer, {2.5f, 3.0f, 1.0f, 1.5f}, 0),
                {{2, 1}, {2.5f, 1}, {2.5f, 1.5f}, {3, 1.5f}, {3, 1}, {4, 1}, {4, 3}, {2, 3}});
}

TEST(PanelRings, NotchWithABadEdgeNumberIsRefusedByValidation) {
    // A bad edge number is not reported here but gives an empty ring. Lifting keeps it empty, and
    // validation then turns it into a refusal, so callers have to validate before they build.
    const auto ring = notched_rect_ring({0, 1, 0, 1}, {0.4f, 0.6f, 0.8f, 1.0f}, 4);
    EXPECT_TRUE(ring.empty());
    EXPECT_TRUE(notched_rect_ring({0, 1, 0, 1}, {0.4f, 0.6f, 0.8f, 1.0f}, -1).empty());
    const std::vector<JointRing> rings = {{lift_ring(ring, 2, 0, 0, 1), {0, 0, 1}, 0}};
    EXPECT_EQ(validate_rings(rings, 1e-5f), kRingTooFewPoints);
}

TEST(PanelRings, CornerNotchAtEachCorner) {
    const PanelRect r{0, 1, 0, 0.5f};
    struct Case {
        int corner;
        std::vector<Vec2> want;
    };
    // Corners count counter-clockwise from the low one. The cut corner is replaced by three
    // points, making six: the cut on the arriving edge, the inner point, the cut on the leaving
    // edge. At corner 2 of this 1 by 0.5 rectangle these are (1, 0.4), (0.8, 0.4) and (0.8, 0.5).
    const Case cases[] = {
        {0, {{0, 0.1f}, {0.2f, 0.1f}, {0.2f, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}}},
        {1, {{0, 0}, {0.8f, 0}, {0.8f, 0.1f}, {1, 0.1f}, {1, 0.5f}, {0, 0.5f}}},
        {2, {{0, 0}, {1, 0}, {1, 0.4f}, {0.8f, 0.4f}, {0.8f, 0.5f}, {0, 0.5f}}},
        {3, {{0, 0}, {1, 0}, {1, 0.5f}, {0.2f, 0.5f}, {0.2f, 0.4f}, {0, 0.4f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        expect_ring(corner_notched_ring(r, c.corner, 0.2f, 0.1f), c.want);
    }
    EXPECT_TRUE(corner_notched_ring(r, 4, 0.2f, 0.1f).empty());
}

TEST(PanelRings, CornerNotchOfAFlatRectangleDoesNotLeaveTheCorner) {
    // With no height the direction along v is zero, so both cut points along it stay put.
    const auto ring = corner_notched_ring({0, 1, 0, 0}, 1, 0.2f, 0.1f);
    // The ring keeps its six points although some coincide. Such repeated neighbours are closer
    // than the weld distance, so validation refuses the ring later.
    expect_ring(ring, {{0, 0}, {0.8f, 0}, {0.8f, 0}, {1, 0}, {1, 0}, {0, 0}});
}

TEST(PanelRings, FrameQuadsTileTheBorder) {
    const PanelRect outer{0, 4, 0, 3};
    const PanelRect inner{1, 3, 1, 2};
    const auto quads = frame_quads(outer, inner);
    // Each quad takes one outer edge and the matching inner edge walked backwards, so neighbours
    // share the slanted edge between an outer and an inner corner.
    expect_ring(quads[0], {{0, 0}, {4, 0}, {3, 1}, {1, 1}});
    expect_ring(quads[1], {{4, 0}, {4, 3}, {3, 2}, {3, 1}});
    expect_ring(quads[2], {{4, 3}, {0, 3}, {1, 2}, {3, 2}});
    expect_ring(quads[3], {{0, 3}, {0, 0}, {1, 1}, {1, 2}});
    // Together the quads cover the outer area minus the inner one, all wound alike.
    float area = 0.0f;
    for (const auto& q : quads) {
        const Vec3 n = ring_normal(lift_ring(q, 2, 0, 0, 1));
        EXPECT_GT(n.z, 0.0f);
        // ring_normal gives twice the area, hence the half. The quads add up to 3 + 2 + 3 + 2 =
        // 10.
        area += n.z * 0.5f;
    }
    EXPECT_FLOAT_EQ(area, 12.0f - 2.0f);
}

TEST(PanelRings, RingNormalIsTwiceTheVectorArea) {
    // Fewer than three points enclose nothing, so the result is the zero vector and not an error.
    EXPECT_EQ(ring_normal({}), Vec3());
    EXPECT_EQ(ring_normal({{0, 0, 0}, {1, 0, 0}}), Vec3());
    // Not normalised, and independent of where the ring sits.
    const Vec3 n = ring_normal({{5, 5, 1}, {7, 5, 1}, {7, 8, 1}, {5, 8, 1}});
    // The rectangle is 2 by 3, so twice its area is 12.
    expect_vec(n, {0, 0, 12});
    // Clockwise seen from +z, so the sign flips; half a unit of area gives -1.
    const Vec3 down = ring_normal({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    expect_vec(down, {0, 0, -1});
}

JointRing ring_of(std::vector<Vec3> points) {
    return {std::move(points), {0, 0, 1}, 0};
}

TEST(PanelRings, ValidationRefusals) {
    const float eps = 1e-5f;
    const JointRing good = ring_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    struct Case {
        std::string name;
        std::vector<JointRing> rings;
        // An empty message means that the rings are accepted, which is also the answer for an
        // empty list.
        std::string_view want;
    };
    // Points exactly eps apart are refused, and the edge from the last point back to the first
    // counts too: in the closing case it is 0.000005 long against 0.00001. In the last case the
    // collinear ring is reported although the one after it has too few points.
    const std::vector<Case> cases = {
        {"empty list", {}, {}},
        {"good ring", {good}, {}},
        {"two points", {ring_of({{0, 0, 0}, {1, 0, 0}})}, kRingTooFewPoints},
        {"points exactly eps apart",
         {ring_of({{0, 0, 0}, {eps, 0, 0}, {eps, 1, 0}, {0, 1, 0}})},
         kRingBelowWeld},
        {"closing edge below eps",
         {ring_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0.000005f, 0}})},
         kRingBelowWeld},
        {"collinear", {ring_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})}, kRingDegenerate},
        // Judged against the ring's own size: a 1 mm by 0.05 mm triangle is sound, a 1 m
        // sliver 1e-8 high is refused.
        {"a 1 mm triangle", {ring_of({{0, 0, 0}, {0.001f, 0, 0}, {0, 0.00005f, 0}})}, {}},
        {"a sliver one part in 1e8 high",
         {ring_of({{0, 0, 0}, {1, 0, 0}, {0.5f, 1e-8f, 0}})},
         kRingDegenerate},
        {"first failure wins",
         {good, ring_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), ring_of({{0, 0, 0}})},
         kRingDegenerate},
    };
    for (const Case& c : cases) EXPECT_EQ(validate_rings(c.rings, eps), c.want) << c.name;
}

TEST(PanelRings, ValidationPassesAPointJustOverTheTolerance) {
    const float eps = 1e-5f;
    // The very next float above eps. Together with the refused case at exactly eps, it pins the
    // limit to a single float step.
    const float over = std::nextafter(eps, 1.0f);
    EXPECT_TRUE(
        validate_rings({ring_of({{0, 0, 0}, {over, 0, 0}, {over, 1, 0}, {0, 1, 0}})}, eps).empty());
}

TEST(PanelRings, NotchStartingAtACornerIsRefused) {
    // A notch flush with the outer corner repeats that corner; the joints avoid it.
    const auto ring = notched_rect_ring({0, 1, 0, 1}, {0.0f, 0.3f, 0.0f, 0.2f}, 0);
    const std::vector<JointRing> rings = {{lift_ring(ring, 2, 0, 0, 1), {0, 0, 1}, 0}};
    // The ring begins (0, 0), (0, 0), so two neighbours are at distance 0 and the weld check
    // refuses it.
    EXPECT_EQ(validate_rings(rings, 1e-5f), kRingBelowWeld);
}

}  // namespace
}  // namespace zelkor
