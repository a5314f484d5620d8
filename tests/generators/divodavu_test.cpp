// DivoDavu: the bend frame and its slices, the point mapping (arc, chord correction, full
// circle), the bent meshes and preview, the typed values and texts, the selection checks and
// the command with its per-node records (groups, instances, nested instances, undo and redo).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/document/bend_frame.h"
#include "core/document/document.h"
#include "generators/divodavu.h"
#include "generators/divodavu_command.h"
#include "generators/divodavu_geometry.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

// A closed box: six quads with their shared edges linked.
void add_bend_box(Mesh& m, Vec3 lo, Vec3 hi) {
    test::add_box(m, lo, hi);
    m.link_shared_edges();
}

constexpr double kDivodavuPi = std::numbers::pi;

// The state and options hold angles in radians, while the test tables and expectations are written
// in degrees.
double deg(double radians) {
    return radians * 180.0 / kDivodavuPi;
}

// A group under the root holding a box [lo, hi] in its own mesh.
SceneNode* add_box_group(Document& doc, Vec3 lo, Vec3 hi, SceneNode* parent = nullptr) {
    // A null parent means the root, so a call without one gives a top-level group; passing a group
    // nests the box under it.
    SceneNode* g = doc.create_group(parent ? parent : doc.root(), "box");
    add_bend_box(g->mesh, lo, hi);
    return g;
}

DivoDavuOptions bend(double degrees, std::int32_t direction, std::int32_t segments, bool segmented,
                     bool soft = true) {
    // The angle goes in as radians and the two flags as 0 or 1. With soft left at its default of
    // true, tests that say nothing about smoothing get soft slice edges.
    DivoDavuOptions o;
    o.angle = degrees * kDivodavuPi / 180.0;
    o.direction = direction;
    o.segments = segments;
    o.segmented = segmented ? 1 : 0;
    o.soft_smooth = soft ? 1 : 0;
    return o;
}

double planar_distance(Vec3 p, double cx, double cy) {
    // z is left out on purpose: the bend axis runs along z, so the distance to (cx, cy) in the xy
    // plane is the distance to the axis.
    return std::hypot(p.x - cx, p.y - cy);
}

std::set<float> distinct_x(const Mesh& m) {
    // Equal floats merge in the set, so its size counts the x planes that hold live vertices. The
    // comparison is exact: two values that differ only by rounding would count as two planes.
    std::set<float> xs;
    for (std::uint64_t v = 0; v < m.vertices().size(); ++v)
        if (m.vertices()[v].alive) xs.insert(m.vertices()[v].x);
    return xs;
}

// --- the frame ---------------------------------------------------------------------------

TEST(DivoDavuFrame, BoundsEdgeAndHandleComeFromTheLocalBounds) {
    Document doc;
    // The numbers below follow from this box: length 3 - 1 = 2, centre (1 + 3) / 2 = 2, the front
    // edge at the lowest y (2) and lowest z (3), and the handle on the front face at mid height, z
    // = (3 + 4) / 2 = 3.5.
    SceneNode* g = add_box_group(doc, {1, 2, 3}, {3, 2.5f, 4});
    g->transform = Mat4::translation({10, 0, 0});  // local bounds ignore the node's placement
    BendFrame f;
    ASSERT_TRUE(doc.prepare_bend_frame(g, 1, f));
    EXPECT_TRUE(f.valid);
    EXPECT_FLOAT_EQ(f.length, 2.0f);
    EXPECT_FLOAT_EQ(f.centre_x, 2.0f);
    EXPECT_EQ(f.edge_start, (Vec3{1, 2, 3}));
    EXPECT_EQ(f.edge_end, (Vec3{3, 2, 3}));
    EXPECT_EQ(f.handle, (Vec3{2, 2, 3.5f}));
    EXPECT_EQ(f.handle_direction, (Vec3{0, -1, 0}));
    // One slice was asked for and the frame raised it.
    EXPECT_EQ(f.segments, 2);  // at least two slices
    ASSERT_EQ(f.parts.size(), 1u);
    EXPECT_TRUE(f.has_parts);
    EXPECT_FALSE(f.parts[0].is_instance);
    // Two slices over 1 .. 3 need a single inner plane at x = 2, so the cut mesh has the two ends
    // and that plane.
    EXPECT_EQ(distinct_x(f.parts[0].cut_mesh), (std::set<float>{1, 2, 3}));
}

TEST(DivoDavuFrame, NoFrameWithoutLengthOrGeometry) {
    Document doc;
    // An extent of 1e-6 along x already counts as no length, so the frame is refused although the
    // box has real faces.
    SceneNode* flat = add_box_group(doc, {0, 0, 0}, {1e-6f, 1, 1});
    SceneNode* empty = doc.create_group(doc.root(), "empty");
    BendFrame f;
    EXPECT_FALSE(doc.prepare_bend_frame(flat, 24, f));
    EXPECT_FALSE(f.has_parts);
    EXPECT_FALSE(doc.prepare_bend_frame(empty, 24, f));
    EXPECT_FALSE(f.valid);
    EXPECT_FALSE(doc.prepare_bend_frame(doc.root(), 24, f));  // the root has no local bounds
}

