// Scene gathering: which faces and edges take part, hidden geometry as ghosts, hidden layers,
// mirrored placements, the edit context, inherited materials, curves, coincident boundary
// edges, and selection on the root mesh only.
#include "render/cpu/raycast_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/foundation/parallel.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/record_blocks.h"
#include "render_fixtures.h"

namespace zelkor {
namespace {

const std::vector<std::uint32_t> kNone;

TEST(SceneTriangles, HiddenFacesAndLayers) {
    Mesh m;
    const std::uint32_t shown = test::add_wall(m, 0.0f, 1.0f);
    const std::uint32_t hidden = test::add_wall(m, 1.0f, 1.0f);
    const std::uint32_t layered = test::add_wall(m, 2.0f, 1.0f);
    m.hide_face(hidden);
    m.set_face_layer(layered, 3);
    m.set_layer_visible(3, false);
    RenderTriangleList out;
    mesh_render_triangles(out, m, -1, kNone, false);
    ASSERT_EQ(out.size(), 2u);  // one quad, two triangles
    for (const RenderTriangle& t : out) {
        EXPECT_EQ(t.ghost, 0);
        EXPECT_EQ(t.p0.y, 0.0f);
    }
    out.clear();
    mesh_render_triangles(out, m, -1, kNone, true);
    ASSERT_EQ(out.size(), 4u);  // the hidden face as a ghost; the hidden layer never
    EXPECT_EQ(out[2].ghost, 1);
    EXPECT_EQ(out[2].p0.y, 1.0f);
    (void)shown;
}

TEST(SceneTriangles, SelectionMarksListedAndHighlightedFaces) {
    Mesh m;
    const std::uint32_t a = test::add_wall(m, 0.0f, 1.0f);
    const std::uint32_t b = test::add_wall(m, 1.0f, 1.0f);
    const std::uint32_t c = test::add_wall(m, 2.0f, 1.0f);
    RenderTriangleList out;
    mesh_render_triangles(out, m, static_cast<std::int32_t>(c), {a}, false);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].highlight, 1);
    EXPECT_EQ(out[2].highlight, 0);
    EXPECT_EQ(out[4].highlight, 1);
    (void)b;
}

// Enough faces for several parallel chunks, of three to six corners (so some chunks hold more
// than two triangles a face), some hidden: the list keeps what it held, then every shown face's
// fan in face order, whatever the thread count.
TEST(SceneTriangles, ManyFacesFollowWhatTheListHeldInFaceOrder) {
    Mesh m;
    constexpr std::uint32_t kFaces = 40000;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t i = 0; i < kFaces; ++i) {
        const std::uint32_t n = 3 + i % 4;
        ring.clear();
        for (std::uint32_t k = 0; k < n; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
            ring.push_back(m.add_vertex(
                {static_cast<float>(i) + 0.4f * std::cos(a), 0.0f, 0.4f * std::sin(a)}));
        }
        const std::uint32_t f = *m.add_ngon(ring);
        m.faces().write(f).material = static_cast<std::int32_t>(i);
        if (i % 997 == 5) m.hide_face(f);
    }
    const RenderTriangle held{{-1, -1, -1}, {-2, -1, -1}, {-1, -2, -1}, -7, 0, 0};
    for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
        const ParallelThreadLimit limit(threads);
        RenderTriangleList out{held};
        mesh_render_triangles(out, m, -1, kNone, false);
        ASSERT_EQ(out[0].material, -7);
        std::size_t at = 1;
        for (std::uint32_t i = 0; i < kFaces; ++i) {
            if (i % 997 == 5) continue;
            const Vec3 first = m.vertices()[m.face_vertices(i)[0]].position();
            for (std::uint32_t t = 0; t < 1 + i % 4; ++t, ++at) {
                ASSERT_LT(at, out.size());
                ASSERT_EQ(out[at].material, static_cast<std::int32_t>(i)) << "triangle " << at;
                ASSERT_EQ(out[at].p0, first) << "face " << i;
            }
        }
        EXPECT_EQ(at, out.size());
    }
}

