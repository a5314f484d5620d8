// The chrome's small queries: the snap hint's colours and wide labels, the direction line's
// style, tag and time texts, swatch colours, material users, the marquee test of a projected
// curve, the outliner's select-and-focus and the subtree queries of a node.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/actions/chrome_queries.h"
#include "app/actions/tool_switching.h"
#include "app/selection/curve_picking.h"
#include "core/document/catalogs.h"
#include "core/document/node_bounds.h"
#include "platform/env.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using testing::WindowInput;

// Most tests follow one pattern: put a value into a SnapResult, a point list or the fixture's
// state_, call one query, and compare the result with a literal. The plain TEST cases pass all
// their input as arguments. The ChromeQueries cases share the window fixture's state_, and queries
// such as inference_direction_style and valid_picked_arc take no arguments, so the state has to be
// set before the call. snap() builds the SnapResult rows for both groups.
SnapResult snap(SnapKind kind, Vec3 direction = {}, const char* text = "") {
    SnapResult r;
    r.kind = kind;
    r.direction = direction;
    r.text = text;
    return r;
}

// The direction matters for some kinds only. Kind 5 along {0, 3, 0} takes the Y green and kind 6
// along {0, 0, -1} the Z blue, so neither length nor sign counts. Kinds 7, 8 and 9 get the three
// axis colours with no direction at all.
TEST(SnapHint, ColoursByKindAndAxis) {
    const Vec3 diagonal{1.0f, 1.0f, 0.0f};
    struct Case {
        SnapResult snap;
        ColorRef colour;
    };
    // The text can change the colour too: kind 1 is green, but with the text "Guide" it turns near
    // black. Off the axes, kinds 5 and 11 become magenta. Kind 99 has no colour of its own and
    // gets the same grey as kind 0.
    const Case cases[] = {
        {snap(1), color_rgb(0, 168, 0)},
        {snap(1, {}, "Guide"), color_rgb(20, 20, 20)},
        {snap(2), color_rgb(0, 190, 215)},
        {snap(3), color_rgb(222, 0, 0)},
        {snap(4), color_rgb(0, 40, 235)},
        {snap(5, {0, 3, 0}), color_rgb(0, 160, 0)},
        {snap(6, {0, 0, -1}), color_rgb(0, 40, 235)},
        {snap(11, diagonal), color_rgb(230, 0, 230)},
        {snap(5, diagonal), color_rgb(230, 0, 230)},
        {snap(10, diagonal), color_rgb(90, 90, 90)},  // From Point off the axes is grey
        {snap(10, {-2, 0, 0}), color_rgb(222, 0, 0)},
        {snap(7), color_rgb(222, 0, 0)},
        {snap(8), color_rgb(0, 160, 0)},
        {snap(9), color_rgb(0, 40, 235)},
        {snap(12), color_rgb(0, 168, 0)},
        {snap(13), color_rgb(20, 20, 20)},
        {snap(14), color_rgb(230, 170, 0)},
        {snap(0), color_rgb(90, 90, 90)},
        {snap(99), color_rgb(90, 90, 90)},
    };
    // The message prints kind and text but no direction, so the two rows of kind 5 and the two of
    // kind 10 look alike in a failure; the colours tell them apart.
    for (const Case& c : cases) EXPECT_EQ(snap_hint_color(c.snap), c.colour) << c.snap.kind << " " << c.snap.text;
    // Endpoint green and the Y axis green differ.
    EXPECT_NE(snap_hint_color(snap(1)), snap_hint_color(snap(8)));
}

// The result is the axis index 0, 1 or 2 whatever the sign or length, and -1 when there is none.
// {1e-7, 0, 0} lies exactly on X but still gives -1, so a vector that is too short counts as
// having no direction.
TEST(DominantAxis, AlongAnAxisOrNone) {
    struct Case {
        Vec3 v;
        int axis;
    };
    for (const Case c : {Case{{0, 0, -5}, 2}, Case{{3, 0, 0}, 0}, Case{{0, 0.2f, 0}, 1}, Case{{1, 1, 0}, -1},
                         Case{{1e-7f, 0, 0}, -1}, Case{{0, 0, 0}, -1}})
        EXPECT_EQ(dominant_axis(c.v), c.axis) << c.v.x << " " << c.v.y << " " << c.v.z;
}

