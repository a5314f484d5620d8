// The inference marker, the tool preview stage (rubber bands, the axis pen, markers, the
// refusal, the Rectangle's hint, the placement wireframe and the tool context around the
// preview), the protractor, the offset outline and the Scale box with its grips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "app/hud/hud_stage_fixture.h"
#include "app/document/wide_texts.h"
#include "core/foundation/utf8.h"
#include "support/box_mesh.h"
#include "tools/face_tools.h"
#include "tools/line_tool.h"
#include "tools/protractor_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/rotate_tool.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using Shot = HudStageTest::Shot;

// --- the inference marker ------------------------------------------------------------------

class InferenceMarker : public HudStageTest {
  protected:
    void snap(int kind, Vec3 at, std::string text = {}, Vec3 direction = {}) {
        state_.hover_snap = SnapResult{kind, at, std::move(text), direction};
    }
};

TEST_F(InferenceMarker, TheSymbolColourAndLabelFollowTheSnapAndTheTool) {
    struct Case {
        const char* name;
        ToolKind tool;
        int kind;
        const char* tag;
        bool locked;
        const char* label;  // null: nothing drawn
        gui::Argb centre;   // the marker's centre pixel on the painting surface (0: not tested)
    };
    const Case cases[] = {
        {"Line on an endpoint", kToolLine, 1, "", false, "Endpoint", 0xFF00A800u},
        {"a guide point", kToolLine, 1, "Guide", false, "Guide Point", 0xFF141414u},
        {"a midpoint", kToolMove, 2, "", false, "Midpoint", 0xFF00BED7u},
        {"Push/Pull shows none", kToolPushPull, 1, "", false, nullptr, 0},
        {"Select shows none", kToolSelect, 1, "", false, nullptr, 0},
        {"Erase shows none", kToolErase, 1, "", false, nullptr, 0},
        {"Paint shows none", kToolPaint, 1, "", false, nullptr, 0},
        {"the red axis under a lock", kToolLine, 7, "", true, "On Red Axis (locked)", 0},
        {"Rotate does not honour the lock", kToolRotate, 7, "", true, "On Red Axis", 0},
        {"no lock", kToolLine, 7, "", false, "On Red Axis", 0},
    };
    for (const Case& c : cases) {
        state_.active_tool_kind = c.tool;
        snap(c.kind, {2, 1, 0}, c.tag);
        state_.inference.locked_dir = c.locked ? std::optional<Vec3>(Vec3{1, 0, 0}) : std::nullopt;
        const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_inference_hud(); });
        const std::vector<std::u16string> t = texts(canvas);
        if (!c.label) {
            EXPECT_TRUE(canvas.vertices.empty()) << c.name;
            EXPECT_TRUE(t.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(t.size(), 1u) << c.name;
        EXPECT_EQ(utf16_to_utf8(t[0]), c.label) << c.name;
        if (c.centre) {
            const gui::Point q = screen_of({2, 1, 0});
            const Shot s = on_surface([](GdiOverlay& p) { p.draw_inference_hud(); });
            EXPECT_EQ(s.pixel(q.x, q.y), c.centre) << c.name;
        }
    }
}

TEST_F(InferenceMarker, TheGuideLineRunsFromTheAnchorOnlyForTheDirectionKinds) {
    state_.active_tool_kind = kToolLine;
    state_.inference.anchor = Vec3{-6, 1, 0};
    const gui::Point from = screen_of({-6, 1, 0}), to = screen_of({4, 1, 0});
    const gui::Argb blue = 0xFF0028EBu;
    auto line_pixels = [&](const Shot& s) {
        int n = 0;
        for (int x = from.x + 2; x < to.x - 10; ++x)
            if ((s.pixel(x, from.y) & 0x00FFFFFFu) == (blue & 0x00FFFFFFu)) ++n;
        return n;
    };
    snap(9, {4, 1, 0});  // On Blue Axis
    const int dotted = line_pixels(on_surface([](GdiOverlay& p) { p.draw_inference_hud(); }));
    EXPECT_GT(dotted, 10);
    EXPECT_LT(dotted, to.x - from.x - 12);  // a dotted line, not a solid one
    snap(4, {4, 1, 0});                     // On Face: no guide line
    EXPECT_EQ(line_pixels(on_surface([](GdiOverlay& p) { p.draw_inference_hud(); })), 0);
}

