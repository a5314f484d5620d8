// The shaded previews: the ghost of a Move, Rotate or Scale of the selection (its
// thresholds, locked nodes, the 4000-polygon cap, the GPU ghost of a large selection), the
// Push/Pull solid (walls on the outline only, opaque out and faded in) and the shading.
#include "app/hud/shaded_previews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/hud/hud_stage_fixture.h"
#include "support/box_mesh.h"
#include "tools/move_tool.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using Shot = HudStageTest::Shot;

// The 3-D fill batches (depth mode 2) queued on a canvas, and the alpha of their first
// vertex.
struct WorldFills {
    std::size_t batches = 0;
    std::vector<int> alphas;
};
WorldFills world_fills(const OverlayCanvas& c) {
    WorldFills out;
    for (const OverlayBatch& b : c.batches) {
        if (b.kind != kBatchGeometry || b.depth_mode != 2 || b.count == 0) continue;
        ++out.batches;
        for (std::uint32_t i = b.first; i < b.first + b.count; ++i)
            if (static_cast<int>(c.vertices[i].a_pm[1]) == kModeFill) {
                out.alphas.push_back(c.vertices[i].a_color[3]);
                break;
            }
    }
    return out;
}

class TransformGhost_ : public HudStageTest {
  protected:
    void SetUp() override {
        HudStageTest::SetUp();
        group_ = state_.document.create_group(state_.document.root(), "Crate");
        test::add_box(group_->mesh, {-2, -2, 0}, {2, 2, 2});
        state_.node_selection = {group_};
    }
    void move_by(Vec3 d) {
        auto t = std::make_unique<MoveTool>();
        t->started = true;
        t->start = {0, 0, 0};
        state_.active_tool = std::move(t);
        state_.active_tool_kind = kToolMove;
        state_.hover_snap = SnapResult{1, d, {}, {}};
        input_state().cursor_point_valid = false;
    }
    void scale_by(Vec3 f) {
        state_.active_tool = std::make_unique<MoveTool>();  // any tool object; the kind decides
        state_.active_tool_kind = kToolScale;
        ScaleGripDrag& d = scale_grip_drag();
        d.active = true;
        d.frame = Mat4{};
        d.anchor = {0, 0, 0};
        d.scale = f;
    }
    SceneNode* group_ = nullptr;
};

TEST_F(TransformGhost_, SmallOrBadTransformsDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool move;
        Vec3 v;
        bool drawn;
    };
    const Case cases[] = {
        {"a move of nothing", true, {0, 0, 0}, false},
        {"a move of a metre", true, {1, 0, 0}, true},
        {"a move of a quarter millimetre", true, {0.00025f, 0, 0}, true},
        {"a scale of (1, 1, 1.00005)", false, {1, 1, 1.00005f}, false},
        {"a factor of 0.0005", false, {1, 1, 0.0005f}, false},
        {"a factor of zero", false, {0, 1, 1}, false},
        {"a factor that is not a number", false, {nan, 1, 1}, false},
        {"a scale of 1.5", false, {1.5f, 1, 1}, true},
    };
    for (const Case& c : cases) {
        if (c.move)
            move_by(c.v);
        else
            scale_by(c.v);
        const WorldFills f =
            world_fills(on_canvas([](GdiOverlay& p) { p.draw_transform_ghost(); }));
        EXPECT_EQ(f.batches > 0, c.drawn) << c.name;
        for (const int a : f.alphas) EXPECT_EQ(a, 140) << c.name;
        scale_grip_drag() = ScaleGripDrag{};
    }
}

TEST_F(TransformGhost_, ALockedGroupIsNotGhosted) {
    move_by({1, 0, 0});
    group_->locked = true;
    EXPECT_EQ(world_fills(on_canvas([](GdiOverlay& p) { p.draw_transform_ghost(); })).batches, 0u);
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_transform_ghost(); })), 0);
}

TEST_F(TransformGhost_, TheDeviceContextGhostSitsWhereTheMoveWouldPutIt) {
    move_by({6, 0, 0});
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_transform_ghost(); });
    const gui::Point moved = screen_of({6, 0, 2}), home = screen_of({-7, 0, 2});
    EXPECT_NE(s.pixel(moved.x, moved.y), 0u);
    EXPECT_GE(s.pixel(moved.x, moved.y) >> 24, 140u);  // the top over the bottom: 140 each
    EXPECT_EQ(s.pixel(home.x, home.y), 0u);
}

