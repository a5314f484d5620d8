// Arc re-division and edge collapse replace only the faces they change. Each case runs the
// edit and, on a copy, the plain whole-face-set rebuild from every face's record; the two
// meshes must agree in canonical form: the same vertex records, the same faces (ring from the
// first corner, attributes, corner UVs, cached normal) in the same order, and the same edges
// (end pair, flags and the faces on each side). The numbers of faces, edges and half-edges
// are free: a whole rebuild counts them from 0 again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "core/edit/curve_resample.h"
#include "core/edit/local_topology.h"
#include "core/mesh/curve_measure.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "tests/core/mesh/mesh_compare.h"
#include "tests/core/mesh/query_fixtures.h"
#include "tests/support/box_mesh.h"

namespace zelkor {
namespace {

using query_fixtures::edge_between;
using testing_fixtures::same_records;

constexpr float kRebuildPi = 3.1415927f;

std::uint32_t bits(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Every alive half-edge is linked both ways with its twin and its ring neighbours, and a
// face's sides name the face.
void expect_links_hold(const Mesh& m, const std::string& what) {
    const auto& hes = m.half_edges();
    for (std::uint32_t h = 0; h < hes.size(); ++h) {
        if (!hes[h].alive) continue;
        const HalfEdge& he = hes[h];
        ASSERT_LT(he.twin, hes.size()) << what;
        EXPECT_TRUE(hes[he.twin].alive) << what;
        EXPECT_EQ(hes[he.twin].twin, h) << what;
        ASSERT_LT(he.edge, m.edges().size()) << what;
        EXPECT_TRUE(m.edges()[he.edge].alive) << what << " half-edge " << h;
        if (he.face == kNoId) continue;
        ASSERT_LT(he.next, hes.size()) << what;
        EXPECT_EQ(hes[he.next].prev, h) << what;
        EXPECT_EQ(hes[he.next].face, he.face) << what;
        EXPECT_EQ(hes[he.twin].vertex, hes[he.next].vertex) << what;
        EXPECT_TRUE(m.faces()[he.face].alive) << what;
    }
}

using Tokens = std::vector<std::uint64_t>;

// A face as its ring from the first corner and everything a record carries.
Tokens face_tokens(const Mesh& m, std::uint32_t f) {
    const Face& face = m.faces()[f];
    Tokens t;
    for (std::uint32_t h : m.face_half_edges(f)) {
        const std::uint64_t uv =
            h < m.corner_uvs().size() && m.corner_uvs()[h].valid
                ? (std::uint64_t(bits(m.corner_uvs()[h].u)) << 32) | bits(m.corner_uvs()[h].v)
                : ~std::uint64_t{0};
        t.push_back(m.half_edges()[h].vertex);
        t.push_back(uv);
    }
    t.push_back(~std::uint64_t{0} - 1);  // end of ring
    for (const float c : {face.normal.x, face.normal.y, face.normal.z}) t.push_back(bits(c));
    t.push_back(std::uint32_t(face.material));
    t.push_back(std::uint32_t(face.layer));
    t.push_back(face.visible);
    t.push_back(std::uint32_t(face.extras.back_material));
    t.push_back(face.extras.casts_shadows);
    t.push_back(face.extras.receives_shadows);
    return t;
}

struct Canonical {
    std::vector<Tokens> faces;  // alive faces in id order
    std::vector<Tokens> edges;  // sorted: end pair, flags, then the sides' face numbers
};

Canonical canonical(const Mesh& m) {
    Canonical c;
    std::map<std::uint32_t, std::uint64_t> number;  // face id -> place among the alive faces
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        if (!m.faces()[f].alive) continue;
        number[f] = c.faces.size();
        c.faces.push_back(face_tokens(m, f));
    }
    const auto face_number = [&](std::uint32_t f) -> std::uint64_t {
        const auto it = number.find(f);
        return it == number.end() ? ~std::uint64_t{0} : it->second;
    };
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        const Edge& edge = m.edges()[e];
        if (!edge.alive) continue;
        std::uint32_t a = kNoId, b = kNoId;
        EXPECT_TRUE(m.edge_endpoints(e, a, b));
        const HalfEdge& h = m.half_edges()[edge.half_edge];
        std::uint64_t sides[2] = {face_number(h.face), face_number(m.half_edges()[h.twin].face)};
        if (sides[0] > sides[1]) std::swap(sides[0], sides[1]);
        c.edges.push_back({std::min(a, b), std::max(a, b), edge.soft, edge.visible, edge.seam,
                           sides[0], sides[1]});
    }
    std::sort(c.edges.begin(), c.edges.end());
    return c;
}

void expect_same_canonical(const Mesh& local, const Mesh& whole, const std::string& what) {
    expect_links_hold(local, what + " (local)");
    expect_links_hold(whole, what + " (whole)");
    EXPECT_TRUE(same_records(local.vertices(), whole.vertices())) << what;
    const Canonical a = canonical(local);
    const Canonical b = canonical(whole);
    EXPECT_EQ(a.faces.size(), b.faces.size()) << what;
    EXPECT_EQ(a.faces, b.faces) << what;
    EXPECT_EQ(a.edges.size(), b.edges.size()) << what;
    EXPECT_EQ(a.edges, b.edges) << what;
    EXPECT_EQ(local.naked_edge_count(), whole.naked_edge_count()) << what;
}

// ---------------- the whole rebuilds the edits are checked against ----------------

// Every face's record, the kept vertex in the removed one's place, rings that fall below
// three distinct corners dropped, the whole face set rebuilt; then the kept vertex moves, the
// removed one is retired, and every cached normal is taken again.
void collapse_by_whole_rebuild(Mesh& m, const CollapseResult& done) {
    const std::uint32_t u = done.kept_vertex;
    const std::uint32_t v = done.removed_vertex;
    std::vector<FaceRecord> kept;
    for (FaceRecord& rec : m.face_records()) {
        std::replace(rec.ring.begin(), rec.ring.end(), v, u);
        rec.edges.clear();
        if (clean_ring(rec.ring)) kept.push_back(std::move(rec));
    }
    m.rebuild_faces(kept);
    m.vertices().write(u).set_position(done.new_position);
    m.vertices().write(v).alive = 0;
    m.update_all_face_normals();
}

// Every face's record; a ring that runs along the whole old arc (by position) gets the new
// inner points, added as vertices in order, in place of the old inner ones; the whole face
// set is rebuilt.
void arc_by_whole_rebuild(Mesh& m, const std::vector<Vec3>& old_points,
                          const std::vector<Vec3>& new_points) {
    const std::size_t k = old_points.size() - 1;
    const auto point_of = [&](std::uint32_t vertex) -> std::int64_t {
        for (std::size_t i = 0; i <= k; ++i) {
            if (distance(m.vertices()[vertex].position(), old_points[i]) < 1e-4f) return i;
        }
        return -1;
    };
    std::vector<std::uint32_t> inner;
    for (std::size_t i = 1; i + 1 < new_points.size(); ++i) {
        inner.push_back(m.add_vertex(new_points[i]));
    }
    std::vector<FaceRecord> records = m.face_records();
    for (FaceRecord& rec : records) {
        const std::size_t n = rec.ring.size();
        for (std::size_t p = 0; p < n; ++p) {
            const std::int64_t at = point_of(rec.ring[p]);
            if (at != 0 && at != std::int64_t(k)) continue;
            const bool forward = at == 0;
            bool follows = k + 1 <= n;
            for (std::size_t i = 0; i <= k && follows; ++i) {
                follows = point_of(rec.ring[(p + i) % n]) ==
                          (forward ? std::int64_t(i) : std::int64_t(k - i));
            }
            if (!follows) continue;
            std::vector<std::uint32_t> ring{rec.ring[p]};
            if (forward) {
                ring.insert(ring.end(), inner.begin(), inner.end());
            } else {
                ring.insert(ring.end(), inner.rbegin(), inner.rend());
            }
            for (std::size_t i = k; i < n; ++i) ring.push_back(rec.ring[(p + i) % n]);
            rec.ring = ring;
            rec.edges.clear();
            break;
        }
    }
    ASSERT_EQ(m.rebuild_faces(records), records.size());
}

// ---------------- fixtures ----------------

std::vector<Vec3> arc_points_around(Vec3 centre, float radius, float from, float to, int n) {
    std::vector<Vec3> pts;
    for (int i = 0; i <= n; ++i) {
        const float a = from + (to - from) * float(i) / float(n);
        pts.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z});
    }
    return pts;
}