TEST_F(InferenceMarker, ASnapBehindTheEyeIsMarkedAtTheCursor) {
    state_.active_tool_kind = kToolLine;
    state_.last_mouse[0] = 30;
    state_.last_mouse[1] = 40;
    snap(1, {0, 0, 50});  // above the eye
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_inference_hud(); });
    EXPECT_EQ(s.pixel(30, 40), 0xFF00A800u);
}

TEST_F(InferenceMarker, AFromPointSnapWithoutASourceDrawsTheRingAndTheLabelOnly) {
    state_.active_tool_kind = kToolLine;
    snap(10, {0, 0, 0});
    const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_inference_hud(); });
    EXPECT_EQ(texts(canvas).size(), 1u);
    const std::vector<PackedColour> strokes = stroke_colours(canvas);
    ASSERT_FALSE(strokes.empty());
    EXPECT_EQ(strokes.front(), packed_colour(90, 90, 90));
}

// --- the tool preview stage ----------------------------------------------------------------

// A tool whose preview is what the test sets, recording the context it was given. It stands
// only for kinds the overlay never takes for their own class (the Move tool's ghost reads the
// MoveTool it knows is there).
class FakeTool : public Tool {
  public:
    explicit FakeTool(ToolKind k) : kind_(k) {}
    ToolKind kind() const override { return kind_; }
    void on_click(ToolContext&, const Vec3&) override {}
    std::string prompt() const override { return {}; }
    ToolPreview preview(const ToolContext& c, const Vec3& cursor) const override {
        ++calls;
        seen_curves = c.selected_curves;
        seen_has_hover = c.has_hover;
        seen_hover_face = c.hover_face;
        seen_plane = c.has_hover_plane;
        seen_cursor = cursor;
        if (throws) throw std::runtime_error("preview failed");
        return result;
    }
    ToolKind kind_;
    ToolPreview result;
    bool throws = false;
    mutable int calls = 0;
    mutable std::vector<std::uint64_t> seen_curves;
    mutable bool seen_has_hover = false, seen_plane = false;
    mutable std::int32_t seen_hover_face = -2;
    mutable Vec3 seen_cursor;
};

class ToolPreviewStage : public HudStageTest {
  protected:
    FakeTool& use(ToolKind kind) {
        auto t = std::make_unique<FakeTool>(kind);
        FakeTool& ref = *t;
        state_.active_tool = std::move(t);
        state_.active_tool_kind = kind;
        return ref;
    }
    // The cursor on a snap at P (the drawing tools take the snap as their cursor point).
    void cursor_on(Vec3 p, int kind = 1) {
        state_.hover_snap = SnapResult{kind, p, {}, {}};
        input_state().cursor_point_valid = false;
    }
};

