// The selection box (cached until the selection or the model changes) and the
// Scale tool's grips: geometry, the grip under the cursor, factors along a ray,
// texts, and the reading of typed scale values.
#include "app/toolsets/scale_grips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/selection/screen_picking.h"
#include "app/selection/selection_bounds.h"
#include "app/services/ui_scale.h"
#include "app/view/view_frame.h"
#include "core/commands/node_properties.h"
#include "core/foundation/decimal.h"
#include "core/mesh/mesh.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

// A fixture without a window: it owns an AppState, and guard_ makes that state the one the free
// functions read, since calls such as selection_bounds and world_to_screen take no state argument.
// Tests change state_ directly and then ask those functions.
class Grips : public ::testing::Test {
  protected:
    // The bounds cache, the grip drag, the decimal mark and the UI scale are global and outlive a
    // test, so each test starts by resetting them. The camera stands 20 m out on -y with z up and
    // looks at the origin: x runs to the right and z upwards in the 800 by 600 view.
    Grips() : guard_(state_) {
        reset_selection_bounds_cache();
        scale_grip_drag() = ScaleGripDrag{};
        set_decimal_mark(kDecimalPoint);
        g_ui_scale = 1.0f;
        state_.view_width = 800;
        state_.view_height = 600;
        state_.view_camera.eye = {0, -20, 0};
        state_.view_camera.target = {0, 0, 0};
        state_.view_camera.up = {0, 0, 1};
        state_.view_camera.fov = 40.0f;
        state_.view_camera.ortho = false;
    }
    // This body runs before guard_ and state_ are destroyed, so the globals are reset while the
    // state they may refer to still exists. Texts and TypedScaleValues switch to the decimal
    // comma, which must not reach the next test.
    ~Grips() override {
        reset_selection_bounds_cache();
        scale_grip_drag() = ScaleGripDrag{};
        set_decimal_mark(kDecimalPoint);
    }
    SceneNode* box_group(Vec3 lo, Vec3 hi) {
        SceneNode* g = state_.document.create_group(state_.document.root(), "Box");
        test::add_box(g->mesh, lo, hi);
        return g;
    }
    // Rounds to a whole pixel, as a mouse position is. A point read back from the result can be
    // off by up to half a pixel, so factors computed from it need a loose tolerance.
    std::array<int, 2> pixel(Vec3 p) {
        float x = 0, y = 0;
        EXPECT_TRUE(world_to_screen(p, x, y));
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
    AppState state_;
    // Must stay declared after state_: members are built in order and destroyed in reverse, so the
    // guard never refers to a state that is gone.
    ScopedAppState guard_;
};

// --- the selection box --------------------------------------------------------------------

TEST_F(Grips, NothingSelectedLeavesTheBoxAlone) {
    Aabb box;
    box.min = {7, 7, 7};
    Mat4 frame = Mat4::translation({1, 1, 1});
    // Only a non-null marker to show that the call resets the pointer; it must never be
    // dereferenced. With nothing selected the box keeps its old value, but frame and node are
    // still cleared.
    SceneNode* node = reinterpret_cast<SceneNode*>(&state_);
    EXPECT_FALSE(selection_bounds(box, &frame, &node));
    EXPECT_EQ(box.min, (Vec3{7, 7, 7}));
    EXPECT_EQ(frame, Mat4{});
    EXPECT_EQ(node, nullptr);
}

TEST_F(Grips, OneGroupGivesItsOwnBoxAndTransformAndTurnsWithIt) {
    SceneNode* g = box_group({0, 0, 0}, {2, 1, 1});
    // The group is shifted and then turned about the origin, so its frame is more than a turn. The
    // box below still reads 0..2, 0..1, 0..1 because it is measured in the group's own
    // coordinates; the placement is found in frame alone.
    g->transform = Mat4::rotation_z(0.5f) * Mat4::translation({3, 0, 0});
    state_.node_selection = {g};
    Aabb box;
    Mat4 frame;
    SceneNode* node = nullptr;
    ASSERT_TRUE(selection_bounds(box, &frame, &node));
    EXPECT_EQ(box.min, (Vec3{0, 0, 0}));
    EXPECT_EQ(box.max, (Vec3{2, 1, 1}));
    EXPECT_EQ(frame, g->transform);
    EXPECT_EQ(node, g);
    // Moving the group by a command changes the next answer although the selection is the same.
    const std::uint64_t before = selection_bounds_computations();
    // The ASSERT above already filled the cache, so this call must be answered from it and leave
    // the counter as it was.
    selection_bounds(box, &frame);
    EXPECT_EQ(selection_bounds_computations(), before);  // a hit
    const Mat4 moved = Mat4::translation({0, 5, 0}) * g->transform;
    // The selection list stays the same, so only the executed command can make the cached box
    // stale. Exactly one further computation is expected, and it must give the new transform.
    state_.history.execute(std::make_unique<SetNodeTransformCommand>(&state_.document, g, moved));
    ASSERT_TRUE(selection_bounds(box, &frame));
    EXPECT_EQ(frame, moved);
    EXPECT_EQ(selection_bounds_computations(), before + 1);
}

TEST_F(Grips, AGroupAndAFaceOrTwoGroupsGiveTheAxisAlignedUnion) {
    SceneNode* a = box_group({0, 0, 0}, {1, 1, 1});
    a->transform = Mat4::translation({10, 0, 0});
    SceneNode* b = box_group({0, 0, 0}, {1, 1, 1});
    b->transform = Mat4::translation({0, 0, 5});
    const std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {-2, -2, -2}, {-1, -1, -1});
    state_.node_selection = {a};
    // With a face in the selection there is no single group whose axes could be used, so the frame
    // falls back to identity and node to null. The face gives the minimum (-2, -2, -2), the group
    // shifted to x = 10..11 gives the maximum (11, 1, 1).
    state_.selected_faces = {faces[0]};  // the bottom at z = -2
    Aabb box;
    Mat4 frame = Mat4::translation({1, 2, 3});
    SceneNode* node = a;
    ASSERT_TRUE(selection_bounds(box, &frame, &node));
    EXPECT_EQ(box.min, (Vec3{-2, -2, -2}));
    EXPECT_EQ(box.max, (Vec3{11, 1, 1}));
    EXPECT_EQ(frame, Mat4{});
    EXPECT_EQ(node, nullptr);
    state_.selected_faces.clear();
    // The null entry must be skipped without spoiling the union. Maximum x = 11 comes from a, and
    // maximum z = 5 + 1 = 6 from b.
    state_.node_selection = {a, nullptr, b};
    ASSERT_TRUE(selection_bounds(box));
    EXPECT_EQ(box.min, (Vec3{0, 0, 0}));
    EXPECT_EQ(box.max, (Vec3{11, 1, 6}));
}