std::vector<std::uint32_t> add_all(Mesh& m, const std::vector<Vec3>& pts) {
    std::vector<std::uint32_t> ids;
    for (const Vec3& p : pts) ids.push_back(m.add_vertex(p));
    return ids;
}

// A 6 x 6 grid of unit quads at z = 0 with a soft edge, a hidden edge, a textured face, a
// face of another material and extras, and a hidden face, so every attribute has to travel.
Mesh dressed_grid(bool triangles) {
    Mesh m;
    constexpr int kSide = 6;
    std::vector<std::uint32_t> v;
    for (int y = 0; y <= kSide; ++y) {
        for (int x = 0; x <= kSide; ++x) v.push_back(m.add_vertex({float(x), float(y), 0}));
    }
    const auto at = [&](int x, int y) { return v[y * (kSide + 1) + x]; };
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (triangles) {
                m.add_triangle(at(x, y), at(x + 1, y), at(x + 1, y + 1));
                m.add_triangle(at(x, y), at(x + 1, y + 1), at(x, y + 1));
            } else {
                m.add_quad(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1));
            }
        }
    }
    m.link_shared_edges();
    m.set_edge_soft(edge_between(m, at(2, 2), at(3, 2)), 1);
    m.set_edge_visible(edge_between(m, at(2, 3), at(3, 3)), 0);
    const std::uint32_t textured = triangles ? 2 * (2 * kSide + 2) : 2 * kSide + 2;
    const std::uint64_t corners = m.face_vertices(textured).size();
    std::vector<Uv> uvs{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    uvs.resize(corners);
    EXPECT_TRUE(m.set_face_uvs(textured, uvs));
    const std::uint32_t dressed = textured + 1;
    m.set_face_material(dressed, 3);
    FaceExtras extras;
    extras.back_material = 4;
    extras.casts_shadows = 0;
    m.set_face_extras(dressed, extras);
    m.hide_face(triangles ? 2 * (3 * kSide + 3) : 3 * kSide + 3);
    return m;
}

