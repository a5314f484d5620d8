// Screen-space hit tests: the marquee chunk bodies on hand-made projections (ends behind the
// eye, touching bounds), the chunked selection against a serial scan at 1 and 8 threads,
// Liang-Barsky, the vertex, guide and axis snap candidates, and visibility sampling.
#include "app/selection/screen_hit_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/selection/vertex_projection.h"
#include "app/view/view_frame.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "shell_fixture.h"
#include "support/box_mesh.h"
#include "tools/select_tool.h"

namespace zelkor {
namespace {

// A projection of N vertices, all visible at the origin until set.
VertexScreenProjection projection_of(std::size_t n) {
    VertexScreenProjection p;
    p.x.assign(n, 0);
    p.y.assign(n, 0);
    p.visible.assign(n, 1);
    return p;
}

std::vector<std::uint32_t> run_faces(Mesh& mesh, const VertexScreenProjection& p, MarqueeRect r, bool crossing) {
    std::vector<std::vector<std::uint32_t>> out(1);
    face_marquee_chunk(mesh, *mesh.face_rings(), p, r, crossing, out, 0, mesh.faces().size(), 0);
    return out[0];
}

std::vector<std::uint32_t> run_edges(Mesh& mesh, const VertexScreenProjection& p, MarqueeRect r, bool crossing) {
    std::vector<std::vector<std::uint32_t>> out(1);
    edge_marquee_chunk(mesh, *mesh.edge_vertex_pairs(), p, r, crossing, out, 0, mesh.edges().size(), 0);
    return out[0];
}

TEST(MarqueeChunks, EdgesNeedBothEndsAndFacesTheirVisibleCorners) {
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0});
    const std::uint32_t face = *mesh.add_triangle(a, b, c);
    VertexScreenProjection p = projection_of(3);
    p.x = {10, 20, 20};
    p.y = {10, 10, 20};
    const MarqueeRect all{0, 0, 100, 100};
    EXPECT_EQ(run_faces(mesh, p, all, false), std::vector<std::uint32_t>{face});
    EXPECT_EQ(run_edges(mesh, p, all, false).size(), 3u);
    // Vertex c behind the eye, its pixel far off: the face is boxed by a and b only; no edge
    // through c is caught, even in crossing mode.
    p.visible[c] = 0;
    p.x[c] = -100000;
    EXPECT_EQ(run_faces(mesh, p, {5, 5, 25, 12}, false), std::vector<std::uint32_t>{face});
    const std::vector<std::uint32_t> edges = run_edges(mesh, p, {-1000000, -1000000, 1000000, 1000000}, true);
    ASSERT_EQ(edges.size(), 1u);
    std::uint32_t e0 = 0, e1 = 0;
    ASSERT_TRUE(mesh.edge_endpoints(edges[0], e0, e1));
    EXPECT_EQ(std::min(e0, e1), a);
    EXPECT_EQ(std::max(e0, e1), b);
    // No corner projected: never caught.
    p.visible = {0, 0, 0};
    EXPECT_TRUE(run_faces(mesh, p, all, true).empty());
}

TEST(MarqueeChunks, BoundsAreInclusive) {
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0});
    mesh.add_triangle(a, b, c);
    VertexScreenProjection p = projection_of(3);
    p.x = {10, 20, 20};
    p.y = {10, 10, 30};
    struct Case {
        MarqueeRect r;
        bool crossing;
        bool caught;
    };
    const Case cases[] = {
        {{10, 10, 20, 30}, false, true},    // exactly the box
        {{11, 10, 20, 30}, false, false},   // one pixel short on the left
        {{10, 10, 20, 29}, false, false},   // one short at the bottom
        {{20, 30, 40, 40}, true, true},     // touches the corner
        {{21, 30, 40, 40}, true, false},    // one pixel off
        {{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, false, true},
        {{30, 30, 0, 0}, true, false},      // inverted: nothing
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>{k.r.left, k.r.top, k.r.right, k.r.bottom}));
        EXPECT_EQ(run_faces(mesh, p, k.r, k.crossing).size(), k.caught ? 1u : 0u);
    }
}

