// The HUD pass: which stages run (and are timed) in each interaction state, the slow-pass
// line, and the marquee and Zoom Window rectangles on both routes.
#include "app/hud/hud_frame.h"
#include "app/hud/hud_test_fonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/selection/selection_bounds.h"
#include "app/shell_fixture.h"
#include "app/input/window_input.h"
#include "support/box_mesh.h"
#include "tools/tool.h"

namespace zelkor {
namespace {

// The position in this table is the stage number less one, and the skip lists below use those
// numbers. Moving or adding a label shifts the meaning of every number after it.
const char* const kAllLabels[36] = {
    "draw_match_photo(hdc)", "draw_plan_overlay(hdc)", "draw_plan_snap_marker(hdc)", "draw_section_cut(hdc)",
    "draw_section_plane_overlay(hdc)", "draw_guide_points(hdc)", "draw_guide_highlights(hdc)",
    "draw_dimension_labels(hdc)", "draw_selection_overlay(hdc)", "draw_selected_node_box(hdc)",
    "draw_open_container_overlay(hdc)", "draw_axis_triad(hdc)", "draw_view_cube(hdc)",
    "draw_hover_highlight(hdc)", "draw_scale_gizmo(hdc)", "draw_pushpull_preview(hdc)",
    "draw_offset_preview(hdc)", "draw_tool_preview(hdc)", "draw_image_place_preview(hdc)",
    "draw_stair_placement(hdc)", "draw_inference_hud(hdc)", "draw_tape_measure_length_hud(hdc)",
    "draw_pending_op_cursor_tip(hdc)", "draw_rotxyz_guide(hdc)", "draw_divodavu_overlay(hdc)",
    "draw_didovovazov_overlay(hdc)", "draw_kelvoscale_overlay(hdc)", "draw_select_marquee(hdc)",
    "draw_select_lasso(hdc)", "draw_zoom_window(hdc)", "draw_two_point_watermark(hdc)", "draw_text_notes(hdc)",
    "draw_layer_hud(hdc)", "draw_tag_hud(hdc)", "draw_defs_inst_hud(hdc)", "draw_place_library_hud(hdc)"};

double g_clock = 0;
// Each reading moves the time on by 0.5, so a measured duration tells how many readings lie
// between its two ends.
double ticking_clock() { return g_clock += 0.5; }

GdiFont test_font() { return testing::dejavu(); }

// Runs whole passes on a 200 by 100 canvas and reads back which stages left a timing entry. Input
// state, interface scale, performance switch and clock are shared by the process, so they are
// reset around each test.
class HudFrame : public testing::ShellTest {
  protected:
    void SetUp() override {
        input_state() = WindowInputState{};
        // Stages make entries only while this is on; without it pass would have nothing to read.
        hud_perf_enabled = true;
        app().model_hud = false;
        // Tests overwrite the scale freely, so its value is kept here for TearDown to put back.
        saved_scale_ = g_ui_scale;
        canvas_.begin_frame(Mat4{}, 200, 100);
    }
    void TearDown() override {
        hud_perf_enabled = false;
        app().model_hud = false;
        g_ui_scale = saved_scale_;
        input_state() = WindowInputState{};
        // Removes the test clock, so that later tests do not go on reading it.
        set_perf_clock_for_testing(nullptr);
    }
    // The stage numbers (1-based) that made entries in a pass.
    std::vector<int> pass(bool view_moving) {
        GdiOverlay painter(canvas_, overlay_measure_context(), test_font());
        painter.draw_viewport_hud(view_moving);
        std::vector<int> out;
        // The timing record is shared rather than returned by the pass, so it holds the entries of
        // the latest pass only.
        const HudStageTiming& t = hud_stage_timing();
        for (int i = 0; i < t.count; ++i)
            for (int k = 0; k < 36; ++k)
                if (std::string(t.labels[i]) == kAllLabels[k]) out.push_back(k + 1);
        // A label that is not in the table adds nothing to the list, which would leave it shorter
        // than the entry count. This check catches a renamed stage.
        EXPECT_EQ(static_cast<int>(out.size()), t.count);
        return out;
    }
    // Lets a case name only the stages it leaves out. The result is in ascending order, so
    // comparing it with a pass also checks the order of the stages.
    static std::vector<int> range_except(std::vector<int> skipped) {
        std::vector<int> out;
        for (int k = 1; k <= 36; ++k)
            if (std::find(skipped.begin(), skipped.end(), k) == skipped.end()) out.push_back(k);
        return out;
    }
    OverlayCanvas canvas_;
    float saved_scale_ = 1.0f;
};

// Two conditions act independently. A moving view leaves out 8, 9, 10, 14, 18 and 20, a navigation
// mode leaves out 16 to 27, and orbiting with both leaves out the union of the two.
TEST_F(HudFrame, StagesRunInOrderByInteractionState) {
    struct Case {
        const char* name;
        bool view_moving;
        NavMode nav;
        bool counters;
        ToolKind tool;
        std::vector<int> skipped;
    };
    // Stages 33 to 36 depend on the model counters, except that 36 also runs while a component is
    // being placed. The marquee, lasso and Zoom Window stages, 28 to 30, are in no skip list and
    // so run in every state.
    const Case cases[] = {
        {"idle", false, NavMode::None, false, kToolSelect, {33, 34, 35, 36}},
        {"orbiting", true, NavMode::Orbit, false, kToolSelect,
         {8, 9, 10, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 33, 34, 35, 36}},
        {"middle-button orbit", true, NavMode::None, false, kToolSelect, {8, 9, 10, 14, 18, 20, 33, 34, 35, 36}},
        {"pan mode", false, NavMode::Pan, false, kToolSelect, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 33, 34, 35, 36}},
        {"model counters", false, NavMode::None, true, kToolSelect, {}},
        {"placing a component", false, NavMode::None, false, kToolPlaceComponent, {33, 34, 35}},
    };
    for (const Case& c : cases) {
        // All three settings are assigned for each case, so nothing carries over from the one
        // before.
        app().nav_mode = c.nav;
        app().active_tool_kind = c.tool;
        app().model_hud = c.counters;
        EXPECT_EQ(pass(c.view_moving), range_except(c.skipped)) << c.name;
    }
}

TEST_F(HudFrame, NoEntriesWithoutThePerformanceLog) {
    hud_perf_enabled = false;
    // A stale count is planted first, to show that a pass clears the record even when it adds no
    // entries.
    hud_stage_timing().count = 12;
    EXPECT_TRUE(pass(false).empty());
    EXPECT_EQ(hud_stage_timing().count, 0);
}

TEST_F(HudFrame, EachEntryTimesItsStageAndASlowPassIsLogged) {
    g_clock = 0;
    set_perf_clock_for_testing(&ticking_clock);
    pass(false);
    const HudStageTiming& t = hud_stage_timing();
    // The idle state runs 36 stages less the four counters, which makes 32.
    ASSERT_EQ(t.count, 32);
    // Each stage reads the clock once at its end and once to start the next.
    for (int i = 0; i < t.count; ++i) EXPECT_DOUBLE_EQ(t.times[i], 0.5) << i;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    log_slow_overlay(f, 5.0);
    // The stream was just written, so it has to be repositioned before it can be read.
    std::rewind(f);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    // The line gives the total with two decimals, then the tool number, then the stages in order,
    // each with its own time. Only its beginning is compared, so whatever precedes it on the line
    // does not matter.
    EXPECT_NE(std::string(line).find(" ovslow 5.00 tool 0 | draw_match_photo(hdc) 0.50 "), std::string::npos)
        << line;
}

// The marquee on the device-context route: a crossing (right-to-left) drag is dashed at
// scale 1, solid at scale 2; a click without movement draws nothing.
std::string top_edge(const gui::ImagePaintSurface& s, int y, int x0, int x1) {
    // Reads one row of pixels and marks those with any alpha. A dash pattern then appears as runs
    // that can be counted.
    std::string out;
    for (int x = x0; x < x1; ++x) out += (s.pixel(x, y) >> 24) ? '#' : '.';
    return out;
}

// The drag covers columns 10 to 49, which is 40 pixels: 18 on, 6 off, then 16 of the next dash.
// The pattern starts at the left corner even though the drag started at the right one.
TEST_F(HudFrame, TheMarqueeIsDashedOnlyRightToLeftAtScaleOne) {
    struct Case {
        const char* name;
        float scale;
        std::array<std::int32_t, 2> start, current;
        const char* top;  // pixels 10..50 of the top edge, row 10
    };
    const Case cases[] = {
        {"left to right", 1.0f, {10, 10}, {49, 30}, "########################################"},
        {"right to left", 1.0f, {49, 10}, {10, 30}, "##################......################"},
        {"right to left at scale 2", 2.0f, {49, 10}, {10, 30}, "########################################"},
        {"no movement", 1.0f, {10, 10}, {10, 10}, "........................................"},
    };
    for (const Case& c : cases) {
        g_ui_scale = c.scale;
        input_state().marquee_active = true;
        input_state().marquee_start = c.start;
        input_state().marquee_current = c.current;
        gui::ImagePaintSurface s(80, 50);
        draw_cpu_overlays(s, 0, 0, 80, 50, false, test_font());
        EXPECT_EQ(top_edge(s, 10, 10, 50), c.top) << c.name;
        // The case without movement paints nothing, so it has no colour or interior to check.
        if (c.top[0] == '#') {
            EXPECT_EQ(s.pixel(10, 10), 0xFF32A0FFu) << c.name;
            EXPECT_EQ(s.pixel(30, 20), 0u) << c.name;  // hollow
        }
    }
}

TEST_F(HudFrame, TheMarqueeOnTheCanvasUsesTheSamePen) {
    input_state().marquee_active = true;
    input_state().marquee_start = {49, 10};
    input_state().marquee_current = {10, 30};
    // The marquee's vertices follow those of the stages before it (the axis triad and the
    // view cube), which a pass without the drag draws alike.
    const auto first_after_earlier_stages = [&] {
        // Draws once without the drag to count the vertices of the earlier stages, then again with
        // it. The count is the index of the marquee's first vertex in the canvas that the second
        // pass leaves behind.
        input_state().marquee_active = false;
        canvas_.begin_frame(Mat4{}, 200, 100);
        pass(false);
        const std::size_t earlier = canvas_.vertices.size();
        input_state().marquee_active = true;
        canvas_.begin_frame(Mat4{}, 200, 100);
        pass(false);
        return earlier;
    };
    g_ui_scale = 1.0f;
    std::size_t first = first_after_earlier_stages();
    // Guards the indexing below: had the marquee drawn nothing, the index would lie past the end.
    ASSERT_LT(first, canvas_.vertices.size());
    EXPECT_EQ(canvas_.vertices[first].a_p[2], 18.0f);  // dash on
    EXPECT_EQ(canvas_.vertices[first].a_p[3], 6.0f);   // dash off
    g_ui_scale = 2.0f;
    first = first_after_earlier_stages();
    ASSERT_LT(first, canvas_.vertices.size());
    // A dash length of 0 means a solid stroke, which is what the marquee uses at scale 2 whatever
    // the direction.
    EXPECT_EQ(canvas_.vertices[first].a_p[2], 0.0f);
    EXPECT_EQ(canvas_.vertices[first].a_p[0], 1.0f);  // half of two pixels
    // A lasso drag is not a marquee.
    input_state().lasso_mode = true;
    first = first_after_earlier_stages();
    // With the lasso on, both passes must queue the same number of vertices, so the marquee added
    // none.
    EXPECT_EQ(canvas_.vertices.size(), first);
}

// The corners are given lower right first. The box still has its top left at (10, 10), and its
// dots start there, three on and three off.
TEST_F(HudFrame, TheZoomWindowBoxIsDottedOrange) {
    g_ui_scale = 1.0f;
    input_state().zoom_window_drag = true;
    input_state().zoom_corner_a = {40, 30};
    input_state().zoom_corner_b = {10, 10};
    gui::ImagePaintSurface s(60, 40);
    draw_cpu_overlays(s, 0, 0, 60, 40, false, test_font());
    EXPECT_EQ(top_edge(s, 10, 10, 22), "###...###...");
    // The channels are D2, 78 and 1E, that is 210, 120 and 30 for red, green and blue.
    EXPECT_EQ(s.pixel(10, 10), 0xFFD2781Eu);
    EXPECT_EQ(s.pixel(25, 20), 0u);
    // At scale 2: two-pixel dashes two on, two off.
    g_ui_scale = 2.0f;
    gui::ImagePaintSurface wide(60, 40);
    draw_cpu_overlays(wide, 0, 0, 60, 40, false, test_font());
    EXPECT_EQ(top_edge(wide, 10, 10, 22), "##..##..##..");
}

// Drag coordinates are relative to the viewport, so the point (0, 0) lands on surface pixel (10,
// 10).
TEST_F(HudFrame, TheDeviceContextPassIsClippedToTheViewport) {
    input_state().marquee_active = true;
    input_state().marquee_start = {0, 0};
    input_state().marquee_current = {100, 100};  // past the viewport
    gui::ImagePaintSurface s(60, 60);
    draw_cpu_overlays(s, 10, 10, 30, 30, false, test_font());
    EXPECT_EQ(s.pixel(10, 10), 0xFF32A0FFu);  // the viewport's corner is the drag's origin
    // The drag runs left to right, so its top edge is solid along row 10 and would reach column 45
    // without the clip.
    EXPECT_EQ(s.pixel(45, 10), 0u);           // outside the viewport
    EXPECT_EQ(s.pixel(5, 5), 0u);
    // The clip is set inside a saved state. A depth of 0 shows that each save was matched by a
    // restore before the pass returned.
    EXPECT_EQ(s.save_depth(), 0);
}

}  // namespace
}  // namespace zelkor