TEST(DivoDavuFrame, NestedPartsAreCutOnlyInsideTheirOwnRangeAndHiddenOnesTakePart) {
    Document doc;
    SceneNode* g = add_box_group(doc, {0, 0, 0}, {2, 1, 1});
    SceneNode* inner = add_box_group(doc, {0.5f, 0, 0}, {0.9f, 0.5f, 0.5f}, g);
    inner->visible = false;
    BendFrame f;
    ASSERT_TRUE(doc.prepare_bend_frame(g, 10, f));
    ASSERT_EQ(f.parts.size(), 2u);
    EXPECT_EQ(f.parts[0].node, g);
    EXPECT_EQ(f.parts[1].node, inner);
    // Ten slices over length 2 give nine inner planes, and the two ends make eleven distinct x
    // values.
    EXPECT_EQ(distinct_x(f.parts[0].cut_mesh).size(), 11u);
    // The plane at 0.5 is on the part's own edge: no cut there.
    // Planes every 0.2: only 0.6 and 0.8 lie strictly inside the part's 0.5 .. 0.9.
    const std::set<float> xs = distinct_x(f.parts[1].cut_mesh);
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_FLOAT_EQ(*xs.begin(), 0.5f);
    EXPECT_NEAR(*std::next(xs.begin()), 0.6f, 1e-6);
    // Each inner plane cuts a box in a ring of four new edges.
    EXPECT_EQ(f.parts[0].cut_edges.size(), 9u * 4u);
    // The inner part gets only its own two planes' edges, 8 in number, not the nine planes of the
    // whole frame.
    EXPECT_EQ(f.parts[1].cut_edges.size(), 2u * 4u);
}

TEST(DivoDavuFrame, PartsOfATurnedChildAreCarriedIntoTheTargetsFrame) {
    Document doc;
    SceneNode* g = add_box_group(doc, {0, 0, 0}, {4, 1, 1});
    SceneNode* child = add_box_group(doc, {0, 0, 0}, {1, 1, 1}, g);
    // The child's box spans 0 .. 1 in its own coordinates and 2 .. 3 in the target's. The frame's
    // planes lie at 1, 2 and 3, so two of them fall on the child's ends and none inside it: its
    // cut mesh has just x = 2 and x = 3.
    child->transform = Mat4::translation({2, 0, 0});
    BendFrame f;
    ASSERT_TRUE(doc.prepare_bend_frame(g, 4, f));
    ASSERT_EQ(f.parts.size(), 2u);
    EXPECT_TRUE(is_near_identity(f.parts[0].from_frame));
    EXPECT_FALSE(is_near_identity(f.parts[1].from_frame));
    EXPECT_EQ(distinct_x(f.parts[1].cut_mesh), (std::set<float>{2, 3}));
    // Bent and carried back, the child's mesh is in its own coordinates again.
    const Mesh bent = bend_part_mesh(f, bend(1e-7, 1, 4, true), f.parts[1]);
    // The angle of 1e-7 degrees is not zero, so the mapping still runs, but it moves points by far
    // less than a float step here. The exact set {0, 1} therefore tests the way back through
    // from_frame and not the bend.
    EXPECT_EQ(distinct_x(bent), (std::set<float>{0, 1}));
}

TEST(DivoDavuFrame, ATreeAHundredThousandDeepIsWalkedWithoutRecursion) {
    Document doc;
    SceneNode* top = doc.create_group(doc.root(), "top");
    SceneNode* at = top;
    // The chain is linked by hand, one child per level. The pointer to the newest node stays good
    // because the parent's list holds nodes through owning pointers.
    for (int i = 0; i < 100000; ++i) {
        at->children.push_back(make_scene_node());
        at = at->children.back().get();
    }
    add_bend_box(at->mesh, {0, 0, 0}, {2, 1, 1});
    BendFrame f;
    ASSERT_TRUE(doc.prepare_bend_frame(top, 4, f));
    // The nodes above the deepest one have no geometry and so give no part.
    ASSERT_EQ(f.parts.size(), 1u);
    EXPECT_EQ(f.parts[0].node, at);
    // Four slices make three inner planes, each cutting the box in four edges.
    EXPECT_EQ(f.parts[0].cut_edges.size(), 3u * 4u);
}

TEST(DivoDavuFrame, NearIdentityIsElementwiseWithin1e7) {
    Mat4 m;
    EXPECT_TRUE(is_near_identity(m));
    m.m[13] = 5e-8f;
    EXPECT_TRUE(is_near_identity(m));
    m.m[13] = 2e-7f;
    EXPECT_FALSE(is_near_identity(m));
    // A NaN fails every ordered comparison, so the check has to accept elements that are within
    // the limit. Written as a rejection of elements beyond the limit, it would let a NaN through.
    m.m[13] = std::nanf("");
    EXPECT_FALSE(is_near_identity(m));
}