TEST_F(Grips, ElementBoxTakesEdgeEndsLiveVerticesAndCurvePoints) {
    Mesh& m = *state_.root_mesh;
    const auto v0 = m.add_vertex({0, 0, 0});
    const auto v1 = m.add_vertex({1, 2, 0});
    // Placed far outside on purpose: if a dead vertex were counted, the box would reach 50 on each
    // axis.
    const auto dead = m.add_vertex({50, 50, 50});
    m.vertices().write(dead).alive = 0;
    const auto v2 = m.add_vertex({0.5f, 0.5f, 0});
    ASSERT_TRUE(m.add_triangle(v0, v1, v2));
    std::uint32_t e = 0;
    // Looks up the index of the edge between v0 and v1, whichever way round its ends are stored.
    // The ASSERT_LT ends the search with a failure if no such edge exists.
    for (std::uint32_t a = 0, b = 0;; ++e) {
        ASSERT_LT(e, m.edges().size());
        if (m.edge_endpoints(e, a, b) && std::min(a, b) == std::min(v0, v1) && std::max(a, b) == std::max(v0, v1))
            break;
    }
    const auto c = m.add_curve({{-3, 0, 0}, {0, 0, 4}}, false);
    state_.selected_edges = {e};
    // Neither id may add anything: the first vertex is dead, the second index is far past the end
    // of the vertex list. The ids expected below are therefore just the two ends of the selected
    // edge.
    state_.selected_vertices = {dead, 1000000};
    state_.selected_curve_ids = {c};
    EXPECT_EQ(selected_edge_and_vertex_ids(), (std::vector<std::uint32_t>{v0, v1}));
    Aabb box;
    ASSERT_TRUE(element_selection_bounds(box));
    EXPECT_EQ(box.min, (Vec3{-3, 0, 0}));
    // x = 1 and y = 2 come from the edge end v1, z = 4 from the second curve point. The minimum x
    // = -3 comes from the first curve point.
    EXPECT_EQ(box.max, (Vec3{1, 2, 4}));
}