// --- stage 10: the selected groups' boxes ----------------------------------------------------

namespace zelkor {
namespace {

// The half widths of the stroked segments queued on a canvas, in order.
std::vector<float> stroke_half_widths(const OverlayCanvas& c) {
    // Steps through the vertices six at a time for strokes and singly otherwise, and keeps only
    // a_p[0], the half width. Drawing order is preserved, which is what lets callers cut off the
    // strokes of later stages.
    std::vector<float> out;
    for (std::size_t i = 0; i + 5 < c.vertices.size();) {
        const int mode = static_cast<int>(c.vertices[i].a_pm[1]);
        if (mode != kModeStroke && mode != kModeStrokeRound) {
            ++i;
            continue;
        }
        out.push_back(c.vertices[i].a_p[0]);
        i += 6;
    }
    return out;
}

// Adds two groups with one box each, both in view of a perspective camera, and isolates the
// strokes that the selection boxes add to a pass.
class NodeBoxes : public HudFrame {
  protected:
    void SetUp() override {
        // The base set-up comes first, as it resets the shared state and begins the canvas frame.
        HudFrame::SetUp();
        state_.view_width = 200;
        state_.view_height = 100;
        // An oblique view, so that every edge of a box has a length on the screen.
        state_.view_camera.eye = {8.0f, -14.0f, 10.0f};
        state_.view_camera.target = {0.0f, 0.0f, 0.5f};
        state_.view_camera.up = {0.0f, 0.0f, 1.0f};
        // Perspective is needed here: the test with a box around the eye depends on corners that
        // lie behind it.
        state_.view_camera.ortho = false;
        state_.view_camera.fov = 45.0f;
        a_ = state_.document.create_group(state_.document.root(), "A");
        test::add_box(a_->mesh, {-3, -1, 0}, {-1, 1, 1});
        b_ = state_.document.create_group(state_.document.root(), "B");
        test::add_box(b_->mesh, {1, -1, 0}, {3, 1, 1});
    }
    // The pen half widths of the boxes of NODES: the strokes of the pass less those of the
    // stages after the boxes (the axis triad and the view cube), which a pass without a
    // selection draws alike.
    std::vector<float> widths_for(std::vector<SceneNode*> nodes, bool view_moving = false) {
        // Clearing the selection gives the baseline pass, whose strokes all belong to other
        // stages.
        state_.node_selection.clear();
        canvas_.begin_frame(Mat4{}, 200, 100);
        pass(view_moving);
        const std::size_t later = stroke_half_widths(canvas_).size();
        state_.node_selection = std::move(nodes);
        canvas_.begin_frame(Mat4{}, 200, 100);
        pass(view_moving);
        std::vector<float> out = stroke_half_widths(canvas_);
        // The boxes are queued before the triad and the cube, so dropping the baseline's number of
        // strokes from the end leaves the boxes alone. The comparison keeps the unsigned
        // subtraction from wrapping when fewer strokes come back than expected.
        out.resize(out.size() >= later ? out.size() - later : 0);
        return out;
    }
    SceneNode* a_ = nullptr;
    SceneNode* b_ = nullptr;
};

// A box has twelve edges, each one stroke, so every node's half width is repeated twelve times.
std::vector<float> twelve_of(std::vector<float> halves) {
    std::vector<float> out;
    for (float h : halves) out.insert(out.end(), 12, h);
    return out;
}

TEST_F(NodeBoxes, TheFirstSelectedNodeGetsTwiceTheWidthAndNullEntriesAreSkipped) {
    struct Case {
        const char* name;
        std::vector<SceneNode*> nodes;
        float scale;
        std::vector<float> halves;  // half the pen width of each node's twelve edges
    };
    const std::vector<Case> cases = {
        {"two nodes", {a_, b_}, 1.0f, {1.0f, 0.5f}},
        {"the other order", {b_, a_}, 1.0f, {1.0f, 0.5f}},
        {"a null first entry", {nullptr, b_}, 1.0f, {0.5f}},
        {"scale two", {a_, b_}, 2.0f, {2.0f, 1.0f}},
        {"scale one and a half", {a_, b_}, 1.5f, {1.5f, 1.0f}},  // lround(3) and lround(1.5)
    };
    for (const Case& k : cases) {
        g_ui_scale = k.scale;
        EXPECT_EQ(widths_for(k.nodes), twelve_of(k.halves)) << k.name;
    }
    // While the view moves the stage does not run.
    g_ui_scale = 1.0f;
    // Here the baseline also runs with the view moving, so both passes leave out the same stages
    // and nothing remains.
    EXPECT_TRUE(widths_for({a_, b_}, true).empty());
}

TEST_F(NodeBoxes, ABoxWithACornerBehindTheEyeOrWithNothingInItIsNotDrawn) {
    g_ui_scale = 1.0f;
    SceneNode* around_eye = state_.document.create_group(state_.document.root(), "Around the eye");
    // The box is centred on the eye at (8, -14, 10) and reaches one unit each way, so some of its
    // corners are behind the eye.
    test::add_box(around_eye->mesh, {7, -15, 9}, {9, -13, 11});
    SceneNode* empty = state_.document.create_group(state_.document.root(), "Empty");
    // The undrawn node still holds the first place, so b_ keeps the ordinary width of one pixel.
    EXPECT_EQ(widths_for({around_eye, b_}), twelve_of({0.5f}));
    EXPECT_EQ(widths_for({empty, b_}), twelve_of({0.5f}));
}

// Bounds are gathered in the node's own space: the matrices of its descendants are applied, one
// inside the other, but not its own.
TEST_F(NodeBoxes, TheBoxHoldsTheVisibleChildrenThroughTheirMatrices) {
    Aabb box;
    SceneNode* child = state_.document.create_group(a_, "Child");
    test::add_box(child->mesh, {0, 0, 0}, {1, 1, 1});
    child->transform = Mat4::translation({10, 0, 0});
    SceneNode* grandchild = state_.document.create_group(child, "Grandchild");
    test::add_box(grandchild->mesh, {0, 0, 0}, {1, 1, 1});
    // Combined with the parent's shift of 10 in x, the grandchild's cube fills 10..11 in x and
    // 5..6 in z. This is where the maximum z of 6 comes from.
    grandchild->transform = Mat4::translation({0, 0, 5});
    SceneNode* hidden = state_.document.create_group(a_, "Hidden");
    // Far out on the negative side, so the minimum would drop to -50 if the hidden child were
    // counted.
    test::add_box(hidden->mesh, {-50, -50, -50}, {-40, -40, -40});
    hidden->visible = false;
    a_->transform = Mat4::translation({100, 100, 100});  // its own matrix is not applied
    ASSERT_TRUE(node_subtree_bounds(a_, box));
    EXPECT_EQ(box.min, (Vec3{-3, -1, 0}));
    EXPECT_EQ(box.max, (Vec3{11, 1, 6}));
    SceneNode* empty = state_.document.create_group(state_.document.root(), "Empty");
    box = Aabb{};
    // The result is false when no geometry is found below the node, and likewise for a null node,
    // so callers can skip the box.
    EXPECT_FALSE(node_subtree_bounds(empty, box));
    EXPECT_FALSE(node_subtree_bounds(nullptr, box));
}

}  // namespace
}  // namespace zelkor