TEST_F(ToolPreviewStage, TheSegmentAtTheCursorAlongTheInferredAxisTakesTheAxisPen) {
    struct Case {
        const char* name;
        Vec3 a, b;
        bool refused;
        PackedColour colour;
        float half_width;
    };
    const Vec3 cursor{3, 0, 0};
    const Case cases[] = {
        {"along +X from the cursor", cursor, {8, 0, 0}, false, packed_colour(222, 0, 0), 1.0f},
        {"ending at the cursor", {-2, 0, 0}, cursor, false, packed_colour(222, 0, 0), 1.0f},
        {"along X away from the cursor",
         {-6, 2, 0},
         {-1, 2, 0},
         false,
         packed_colour(28, 28, 32),
         0.75f},
        {"from the cursor off the axis",
         cursor,
         {4, 4, 0},
         false,
         packed_colour(28, 28, 32),
         0.75f},
        {"a refused preview uses the red base pen",
         cursor,
         {8, 0, 0},
         true,
         packed_colour(200, 40, 40),
         0.5f},
    };
    for (const Case& c : cases) {
        FakeTool& t = use(kToolLine);
        t.result = ToolPreview{};
        t.result.segments.push_back({{c.a, c.b}});
        t.result.ok = !c.refused;
        cursor_on(cursor, 7);  // On Red Axis
        std::vector<float> widths;
        const std::vector<PackedColour> k =
            stroke_colours(on_canvas([](GdiOverlay& p) { p.draw_tool_preview(); }), &widths);
        ASSERT_EQ(k.size(), 1u) << c.name;
        EXPECT_EQ(k[0], c.colour) << c.name;
        EXPECT_FLOAT_EQ(widths[0], c.half_width) << c.name;
    }
}

TEST_F(ToolPreviewStage, ARefusalIsWrittenInRedBelowRightOfTheCursor) {
    FakeTool& t = use(kToolLine);
    t.result.ok = false;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_tool_preview(); })), 0);
    t.result.message = "Pick a face first";
    state_.last_mouse[0] = 40;
    state_.last_mouse[1] = 30;
    const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_tool_preview(); });
    ASSERT_EQ(texts(canvas).size(), 1u);
    EXPECT_EQ(texts(canvas)[0], u"Pick a face first");
    EXPECT_EQ(canvas.batches.back().colour, packed_colour(200, 40, 40));
    EXPECT_GE(canvas.batches.back().x, 54.0f);
    EXPECT_GE(canvas.batches.back().y, 62.0f);
    // An accepted preview never shows its message.
    t.result.ok = true;
    EXPECT_TRUE(texts(on_canvas([](GdiOverlay& p) { p.draw_tool_preview(); })).empty());
}

TEST_F(ToolPreviewStage, MarkersAreDrawnByKind) {
    FakeTool& t = use(kToolLine);
    t.result.add_marker({-6, 0, 0}, 1);  // a filled dark square
    t.result.add_marker({0, 0, 0}, 0);   // a white square, dark outline
    t.result.add_marker({6, 0, 0}, 2);   // a ring: empty in the middle
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_tool_preview(); });
    const gui::Point a = screen_of({-6, 0, 0}), b = screen_of({0, 0, 0}), c = screen_of({6, 0, 0});
    EXPECT_EQ(s.pixel(a.x, a.y), 0xFF1C1C20u);
    EXPECT_EQ(s.pixel(b.x, b.y), 0xFFFFFFFFu);
    EXPECT_EQ(s.pixel(b.x - 3, b.y) >> 24, 0xFFu);
    EXPECT_EQ(s.pixel(c.x, c.y), 0u);
    EXPECT_NE(s.pixel(c.x + 5, c.y), 0u);
}

TEST_F(ToolPreviewStage, TheSelectToolAndNoToolDrawNothing) {
    use(kToolSelect).result.segments.push_back({{{0, 0, 0}, {1, 0, 0}}});
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_tool_preview(); })), 0);
    EXPECT_EQ(static_cast<FakeTool&>(*state_.active_tool).calls, 0);
    state_.active_tool.reset();
    state_.active_tool_kind = kToolLine;
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_tool_preview(); })), 0);
}