// Whether two points are the same bits (a corner that is not a number compares as itself).
bool same_bits(Vec3 a, Vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every field of two triangles alike, corners to the bit (the padding after the flags is never
// read, so it is not compared).
bool same_triangle_fields(const RenderTriangle& a, const RenderTriangle& b) {
    return same_bits(a.p0, b.p0) && same_bits(a.p1, b.p1) && same_bits(a.p2, b.p2) &&
           a.material == b.material && a.highlight == b.highlight && a.ghost == b.ghost;
}

// A list of a megabyte and more lies in a block of the element-array cache: released, its block
// waits there, and the next list of its size, made over that block as the last list soiled it,
// holds the triangles a list over fresh memory holds.
TEST(SceneTriangles, LargeListsOverReusedBlocksHoldWhatFreshListsHold) {
    Mesh m;
    for (std::uint32_t i = 0; i < 30000; ++i) {
        const float x = static_cast<float>(i % 200);
        const float y = static_cast<float>(i / 200);
        const std::uint32_t a = m.add_vertex({x, y, 0.01f * static_cast<float>(i % 7)});
        const std::uint32_t b = m.add_vertex({x + 1, y, 0.0f});
        const std::uint32_t c = m.add_vertex({x + 1, y + 1, 0.02f});
        const std::uint32_t d = m.add_vertex({x, y + 1, 0.0f});
        ASSERT_TRUE(m.add_ngon({a, b, c, d}).has_value());
    }
    const std::uint64_t saved = record_block_budget();
    trim_record_blocks(0);
    set_record_block_budget(std::uint64_t(64) << 20);
    std::vector<RenderTriangle> want;
    {
        RenderTriangleList fresh;
        mesh_render_triangles(fresh, m, -1, kNone, false);
        ASSERT_GE(fresh.size() * sizeof(RenderTriangle), std::size_t(1) << 20);
        want.assign(fresh.begin(), fresh.end());
        std::memset(static_cast<void*>(fresh.data()), 0xA5, fresh.size() * sizeof(RenderTriangle));
        EXPECT_EQ(cached_record_block_bytes(), 0u);
    }
    EXPECT_GE(cached_record_block_bytes(), want.size() * sizeof(RenderTriangle))
        << "the released list's block waits in the cache";
    for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
        const ParallelThreadLimit limit(threads);
        RenderTriangleList reused;
        mesh_render_triangles(reused, m, -1, kNone, false);
        EXPECT_EQ(cached_record_block_bytes(), 0u) << "the list took the cached block";
        ASSERT_EQ(reused.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
            ASSERT_TRUE(same_triangle_fields(reused[k], want[k]))
                << "triangle " << k << ", " << threads << " threads";
        }
        std::memset(static_cast<void*>(reused.data()), 0x5A, want.size() * sizeof(RenderTriangle));
    }
    trim_record_blocks(0);
    set_record_block_budget(saved);
}

// The list of M's shown faces after HELD, on one thread and on eight, is WANT triangle for
// triangle (corners to the bit and material; none marked, none a ghost).
void expect_listed_on_1_and_8_threads(const Mesh& m, const RenderTriangle& held,
                                      const RenderTriangleList& want) {
    for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
        const ParallelThreadLimit limit(threads);
        RenderTriangleList out{held};
        mesh_render_triangles(out, m, -1, kNone, false);
        ASSERT_EQ(out.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
            ASSERT_EQ(out[k].material, want[k].material) << "triangle " << k;
            ASSERT_TRUE(same_bits(out[k].p0, want[k].p0) && same_bits(out[k].p1, want[k].p1) &&
                        same_bits(out[k].p2, want[k].p2))
                << "triangle " << k;
            ASSERT_EQ(out[k].ghost, 0);
            ASSERT_EQ(out[k].highlight, 0);
        }
    }
}

