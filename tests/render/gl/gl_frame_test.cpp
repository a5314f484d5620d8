// Frames of real scenes through the viewport under Xvfb: the built-in townhouse read back
// (sky, ground, lit faces, dark edges at chosen samples), a selected face's stipple at top
// level, the frame log, and the direct-resolve present with its guard.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "generators/demo_buildings.h"
#include "gl_test_support.h"
#include "platform/env.h"
#include "render/gl/gpu_ghost.h"
#include "render/gl/gpu_viewport.h"
#include "tests/render/chunks/chunk_fixtures.h"

namespace zelkor {
namespace {

using test::Rgb;
using test::TestDisplay;
using test::X11TestHost;

using test::ScopedEnv;

// A viewport adopted onto a child of the test window, mode 2 with 4 samples.
struct FrameFixture : ::testing::Test {
    test::TempDir state;
    std::unique_ptr<ScopedEnv> xdg;
    std::unique_ptr<X11TestHost> host;
    GpuViewport v;

    void SetUp() override {
        if (!TestDisplay::get().display) GTEST_SKIP() << "no X server";
        xdg = std::make_unique<ScopedEnv>("XDG_STATE_HOME", state.path.c_str());
        host = std::make_unique<X11TestHost>(TestDisplay::get().display, TestDisplay::get().top);
        bool prepared = false;
        std::thread worker([&] {
            prepared = v.prepare_gl(host->x_display(), 4, 2);
            v.release_current();
        });
        worker.join();
        ASSERT_TRUE(prepared) << v.error_text;
        ASSERT_TRUE(v.create(host.get(), 0, 0, kW, kH, 4, 2)) << v.error_text;
    }

    static constexpr int kW = 640;
    static constexpr int kH = 480;

    std::vector<std::uint8_t> draw(const Document& doc, const Camera& cam,
                                   const gpu::MeshBuildOptions& options = {}) {
        GpuFrameStats stats;
        v.sync_scene(doc, nullptr, options, stats, false);
        FrameKey params;
        params.camera = cam;
        v.draw_frame(params, kW, kH, stats, true);
        std::vector<std::uint8_t> px;
        EXPECT_TRUE(v.read_frame(px, kW, kH, stats, true));
        return px;
    }

    // The pixel where a world point lands (bottom-up rows).
    static std::pair<int, int> project(const Camera& cam, Vec3 p) {
        const Mat4 m = view_projection(cam, kW, kH);
        const float x = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12];
        const float y = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13];
        const float w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
        return {static_cast<int>((x / w * 0.5f + 0.5f) * kW), static_cast<int>((y / w * 0.5f + 0.5f) * kH)};
    }
};

Camera townhouse_camera() {
    Camera c;
    c.eye = {-14.0f, -18.0f, 9.0f};
    c.target = {4.0f, 5.0f, 3.0f};
    c.up = {0, 0, 1};
    c.fov = 45;
    return c;
}

bool is_sky(Rgb c) {
    return c.b > c.r + 20 && c.b > 180;
}