// The rule written as a plain serial scan, to compare the chunked selection against.
std::vector<std::uint32_t> serial_faces(Mesh& mesh, const VertexScreenProjection& p, MarqueeRect r, bool crossing) {
    std::vector<std::uint32_t> out, ring;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.is_face_visible(f)) continue;
        mesh.face_vertices_into(f, ring);
        bool any = false;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (std::uint32_t v : ring) {
            if (!p.visible[v]) continue;
            x0 = any ? std::min(x0, p.x[v]) : p.x[v];
            y0 = any ? std::min(y0, p.y[v]) : p.y[v];
            x1 = any ? std::max(x1, p.x[v]) : p.x[v];
            y1 = any ? std::max(y1, p.y[v]) : p.y[v];
            any = true;
        }
        if (any && marquee_box_caught(r, crossing, x0, y0, x1, y1)) out.push_back(f);
    }
    return out;
}

class ScreenTests : public testing::ShellTest {
  protected:
    ScreenTests() {
        state_.view_width = 800;
        state_.view_height = 600;
        state_.view_camera = Camera{};
        state_.view_camera.eye = {0, 0, 10};
        state_.view_camera.target = {0, 0, 0};
        state_.view_camera.up = {0, 1, 0};
        state_.view_camera.fov = 60.0f;
    }
};

TEST_F(ScreenTests, ChunkedSelectionEqualsTheSerialScanAtAnyThreadCount) {
    // A grid of 200 x 200 quads (40,000 faces, two chunks) over [-5, 5], some faces hidden.
    Mesh mesh;
    const int n = 200;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.add_vertex({-5.0f + 10.0f * i / n, -5.0f + 10.0f * j / n, 0.02f * static_cast<float>((i * j) % 7)});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const std::uint32_t v = static_cast<std::uint32_t>(j * (n + 1) + i);
            mesh.add_quad(v, v + 1, v + n + 2, v + n + 1);
        }
    mesh.link_shared_edges();
    for (std::uint32_t f = 0; f < mesh.faces().size(); f += 13) mesh.hide_face(f);
    const VertexScreenProjection& p = project_mesh_vertices(mesh);
    const MarqueeRect rects[] = {{250, 150, 530, 420}, {0, 0, 799, 599}, {401, 301, 401, 301}};
    std::size_t caught = 0;
    for (const MarqueeRect& r : rects) {
        for (const bool crossing : {false, true}) {
            const std::vector<std::uint32_t> expected = serial_faces(mesh, p, r, crossing);
            caught += expected.size();
            for (const std::size_t threads : {1u, 8u}) {
                ParallelThreadLimit limit(threads);
                EXPECT_EQ(marquee_select_faces(mesh, p, r, crossing), expected) << threads;
            }
            std::vector<std::uint32_t> edges_one, edges_many;
            {
                ParallelThreadLimit limit(1);
                edges_one = marquee_select_edges(mesh, p, r, crossing);
            }
            edges_many = marquee_select_edges(mesh, p, r, crossing);
            EXPECT_EQ(edges_many, edges_one);
            EXPECT_TRUE(std::is_sorted(edges_many.begin(), edges_many.end()));
        }
    }
    EXPECT_GT(caught, 40000u);
}

TEST_F(ScreenTests, ALassoTakesTheFacesItsPolygonHolds) {
    Mesh mesh;
    test::add_box(mesh, {-1, -1, -1}, {1, 1, 1});
    const VertexScreenProjection& p = project_mesh_vertices(mesh);
    // A triangle around the whole box takes all six faces in window mode; a lasso of a
    // million points far away takes nothing.
    const std::vector<Vec2> around{{0, 0}, {799, 0}, {400, 599}};
    EXPECT_EQ(lasso_select_faces(mesh, p, around, false).size(), 6u);
    std::vector<Vec2> far;
    for (int i = 0; i < 1000000; ++i) far.push_back({-5000.0f + std::cos(i * 1e-5f), -5000.0f + std::sin(i * 1e-5f)});
    EXPECT_TRUE(lasso_select_faces(mesh, p, far, true).empty());
    EXPECT_TRUE(lasso_select_faces(mesh, p, {{0, 0}, {799, 0}}, true).empty());
}