TEST_F(ToolPreviewStage, TheContextHoldsThePreviewFieldsOnlyDuringTheCallEvenWhenItThrows) {
    Mesh& m = *state_.root_mesh;
    test::add_box(m, {-4, -4, 0}, {4, 4, 1});
    Curve c;
    c.points = {{0, 0, 0}, {1, 0, 0}};
    c.bound = 0;
    m.curves().push_back(c);
    state_.selected_curve_ids = {0};
    for (const bool throws : {false, true}) {
        for (const ToolKind kind : {kToolSectionPlane, kToolLine}) {
            FakeTool& t = use(kind);
            t.throws = throws;
            t.result.segments.push_back({{{0, 0, 0}, {1, 0, 0}}});
            on_canvas([](GdiOverlay& p) { p.draw_tool_preview(); });
            EXPECT_EQ(t.calls, 1);
            EXPECT_EQ(t.seen_curves, std::vector<std::uint64_t>{0});
            EXPECT_EQ(t.seen_has_hover, kind == kToolSectionPlane);
            EXPECT_EQ(t.seen_plane, kind == kToolSectionPlane);
            const ToolContext& after = state_.tool_context;
            EXPECT_TRUE(after.selected_curves.empty());
            EXPECT_FALSE(after.has_hover);
            EXPECT_EQ(after.hover_face, -1);
            EXPECT_FALSE(after.has_hover_plane);
        }
    }
}

TEST_F(ToolPreviewStage, BadPointsInAPreviewAreDroppedAndAMillionSegmentsDraw) {
    FakeTool& t = use(kToolLine);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    t.result.segments.push_back({{Vec3{nan, 0, 0}, Vec3{1, 0, 0}}});
    t.result.segments.push_back({{Vec3{inf, 0, 0}, Vec3{1, 0, 0}}});
    t.result.triangles.push_back({Vec3{nan, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}});
    t.result.add_marker({nan, nan, nan}, 3);
    t.result.segments.push_back({{Vec3{0, 0, 0}, Vec3{1, 0, 0}}});
    EXPECT_LE(stroke_colours(on_canvas([](GdiOverlay& p) { p.draw_tool_preview(); })).size(), 2u);
    t.result = ToolPreview{};
    t.result.segments.assign(1000000, {{Vec3{0, 0, 0}, Vec3{0.001f, 0, 0}}});
    on_surface([](GdiOverlay& p) { p.draw_tool_preview(); });
}

TEST_F(ToolPreviewStage, AModalPromptsPreviewReplacesTheTools) {
    FakeTool& t = use(kToolLine);
    t.result.segments.push_back({{{0, 0, 0}, {1, 0, 0}}});
    state_.typing.prompt.kind = 9999;  // a prompt whose preview is empty and ok
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_tool_preview(); })), 0);
    EXPECT_EQ(t.calls, 0);
}

TEST_F(ToolPreviewStage, TheRectangleHintSpansTheDiagonalFromTheCentreStart) {
    auto rect = std::make_unique<RectangleTool>();
    rect->has_corner = true;
    rect->corner = {0, 0, 0};
    state_.active_tool = std::move(rect);
    state_.active_tool_kind = kToolRectangle;
    ToolPreview preview;
    preview.add_marker({0, 0, 0}, 2);  // started from the centre
    struct Case {
        const char* name;
        Vec3 cursor;
        const char16_t* hint;  // null: none
    };
    const Case cases[] = {
        {"a square", {4, 4, 0}, u"Square"},
        {"a golden rectangle", {6.472f, 4, 0}, u"Golden Section"},
        {"neither", {5, 4, 0}, nullptr},
    };
    for (const Case& c : cases) {
        cursor_on(c.cursor, 4);  // On Face: an Endpoint would keep the corner where it is
        tool_cursor_point();  // as the stage's preview does first: the corner snap sets the marker
        const OverlayCanvas canvas =
            on_canvas([&](GdiOverlay& p) { p.draw_rectangle_ratio_hint(preview); });
        if (!c.hint) {
            EXPECT_TRUE(texts(canvas).empty()) << c.name;
            continue;
        }
        ASSERT_EQ(texts(canvas).size(), 1u) << c.name;
        EXPECT_EQ(texts(canvas)[0], c.hint) << c.name;
        // The dashed line runs through the centre start to its mirror: some stroke lies left of it.
        bool left = false;
        for (const OverlayVertex& v : canvas.vertices)
            if (static_cast<int>(v.a_pm[1]) == kModeStroke && v.a_pos[0] < -0.1f) left = true;
        EXPECT_TRUE(left) << c.name;
    }
    cursor_on({4, 4, 0});
    tool_cursor_point();
    preview.ok = false;
    EXPECT_TRUE(
        texts(on_canvas([&](GdiOverlay& p) { p.draw_rectangle_ratio_hint(preview); })).empty());
}

