// The selection stages: selected curves, edges and vertex boxes (and what the GPU frame
// takes over), the open group's box and label, the hover highlight by tool, and the lasso.
#include <gtest/gtest.h>

#include "app/hud/hud_stage_fixture.h"
#include "app/commands/node_commands.h"
#include "core/foundation/utf8.h"
#include "support/box_mesh.h"
#include "tools/tool.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using Shot = HudStageTest::Shot;

// Draws the selection stages through two captures and checks what came out. on_canvas records the
// strokes and texts queued on an OverlayCanvas, which suits counts and colours; on_surface gives a
// Shot whose pixels can be read, which suits positions. Each test first puts the scene, selection,
// tool or input state in place and only then captures, because the draw methods take no arguments
// and work from that shared state. World points become pixel positions through screen_of, so
// expectations follow the fixture's camera.
const gui::Argb kCyan = 0xFF00DCFFu;

// The colour channels within 2 of WANT's (a translucent fill's channels round on the way
// through premultiplied pixels).
bool near_colour(gui::Argb got, gui::Argb want) {
    for (int shift : {0, 8, 16}) {
        // Signed ints let the difference go below zero; unsigned, 88 - 90 would wrap to a huge
        // value and fail. Alpha is not compared here, so a caller that cares about it must test it
        // separately.
        const int a = static_cast<int>((got >> shift) & 0xFFu),
                  b = static_cast<int>((want >> shift) & 0xFFu);
        if (a - b > 2 || b - a > 2) return false;
    }
    return true;
}

class SelectionStages : public HudStageTest {};

TEST_F(SelectionStages, CurvesEdgesAndVertexBoxesAndWhatTheGpuFrameDrew) {
    Mesh& m = *state_.root_mesh;
    // A closed square curve and an open one of the same points.
    Curve closed;
    closed.points = {{-8, -4, 0}, {-4, -4, 0}, {-4, 0, 0}, {-8, 0, 0}};
    closed.closed = 1;
    // Copied after the four points are set, so the two curves differ in the closed flag alone and
    // the extra stroke can only be the closing side.
    Curve open = closed;
    open.closed = 0;
    m.curves().push_back(closed);
    m.curves().push_back(open);
    struct Case {
        const char* name;
        // The id follows the order of the push_back calls above: 0 is the closed curve, 1 the open
        // one.
        std::uint64_t curve;
        bool gpu;
        std::size_t segments;  // stroked on the canvas, the vertex box's four sides included
    };
    const Case cases[] = {
        {"closed curve: four sides and the box", 0, false, 4 + 4},
        {"open curve: three sides and the box", 1, false, 3 + 4},
        {"the GPU drew the lines: only the box", 0, true, 4},
    };
    const std::uint32_t v = m.add_vertex({5, 3, 0});
    for (const Case& c : cases) {
        state_.selected_curve_ids = {c.curve};
        state_.selected_vertices = {v, 999999};  // an id past the vertices is skipped
        // The flag takes over the curve lines but not the vertex box, so the third case still
        // expects four strokes.
        gpu_drew_selection = c.gpu;
        const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_selection_overlay(); });
        const std::vector<PackedColour> strokes = stroke_colours(canvas);
        // The exact count also covers the bad vertex id: a second box would add four strokes,
        // giving 12 instead of 8 in the first case.
        EXPECT_EQ(strokes.size(), c.segments) << c.name;
        for (const PackedColour k : strokes) EXPECT_EQ(k, packed_colour(0, 220, 255)) << c.name;
    }
}

TEST_F(SelectionStages, AVertexBoxSpansFourPixelsBeforeAndFiveAfterThePoint) {
    Mesh& m = *state_.root_mesh;
    const std::uint32_t v = m.add_vertex({0, 0, 0});
    state_.selected_vertices = {v};
    const gui::Point q = screen_of({0, 0, 0});
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_selection_overlay(); });
    // The box (x - 4, y - 4, x + 5, y + 5) outlined with a two-pixel pen, hollow inside.
    EXPECT_EQ(s.pixel(q.x - 4, q.y), kCyan);
    // The sample is x + 4, just inside the right bound of x + 5, where the left side is sampled on
    // its bound of x - 4.
    EXPECT_EQ(s.pixel(q.x + 4, q.y), kCyan);
    EXPECT_EQ(s.pixel(q.x, q.y - 4), kCyan);
    EXPECT_EQ(s.pixel(q.x, q.y), 0u);
    // Three pixels outside the left bound, and on the next line two outside the right one, so a
    // larger box or a much thicker pen would show.
    EXPECT_EQ(s.pixel(q.x - 7, q.y), 0u);
    EXPECT_EQ(s.pixel(q.x + 7, q.y), 0u);
    // A dead vertex gets no box.
    m.vertices().write(v).alive = 0;
    // The dead vertex is still listed in selected_vertices, so the drawing itself has to test the
    // alive flag.
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_selection_overlay(); })), 0);
}