TEST_F(TransformGhost_, ALargeSelectionOnTheCanvasIsLeftToTheGpuGhost) {
    move_by({1, 0, 0});
    // Three hundred quads of loose faces selected, beside the group's six faces.
    Mesh& m = *state_.root_mesh;
    std::vector<std::uint32_t> faces;
    for (int i = 0; i < 300; ++i) {
        const float x = static_cast<float>(i % 20), y = static_cast<float>(i / 20);
        const std::uint32_t a = m.add_vertex({x, y, 0}), b = m.add_vertex({x + 0.5f, y, 0}),
                            c = m.add_vertex({x + 0.5f, y + 0.5f, 0}),
                            d = m.add_vertex({x, y + 0.5f, 0});
        faces.push_back(*m.add_quad(a, b, c, d));
    }
    state_.selected_faces = faces;
    // 306 faces: the HUD's own ghost.
    EXPECT_GT(world_fills(on_canvas([](GdiOverlay& p) { p.draw_transform_ghost(); })).batches, 0u);
    EXPECT_FALSE(pending_ghost().pending);
    state_.selected_edges.assign(200, 0);  // past 500 elements
    const OverlayCanvas canvas = on_canvas([](GdiOverlay& p) { p.draw_transform_ghost(); });
    EXPECT_EQ(world_fills(canvas).batches, 0u);
    const PendingGhost& g = pending_ghost();
    ASSERT_TRUE(g.pending);
    EXPECT_FLOAT_EQ(g.ghost.alpha, 140.0f / 255.0f);
    EXPECT_FLOAT_EQ(g.ghost.hidden_factor, 0.4f);
    EXPECT_EQ(g.ghost.include_active_selection, 1);
    EXPECT_EQ(g.ghost.show_selection_lines, 1);
    ASSERT_EQ(g.ghost.nodes.size(), 1u);
    EXPECT_EQ(g.ghost.nodes[0], reinterpret_cast<std::uint64_t>(group_));
    EXPECT_FLOAT_EQ(g.ghost.transform.transform_point({0, 0, 0}).x, 1.0f);
    // The Move tool's selection lines: dark, opaque and on top; the edges the default style.
    EXPECT_EQ(g.ghost.selection_style.on_top, 1);
    EXPECT_FLOAT_EQ(g.ghost.selection_style.alpha, 1.0f);
    EXPECT_FLOAT_EQ(g.ghost.selection_style.width, 1.5f);
    EXPECT_FLOAT_EQ(g.ghost.selection_style.colour[0], 28.0f / 255.0f);
    EXPECT_EQ(g.ghost.edge_style.on_top, 0);
    EXPECT_FLOAT_EQ(g.ghost.edge_style.alpha, 140.0f / 255.0f);
    EXPECT_FLOAT_EQ(g.ghost.edge_style.width, 1.2f);
    // A Scale keeps the default style for the selection lines too.
    scale_by({2, 1, 1});
    on_canvas([](GdiOverlay& p) { p.draw_transform_ghost(); });
    EXPECT_EQ(pending_ghost().ghost.selection_style.on_top, 0);
    // The device-context route has no GPU pass: the HUD draws the ghost there.
    pending_ghost() = PendingGhost{};
    EXPECT_GT(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_transform_ghost(); })), 0);
    EXPECT_FALSE(pending_ghost().pending);
}

TEST_F(TransformGhost_, TheGhostStopsAtFourThousandPolygons) {
    move_by({1, 0, 0});
    Mesh& big = group_->mesh;
    for (int i = 0; i < 5000; ++i) {
        const float x = 0.001f * static_cast<float>(i);
        big.add_triangle(big.add_vertex({x, 0, 3}), big.add_vertex({x + 0.0005f, 0, 3}),
                         big.add_vertex({x, 0.0005f, 3}));
    }
    EXPECT_EQ(selection_ghost_polygons(Mat4::translation({1, 0, 0})).size(), kGhostPolygonLimit);
    // On the canvas 5006 faces are the GPU ghost's.
    on_canvas([](GdiOverlay& p) { p.draw_transform_ghost(); });
    EXPECT_TRUE(pending_ghost().pending);
}

// --- the Push/Pull solid -------------------------------------------------------------------

TEST(PushPullSolid, WallsStandOnlyOnTheOutlineOfTheSmoothSurface) {
    Mesh m;
    // Two coplanar quads sharing the edge b-e, joined by a soft edge.
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({1, 1, 0}), d = m.add_vertex({0, 1, 0}),
                        e = m.add_vertex({2, 0, 0}), f = m.add_vertex({2, 1, 0});
    const std::uint32_t left = *m.add_quad(a, b, c, d);
    m.add_quad(b, e, f, c);
    for (std::uint32_t i = 0; i < m.edges().size(); ++i) {
        std::uint32_t p = 0, q = 0;
        if (m.edge_endpoints(i, p, q) && ((p == b && q == c) || (p == c && q == b)))
            m.mutable_edges().write(i).soft = 1;
    }
    const std::vector<ShadedPolygon> solid = pushpull_preview_polygons(m, left, 0.5f);
    // Six outline sides and two caps.
    ASSERT_EQ(solid.size(), 8u);
    std::size_t caps = 0;
    for (const ShadedPolygon& p : solid) {
        if (p.points.size() == 4 && std::fabs(p.points[0].z - 0.5f) < 1e-6f &&
            std::fabs(p.points[2].z - 0.5f) < 1e-6f)
            ++caps;
    }
    EXPECT_EQ(caps, 2u);
    // A hard shared edge: each face alone.
    for (std::uint32_t i = 0; i < m.edges().size(); ++i) m.mutable_edges().write(i).soft = 0;
    EXPECT_EQ(pushpull_preview_polygons(m, left, 0.5f).size(), 5u);
    // Too small, not a number, a dead face or one past the mesh: nothing.
    EXPECT_TRUE(pushpull_preview_polygons(m, left, 0.00005f).empty());
    EXPECT_TRUE(
        pushpull_preview_polygons(m, left, std::numeric_limits<float>::quiet_NaN()).empty());
    EXPECT_TRUE(pushpull_preview_polygons(m, 77, 0.5f).empty());
}