TEST_F(ScreenTests, LongLassosAnswerAsTheirPlainTestDoes) {
    // A grid of 120 x 120 quads in perspective; lassos of many sides with points off the
    // whole pixels, crossing themselves, both ways round: each face caught exactly when the
    // plain test of its box says so.
    Mesh mesh;
    const int n = 120;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.add_vertex({-5.0f + 10.0f * i / n, -5.0f + 10.0f * j / n, 0});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const std::uint32_t v = static_cast<std::uint32_t>(j * (n + 1) + i);
            mesh.add_quad(v, v + 1, v + n + 2, v + n + 1);
        }
    const VertexScreenProjection& p = project_mesh_vertices(mesh);
    std::vector<Vec2> wobbly, knot;
    for (int k = 0; k < 900; ++k) {
        const float a = static_cast<float>(k) * 6.2831853f / 900.0f;
        const float r = 150.0f + 60.0f * std::sin(a * 11.0f) + 0.37f * static_cast<float>(k % 5);
        wobbly.push_back({400.3f + r * std::cos(a), 300.7f + r * std::sin(a)});
        knot.push_back(
            {400.0f + 230.0f * std::sin(2.0f * a) + 0.25f, 300.0f + 180.0f * std::sin(3.0f * a)});
    }
    for (const std::vector<Vec2>* lasso : {&wobbly, &knot}) {
        for (const bool crossing : {false, true}) {
            std::vector<std::uint32_t> want, ring;
            for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
                mesh.face_vertices_into(f, ring);
                int x0 = p.x[ring[0]], y0 = p.y[ring[0]], x1 = x0, y1 = y0;
                for (std::uint32_t v : ring) {
                    x0 = std::min(x0, p.x[v]), y0 = std::min(y0, p.y[v]);
                    x1 = std::max(x1, p.x[v]), y1 = std::max(y1, p.y[v]);
                }
                if (lasso_box_test(crossing, *lasso, static_cast<float>(x0), static_cast<float>(y0),
                                   static_cast<float>(x1), static_cast<float>(y1)))
                    want.push_back(f);
            }
            EXPECT_FALSE(want.empty());
            EXPECT_EQ(lasso_select_faces(mesh, p, *lasso, crossing), want)
                << lasso->size() << crossing;
        }
    }
}