TEST_F(FrameFixture, TownhouseShowsSkyGroundLitFacesAndDarkEdges) {
    const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
    const Camera cam = townhouse_camera();
    const auto px = draw(doc, cam);
    test::save_frame_png("gl_townhouse", px, kW, kH);
    EXPECT_GT(v.frame_triangles, 100u);
    EXPECT_GT(v.frame_edges, 50u);
    // Sky at the top corners, ground at the bottom corners.
    for (int x : {4, kW - 5}) {
        const Rgb top = test::pixel_at(px, kW, x, kH - 4);
        EXPECT_TRUE(is_sky(top)) << top.r << "," << top.g << "," << top.b;
        const Rgb bottom = test::pixel_at(px, kW, x, 3);
        EXPECT_NEAR(bottom.r, 191, 3);
        EXPECT_NEAR(bottom.g, 191, 3);
        EXPECT_NEAR(bottom.b, 198, 3);
    }
    // The building's bounds: their centre shows a lit face (neither sky nor ground, not dark).
    Vec3 mn, mx;
    ASSERT_TRUE(v.scene_chunks->world_bounds(mn, mx));
    const auto [cx, cy] = project(cam, (mn + mx) * 0.5f);
    ASSERT_GT(cx, 10);
    ASSERT_LT(cx, kW - 10);
    int lit = 0, dark = 0;
    for (int dy = -20; dy <= 20; dy += 4) {
        for (int dx = -20; dx <= 20; dx += 4) {
            const Rgb c = test::pixel_at(px, kW, cx + dx, cy + dy);
            if (!is_sky(c) && std::max({c.r, c.g, c.b}) > 120 &&
                !(std::abs(c.r - 191) < 4 && std::abs(c.b - 198) < 4))
                ++lit;
        }
    }
    EXPECT_GT(lit, 40) << "lit face samples around the building's centre";
    // The vertical edge at the corner nearest the eye is dark along its length.
    const Vec3 corner{mn.x, mn.y, 0};
    for (float z : {0.25f, 0.5f, 0.75f}) {
        const auto [ex, ey] = project(cam, corner + Vec3{0, 0, (mx.z - mn.z) * z});
        int darkest = 255;
        for (int dx = -3; dx <= 3; ++dx) {
            const Rgb c = test::pixel_at(px, kW, ex + dx, ey);
            darkest = std::min(darkest, std::max({c.r, c.g, c.b}));
        }
        EXPECT_LT(darkest, 90) << "edge near (" << ex << ", " << ey << ")";
        dark += darkest < 90;
    }
    EXPECT_EQ(dark, 3);
    // The first frame is logged with its passes.
    EXPECT_NE(v.frame_log.find("frame 1: 640x480, "), std::string::npos) << v.frame_log;
    EXPECT_NE(v.frame_log.find(" target=ok sky=ok face-setup=ok faces-samples="), std::string::npos);
    EXPECT_NE(v.frame_log.find("edges=ok edge-extras=ok overlays=ok\n"), std::string::npos);
    EXPECT_NE(v.frame_log.find(", msaa 4, route indirect:"), std::string::npos);
}

TEST_F(FrameFixture, SelectedFaceShowsTheStippleAtTopLevel) {
    // One square face of the root mesh, seen straight on, selected with nothing open.
    Document doc;
    Mesh& mesh = doc.root()->mesh;
    const std::uint32_t a = mesh.add_vertex({-1, 0, -1});
    const std::uint32_t b = mesh.add_vertex({1, 0, -1});
    const std::uint32_t c = mesh.add_vertex({1, 0, 1});
    const std::uint32_t d = mesh.add_vertex({-1, 0, 1});
    const auto added = mesh.add_quad(a, b, c, d);
    ASSERT_TRUE(added.has_value());
    const std::uint32_t face = *added;
    Camera cam;
    cam.eye = {0, -4, 0};
    cam.target = {0, 0, 0};
    cam.up = {0, 0, 1};
    cam.fov = 45;
    const std::vector<std::uint32_t> selected{static_cast<std::uint32_t>(face)};
    gpu::MeshBuildOptions options;
    options.selected_faces = &selected;
    const auto px = draw(doc, cam, options);
    test::save_frame_png("gl_selected_face", px, kW, kH);
    // Inside the face: pure selection blue exactly on the stipple pattern, shaded elsewhere.
    int dots = 0, off_pattern_blue = 0;
    for (int y = kH / 2 - 40; y < kH / 2 + 40; ++y) {
        for (int x = kW / 2 - 40; x < kW / 2 + 40; ++x) {
            const Rgb p = test::pixel_at(px, kW, x, y);
            const bool blue = p.r < 40 && p.g < 40 && p.b > 215;
            const int sy = kH - 1 - y;
            const bool on_pattern = (sy & 3) == 0 && ((x + ((sy >> 2) & 1) * 2) & 3) == 0;
            if (on_pattern) dots += blue;
            else off_pattern_blue += blue;
        }
    }
    EXPECT_EQ(dots, 80 * 80 / 16);
    EXPECT_EQ(off_pattern_blue, 0);

    // Without a selection the same face has no stipple.
    const auto plain = draw(doc, cam);
    int any_blue = 0;
    for (int y = kH / 2 - 40; y < kH / 2 + 40; ++y)
        for (int x = kW / 2 - 40; x < kW / 2 + 40; ++x) {
            const Rgb p = test::pixel_at(plain, kW, x, y);
            any_blue += p.r < 40 && p.g < 40 && p.b > 215;
        }
    EXPECT_EQ(any_blue, 0);
}