// Faces that give fewer triangles than their corners suggest (quads crossing themselves),
// faces with fewer than three corners' worth of ring, concave and convex rings of four to six
// corners, across several chunks:
// the list is each shown face's own triangulation, in face order, with nothing left between.
TEST(SceneTriangles, FacesOfFewerTrianglesKeepTheListDense) {
    Mesh m;
    constexpr std::uint32_t kFaces = 50000;
    for (std::uint32_t i = 0; i < kFaces; ++i) {
        const float x = static_cast<float>(i);
        std::vector<Vec3> ring;
        switch (i % 6) {
            case 0:
                ring = {{x, 0, 0}, {x + 0.5f, 0, 0}, {x, 0, 0.5f}};
                break;
            case 1:  // crosses itself
                ring = {{x, 0, 0}, {x + 0.8f, 0, 0.6f}, {x + 0.8f, 0, 0}, {x, 0, 0.3f}};
                break;
            case 2:  // concave
                ring = {{x, 0, 0}, {x + 0.8f, 0, 0}, {x + 0.2f, 0, 0.2f}, {x, 0, 0.8f}};
                break;
            case 3:  // convex, six corners
                ring = {{x, 0, 0},           {x + 0.4f, 0, 0},    {x + 0.6f, 0, 0.2f},
                        {x + 0.6f, 0, 0.5f}, {x + 0.3f, 0, 0.7f}, {x - 0.1f, 0, 0.3f}};
                break;
            case 4:  // concave, five corners
                ring = {{x, 0, 0},           {x + 0.8f, 0, 0},    {x + 0.8f, 0, 0.8f},
                        {x + 0.4f, 0, 0.3f}, {x, 0, 0.8f}};
                break;
            default:
                ring = {{x, 0, 0}, {x + 0.5f, 0, 0}, {x + 0.5f, 0, 0.5f}, {x, 0, 0.5f}};
        }
        std::vector<std::uint32_t> ids;
        for (const Vec3& p : ring) ids.push_back(m.add_vertex(p));
        const std::uint32_t f = *m.add_ngon(ids);
        m.faces().write(f).material = static_cast<std::int32_t>(i);
        if (i % 1001 == 7) m.hide_face(f);
    }
    const RenderTriangle held{{-1, -1, -1}, {-2, -1, -1}, {-1, -2, -1}, -7, 0, 0};
    RenderTriangleList want{held};
    std::vector<Vec3> corners;
    std::vector<TriangleIndices> tris;
    std::size_t fewer = 0;
    for (std::uint32_t i = 0; i < kFaces; ++i) {
        if (i % 1001 == 7) continue;
        corners.clear();
        for (const std::uint32_t v : m.face_vertices(i))
            corners.push_back(m.vertices()[v].position());
        triangulate_ring(corners, tris);
        if (tris.empty()) tris = fan_triangles(corners.size());
        if (tris.size() + 2 < corners.size()) ++fewer;
        for (const TriangleIndices& t : tris)
            want.push_back(
                {corners[t.a], corners[t.b], corners[t.c], static_cast<std::int32_t>(i), 0, 0});
    }
    ASSERT_GT(fewer, 1000u) << want.size();
    expect_listed_on_1_and_8_threads(m, held, want);
}

// The list a plain loop gives: every shown face's ring as Mesh::face_vertices reads it (a ring
// of under three corners, or naming a vertex that is not there, draws nothing), triangulated
// by triangulate_ring or fanned, after HELD.
RenderTriangleList listed_face_by_face(const Mesh& m, const RenderTriangle& held) {
    RenderTriangleList want{held};
    std::vector<Vec3> corners;
    std::vector<TriangleIndices> tris;
    for (std::uint32_t i = 0; i < m.faces().size(); ++i) {
        const Face& f = m.faces()[i];
        if (!f.alive || !f.visible || !m.is_layer_visible(f.layer)) continue;
        const std::vector<std::uint32_t> ring = m.face_vertices(i);
        if (ring.size() < 3) continue;
        if (std::any_of(ring.begin(), ring.end(),
                        [&](std::uint32_t v) { return v >= m.vertices().size(); })) {
            continue;
        }
        corners.clear();
        for (const std::uint32_t v : ring) corners.push_back(m.vertices()[v].position());
        triangulate_ring(corners, tris);
        if (tris.empty()) tris = fan_triangles(corners.size());
        for (const TriangleIndices& t : tris)
            want.push_back({corners[t.a], corners[t.b], corners[t.c], f.material, 0, 0});
    }
    return want;
}