TEST(SegmentMeetsRect, LiangBarsky) {
    struct Case {
        const char* name;
        Vec2 a, b;
        bool meets;
    };
    // The rectangle: left 10, right 20, top 10, bottom 20.
    const Case cases[] = {
        {"vertical, left of it", {5, 0}, {5, 30}, false},
        {"vertical, through it", {15, 0}, {15, 30}, true},
        {"inside, top to bottom", {12, 10}, {12, 20}, true},
        {"touches a corner", {0, 30}, {10, 20}, true},
        {"passes the corner", {0, 29}, {9, 20}, false},
        {"a point inside", {15, 15}, {15, 15}, true},
        {"a point outside", {25, 15}, {25, 15}, false},
        {"diagonal across", {0, 0}, {30, 30}, true},
        {"ends short", {0, 15}, {9.9f, 15}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(segment_meets_rect(c.a, c.b, 10, 20, 10, 20), c.meets) << c.name;
}

// A fresh round of vertex candidates: limit 100, best 10 pixels, the cursor at (X, Y).
VertexSnapState snap_round(float x, float y) {
    VertexSnapState s;
    s.limit = 100.0f;
    s.best = 10.0f;
    s.cursor_x = x;
    s.cursor_y = y;
    return s;
}

TEST_F(ScreenTests, VertexSnapPrefersTheNearerToTheEyeWithinHalfAPixel) {
    const ViewFrame frame;
    int cx = 0, cy = 0;
    ASSERT_TRUE(frame.project({0, 0, 0}, cx, cy));
    // A point at depth 9 lands 1.5 pixels right of the centre (pixel 401).
    const float per_pixel = 9.0f * (800.0f / 600.0f) * std::tan(3.14159265f / 6.0f) / 400.0f;
    const Vec3 far_point{0, 0, 0};
    const Vec3 near_right{1.5f * per_pixel, 0, 1.0f};
    // The cursor 0.7 pixels right of the first point's pixel.
    VertexSnapState s = snap_round(static_cast<float>(cx) + 0.7f, static_cast<float>(cy));
    offer_vertex_snap(far_point, frame, s);
    ASSERT_TRUE(s.found);
    EXPECT_NEAR(s.best, 0.7f, 1e-4f);
    int nx = 0, ny = 0;
    ASSERT_TRUE(frame.project(near_right, nx, ny));
    ASSERT_EQ(nx, cx + 1);
    // 0.3 pixels from the cursor, nearer the eye: wins (it would win on distance too).
    offer_vertex_snap(near_right, frame, s);
    EXPECT_EQ(s.best_point, near_right);
    // A farther point 0.3 pixels worse does not take it back...
    VertexSnapState t = s;
    t.best = 0.3f;
    t.best_eye_distance = 9.0f;
    t.best_point = near_right;
    offer_vertex_snap(far_point, frame, t);  // 0.7 px, farther from the eye
    EXPECT_EQ(t.best_point, near_right);
    // ...but one within half a pixel and nearer the eye does, although farther from the cursor.
    VertexSnapState u = snap_round(static_cast<float>(cx) + 0.4f, static_cast<float>(cy));
    offer_vertex_snap(far_point, frame, u);        // 0.4 px, eye distance 10
    offer_vertex_snap(near_right, frame, u);       // 0.6 px, eye distance 9
    EXPECT_EQ(u.best_point, near_right);
    EXPECT_NEAR(u.best, 0.4f, 1e-4f);
    // A candidate 0.6 pixels nearer the cursor wins whatever its depth.
    VertexSnapState v = snap_round(static_cast<float>(cx) + 1.0f - 0.2f, static_cast<float>(cy));
    offer_vertex_snap(near_right, frame, v);  // 0.2 px
    offer_vertex_snap(far_point, frame, v);   // 0.8 px: more than half a pixel worse
    EXPECT_EQ(v.best_point, near_right);
    VertexSnapState w = snap_round(static_cast<float>(cx) + 0.1f, static_cast<float>(cy));
    offer_vertex_snap(near_right, frame, w);  // 0.9 px
    offer_vertex_snap(far_point, frame, w);   // 0.1 px: 0.8 better, wins though deeper
    EXPECT_EQ(w.best_point, far_point);
}

TEST_F(ScreenTests, VertexSnapIgnoresPointsBeyondTheEyeDistanceLimit) {
    const ViewFrame frame;
    struct Case {
        float limit;
        bool kept;
    };
    // The point lies 10 from the eye: kept up to 1.02 L + 0.001 >= 10.
    const Case cases[] = {{10.0f, true}, {9.81f, true}, {9.8f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        VertexSnapState s;
        s.limit = c.limit;
        s.best = 1000.0f;
        s.cursor_x = 400;
        s.cursor_y = 300;
        offer_vertex_snap({0, 0, 0}, frame, s);
        EXPECT_EQ(s.found, c.kept) << c.limit;
    }
    // Behind the eye: never.
    VertexSnapState s;
    s.limit = 100.0f;
    s.best = 1000.0f;
    offer_vertex_snap({0, 0, 20}, frame, s);
    EXPECT_FALSE(s.found);
}

TEST(GuideHitToSnap, KindsAndLabels) {
    struct Case {
        int part;
        SnapKind kind;
        const char* label;
    };
    const Case cases[] = {{0, 3, "On Guide"}, {1, 1, "Guide"}, {2, 1, "Guide"}, {3, 2, "Guide Mid"}, {4, 0, ""},
                          {-1, 0, ""}};
    for (const Case& c : cases) {
        GuideScreenHit hit;
        hit.part = c.part;
        hit.point = {1, 2, 3};
        const SnapResult r = guide_hit_to_snap(hit);
        EXPECT_EQ(r.kind, c.kind) << c.part;
        EXPECT_EQ(r.text, c.label) << c.part;
        EXPECT_EQ(r.position, (Vec3{1, 2, 3}));
        EXPECT_EQ(r.direction, (Vec3{0, 0, 0}));
    }
}

TEST_F(ScreenTests, AxisSnapsTakeOnlyAStrictlyBetterLine) {
    const ViewFrame frame;
    // The cursor ray through the point (3, 0.01, 0): near the red line through the origin.
    AxisSnapState s;
    s.ray = {{3, 0.01f, 10}, {0, 0, -1}};
    int x = 0, y = 0;
    ASSERT_TRUE(frame.project({3, 0.01f, 0}, x, y));
    s.cursor_x = static_cast<float>(x);
    s.cursor_y = static_cast<float>(y);
    s.best = 10.0f;
    offer_axis_snaps({0, 0, 0}, 5, 1, frame, s);
    EXPECT_EQ(s.result.kind, 5);
    EXPECT_EQ(s.result.text, "On Red Axis");
    EXPECT_EQ(s.result.direction, (Vec3{1, 0, 0}));
    EXPECT_NEAR(s.result.position.x, 3.0f, 1e-4f);
    // The from-point labels; an equal distance does not replace the result.
    AxisSnapState t = s;
    offer_axis_snaps({0, 0, 0}, 10, 0, frame, t);
    EXPECT_EQ(t.result.kind, 5);
    t.best += 1.0f;
    offer_axis_snaps({0, 0, 0}, 10, 0, frame, t);
    EXPECT_EQ(t.result.kind, 10);
    EXPECT_EQ(t.result.text, "From Point (red)");
    // The anchor on the ray's own red line: no red snap (the closest point is the anchor).
    AxisSnapState u;
    u.ray = {{0, 0, 10}, {0, 0, -1}};
    u.cursor_x = 400;
    u.cursor_y = 300;
    u.best = 10.0f;
    offer_axis_snaps({0, 0, 0}, 5, 1, frame, u);
    EXPECT_EQ(u.result.kind, 0);
}

class Visibility : public ScreenTests {
  protected:
    Visibility() {
        // A wall across x in [-1, 1] at z = 5, between the eye (z = 10) and the ground.
        const std::uint32_t a = wall_.add_vertex({-1, -20, 5});
        const std::uint32_t b = wall_.add_vertex({1, -20, 5});
        const std::uint32_t c = wall_.add_vertex({1, 20, 5});
        const std::uint32_t d = wall_.add_vertex({-1, 20, 5});
        wall_.add_quad(a, b, c, d);
        meshes_.push_back({Mat4{}, &wall_, nullptr, -1});
    }
    Mesh wall_;
    std::vector<VisibleMesh> meshes_;
    const Vec3 dir_{0, 0, -1};
};

TEST_F(Visibility, PointsBehindTheWallAreHiddenUnlessTheSectionCutsItAway) {
    EXPECT_FALSE(point_visible_with_section({0, 0, 0}, dir_, meshes_, nullptr));
    EXPECT_TRUE(point_visible_with_section({5, 0, 0}, dir_, meshes_, nullptr));
    // A point on the wall itself is not hidden by it (the tolerance).
    EXPECT_TRUE(point_visible_with_section({0, 0, 5}, dir_, meshes_, nullptr));
    // The plane z = 4 facing up cuts the wall away; facing down keeps it.
    EXPECT_TRUE(point_visible_from_eye({0, 0, 0}, dir_, meshes_, CutAwayPlane{{0, 0, 4}, {0, 0, 1}}));
    EXPECT_FALSE(point_visible_from_eye({0, 0, 0}, dir_, meshes_, CutAwayPlane{{0, 0, 4}, {0, 0, -1}}));
    // Orthographic: the reference is 1000 back along the view direction.
    state_.view_camera.ortho = true;
    EXPECT_FALSE(point_visible_with_section({0.5f, 3, 0}, dir_, meshes_, nullptr));
    EXPECT_TRUE(point_visible_with_section({1.5f, 3, 0}, dir_, meshes_, nullptr));
}

TEST_F(Visibility, SampleCounts) {
    struct Case {
        bool projected;
        float length;
        std::uint32_t samples;
    };
    const Case cases[] = {{true, 400, 48}, {true, 100, 12}, {true, 7.9f, 1}, {true, 0, 1}, {false, 0, 8},
                          {true, 1e30f, 48}, {true, std::nanf(""), 1}};
    for (const Case& c : cases) EXPECT_EQ(visibility_sample_count(c.projected, c.length), c.samples) << c.length;
}

TEST_F(Visibility, ASegmentSplitsIntoRunsOfEqualVisibility) {
    std::uint64_t budget = 2400;
    std::vector<SectionRun> runs;
    // From x = -4 to 4 on the ground: hidden where the wall covers it.
    split_segment_by_visibility({-4, 0, 0}, {4, 0, 0}, dir_, meshes_, nullptr, budget, runs);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].visible);
    EXPECT_FALSE(runs[1].visible);
    EXPECT_TRUE(runs[2].visible);
    EXPECT_EQ(runs[0].start, (Vec3{-4, 0, 0}));
    EXPECT_EQ(runs[2].end, (Vec3{4, 0, 0}));
    EXPECT_EQ(runs[0].end, runs[1].start);
    EXPECT_EQ(runs[1].end, runs[2].start);
    EXPECT_LT(budget, 2400u);
    // Wholly visible: one run from A to B.
    runs.clear();
    split_segment_by_visibility({3, -2, 0}, {4, 2, 0}, dir_, meshes_, nullptr, budget, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].visible);
    EXPECT_EQ(runs[0].start, (Vec3{3, -2, 0}));
    EXPECT_EQ(runs[0].end, (Vec3{4, 2, 0}));
    // A short budget: one sample, what is left taken off; an empty budget still samples once.
    for (const std::uint64_t left : {5u, 0u}) {
        budget = left;
        runs.clear();
        split_segment_by_visibility({-4, 0, 0}, {4, 0, 0}, dir_, meshes_, nullptr, budget, runs);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(budget, left == 5 ? 4u : 0u);
    }
}

}  // namespace
}  // namespace zelkor
