// The T-junction split going on from the previous split's mark: after every kind of edit
// between two splits it makes the splits of a scan of every edge, record for record; and a
// mark that does not fit the call (another mesh, another tolerance, a scan cut short by its
// budget) leaves the call to scan every edge.
#include "core/edit/t_junctions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/edit/t_junction_lattice.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using testing::add_face;
using testing::t_junction_lattice;

// Moves vertex k to p.
void move_vertex(Mesh& m, std::uint32_t k, Vec3 p) {
    m.apply_vertex_moves({{k, p}});
}

// The lowest alive vertex at p (exactly), or kNoId.
std::uint32_t vertex_at(const Mesh& m, Vec3 p) {
    for (std::uint32_t k = 0; k < m.vertices().size(); ++k) {
        const Vertex& v = m.vertices()[k];
        if (v.alive && v.x == p.x && v.y == p.y && v.z == p.z) return k;
    }
    return kNoId;
}

// Erases every face and adds its ring again: the same rings on new half-edges and edges.
void rebuild_faces(Mesh& m) {
    const std::vector<std::uint32_t> faces = m.alive_faces();
    std::vector<std::vector<std::uint32_t>> rings;
    for (std::uint32_t f : faces) rings.push_back(m.face_vertices(f));
    m.erase_faces(faces);
    for (const auto& ring : rings) m.add_ngon(ring);
}

struct EditCase {
    const char* name;
    std::function<Mesh()> make;
    std::function<void(Mesh&)> edit;  // between the splits
    bool edit_gives_splits;           // the split after the edit has work to do
};

// The triangle that lattice_and_far_triangle adds away from the lattice, and where edits
// move it.
constexpr Vec3 kFar[3] = {{40.5f, -0.5f, 0}, {41.5f, 0.5f, 0}, {40.5f, 0.5f, 0}};
Mesh lattice_and_far_triangle() {
    Mesh m = t_junction_lattice(24, 5);
    add_face(m, {kFar[0], kFar[1], kFar[2]});
    return m;
}

// Vertices far from everything, so that what follows starts a new block of records.
void pad_vertices(Mesh& m) {
    while (m.vertices().size() % kBlockSize != 0) {
        m.add_vertex({100.0f + float(m.vertices().size()), 100, 0});
    }
}

// Three triangles, each in its own block of vertices, with edges in this order: Y (from
// (1, 1.5e-4) to (3, -1.5e-4)), the sides of a triangle whose corner v waits far away, and
// X (from (0, 0) to (4, 0)). Y crosses X, and its ends lie beyond the tolerance of X. Moved
// to (2.5, -1.5e-4), v is beyond the tolerance of X but within that of Y, and Y's split
// vertex below it within that of X: X gets its split from a vertex the scan makes while the
// triangle's sides, below X, still wait for their look.
constexpr Vec3 kWaiting{10, -5, 0};
Mesh crossing_edges() {
    Mesh m;
    add_face(m, {{1, 0.00015f, 0}, {3, -0.00015f, 0}, {2, 1, 0}});
    pad_vertices(m);
    add_face(m, {kWaiting, {2.4f, -5, 0}, {2.6f, -5, 0}});
    pad_vertices(m);
    add_face(m, {{0, 0, 0}, {4, 0, 0}, {2, -1, 0}});
    return m;
}

// A quad whose top side has a vertex on its interior, but whose edge names, on its naked
// side, a copy of one end that the face's ring does not pass (its records went stale): the
// split refuses it. The edit mends the ring to pass the copy, writing neither the edge nor
// its ends.
Mesh refused_stale_edge() {
    Mesh m;
    add_face(m, {{0, 0, 0}, {0, -1, 0}, {2, -1, 0}, {2, 0, 0}});
    m.add_vertex({1, 0.00005f, 0});
    const auto& hes = m.half_edges();
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        const std::uint32_t h = m.edges()[e].half_edge;
        const std::uint32_t t = hes[h].twin;
        const bool top = m.vertices()[hes[h].vertex].y == 0 && m.vertices()[hes[t].vertex].y == 0;
        if (!top) continue;
        const std::uint32_t naked = hes[h].face == kNoId ? h : t;
        const Vec3 end = m.vertices()[hes[naked].vertex].position();
        m.half_edges().write(naked).vertex = m.add_vertex(end);
        break;
    }
    return m;
}
void mend_stale_ring(Mesh& m) {
    const auto copy = static_cast<std::uint32_t>(m.vertices().size() - 1);
    const Vec3 at = m.vertices()[copy].position();
    for (std::uint32_t s = 0; s < m.half_edges().size(); ++s) {
        const HalfEdge& he = m.half_edges()[s];
        if (he.face == 0 && he.vertex != copy && m.vertices()[he.vertex].position() == at) {
            m.half_edges().write(s).vertex = copy;
            return;
        }
    }
}