TEST_F(Grips, InARotatedOpenGroupTheBoxIsInTheGroupsFrame) {
    SceneNode* outer = box_group({0, 0, 0}, {1, 1, 1});
    // Local (x, y) lands at world (-y, x + 5), so in world axes the two children would span x
    // -2..0 and y 5..9. The expected 0..4 by 0..2 can only come from the open group's frame.
    outer->transform = Mat4::rotation_z(static_cast<float>(M_PI / 2)) * Mat4::translation({5, 0, 0});
    SceneNode* a = state_.document.create_group(outer, "A");
    test::add_box(a->mesh, {0, 0, 0}, {1, 1, 1});
    SceneNode* b = state_.document.create_group(outer, "B");
    test::add_box(b->mesh, {3, 0, 0}, {4, 2, 1});
    state_.open_node = outer;
    state_.node_selection = {a, b};
    // The scope has to stay alive across the selection_bounds call below; the box is expected in
    // the open group's coordinates while it is active.
    ViewCameraScope scope;
    ASSERT_TRUE(scope.active());
    Aabb box;
    ASSERT_TRUE(selection_bounds(box));
    EXPECT_NEAR(box.min.x, 0, 1e-5f);
    EXPECT_NEAR(box.min.y, 0, 1e-5f);
    EXPECT_NEAR(box.max.x, 4, 1e-5f);
    EXPECT_NEAR(box.max.y, 2, 1e-5f);
}

// --- grips --------------------------------------------------------------------------------

TEST_F(Grips, GripGeometryKindsAndAnchors) {
    // Three different extents, so that a mix-up of axes shows in the results. Grips 0 to 7 are the
    // corners, 8 to 19 the edge middles and 20 to 25 the face centres.
    const Vec3 lo{0, 0, 0}, hi{4, 2, 6};
    EXPECT_EQ(scale_grip_position(lo, hi, 7), hi);
    EXPECT_EQ(scale_grip_position(lo, hi, 13), (Vec3{4, 1, 0}));
    EXPECT_EQ(scale_grip_position(lo, hi, 25), (Vec3{2, 1, 6}));
    EXPECT_EQ(scale_grip_position(lo, hi, 26), (Vec3{2, 1, 3}));  // past the table: the centre
    EXPECT_EQ(scale_anchor(lo, hi, 1, false), (Vec3{0, 2, 6}));
    // The anchor mirrors the grip on the axes where it sits on a side and keeps the middle
    // elsewhere: grip 13 at (4, 1, 0) gives (0, 1, 6). Scaling about the centre, or a number that
    // is no grip, gives the box centre.
    EXPECT_EQ(scale_anchor(lo, hi, 13, false), (Vec3{0, 1, 6}));
    EXPECT_EQ(scale_anchor(lo, hi, 13, true), (Vec3{2, 1, 3}));
    EXPECT_EQ(scale_anchor(lo, hi, 99, false), (Vec3{2, 1, 3}));
    struct Case {
        std::int32_t grip;
        bool toggle;
        bool uniform;
        // A bit mask: 1 is x, 2 is y, 4 is z, so 5 means x and z.
        std::uint32_t axes;
    };
    // The toggle reverses a grip's default. A corner is uniform until toggled and keeps all three
    // axes either way; an edge or face grip scales its own axes until toggled, then all three.
    // Numbers outside the table have no axes and are never uniform.
    for (const Case& c : std::vector<Case>{{0, false, true, 7},
                                           {0, true, false, 7},
                                           {13, false, false, 5},
                                           {13, true, true, 7},
                                           {24, false, false, 4},
                                           {24, true, true, 7},
                                           {26, false, false, 0},
                                           {-1, true, false, 0}})
        EXPECT_TRUE(grip_is_uniform(c.grip, c.toggle) == c.uniform &&
                    grip_scaled_axes(c.grip, c.toggle, lo, hi) == c.axes)
            << c.grip << " " << c.toggle;
    // A flat box: the flat axis is not scaled.
    EXPECT_EQ(grip_scaled_axes(13, false, lo, {4, 2, 0}), 1u);
    // The only axis of this face grip is the flat one, so nothing is left to scale.
    EXPECT_EQ(grip_scaled_axes(24, false, lo, {4, 2, 0}), 0u);
    // In order: the uniform factor, the factors for x, y and z, and ok. All differ, so the vectors
    // below show which one was taken; axes the grip does not scale get 1.
    const ScaleFactors f{2.0f, 3.0f, 4.0f, 5.0f, true};
    EXPECT_EQ(grip_scale_vector(0, f, false), (Vec3{2, 2, 2}));
    EXPECT_EQ(grip_scale_vector(0, f, true), (Vec3{3, 4, 5}));
    EXPECT_EQ(grip_scale_vector(13, f, false), (Vec3{3, 1, 5}));
    EXPECT_EQ(grip_scale_vector(27, f, false), (Vec3{1, 1, 1}));
}