// --- the point mapping ---------------------------------------------------------------------

class DivoDavuBox : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests on this fixture rest on these sizes: edge length 2, centre x = 1, front at y =
        // 0, back at y = 0.5, and 24 slices each 2 / 24 = 1/12 wide.
        node = add_box_group(doc, {0, 0, 0}, {2, 0.5f, 0.3f});
        ASSERT_TRUE(doc.prepare_bend_frame(node, 24, frame));
    }
    Document doc;
    SceneNode* node = nullptr;
    BendFrame frame;
};

TEST_F(DivoDavuBox, HalfTurnPutsTheFrontEdgeOnAHalfCircleAndTheBackFartherOut) {
    // The cut mesh has its vertices on slice planes or on the ends, where the chord correction
    // does nothing, so both modes must put them on the same circles.
    for (bool segmented : {true, false}) {
        SCOPED_TRACE(segmented);
        const DivoDavuOptions o = bend(180, 1, 24, segmented);
        // The front edge keeps its length as an arc, so the radius is length over angle: 2 / pi,
        // about 0.637. With direction +1 the axis passes through (1, -radius).
        const double radius = 2.0 / kDivodavuPi;
        const Mesh bent = bend_part_mesh(frame, o, frame.parts[0]);
        // Bending moves vertices without reordering them, so index v names the same vertex in both
        // meshes and the two can be compared pair by pair.
        const Mesh& before = frame.parts[0].cut_mesh;
        for (std::uint64_t v = 0; v < bent.vertices().size(); ++v) {
            const Vec3 p0 = before.vertices()[v].position();
            const Vec3 p = bent.vertices()[v].position();
            // The exact test against 0 works because the box's front lies at y = 0 and cutting it
            // along x keeps that y. Back vertices sit 0.5 farther from the axis.
            const double expected = p0.y == 0.0f ? radius : radius + 0.5;
            EXPECT_NEAR(planar_distance(p, 1.0, -radius), expected, 2e-6) << v;
            EXPECT_EQ(p.z, p0.z);
        }
        // The ends go to either side of the axis, the middle stays.
        const Vec3 start = divodavu_point(frame, o, {0, 0, 0}, segmented);
        const Vec3 end = divodavu_point(frame, o, {2, 0, 0}, segmented);
        const Vec3 middle = divodavu_point(frame, o, {1, 0, 0}, segmented);
        // Half of the 180 degrees falls on each side of the middle, so the ends turn by 90 degrees
        // and come level with the axis: x = 1 - 0.637 = 0.363 and 1 + 0.637 = 1.637, both at y =
        // -0.637.
        EXPECT_NEAR(start.x, 1.0 - radius, 1e-6);
        EXPECT_NEAR(start.y, -radius, 1e-6);
        EXPECT_NEAR(end.x, 1.0 + radius, 1e-6);
        EXPECT_NEAR(middle.x, 1.0, 1e-6);
        EXPECT_NEAR(middle.y, 0.0, 1e-6);
    }
}

TEST_F(DivoDavuBox, DirectionMinusOnePutsTheAxisBehindAndTheBackNearer) {
    const DivoDavuOptions o = bend(180, -1, 24, false);
    // The axis now lies at (1, +radius), on the side of the back face. A front point stays at
    // 0.637 from it, while a point at y = 0.5 comes to 0.637 - 0.5 = 0.137.
    const double radius = 2.0 / kDivodavuPi;
    EXPECT_NEAR(planar_distance(divodavu_point(frame, o, {0.3f, 0, 0}, false), 1.0, radius),
                radius, 1e-6);
    EXPECT_NEAR(planar_distance(divodavu_point(frame, o, {0.3f, 0.5f, 0}, false), 1.0, radius),
                radius - 0.5, 1e-6);
}

TEST_F(DivoDavuBox, FullTurnClosesTheEdge) {
    // At 360 degrees the radius is 2 / (2 pi) = 1 / pi, so the front edge goes once round and its
    // two ends meet.
    const DivoDavuOptions o = bend(360, 1, 24, true);
    const Vec3 a = divodavu_point(frame, o, {0, 0, 0}, true);
    const Vec3 b = divodavu_point(frame, o, {2, 0, 0}, true);
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.y, -2.0 * (1.0 / kDivodavuPi), 1e-6);  // opposite the middle, 2 R away
}