TEST_F(FrameFixture, AModelArrivingAtOnceGrowsEachBufferOnce) {
    // Each growth re-creates the buffers and loses what they held: a model of many chunks
    // that arrives in one sync grows the face and the edge buffers once each, also when it
    // replaces a smaller model, and draws all of its triangles.
    for (const std::uint32_t rows : {60u, 200u}) {
        SCOPED_TRACE(rows);
        Document doc;
        doc.model_mesh() = gpu::testing::quad_grid(200, rows);
        GpuFrameStats stats;
        v.sync_scene(doc, nullptr, {}, stats, false);
        EXPECT_GT(v.sync_stats.face_chunks, 4u);
        EXPECT_GE(stats.growths, 1u);
        EXPECT_LE(stats.growths, 3u);
        FrameKey params;
        params.camera.eye = {100, -150, 200};
        params.camera.target = {100, 50, 0};
        v.draw_frame(params, kW, kH, stats, true);
        EXPECT_EQ(v.frame_triangles, 2u * 200u * rows);
    }
}

TEST_F(FrameFixture, AModelFillingInOverManySyncsGrowsEachBufferOnceAndUploadsEachPieceOnce) {
    // A budget too small for more than one batch a sync: the face and edge buffers are sized
    // for the whole model from the preparation's plans, once each, so nothing that arrived is
    // lost and uploaded again (also not when the edges' adjacency stream appears, nor when the
    // faces are all in while edges still arrive, nor when the last piece is in).
    Document doc;
    doc.model_mesh() = gpu::testing::quad_grid(200, 150);
    gpu::MeshBuildOptions options;
    options.edge_adjacency = true;
    const double budget = v.sync_budget_ms;
    v.sync_budget_ms = 1e-9;
    std::uint64_t growths = 0, bytes = 0;
    int syncs = 0;
    do {
        GpuFrameStats stats;
        v.sync_scene(doc, nullptr, options, stats, false);
        growths += stats.growths;
        bytes += stats.upload_bytes;
        ASSERT_LT(++syncs, 10000);
    } while (v.scene_chunks->has_pending_work());
    v.sync_budget_ms = budget;
    // How many syncs the fill takes depends on how much of the put-off preparation the worker
    // beside each upload gets done; it is more than one, which is what the test needs.
    EXPECT_GT(syncs, 1);
    EXPECT_EQ(growths, 2u);
    std::uint64_t piece_bytes = 0;
    for (const auto& c : v.scene_chunks->chunks()) {
        for (const auto& b : c->face_blocks) piece_bytes += b.vertices.size() * 33;
        for (const auto& b : c->edge_blocks)
            piece_bytes += b.edge_positions.size() * 12 + b.edge_adjacency.size() * 20;
    }
    // The pieces once, with the instance records and draw lists rebuilt as they arrive.
    EXPECT_GE(bytes, piece_bytes);
    EXPECT_LT(bytes, piece_bytes + piece_bytes / 20);
    FrameKey params;
    params.camera.eye = {100, -150, 200};
    params.camera.target = {100, 75, 0};
    GpuFrameStats stats;
    v.draw_frame(params, kW, kH, stats, true);
    EXPECT_EQ(v.frame_triangles, 2u * 200u * 150u);
}