// A plain component shows its wireframe (capped); a door the box of the instance the click
// would place, drawn by the window's own placement: the tool's preview is not asked.
TEST_F(ToolPreviewStage, APlainComponentShowsItsWireframeCappedAndADoorTheBoxOfItsPlacement) {
    FakeTool& t = use(kToolPlaceComponent);
    t.result.add_marker({0, 0, 0}, 1);
    ComponentDefinition bench;
    bench.id = "bench";
    bench.category = "furniture";
    // 30,000 edges: 10,000 separate triangles of two pixels on a grid.
    for (int i = 0; i < 10000; ++i) {
        const float x = 0.25f * static_cast<float>(i % 100),
                    y = 0.25f * static_cast<float>(i / 100);
        const std::uint32_t a = bench.mesh.add_vertex({x, y, 0});
        const std::uint32_t b = bench.mesh.add_vertex({x + 0.2f, y, 0});
        const std::uint32_t c = bench.mesh.add_vertex({x, y + 0.2f, 0});
        bench.mesh.add_triangle(a, b, c);
    }
    ComponentDefinition& d = *state_.document.add_definition(std::move(bench));
    state_.edit.place_index = 0;
    input_state().hover_valid = true;
    input_state().hover_point = {-5, 0, 0};
    const std::vector<PackedColour> wire =
        stroke_colours(on_canvas([](GdiOverlay& p) { p.draw_tool_preview(); }));
    EXPECT_EQ(wire.size(), 20000u);
    EXPECT_EQ(wire.front(), packed_colour(184, 92, 46));
    EXPECT_EQ(t.calls, 0);
    input_state().hover_valid = false;
    EXPECT_TRUE(stroke_colours(on_canvas([](GdiOverlay& p) { p.draw_tool_preview(); })).empty());
    d.category = "doors";
    const std::vector<PackedColour> ghost =
        stroke_colours(on_canvas([](GdiOverlay& p) { p.draw_tool_preview(); }));
    EXPECT_EQ(ghost.size(), 12u);
    EXPECT_EQ(t.calls, 0);
}

// --- the protractor -----------------------------------------------------------------------

class Protractor : public HudStageTest {
  protected:
    // A Rotate (or Protractor) tool turning about AXIS through the origin from +X toward the
    // cursor at ANGLE degrees.
    void turn(ToolKind kind, Vec3 axis, float degrees) {
        const float a = degrees * 3.1415927f / 180.0f;
        if (kind == kToolRotate) {
            auto t = std::make_unique<RotateTool>();
            t->started = true;
            t->centre = {0, 0, 0};
            t->axis = axis;
            t->has_ray = true;
            t->start_ray = {1, 0, 0};
            state_.active_tool = std::move(t);
        } else {
            auto t = std::make_unique<ProtractorTool>();
            t->has_center = true;
            t->center = {0, 0, 0};
            t->plane.normal = axis;
            t->has_base = true;
            t->base_dir = {1, 0, 0};
            state_.active_tool = std::move(t);
        }
        state_.active_tool_kind = kind;
        const Vec3 cursor{4 * std::cos(a), 4 * std::sin(a), 0};
        // Rotate takes the snap as its cursor; the Protractor the point under the mouse.
        state_.hover_snap = SnapResult{1, cursor, {}, {}};
        const gui::Point q = screen_of(cursor);
        state_.last_mouse[0] = q.x;
        state_.last_mouse[1] = q.y;
        input_state().cursor_point_valid = false;
    }
    // Fill colours of the canvas's fill vertices, one per distinct colour in order.
    static std::vector<PackedColour> fill_colours(const OverlayCanvas& c) {
        std::vector<PackedColour> out;
        for (const OverlayVertex& v : c.vertices) {
            if (static_cast<int>(v.a_pm[1]) != kModeFill) continue;
            const PackedColour k =
                packed_colour(v.a_color[0], v.a_color[1], v.a_color[2], v.a_color[3]);
            if (out.empty() || out.back() != k) out.push_back(k);
        }
        return out;
    }
};