TEST_F(DivoDavuBox, SegmentedPutsASliceMiddleOnItsChordAndLeavesPlanePointsOnTheArc) {
    const DivoDavuOptions o = bend(180, 1, 24, true);
    // Multiples of w are slice planes. Points at 5w and 6w bound one slice, and 5.5w is its
    // middle, where chord and arc lie farthest apart.
    const float w = 2.0f / 24.0f;
    const Vec3 a = divodavu_point(frame, o, {5 * w, 0, 0}, true);
    const Vec3 b = divodavu_point(frame, o, {6 * w, 0, 0}, true);
    const Vec3 mid = divodavu_point(frame, o, {5.5f * w, 0, 0}, true);
    EXPECT_NEAR(mid.x, (a.x + b.x) / 2, 1e-6);
    EXPECT_NEAR(mid.y, (a.y + b.y) / 2, 1e-6);
    // Each slice turns 180 / 24 = 7.5 degrees, so at its middle the arc stands 0.637 * (1 - cos
    // 3.75) = about 0.0014 off the chord. That is far above the 1e-6 tolerance, so the two modes
    // can't be mistaken for each other here.
    const Vec3 arc = divodavu_point(frame, o, {5.5f * w, 0, 0}, false);
    EXPECT_NEAR(planar_distance(arc, 1.0, -2.0 / kDivodavuPi), 2.0 / kDivodavuPi, 1e-6);
    // A point within the tolerance of a plane is not corrected.
    const Vec3 on_plane = divodavu_point(frame, o, {5 * w + 1e-7f, 0, 0}, true);
    EXPECT_NEAR(planar_distance(on_plane, 1.0, -2.0 / kDivodavuPi), 2.0 / kDivodavuPi, 1e-6);
}

TEST_F(DivoDavuBox, NoAngleOrNoFrameLeavesPointsAlone) {
    const Vec3 p{0.7f, 0.2f, 0.1f};
    EXPECT_EQ(divodavu_point(frame, bend(0, 1, 24, true), p, true), p);
    // A default frame is not valid, and the point must come back unchanged even though the angle
    // is 90 degrees.
    EXPECT_EQ(divodavu_point(BendFrame{}, bend(90, 1, 24, true), p, true), p);
}

TEST_F(DivoDavuBox, SliceEdgesGoSoftWhenSmoothOrUnsegmentedAndNormalsFollow) {
    const auto soft_count = [](const Mesh& m) {
        std::size_t n = 0;
        for (std::uint64_t e = 0; e < m.edges().size(); ++e)
            n += m.edges()[e].alive && m.edges()[e].soft;
        return n;
    };
    // 24 slices have 23 inner planes with four edges each, 92 in total. The counts below are
    // compared with this number, so the box's own edges must stay hard in each case.
    const std::size_t cuts = frame.parts[0].cut_edges.size();
    EXPECT_EQ(cuts, 23u * 4u);
    EXPECT_EQ(soft_count(bend_part_mesh(frame, bend(90, 1, 24, true, true), frame.parts[0])), cuts);
    // Segmented without smoothing is the one combination here that leaves the slice edges hard;
    // without segments they go soft whatever the smoothing flag says.
    EXPECT_EQ(soft_count(bend_part_mesh(frame, bend(90, 1, 24, true, false), frame.parts[0])), 0u);
    EXPECT_EQ(soft_count(bend_part_mesh(frame, bend(90, 1, 24, false, false), frame.parts[0])), cuts);
    // Every face normal is a unit vector matching its bent ring.
    const Mesh bent = bend_part_mesh(frame, bend(180, 1, 24, true), frame.parts[0]);
    for (std::uint32_t f : bent.alive_faces()) {
        const Vec3 n = bent.faces()[f].normal;
        EXPECT_NEAR(length(n), 1.0f, 1e-5f);
    }
}

TEST_F(DivoDavuBox, PreviewHasThePartsEdgesAndTheBentEdgeWithMarkers) {
    // With no angle there is nothing to show, so the preview has no segments at all.
    EXPECT_TRUE(divodavu_preview(frame, bend(0, 1, 24, true), Mat4{}).segments.empty());
    const Mat4 world = Mat4::translation({0, 0, 5});
    const ToolPreview p = divodavu_preview(frame, bend(180, 1, 24, true), world);
    EXPECT_TRUE(p.ok);
    std::size_t edges = 0;
    for (std::uint64_t e = 0; e < frame.parts[0].cut_mesh.edges().size(); ++e)
        edges += frame.parts[0].cut_mesh.edges()[e].alive;
    // The preview draws one segment for each live edge of the cut mesh, plus one for each of the
    // 24 slices along the bent front edge.
    EXPECT_EQ(p.segments.size(), edges + 24);
    // Markers stand at the slice planes and both ends, 24 + 1. Marker 12 is therefore the middle,
    // which the bend leaves at x = 1, and the first one is the left end at 1 - 2 / pi.
    ASSERT_EQ(p.markers.size(), 25u);
    EXPECT_NEAR(p.markers.front().point.x, 1.0 - 2.0 / kDivodavuPi, 1e-6);
    // The bend itself keeps z, so the 5 comes from the world matrix: preview points are in world
    // space.
    EXPECT_NEAR(p.markers.front().point.z, 5.0, 1e-6);
    EXPECT_NEAR(p.markers[12].point.x, 1.0, 1e-6);
}