TEST_F(FrameFixture, DirectResolvePassesTheGuardAndCoveredSamplesAreNotJudged) {
    const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
    const Camera cam = townhouse_camera();
    GpuFrameStats stats;
    v.sync_scene(doc, nullptr, {}, stats, false);
    FrameKey params;
    params.camera = cam;
    v.draw_frame(params, kW, kH, stats, false);
    ASSERT_TRUE(v.begin_overlay(kW, kH)) << v.present_error;
    ASSERT_TRUE(v.present(stats)) << v.present_error;
    EXPECT_NE(v.gl_log.find("guard 1 window copy 640x480 via blit into a 640x480 window (rows offset 0): "
                            "glGetError after resolve+copy 0x0000;"),
              std::string::npos)
        << v.gl_log;
    EXPECT_NE(v.gl_log.find("guard 1 model->overlay copy 640x480 (msaa 4): blit glGetError 0x0000"),
              std::string::npos);
    EXPECT_NE(v.gl_log.find("-> ok"), std::string::npos);
    EXPECT_EQ(v.guard_judged_frames, 1);
    EXPECT_EQ(v.guard_frames_left, 9);
    EXPECT_EQ(v.guard_model_frames_left, 3);

    // A window mapped over the whole viewport: the back-buffer samples are hidden, nothing is
    // judged and only the covered count moves.
    Display* d = TestDisplay::get().display;
    const std::uint64_t cover = gui::x11_create_top_level(d, 0, 0, 800, 600);
    ASSERT_FALSE(host->child_at(v.hwnd, 10, 10));
    v.draw_frame(params, kW, kH, stats, false);
    ASSERT_TRUE(v.present(stats)) << v.present_error;
    EXPECT_NE(v.gl_log.find(" (window covered by another window: not judged, checked again next frame)"),
              std::string::npos)
        << v.gl_log;
    EXPECT_EQ(v.guard_judged_frames, 1);
    EXPECT_EQ(v.guard_covered_frames, 1);
    gui::x11_destroy_window(d, cover);
    EXPECT_TRUE(host->child_at(v.hwnd, 10, 10));

    // A window taller than the frame: the frame goes to the window's top rows.
    v.draw_frame(params, kW, kH - 80, stats, false);
    ASSERT_TRUE(v.present(stats)) << v.present_error;
    EXPECT_NE(v.gl_log.find("guard 2 window copy 640x400 via blit into a 640x480 window (rows offset 80)"),
              std::string::npos)
        << v.gl_log;
    EXPECT_EQ(v.guard_judged_frames, 2);
}

