// Rays through pixel centres, the projection of world points to pixels and the
// pick frustum around a pixel, with the view camera or an installed override; the
// snap candidate and the guide under the cursor, and the cached hover pick.
#include "app/selection/screen_picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/app_state.h"
#include "app/selection/hover_pick.h"
#include "app/view/view_frame.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"

namespace zelkor {
namespace {

class ScreenPicking : public ::testing::Test {
  protected:
    ScreenPicking() : guard_(state_) {
        state_.view_width = 800;
        state_.view_height = 600;
        Camera& c = state_.view_camera;
        c.eye = {0, -10, 0};
        c.target = {0, 0, 0};
        c.up = {0, 0, 1};
        c.fov = 60.0f;
        c.ortho = false;
        c.ortho_height = 8.0f;
    }
    bool inside(const QueryPlane* planes, std::int32_t n, Vec3 p) {
        for (std::int32_t i = 0; i < n; ++i)
            if (planes[i].nx * p.x + planes[i].ny * p.y + planes[i].nz * p.z > planes[i].d) return false;
        return true;
    }
    AppState state_;
    ScopedAppState guard_;
};

TEST_F(ScreenPicking, TheTargetProjectsToTheCentreMinusHalfAPixel) {
    for (bool ortho : {false, true}) {
        state_.view_camera.ortho = ortho;
        float x = 0, y = 0, depth = 0;
        ASSERT_TRUE(world_to_screen({0, 0, 0}, x, y, &depth)) << ortho;
        EXPECT_FLOAT_EQ(x, 399.5f);
        EXPECT_FLOAT_EQ(y, 299.5f);
        EXPECT_FLOAT_EQ(depth, 10.0f);
        // Behind the eye, or on its plane: false in both projections, outputs untouched.
        x = y = -1;
        EXPECT_FALSE(world_to_screen({0, -12, 0}, x, y));
        EXPECT_FALSE(world_to_screen({3, -10, 1}, x, y));
        EXPECT_EQ(x, -1.0f);
    }
    state_.view_width = 0;
    float x = 0, y = 0;
    EXPECT_FALSE(world_to_screen({0, 0, 0}, x, y));
}

TEST_F(ScreenPicking, RaysGoThroughPixelCentresAndProjectBack) {
    for (bool ortho : {false, true}) {
        state_.view_camera.ortho = ortho;
        for (auto [px, py] : {std::pair{0, 0}, {799, 599}, {123, 456}}) {
            const Ray r = screen_ray(px, py);
            float x = 0, y = 0;
            ASSERT_TRUE(world_to_screen(r.origin + r.direction * 7.0f, x, y));
            EXPECT_NEAR(x, static_cast<float>(px), 1e-3f) << ortho;
            EXPECT_NEAR(y, static_cast<float>(py), 1e-3f) << ortho;
        }
    }
    // Extreme pixels give finite rays.
    const Ray far = screen_ray(32767, -32767);
    EXPECT_TRUE(std::isfinite(far.direction.x) && std::isfinite(far.direction.z));
    // An empty viewport: the eye and the view direction.
    state_.view_height = 0;
    const Ray none = screen_ray(5, 5);
    EXPECT_EQ(none.origin, state_.view_camera.eye);
    EXPECT_EQ(none.direction, (Vec3{0, 1, 0}));
}

TEST_F(ScreenPicking, AnOverrideCameraChangesScreenRaysButNotViewRays) {
    Camera turned = state_.view_camera;
    turned.eye = {0, 10, 0};  // looking the other way
    const Ray before = view_screen_ray(400, 300);
    const Camera* saved = active_camera;
    active_camera = &turned;
    EXPECT_NEAR(screen_ray(400, 300).direction.y, -1.0f, 1e-3f);
    EXPECT_EQ(view_screen_ray(400, 300).origin, before.origin);
    EXPECT_EQ(view_screen_ray(400, 300).direction, before.direction);
    // With an identity frame the point stays as it is.
    EXPECT_EQ(to_context_space({1, 2, 3}), (Vec3{1, 2, 3}));
    state_.edit_frame = ContextFrame::from_world(Mat4::translation({10, 0, 0}));
    EXPECT_EQ(to_context_space({1, 2, 3}), (Vec3{-9, 2, 3}));
    active_camera = saved;
    EXPECT_EQ(to_context_space({1, 2, 3}), (Vec3{1, 2, 3}));  // no override: world stays world
}

TEST_F(ScreenPicking, TheFrustumHoldsThePointsAroundThePixelUpToTheDepthLimit) {
    for (bool ortho : {false, true}) {
        state_.view_camera.ortho = ortho;
        QueryPlane planes[5];
        ASSERT_EQ(pick_frustum(400, 300, 10.0f, 15.0f, planes), 5) << ortho;
        const Ray centre = screen_ray(400, 300);
        EXPECT_TRUE(inside(planes, 5, centre.origin + centre.direction * 10.0f)) << ortho;
        EXPECT_FALSE(inside(planes, 5, centre.origin + centre.direction * 16.0f)) << ortho;
        const Ray near_edge = screen_ray(408, 292);
        EXPECT_TRUE(inside(planes, 5, near_edge.origin + near_edge.direction * 5.0f)) << ortho;
        const Ray outside = screen_ray(420, 300);
        EXPECT_FALSE(inside(planes, 5, outside.origin + outside.direction * 5.0f)) << ortho;
    }
    QueryPlane planes[5];
    EXPECT_EQ(pick_frustum(400, 300, 0.0f, 15.0f, planes), 0);  // a degenerate square
    state_.view_width = 0;
    EXPECT_EQ(pick_frustum(400, 300, 10.0f, 15.0f, planes), 0);
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

TEST_F(ScreenPicking, WithoutAHitTheGroundTheAxisPlaneOrTheOrbitTarget) {
    state_.view_camera.eye = {0, -10, 5};
    state_.view_camera.target = {0, 0, 0};
    ScreenPick p = pick_at_screen(400, 500);  // below the horizon: the ground
    EXPECT_FALSE(p.hit);
    EXPECT_NEAR(p.point.z, 0.0f, 1e-4f);
    state_.orbit_target = {7, 8, 9};
    EXPECT_EQ(pick_at_screen(400, 0).point, (Vec3{7, 8, 9}));  // the sky: the orbit target
    // An orthographic front view (looking along +y): the plane y = 0.
    state_.view_camera.eye = {0, -10, 0};
    state_.view_camera.ortho = true;
    p = pick_at_screen(300, 200);
    EXPECT_NEAR(p.point.y, 0.0f, 1e-4f);
    EXPECT_GT(p.point.z, 0.0f);
    // A plan view (looking down): the plane z = 0.
    state_.view_camera.eye = {0, 0, 10};
    state_.view_camera.up = {0, 1, 0};
    p = pick_at_screen(300, 200);
    EXPECT_NEAR(p.point.z, 0.0f, 1e-4f);
}

TEST_F(ScreenPicking, AGroupsFaceGivesTheGroupOrInsideItTheFace) {
    scene_pick_cache() = ScenePickCache{};
    Document& d = state_.document;
    SceneNode* g = d.create_group(d.root(), "G");
    SceneNode* inner = d.create_group(g, "Inner");
    const auto a = inner->mesh.add_vertex({-1, 0, -1});
    const auto b = inner->mesh.add_vertex({1, 0, -1});
    const auto c = inner->mesh.add_vertex({1, 0, 1});
    const auto e = inner->mesh.add_vertex({-1, 0, 1});
    const auto face = inner->mesh.add_quad(a, b, c, e);
    ASSERT_TRUE(face);
    ScreenPick p = pick_at_screen(400, 300);
    ASSERT_TRUE(p.hit);
    EXPECT_EQ(p.face, -1);
    EXPECT_EQ(p.node, g);  // the top-level group, not the nested one
    state_.open_node = g;
    p = pick_at_screen(400, 300);
    EXPECT_EQ(p.face, -1);
    EXPECT_EQ(p.node, inner);
    state_.open_node = inner;
    p = pick_at_screen(400, 300);
    EXPECT_EQ(p.face, static_cast<std::int32_t>(*face));
    EXPECT_EQ(p.node, nullptr);
}

TEST_F(ScreenPicking, InsideATurnedOpenGroupTheHitIsInTheGroupsOwnFrame) {
    scene_pick_cache() = ScenePickCache{};
    Document& d = state_.document;
    SceneNode* g = d.create_group(d.root(), "Turned");
    g->transform = Mat4::rotation_z(static_cast<float>(M_PI / 2)) * Mat4::translation({0, 0, 0});
    // A face that, turned a quarter about z, faces the eye at y = 0 in the world.
    const auto a = g->mesh.add_vertex({0, 1, -1});
    const auto b = g->mesh.add_vertex({0, -1, -1});
    const auto c = g->mesh.add_vertex({0, -1, 1});
    const auto e = g->mesh.add_vertex({0, 1, 1});
    ASSERT_TRUE(g->mesh.add_quad(a, b, c, e));
    state_.open_node = g;
    ViewCameraScope scope;
    ASSERT_TRUE(scope.active());
    float x = 0, y = 0;
    ASSERT_TRUE(world_to_screen({0, 0.5f, 0.25f}, x, y));  // under the scope a point of the group's frame
    const ScreenPick p = pick_at_screen(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    ASSERT_TRUE(p.hit);
    EXPECT_NEAR(p.point.x, 0.0f, 1e-4f);  // on the group's own face plane x = 0
    EXPECT_NEAR(p.point.y, 0.5f, 0.05f);
    EXPECT_NEAR(p.point.z, 0.25f, 0.05f);
}

TEST_F(ScreenPicking, ThePickRadiusIsHeldBetweenAThousandthAndFive) {
    EXPECT_FLOAT_EQ(pick_radius_at({0, 1e6f, 0}), 5.0f);
    EXPECT_FLOAT_EQ(pick_radius_at({0, -9.99999f, 0}), 0.001f);
    EXPECT_FLOAT_EQ(pick_radius_at({0, -20, 0}), 0.001f);  // behind the eye
    const float r = pick_radius_at({0, 0, 0});
    EXPECT_NEAR(r, 10.0f * 2.0f * std::tan(static_cast<float>(M_PI / 6)) * 10.0f / 600.0f, 1e-5f);
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// A square face of side 2 at y = Y around (x, z) = (cx, cz), facing the eye at y = -10.
std::uint32_t add_wall(Mesh& mesh, float y, float cx, float cz, float half = 1.0f) {
    const auto a = mesh.add_vertex({cx - half, y, cz - half});
    const auto b = mesh.add_vertex({cx + half, y, cz - half});
    const auto c = mesh.add_vertex({cx + half, y, cz + half});
    const auto d = mesh.add_vertex({cx - half, y, cz + half});
    return *mesh.add_quad(a, b, c, d);
}

// A regular hexagon of radius 1 at y = 0 around the origin: its centre is a Center candidate.
void add_hexagon(Mesh& mesh) {
    std::vector<std::uint32_t> ring;
    for (int k = 0; k < 6; ++k) {
        const float a = static_cast<float>(k) * static_cast<float>(M_PI / 3);
        ring.push_back(mesh.add_vertex({std::cos(a), 0, std::sin(a)}));
    }
    ASSERT_TRUE(mesh.add_ngon(ring));
}

// Pixels per model unit at depth D with the fixture's 60° camera and 600 rows.
float pixels_per_unit(float depth) { return 600.0f / (2.0f * std::tan(static_cast<float>(M_PI / 6)) * depth); }

class ScreenSnapping : public ScreenPicking {
  protected:
    ScreenSnapping() { scene_pick_cache() = ScenePickCache{}; }
    Mesh& root() { return *state_.root_mesh; }
    // A guide of length 1 along x whose middle lies at MID.
    void add_guide_mid(Vec3 mid) { root().guides().push_back(Guide{mid - Vec3{0.5f, 0, 0}, mid + Vec3{0.5f, 0, 0}, 0}); }
    void rebuild() { rebuild_inference_with_index(state_.inference, root()); }
    const Vec3 far_reference{0, 10, 0};  // depth limit 1.02 x 20 + 0.001
};

TEST_F(ScreenSnapping, ACentreWithinReachBeatsANearerMidpoint) {
    add_hexagon(root());  // its centre projects to pixel (400, 300)
    add_guide_mid({0, -5, 5.0f / pixels_per_unit(5.0f)});  // a midpoint 5 pixels above it
    rebuild();
    SnapResult r;
    ASSERT_TRUE(snap_candidate_at_screen(far_reference, 400, 295, r));
    EXPECT_EQ(r.kind, 12);
    EXPECT_EQ(r.text, "Center");
    EXPECT_LT(length(r.position), 1e-5f);
    EXPECT_EQ(r.direction, (Vec3{0, 0, 0}));
    // Past the reach of 10.5 pixels only the midpoint is left.
    ASSERT_TRUE(snap_candidate_at_screen(far_reference, 400, 289, r));
    EXPECT_EQ(r.kind, 2);
}

TEST_F(ScreenSnapping, EqualRanksGoToTheNearerOnScreenElseTheNearerToTheEye) {
    const float up = 2.0f / pixels_per_unit(5.0f);  // two pixels above the centre at depth 5
    add_guide_mid({0, -5, up});
    add_guide_mid({0, 5, 0});  // farther from the eye, under the cursor
    add_guide_mid({3, -5, 0});
    add_guide_mid({9, 5, 0});  // both on one line of sight from the eye: the same pixel
    rebuild();
    SnapResult r;
    ASSERT_TRUE(snap_candidate_at_screen(far_reference, 400, 300, r));
    EXPECT_EQ(r.position, (Vec3{0, 5, 0}));  // two pixels nearer on screen beats nearer to the eye
    float x = 0, y = 0;
    ASSERT_TRUE(world_to_screen({9, 5, 0}, x, y));
    const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
    ASSERT_TRUE(snap_candidate_at_screen(far_reference, px, py, r));
    EXPECT_EQ(r.position, (Vec3{3, -5, 0}));  // the same pixel: the one nearer the eye
}

TEST_F(ScreenSnapping, NothingBeyondTheReferencesDepthOrWithoutAViewport) {
    add_guide_mid({0, 5, 0});
    rebuild();
    SnapResult r;
    r.kind = 77;
    EXPECT_FALSE(snap_candidate_at_screen({0, 0, 0}, 400, 300, r));  // limit 10.2 + 0.001 < 15
    EXPECT_EQ(r.kind, 77);
    EXPECT_TRUE(snap_candidate_at_screen({0, 4.8f, 0}, 400, 300, r));  // limit 15.1
    state_.view_width = 0;
    EXPECT_FALSE(snap_candidate_at_screen(far_reference, 400, 300, r));
}

TEST_F(ScreenSnapping, AGuidePointBehindAWallIsPassedOver) {
    // A guide from (-3, 0, 0) to (3, 0, 0); a wall at y = -2 covers its right end.
    root().guides().push_back(Guide{{-3, 0, 0}, {3, 0, 0}, 0});
    add_wall(root(), -2.0f, 2.4f, 0.0f, 0.5f);
    auto pixel_of = [&](Vec3 p) {
        float x = 0, y = 0;
        EXPECT_TRUE(world_to_screen(p, x, y));
        return gui::Point{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    };
    GuideScreenHit hit;
    ASSERT_TRUE(guide_at_screen(pixel_of({-3, 0, 0}), hit));
    EXPECT_EQ(hit.guide, 0u);
    EXPECT_EQ(hit.part, 1);
    EXPECT_FALSE(guide_at_screen(pixel_of({3, 0, 0}), hit));
    ASSERT_TRUE(guide_at_screen(pixel_of({0, 0, 0}), hit));
    EXPECT_EQ(hit.part, 3);  // the middle
    // Hidden guides, an empty viewport, a mesh without guides: nothing.
    state_.guides_visible = false;
    EXPECT_FALSE(guide_at_screen(pixel_of({-3, 0, 0}), hit));
    state_.guides_visible = true;
    SceneNode* g = state_.document.create_group(state_.document.root(), "G");
    state_.open_node = g;
    EXPECT_FALSE(guide_at_screen(pixel_of({-3, 0, 0}), hit));
    state_.open_node = nullptr;
    state_.view_height = 0;
    EXPECT_FALSE(guide_at_screen(gui::Point{400, 300}, hit));
}

TEST_F(ScreenSnapping, AnOpenGroupsGuidesAreTestedWhereTheGroupStands) {
    Document& d = state_.document;
    SceneNode* g = d.create_group(d.root(), "Turned");
    g->transform = Mat4::translation({1, 0, 0}) * Mat4::rotation_z(static_cast<float>(M_PI / 2));
    g->mesh.guides().push_back(Guide{{0, 0, 0}, {0, 0, 2}, 0});  // world (1, 0, 0) to (1, 0, 2)
    state_.open_node = g;
    float x = 0, y = 0;
    ASSERT_TRUE(world_to_screen({1, 0, 2}, x, y));
    const gui::Point top{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    GuideScreenHit hit;
    ASSERT_TRUE(guide_at_screen(top, hit));  // the world camera, the guides moved by the group
    EXPECT_EQ(hit.part, 2);
    EXPECT_NEAR(hit.point.x, 1.0f, 1e-4f);
    {
        ViewCameraScope scope;  // the camera in the group's frame, the guides as stored
        ASSERT_TRUE(scope.active());
        ASSERT_TRUE(guide_at_screen(top, hit));
        EXPECT_EQ(hit.part, 2);
        EXPECT_NEAR(hit.point.z, 2.0f, 1e-4f);
        EXPECT_NEAR(hit.point.x, 0.0f, 1e-4f);
    }
}

TEST_F(ScreenSnapping, TheHoverPickIsTakenAgainOnlyWhenOneOfItsKeysChanged) {
    const std::uint32_t face = add_wall(root(), 0.0f, 0.0f, 0.0f);
    state_.last_mouse[0] = 400;
    state_.last_mouse[1] = 300;
    const HoverPick& first = current_hover_pick();
    ASSERT_TRUE(first.valid);
    EXPECT_EQ(first.face, static_cast<std::int32_t>(face));
    EXPECT_NEAR(first.point.y, 0.0f, 1e-5f);
    EXPECT_EQ(first.mesh, state_.root_mesh);
    EXPECT_EQ(first.erase_edge, -1);
    EXPECT_EQ(first.guide, -1);
    // Unchanged keys: the record comes back as it is, not picked again.
    state_.hover_pick.point = {9, 9, 9};
    EXPECT_EQ(current_hover_pick().point, (Vec3{9, 9, 9}));
    // Each key that changes takes it again: the mouse, the view, the tool, the scene.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"mouse", [&] { state_.last_mouse[0] = 401; }},
        {"view", [&] { state_.view_camera.eye.x += 0.01f; }},
        {"tool", [&] { state_.active_tool_kind = kToolErase; }},
        {"scene", [&] { add_wall(root(), 5.0f, 20.0f, 0.0f); }},
    };
    for (const Case& c : cases) {
        state_.hover_pick.point = {9, 9, 9};
        c.change();
        EXPECT_NE(current_hover_pick().point, (Vec3{9, 9, 9})) << c.what;
    }
}

TEST_F(ScreenSnapping, TheHoverPickNamesTheEraseToolsEdgeAndTheSelectToolsGuide) {
    add_wall(root(), 0.0f, 0.0f, 0.0f);
    root().guides().push_back(Guide{{-3, -1, 0}, {3, -1, 0}, 0});
    state_.active_tool_kind = kToolErase;
    float x = 0, y = 0;
    ASSERT_TRUE(world_to_screen({1, 0, 0.3f}, x, y));  // on the face's right edge
    refresh_hover_pick(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    const HoverPick& h = state_.hover_pick;
    ASSERT_GE(h.erase_edge, 0);
    const std::uint32_t expected = root().find_edge_at({1, 0, 0.3f}, 0.05f);
    EXPECT_EQ(static_cast<std::uint32_t>(h.erase_edge), expected);
    EXPECT_EQ(h.guide, -1);
    EXPECT_EQ(h.tool_kind, kToolErase);
    ASSERT_TRUE(world_to_screen({-3, -1, 0}, x, y));
    state_.active_tool_kind = kToolSelect;
    refresh_hover_pick(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    EXPECT_EQ(h.guide, 0);
    EXPECT_EQ(h.erase_edge, -1);
    EXPECT_EQ(h.x, static_cast<int>(std::lround(x)));
}

// An edge left with no face on either side, up in the air with nothing behind it: a pixel
// within the pick radius of its projection picks the point of the edge it passes, so the
// Eraser (and the Select tool) finds that edge there; a pixel farther off falls to the ground
// as before, and an edge with a face beside it is not taken this way.
TEST_F(ScreenSnapping, APixelNearALooseEdgeInTheAirPicksThatEdge) {
    Mesh& mesh = root();
    const std::uint32_t a = mesh.add_vertex({-1, 0, 2}), b = mesh.add_vertex({1, 0, 2});
    const std::uint32_t c = mesh.add_vertex({0, 0, 3});
    ASSERT_TRUE(mesh.add_triangle(a, b, c));
    mesh.link_shared_edges();
    const std::uint32_t edge = mesh.find_edge_at({0.0f, 0.0f, 2.0f}, 1e-3f);
    ASSERT_NE(edge, kNoId);
    float x = 0, y = 0;
    ASSERT_TRUE(world_to_screen({0.5f, 0, 2}, x, y));
    const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
    // Beside its face (under the face, just outside it) the edge is no loose edge yet.
    ScreenPick pick = pick_at_screen(px, py + 4);
    EXPECT_FALSE(pick.hit);
    EXPECT_GT(std::fabs(pick.point.z - 2.0f), 0.5f);

    mesh.erase_face(0);
    state_.active_tool_kind = kToolErase;
    for (const int off : {0, 4, -6}) {
        SCOPED_TRACE(off);
        pick = pick_at_screen(px, py + off);
        EXPECT_FALSE(pick.hit);
        EXPECT_NEAR(pick.point.z, 2.0f, 1e-4f);
        EXPECT_NEAR(pick.point.y, 0.0f, 1e-4f);
        EXPECT_EQ(mesh.find_edge_at(pick.point, pick_radius_at(pick.point)), edge);
        refresh_hover_pick(px, py + off);
        EXPECT_EQ(state_.hover_pick.erase_edge, static_cast<std::int32_t>(edge));
    }
    // Twelve pixels off: the ground plane, as with no edge there.
    pick = pick_at_screen(px, py + 12);
    EXPECT_GT(std::fabs(pick.point.z - 2.0f), 0.5f);
}

}  // namespace
}  // namespace zelkor