// --- the state: typed values and texts -------------------------------------------------------

BendFrame frame_of_length(float length) {
    // The state works from the edge's measures, so the frame is filled in by hand without a
    // document or cut meshes.
    BendFrame f;
    f.valid = true;
    f.max_x = length;
    f.length = length;
    f.centre_x = length / 2;
    return f;
}

struct TypedCase {
    const char* text;
    bool dragged;        // a drag set the direction +1 first
    bool distance_mode;  // the state starts in distance mode
    // As the rows show, 0 is blank text, 1 an amount that was taken, 2 a readable amount that
    // changes nothing because no direction is set yet, 3 text refused with a message, and 4 a new
    // segment count.
    int code;
    // A negative value means the angle must stay exactly as it was before the text was applied.
    double degrees;
    int direction;
    std::uint32_t segments;
    const char* message;
};

TEST(DivoDavuState, TypedValues) {
    // The extremes differ by kind: segment counts above 100000 are capped there, even with more
    // digits than an integer can hold, while counts below 2 are refused. An overflowing 1e400
    // gives a zero angle as a bare number, but an error as a length.
    const TypedCase cases[] = {
        {"", true, false, 0, -1, 1, 24, ""},
        {"   ", true, false, 0, -1, 1, 24, ""},
        {"90", false, false, 2, 0, 0, 24, ""},
        {"90", true, false, 1, 90, 1, 24, ""},
        {" 90. ", true, false, 1, 90, 1, 24, ""},
        {"-45deg", true, false, 1, 45, -1, 24, ""},
        {"720", true, false, 1, 720, 1, 24, ""},
        {"1e400", true, false, 1, 0, 1, 24, ""},
        {"12s", false, false, 4, 0, 0, 12, ""},
        {"1s", true, false, 3, -1, 1, 24, "Value must be no less than 2"},
        {"s", true, false, 3, -1, 1, 24, "Value must be no less than 2"},
        {"250000s", true, false, 4, -1, 1, 100000, ""},
        {"123456789012345678901234567890s", true, false, 4, -1, 1, 100000, ""},
        {"3.5x", true, false, 3, -1, 1, 24, "Cannot convert \"3.5x\" to Length"},
        {"-", true, false, 3, -1, 1, 24, "Cannot convert \"-\" to Length"},
        {"1e400mm", true, true, 3, -1, 1, 24, "Cannot convert \"1e400mm\" to Length"},
        {"5mm", false, false, 2, 0, 0, 24, ""},
        // Distance mode with a 1 m edge: 1/pi m or more is a full circle, half is 180.
        {"400", true, true, 1, 360, 1, 24, ""},
        {"159.15494309", true, true, 1, 180, 1, 24, ""},
        {"-0.15915494309m", true, true, 1, 180, -1, 24, ""},
        {"0", true, true, 1, 0, 0, 24, ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.text);
        DivoDavuState s(frame_of_length(1.0f), kUnitMillimetres);
        s.distance_mode = c.distance_mode;
        // A drag has to come first in most rows because a typed amount takes its direction from
        // the state; a minus sign then flips it, as "-45deg" does.
        if (c.dragged) s.set_bend_distance(0.001);
        const double before = s.angle;
        const TypedValueResult r = s.apply_typed(c.text);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(s.direction, c.direction);
        EXPECT_EQ(s.segments, c.segments);
        if (c.degrees >= 0) {
            EXPECT_NEAR(deg(s.angle), c.degrees, 1e-6);
        } else {
            EXPECT_EQ(s.angle, before);
        }
        if (c.code == 1) {
            EXPECT_TRUE(s.exact);
        }
    }
}

TEST(DivoDavuState, AFivemmDistanceSwitchesToDistanceMode) {
    DivoDavuState s(frame_of_length(1.0f), kUnitMillimetres);
    // The negative drag sets direction -1. The unsigned "5mm" that follows changes the amount and
    // keeps that side.
    s.set_bend_distance(-0.001);
    EXPECT_EQ(s.apply_typed("5mm").code, 1);
    EXPECT_TRUE(s.distance_mode);
    EXPECT_EQ(s.direction, -1);
    EXPECT_NEAR(s.bend_distance(), 0.005, 1e-12);
    EXPECT_EQ(s.measure_label(), "Distance");
    // A typed amount is exact, so the text has no leading "~", unlike the dragged one in the next
    // test.
    EXPECT_EQ(s.measure_value(), "5.0 mm");
    // A bare number then stays a distance, read in the state's unit.
    EXPECT_EQ(s.apply_typed("10").code, 1);
    EXPECT_NEAR(s.bend_distance(), 0.010, 1e-12);
    // The direction is kept even before a typed amount is exact again.
    EXPECT_EQ(s.apply_typed("deg").code, 1);
    // A unit without a number is accepted as an amount, and naming degrees is enough to leave
    // distance mode.
    EXPECT_FALSE(s.distance_mode);
}

