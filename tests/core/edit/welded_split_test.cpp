// The welded edge split made in place: the same faces, rings, edges and naked counts as
// rewriting every face record and rebuilding the face set (the way the split was first built,
// kept here as the reference), with every untouched element keeping its id; the numbering of
// the new elements; flags, corner UVs, loose edges and dead faces kept; and many splits in a row
// through one splitter.
#include "core/edit/welded_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>

#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/query_fixtures.h"

namespace zelkor {
namespace {

using query_fixtures::edge_between;
using testing::add_cube;
using testing::expect_sides_consistent;

// The reference: w at a + t (b - a) inserted after the first place each face record runs
// along a-b, then the whole face set rebuilt (ids renumbered in record order).
void split_by_records(Mesh& m, std::uint32_t a, std::uint32_t b, float t) {
    const Vec3 pa = m.vertices()[a].position(), pb = m.vertices()[b].position();
    const std::uint32_t w =
        m.add_vertex({pa.x + (pb.x - pa.x) * t, pa.y + (pb.y - pa.y) * t, pa.z + (pb.z - pa.z) * t});
    std::vector<FaceRecord> records = m.face_records();
    for (FaceRecord& rec : records) {
        const std::size_t n = rec.ring.size();
        for (std::size_t j = 0; j < n; ++j) {
            const std::uint32_t x = rec.ring[j], y = rec.ring[(j + 1) % n];
            if ((x == a && y == b) || (x == b && y == a)) {
                rec.ring.insert(rec.ring.begin() + static_cast<std::ptrdiff_t>(j + 1), w);
                rec.edges.clear();
                break;
            }
        }
    }
    m.rebuild_faces(records);
}

// Alive edges as (lower end, higher end, faces on it), sorted.
std::vector<std::tuple<std::uint32_t, std::uint32_t, std::size_t>> edge_list(const Mesh& m) {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::size_t>> out;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (!m.edge_endpoints(e, a, b)) continue;
        out.emplace_back(std::min(a, b), std::max(a, b), m.edge_faces(e).size());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Same vertices, the alive faces in ascending id against the reference's in record order
// (rings from the same corner, attributes), the same edges and naked count.
void expect_same_shape(const Mesh& local, const Mesh& reference, const std::string& name) {
    ASSERT_EQ(local.vertices().size(), reference.vertices().size()) << name;
    for (std::uint32_t v = 0; v < local.vertices().size(); ++v) {
        EXPECT_EQ(local.vertices()[v].position(), reference.vertices()[v].position()) << name;
    }
    const std::vector<std::uint32_t> faces = local.alive_faces();
    ASSERT_EQ(faces.size(), reference.count_alive_faces()) << name;
    for (std::uint32_t k = 0; k < faces.size(); ++k) {
        EXPECT_EQ(local.face_vertices(faces[k]), reference.face_vertices(k)) << name << " " << k;
        EXPECT_EQ(local.faces()[faces[k]].material, reference.faces()[k].material) << name;
        EXPECT_EQ(local.faces()[faces[k]].layer, reference.faces()[k].layer) << name;
    }
    EXPECT_EQ(edge_list(local), edge_list(reference)) << name;
    EXPECT_EQ(local.naked_edge_count(), reference.naked_edge_count()) << name;
}

// Every side of every alive face: next and prev agree, the twin points back, and the edge
// joins the side's corners.
void expect_links_consistent(const Mesh& m) {
    for (const std::uint32_t f : m.alive_faces()) {
        expect_sides_consistent(m, f);
        for (const std::uint32_t h : m.face_half_edges(f)) {
            const HalfEdge& x = m.half_edges()[h];
            EXPECT_EQ(m.half_edges()[x.next].prev, h) << "half-edge " << h;
            EXPECT_EQ(m.half_edges()[x.twin].twin, h) << "half-edge " << h;
        }
    }
}

std::uint32_t quad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return m.add_quad(a, b, c, d).value_or(kNoId);
}

void add_points(Mesh& m, std::initializer_list<Vec3> points) {
    for (const Vec3 p : points) m.add_vertex(p);
}

template <class Case, std::size_t N>
std::vector<std::pair<Case, bool>> with_and_without_index(const Case (&cases)[N]) {
    std::vector<std::pair<Case, bool>> out;
    for (const Case& c : cases) out.insert(out.end(), {{c, false}, {c, true}});
    return out;
}

struct ShapeCase {
    const char* name;
    std::function<void(Mesh&)> build;
    std::uint32_t a, b;  // the edge, by its ends
    float t;
    std::uint64_t faces_rewritten;
    bool rebuilt;  // the splice cannot express it
};

TEST(WeldedSplit, SameShapeAsRebuildingEveryFace) {
    const ShapeCase cases[] = {
        {"closed cube", [](Mesh& m) { add_cube(m, 1.0f); }, 0, 1, 0.5f, 2, false},
        {"cube edge at a third", [](Mesh& m) { add_cube(m, 2.0f); }, 2, 6, 1.0f / 3.0f, 2, false},
        {"naked edge of one quad", [](Mesh& m) { testing::add_face(m, testing::square(0, 0, 1)); },
         1, 2, 0.25f, 1, false},
        {"edge held by its face-less side",
         [](Mesh& m) {
             testing::add_face(m, testing::square(0, 0, 1));
             const std::uint32_t e = edge_between(m, 0, 1);
             m.edges().write(e).half_edge = m.half_edges()[m.edges()[e].half_edge].twin;
         },
         0, 1, 0.25f, 1, false},
        {"rim of an open box (a dead face on one side)",
         [](Mesh& m) {
             add_cube(m, 1.0f);
             m.erase_face(1);
         },
         4, 5, 0.5f, 1, false},
        {"three faces on one edge",
         [](Mesh& m) {
             add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                            {0, -1, 0}, {1, -1, 0}});
             quad(m, 0, 1, 2, 3);
             quad(m, 1, 0, 4, 5);
             quad(m, 1, 0, 6, 7);
             m.link_shared_edges();
         },
         0, 1, 0.5f, 3, true},
        {"two faces on the ends, not linked",
         [](Mesh& m) {
             add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}, {1, -1, 0}});
             quad(m, 0, 1, 2, 3);
             quad(m, 1, 0, 4, 5);
         },
         0, 1, 0.5f, 2, true},
        {"a face running along the edge both ways",
         [](Mesh& m) {
             add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}});
             ASSERT_TRUE(m.add_ngon({0, 1, 2, 1, 3}).has_value());
             m.link_shared_edges();
         },
         1, 2, 0.5f, 1, true},
        // Big enough (100 faces) that the faces at the ends come from the index's point query.
        {"inner edge of a 10 x 10 grid", [](Mesh& m) { query_fixtures::add_quad_grid(m, 10, 10); },
         45, 56, 0.5f, 2, false},
        {"inner edge of a grid with a third face on it, not linked",
         [](Mesh& m) {
             query_fixtures::add_quad_grid(m, 10, 10);
             const std::uint32_t up = m.add_vertex({1, 4, 1}), up2 = m.add_vertex({1, 5, 1});
             quad(m, 45, 56, up2, up);
         },
         45, 56, 0.5f, 3, true},
    };
    // Each case as it is and with a current spatial index kept, through which the split finds
    // the faces at the edge's ends instead of passing over every half-edge.
    for (const auto& [c, kept_index] : with_and_without_index(cases)) {
        SCOPED_TRACE(kept_index ? "index kept" : "no index");
        Mesh before;
        c.build(before);
        const std::uint32_t edge = edge_between(before, c.a, c.b);
        ASSERT_NE(edge, kNoId) << c.name;
        std::uint32_t first = 0, second = 0;
        ASSERT_TRUE(before.edge_endpoints(edge, first, second));
        Mesh local = before;
        if (kept_index) local.spatial_index();
        const std::uint64_t naked = before.naked_edge_count();
        const SplitEdgeWeldedResult r = split_edge_welded(local, edge, c.t);
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.new_vertex, before.vertices().size()) << c.name;
        EXPECT_EQ(r.faces_rewritten, c.faces_rewritten) << c.name;
        EXPECT_EQ(r.naked_before, naked) << c.name;
        EXPECT_EQ(r.naked_after, local.naked_edge_count()) << c.name;
        Mesh reference = before;
        split_by_records(reference, first, second, c.t);
        expect_same_shape(local, reference, c.name);
        expect_links_consistent(local);
        if (!c.rebuilt) {
            // In place: no face moved, so the faces of the source keep their ids and rings
            // apart from the new corner.
            EXPECT_EQ(local.faces().size(), before.faces().size()) << c.name;
            EXPECT_EQ(local.edges().size(), before.edges().size() + 1) << c.name;
            EXPECT_EQ(local.half_edges().size(), before.half_edges().size() + 2) << c.name;
        }
    }
}

