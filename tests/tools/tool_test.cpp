// The tool kind table, the face a click acts on, the drawing plane and its following rule,
// and the replay of recorded input through a tool (clicks, drags, Esc and arrows).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/commands/command.h"
#include "support/box_mesh.h"
#include "support/tool_replay.h"
#include "tools/snap_cursor.h"
#include "tools/tool.h"

namespace zelkor {
namespace {

TEST(ToolKinds, DisplayNamesAndKindTests) {
    struct Case {
        ToolKind kind;
        const char* name;
        bool plane, arrows, lock, dwell, plan;
    };
    const Case cases[] = {
        {0, "Select", false, false, false, false, false},
        {1, "Line", false, true, true, true, true},
        {2, "Rectangle", true, true, false, true, true},
        {3, "Push/Pull", false, false, false, false, false},
        {5, "Rotate", false, false, false, true, true},
        {6, "Offset", false, false, false, true, false},
        {9, "Dimensions", false, true, true, true, true},
        {13, "Polygon", true, false, false, false, true},
        {14, "Opening", false, false, false, false, false},
        {15, "Pie", true, true, true, true, true},
        {18, "Protractor", true, false, false, false, true},
        {24, "Place component", false, false, false, false, false},
        {26, "Mirror", false, true, true, true, false},
        {28, "Wall", false, true, true, true, true},
        {29, "Dimension Run", false, false, false, false, false},
        {33, "3 Point Arc", false, false, false, false, true},
        {34, "Freehand", false, false, false, false, true},
        {35, "Section Plane", false, false, false, false, false},
        {-1, "Tool", false, false, false, false, false},
        {36, "Tool", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(tool_display_name(c.kind), c.name) << c.kind;
        EXPECT_EQ(tool_draws_on_plane(c.kind), c.plane) << c.kind;
        EXPECT_EQ(tool_takes_direction_lock(c.kind), c.arrows) << c.kind;
        EXPECT_EQ(tool_uses_inference_lock(c.kind), c.lock) << c.kind;
        EXPECT_EQ(tool_dwells_on_snaps(c.kind), c.dwell) << c.kind;
        EXPECT_EQ(uses_plan_snaps(c.kind), c.plan) << c.kind;
    }
    int plan = 0;
    for (ToolKind k = -2; k < 40; ++k) plan += uses_plan_snaps(k) ? 1 : 0;
    EXPECT_EQ(plan, 18);
}

TEST(ToolKinds, TooltipsAndIconKeys) {
    struct Case {
        ToolKind kind;
        const char* tooltip;
        const char* icon;
    };
    const Case cases[] = {
        {0, "Select (Space / V)", "Select"},
        {3, "Push/Pull (P)", "PushPull"},
        {9, "Dimensions", "Measure"},  // shown as Dimensions, keyed as Measure
        {11, "Array (Shift+A)", "Array"},
        {15, "Pie (`)", "Pie"},
        {16, "Arc", "ArcCenter"},
        {17, "2 Point Arc (A)", "Arc2Point"},
        {18, "Protractor", "Protractor"},  // 18 to 22, 28 and 32 to 34: the display name
        {22, "Interact", "Interact"},
        {27, "Split Edge (F2)", "SplitEdge"},
        {28, "Wall", "Wall"},
        {29, "Dimension Run (Tools menu)", "DimRay"},
        {30, "Slice \u2014 cut the model, keep one half", "Slice"},
        {31, "Knife \u2014 cut a path across faces", "Knife"},
        {32, "Rotated Rectangle", "RotatedRectangle"},
        {34, "Freehand", "Freehand"},
        {35, "Section Plane \u2014 cut the VIEW on a face's plane, not the model", "SectionPlane"},
        {-1, "Tool", nullptr},
        {36, "Tool", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(tool_name_with_shortcut(c.kind), c.tooltip) << c.kind;
        EXPECT_STREQ(tool_icon_name(c.kind), c.icon) << c.kind;
    }
    // Every kind has its own key.
    for (ToolKind a = 0; a < kToolKindCount; ++a)
        for (ToolKind b = a + 1; b < kToolKindCount; ++b) EXPECT_STRNE(tool_icon_name(a), tool_icon_name(b));
}

TEST(ToolContextFaceAt, HoverIsAuthoritativeElseTheNearestCentre) {
    Mesh mesh;
    const auto faces = test::add_box(mesh, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    ToolContext context;
    context.has_hover = true;
    context.hover_face = -1;
    EXPECT_EQ(context.face_at(mesh, Vec3{0.5f, 0.5f, 1.0f}), -1);
    context.has_hover = false;
    EXPECT_EQ(context.face_at(mesh, Vec3{0.5f, 0.5f, 1.2f}), std::int32_t(faces[1]));
    mesh.hide_face(faces[1]);
    EXPECT_NE(context.face_at(mesh, Vec3{0.5f, 0.5f, 1.2f}), std::int32_t(faces[1]));
    Mesh empty;
    EXPECT_EQ(context.face_at(empty, Vec3{}), -1);
}

struct PlaneFixture : ::testing::Test {
    Mesh mesh;
    std::vector<std::uint32_t> faces;
    ToolContext context;
    void SetUp() override {
        faces = test::add_box(mesh, Vec3{0, 0, 0}, Vec3{2, 2, 2});
        context.mesh = &mesh;
    }
    void hover(std::uint32_t face) {
        context.has_hover = true;
        context.hover_face = std::int32_t(face);
    }
};

TEST_F(PlaneFixture, PlaneFromContextTakesLockFaceOrHoverPlane) {
    // A downward face is level: the default plane.
    hover(faces[0]);
    DrawingPlane p = drawing_plane_from_context(context);
    EXPECT_FALSE(p.custom);
    EXPECT_EQ(p.normal, (Vec3{0, 0, 1}));
    // The right wall (+X): u (0,1,0), v (0,0,1).
    hover(faces[5]);
    p = drawing_plane_from_context(context);
    EXPECT_TRUE(p.custom);
    EXPECT_FALSE(p.follow);
    EXPECT_NEAR(p.u.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.v.z, 1.0f, 1e-6f);
    // The lock wins over the face.
    context.plane_lock = Vec3{0, 1, 0};
    p = drawing_plane_from_context(context);
    EXPECT_NEAR(p.normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.u.x, -1.0f, 1e-6f);
    // No lock, no face: the hover plane; nothing at all: the default.
    context.plane_lock = Vec3{};
    context.clear_event_fields();
    context.has_hover_plane = true;
    context.hover_plane_normal = Vec3{0, -3, 0};
    EXPECT_NEAR(drawing_plane_from_context(context).normal.y, -1.0f, 1e-6f);
    context.has_hover_plane = false;
    EXPECT_FALSE(drawing_plane_from_context(context).custom);
}

TEST_F(PlaneFixture, FollowHoldsAFacePlaneOnlyWhileThePointsStayOnIt) {
    DrawingPlane plane;
    hover(faces[5]);  // x = 2
    EXPECT_TRUE(plane.follow_context(context, {Vec3{2, 0.5f, 0.5f}}));
    EXPECT_TRUE(plane.follow);
    EXPECT_FALSE(plane.follow_context(context, {Vec3{2, 0.5f, 0.5f}}));
    // Off the plane by more than 0.001: back to the default, a change.
    EXPECT_TRUE(plane.follow_context(context, {Vec3{2.01f, 0.5f, 0.5f}}));
    EXPECT_FALSE(plane.custom);
    // Empty space while following: back to the default.
    EXPECT_TRUE(plane.follow_context(context, {Vec3{2, 0.5f, 0.5f}}));
    context.clear_event_fields();
    EXPECT_TRUE(plane.follow_context(context, {}));
    EXPECT_FALSE(plane.custom);
    // A plane the tool set itself stays while nothing is locked.
    DrawingPlane own;
    own.custom = true;
    own.normal = Vec3{1, 0, 0};
    hover(faces[3]);
    EXPECT_FALSE(own.follow_context(context, {}));
    EXPECT_EQ(own.normal, (Vec3{1, 0, 0}));
    // A lock is taken over even then.
    context.plane_lock = Vec3{0, 0, 1};
    EXPECT_TRUE(own.follow_context(context, {}));
    EXPECT_FALSE(own.custom);
}

// A command that adds one guide and removes it again.
class AddGuide : public Command {
  public:
    AddGuide(Mesh& mesh, Vec3 a, Vec3 b) : mesh_(mesh), a_(a), b_(b) {}
    std::string label() const override { return "Add Guide"; }
    void redo() override { mesh_.add_guide(a_, b_, 0); }
    void undo() override { mesh_.guides().pop_back(); }

  private:
    Mesh& mesh_;
    Vec3 a_, b_;
};

// Two clicks draw a guide: the first fixes the anchor, the second commits.
class TwoClickTool : public Tool {
  public:
    explicit TwoClickTool(ToolKind k) : kind_(k) {}
    ToolKind kind() const override { return kind_; }
    void on_click(ToolContext& context, const Vec3& point) override {
        if (context.mesh == nullptr || context.history == nullptr) return;
        seen_has_hover = context.has_hover;
        const Vec3 p = snap_cursor(context, point, true);
        if (!started_) {
            started_ = true;
            first_ = p;
            if (context.inference) context.inference->anchor = p;
            return;
        }
        context.history->execute(std::make_unique<AddGuide>(*context.mesh, first_, p));
        started_ = false;
        if (context.inference) {
            context.inference->anchor.reset();
            rebuild_inference_with_index(*context.inference, *context.mesh);
        }
    }
    void on_move(ToolContext&, const Vec3&) override { ++moves; }
    void reset() override { started_ = false; }
    std::string prompt() const override { return started_ ? "Pick the end." : "Pick the start."; }
    bool is_busy() const override { return started_; }
    int moves = 0;
    bool seen_has_hover = false;

  private:
    ToolKind kind_;
    bool started_ = false;
    Vec3 first_;
};

TEST(ToolReplayTest, ClicksDragsEscAndArrowsDriveATool) {
    test::ToolReplay replay(std::make_unique<TwoClickTool>(kToolLine));
    auto& tool = static_cast<TwoClickTool&>(*replay.tool);
    using test::InputType;
    // Press and release on the spot, then a second click: one guide, undoable.
    replay.play({test::press_at({1, 1, 0}, 10, 10), test::release_at({1, 1, 0}, 10, 10),
                 test::move_to({3, 1, 0}, 30, 10), test::press_at({3, 1, 0}, 30, 10),
                 test::release_at({3, 1, 0}, 30, 10)});
    ASSERT_EQ(replay.mesh().guides().size(), 1u);
    EXPECT_TRUE(tool.seen_has_hover);
    EXPECT_FALSE(replay.context.has_hover);
    EXPECT_EQ(replay.status, "Pick the start.");
    EXPECT_EQ(tool.moves, 1);
    EXPECT_TRUE(replay.history.can_undo());
    // The new guide is snappable at once: the engine was rebuilt.
    EXPECT_EQ(infer_point(replay.inference, Vec3{3.02f, 1, 0}, 0.15f).kind, 1);
    // A 3-pixel drag does not complete the gesture; a 5-pixel one does.
    replay.play({test::press_at({5, 5, 0}, 50, 50), test::release_at({5.1f, 5, 0}, 52, 51)});
    EXPECT_TRUE(tool.is_busy());
    EXPECT_EQ(replay.mesh().guides().size(), 1u);
    replay.play({test::key(InputType::Escape)});
    EXPECT_FALSE(tool.is_busy());
    replay.play({test::press_at({5, 5, 0}, 50, 50), test::release_at({6, 5, 0}, 53, 52)});
    EXPECT_FALSE(tool.is_busy());
    ASSERT_EQ(replay.mesh().guides().size(), 2u);
    EXPECT_EQ(replay.clicks, 5u);
    // At UI scale 2 the threshold is 8 pixels.
    replay.ui_scale = 2.0f;
    replay.play({test::press_at({8, 8, 0}, 80, 80), test::release_at({9, 8, 0}, 85, 80)});
    EXPECT_TRUE(tool.is_busy());
    // Arrows lock inference axes for a line-like tool; Esc resets the busy tool and the lock.
    replay.play({test::key(InputType::Right)});
    EXPECT_EQ(replay.inference.locked_axis(), 1);
    EXPECT_EQ(replay.status, "Axis lock: X");
    replay.play({test::key(InputType::Right)});
    EXPECT_EQ(replay.inference.locked_axis(), 0);
    replay.play({test::key(InputType::Up), test::key(InputType::Escape)});
    EXPECT_FALSE(tool.is_busy());
    EXPECT_FALSE(replay.inference.locked_dir.has_value());
    EXPECT_FALSE(replay.inference.anchor.has_value());
    EXPECT_EQ(replay.status, "Pick the start.");
    // Esc with an idle tool releases a held lock.
    replay.play({test::key(InputType::Left), test::key(InputType::Escape)});
    EXPECT_EQ(replay.status, "Inference lock released");
    // Down without an anchor or direction locks nothing.
    replay.play({test::key(InputType::Down)});
    EXPECT_EQ(replay.status,
              "Nothing to lock yet \xe2\x80\x94 draw out a direction first, then press Down");
}

TEST(ToolReplayTest, ArrowsLockTheDrawingPlaneOfPlanarTools) {
    test::ToolReplay replay(std::make_unique<TwoClickTool>(kToolRectangle));
    auto& tool = static_cast<TwoClickTool&>(*replay.tool);
    using test::InputType;
    replay.play({test::key(InputType::Right)});
    EXPECT_EQ(replay.context.plane_lock, (Vec3{1, 0, 0}));
    EXPECT_EQ(replay.status,
              "Drawing plane locked to red (vertical, facing X). Press the same arrow or Down to "
              "unlock it.");
    replay.play({test::key(InputType::Right)});
    EXPECT_FALSE(replay.context.plane_locked());
    EXPECT_EQ(replay.status,
              "Drawing plane unlocked \xe2\x80\x94 shapes follow the face you click");
    replay.play({test::key(InputType::Up)});
    EXPECT_EQ(replay.context.plane_lock, (Vec3{0, 0, 1}));
    replay.play({test::key(InputType::Down)});
    EXPECT_FALSE(replay.context.plane_locked());
    EXPECT_EQ(tool.moves, 4);  // every arrow lets the preview follow
}

}  // namespace
}  // namespace zelkor