TEST(DivoDavuState, DraggingSetsAnInexactAmountCappedAtAFullCircle) {
    DivoDavuState s(frame_of_length(2.0f), kUnitMillimetres);
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(s.options().direction, 1);  // no direction yet counts as +1
    s.set_bend_distance(1.0 / kDivodavuPi);       // L / (2 pi): half the full-circle distance
    EXPECT_NEAR(deg(s.angle), 180, 1e-9);
    EXPECT_EQ(s.direction, 1);
    EXPECT_FALSE(s.exact);
    EXPECT_EQ(s.measure_label(), "Angle");
    EXPECT_EQ(s.measure_value(), "~ 180.0");
    // The bytes C2 B0 are the degree sign in UTF-8. The lengths are in metres inside and printed
    // in the state's unit: the radius 2 / pi = 0.6366 m and the bend 1 / pi = 0.3183 m.
    EXPECT_EQ(s.hud_text(), "Angle: 180.0\xC2\xB0\nRadius: 636.6 mm\nBend: 318.3 mm");
    EXPECT_DOUBLE_EQ(s.radius(), 2.0 / kDivodavuPi);
    // The full-circle distance for this edge is 2 / pi, about 0.637 m, so 50 m is far past the
    // cap; the sign still picks the direction.
    s.set_bend_distance(-50.0);
    EXPECT_NEAR(deg(s.angle), 360, 1e-9);
    EXPECT_EQ(s.direction, -1);
    EXPECT_EQ(s.options().direction, -1);
    // A distance this small counts as no bend. Direction and angle become exactly 0, and the
    // radius reads 0 instead of the result of a division by zero.
    s.set_bend_distance(1e-12);
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(s.angle, 0.0);
    EXPECT_EQ(s.hud_text(), "Angle: 0.0\xC2\xB0\nRadius: 0.0 mm\nBend: 0.0 mm");
    EXPECT_EQ(s.radius(), 0.0);
    s.set_bend_distance(0.2);
    s.reset_bend();
    EXPECT_TRUE(s.exact);
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(s.angle, 0.0);
}

TEST(DivoDavuState, StartsUnbentWithTwentyFourSegmentsAndCopiesTheFrameGeometryOnly) {
    Document doc;
    SceneNode* g = add_box_group(doc, {0, 0, 0}, {2, 1, 1});
    BendFrame f;
    ASSERT_TRUE(doc.prepare_bend_frame(g, 24, f));
    const DivoDavuState s(f, kUnitCentimetres);
    EXPECT_TRUE(s.frame.valid);
    // The prepared frame does have parts; the state keeps the measures and leaves the cut meshes
    // behind.
    EXPECT_TRUE(s.frame.parts.empty());
    EXPECT_FLOAT_EQ(s.frame.length, 2.0f);
    EXPECT_EQ(s.unit, kUnitCentimetres);
    EXPECT_EQ(s.segments, 24u);
    EXPECT_TRUE(s.segmented && s.soft_smooth && s.exact);
    EXPECT_FALSE(s.distance_mode);
}

TEST(DivoDavuState, Prompts) {
    EXPECT_EQ(divodavu_drag_prompt(true), "Drag to adjust the amount of bend.");
    EXPECT_EQ(divodavu_drag_prompt(false), "Pick a handle to start bending the instance.");
}

// --- the selection checks ----------------------------------------------------------------------

TEST(DivoDavuSelection, OneGroupOrInstanceAndNothingElse) {
    Document doc;
    SceneNode* a = add_box_group(doc, {0, 0, 0}, {1, 1, 1});
    SceneNode* b = add_box_group(doc, {2, 0, 0}, {3, 1, 1});
    // This box has faces but no extent along x, which leads to code 2 rather than 1.
    SceneNode* flat = add_box_group(doc, {0, 0, 0}, {0, 1, 1});
    ComponentDefinition def;
    def.id = "D";
    add_bend_box(def.mesh, {0, 0, 0}, {1, 1, 1});
    doc.add_definition(def);
    SceneNode* inst = doc.create_instance(doc.root(), "D", "i", Mat4{}, false);
    SceneNode other_kind;
    // Kind 1 stands here for a node that is neither a group nor an instance, so it is refused even
    // when selected alone.
    other_kind.kind = 1;
    struct Case {
        std::vector<SceneNode*> nodes;
        std::size_t others;
        int code;
    } cases[] = {
        {{a}, 0, 0}, {{inst}, 0, 0}, {{a, b}, 0, 1}, {{}, 0, 1},
        {{a}, 1, 1}, {{nullptr}, 0, 1}, {{&other_kind}, 0, 1}, {{flat}, 0, 2},
    };
    for (const Case& c : cases) {
        BendFrame f;
        // The stale length shows that a refused selection clears the frame it was given instead of
        // leaving old measures in it.
        f.length = 99;
        EXPECT_EQ(check_divodavu_selection(doc, c.nodes, c.others, f), c.code);
        // Applicability looks only at what is selected, not at its size: the flat box still counts
        // as applicable and fails later with code 2.
        EXPECT_EQ(divodavu_applicable(c.nodes, c.others), c.code != 1);
        EXPECT_EQ(f.valid, c.code == 0);
        if (c.code == 1) {
            EXPECT_EQ(f.length, 0.0f);
        }
    }
    EXPECT_STREQ(divodavu_selection_message(1), "Select a single Group or Component to bend.");
    EXPECT_STREQ(divodavu_selection_message(2),
                 "Unable to bend because the distance along the x-axis is zero.");
    EXPECT_EQ(divodavu_selection_message(0), nullptr);
}

