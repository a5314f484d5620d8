// Stray edges (one count per pair, degenerate and merged pairs), stray curves (segment counts,
// curves along face edges, scope), the mergeable test and the coplanar merge, whose kept-up
// index must give what a fresh index and a rescan after every merge give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/edit/planar_region.h"
#include "core/mesh/mesh.h"
#include "generators/fixit_repair.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/generators/repair_fixtures.h"

namespace zelkor {
namespace {

using test::edge_between;
using test::raw_face;
using test::wire_edge;

TEST(RemoveStrayEdges, OneCountPerPairDegenerateAndMergedPairs) {
    Mesh m;
    for (int i = 0; i < 9; ++i) m.add_vertex({float(i), float(i % 3), 0});
    ASSERT_TRUE(m.add_triangle(0, 1, 2));
    const std::uint32_t twice_a = wire_edge(m, 3, 4);  // two records on one pair: one count
    const std::uint32_t twice_b = wire_edge(m, 4, 3);
    wire_edge(m, 5, 5);   // ends coincide: not a pair at all
    raw_face(m, {6, 7});  // a two-vertex face's pair stays
    const std::uint32_t degenerate = wire_edge(m, 6, 7);
    const std::uint32_t merged = wire_edge(m, 7, 8);  // a merge's leftover: not counted
    VertexPairSet merged_pairs{VertexPair::of(7, 8)};
    FixItCounts counts;
    bool changed = false;
    remove_stray_edges(m, FixItScope{}, counts, changed, merged_pairs);
    EXPECT_TRUE(changed);
    EXPECT_EQ(counts.edges_removed, 1u);
    EXPECT_FALSE(m.edges()[twice_a].alive);
    EXPECT_FALSE(m.edges()[twice_b].alive);
    EXPECT_FALSE(m.edges()[merged].alive);
    EXPECT_TRUE(m.edges()[degenerate].alive);
    EXPECT_EQ(m.count_alive_faces(), 2u);
    EXPECT_NE(edge_between(m, 0, 1), kNoId);  // face edges stay
}

TEST(RemoveStrayEdges, RestrictedToSelectedPairs) {
    Mesh m;
    for (int i = 0; i < 4; ++i) m.add_vertex({float(i), 0, 0});
    const std::uint32_t kept = wire_edge(m, 0, 1);
    const std::uint32_t gone = wire_edge(m, 2, 3);
    const std::vector<std::uint32_t> edges{gone};
    FixItRestriction r;
    r.restricted = true;
    r.edges = edges;
    FixItCounts counts;
    bool changed = false;
    remove_stray_edges(m, build_fixit_scope(r, m), counts, changed, {});
    EXPECT_EQ(counts.edges_removed, 1u);
    EXPECT_TRUE(m.edges()[kept].alive);
    EXPECT_FALSE(m.edges()[gone].alive);
}

TEST(RemoveStrayCurves, SegmentCountsAndCurvesAlongFaces) {
    struct Row {
        const char* name;
        std::vector<Vec3> points;
        bool closed;
        bool bound;
        bool erased;
        std::uint64_t segments;
    };
    const std::vector<Vec3> five{{5, 5, 0}, {6, 5, 0}, {7, 5, 0}, {8, 5, 0}, {9, 5, 0}};
    const Row rows[] = {
        {"open, five points", five, false, false, true, 4},
        {"closed, five points", five, true, false, true, 5},
        {"closed, two points", {{5, 5, 0}, {6, 5, 0}}, true, false, true, 1},
        {"one point", {{5, 5, 0}}, false, false, true, 0},
        {"no point", {}, false, false, true, 0},
        {"along a face edge (within 0.2 mm)",
         {{0, 0, 0}, {1, 0.00015f, 0}},
         false,
         false,
         false,
         0},
        {"bound", five, false, true, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        testing::add_face(m, testing::square(0, 0, 1));
        const std::uint32_t c = m.add_curve(row.points, row.closed);
        m.curves()[c].bound = row.bound;
        FixItCounts counts;
        bool changed = false;
        remove_stray_curves(m, FixItScope{}, counts, changed);
        EXPECT_EQ(!m.curves()[c].alive, row.erased);
        EXPECT_EQ(changed, row.erased);
        EXPECT_EQ(counts.edges_removed, row.segments);
    }
}

TEST(RemoveStrayCurves, OnlySelectedCurvesInARestrictedRun) {
    Mesh m;
    const std::uint32_t a = m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
    const std::uint32_t b = m.add_curve({{0, 1, 0}, {1, 1, 0}}, false);
    const std::vector<std::uint64_t> curves{b};
    FixItRestriction r;
    r.restricted = true;
    r.curves = curves;
    FixItCounts counts;
    bool changed = false;
    remove_stray_curves(m, build_fixit_scope(r, m), counts, changed);
    EXPECT_TRUE(m.curves()[a].alive);
    EXPECT_FALSE(m.curves()[b].alive);
    EXPECT_EQ(counts.edges_removed, 1u);
}

// Two triangles forming the unit square, split along the diagonal 0-2 (a hard edge).
struct TwoTriangles {
    Mesh m;
    std::uint32_t a = 0, b = 0, diagonal = 0;
    explicit TwoTriangles(float lift = 0.0f) {
        m.add_vertex({0, 0, 0});
        m.add_vertex({1, 0, 0});
        m.add_vertex({1, 1, 0});
        m.add_vertex({0, 1, lift});
        a = *m.add_triangle(0, 1, 2);
        b = *m.add_triangle(0, 2, 3);
        m.link_shared_edges();
        diagonal = edge_between(m, 0, 2);
    }
};

TEST(MergeCoplanarFacePairs, MergesOrRejectsAPair) {
    struct Row {
        const char* name;
        float lift;  // z of the fourth corner
        void (*edit)(TwoTriangles&);
        bool mergeable;  // what faces_mergeable says
        bool merged;
    };
    // A lift of 0.02 tilts the second triangle so that the normals' dot is about 0.9998.
    const Row rows[] = {
        {"coplanar, hard edge, same materials", 0.0f, [](TwoTriangles&) {}, true, true},
        {"different materials", 0.0f, [](TwoTriangles& t) { t.m.set_face_material(t.b, 3); }, false,
         false},
        {"different back materials", 0.0f,
         [](TwoTriangles& t) {
             FaceExtras x;
             x.back_material = 2;
             t.m.set_face_extras(t.b, x);
         },
         false, false},
        {"a seam on the shared edge", 0.0f,
         [](TwoTriangles& t) { t.m.set_edge_seam(t.diagonal, 1); }, false, false},
        {"at an angle (dot below 0.99999)", 0.02f, [](TwoTriangles&) {}, false, false},
        {"already one surface across a soft edge", 0.0f,
         [](TwoTriangles& t) { t.m.set_edge_soft(t.diagonal, 1); }, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TwoTriangles t(row.lift);
        row.edit(t);
        MeshTopologyIndex index;
        index.build(t.m);
        const VertexPair diagonal = VertexPair::of(0, 2);
        EXPECT_EQ(faces_mergeable(t.m, index, diagonal, 0, 1), row.mergeable);

        FixItCounts counts;
        bool changed = false;
        VertexPairSet merged_pairs, rejected_pairs;
        merge_coplanar_face_pairs(t.m, FixItScope{}, counts, changed, merged_pairs, rejected_pairs);
        EXPECT_EQ(changed, row.merged);
        EXPECT_EQ(counts.faces_merged, row.merged ? 1u : 0u);
        EXPECT_EQ(counts.edges_removed, row.merged ? 1u : 0u);
        EXPECT_EQ(contains_pair(merged_pairs, diagonal), row.merged);
        EXPECT_EQ(contains_pair(rejected_pairs, diagonal), !row.merged);
        EXPECT_EQ(t.m.count_alive_faces(), row.merged ? 1u : 2u);
        if (row.merged) {
            // The leftover diagonal is a merged pair: a stray sweep takes it without a count.
            FixItCounts stray;
            remove_stray_edges(t.m, FixItScope{}, stray, changed, merged_pairs);
            EXPECT_EQ(stray.edges_removed, 0u);
        } else {
            // A rejected pair is not tried again in the same run.
            FixItCounts again;
            bool changed_again = false;
            t.m.set_face_material(t.b, 0);
            t.m.set_edge_seam(t.diagonal, 0);
            merge_coplanar_face_pairs(t.m, FixItScope{}, again, changed_again, merged_pairs,
                                      rejected_pairs);
            EXPECT_FALSE(changed_again);
        }
    }
}

// The merge as written: a fresh index and a scan from the smallest pair after every merge.
void merge_by_rescan(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                     VertexPairSet& merged_pairs, VertexPairSet& rejected_pairs) {
    for (bool merged = true; merged;) {
        merged = false;
        MeshTopologyIndex index;
        index.build(mesh);
        std::vector<VertexPair> pairs;
        for (const auto& [pair, positions] : index.pair_faces) {
            if (positions.size() == 2) pairs.push_back(pair);
        }
        std::sort(pairs.begin(), pairs.end());
        for (const VertexPair& pair : pairs) {
            if (contains_pair(rejected_pairs, pair) || !scope.has_pair(pair)) continue;
            const auto& positions = index.pair_faces.at(pair);
            if (!faces_mergeable(mesh, index, pair, positions[0], positions[1])) {
                insert_pair(rejected_pairs, pair);
                continue;
            }
            const std::uint32_t a = index.faces[positions[0]], b = index.faces[positions[1]];
            std::vector<std::uint32_t> region = mesh.flat_surface_faces(a);
            if (std::count(region.begin(), region.end(), b)) {
                insert_pair(rejected_pairs, pair);
                continue;
            }
            const std::vector<std::uint32_t> from_a = region;
            for (const std::uint32_t f : mesh.flat_surface_faces(b)) {
                if (!std::count(from_a.begin(), from_a.end(), f)) region.push_back(f);
            }
            if (!mesh.dissolve_edges(region, pair.first, pair.second).ok) {
                insert_pair(rejected_pairs, pair);
                continue;
            }
            ++counts.faces_merged;
            ++counts.edges_removed;
            insert_pair(merged_pairs, pair);
            changed = true;
            merged = true;
            break;
        }
    }
}

std::vector<std::vector<std::uint32_t>> alive_rings(const Mesh& m) {
    std::vector<std::vector<std::uint32_t>> rings;
    for (const std::uint32_t f : m.alive_faces()) rings.push_back(m.face_vertices(f));
    return rings;
}

TEST(MergeCoplanarFacePairs, KeptUpIndexGivesTheRescansResults) {
    struct Row {
        const char* name;
        int n;
        int materials;  // blocks of 2 x 3 quads cycle through this many materials
        bool soft_row;  // the edges of the first row of quads are soft
        // Unlinked quads of another material to the right whose corners lie half-way along
        // the grid's right side, and a damaged face (a repeated corner) on its top side: the
        // dissolves must find them near the merged faces and split those sides at them.
        bool beside;
    };
    const Row rows[] = {
        {"a 6 x 6 grid of hard-edged quads", 6, 1, false, false},
        {"two materials in blocks", 6, 2, false, false},
        {"three materials, the first row one soft surface", 7, 3, true, false},
        {"corners of other faces on the grid's sides", 6, 1, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh grid;
        test::VertexAt at(grid);
        for (int j = 0; j < row.n; ++j) {
            for (int i = 0; i < row.n; ++i) {
                const auto f = grid.add_ngon(
                    {at({float(i), float(j), 0}), at({float(i + 1), float(j), 0}),
                     at({float(i + 1), float(j + 1), 0}), at({float(i), float(j + 1), 0})});
                grid.set_face_material(*f, (i / 2 + j / 3) % row.materials);
            }
        }
        grid.link_shared_edges();
        if (row.soft_row) {
            for (std::uint32_t e = 0; e < grid.edges().size(); ++e) {
                std::uint32_t x = 0, y = 0;
                if (!grid.edge_endpoints(e, x, y)) continue;
                if (grid.vertices()[x].y <= 1.0f && grid.vertices()[y].y <= 1.0f &&
                    grid.edge_faces(e).size() == 2)
                    grid.set_edge_soft(e, 1);
            }
        }
        if (row.beside) {
            const float n = float(row.n);
            for (int j = 0; j < row.n - 1; ++j) {
                const float y = float(j) + 0.5f;
                const auto f = grid.add_ngon({grid.add_vertex({n, y, 0}), grid.add_vertex({n + 1, y, 0}),
                                              grid.add_vertex({n + 1, y + 1, 0}),
                                              grid.add_vertex({n, y + 1, 0})});
                grid.set_face_material(*f, 5);
            }
            const std::uint32_t p = grid.add_vertex({2.5f, n, 0});
            const std::uint32_t q = grid.add_vertex({3.0f, n + 1, 0});
            const std::uint32_t r = grid.add_vertex({2.0f, n + 1, 0});
            raw_face(grid, {p, q, r, q});
        }
        Mesh by_index(grid), by_rescan(grid);
        FixItCounts counts_index, counts_rescan;
        bool changed_index = false, changed_rescan = false;
        VertexPairSet merged_index, rejected_index, merged_rescan, rejected_rescan;
        merge_coplanar_face_pairs(by_index, FixItScope{}, counts_index, changed_index, merged_index,
                                  rejected_index);
        merge_by_rescan(by_rescan, FixItScope{}, counts_rescan, changed_rescan, merged_rescan,
                        rejected_rescan);
        EXPECT_GT(counts_index.faces_merged, 0u);
        EXPECT_EQ(counts_index, counts_rescan);
        EXPECT_EQ(changed_index, changed_rescan);
        EXPECT_EQ(merged_index, merged_rescan);
        EXPECT_EQ(rejected_index, rejected_rescan);
        EXPECT_EQ(alive_rings(by_index), alive_rings(by_rescan));
        EXPECT_EQ(by_index.faces().size(), by_rescan.faces().size());
        EXPECT_EQ(by_index.vertices().size(), by_rescan.vertices().size());
        EXPECT_EQ(by_index.half_edges().size(), by_rescan.half_edges().size());
        EXPECT_EQ(by_index.edges().size(), by_rescan.edges().size());
        if (row.beside) {
            // Every right-side corner of the quads beside sits in a ring of the merged grid.
            std::size_t split = 0;
            for (const auto& ring : alive_rings(by_index)) {
                for (const std::uint32_t v : ring) {
                    const Vec3 p = by_index.vertices()[v].position();
                    if (p.x == float(row.n) && p.y != std::floor(p.y) && ring.size() > 4) ++split;
                }
            }
            EXPECT_GT(split, 0u);
        }
    }
}

TEST(MergeCoplanarFacePairs, RestrictedToSelectedPairs) {
    // Three squares in a row; only the pair between the last two is selected.
    Mesh m;
    test::VertexAt at(m);
    for (int i = 0; i < 3; ++i) {
        m.add_ngon({at({float(i), 0, 0}), at({float(i + 1), 0, 0}), at({float(i + 1), 1, 0}),
                    at({float(i), 1, 0})});
    }
    m.link_shared_edges();
    const std::vector<std::uint32_t> edges{edge_between(m, at({2, 0, 0}), at({2, 1, 0}))};
    FixItRestriction r;
    r.restricted = true;
    r.edges = edges;
    FixItCounts counts;
    bool changed = false;
    VertexPairSet merged, rejected;
    merge_coplanar_face_pairs(m, build_fixit_scope(r, m), counts, changed, merged, rejected);
    EXPECT_EQ(counts.faces_merged, 1u);
    EXPECT_EQ(merged, (VertexPairSet{VertexPair::of(at({2, 0, 0}), at({2, 1, 0}))}));
    EXPECT_TRUE(rejected.empty());  // the unselected pair is skipped, not rejected
    EXPECT_TRUE(m.face_alive(0));
}

}  // namespace
}  // namespace zelkor