// The splits after each edit, on a mesh split from its mark and on a copy split by a scan
// of every edge, for every edit of the table; the first split of both is a full scan.
TEST(SplitTJunctionsFromAMark, EveryEditGivesTheSplitsOfAFullScan) {
    const std::vector<EditCase> cases = {
        {"the repair steps of a boolean", [] { return t_junction_lattice(24, 9); },
         [](Mesh& m) {
             m.weld_vertices(1e-4f);
             m.link_shared_edges();
             m.stitch_naked_edges(1e-4f);
         },
         false},
        // A corner of the far triangle moved onto the lattice's bottom side between (1, 0)
        // and (2, 0): a settled edge gains a split from a vertex that was there all along.
        {"a vertex moved onto a settled edge", lattice_and_far_triangle,
         [](Mesh& m) {
             move_vertex(m, vertex_at(m, kFar[2]), {1.5f, 0.00002f, 0});
         },
         true},
        {"a vertex added on a settled edge", [] { return t_junction_lattice(24, 5); },
         [](Mesh& m) {
             add_face(m, {{2.5f, -0.00003f, 0}, {2.5f, -1, 0}, {3, -1, 0}});
         },
         true},
        // The far triangle brought beside the lattice so that its side from (0.5, -0.5) to
        // (1.5, 0.5) runs over the lattice corner (1, 0): an edge whose ends moved.
        {"an edge moved over a vertex", lattice_and_far_triangle,
         [](Mesh& m) {
             for (const Vec3& p : kFar) {
                 move_vertex(m, vertex_at(m, p), {p.x - 40, p.y, p.z});
             }
         },
         true},
        // Every face rebuilt, so each edge is found by its ends under a new id; a vertex
        // added on one of them, and a face over old corners whose side from (0, 0) to (2, 0)
        // passes the corner (1, 0).
        {"faces rebuilt under new ids", [] { return t_junction_lattice(24, 20); },
         [](Mesh& m) {
             rebuild_faces(m);
             add_face(m, {{7.5f, -0.00003f, 0}, {7.5f, -1, 0}, {8, -1, 0}});
             EXPECT_TRUE(m.add_ngon(
                 {vertex_at(m, {0, 0, 0}), vertex_at(m, {2, 0, 0}), vertex_at(m, {0, 1, 0})}));
         },
         true},
        {"a split gives a settled edge above the waiting ones a split", crossing_edges,
         [](Mesh& m) {
             move_vertex(m, vertex_at(m, kWaiting), {2.5f, -0.00015f, 0});
         },
         true},
        {"a refused edge's ring mended", refused_stale_edge, mend_stale_ring, true},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh fixture = c.make();
        Mesh marked = fixture;
        Mesh full = fixture;
        TJunctionScanMark mark;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(::testing::Message() << "round " << round);
            if (round > 0) {
                c.edit(marked);
                c.edit(full);
            }
            const std::uint64_t splits = split_edges_at_t_junctions(marked, 1e-4f, 100000, &mark);
            EXPECT_NE(mark.epoch, 0u);
            EXPECT_EQ(full.split_edges_at_t_junctions(1e-4f, 100000), splits);
            EXPECT_TRUE(testing_fixtures::same_elements(marked, full));
            if (round == 1 && c.edit_gives_splits) {
                EXPECT_GT(splits, 0u);
            }
        }
    }
}

// A mark that does not fit the call is not gone on from: the call scans every edge and
// finds what a settled edge would have hidden. Each case's first split runs on both meshes
// (with the mark on one); the second split follows it at 1e-4.
TEST(SplitTJunctionsFromAMark, MarkThatDoesNotFitIsNotUsed) {
    struct MismatchCase {
        const char* name;
        std::function<void(Mesh&, TJunctionScanMark*)> first;
    };
    const std::vector<MismatchCase> cases = {
        // The mark of a copy whose corners were lifted off the plane, each by its own height:
        // the same ends on every edge, no split there, and nothing of this mesh written since.
        {"another mesh's mark",
         [](Mesh& m, TJunctionScanMark* mark) {
             Mesh other = m;
             std::vector<VertexMove> lift;
             for (std::uint32_t k = 0; k < other.vertices().size(); ++k) {
                 const Vec3 p = other.vertices()[k].position();
                 lift.push_back({k, {p.x, p.y, p.z + float(k) * 0.01f}});
             }
             other.apply_vertex_moves(lift);
             EXPECT_EQ(split_edges_at_t_junctions(other, 1e-4f, 100000, mark), 0u);
         }},
        // A first split at a tolerance that takes only the exact junctions.
        {"another tolerance",
         [](Mesh& m, TJunctionScanMark* mark) {
             split_edges_at_t_junctions(m, 1e-9f, 100000, mark);
         }},
        // A first split cut short after two splits: the edges after it were never looked at.
        {"a budget that ran out",
         [](Mesh& m, TJunctionScanMark* mark) {
             EXPECT_EQ(split_edges_at_t_junctions(m, 1e-4f, 2, mark), 2u);
             if (mark != nullptr) {
                 EXPECT_EQ(mark->epoch, 0u);
             }
         }},
    };
    for (const MismatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh marked = t_junction_lattice(24, 9);
        Mesh full = marked;
        TJunctionScanMark mark;
        c.first(marked, &mark);
        c.first(full, nullptr);
        const std::uint64_t splits = split_edges_at_t_junctions(marked, 1e-4f, 100000, &mark);
        EXPECT_GT(splits, 0u);
        EXPECT_EQ(full.split_edges_at_t_junctions(1e-4f, 100000), splits);
        EXPECT_TRUE(testing_fixtures::same_elements(marked, full));
    }
}

}  // namespace
}  // namespace zelkor