TEST(WeldedSplit, NumbersOnlyTheNewElements) {
    Mesh before;
    add_cube(before, 1.0f);
    const std::uint32_t edge = edge_between(before, 0, 1);
    std::uint32_t a = 0, b = 0;
    ASSERT_TRUE(before.edge_endpoints(edge, a, b));
    const std::uint32_t h0 = before.edges()[edge].half_edge;
    const std::uint32_t t0 = before.half_edges()[h0].twin;
    const std::uint32_t f = before.half_edges()[h0].face, g = before.half_edges()[t0].face;
    Mesh m = before;
    const SplitEdgeWeldedResult r = split_edge_welded(m, edge, 0.25f);
    ASSERT_TRUE(r.ok);
    const std::uint32_t w = r.new_vertex;
    const auto piece = static_cast<std::uint32_t>(before.edges().size());
    const auto h1 = static_cast<std::uint32_t>(before.half_edges().size());
    const std::uint32_t t1 = h1 + 1;
    // The edge keeps the piece at its first end; the other piece is appended, same way round.
    std::uint32_t x = 0, y = 0;
    ASSERT_TRUE(m.edge_endpoints(edge, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(a, w));
    ASSERT_TRUE(m.edge_endpoints(piece, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(w, b));
    EXPECT_EQ(m.edges()[piece].half_edge, h1);
    // Each side keeps its half-edge, and the appended one follows it in the same face.
    EXPECT_EQ(m.half_edges()[h0].next, h1);
    EXPECT_EQ(m.half_edges()[h1].face, f);
    EXPECT_EQ(m.half_edges()[t0].next, t1);
    EXPECT_EQ(m.half_edges()[t1].face, g);
    EXPECT_EQ(m.half_edges()[t0].edge, piece);
    EXPECT_EQ(m.half_edges()[t1].edge, edge);
    // Everything else is as it was: the other faces' rings and records, the other edges.
    for (std::uint32_t k = 0; k < before.faces().size(); ++k) {
        EXPECT_EQ(m.faces()[k].first_half_edge, before.faces()[k].first_half_edge);
        if (k == f || k == g) continue;
        EXPECT_EQ(m.face_vertices(k), before.face_vertices(k)) << k;
    }
    for (std::uint32_t e = 0; e < before.edges().size(); ++e) {
        std::uint32_t p = 0, q = 0, p0 = 0, q0 = 0;
        // Linking retired one record of each shared pair: those stay dead.
        if (e == edge || !before.edge_endpoints(e, p0, q0)) continue;
        ASSERT_TRUE(m.edge_endpoints(e, p, q));
        EXPECT_EQ(std::make_pair(p, q), std::make_pair(p0, q0)) << e;
    }
    EXPECT_FLOAT_EQ(m.signed_volume(), 1.0f);
}

TEST(WeldedSplit, PiecesKeepFlagsAndCornersKeepTheirUvs) {
    Mesh m;
    add_points(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
    const std::uint32_t f = quad(m, 0, 1, 2, 3);
    const std::uint32_t g = quad(m, 1, 4, 5, 2);
    m.link_shared_edges();
    const std::uint32_t edge = edge_between(m, 1, 2);
    m.set_edge_soft(edge, 1);
    m.set_edge_seam(edge, 1);
    m.set_edge_visible(edge, 0);
    ASSERT_TRUE(m.set_face_uvs(f, {{0, 0}, {4, 0}, {4, 8}, {0, 8}}));
    ASSERT_TRUE(m.set_face_uvs(g, {{10, 20}, {11, 20}, {11, 21}, {10, 21}}));
    std::uint32_t a = 0, b = 0;
    ASSERT_TRUE(m.edge_endpoints(edge, a, b));
    const SplitEdgeWeldedResult r = split_edge_welded(m, edge, 0.25f);
    ASSERT_TRUE(r.ok);
    const Vec3 at = m.vertices()[r.new_vertex].position();
    EXPECT_EQ(at, (a == 1 ? Vec3{1, 0.25f, 0} : Vec3{1, 0.75f, 0}));
    for (const std::uint32_t e : {edge, static_cast<std::uint32_t>(m.edges().size() - 1)}) {
        EXPECT_EQ(m.edges()[e].soft, 1) << e;
        EXPECT_EQ(m.edges()[e].seam, 1) << e;
        EXPECT_EQ(m.edges()[e].visible, 0) << e;
    }
    // The corners at the new vertex lie on the line between their neighbours' UVs.
    std::vector<Uv> uvs;
    ASSERT_TRUE(m.face_corner_uvs(f, uvs));
    ASSERT_EQ(m.face_vertices(f), (std::vector<std::uint32_t>{0, 1, r.new_vertex, 2, 3}));
    const float along = at.y;  // both faces run 1 -> 2 or 2 -> 1 over y in [0, 1]
    EXPECT_FLOAT_EQ(uvs[2].u, 4.0f);
    EXPECT_FLOAT_EQ(uvs[2].v, 8.0f * along);
    EXPECT_FLOAT_EQ(uvs[3].v, 8.0f);
    ASSERT_TRUE(m.face_corner_uvs(g, uvs));
    ASSERT_EQ(m.face_vertices(g), (std::vector<std::uint32_t>{1, 4, 5, 2, r.new_vertex}));
    EXPECT_FLOAT_EQ(uvs[4].u, 10.0f);
    EXPECT_FLOAT_EQ(uvs[4].v, 20.0f + along);
    EXPECT_FLOAT_EQ(uvs[0].v, 20.0f);
}

TEST(WeldedSplit, KeepsLooseEdgesAndDeadFaces) {
    // A triangle erased to its three lines (face 0, dead), then a cube: rebuilding the face set
    // would drop the lines and renumber the cube's faces from 0.
    Mesh m;
    const std::uint32_t p = m.add_vertex({5, 0, 0}), q = m.add_vertex({6, 0, 0}),
                        s = m.add_vertex({5, 1, 0});
    const std::uint32_t tri = m.add_triangle(p, q, s).value_or(kNoId);
    const std::vector<std::uint32_t> lines = m.face_edges(tri);
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_TRUE(m.erase_face(tri));
    add_cube(m, 1.0f);
    const Mesh before = m;
    const SplitEdgeWeldedResult r = split_edge_welded(m, edge_between(m, 3, 4), 0.5f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.naked_before, 3u);
    EXPECT_EQ(r.naked_after, 3u);
    for (const std::uint32_t e : lines) {
        std::uint32_t x = 0, y = 0;
        EXPECT_TRUE(m.edge_endpoints(e, x, y)) << e;
    }
    EXPECT_FALSE(m.faces()[tri].alive);
    for (std::uint32_t f = 1; f <= 6; ++f) {
        ASSERT_TRUE(m.faces()[f].alive);
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        std::vector<std::uint32_t> kept = ring;
        std::erase(kept, r.new_vertex);
        EXPECT_EQ(kept, before.face_vertices(f)) << f;
    }
    // The erased triangle can come back as it was.
    ASSERT_TRUE(m.restore_face(tri));
    EXPECT_EQ(m.face_vertices(tri), (std::vector<std::uint32_t>{p, q, s}));
}

TEST(WeldedSplit, SplitterCutsEdgeAfterEdgeInPlace) {
    // A 3 x 3 linked grid of unit quads; its middle row of horizontal edges cut in quarters,
    // each piece found from the last new vertex as the division does.
    Mesh before;
    for (int r = 0; r <= 3; ++r) {
        for (int c = 0; c <= 3; ++c) before.add_vertex({float(c), float(r), 0});
    }
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            const std::uint32_t v = r * 4 + c;
            quad(before, v, v + 1, v + 5, v + 4);
        }
    }
    before.link_shared_edges();
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 3> row = {{{4, 5}, {5, 6}, {6, 7}}};
    // Learning by one pass over the half-edges, or vertex by vertex through the faces at it.
    for (const bool through_faces : {false, true}) {
        SCOPED_TRACE(through_faces ? "through faces" : "one pass");
        Mesh local = before, reference = before;
        std::vector<std::uint32_t> ends;
        for (const auto& [a, b] : row) ends.insert(ends.end(), {a, b});
        WeldedEdgeSplitter splitter(local, ends, through_faces);
        for (const auto& [a, b] : row) {
            std::uint32_t w = a;
            for (int rest = 4; rest > 1; --rest) {
                const std::uint32_t edge = splitter.edge_between(w, b);
                ASSERT_NE(edge, kNoId);
                EXPECT_EQ(edge, edge_between(local, w, b));
                std::uint32_t x = 0, y = 0;
                ASSERT_TRUE(local.edge_endpoints(edge, x, y));
                const float share = 1.0f / float(rest);
                const float t = x == w ? share : 1.0f - share;
                const SplitEdgeWeldedResult r = splitter.split(edge, t);
                ASSERT_TRUE(r.ok);
                EXPECT_EQ(r.faces_rewritten, 2u);
                split_by_records(reference, x, y, t);
                w = r.new_vertex;
            }
            // The ends are no longer joined: the first piece is all that runs from a.
            EXPECT_EQ(splitter.edge_between(a, b), kNoId);
        }
        EXPECT_EQ(splitter.rebuilds(), 0u);
        EXPECT_EQ(local.faces().size(), before.faces().size());
        expect_same_shape(local, reference, "grid row");
        expect_links_consistent(local);
        EXPECT_EQ(local.naked_edge_count(), before.naked_edge_count());
        EXPECT_EQ(local.face_vertices(4).size(), 7u);  // the middle quad: 4 + 3 corners
    }
}

}  // namespace
}  // namespace zelkor