TEST_F(FrameFixture, GuardFailuresSwitchTheResolveOrRefuseThePresent) {
    const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
    GpuFrameStats stats;
    v.sync_scene(doc, nullptr, {}, stats, false);
    FrameKey params;
    params.camera = townhouse_camera();
    struct Case {
        int fail_mode;
        int resolve;
        bool forced;
        bool presented;
        const char* log;
        const char* error;
        int break_stage = 0;
    };
    const Case cases[] = {
        // the blit into the window skipped (a broken driver): the guard sees no model and
        // the draw resolve takes over.
        {0, 0, false, true,
         "guard: the blit into the window left the model out; switching to the draw resolve "
         "(textured triangle) and repeating this frame",
         "", 2},
        // blit fails on purpose: the draw resolve takes over and the frame is repeated.
        {1, 0, false, true,
         "guard: the blit into the window left the model out; switching to the draw resolve "
         "(textured triangle) and repeating this frame",
         ""},
        // every resolve fails on purpose: no swap.
        {2, 0, false, false, "[failed on purpose: ZELKOR_GL_GUARD_FAIL] -> FAILED",
         "the window showed nothing of the model after the draw resolve"},
        // a forced draw resolve never switches.
        {2, 1, true, false, "via draw into a 640x480 window",
         "the window showed nothing of the model after the draw resolve"},
    };
    for (const Case& c : cases) {
        v.reset_present_state();
        v.guard_fail_mode = c.fail_mode;
        v.resolve = c.resolve;
        v.resolve_forced = c.forced ? 1 : 0;
        v.break_stage = c.break_stage;
        v.draw_frame(params, kW, kH, stats, false);
        ASSERT_TRUE(v.begin_overlay(kW, kH));
        EXPECT_EQ(v.present(stats), c.presented) << c.fail_mode;
        EXPECT_NE(v.gl_log.find(c.log), std::string::npos) << v.gl_log;
        EXPECT_EQ(v.present_error, c.error);
        if (c.forced) {
            EXPECT_EQ(v.gl_log.find("switching to the draw resolve"), std::string::npos);
        }
    }
    EXPECT_EQ(v.resolve, 1);
    v.break_stage = 0;
    // The model-to-overlay copy failing on purpose.
    v.reset_present_state();
    v.guard_fail_mode = 3;
    v.draw_frame(params, kW, kH, stats, false);
    EXPECT_FALSE(v.begin_overlay(kW, kH));
    EXPECT_NE(v.gl_log.find(" [failed on purpose: ZELKOR_GL_GUARD_FAIL=copy] -> FAILED"), std::string::npos);
    EXPECT_EQ(v.present_error.rfind("the model frame did not reach the overlay target (blit error 0, ", 0), 0u)
        << v.present_error;
    // A request of another size is refused without a text.
    EXPECT_FALSE(v.begin_overlay(kW - 1, kH));
    EXPECT_TRUE(v.present_error.empty());
    // Leaving direct present hides the window.
    v.set_present_mode(1, "");
    EXPECT_EQ(v.present_mode, 1);
    EXPECT_EQ(v.offscreen_reason, "not given");
    EXPECT_NE(v.gl_log.find("LEFT DIRECT PRESENT, now offscreen + readback: not given"), std::string::npos);
    EXPECT_FALSE(host->child_shown(v.hwnd));
    EXPECT_EQ(v.window_width, 1);
    EXPECT_FALSE(v.present(stats));
}

TEST_F(FrameFixture, AnEmptyModelKeepsTheGuardWaitingForFramesWithTriangles) {
    const Document empty;
    GpuFrameStats stats;
    v.sync_scene(empty, nullptr, {}, stats, false);
    FrameKey params;
    params.camera = townhouse_camera();
    for (int i = 0; i < 10; ++i) {
        v.draw_frame(params, kW, kH, stats, false);
        ASSERT_TRUE(v.present(stats)) << v.present_error;
    }
    EXPECT_EQ(v.guard_frames_left, 0);
    EXPECT_EQ(v.guard_model_frames_left, 4);
    EXPECT_FALSE(v.guard_active());  // no triangles: nothing left to check for now
    const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
    v.sync_scene(doc, nullptr, {}, stats, false);
    EXPECT_TRUE(v.guard_active());
    for (int i = 0; i < 4; ++i) {
        v.draw_frame(params, kW, kH, stats, false);
        ASSERT_TRUE(v.present(stats)) << v.present_error;
    }
    EXPECT_EQ(v.guard_model_frames_left, 0);
    EXPECT_FALSE(v.guard_active());
    EXPECT_NE(v.gl_log.find("guard: every checked frame was right; no more checking"), std::string::npos);
    EXPECT_NE(v.present_mode_text().find(", checked)"), std::string::npos);
}