TEST_F(Grips, Texts) {
    const Vec3 lo{0, 0, 0}, hi{4, 2, 6};
    EXPECT_EQ(scale_grip_label(13, false, false, lo, hi), "Red/Blue Scale about Opposite Point");
    EXPECT_EQ(scale_grip_label(0, false, true, lo, hi), "Uniform Scale about Center");
    EXPECT_EQ(scale_grip_label(0, true, false, lo, hi), "Red/Green/Blue Scale about Opposite Point");
    // A grip left without an axis to scale has no name.
    EXPECT_EQ(scale_grip_label(24, false, false, lo, {4, 2, 0}), "");
    EXPECT_EQ(axis_colour_names(6, ", "), "Green, Blue");
    EXPECT_EQ(scale_box_label(13, false, lo, hi), "Red, Blue Scale");
    EXPECT_EQ(scale_box_label(0, false, lo, hi), "Scale");
    // The 9.0 for y must not show up, because grip 13 scales only x and z. A uniform grip, as in
    // the next check, shows the single uniform factor instead.
    EXPECT_EQ(scale_box_value(13, false, 1.5f, 9.0f, 0.25f, lo, hi), "1.50, 0.25");
    EXPECT_EQ(scale_box_value(0, false, 2.0f, 9.0f, 9.0f, lo, hi), "2.00");
    EXPECT_EQ(scale_box_value(24, false, 1.0f, 1.0f, 3.0f, lo, hi), "3.00");
    set_decimal_mark(kDecimalComma);
    // Once the comma is the decimal mark it can no longer separate the values, so a semicolon
    // takes over.
    EXPECT_EQ(scale_box_value(13, false, 1.5f, 9.0f, 0.25f, lo, hi), "1,50; 0,25");
    // scale_grip_label_wide takes no modifier arguments and reads them from the shared drag, so
    // they are set there first.
    scale_grip_drag().uniform_toggle = 1;
    scale_grip_drag().about_centre = 1;
    EXPECT_EQ(scale_grip_label_wide(24, lo, hi), "Uniform Scale about Center");
}