// Rings damaged in every way a walk can meet, between whole faces, across several chunks:
// each face gives what its ring read by the mesh gives, so a damaged face draws only what is
// left of its ring, or nothing, and never makes the list longer or shorter.
TEST(SceneTriangles, DamagedRingsDrawWhatTheMeshReadsOfThem) {
    Mesh m;
    constexpr std::uint32_t kFaces = 36000;
    for (std::uint32_t i = 0; i < kFaces; ++i) {
        const float x = static_cast<float>(i);
        std::vector<std::uint32_t> ids;
        for (const Vec3& p : std::vector<Vec3>{{x, 0, 0},
                                               {x + 0.5f, 0, 0},
                                               {x + 0.6f, 0, 0.4f},
                                               {x + 0.3f, 0, 0.7f},
                                               {x - 0.1f, 0, 0.4f}}) {
            ids.push_back(m.add_vertex(p));
        }
        ids.resize(3 + i % 3);
        const std::uint32_t f = *m.add_ngon(ids);
        m.faces().write(f).material = static_cast<std::int32_t>(i);
    }
    const std::uint64_t hc = m.half_edges().size();
    // The half-edge K steps along face F's ring.
    const auto step = [&](std::uint32_t f, int k) {
        std::uint32_t h = m.faces()[f].first_half_edge;
        while (k-- > 0) h = m.half_edges()[h].next;
        return h;
    };
    // Every seventh face damaged; a ring that never closes is walked for the whole half-edge
    // count, so only a few of those (in the first and the last chunk).
    std::size_t damaged = 0;
    for (std::uint32_t f = 0; f < kFaces; f += 7, ++damaged) {
        const std::uint32_t n = 3 + f % 3;
        const bool few = damaged < 14 || f + 100 > kFaces;
        switch (damaged % (few ? 7 : 5)) {
            case 0:  // the ring ends after three corners (of a quad or pentagon: a triangle)
                m.half_edges().write(step(f, 2)).next = static_cast<std::uint32_t>(hc + 5);
                break;
            case 1:  // the ring ends after two corners: no face
                m.half_edges().write(step(f, 1)).next = kNoId;
                break;
            case 2:  // a corner names a vertex that is not there
                m.half_edges().write(step(f, n - 1)).vertex =
                    static_cast<std::uint32_t>(m.vertices().size() + f);
                break;
            case 3:  // the first half-edge is dead
                m.half_edges().write(step(f, 0)).alive = 0;
                break;
            case 4:  // the first half-edge is not there
                m.faces().write(f).first_half_edge = static_cast<std::uint32_t>(hc + f);
                break;
            case 5:  // the ring turns back before its start and never closes
                m.half_edges().write(step(f, 2)).next = step(f, 1);
                break;
            default:  // the ring runs on into the next face's ring and never closes
                m.half_edges().write(step(f, n - 1)).next = step(f + 1, 0);
        }
    }
    const RenderTriangle held{{-1, -1, -1}, {-2, -1, -1}, {-1, -2, -1}, -7, 0, 0};
    const RenderTriangleList want = listed_face_by_face(m, held);
    ASSERT_GT(want.size(), std::size_t{kFaces});
    expect_listed_on_1_and_8_threads(m, held, want);
}