// These checks compare addresses, not text: two calls for equal snaps must return the same string
// object. Building a new string on each call would fail here. A snap of kind 0 has no label and
// gives null.
TEST(SnapHint, OneWideLabelPerLabel) {
    const std::u16string* a = snap_label_wide(snap(2));
    // Checked first, because two null results would also pass the equality below.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, snap_label_wide(snap(2)));
    EXPECT_EQ(snap_label_wide(snap(0)), nullptr);
}

// Times are minutes after midnight: 725 = 12 * 60 + 5 gives 12:05. Values outside the day are
// clamped to its ends instead of wrapping, so 2000, past the last minute 1439, reads 23:59.
TEST(ChromeTexts, TimeOfDayAndPolylineMarquee) {
    EXPECT_EQ(time_of_day_text(725), "12:05");
    EXPECT_EQ(time_of_day_text(-30), "00:00");
    EXPECT_EQ(time_of_day_text(2000), "23:59");
    // The smallest int32 has no positive counterpart, so negating it before clamping would
    // overflow.
    EXPECT_EQ(time_of_day_text(std::numeric_limits<std::int32_t>::min()), "00:00");

    // A triangle around the rectangle, no edge passing through it.
    const std::vector<Vec2> around = {{0, 0}, {100, 0}, {50, 100}};
    // With true as first argument an edge has to touch the rectangle; surrounding it is not
    // enough. At y = 20 the triangle's sides are at x = 10 and x = 90, well clear of 45 to 55.
    EXPECT_FALSE(polyline_meets_rect(true, 45, 20, 55, 30, around, true));
    // One segment crossing the rectangle, and only the closing one.
    const std::vector<Vec2> open = {{0, 25}, {20, 25}, {20, 60}, {80, 60}, {80, 25}};
    EXPECT_FALSE(polyline_meets_rect(true, 40, 20, 60, 30, open, false));
    // The last argument closes the line from {80, 25} back to {0, 25}, which runs through the
    // rectangle at y = 25.
    EXPECT_TRUE(polyline_meets_rect(true, 40, 20, 60, 30, open, true));
    // Both end points are outside, so testing points alone would miss this crossing.
    EXPECT_TRUE(polyline_meets_rect(true, 40, 20, 60, 30, {{50, 0}, {50, 100}}, false));
    // Window mode: every point inside, borders included.
    EXPECT_TRUE(polyline_meets_rect(false, 0, 0, 10, 10, {{0, 0}, {10, 10}, {5, 5}}, false));
    EXPECT_FALSE(polyline_meets_rect(false, 0, 0, 10, 10, {{0, 0}, {10, 11}}, false));
    // The point is inside the rectangle, but a single point forms no segment and so meets nothing.
    EXPECT_FALSE(polyline_meets_rect(true, 0, 0, 10, 10, {{5, 5}}, false));  // one point
    EXPECT_FLOAT_EQ(segment_length({0, 0, 0}, {3, 4, 12}), 13.0f);
}

class ChromeQueries : public WindowInput {};

// Index 0 reads "Untagged" even when the list names its first entry "Layer0". Other indices show
// the tag's name, and those past the end of the list fall back to "Layer" and the number.
TEST_F(ChromeQueries, TagLabelsAndSwatchColours) {
    state_.document.tags.clear();
    EXPECT_EQ(tag_label(0), u"Untagged");
    EXPECT_EQ(tag_label(7), u"Layer 7");
    state_.document.tags = {Tag{"Layer0"}, Tag{"Walls"}, Tag{"Roof"}};
    EXPECT_EQ(tag_label(0), u"Untagged");
    EXPECT_EQ(tag_label(1), u"Walls");
    EXPECT_EQ(tag_label(7), u"Layer 7");
    EXPECT_EQ(tag_label(1000000), u"Layer 1000000");
    // -5 becomes 2^32 - 5 = 4294967291, so the index has to be printed as unsigned.
    EXPECT_EQ(tag_label(static_cast<std::uint32_t>(-5)),
              u"Layer 4294967291");  // a stray index: no crash

    const std::int32_t m = static_cast<std::int32_t>(state_.materials.add(Material{}));
    state_.materials.get(static_cast<std::uint32_t>(m))->albedo = {1.2f, 0.5f, -0.1f};
    // Channels are clamped to 0..1 and then rounded: 1.2 gives 255, 0.5 * 255 = 127.5 gives 128,
    // and -0.1 gives 0.
    EXPECT_EQ(material_colorref(m), color_rgb(255, 128, 0));
    state_.materials.get(static_cast<std::uint32_t>(m))->albedo = {std::nanf(""), 1.0f, 0.0f};
    // Red is in the low byte, and the shift drops it because the NaN's result is left open. What
    // remains is 255 only if green is full and blue is zero.
    EXPECT_EQ(material_colorref(m) >> 8, 255u);  // no crash; green full
    // An index with no material behind it, negative or too large, gives mid grey.
    EXPECT_EQ(material_colorref(-5), color_rgb(128, 128, 128));
    EXPECT_EQ(material_colorref(1000000), color_rgb(128, 128, 128));
}