// ---------------- collapse ----------------

TEST(LocalRebuild, CollapseMatchesTheWholeRebuild) {
    struct Case {
        const char* what;
        Mesh mesh;
        Vec3 a, b;  // the edge's ends by position
        CollapseTarget target;
        std::uint64_t dropped;
    };
    const auto closed_box = [] {
        Mesh m;
        const auto v = add_all(m, {{0, 0, 0},
                                   {2, 0, 0},
                                   {2, 2, 0},
                                   {0, 2, 0},
                                   {0, 0, 2},
                                   {2, 0, 2},
                                   {2, 2, 2},
                                   {0, 2, 2}});
        m.add_quad(v[0], v[3], v[2], v[1]);
        m.add_quad(v[4], v[5], v[6], v[7]);
        m.add_quad(v[0], v[1], v[5], v[4]);
        m.add_quad(v[1], v[2], v[6], v[5]);
        m.add_quad(v[2], v[3], v[7], v[6]);
        m.add_quad(v[3], v[0], v[4], v[7]);
        m.link_shared_edges();
        return m;
    };
    std::vector<Case> cases;
    cases.push_back({"interior edge of triangles, midpoint",
                     dressed_grid(true),
                     {2, 2, 0},
                     {3, 3, 0},
                     CollapseTarget::kMidpoint,
                     2});
    cases.push_back({"interior edge next to the soft and hidden edges",
                     dressed_grid(true),
                     {2, 2, 0},
                     {2, 3, 0},
                     CollapseTarget::kSecond,
                     2});
    cases.push_back({"interior edge of quads: two quads become triangles",
                     dressed_grid(false),
                     {3, 3, 0},
                     {4, 3, 0},
                     CollapseTarget::kFirst,
                     0});
    cases.push_back({"boundary edge of triangles",
                     dressed_grid(true),
                     {3, 0, 0},
                     {4, 0, 0},
                     CollapseTarget::kMidpoint,
                     1});
    cases.push_back({"boundary edge of quads",
                     dressed_grid(false),
                     {0, 2, 0},
                     {0, 3, 0},
                     CollapseTarget::kMidpoint,
                     0});
    cases.push_back({"edge of the textured face",
                     dressed_grid(false),
                     {2, 2, 0},
                     {3, 2, 0},
                     CollapseTarget::kMidpoint,
                     0});
    cases.push_back(
        {"edge of a closed box", closed_box(), {0, 0, 0}, {2, 0, 0}, CollapseTarget::kMidpoint, 0});
    // The removed vertex is a corner of the hidden face and the face with extras.
    cases.push_back({"corner of the dressed faces",
                     dressed_grid(true),
                     {3, 3, 0},
                     {4, 4, 0},
                     CollapseTarget::kSecond,
                     2});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh& m = c.mesh;
        std::uint32_t a = kNoId, b = kNoId;
        for (std::uint32_t x = 0; x < m.vertices().size(); ++x) {
            if (m.vertices()[x].position() == c.a) a = x;
            if (m.vertices()[x].position() == c.b) b = x;
        }
        Mesh whole = m;
        const CollapseResult r = collapse_edge(m, edge_between(m, a, b), c.target);
        ASSERT_EQ(r.kind, CollapseFailure::kOk) << collapse_failure_name(r.kind);
        EXPECT_EQ(r.faces_dropped, c.dropped);
        collapse_by_whole_rebuild(whole, r);
        EXPECT_EQ(m.count_alive_faces(), whole.count_alive_faces());
        expect_same_canonical(m, whole, c.what);
    }
}