// Loose triangles across several chunks: plain ones of both windings and in each axis plane,
// slivers on either side of the convexity test's tolerance, triangles with corners in line
// and a corner that is not a number, some hidden. Each draws what triangulate_ring makes of
// its ring, so a triangle that fails the test is not drawn as its own corners unless the
// triangulation says so.
TEST(SceneTriangles, LooseTrianglesDrawWhatTheirRingsTriangulateTo) {
    Mesh m;
    constexpr std::uint32_t kFaces = 42000;
    std::uint32_t seed = 99;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (std::uint32_t i = 0; i < kFaces; ++i) {
        const float x = static_cast<float>(i);
        Vec3 p[3] = {{x, next(), next()}, {x + 0.5f, next(), next()}, {x, next(), 1.0f + next()}};
        switch (i % 8) {
            case 1:  // clockwise
                std::swap(p[1], p[2]);
                break;
            case 2:  // a sliver above the tolerance
                p[2] = Vec3{x + 0.25f, 0.0f, 0.0f} + Vec3{0, 0, 1} * (4e-12f * (1.0f + x));
                p[0] = {x, 0, 0};
                p[1] = {x + 0.5f, 0, 0};
                break;
            case 3:  // a sliver below it
                p[0] = {x, 0, 0};
                p[1] = {x + 0.5f, 0, 0};
                p[2] = {x + 0.25f, 0, 1e-13f * next()};
                break;
            case 4:  // corners in line
                p[1] = p[0] + (p[2] - p[0]) * 0.5f;
                break;
            case 5:  // a corner that is not a number
                p[i % 3].y = std::numeric_limits<float>::quiet_NaN();
                break;
            case 6:  // in an axis plane
                p[0].x = p[1].x = p[2].x = x;
                break;
            default:
                break;
        }
        std::vector<std::uint32_t> ids;
        for (const Vec3& q : p) ids.push_back(m.add_vertex(q));
        const std::optional<std::uint32_t> f = m.add_ngon(ids);
        if (!f) continue;
        m.faces().write(*f).material = static_cast<std::int32_t>(i);
        if (i % 1003 == 9) m.hide_face(*f);
    }
    std::size_t failing = 0;
    std::vector<Vec3> corners;
    for (std::uint32_t i = 0; i < m.faces().size(); ++i) {
        corners.clear();
        for (const std::uint32_t v : m.face_vertices(i)) corners.push_back(m.vertices()[v].position());
        if (!is_convex_ring_3d(corners)) ++failing;
    }
    ASSERT_GT(failing, 10000u) << m.faces().size();
    const RenderTriangle held{{-1, -1, -1}, {-2, -1, -1}, {-1, -2, -1}, -7, 0, 0};
    expect_listed_on_1_and_8_threads(m, held, listed_face_by_face(m, held));
}

// A triangle drawn straight from its corners is marked and drawn as a ghost as any face is.
TEST(SceneTriangles, TrianglesAreMarkedAndGhostedAsFaces) {
    Mesh m;
    std::vector<std::uint32_t> faces;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const float x = static_cast<float>(i);
        faces.push_back(*m.add_triangle(m.add_vertex({x, 0, 0}), m.add_vertex({x + 0.5f, 0, 0}),
                                        m.add_vertex({x, 0, 0.5f})));
    }
    m.hide_face(faces[3]);
    RenderTriangleList out;
    mesh_render_triangles(out, m, static_cast<std::int32_t>(faces[2]), {faces[0]}, true);
    ASSERT_EQ(out.size(), 4u);
    const std::uint8_t highlight[] = {1, 0, 1, 0};
    const std::uint8_t ghost[] = {0, 0, 0, 1};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(out[k].highlight, highlight[k]) << k;
        EXPECT_EQ(out[k].ghost, ghost[k]) << k;
        EXPECT_EQ(out[k].p0.x, static_cast<float>(k));
    }
}

TEST(SceneTriangles, MirroredPlacementKeepsTheFrontSide) {
    RenderTriangle t{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0, 0};  // front faces +z
    const Mat4 mirror = Mat4::scale({1.0f, 1.0f, -1.0f});
    ASSERT_LT(mirror.det3(), 0.0f);
    transform_render_triangle(t, mirror, true);
    // Seen from the mirrored side (-z), the triangle is still front-facing: normal -z.
    const Vec3 n = normalize(cross(t.p1 - t.p0, t.p2 - t.p0));
    EXPECT_EQ(n, Vec3(0, 0, -1));
}

TEST(SceneTriangles, EditContextInheritedMaterialAndRootOnlySelection) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 1.0f, 0);
    SceneNode* group = doc.create_group(doc.root(), "G");
    const std::uint32_t gf = test::add_wall(group->mesh, 2.0f, 1.0f, 0);
    test::add_wall(group->mesh, 3.0f, 1.0f, 4);
    group->material = 7;
    std::vector<VisibleMesh> visible;
    doc.collect_visible_meshes(visible);
    RenderTriangleList out;
    // Selecting face 0 marks the root's face 0, not the group's face with the same id.
    scene_render_triangles(out, visible, doc.root(), -1, {gf}, doc, nullptr, false);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].highlight, 1);
    EXPECT_EQ(out[2].highlight, 0);
    EXPECT_EQ(out[2].material, 7);  // inherited by a material-0 face
    EXPECT_EQ(out[4].material, 4);  // its own material stays
    out.clear();
    scene_render_triangles(out, visible, doc.root(), -1, kNone, doc, group, false);
    EXPECT_EQ(out[0].highlight, 3);  // the root mesh lies outside the open group
    EXPECT_EQ(out[2].highlight, 0);
    out.clear();
    scene_render_triangles(out, visible, doc.root(), -1, kNone, doc, doc.root(), false);
    EXPECT_EQ(out[0].highlight, 0);
    EXPECT_EQ(out[2].highlight, 0);  // below the root: inside
}