TEST_F(Protractor, TheDiscTakesTheAxisColourAndTheLabelItsSign) {
    struct Case {
        const char* name;
        ToolKind tool;
        Vec3 axis;
        float degrees;
        PackedColour disc;
        bool labelled;
        bool minus;  // the label shows a minus sign
    };
    const Case cases[] = {
        {"Rotate about Z", kToolRotate, {0, 0, 1}, 30, packed_colour(0, 40, 235, 28), true, false},
        {"a negative turn keeps its sign",
         kToolRotate,
         {0, 0, 1},
         -30,
         packed_colour(0, 40, 235, 28),
         true,
         true},
        {"the Protractor never shows one",
         kToolProtractor,
         {0, 0, 1},
         -30,
         packed_colour(0, 40, 235, 28),
         true,
         false},
        {"a diagonal axis is grey",
         kToolRotate,
         {0, 1, 1},
         30,
         packed_colour(60, 60, 60, 28),
         false,
         false},
    };
    for (const Case& c : cases) {
        turn(c.tool, c.axis, c.degrees);
        const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_protractor(); });
        const std::vector<PackedColour> fills = fill_colours(canvas);
        ASSERT_FALSE(fills.empty()) << c.name;
        EXPECT_EQ(fills.front(), c.disc) << c.name;
        if (!c.labelled) continue;
        RotationFrame r;
        ASSERT_TRUE(rotate_tool_measure(r));
        ASSERT_EQ(texts(canvas).size(), 1u) << c.name;
        const std::string label = utf16_to_utf8(texts(canvas)[0]);
        EXPECT_EQ(label, format_radians(c.tool == kToolProtractor ? std::fabs(r.angle) : r.angle))
            << c.name;
        EXPECT_EQ(label[0] == '-', c.minus) << c.name << " " << label;
        EXPECT_NEAR(std::fabs(r.angle), 30.0f * 3.1415927f / 180.0f, 0.02f) << c.name;
    }
}

TEST_F(Protractor, NothingWhenTheCentreOrAnyRimPointIsBehindTheEye) {
    turn(kToolRotate, {0, 0, 1}, 30);
    auto& t = static_cast<RotateTool&>(*state_.active_tool);
    t.centre = {0, 0, 25};  // above the eye
    EXPECT_TRUE(on_canvas([](GdiOverlay& p) { p.draw_protractor(); }).vertices.empty());
    // A wide perspective view level with the disc: its rim reaches behind the eye.
    state_.view_camera.ortho = false;
    state_.view_camera.fov = 120;
    state_.view_camera.eye = {0, 0, 0.05f};
    state_.view_camera.target = {10, 0, 0};
    state_.view_camera.up = {0, 0, 1};
    t.centre = {2, 0, 0};
    float cx = 0, cy = 0;
    ASSERT_TRUE(world_to_screen(t.centre, cx, cy));  // the centre itself is in view
    EXPECT_TRUE(on_canvas([](GdiOverlay& p) { p.draw_protractor(); }).vertices.empty());
}