TEST_F(FrameFixture, StoreUploadsOnlyWhatChanged) {
    Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
    GpuFrameStats stats;
    v.sync_scene(doc, nullptr, {}, stats, false);
    GpuChunkStore& s = *v.chunk_store;
    const std::uint64_t full_bytes = stats.upload_bytes;
    const std::size_t records = s.records.size();
    const std::uint64_t used = s.arenas[0].used;
    EXPECT_GT(full_bytes, 0u);
    EXPECT_GT(records, 1u);
    // A quiet sync uploads nothing and keeps the lists.
    stats = {};
    v.sync_scene(doc, nullptr, {}, stats, false);
    EXPECT_EQ(stats.upload_bytes, 0u);
    EXPECT_EQ(s.lists_dirty, 0);
    // Selecting a face of the root mesh: only highlight bytes move, the lists stay.
    Mesh& root = doc.root()->mesh;
    std::vector<std::uint32_t> selected;
    for (std::uint32_t f = 0; f < root.faces().size() && selected.empty(); ++f)
        if (root.faces()[f].alive) selected.push_back(f);
    const auto revision = s.placement_revision;
    stats = {};
    ASSERT_TRUE(v.update_selection(root, -1, &selected, stats, false, Mat4{}, nullptr));
    EXPECT_GT(stats.upload_bytes, 0u);
    EXPECT_LT(stats.upload_bytes, full_bytes / 10);
    EXPECT_EQ(s.placement_revision, revision);
    EXPECT_EQ(s.lists_dirty, 0);
    // Hiding the openings group: its pieces are no longer seen and their ranges are freed.
    for (auto& child : doc.root()->children) child->visible = false;
    stats = {};
    v.sync_scene(doc, nullptr, {}, stats, false);
    EXPECT_LT(s.records.size(), records);
    EXPECT_LE(s.arenas[0].used, used);
    std::uint64_t free_or_used = s.arenas[0].used;
    for (const auto& [offset, size] : s.arenas[0].free_ranges) EXPECT_LT(offset + size, free_or_used + 1);
}