TEST(LocalRebuild, CollapseKeepsFarFacesAndTheirIds) {
    Mesh m = dressed_grid(true);
    const Mesh before = m;
    const std::uint32_t a = 3 * 7 + 3, b = 4 * 7 + 4;
    ASSERT_EQ(collapse_edge(m, edge_between(m, a, b), CollapseTarget::kMidpoint).kind,
              CollapseFailure::kOk);
    // A face away from both ends keeps its id, ring and record.
    for (std::uint32_t f = 0; f < before.faces().size(); ++f) {
        const std::vector<std::uint32_t> ring = before.face_vertices(f);
        if (std::find(ring.begin(), ring.end(), a) != ring.end() ||
            std::find(ring.begin(), ring.end(), b) != ring.end()) {
            continue;
        }
        ASSERT_TRUE(m.faces()[f].alive) << f;
        EXPECT_EQ(m.face_vertices(f), ring) << f;
        EXPECT_EQ(std::memcmp(&m.faces()[f], &before.faces()[f], sizeof(Face)), 0) << f;
    }
}

// A loose chain: the ring of a face erased at once.
void add_loose_ring(Mesh& m, const std::vector<std::uint32_t>& ring) {
    const std::optional<std::uint32_t> f = m.add_ngon(ring);
    ASSERT_TRUE(f.has_value());
    ASSERT_TRUE(m.erase_face(*f));
}

std::uint64_t edges_joining(const Mesh& m, std::uint32_t a, std::uint32_t b) {
    std::uint64_t n = 0;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t x = kNoId, y = kNoId;
        if (!m.edges()[e].alive || !m.edge_endpoints(e, x, y)) continue;
        if (std::min(x, y) == std::min(a, b) && std::max(x, y) == std::max(a, b)) ++n;
    }
    return n;
}

// A whole rebuild keeps only edges that bound a face; an edit of a few faces must not lose a
// loose line elsewhere, and a loose line at the removed vertex follows it to the kept one
// unless it would join the kept vertex to itself or double a line it already has.
TEST(LocalRebuild, CollapseKeepsLooseLines) {
    Mesh m = dressed_grid(true);
    // A border edge: its one face has w opposite it.
    const std::uint32_t u = 3, v = 4, w = 7 + 4;
    const std::vector<std::uint32_t> far = add_all(m, {{10, 10, 0}, {11, 10, 0}, {10, 11, 0}});
    add_loose_ring(m, far);
    const std::vector<std::uint32_t> tail = add_all(m, {{4, 0, 5}, {4, -1, 5}});
    add_loose_ring(m, {v, tail[0], tail[1]});
    add_loose_ring(m, {u, w, v});  // loose doubles of the three sides of a face on the edge
    const CollapseResult r = collapse_edge(m, edge_between(m, u, v), CollapseTarget::kMidpoint);
    ASSERT_EQ(r.kind, CollapseFailure::kOk) << collapse_failure_name(r.kind);
    expect_links_hold(m, "after the collapse");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(edges_joining(m, far[i], far[(i + 1) % 3]), 1u);
    EXPECT_EQ(edges_joining(m, u, tail[0]), 1u);
    EXPECT_EQ(edges_joining(m, tail[0], tail[1]), 1u);
    EXPECT_EQ(edges_joining(m, tail[1], u), 1u);
    EXPECT_EQ(edges_joining(m, u, u), 0u);
    EXPECT_EQ(edges_joining(m, u, w), 2u);  // the face side and the loose double it had
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        if (!m.edges()[e].alive || !m.edge_endpoints(e, a, b)) continue;
        EXPECT_NE(a, v);
        EXPECT_NE(b, v);
    }
}