TEST_F(Grips, PickGripPrefersCornersWithinTheSlack) {
    struct Case {
        std::vector<float> d;
        std::int32_t expected;
    };
    // Builds a full distance list in pixels; -1 marks a grip that is not offered and must never be
    // picked.
    auto at = [](std::initializer_list<std::pair<int, float>> set) {
        std::vector<float> d(kBoxGripCount, -1.0f);
        for (auto [i, v] : set) d[static_cast<std::size_t>(i)] = v;
        return d;
    };
    // With the nearest grip at 2.0 and a slack of 4, a higher-ranking grip wins up to 6.0: a
    // corner at 5.0 does, one at 6.5 does not. Between equal ranks the slack plays no part.
    for (const Case& c : std::vector<Case>{
             {at({{8, 2.0f}, {0, 5.0f}}), 0},    // a corner 3 pixels farther than an edge middle wins
             {at({{8, 2.0f}, {0, 6.5f}}), 8},    // beyond the slack of 4
             {at({{20, 1.0f}, {8, 4.0f}}), 8},   // edge over face
             {at({{0, 13.0f}, {8, 12.5f}}), -1}, // nothing within 12
             {at({{2, 3.0f}, {1, 3.0f}}), 1},    // equal rank and distance: the first
             {at({{2, 2.0f}, {1, 3.0f}}), 2},    // equal rank: the nearer
             {at({}), -1},
         })
        EXPECT_EQ(pick_grip(c.d.data(), kBoxGripCount, 12.0f, 4.0f), c.expected);
}

TEST_F(Grips, TheGripUnderTheCursorOnAFlatFace) {
    // One face lying in the ground plane, seen from above at an angle.
    const std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {-2, -2, 0}, {2, 2, 1});
    Mesh& m = *state_.root_mesh;
    state_.selected_faces = {faces[0]};  // the bottom, at z = 0
    state_.view_camera.eye = {3, -12, 14};
    Aabb box;
    ASSERT_TRUE(selection_bounds(box));
    ASSERT_EQ(box.max.z, 0.0f);
    // Every offered grip lies on the minimum side of z; 24 and 25 are never offered.
    for (std::int32_t g = 0; g < kBoxGripCount; ++g) {
        const auto p = pixel(scale_grip_position(box.min, box.max, g));
        const std::int32_t got = scale_grip_at_screen(p[0], p[1]);
        // On a flat box, grips that differ only in z share one pixel, and the one on the minimum
        // side must win. The face centre 21 of max x, for example, falls on the edge middle 13.
        // Grip 24 has only the flat axis to scale, so it is left out too.
        if (kBoxGripCodes[static_cast<std::size_t>(g)][2] == 0 && g != 24)
            EXPECT_EQ(got, g) << g;
        else
            EXPECT_NE(got, g) << g;
    }
    EXPECT_EQ(scale_grip_at_screen(-500, -500), -1);
    (void)m;
}

TEST_F(Grips, FactorsAlongARay) {
    const Vec3 a{0, 0, 0}, g{2, 0, 0};
    // A ray crossing the line at x = 4 (twice as far as the grip).
    ScaleFactors f = scale_factors_on_ray(a, g, {4, -10, 0}, {0, 1, 0}, 13);
    ASSERT_TRUE(f.ok);
    EXPECT_FLOAT_EQ(f.uniform, 2.0f);
    EXPECT_FLOAT_EQ(f.x, 2.0f);
    EXPECT_FLOAT_EQ(f.y, 1.0f);
    EXPECT_FLOAT_EQ(f.z, 1.0f);  // |d.z| is 0: the axis stays 1
    // A ray parallel to the anchor-to-grip line, and a grip on the anchor: not ok.
    EXPECT_FALSE(scale_factors_on_ray(a, g, {0, 1, 0}, {1, 0, 0}, 13).ok);
    EXPECT_FALSE(scale_factors_on_ray(a, a, {0, 1, 0}, {0, 1, 0}, 13).ok);
    // While dragging, a modifier change moves the anchor and the vector follows.
    ScaleGripDrag& d = scale_grip_drag();
    // Fills the shared drag by hand instead of pressing on a grip. The scale is not written, so it
    // still has the 1, 1, 1 of the reset.
    d.active = true;
    d.grip = 13;
    d.box_min = {-1, -1, -1};
    d.box_max = {1, 1, 1};
    d.grip_point = scale_grip_position(d.box_min, d.box_max, 13);
    d.anchor = scale_anchor(d.box_min, d.box_max, 13, false);
    const auto p = pixel({3, 0, -1});
    d.cursor_x = p[0];
    d.cursor_y = p[1];
    // The modifiers are the same as before, so the call returns false and computes nothing, even
    // though the cursor is already away from the grip.
    EXPECT_FALSE(set_scale_modifiers(false, false));
    EXPECT_EQ(d.scale, (Vec3{1, 1, 1}));
    EXPECT_TRUE(set_scale_modifiers(true, false));  // about the centre
    EXPECT_EQ(d.anchor, (Vec3{0, 0, 0}));
    // From the centre the cursor is at x = 3 and the grip at x = 1, so the factor is 3. Measured
    // from the old anchor at x = -1 it would have been 4 / 2 = 2, so this also proves that the new
    // anchor was used.
    EXPECT_NEAR(d.scale.x, 3.0f, 0.05f);
    EXPECT_EQ(d.scale.y, 1.0f);
}