TEST_F(SelectionStages, SelectedEdgesDrawUnlessTheGpuFrameDidAndBadIdsAreSkipped) {
    Mesh& m = *state_.root_mesh;
    test::add_box(m, {-2, -2, 0}, {2, 2, 1});
    // The last id fits in 32 unsigned bits but would be negative as a signed int, so it also
    // catches a bounds check done in signed arithmetic.
    state_.selected_edges = {0, 1, 2, 3, 4000000000u};
    EXPECT_GT(count_pixels(on_surface([](GdiOverlay& p) { p.draw_selection_overlay(); }), kCyan),
              40);
    gpu_drew_selection = true;
    // No vertex is selected here, so with the lines left to the GPU frame nothing at all remains
    // to paint.
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_selection_overlay(); })), 0);
}

class OpenGroup : public HudStageTest {
  protected:
    void SetUp() override {
        // Runs first so that the group is added to the state the base fixture has prepared.
        HudStageTest::SetUp();
        group_ = state_.document.create_group(state_.document.root(), "Kitchen");
        test::add_box(group_->mesh, {-3, -3, 0}, {3, 3, 2});
        state_.open_node = group_;
    }
    SceneNode* group_ = nullptr;
};

TEST_F(OpenGroup, TheLabelSaysHowToCloseTheGroupForTheTool) {
    // Taken from the same scene rather than written as "Kitchen", so the test does not fix how a
    // display name is formed.
    const std::string name = node_display_name(state_.document, *group_);
    struct Case {
        ToolKind tool;
        const char* ending;
    };
    for (const Case& c :
         {Case{kToolSelect, "Esc closes it"}, Case{kToolLine, "Space then Esc closes it"}}) {
        state_.active_tool_kind = c.tool;
        const OverlayCanvas canvas =
            on_canvas([](GdiOverlay& p) { p.draw_open_container_overlay(); });
        const std::vector<std::u16string> t = texts(canvas);
        // An assert, since t[0] is read next and would be out of range on an empty list.
        ASSERT_EQ(t.size(), 1u) << c.ending;
        // The symbols are spelled as UTF-8 bytes, independent of the source encoding. A hex escape
        // swallows every hex digit after it, so the spaces and string breaks that end the escapes
        // matter.
        EXPECT_EQ(utf16_to_utf8(t[0]),
                  "\xe2\x96\xb8 Editing \xc2\xab" + name + "\xc2\xbb \xe2\x80\x94 " + c.ending);
        // The dotted grey box: twelve edges of dashes.
        const std::vector<PackedColour> strokes = stroke_colours(canvas);
        ASSERT_FALSE(strokes.empty());
        EXPECT_EQ(strokes.front(), packed_colour(90, 90, 90));
    }
}

TEST_F(OpenGroup, ABoxWithACornerBehindTheEyeIsLeftOutButTheLabelStays) {
    // Looking down from z = 1, the corners at z = 2 are behind the eye and those at z = 0 in
    // front. The whole box is dropped, even the bottom edges that could be projected.
    state_.view_camera.eye = {0, 0, 1};  // inside the box's height
    state_.view_camera.target = {0, 0, -10};
    const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_open_container_overlay(); });
    EXPECT_TRUE(stroke_colours(canvas).empty());
    EXPECT_EQ(texts(canvas).size(), 1u);
}

// The hover highlight: what each tool shows under the cursor.
class HoverHighlight : public HudStageTest {
  protected:
    // The two boxes lie apart in plan, x from -4 to 4 and from 6 to 9, with both tops at z = 1. A
    // cursor point at that height therefore picks out one or the other.
    void SetUp() override {
        HudStageTest::SetUp();
        test::add_box(*state_.root_mesh, {-4, -4, 0}, {4, 4, 1});
        group_ = state_.document.create_group(state_.document.root(), "Shed");
        test::add_box(group_->mesh, {6, 2, 0}, {9, 5, 1});
    }
    // Goes through the camera, so the camera must be in its final position before this is called.
    void hover(Vec3 p) {
        const gui::Point q = screen_of(p);
        state_.last_mouse[0] = q.x;
        state_.last_mouse[1] = q.y;
    }
    SceneNode* group_ = nullptr;
};