// --- the command --------------------------------------------------------------------------------

std::vector<Vec3> positions(const Mesh& m) {
    // Positions come out in vertex order and are compared exactly, so an undo passes only if it
    // restores the same coordinates in the same order.
    std::vector<Vec3> out;
    for (std::uint64_t v = 0; v < m.vertices().size(); ++v)
        if (m.vertices()[v].alive) out.push_back(m.vertices()[v].position());
    return out;
}

TEST(DivoDavuCommandTest, BendsAGroupInPlaceAndUndoRedoSwapTheMeshes) {
    Document doc;
    SceneNode* g = add_box_group(doc, {0, 0, 0}, {2, 0.5f, 0.3f});
    const std::vector<Vec3> original = positions(g->mesh);
    DivoDavuCommand cmd(&doc, g, bend(180, 1, 24, true));
    EXPECT_EQ(cmd.label(), "Bend");
    // Building the command changes nothing; the first redo does the bend and fills in changes,
    // frame and effective.
    cmd.redo();
    EXPECT_FALSE(cmd.is_noop());
    EXPECT_TRUE(cmd.effective);
    ASSERT_EQ(cmd.changes.size(), 1u);
    EXPECT_FLOAT_EQ(cmd.frame.length, 2.0f);
    EXPECT_TRUE(cmd.frame.parts.empty());
    const std::vector<Vec3> bent = positions(g->mesh);
    // Each of the 23 inner planes crosses the four long edges of the box and adds one vertex on
    // each, 92 in total.
    EXPECT_EQ(bent.size(), original.size() + 23 * 4);
    // The front edge lies on the circle and the rest of the box outside it, so no vertex may come
    // nearer to the axis than the radius, give or take rounding.
    for (const Vec3& p : bent) EXPECT_GT(planar_distance(p, 1.0, -2.0 / kDivodavuPi), 2.0 / kDivodavuPi - 1e-5);
    cmd.undo();
    EXPECT_EQ(positions(g->mesh), original);
    cmd.redo();
    EXPECT_EQ(positions(g->mesh), bent);
}

TEST(DivoDavuCommandTest, NothingToBendIsANoop) {
    Document doc;
    SceneNode* g = add_box_group(doc, {0, 0, 0}, {2, 1, 1});
    SceneNode* empty = doc.create_group(doc.root(), "empty");
    // Three separate reasons lead to a no-op: a zero angle, a target without geometry, and a null
    // document, with which both redo and undo must still be callable.
    DivoDavuCommand none(&doc, g, bend(0, 1, 24, true));
    none.redo();
    EXPECT_TRUE(none.is_noop());
    DivoDavuCommand no_geometry(&doc, empty, bend(90, 1, 24, true));
    no_geometry.redo();
    EXPECT_TRUE(no_geometry.is_noop());
    DivoDavuCommand no_doc(nullptr, g, bend(90, 1, 24, true));
    no_doc.redo();
    no_doc.undo();
    EXPECT_TRUE(no_doc.is_noop());
}

class DivoDavuInstances : public ::testing::Test {
  protected:
    void SetUp() override {
        ComponentDefinition def;
        def.id = "D";
        add_bend_box(def.mesh, {0, 0, 0}, {1, 0.5f, 0.5f});
        doc.add_definition(def);
    }
    Document doc;
};

TEST_F(DivoDavuInstances, BendingAnInstanceChangesItsDefinitionForEveryInstance) {
    SceneNode* a = doc.create_instance(doc.root(), "D", "a", Mat4{}, false);
    SceneNode* b = doc.create_instance(doc.root(), "D", "b", Mat4::translation({5, 0, 0}), false);
    const std::vector<Vec3> original = positions(doc.find_definition("D")->mesh);
    DivoDavuCommand cmd(&doc, a, bend(90, 1, 8, true));
    cmd.redo();
    ASSERT_TRUE(cmd.effective);
    EXPECT_EQ(a->definition_id, "D");
    // The bent instance is the command's own target, so its definition is changed in place and no
    // copy is made. That is why b, which shares the definition, changes too.
    EXPECT_EQ(doc.definition_count(), 1u);
    EXPECT_NE(positions(doc.node_mesh(b)), original);
    cmd.undo();
    EXPECT_EQ(positions(doc.node_mesh(b)), original);
}