TEST_F(Grips, TypedScaleEntries) {
    struct Case {
        const char* text;
        bool ok;
        // A plain factor, or metres when length is true.
        double value;
        bool length;
    };
    // A bare number is a factor; a unit or a foot or inch mark makes it a length. Inches after
    // feet need no mark: 5'6 is 5 * 0.3048 + 6 * 0.0254 = 1.6764. Spaces around the text and the
    // case of the unit do not matter.
    for (const Case& c : std::vector<Case>{{"2", true, 2, false},
                                           {" -0.5 ", true, -0.5, false},
                                           {"+3.", true, 3, false},
                                           {"250mm", true, 0.25, true},
                                           {"2 M", true, 2, true},
                                           {"6'", true, 1.8288, true},
                                           {"1/2\"", true, 0.0127, true},
                                           {"5'6", true, 1.6764, true},
                                           {"", false, 0, false},
                                           {"   ", false, 0, false},
                                           {"abc", false, 0, false},
                                           {".", false, 0, false},
                                           {"1..2", false, 0, false},
                                           {"2x", false, 0, false},
                                           {"1/0\"", false, 0, false}}) {
        const ScaleEntry e = parse_scale_entry(c.text, kUnitMetres);
        EXPECT_EQ(e.ok, c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_NEAR(e.value, c.value, 1e-6) << c.text;
        EXPECT_EQ(e.is_length, c.length) << c.text;
    }
    // 400 digits read as infinity by strtod: refused, never a non-finite scale.
    EXPECT_FALSE(parse_scale_entry(std::string(400, '9'), kUnitMetres).ok);
    float out[3];
    EXPECT_FALSE(parse_typed_scale(0, true, std::string(400, '9'), {0, 0, 0}, {1, 1, 1}, kUnitMetres, out));
}

TEST_F(Grips, TypedScaleValues) {
    const Vec3 lo{0, 0, 0}, hi{4, 3, 4};
    struct Case {
        std::int32_t grip;
        bool uniform;
        const char* text;
        bool ok;
        Vec3 out;
    };
    // A length is divided by the box's extent along the axis: 2m over 4 m gives 0.5. In the
    // uniform case the divisor is the diagonal of the grip's own axes, here 5 m for 3 and 4, so
    // 10m gives 2 on all three axes. Several values must match the number of axes the grip scales.
    for (const Case& c : std::vector<Case>{
             {13, false, "2", true, {2, 1, 2}},           // an edge grip: its two axes
             {13, true, "2", true, {2, 2, 2}},
             {21, false, "2m", true, {0.5f, 1, 1}},       // a face grip on a box 4 m thick along x
             {9, true, "10m", true, {2, 2, 2}},           // by the diagonal of the listed axes (3, 4)
             {13, false, "2;3", true, {2, 1, 3}},
             {13, false, "2,3", true, {2, 1, 3}},
             {0, false, "2;3;4", true, {2, 3, 4}},
             {0, false, "4m;3m;8m", true, {1, 1, 2}},
             {0, false, "2;3", false, {1, 1, 1}},         // two values with a corner grip
             {0, false, "2;3;4;5", false, {1, 1, 1}},
             {0, false, "0", false, {1, 1, 1}},
             {0, false, "0.0005", false, {1, 1, 1}},
             {0, false, "", false, {1, 1, 1}},
             {0, false, "abc", false, {1, 1, 1}},
             {0, false, "1..2", false, {1, 1, 1}},
             {26, false, "2", false, {1, 1, 1}},
         }) {
        // Starts at 9 so that an axis the grip does not scale must really be written as 1. After a
        // refusal the contents are not checked.
        float out[3] = {9, 9, 9};
        EXPECT_EQ(parse_typed_scale(c.grip, c.uniform, c.text, lo, hi, kUnitMetres, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(out[0], c.out.x, 1e-6f) << c.text;
            EXPECT_NEAR(out[1], c.out.y, 1e-6f) << c.text;
            EXPECT_NEAR(out[2], c.out.z, 1e-6f) << c.text;
        }
    }
    // A length along a flat axis cannot be a factor.
    float out[3];
    // The z extent is 0, so there is nothing to divide the third length by and the whole entry is
    // refused.
    EXPECT_FALSE(parse_typed_scale(0, false, "1m;1m;1m", lo, {4, 3, 0}, kUnitMetres, out));
    set_decimal_mark(kDecimalComma);
    // With the point as mark, "2,3" above read as two values; now the comma belongs to the number
    // and only the semicolon separates.
    EXPECT_TRUE(parse_typed_scale(13, false, "1,5;2", lo, hi, kUnitMetres, out));
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[2], 2.0f);
}

}  // namespace
}  // namespace zelkor