// The sun's shadow map is drawn again only when the sun, the scene or the section plane
// changed; every other frame samples the map an earlier frame drew, and gives the same pixels
// as a frame drawn from a fresh map.
TEST_F(FrameFixture, ShadowMapIsKeptUntilTheSunTheSceneOrTheSectionChanges) {
    Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
    const Vec3 sun{0.3f, -0.5f, 0.8f};
    GpuFrameStats stats;
    v.sync_scene(doc, nullptr, {}, stats, false);
    FrameKey params;
    params.camera = townhouse_camera();
    auto frame = [&] {
        v.draw_frame(params, kW, kH, stats, true);
        std::vector<std::uint8_t> px;
        EXPECT_TRUE(v.read_frame(px, kW, kH, stats, true));
        return px;
    };
    v.set_sun(false, sun, true);
    const auto unshadowed = frame();
    EXPECT_EQ(v.shadow_renders, 0u);
    EXPECT_EQ(v.shadow_valid, 0);
    v.set_sun(true, sun, true);
    const auto shadowed = frame();
    EXPECT_EQ(v.shadow_renders, 1u);
    EXPECT_EQ(v.shadow_valid, 1);
    // The sun lights the scene from another side than the headlight, so compare the ground
    // only: the building's shadow darkens part of it.
    v.set_sun(true, sun, false);
    const auto lit_unshadowed = frame();
    EXPECT_EQ(v.shadow_valid, 0);
    int darker = 0;
    for (std::size_t i = 0; i + 3 < shadowed.size(); i += 4) {
        const int a = shadowed[i] + shadowed[i + 1] + shadowed[i + 2];
        const int b = lit_unshadowed[i] + lit_unshadowed[i + 1] + lit_unshadowed[i + 2];
        darker += a + 60 < b;
    }
    EXPECT_GT(darker, 2000) << "pixels in the building's shadow";
    EXPECT_NE(unshadowed, shadowed);
    v.set_sun(true, sun, true);
    EXPECT_EQ(frame(), shadowed);
    EXPECT_EQ(v.shadow_renders, 2u) << "casting switched on again draws the map";
    EXPECT_EQ(frame(), shadowed) << "the kept map gives the frame of a fresh one";
    EXPECT_EQ(v.shadow_renders, 2u);

    Mesh& root = doc.root()->mesh;
    std::uint32_t face = 0;
    while (face + 1 < root.faces().size() && !root.faces()[face].alive) ++face;
    struct Step {
        const char* what;
        std::function<void()> change;
        std::uint64_t redraws;
        std::uint8_t valid;
    };
    const Step steps[] = {
        {"nothing changed", [] {}, 0, 1},
        {"the camera orbits",
         [&] {
             params.camera.eye = {22.0f, -16.0f, 11.0f};
         },
         0, 1},
        {"a sync with nothing new", [&] { v.sync_scene(doc, nullptr, {}, stats, false); }, 0, 1},
        {"a face is selected",
         [&] {
             const std::vector<std::uint32_t> selected{face};
             ASSERT_TRUE(v.update_selection(root, -1, &selected, stats, false, Mat4{}, nullptr));
         },
         0, 1},
        {"the same sun given longer", [&] { v.set_sun(true, sun * 3.0f, true); }, 0, 1},
        {"the sun moves",
         [&] {
             v.set_sun(true, {0.4f, -0.5f, 0.8f}, true);
         },
         1, 1},
        {"a section plane is placed",
         [&] {
             v.section_active = 1;
             v.section_point = {4.0f, 5.0f, 3.0f};
             v.section_normal = {0, 0, 1};
         },
         1, 1},
        {"nothing changed with the section", [] {}, 0, 1},
        {"the section plane moves",
         [&] {
             v.section_point = {4.0f, 5.0f, 2.0f};
         },
         1, 1},
        {"the section plane turns",
         [&] {
             v.section_normal = {0, 1, 0};
         },
         1, 1},
        {"the section plane is removed",
         [&] {
             v.section_active = 0;
             v.section_point = {0, 0, 0};
             v.section_normal = {0, 0, 1};
         },
         1, 1},
        {"a face is recoloured",
         [&] {
             root.set_face_material(face, root.faces()[face].material == 1 ? 2 : 1);
             stats = {};
             v.sync_scene(doc, nullptr, {}, stats, false);
             EXPECT_GT(stats.upload_bytes, 0u);
         },
         1, 1},
        {"shadows are switched off", [&] { v.set_sun(false, sun, true); }, 0, 0},
        {"shadows are switched on", [&] { v.set_sun(true, sun, true); }, 1, 1},
        {"the sun is 0.01 above the horizon",
         [&] {
             v.set_sun(true, {1.0f, 0, 0.01f}, true);
         },
         0, 0},
        {"the sun is high again", [&] { v.set_sun(true, sun, true); }, 1, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = v.shadow_renders;
        step.change();
        frame();
        EXPECT_EQ(v.shadow_renders - before, step.redraws);
        EXPECT_EQ(v.shadow_valid, step.valid);
    }
}

TEST_F(FrameFixture, ReadFrameRefusesAnotherSizeAndTinyFramesAreOnePixel) {
    const Document doc;
    Camera cam = townhouse_camera();
    GpuFrameStats stats;
    v.sync_scene(doc, nullptr, {}, stats, false);
    FrameKey params;
    params.camera = cam;
    v.draw_frame(params, 0, 0, stats, false);
    EXPECT_EQ(v.frame_width, 1);
    EXPECT_EQ(v.frame_height, 1);
    std::vector<std::uint8_t> px{7, 7};
    EXPECT_FALSE(v.read_frame(px, 5, 5, stats, false));
    EXPECT_EQ(px, (std::vector<std::uint8_t>{7, 7}));
    EXPECT_TRUE(v.read_frame(px, 1, 1, stats, false));
    EXPECT_EQ(px.size(), 4u);
    // Degenerate cameras draw without failing: eye on the target, straight down, ortho height 0.
    Camera same = cam;
    same.target = same.eye;
    Camera down = cam;
    down.target = down.eye - Vec3{0, 0, 5};
    Camera flat = cam;
    flat.ortho = true;
    flat.ortho_height = 0;
    for (const Camera& c : {same, down, flat}) {
        params.camera = c;
        v.draw_frame(params, 64, 64, stats, false);
        EXPECT_TRUE(v.read_frame(px, 64, 64, stats, false));
        EXPECT_GE(v.horizon_row, -1.5f * 64);
        EXPECT_LE(v.horizon_row, 2.5f * 64);
    }
    // An empty scene: the backdrop only, and no frame with triangles counted.
    EXPECT_EQ(v.frames_with_triangles, 0);
    EXPECT_NE(v.frame_log.find("frame 1: 1x1, 0 triangles, 0 edges, draws 0/0/0/0"), std::string::npos)
        << v.frame_log;
    EXPECT_EQ(v.frame_log.find("faces="), std::string::npos);
}

// The transform ghost over the held frame: the moving nodes drawn again, translucent, through
// the pending transform (lifted into the sky here); nothing for nodes that are not shown.
TEST_F(FrameFixture, TransformGhostDrawsTheMovingNodesThroughItsTransform) {
    const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
    const Camera cam = townhouse_camera();
    draw(doc, cam);
    ASSERT_TRUE(v.begin_overlay(kW, kH));
    GpuFrameStats stats;
    std::vector<std::uint8_t> before, after;
    ASSERT_TRUE(v.read_frame(before, kW, kH, stats, true));

    TransformGhost ghost;
    ghost.transform = Mat4::translation({0, 0, 9});
    ghost.nodes = {0x1234};  // not a shown node
    EXPECT_FALSE(draw_transform_ghost(v, cam, kW, kH, ghost));
    ASSERT_TRUE(v.read_frame(after, kW, kH, stats, true));
    EXPECT_EQ(before, after);

    ghost.nodes.clear();
    for (const gpu::ChunkPlacement& p : v.scene_chunks->placements())
        ghost.nodes.push_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p.node)));
    ghost.alpha = 0.6f;
    ghost.edge_style.alpha = 1;
    ASSERT_TRUE(v.begin_overlay(kW, kH));  // the read-back above bound other targets
    ASSERT_TRUE(draw_transform_ghost(v, cam, kW, kH, ghost));
    ASSERT_TRUE(v.read_frame(after, kW, kH, stats, true));
    test::save_frame_png("gl_transform_ghost", after, kW, kH);
    // Where the lifted building now stands against the sky, the sky is tinted.
    Vec3 mn, mx;
    ASSERT_TRUE(v.scene_chunks->world_bounds(mn, mx));
    const auto [cx, cy] = project(cam, Vec3{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2, mx.z + 4});
    ASSERT_TRUE(cy > 0 && cy < kH);
    const Rgb was = test::pixel_at(before, kW, cx, cy);
    const Rgb now = test::pixel_at(after, kW, cx, cy);
    EXPECT_TRUE(is_sky(was));
    EXPECT_FALSE(is_sky(now)) << now.r << "," << now.g << "," << now.b;
    // A dirty list (a change not uploaded yet) draws no ghost.
    v.chunk_store->lists_dirty = 1;
    EXPECT_FALSE(draw_transform_ghost(v, cam, kW, kH, ghost));
}

TEST(GhostMarks, MovingNodesAndTheActiveSelection) {
    std::vector<gpu::ChunkPlacement> placements(4);
    SceneNode a, b, c;
    placements[0].node = &a;
    placements[1].node = &b;
    placements[2].node = &c;
    placements[2].is_active = true;
    placements[3].node = &a;  // a second placement of a moving node
    auto id = [](const SceneNode& n) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&n)); };
    EXPECT_EQ(ghost_marks(placements, {id(a), 99}, false), (std::vector<std::uint8_t>{2, 0, 0, 2}));
    EXPECT_EQ(ghost_marks(placements, {id(a)}, true), (std::vector<std::uint8_t>{2, 0, 1, 2}));
    EXPECT_EQ(ghost_marks(placements, {id(c), id(b)}, true), (std::vector<std::uint8_t>{0, 2, 2, 0}));
    EXPECT_EQ(ghost_marks(placements, {}, false), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace zelkor