class PushPullPreview : public HudStageTest {};

TEST_F(PushPullPreview, PullingOutIsOpaqueAndPushingInFaded) {
    const std::vector<std::uint32_t> box = test::add_box(*state_.root_mesh, {-3, -3, 0}, {3, 3, 1});
    struct Case {
        float distance;
        int alpha;
    };
    for (const Case c : {Case{0.5f, 255}, Case{-0.5f, 150}}) {
        push_pull_drag().active = true;
        push_pull_drag().face = static_cast<std::int32_t>(box[1]);
        push_pull_drag().distance = c.distance;
        const WorldFills f =
            world_fills(on_canvas([](GdiOverlay& p) { p.draw_pushpull_preview(); }));
        ASSERT_GT(f.batches, 0u) << c.distance;
        for (const int a : f.alphas) EXPECT_EQ(a, c.alpha) << c.distance;
        const Shot s = on_surface([](GdiOverlay& p) { p.draw_pushpull_preview(); });
        const gui::Point mid = screen_of({0, 0, 1});
        EXPECT_EQ(static_cast<int>(s.pixel(mid.x, mid.y) >> 24), c.alpha) << c.distance;
    }
    push_pull_drag().active = false;
    EXPECT_EQ(world_fills(on_canvas([](GdiOverlay& p) { p.draw_pushpull_preview(); })).batches, 0u);
}

// --- the shading ---------------------------------------------------------------------------

TEST(GhostShading, NormalsFaceTheViewerAndAZeroNormalIsUp) {
    const Vec3 f{0, 0, -1}, r{1, 0, 0}, u{0, 1, 0};
    const Vec3 light = ghost_light(f, r, u);
    EXPECT_NEAR(length(light), 1.0f, 1e-6f);
    // Seen from above, +Z and -Z shade alike (the back one is turned round); a zero normal
    // counts as +Z.
    EXPECT_FLOAT_EQ(ghost_shade({0, 0, 1}, f, light), ghost_shade({0, 0, -1}, f, light));
    EXPECT_FLOAT_EQ(ghost_shade({0, 0, 0}, f, light), ghost_shade({0, 0, 1}, f, light));
    EXPECT_FLOAT_EQ(ghost_shade({0, 0, 1}, f, light), 0.58f + 0.42f * std::max(0.0f, light.z));
    // Facing away from the light: the floor of the shade.
    EXPECT_FLOAT_EQ(ghost_shade(-1.0f * light, {0, 0, 0}, light), 0.58f);
}

TEST_F(PushPullPreview, FarPolygonsArePaintedFirst) {
    // Two squares over one another seen from above: the lower one first, the upper on top.
    state_.view_camera.ortho = false;
    std::vector<ShadedPolygon> polys = {
        {{{-2, -2, 5}, {2, -2, 5}, {2, 2, 5}, {-2, 2, 5}}, {0, 0, 1}},
        {{{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}}, {1, 0, 0}},
    };
    const Shot s = on_surface([&](GdiOverlay& p) {
        GdiplusSurface surface(p);
        draw_shaded_polygons(surface, p, polys, 255);
    });
    const gui::Point centre = screen_of({0, 0, 5});
    // The upper square is lit from its +Z normal; the lower one's +X normal is turned to the
    // viewer's side and shaded otherwise: the centre shows the upper one's shade.
    const float f_dot = 1.0f;
    (void)f_dot;
    const Camera& cam = state_.view_camera;
    const Vec3 fw = normalize(cam.target - cam.eye);
    const Vec3 rt = normalize(cross(fw, cam.up));
    const Vec3 up = normalize(cross(rt, fw));
    const float e = ghost_shade({0, 0, 1}, fw, ghost_light(fw, rt, up));
    const auto red = static_cast<std::uint32_t>(std::min(244 * e, 255.0f));
    EXPECT_EQ((s.pixel(centre.x, centre.y) >> 16) & 0xFFu, red);
}

}  // namespace
}  // namespace zelkor