TEST_F(Protractor, WithoutAReferenceOnlyTheDiscRimAndTicks) {
    turn(kToolRotate, {0, 0, 1}, 30);
    static_cast<RotateTool&>(*state_.active_tool).has_ray = false;
    const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_protractor(); });
    EXPECT_TRUE(texts(canvas).empty());
    EXPECT_EQ(fill_colours(canvas), std::vector<PackedColour>{packed_colour(0, 40, 235, 28)});
    // 72 rim segments and 24 ticks.
    EXPECT_EQ(stroke_colours(canvas).size(), 72u + 24u);
}

// --- the offset outline and the Scale box ---------------------------------------------------

class DragPreviews : public HudStageTest {};

TEST_F(DragPreviews, TheOffsetOutlineIsDarkWhenItCanBeBuiltAndRedWhenNot) {
    Mesh& m = *state_.root_mesh;
    const std::vector<std::uint32_t> box = test::add_box(m, {-4, -4, 0}, {4, 4, 1});
    const std::uint32_t top = box[1];
    struct Case {
        const char* name;
        float distance;
        std::size_t strokes;
        PackedColour colour;
        float half_width;
    };
    const Case cases[] = {
        {"inward by a metre", 1.0f, 4, packed_colour(28, 28, 32), 0.75f},
        {"collapsed: the face's own outline in red", 6.0f, 4, packed_colour(200, 40, 40), 0.5f},
        {"too small to show", 0.00005f, 0, 0, 0},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, 0, 0},
    };
    for (const Case& c : cases) {
        offset_drag() = OffsetDrag{true, static_cast<std::int32_t>(top), c.distance};
        std::vector<float> widths;
        const std::vector<PackedColour> k =
            stroke_colours(on_canvas([](GdiOverlay& p) { p.draw_offset_preview(); }), &widths);
        ASSERT_EQ(k.size(), c.strokes) << c.name;
        if (!c.strokes) continue;
        EXPECT_EQ(k[0], c.colour) << c.name;
        EXPECT_FLOAT_EQ(widths[0], c.half_width) << c.name;
    }
    offset_drag() = OffsetDrag{true, 1 << 30, 1.0f};  // a face id past the mesh
    EXPECT_TRUE(on_canvas([](GdiOverlay& p) { p.draw_offset_preview(); }).vertices.empty());
}

TEST_F(DragPreviews, TheScaleBoxShowsItsGripsByTheFlatBoxRule) {
    state_.active_tool_kind = kToolScale;
    const gui::Argb green = 0xFF00A800u, red = 0xFFE20000u;
    // Count the grip squares by their centre pixels' colour.
    auto grips = [&](gui::Argb colour) {
        const Shot s = on_surface([](GdiOverlay& p) { p.draw_scale_gizmo(); });
        return count_pixels(s, colour);
    };
    ScaleGripDrag& d = scale_grip_drag();
    d.active = true;
    d.frame = Mat4{};
    d.anchor = {0, 0, 0};  // the hidden centre grip's place
    d.scale = {1, 1, 1};
    d.grip = 7;
    // A solid box seen from above: corners, edge middles and face centres overlap in pairs, so
    // count the grips another way: each square holds 5 x 5 fill pixels inside its outline.
    d.box_min = {-4, -3, 0};
    d.box_max = {4, 3, 0};  // flat: 8 grips; the dragged grip 7 lies on the flat axis's top
    const int flat_green = grips(green);
    EXPECT_EQ(flat_green, 8 * 25);  // 4 corners and 4 side middles; the dragged grip 7 is hidden
    EXPECT_EQ(grips(red), 25);      // the pivot's own square
    d.grip = 3;                     // a flat box's corner
    EXPECT_EQ(grips(green), 7 * 25);
    EXPECT_EQ(grips(red), 2 * 25);
    // The dragged grip is red whatever is hovered.
    d.hovered_grip = 0;
    EXPECT_EQ(grips(red), 2 * 25);
    // Nothing with nothing selected and no drag.
    d = ScaleGripDrag{};
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_scale_gizmo(); })), 0);
}

}  // namespace
}  // namespace zelkor