#include "window_input_fixture.h"

namespace zelkor {
namespace {

// Drives hovering through the window's own mouse and key input, so it covers the path from a mouse
// move to the hovered grip and the status text.
class ScaleHover : public testing::WindowInput {
  protected:
    // The grip drag and the bounds cache are shared with the other tests in this program, so they
    // are cleared on the way in and again on the way out.
    ScaleHover() {
        state_.main_window = window_;
        scale_grip_drag() = ScaleGripDrag{};
        reset_selection_bounds_cache();
    }
    ~ScaleHover() override {
        scale_grip_drag() = ScaleGripDrag{};
        reset_selection_bounds_cache();
    }
};

// What the status adds to a hovered grip's name.
constexpr const char* kHoverHint = ". Click the grip, move, click again (or drag). Ctrl = about center, Shift = uniform on/off.";

TEST_F(ScaleHover, PointingAtGripsNamesThemAndShiftChangesTheName) {
    const std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    state_.selected_faces = faces;
    command(1206);  // the Scale tool
    ASSERT_EQ(state_.active_tool_kind, kToolScale);
    Aabb box;
    // The test works out grip positions from the same selection box that the tool uses, so the
    // pixels below land on the grips.
    ASSERT_TRUE(selection_bounds(box));
    const auto corner = pixel_of(scale_grip_position(box.min, box.max, 0));
    move(corner[0], corner[1]);
    EXPECT_EQ(scale_grip_drag().hovered_grip, 0);
    EXPECT_EQ(state_.status_text, "Uniform Scale about Opposite Point" + std::string(kHoverHint));
    const auto face = pixel_of(scale_grip_position(box.min, box.max, 22));
    move(face[0], face[1]);
    EXPECT_EQ(scale_grip_drag().hovered_grip, 22);
    EXPECT_EQ(state_.status_text, "Green Scale about Opposite Point" + std::string(kHoverHint));
    // Shift reverses the default of the face grip, which makes it uniform. The one-pixel move that
    // follows keeps the cursor on the grip while Shift is down.
    key(gui::VK_SHIFT);
    move(face[0] + 1, face[1]);
    EXPECT_EQ(state_.status_text, "Uniform Scale about Opposite Point" + std::string(kHoverHint));
    key(gui::VK_SHIFT, false);
    move(5, 5);  // away from every grip: the tool's prompt again
    EXPECT_EQ(scale_grip_drag().hovered_grip, -1);
    // Looks only for the wording that grip names share, so the tool's prompt can change without
    // breaking this test.
    EXPECT_EQ(state_.status_text.find(" Scale about "), std::string::npos) << state_.status_text;
}

}  // namespace
}  // namespace zelkor