TEST(SceneEdges, FreeLinesCurvesAndHiddenEdges) {
    Mesh m;
    const std::uint32_t f = test::add_wall(m, 0.0f, 1.0f);
    const std::uint32_t a = m.add_vertex({5, 5, 5});
    const std::uint32_t b = m.add_vertex({6, 5, 5});
    m.make_edge(m.append_half_edge(), m.append_half_edge());  // a lone edge with no vertex
    (void)a;
    (void)b;
    std::vector<RenderEdge> edges;
    mesh_render_edges(edges, m);
    EXPECT_EQ(edges.size(), 4u);  // the quad's sides only
    for (const RenderEdge& e : edges) {
        EXPECT_TRUE(e.has_a != e.has_b);  // one face each (an island)
    }
    m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    m.add_curve({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
    std::vector<RenderEdge> curves;
    append_curve_segments(m, curves);
    EXPECT_EQ(curves.size(), 1u + 3u);
    EXPECT_FALSE(curves[0].has_a || curves[0].has_b);
    // Hiding the face moves its edges to the hidden list.
    m.hide_face(f);
    std::vector<RenderEdge> shown;
    std::vector<RenderEdge> hidden;
    mesh_render_edges(shown, m, &hidden);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(hidden.size(), 4u);
}

TEST(SceneEdges, CoincidentBoundaryEdgesPairTheirNormals) {
    Mesh m;
    // Two coplanar unlinked quads side by side; the shared side's end points differ by less
    // than the pairing step of 0.0001.
    test::add_quad_face(m, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1});
    test::add_quad_face(m, {1.00004f, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1.00004f, 0, 1});
    std::vector<RenderEdge> edges;
    mesh_render_edges(edges, m);
    ASSERT_EQ(edges.size(), 8u);
    int paired = 0;
    for (const RenderEdge& e : edges) {
        if (e.has_a && e.has_b) {
            ++paired;
            EXPECT_NEAR(e.p0.x, 1.0f, 1e-4f);
            EXPECT_EQ(e.normal_a, e.normal_b);
        }
    }
    EXPECT_EQ(paired, 2);
}

TEST(SceneEdges, OutsideTheEditContextEdgesAreFaded) {
    Document doc;
    test::add_wall(doc.model_mesh(), 0.0f, 1.0f);
    SceneNode* group = doc.create_group(doc.root(), "G");
    test::add_wall(group->mesh, 2.0f, 1.0f);
    group->transform = Mat4::translation({10, 0, 0});
    std::vector<VisibleMesh> visible;
    doc.collect_visible_meshes(visible);
    std::vector<RenderEdge> edges;
    std::vector<LineSegment> faded;
    scene_render_edges(edges, visible, doc, group, faded, nullptr);
    EXPECT_EQ(edges.size(), 4u);
    EXPECT_EQ(faded.size(), 4u);
    for (const RenderEdge& e : edges) EXPECT_GE(e.p0.x, 8.0f);  // placed by the group
}

TEST(FaceOutline, SegmentsSkipSoftSidesAndBadIds) {
    Mesh m;
    const std::uint32_t f = test::add_wall(m, 0.0f, 1.0f);
    std::vector<LineSegment> out;
    face_outline_segments(out, m, -1);
    face_outline_segments(out, m, 99);
    EXPECT_TRUE(out.empty());
    face_outline_segments(out, m, static_cast<std::int32_t>(f));
    EXPECT_EQ(out.size(), 4u);
    const std::vector<std::uint32_t> hes = m.face_half_edges(f);
    m.set_edge_soft(m.half_edges()[hes[0]].edge, 1);
    out.clear();
    face_outline_segments(out, m, static_cast<std::int32_t>(f));
    EXPECT_EQ(out.size(), 3u);
}

}  // namespace
}  // namespace zelkor