// The width tells the states apart: 1.5 with nothing to show, 2 for a snap direction alone, and 3
// while a direction is locked.
TEST_F(ChromeQueries, TheDirectionLineFollowsTheSnapAndTheLock) {
    activate_tool(kToolLine);
    state_.hover_snap = snap(0);
    InferenceDirectionStyle none = inference_direction_style();
    EXPECT_FALSE(none.shown);
    EXPECT_FLOAT_EQ(none.width, 1.5f);
    EXPECT_EQ(none.colour, color_rgb(28, 28, 32));

    state_.inference.locked_dir = Vec3{0, 0, 1};
    state_.hover_snap = snap(9);
    InferenceDirectionStyle blue = inference_direction_style();
    EXPECT_TRUE(blue.shown);
    EXPECT_FLOAT_EQ(blue.width, 3.0f);
    EXPECT_EQ(blue.colour, color_rgb(0, 40, 235));
    EXPECT_EQ(blue.direction, (Vec3{0, 0, 1}));
    // No snap direction: the locked one.
    state_.hover_snap = snap(1);
    EXPECT_EQ(inference_direction_style().direction, (Vec3{0, 0, 1}));
    // Unlocked, a diagonal parallel snap: magenta, normalised, 2 px.
    state_.inference.locked_dir.reset();
    // {3, 4, 0} has length 5, so the normalised x is 3 / 5 = 0.6.
    state_.hover_snap = snap(5, {3, 4, 0});
    InferenceDirectionStyle diagonal = inference_direction_style();
    EXPECT_EQ(diagonal.colour, color_rgb(230, 0, 230));
    EXPECT_FLOAT_EQ(diagonal.width, 2.0f);
    EXPECT_NEAR(diagonal.direction.x, 0.6f, 1e-6f);
}

// Users come from two places: nodes are searched through the whole document, faces only in the
// mesh passed in.
TEST_F(ChromeQueries, MaterialUsersAndSubtreeQueries) {
    Document& doc = state_.document;
    SceneNode* a = doc.create_group(doc.root(), "A");
    SceneNode* b = doc.create_group(a, "B");
    SceneNode* c = doc.create_group(doc.root(), "C");
    b->material = 6;
    c->material = 6;
    const auto faces = test::add_box(a->mesh, {0, 0, 0}, {1, 1, 1});
    a->mesh.set_face_material(faces[0], 4);
    a->mesh.set_face_material(faces[1], -1);
    SceneNode* empty = doc.create_group(doc.root(), "E");

    const MaterialUsers users = collect_material_users(doc, a->mesh, 6);
    // The order is part of the check. B is nested in A and still comes before C, which is a direct
    // child of the root, so the walk goes depth first.
    EXPECT_EQ(users.nodes, (std::vector<SceneNode*>{b, c}));
    EXPECT_TRUE(users.faces.empty());
    EXPECT_EQ(collect_material_users(doc, a->mesh, 4).faces, std::vector<std::uint32_t>{faces[0]});

    // Bounds in the node's frame: a child moved by (10, 0, 0) adds its box there; a hidden
    // child adds nothing.
    test::add_box(b->mesh, {0, 0, 0}, {1, 1, 1});
    b->transform = Mat4::translation({10, 0, 0});
    Aabb box;
    ASSERT_TRUE(local_bounds(doc, *a, box));
    // B's box ends at x = 1 and is moved by 10, so the far side is 11; A's own box reaches only 1.
    EXPECT_FLOAT_EQ(box.max.x, 11.0f);
    b->visible = false;
    Aabb without;
    ASSERT_TRUE(local_bounds(doc, *a, without));
    EXPECT_FLOAT_EQ(without.max.x, 1.0f);
    Aabb nothing;
    // With no geometry in the subtree the query returns false and the box stays empty, so callers
    // must check the result before using the box.
    EXPECT_FALSE(local_bounds(doc, *empty, nothing));
    EXPECT_TRUE(nothing.is_empty());
}

