// The orthographic drawing set: frames, classification and culling, degenerate and duplicate
// lines, the preconditions of the set, and the set of a moved group node.
#include "cli/commands/ortho_set.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "core/foundation/parallel.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

Mesh unit_box() {
    Mesh m;
    test::add_box(m, {0, 0, 0}, {1, 2, 3});
    return m;
}

TEST(OrthoView, FramesAndNames) {
    struct Row {
        std::uint8_t value;
        const char* name;
        Vec3 d, r, u;
    };
    const Row rows[] = {{0, "front", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                        {1, "back", {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
                        {2, "left", {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                        {3, "right", {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                        {4, "top", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
                        {9, "front", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    const Mesh empty;
    for (const Row& row : rows) {
        const OrthoView view = static_cast<OrthoView>(row.value);
        EXPECT_EQ(ortho_view_name(view), row.name);
        const OrthoSheet s = build_ortho_sheet(empty, view, OrthoSetOptions{});
        EXPECT_EQ(ortho_view_name(s.view), row.name);
        EXPECT_EQ(s.d, row.d) << row.name;
        EXPECT_EQ(s.r, row.r) << row.name;
        EXPECT_EQ(s.u, row.u) << row.name;
        // r = d x u
        EXPECT_EQ(cross(s.d, s.u), s.r) << row.name;
        EXPECT_FALSE(s.has_bounds);
    }
}

TEST(OrthoSheet, BoxElevationsDrawTheFrontFaceOnly) {
    const Mesh box = unit_box();
    const OrthoSet set = build_ortho_set(box, OrthoSetOptions{});
    ASSERT_TRUE(set.ok) << set.error;
    EXPECT_EQ(set.source_faces, 6u);
    EXPECT_EQ(set.bounds.min, (Vec3{0, 0, 0}));
    EXPECT_EQ(set.bounds.max, (Vec3{1, 2, 3}));
    for (const OrthoSheet& s : set.sheets) {
        const auto name = ortho_view_name(s.view);
        EXPECT_EQ(s.faces_considered, 6u) << name;
        EXPECT_EQ(s.front, 1u) << name;
        EXPECT_EQ(s.back, 1u) << name;
        EXPECT_EQ(s.edge_on, 4u) << name;
        EXPECT_EQ(s.raw_lines, 4u) << name;
        EXPECT_EQ(s.lines.size(), 4u) << name;
        EXPECT_EQ(s.duplicate, 0u) << name;
        EXPECT_EQ(s.degenerate, 0u) << name;
        EXPECT_TRUE(s.has_bounds);
        EXPECT_EQ(s.depth_min, s.depth_max) << name;  // the front face lies at one depth
    }
    const OrthoSheet& front = set.sheets[0];
    EXPECT_EQ(front.min_x, 0.0f);
    EXPECT_EQ(front.max_x, 1.0f);
    EXPECT_EQ(front.min_y, 0.0f);
    EXPECT_EQ(front.max_y, 3.0f);
    EXPECT_EQ(front.depth_min, 0.0f);  // the y = 0 face, nearest the viewer
    const OrthoSheet& left = set.sheets[2];  // looks along +x, screen x along -y
    EXPECT_EQ(left.min_x, -2.0f);
    EXPECT_EQ(left.max_x, 0.0f);
    for (const OrthoLine& l : front.lines) EXPECT_EQ(l.face, 2u);  // the y = 0 quad
    EXPECT_TRUE(set.has_plan);
    EXPECT_FALSE(set.plan.lines.empty());
}

// Without culling the back face is drawn too: its outline meets the front face's in 2-D but at
// another depth, so nothing counts as a duplicate.
TEST(OrthoSheet, WithoutCullingBackFacesAreDrawnAtTheirDepth) {
    const Mesh box = unit_box();
    OrthoSetOptions options;
    options.cull_backfaces = false;
    const OrthoSheet s = build_ortho_sheet(box, OrthoView::front, options);
    EXPECT_EQ(s.raw_lines, 24u);
    EXPECT_EQ(s.degenerate, 8u);  // the edges of the four other faces that run along d
    EXPECT_EQ(s.duplicate, 8u);   // their other edges repeat the two rims, depth for depth
    ASSERT_EQ(s.lines.size(), 8u);
    std::uint64_t near = 0;
    for (const OrthoLine& l : s.lines) near += l.depth1 == 0.0f && l.depth2 == 0.0f;
    EXPECT_EQ(near, 4u);
    EXPECT_EQ(s.depth_min, 0.0f);
    EXPECT_EQ(s.depth_max, 2.0f);
}

TEST(OrthoSheet, SharedEdgeOfCoplanarQuadsIsOneDuplicate) {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({2, 0, 0}), d = m.add_vertex({0, 0, 1}),
                        e = m.add_vertex({1, 0, 1}), f = m.add_vertex({2, 0, 1});
    m.add_quad(a, b, e, d);  // facing -y: towards the front viewer
    m.add_quad(b, c, f, e);
    const OrthoSheet s = build_ortho_sheet(m, OrthoView::front, OrthoSetOptions{});
    EXPECT_EQ(s.front, 2u);
    EXPECT_EQ(s.raw_lines, 8u);
    EXPECT_EQ(s.duplicate, 1u);
    ASSERT_EQ(s.lines.size(), 7u);
    // Survivors keep creation order: the first quad's four lines, then the second's three.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.lines[i].face, 0u);
    for (int i = 4; i < 7; ++i) EXPECT_EQ(s.lines[i].face, 1u);
    // The second quad's copy of the shared edge (its last, from e back to b) is the one dropped.
    EXPECT_EQ(s.lines[4].x1, 1.0f);
    EXPECT_EQ(s.lines[4].x2, 2.0f);
}

// The sheet read plainly: faces in id order, front faces' ring edges in ring order, lines
// of no length dropped, then the first line of every quantised key kept.
OrthoSheet plain_sheet(const Mesh& mesh, const OrthoSheet& framed, float tol) {
    OrthoSheet s;
    std::set<std::array<std::int64_t, 6>> seen;
    const auto q = [&](float v) { return std::llround(double(v) / double(tol)); };
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.faces()[f].alive) continue;
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        std::vector<Vec3> points;
        for (const std::uint32_t v : ring) points.push_back(mesh.vertices()[v].position());
        Vec3 n = newell_plane(points.data(), points.size()).normal;
        if (!(dot(n, n) > 0.5f)) n = mesh.faces()[f].normal;
        if (!(dot(n, framed.d) < -1e-6f)) continue;
        bool usable = true;
        for (const std::uint32_t v : ring) usable = usable && mesh.vertices()[v].alive;
        if (!usable) continue;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            ++s.raw_lines;
            const Vec3 a = points[i], b = points[(i + 1) % points.size()];
            const OrthoLine l{dot(a, framed.r), dot(a, framed.u), dot(b, framed.r),
                              dot(b, framed.u), dot(a, framed.d), dot(b, framed.d), f};
            const float dx = l.x2 - l.x1, dy = l.y2 - l.y1;
            if (!(dx * dx + dy * dy > tol * tol)) {
                ++s.degenerate;
                continue;
            }
            std::array<std::int64_t, 6> k{q(l.x1), q(l.y1), q(l.x2), q(l.y2), q(l.depth1), q(l.depth2)};
            if (k[0] > k[2] || (k[0] == k[2] && k[1] > k[3])) {
                std::swap(k[0], k[2]);
                std::swap(k[1], k[3]);
                std::swap(k[4], k[5]);
            }
            if (!seen.insert(k).second) {
                ++s.duplicate;
                continue;
            }
            s.lines.push_back(l);
        }
    }
    return s;
}

// A large wall of quads facing the front viewer, with stray triangles and slivers shorter than
// the tolerance among them: the sheet built in parallel pieces equals the plain reading, line
// for line, on all threads and on one.
TEST(OrthoSheet, ALargeSheetIsThePlainReadingOnAnyThreadCount) {
    Mesh m;
    constexpr std::uint32_t kSide = 230;
    std::vector<std::uint32_t> v((kSide + 1) * (kSide + 1));
    for (std::uint32_t r = 0; r <= kSide; ++r)
        for (std::uint32_t c = 0; c <= kSide; ++c)
            v[r * (kSide + 1) + c] = m.add_vertex({float(c) * 0.1f, 0.0f, float(r) * 0.1f});
    for (std::uint32_t r = 0; r < kSide; ++r) {
        for (std::uint32_t c = 0; c < kSide; ++c) {
            const std::uint32_t a = v[r * (kSide + 1) + c];
            m.add_quad(a, a + 1, a + kSide + 2, a + kSide + 1);
            if ((r * kSide + c) % 97 == 0) {  // a loose triangle with one side of no length
                const std::uint32_t p = m.add_vertex({float(c) * 0.1f, 0.0f, float(r) * 0.1f});
                const std::uint32_t q = m.add_vertex({float(c) * 0.1f + 2e-5f, 0.0f, float(r) * 0.1f});
                const std::uint32_t t = m.add_vertex({float(c) * 0.1f + 0.05f, 0.0f, float(r) * 0.1f + 0.05f});
                m.add_triangle(p, q, t);
            }
        }
    }
    const OrthoSetOptions options;
    const OrthoSheet built = build_ortho_sheet(m, OrthoView::front, options);
    const OrthoSheet plain = plain_sheet(m, built, options.weld_tol);
    const auto expect_plain = [&](const OrthoSheet& s) {
        EXPECT_EQ(s.raw_lines, plain.raw_lines);
        EXPECT_EQ(s.degenerate, plain.degenerate);
        EXPECT_EQ(s.duplicate, plain.duplicate);
        ASSERT_EQ(s.lines.size(), plain.lines.size());
        for (std::size_t i = 0; i < s.lines.size(); ++i) {
            const OrthoLine& x = s.lines[i];
            const OrthoLine& y = plain.lines[i];
            ASSERT_EQ(std::make_tuple(x.x1, x.y1, x.x2, x.y2, x.depth1, x.depth2, x.face),
                      std::make_tuple(y.x1, y.y1, y.x2, y.y2, y.depth1, y.depth2, y.face))
                << "line " << i;
        }
    };
    EXPECT_GT(plain.duplicate, 50000u);
    EXPECT_GT(plain.degenerate, 100u);
    expect_plain(built);
    const ParallelThreadLimit one(1);
    expect_plain(build_ortho_sheet(m, OrthoView::front, options));
}

TEST(OrthoSheet, DeadRingVertexDropsTheFaceButKeepsItsCounts) {
    Mesh m;
    test::add_box(m, {0, 0, 0}, {1, 1, 1});
    // The front face (id 2) loses a corner that other faces share too.
    m.vertices().write(0).alive = 0;
    const OrthoSheet s = build_ortho_sheet(m, OrthoView::front, OrthoSetOptions{});
    EXPECT_EQ(s.faces_considered, 6u);
    EXPECT_EQ(s.front, 1u);
    EXPECT_EQ(s.raw_lines, 0u);
    EXPECT_EQ(s.degenerate, 0u);
    EXPECT_TRUE(s.lines.empty());
    EXPECT_FALSE(s.has_bounds);
}

TEST(OrthoSheet, EdgeOnPanelsVanishUnderStrictCulling) {
    Mesh m;  // a panel in the plane x = 0: edge-on to the front viewer
    m.add_quad(m.add_vertex({0, 0, 0}), m.add_vertex({0, 1, 0}), m.add_vertex({0, 1, 1}),
               m.add_vertex({0, 0, 1}));
    const OrthoSheet culled = build_ortho_sheet(m, OrthoView::front, OrthoSetOptions{});
    EXPECT_EQ(culled.edge_on, 1u);
    EXPECT_TRUE(culled.lines.empty());
    OrthoSetOptions all;
    all.cull_backfaces = false;
    const OrthoSheet drawn = build_ortho_sheet(m, OrthoView::front, all);
    EXPECT_EQ(drawn.raw_lines, 4u);
    EXPECT_EQ(drawn.degenerate, 2u);  // the two edges along d project to points
    EXPECT_EQ(drawn.duplicate, 0u);   // the two vertical edges coincide but lie at two depths
    EXPECT_EQ(drawn.lines.size(), 2u);
}

TEST(OrthoSet, Preconditions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Mesh box = unit_box();
    struct Row {
        float weld_tol;
        float cut_height;
        bool include_plan;
        const char* error;
    };
    const Row rows[] = {{0.0f, 1.2f, true, "weld tolerance must be finite and positive"},
                        {-1e-4f, 1.2f, true, "weld tolerance must be finite and positive"},
                        {nan, 1.2f, true, "weld tolerance must be finite and positive"},
                        {inf, 1.2f, true, "weld tolerance must be finite and positive"},
                        {1e-4f, nan, true, "the plan cut height must be finite"},
                        {1e-4f, inf, true, "the plan cut height must be finite"},
                        {1e-4f, nan, false, ""}};
    for (const Row& row : rows) {
        OrthoSetOptions options;
        options.weld_tol = row.weld_tol;
        options.plan.section_z = row.cut_height;
        options.include_plan = row.include_plan;
        const OrthoSet set = build_ortho_set(box, options);
        EXPECT_EQ(set.ok, row.error[0] == '\0') << row.error;
        EXPECT_EQ(set.error, row.error);
        EXPECT_FALSE(set.has_plan);
        if (!set.ok) {
            EXPECT_EQ(set.source_faces, 0u);
            EXPECT_EQ(set.bounds.max, (Vec3{1, 2, 3}));  // filled before the failing test
            EXPECT_TRUE(set.sheets[0].lines.empty());
        }
    }
    // The sheet alone falls back to 0.0001.
    OrthoSetOptions zero;
    zero.weld_tol = 0.0f;
    EXPECT_EQ(build_ortho_sheet(box, OrthoView::front, zero).lines.size(), 4u);

    const OrthoSet none = build_ortho_set(Mesh{}, OrthoSetOptions{});
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "the mesh has no alive faces");
    EXPECT_TRUE(none.bounds.is_empty());

    Mesh orphan = unit_box();
    for (std::uint32_t v = 0; v < orphan.vertices().size(); ++v) orphan.vertices().write(v).alive = 0;
    const OrthoSet unbounded = build_ortho_set(orphan, OrthoSetOptions{});
    EXPECT_EQ(unbounded.error, "the mesh has no alive vertices to bound");
    EXPECT_EQ(unbounded.bounds, Aabb{});
}

TEST(OrthoSet, NodeOfARotatedGroupIsDrawnOnTheWorldAxes) {
    Document doc;
    auto group = std::make_unique<SceneNode>();
    group->name = "G";
    test::add_box(group->mesh, {0, 0, 0}, {1, 2, 3});
    // A quarter turn about z, then 10 m along x: the box spans x 8..10, y 0..1 in the world.
    group->transform = Mat4::translation({10, 0, 0}) * Mat4::rotation_z(1.5707963267948966f);
    SceneNode* g = group.get();
    doc.root()->children.push_back(std::move(group));
    const OrthoSet set = build_ortho_set_for_node(doc, g, OrthoSetOptions{});
    ASSERT_TRUE(set.ok) << set.error;
    const OrthoSheet& front = set.sheets[0];
    EXPECT_EQ(front.d, (Vec3{0, 1, 0}));
    EXPECT_NEAR(front.min_x, 8.0f, 1e-5f);
    EXPECT_NEAR(front.max_x, 10.0f, 1e-5f);
    EXPECT_NEAR(set.bounds.max.y, 1.0f, 1e-5f);

    SceneNode stranger;
    EXPECT_EQ(build_ortho_set_for_node(doc, &stranger, OrthoSetOptions{}).error,
              "the node is not in this document");
    EXPECT_EQ(build_ortho_set_for_node(doc, nullptr, OrthoSetOptions{}).error,
              "the node is not in this document");
    auto empty = std::make_unique<SceneNode>();
    SceneNode* e = empty.get();
    doc.root()->children.push_back(std::move(empty));
    EXPECT_EQ(build_ortho_set_for_node(doc, e, OrthoSetOptions{}).error,
              "the node contributes no visible geometry");
}

}  // namespace
}  // namespace zelkor