TEST(LocalRebuild, CollapseLeavesEveryNormalTrue) {
    Mesh m = dressed_grid(true);
    // Lift the middle so the faces around the kept vertex tilt when it moves.
    m.vertices().write(3 * 7 + 3).set_position({3, 3, 1});
    m.update_all_face_normals();
    ASSERT_EQ(collapse_edge(m, edge_between(m, 2 * 7 + 2, 3 * 7 + 3), CollapseTarget::kSecond).kind,
              CollapseFailure::kOk);
    Mesh fresh = m;
    fresh.update_all_face_normals();
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        if (!m.faces()[f].alive) continue;
        EXPECT_EQ(m.faces()[f].normal, fresh.faces()[f].normal) << f;
    }
}

// A collapse on a model that keeps a current spatial index (large enough that the faces round
// the edit are looked up through it) gives, element for element, the mesh that the same
// collapse gives without any index, and leaves the index to be brought up to date by the next
// question instead of refreshing it half-way through the edit.
TEST(LocalRebuild, CollapseOnAnIndexedModelMatchesTheUnindexedOne) {
    constexpr std::uint32_t kSide = 40;
    Mesh plain;
    test::add_triangle_grid(plain, int(kSide), int(kSide));
    const std::uint32_t u = 20 * (kSide + 1) + 20;
    plain.set_edge_soft(edge_between(plain, u, u + 1), 1);
    plain.set_edge_visible(edge_between(plain, u + kSide + 1, u + kSide + 2), 0);
    struct Case {
        const char* what;
        std::uint32_t a, b;
    };
    for (const Case& c : {Case{"diagonal", u, u + kSide + 2}, Case{"row side", u, u + 1},
                          Case{"border side", 3, 4}}) {
        SCOPED_TRACE(c.what);
        Mesh unindexed = plain;
        Mesh indexed = plain;
        const std::shared_ptr<MeshSpatialIndex> index = indexed.spatial_index();
        const std::uint32_t edge = edge_between(plain, c.a, c.b);
        const CollapseResult r = collapse_edge(indexed, edge, CollapseTarget::kMidpoint);
        ASSERT_EQ(r.kind, CollapseFailure::kOk) << collapse_failure_name(r.kind);
        EXPECT_EQ(indexed.caches().spatial_index, index);
        ASSERT_EQ(collapse_edge(unindexed, edge, CollapseTarget::kMidpoint).kind, CollapseFailure::kOk);
        EXPECT_TRUE(testing_fixtures::same_elements(indexed, unindexed));
        Mesh whole = plain;
        collapse_by_whole_rebuild(whole, r);
        expect_same_canonical(indexed, whole, c.what);
    }
}

// ---------------- arc ----------------

struct ArcCase {
    std::string what;
    Mesh mesh;
    std::uint64_t curve = 0;
    std::uint32_t segments = 0;
    std::uint64_t redivided = 0;
};

// The arc from (1, 0) to (0, 1) about the origin, drawn as a curve over the given vertices.
std::uint64_t add_arc_curve(Mesh& m, const std::vector<Vec3>& pts) {
    const std::uint64_t c = m.add_curve(pts, false);
    m.curves()[c].arc = 1;
    return c;
}