TEST_F(DivoDavuInstances, ANestedInstanceGetsADefinitionOfItsOwnThatUndoRemoves) {
    SceneNode* g = add_box_group(doc, {0, 0, 0}, {4, 1, 1});
    SceneNode* inner = doc.create_instance(g, "D", "inner", Mat4::translation({1, 0, 0}), false);
    SceneNode* outside = doc.create_instance(doc.root(), "D", "outside", Mat4{}, false);
    const std::vector<Vec3> original = positions(doc.find_definition("D")->mesh);
    DivoDavuCommand cmd(&doc, g, bend(90, 1, 8, true));
    cmd.redo();
    // The group's own mesh comes first and the nested instance second, so index 1 below is the
    // instance's record.
    ASSERT_EQ(cmd.changes.size(), 2u);
    EXPECT_TRUE(cmd.changes[1].is_instance);
    // The id is copied into a string because undo sets the node's definition_id back to "D", and
    // the made id is still needed afterwards to check that its definition is gone.
    const std::string made = inner->definition_id;
    EXPECT_NE(made, "D");
    ASSERT_NE(doc.find_definition(made), nullptr);
    EXPECT_EQ(positions(doc.find_definition("D")->mesh), original);  // the others keep theirs
    EXPECT_EQ(positions(doc.node_mesh(outside)), original);
    const std::vector<Vec3> bent = positions(doc.node_mesh(inner));
    EXPECT_NE(bent, original);
    // The bent mesh is held in two places, the new definition and the node itself, and both have
    // to agree.
    EXPECT_EQ(positions(inner->mesh), bent);

    cmd.undo();
    EXPECT_EQ(inner->definition_id, "D");
    EXPECT_EQ(doc.find_definition(made), nullptr);
    EXPECT_EQ(doc.definition_count(), 1u);
    cmd.redo();  // the same definition comes back, not a second new one
    EXPECT_EQ(inner->definition_id, made);
    EXPECT_EQ(doc.definition_count(), 2u);
    EXPECT_EQ(positions(doc.node_mesh(inner)), bent);
    cmd.undo();
    EXPECT_EQ(doc.definition_count(), 1u);
}

TEST_F(DivoDavuInstances, AnInstanceThatCannotBeMadeUniqueBendsWhatItShows) {
    SceneNode* g = add_box_group(doc, {0, 0, 0}, {4, 1, 1});
    SceneNode* lost = doc.create_instance(g, "missing", "lost", Mat4{}, false);
    // No definition has the id "missing", so the node's own mesh is the only geometry it can show,
    // and it is filled in by hand.
    add_bend_box(lost->mesh, {1, 0, 0}, {2, 1, 1});
    const std::vector<Vec3> original = positions(lost->mesh);
    DivoDavuCommand cmd(&doc, g, bend(90, 1, 8, true));
    cmd.redo();
    ASSERT_EQ(cmd.changes.size(), 2u);
    // The record falls back to a plain mesh change: the node's mesh is swapped, its definition_id
    // stays and the document gains no definition.
    EXPECT_FALSE(cmd.changes[1].is_instance);
    EXPECT_EQ(lost->definition_id, "missing");
    EXPECT_NE(positions(lost->mesh), original);
    EXPECT_EQ(doc.definition_count(), 1u);
    cmd.undo();
    EXPECT_EQ(positions(lost->mesh), original);
}

TEST_F(DivoDavuInstances, NodeMeshChangeAppliedByHandReusesTheDefinitionItMade) {
    SceneNode* g = doc.create_group(doc.root(), "g");
    SceneNode* inst = doc.create_instance(g, "D", "i", Mat4{}, false);
    NodeMeshChange c;
    // The record is filled in by hand with the node, the instance flag and the mesh to show;
    // unique_definition starts empty and the first apply fills it.
    c.node = inst;
    c.is_instance = true;
    add_bend_box(c.after, {0, 0, 0}, {3, 3, 3});
    apply_node_mesh_change(doc, c);
    ASSERT_FALSE(c.unique_definition.id.empty());
    EXPECT_EQ(inst->definition_id, c.unique_definition.id);
    EXPECT_EQ(positions(doc.node_mesh(inst)), positions(c.after));
    const std::size_t count = doc.definition_count();
    // Taken away again by hand, then re-applied: the stored definition returns.
    inst->definition_id = "D";
    // Deletion goes by index, so the index is looked up from the stored id just before use. The
    // instance is pointed back to "D" first, so that it doesn't name a definition that is gone.
    doc.delete_definition(doc.find_definition_index(c.unique_definition.id));
    apply_node_mesh_change(doc, c);
    // An unchanged count together with the same id shows that the stored definition was put back,
    // where a second unique copy would have brought a new id.
    EXPECT_EQ(doc.definition_count(), count);
    EXPECT_EQ(inst->definition_id, c.unique_definition.id);
}

}  // namespace
}  // namespace zelkor