// The chain is 100,000 nodes deep, enough for one stack frame per level to risk running out of
// stack. Only the last node has geometry and a material, so both queries must reach the bottom to
// succeed.
TEST_F(ChromeQueries, ADeepTreeIsWalkedWithoutRecursion) {
    Document& doc = state_.document;
    SceneNode* top = doc.create_group(doc.root(), "0");
    SceneNode* node = top;
    for (int i = 1; i < 100000; ++i) node = doc.create_group(node, "n");
    node->material = 3;
    test::add_box(node->mesh, {0, 0, 0}, {1, 1, 1});
    Aabb box;
    EXPECT_TRUE(local_bounds(doc, *top, box));
    EXPECT_EQ(collect_material_users(doc, *state_.root_mesh, 3).nodes.size(), 1u);
}

// valid_picked_arc returns the stored index if it still names a usable curve, and -1 otherwise.
// Usable means alive, and either an arc or a ring that is closed, bound and has at least three
// points.
TEST_F(ChromeQueries, ThePickedArcMustStillBeALiveArcOrRingOfTheEditedMesh) {
    Curve arc;
    arc.points = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    arc.arc = 1;
    Curve ring;
    ring.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ring.closed = ring.bound = 1;
    Curve open_run;
    open_run.points = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
    Curve loose_ring = ring;  // closed but not made with edges
    loose_ring.bound = 0;
    Curve dead_arc = arc;
    dead_arc.alive = 0;
    Curve two_point_ring = ring;  // too short to be an outline
    two_point_ring.points.pop_back();
    auto& curves = state_.root_mesh->curves();
    // The position in this list is the index used in the cases: 0 is the arc, 5 the two-point
    // ring, and 6 is one past the end.
    curves = {arc, ring, open_run, loose_ring, dead_arc, two_point_ring};
    const struct {
        std::int64_t picked, valid;
    } cases[] = {{0, 0},
                 {1, 1},
                 {2, -1},
                 {3, -1},
                 {4, -1},
                 {5, -1},
                 {6, -1},
                 {-1, -1},
                 {std::numeric_limits<std::int64_t>::max(), -1},
                 {std::numeric_limits<std::int64_t>::min(), -1}};
    // The extreme values guard the range check against narrowing: the low 32 bits of the smallest
    // int64 are all zero, so a cast to 32 bits would turn it into index 0, a valid arc.
    for (const auto& c : cases) {
        state_.picked_arc = c.picked;
        EXPECT_EQ(valid_picked_arc(), c.valid) << c.picked;
    }
    // While a group is open the index names a curve of the group's mesh.
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    // The open run comes first here, so index 0 is invalid in the group although it is a valid arc
    // in the root mesh. That shows which mesh is consulted.
    group->mesh.curves() = {open_run, arc};
    state_.open_node = group;
    state_.picked_arc = 1;
    EXPECT_EQ(valid_picked_arc(), 1);
    state_.picked_arc = 0;
    EXPECT_EQ(valid_picked_arc(), -1);
    state_.open_node = nullptr;
}

TEST_F(ChromeQueries, LibraryDefinitionsAreKnownByTheirId) {
    // A directory already set in the environment wins. The variable has to be in place before
    // component_library() is called.
    if (!platform::get_env("ZELKOR_ASSETS_DIR"))
        platform::set_env("ZELKOR_ASSETS_DIR", ZELKOR_SOURCE_DIR "/assets");
    const std::vector<ComponentDefinition>* library = component_library();
    ASSERT_NE(library, nullptr);
    ASSERT_FALSE(library->empty());
    // Only the id decides: the same id under another name still matches, while a changed id does
    // not.
    ComponentDefinition same;
    same.id = library->front().id;
    same.name = "renamed in the model";
    EXPECT_TRUE(is_library_definition(same));
    ComponentDefinition own;
    own.id = library->front().id + "_copy";
    EXPECT_FALSE(is_library_definition(own));
    own.id.clear();
    EXPECT_FALSE(is_library_definition(own));
}

TEST_F(ChromeQueries, TheOutlinerSelectsAndFocuses) {
    SceneNode* a = state_.document.create_group(state_.document.root(), "A");
    select_node_and_focus(a, {5, 6, 7}, "Wall");
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{a});
    EXPECT_EQ(state_.orbit_target, (Vec3{5, 6, 7}));
    EXPECT_EQ(state_.status_text, "Selected Wall");
    // A null node clears the selection instead of storing a null entry, and an empty name is
    // replaced by "group" in the status.
    select_node_and_focus(nullptr, {0, 0, 0}, "");
    EXPECT_TRUE(state_.node_selection.empty());
    EXPECT_EQ(state_.status_text, "Selected group");
}

}  // namespace
}  // namespace zelkor