std::vector<ArcCase> arc_cases() {
    std::vector<ArcCase> cases;
    const std::vector<Vec3> pts = arc_points_around({0, 0, 0}, 1, 0, kRebuildPi / 2, 8);
    {  // a pie bounded by the arc, among a few far faces with attributes
        ArcCase c{"pie", dressed_grid(false)};
        Mesh& m = c.mesh;
        std::vector<Vec3> moved;
        for (const Vec3& p : pts) moved.push_back(p + Vec3{10, 10, 0});
        std::vector<std::uint32_t> pie{m.add_vertex({10, 10, 0})};
        for (std::uint32_t x : add_all(m, moved)) pie.push_back(x);
        m.set_face_material(*m.add_ngon(pie), 5);
        c.curve = add_arc_curve(m, moved);
        c.segments = 13;
        c.redivided = 1;
        cases.push_back(std::move(c));
    }
    {  // an arc with a face on each side, the outer one walking it backwards
        ArcCase c{"shared arc", Mesh{}};
        Mesh& m = c.mesh;
        const std::vector<std::uint32_t> arc = add_all(m, pts);
        std::vector<std::uint32_t> pie{m.add_vertex({0, 0, 0})};
        pie.insert(pie.end(), arc.begin(), arc.end());
        m.add_ngon(pie);
        std::vector<std::uint32_t> outside(arc.rbegin(), arc.rend());
        for (const Vec3& p : std::vector<Vec3>{{2, 0, 0}, {2, 2, 0}, {0, 2, 0}}) {
            outside.push_back(m.add_vertex(p));
        }
        m.add_ngon(outside);
        m.link_shared_edges();
        m.set_edge_soft(edge_between(m, outside[9], outside[10]), 1);
        c.curve = add_arc_curve(m, pts);
        c.segments = 3;
        c.redivided = 2;
        cases.push_back(std::move(c));
    }
    {  // the arc bounds a face with a hole (a ring bridged to an inner square)
        ArcCase c{"face with a hole", Mesh{}};
        Mesh& m = c.mesh;
        const std::vector<std::uint32_t> arc =
            add_all(m, arc_points_around({0, 0, 0}, 4, 0, kRebuildPi / 2, 6));
        const std::vector<std::uint32_t> hole =
            add_all(m, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}});
        std::vector<std::uint32_t> ring{m.add_vertex({0, 0, 0})};
        ring.insert(ring.end(), arc.begin(), arc.end());
        ring.push_back(ring.front());
        ring.insert(ring.end(), hole.begin(), hole.end());
        ring.push_back(hole.front());
        // ring: centre, arc..., centre, hole..., hole[0]; the centre closes it.
        EXPECT_TRUE(m.add_ngon(ring).has_value());
        m.add_quad(hole[0], hole[3], hole[2], hole[1]);
        m.link_shared_edges();
        c.curve = add_arc_curve(m, arc_points_around({0, 0, 0}, 4, 0, kRebuildPi / 2, 6));
        c.segments = 10;
        c.redivided = 1;
        cases.push_back(std::move(c));
    }
    {  // one arc inside a dense grid: only the pie on it changes
        ArcCase c{"arc on a textured face's neighbour", dressed_grid(true)};
        Mesh& m = c.mesh;
        std::vector<Vec3> lifted;
        for (const Vec3& p : pts) lifted.push_back(p + Vec3{2, 2, 0});
        std::vector<std::uint32_t> pie{m.add_vertex({2, 2, 0})};
        // the centre doubles a grid vertex by position on purpose: it is not on the arc
        for (std::uint32_t x : add_all(m, lifted)) pie.push_back(x);
        m.add_ngon(pie);
        c.curve = add_arc_curve(m, lifted);
        c.segments = 2;
        c.redivided = 1;
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST(LocalRebuild, ArcReDivisionMatchesTheWholeRebuild) {
    for (ArcCase& c : arc_cases()) {
        SCOPED_TRACE(c.what);
        Mesh& m = c.mesh;
        Mesh whole = m;
        const std::vector<Vec3> old_points = m.curves()[c.curve].points;
        const float radius = measure_arc(m.curves()[c.curve]).radius;
        const CurveResampleResult r = resample_arc(m, c.curve, c.segments, radius);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.faces_redivided, c.redivided);
        arc_by_whole_rebuild(whole, old_points, m.curves()[c.curve].points);
        expect_same_canonical(m, whole, c.what);
    }
}

TEST(LocalRebuild, ArcReDivisionKeepsLooseLinesElsewhere) {
    ArcCase c = std::move(arc_cases()[0]);
    Mesh& m = c.mesh;
    const std::vector<std::uint32_t> far = add_all(m, {{20, 0, 0}, {21, 0, 0}, {20, 1, 0}});
    add_loose_ring(m, far);
    const float radius = measure_arc(m.curves()[c.curve]).radius;
    ASSERT_TRUE(resample_arc(m, c.curve, 5, radius).ok);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(edges_joining(m, far[i], far[(i + 1) % 3]), 1u);
    expect_links_hold(m, "after the arc");
}

}  // namespace
}  // namespace zelkor