TEST_F(HoverHighlight, EachToolShowsItsOwnTarget) {
    const gui::Argb blue = 0xFF285AE6u;
    struct Case {
        const char* name;
        ToolKind tool;
        Vec3 cursor;
        bool select_something;
        bool drawn;
    };
    const Case cases[] = {
        {"Push/Pull: the hovered face hatched", kToolPushPull, {0, 0, 1}, false, true},
        {"Paint: the same", kToolPaint, {0, 0, 1}, false, true},
        {"Select: nothing", kToolSelect, {0, 0, 1}, false, false},
        {"Line: nothing", kToolLine, {0, 0, 1}, false, false},
        {"Scale with nothing selected: the hovered face", kToolScale, {0, 0, 1}, false, true},
        {"Scale with a selection: nothing", kToolScale, {0, 0, 1}, true, false},
        {"Scale over a group: its box", kToolScale, {7.5f, 3.5f, 1}, false, true},
    };
    for (const Case& c : cases) {
        state_.active_tool_kind = c.tool;
        // The selection is the group, not the face under the cursor: for Scale, having any node
        // selected is enough to suppress the hovered face. Assigning it in every case also clears
        // the previous one.
        state_.node_selection =
            c.select_something ? std::vector<SceneNode*>{group_} : std::vector<SceneNode*>{};
        hover(c.cursor);
        const Shot s = on_surface([](GdiOverlay& p) { p.draw_hover_highlight(); });
        int blueish = 0;
        for (int y = 0; y < testing::kStageH; ++y)
            for (int x = 0; x < testing::kStageW; ++x)
                if (near_colour(s.pixel(x, y), blue) && (s.pixel(x, y) >> 24) >= 0x60) ++blueish;
        EXPECT_EQ(blueish > 0, c.drawn) << c.name << " " << blueish;
    }
}

TEST_F(HoverHighlight, NothingWhileAButtonDragsOrTheCursorIsOutside) {
    state_.active_tool_kind = kToolPushPull;
    hover({0, 0, 1});
    // Proves that the highlight does appear in this set-up, so the zeros below come from the
    // blocking conditions. Each condition is undone before the next is set, which gives every zero
    // a single cause.
    ASSERT_GT(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_hover_highlight(); })), 0);
    state_.left_drag = true;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_hover_highlight(); })), 0);
    state_.left_drag = false;
    push_pull_drag().active = true;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_hover_highlight(); })), 0);
    push_pull_drag().active = false;
    // Columns run from 0 to kStageW - 1, so this is the first one outside; the row stays valid.
    state_.last_mouse[0] = testing::kStageW;  // one past the viewport
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_hover_highlight(); })), 0);
}

TEST_F(SelectionStages, TheLassoClosesToItsFirstPoint) {
    WindowInputState& in = input_state();
    in.marquee_active = true;
    in.lasso_mode = true;
    in.lasso_points = {{20, 20}};
    // A single point makes no side, so the lasso stays invisible until the second one.
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_select_lasso(); })), 0);
    in.lasso_points = {{20, 20}, {120, 20}};
    const Shot two = on_surface([](GdiOverlay& p) { p.draw_select_lasso(); });
    EXPECT_EQ(two.pixel(20, 20), 0xFF32A0FFu);
    EXPECT_EQ(two.pixel(20, 60), 0u);
    // Three points: the closing side runs back from the last to the first.
    in.lasso_points = {{20, 20}, {120, 20}, {120, 120}};
    const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_select_lasso(); });
    // Two sides between the points plus the closing one.
    EXPECT_EQ(stroke_colours(canvas).size(), 3u);
    const Shot three = on_surface([](GdiOverlay& p) { p.draw_select_lasso(); });
    int diagonal = 0;  // dotted: every other run of the diagonal back to the start
    // The closing side from (120, 120) to (20, 20) passes through every (k, k). The range stops
    // short of both corners, where the other sides would count too; about half of its 90 samples
    // should be lit, and 25 leaves room for the dot pattern.
    for (int k = 25; k < 115; ++k) diagonal += three.pixel(k, k) == 0xFF32A0FFu ? 1 : 0;
    EXPECT_GT(diagonal, 25);
}

}  // namespace
}  // namespace zelkor
