// Stray edges (one count per pair, degenerate and merged pairs), stray curves (segment counts,
// curves along face edges, scope), the mergeable test and the coplanar merge, whose kept-up
// index must give what a fresh index and a rescan after every merge give, and whose one pass
// must leave what the dissolve loop leaves: on grids, L-shapes, rings round a hole, material
// patches, tilted and scrambled grids, triangles, floors with walls and neighbours that may
// not merge, both repair toolsets' merges (and the whole one-click repair run) must leave the
// same faces (ids, rings from the same corner, attributes, side flags), vertices, curves,
// counts and pair sets; where the one pass cannot vouch for that the loop runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/edit/planar_region.h"
#include "core/mesh/mesh.h"
#include "generators/face_merge_batch.h"
#include "generators/face_merge_sweep.h"
#include "generators/fixit_repair.h"
#include "generators/rodorad3_options.h"
#include "generators/rodorad3_passes.h"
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
        // The loop itself, not the one pass that takes plain grids (face_merge_batch_test).
        StepwiseFaceMerges stepwise;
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
        // Merges into a face the loop built are made in place, with fewer records.
        EXPECT_LE(by_index.half_edges().size(), by_rescan.half_edges().size());
        EXPECT_LE(by_index.edges().size(), by_rescan.edges().size());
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

// Named apart from the other files compiled in the same batch.
namespace batch_merge {

std::uint32_t bits(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Everything the merge can leave that a reader of the mesh sees, one line per record.
std::vector<std::string> describe(const Mesh& m) {
    std::vector<std::string> lines;
    for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
        const Face& face = m.faces()[f];
        std::ostringstream s;
        s << "face " << f;
        if (face.alive) {
            s << " ring";
            for (const std::uint32_t v : m.face_vertices(f)) s << ' ' << v;
            s << " mat " << face.material << " layer " << face.layer << " vis " << int(face.visible)
              << " back " << face.extras.back_material << " n " << bits(face.normal.x) << ' '
              << bits(face.normal.y) << ' ' << bits(face.normal.z) << " sides";
            for (const std::uint32_t h : m.face_half_edges(f)) {
                const std::uint32_t e = m.half_edges()[h].edge;
                const Edge& edge = m.edges()[e];
                s << ' ' << int(edge.soft) << int(edge.visible) << int(edge.seam)
                  << m.edge_faces(e).size();
            }
        } else {
            s << " dead";
        }
        lines.push_back(s.str());
    }
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v) {
        const Vertex& x = m.vertices()[v];
        lines.push_back("vertex " + std::to_string(v) + ' ' + std::to_string(bits(x.x)) + ' ' +
                        std::to_string(bits(x.y)) + ' ' + std::to_string(bits(x.z)) + ' ' +
                        std::to_string(int(x.alive)));
    }
    for (std::size_t c = 0; c < m.curves().size(); ++c) {
        const Curve& curve = m.curves()[c];
        std::ostringstream s;
        s << "curve " << c << ' ' << int(curve.alive) << int(curve.closed) << int(curve.bound);
        for (const Vec3 p : curve.points) s << ' ' << bits(p.x) << ',' << bits(p.y) << ',' << bits(p.z);
        lines.push_back(s.str());
    }
    // Alive edge records by their ends and flags (their ids may differ).
    std::vector<std::string> edges;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        if (!m.edges()[e].alive) continue;
        std::uint32_t a = 0, b = 0;
        m.edge_endpoints(e, a, b);
        const Edge& edge = m.edges()[e];
        edges.push_back("edge " + std::to_string(std::min(a, b)) + '-' + std::to_string(std::max(a, b)) +
                        ' ' + std::to_string(int(edge.soft)) + std::to_string(int(edge.visible)) +
                        std::to_string(int(edge.seam)) + ' ' +
                        std::to_string(m.edge_faces(e).size()));
    }
    std::sort(edges.begin(), edges.end());
    lines.insert(lines.end(), edges.begin(), edges.end());
    return lines;
}

std::vector<VertexPair> sorted(const VertexPairSet& set) {
    std::vector<VertexPair> out(set.begin(), set.end());
    std::sort(out.begin(), out.end());
    return out;
}

// A cols x rows grid of unit quads over shared vertices, linked, with variations.
struct GridSpec {
    int cols = 4;
    int rows = 4;
    std::vector<std::pair<int, int>> missing;  // cells left out
    int materials = 1;                         // 2 x 3 blocks cycle through these
    bool triangles = false;                    // every cell as two triangles
    bool tilt = false;                         // the plane turned 30 degrees about x, moved
    unsigned scramble_vertices = 0;            // a seed: vertex ids in a shuffled order
    unsigned scramble_faces = 0;               // a seed: faces made in a shuffled order
    bool walls = false;                        // walls of height 1 round the outline
    bool soft_first_row = false;
    bool seam_one = false;
    bool flip_one = false;       // one cell wound the other way
    bool bent_neighbour = false; // a quad past the right side, bent up (dot 0.9999)
    bool beside = false;         // another face's corner half-way along the right side
    bool hidden = false;         // every third edge hidden, inside and on the outline
    float shift = 0.0f;          // the grid moved along x by this
    bool near_side = false;      // another face's corner 0.5 mm past the right side
};

Vec3 place(const GridSpec& g, float x, float y, float z) {
    x += g.shift;
    if (!g.tilt) return {x, y, z};
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    return {x + 3.25f, y * c - z * s - 1.5f, y * s + z * c + 0.75f};
}

Mesh make_grid(const GridSpec& g) {
    Mesh m;
    const int vc = (g.cols + 1) * (g.rows + 1);
    std::vector<int> order(vc);
    std::iota(order.begin(), order.end(), 0);
    if (g.scramble_vertices) {
        std::mt19937 rng(g.scramble_vertices);
        std::shuffle(order.begin(), order.end(), rng);
    }
    std::vector<std::uint32_t> id(vc);
    for (const int k : order) {
        const int i = k % (g.cols + 1), j = k / (g.cols + 1);
        id[k] = m.add_vertex(place(g, float(i), float(j), 0));
    }
    const auto at = [&](int i, int j) { return id[j * (g.cols + 1) + i]; };
    std::vector<std::pair<int, int>> cells;
    for (int j = 0; j < g.rows; ++j) {
        for (int i = 0; i < g.cols; ++i) {
            if (std::find(g.missing.begin(), g.missing.end(), std::make_pair(i, j)) == g.missing.end())
                cells.emplace_back(i, j);
        }
    }
    if (g.scramble_faces) {
        std::mt19937 rng(g.scramble_faces);
        std::shuffle(cells.begin(), cells.end(), rng);
    }
    bool flipped = false;
    for (const auto& [i, j] : cells) {
        std::vector<std::uint32_t> quad{at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
        if (g.flip_one && !flipped && i == 1 && j == 1) {
            std::reverse(quad.begin(), quad.end());
            flipped = true;
        }
        const std::int32_t material = (i / 2 + j / 3) % g.materials;
        std::vector<std::vector<std::uint32_t>> rings;
        if (g.triangles) {
            if ((i + j) % 2 == 0) {
                rings = {{quad[0], quad[1], quad[2]}, {quad[0], quad[2], quad[3]}};
            } else {
                rings = {{quad[0], quad[1], quad[3]}, {quad[1], quad[2], quad[3]}};
            }
        } else {
            rings = {quad};
        }
        for (const auto& ring : rings) {
            const auto f = m.add_ngon(ring);
            if (f) m.set_face_material(*f, material);
        }
    }
    if (g.walls) {
        const auto top = [&](int i, int j) {
            return m.add_vertex(place(g, float(i), float(j), 1.0f));
        };
        std::vector<std::uint32_t> up(vc);
        for (int j = 0; j <= g.rows; ++j)
            for (int i = 0; i <= g.cols; ++i)
                if (i == 0 || j == 0 || i == g.cols || j == g.rows) up[j * (g.cols + 1) + i] = top(i, j);
        const auto upper = [&](int i, int j) { return up[j * (g.cols + 1) + i]; };
        for (int i = 0; i < g.cols; ++i) {
            m.add_ngon({at(i + 1, 0), at(i, 0), upper(i, 0), upper(i + 1, 0)});
            m.add_ngon({at(i, g.rows), at(i + 1, g.rows), upper(i + 1, g.rows), upper(i, g.rows)});
        }
        for (int j = 0; j < g.rows; ++j) {
            m.add_ngon({at(0, j), at(0, j + 1), upper(0, j + 1), upper(0, j)});
            m.add_ngon({at(g.cols, j + 1), at(g.cols, j), upper(g.cols, j), upper(g.cols, j + 1)});
        }
    }
    if (g.bent_neighbour) {
        // Past the right side, turned up so that the normals' product is 0.9999.
        const float angle = std::acos(0.9999f);
        const std::uint32_t p = m.add_vertex(place(g, float(g.cols) + std::cos(angle), 0, std::sin(angle)));
        const std::uint32_t q = m.add_vertex(place(g, float(g.cols) + std::cos(angle), 1, std::sin(angle)));
        m.add_ngon({at(g.cols, 0), p, q, at(g.cols, 1)});
    }
    if (g.beside) {
        const float x = float(g.cols);
        m.add_ngon({m.add_vertex(place(g, x, 0.5f, 0)), m.add_vertex(place(g, x + 1, 0.5f, 0)),
                    m.add_vertex(place(g, x + 1, 1.5f, 0)), m.add_vertex(place(g, x, 1.5f, 0))});
    }
    if (g.near_side) {
        const float x = float(g.cols) + 0.0005f;
        m.add_ngon({m.add_vertex(place(g, x, 0.5f, 0)), m.add_vertex(place(g, x + 1, 0.25f, 0)),
                    m.add_vertex(place(g, x + 1, 0.75f, 0))});
    }
    m.link_shared_edges();
    bool seamed = false;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (!m.edge_endpoints(e, a, b)) continue;
        if (g.hidden && e % 3 == 0) m.edges().write(e).visible = 0;
        if (m.edge_faces(e).size() != 2) continue;
        if (g.soft_first_row && !g.tilt && m.vertices()[a].y <= 1.0f && m.vertices()[b].y <= 1.0f)
            m.set_edge_soft(e, 1);
        if (g.seam_one && !seamed) {
            m.set_edge_seam(e, 1);
            seamed = true;
        }
    }
    return m;
}

struct Outcome {
    std::vector<std::string> mesh;
    std::vector<std::uint64_t> counts;
    std::vector<VertexPair> merged;
    std::vector<VertexPair> rejected;
    std::uint64_t half_edges = 0;
};

enum class Pass { FixItMerge, FixItRun, FixItScoped, Rodorad3, Rodorad3IgnoreAll, Rodorad3Scoped };

// Two faces (or edges) in three selected: the other sides are out of scope.
std::vector<std::uint32_t> selected_faces(const Mesh& m) {
    std::vector<std::uint32_t> faces;
    for (const std::uint32_t f : m.alive_faces()) {
        if (f % 3 != 1) faces.push_back(f);
    }
    return faces;
}
std::vector<std::uint32_t> selected_edges(const Mesh& m) {
    std::vector<std::uint32_t> edges;
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) {
        if (m.edges()[e].alive && e % 3 != 1) edges.push_back(e);
    }
    return edges;
}

// LEFT, when given, receives the mesh the pass leaves.
Outcome run_pass(const Mesh& source, Pass pass, Mesh* left = nullptr) {
    Mesh m(source);
    Outcome out;
    switch (pass) {
        case Pass::FixItMerge: {
            FixItCounts counts;
            bool changed = false;
            VertexPairSet merged, rejected;
            merge_coplanar_face_pairs(m, FixItScope{}, counts, changed, merged, rejected);
            // A second call with the same sets, as the repair run makes.
            merge_coplanar_face_pairs(m, FixItScope{}, counts, changed, merged, rejected);
            out.counts = {counts.faces_merged, counts.edges_removed, std::uint64_t(changed)};
            out.merged = sorted(merged);
            out.rejected = sorted(rejected);
            break;
        }
        case Pass::FixItScoped: {
            const std::vector<std::uint32_t> faces = selected_faces(m);
            FixItRestriction restriction;
            restriction.restricted = true;
            restriction.faces = faces;
            const FixItScope scope = build_fixit_scope(restriction, m);
            FixItCounts counts;
            bool changed = false;
            VertexPairSet merged, rejected;
            merge_coplanar_face_pairs(m, scope, counts, changed, merged, rejected);
            out.counts = {counts.faces_merged, counts.edges_removed, std::uint64_t(changed)};
            out.merged = sorted(merged);
            out.rejected = sorted(rejected);
            break;
        }
        case Pass::FixItRun: {
            bool changed = false;
            const FixItCounts counts = fixit_repair_mesh(m, FixItRestriction{}, &changed);
            out.counts = {counts.facets_added,         counts.duplicate_faces_removed,
                          counts.internal_faces_removed, counts.faces_merged,
                          counts.edges_removed,        counts.split_edges_repaired,
                          counts.split_curves_repaired, counts.entities_moved_to_layer0,
                          std::uint64_t(changed)};
            break;
        }
        case Pass::Rodorad3:
        case Pass::Rodorad3IgnoreAll:
        case Pass::Rodorad3Scoped: {
            Rodorad3Options options;
            if (pass == Pass::Rodorad3IgnoreAll) {
                options.merge_ignore_normals = true;
                options.merge_ignore_materials = true;
            }
            const std::vector<std::uint32_t> edges = selected_edges(m);
            const Rodorad3MeshScope scope = pass == Pass::Rodorad3Scoped
                                                ? make_rodorad3_mesh_scope(m, true, {}, edges, {})
                                                : Rodorad3MeshScope{};
            const auto [merges, empty] = rodorad3_merge_faces(m, options, scope, {});
            out.counts = {merges, empty};
            break;
        }
    }
    out.mesh = describe(m);
    out.half_edges = m.half_edges().size();
    if (left) *left = std::move(m);
    return out;
}

// The table of grids both merges are compared on: name, grid, and whether the one pass
// makes merges there (all of them, or those up to one it cannot follow, such as the merge that
// closes a ring round a hole); else the loop does them all.
struct GridRow {
    const char* name;
    GridSpec grid;
    bool batched;
};

std::vector<GridRow> grid_rows() {
    const auto spec = [](auto change) {
        GridSpec g;
        change(g);
        return g;
    };
    return {
        {"two quads", spec([](GridSpec& g) { g.cols = 2, g.rows = 1; }), false},
        {"3 x 3 grid", spec([](GridSpec& g) { g.cols = 3, g.rows = 3; }), true},
        {"8 x 6 grid", spec([](GridSpec& g) { g.cols = 8, g.rows = 6; }), true},
        {"L-shape",
         spec([](GridSpec& g) {
             g.cols = 6, g.rows = 6;
             for (int i = 3; i < 6; ++i)
                 for (int j = 3; j < 6; ++j) g.missing.emplace_back(i, j);
         }),
         true},
        {"a ring round a missing cell",
         spec([](GridSpec& g) { g.cols = 5, g.rows = 5, g.missing = {{2, 2}}; }), true},
        {"material patches", spec([](GridSpec& g) { g.cols = 7, g.rows = 7, g.materials = 3; }),
         true},
        {"tilted and moved", spec([](GridSpec& g) { g.cols = 6, g.rows = 5, g.tilt = true; }), true},
        {"shuffled vertex ids", spec([](GridSpec& g) { g.cols = 7, g.rows = 6, g.scramble_vertices = 7; }),
         true},
        {"shuffled vertex ids, another order",
         spec([](GridSpec& g) { g.cols = 9, g.rows = 9, g.scramble_vertices = 12345; }), true},
        {"shuffled faces", spec([](GridSpec& g) { g.cols = 6, g.rows = 6, g.scramble_faces = 3; }),
         true},
        {"shuffled faces and vertices",
         spec([](GridSpec& g) { g.cols = 8, g.rows = 7, g.scramble_faces = 5, g.scramble_vertices = 9; }),
         true},
        // Merges across a diagonal are the loop's (see face_merge_batch.cpp).
        {"triangles", spec([](GridSpec& g) { g.cols = 5, g.rows = 4, g.triangles = true; }), false},
        {"hidden edges", spec([](GridSpec& g) { g.cols = 6, g.rows = 5, g.hidden = true; }), true},
        {"floor with walls", spec([](GridSpec& g) { g.cols = 5, g.rows = 4, g.walls = true; }), true},
        {"a neighbour bent up", spec([](GridSpec& g) { g.cols = 4, g.rows = 4, g.bent_neighbour = true; }),
         true},
        {"one cell wound the other way", spec([](GridSpec& g) { g.cols = 4, g.rows = 4, g.flip_one = true; }),
         true},
        {"a soft first row", spec([](GridSpec& g) { g.cols = 5, g.rows = 5, g.soft_first_row = true; }),
         false},
        {"a seam", spec([](GridSpec& g) { g.cols = 4, g.rows = 4, g.seam_one = true; }), false},
        {"another face's corner on a side",
         spec([](GridSpec& g) { g.cols = 4, g.rows = 4, g.beside = true; }), false},
    };
}

// A random grid (size, missing cells, materials, triangles, tilt, shuffled ids and faces,
// walls, hidden edges, a bent neighbour) from a fixed seed.
GridSpec random_grid(unsigned seed) {
    std::mt19937 rng(seed);
    GridSpec g;
    g.cols = 2 + int(rng() % 9);
    g.rows = 2 + int(rng() % 9);
    const unsigned holes = rng() % 4;
    for (unsigned k = 0; k < holes; ++k) g.missing.emplace_back(rng() % g.cols, rng() % g.rows);
    g.materials = 1 + int(rng() % 3);
    g.triangles = rng() % 3 == 0;
    g.tilt = rng() % 3 == 0;
    g.scramble_vertices = rng() % 2 ? unsigned(rng()) : 0;
    g.scramble_faces = rng() % 2 ? unsigned(rng()) : 0;
    g.walls = rng() % 4 == 0;
    g.hidden = rng() % 3 == 0;
    g.bent_neighbour = rng() % 5 == 0;
    return g;
}

constexpr Pass kAllPasses[] = {Pass::FixItMerge, Pass::FixItRun,          Pass::FixItScoped,
                               Pass::Rodorad3,   Pass::Rodorad3IgnoreAll, Pass::Rodorad3Scoped};

// The dissolve loop with every merge through Mesh::dissolve_edges: the reference.
Outcome plain_loop(const Mesh& grid, Pass pass) {
    StepwiseFaceMerges stepwise;
    PlainFaceDissolves plain;
    return run_pass(grid, pass);
}

TEST(BatchFaceMerge, LeavesWhatTheDissolveLoopLeaves) {
    const std::vector<GridRow> rows = grid_rows();
    for (const GridRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Mesh grid = make_grid(row.grid);
        for (const Pass pass : kAllPasses) {
            SCOPED_TRACE(int(pass));
            const Outcome loop = plain_loop(grid, pass);
            Outcome stepwise;
            {
                StepwiseFaceMerges only_the_loop;
                stepwise = run_pass(grid, pass);
            }
            const Outcome batch = run_pass(grid, pass);
            EXPECT_EQ(batch.counts, loop.counts);
            EXPECT_EQ(batch.merged, loop.merged);
            EXPECT_EQ(batch.rejected, loop.rejected);
            EXPECT_EQ(batch.mesh.size(), loop.mesh.size());
            for (std::size_t i = 0; i < std::min(batch.mesh.size(), loop.mesh.size()); ++i) {
                if (batch.mesh[i] != loop.mesh[i]) {
                    ADD_FAILURE() << "first difference:\n  loop:  " << loop.mesh[i]
                                  << "\n  batch: " << batch.mesh[i];
                    break;
                }
            }
            // The one pass builds each face once: fewer half-edge records than the loop. Faces
            // of other materials, or wound the other way, that merge when both are ignored are
            // left to the loop.
            const bool ignore_all = pass == Pass::Rodorad3IgnoreAll;
            const bool mixed = row.grid.materials > 1 || row.grid.flip_one;
            if (row.batched && !(ignore_all && mixed)) {
                EXPECT_LT(batch.half_edges, loop.half_edges);
            } else {
                EXPECT_EQ(batch.half_edges, stepwise.half_edges);
            }
        }
    }
}

}  // namespace batch_merge

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {
namespace batch_merge {

// Random grids (sizes, missing cells, materials, triangles, tilt, shuffled ids and faces,
// walls, hidden edges, a bent neighbour), fixed seeds: the one pass leaves what the loop does.
TEST(BatchFaceMerge, RandomGridsLeaveWhatTheLoopLeaves) {
    int batched = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        const Mesh grid = make_grid(random_grid(seed));
        for (const Pass pass : kAllPasses) {
            SCOPED_TRACE(int(pass));
            const Outcome loop = plain_loop(grid, pass);
            const Outcome batch = run_pass(grid, pass);
            if (batch.half_edges < loop.half_edges) ++batched;
            EXPECT_EQ(batch.counts, loop.counts);
            EXPECT_EQ(batch.merged, loop.merged);
            EXPECT_EQ(batch.rejected, loop.rejected);
            EXPECT_EQ(batch.mesh, loop.mesh);
        }
    }
    // Most of them go through the one pass, wholly or in part.
    EXPECT_GT(batched, 150);
}

// The loop's merges built straight from the two rings leave what the dissolves leave: the same
// faces (ids, rings from the same corner, attributes, normals to the bit, side flags), alive
// edges, vertices, curves, counts and pair sets, on the table's grids, sixty random ones,
// grids far from the origin and one with another face's corner just off a side (both left to
// the dissolve). Merges into a face the loop built are made in place, with fewer records.
TEST(StepwiseFaceMerge, RingMergesLeaveWhatTheDissolvesLeave) {
    int in_place = 0;
    std::vector<std::pair<std::string, GridSpec>> grids;
    for (const GridRow& row : grid_rows()) grids.emplace_back(row.name, row.grid);
    for (unsigned seed = 1; seed <= 60; ++seed)
        grids.emplace_back("seed " + std::to_string(seed), random_grid(seed));
    for (const float shift : {600.0f, 100000.0f}) {
        GridSpec g;
        g.cols = 5, g.rows = 4, g.shift = shift;
        grids.emplace_back("moved along x", g);
    }
    {
        GridSpec g;
        g.cols = 4, g.rows = 3, g.near_side = true;
        grids.emplace_back("a corner just off a side", g);
    }
    for (const auto& [name, spec] : grids) {
        SCOPED_TRACE(name);
        const Mesh grid = make_grid(spec);
        for (const Pass pass : kAllPasses) {
            SCOPED_TRACE(int(pass));
            const Outcome plain = plain_loop(grid, pass);
            Outcome quick;
            {
                StepwiseFaceMerges stepwise;
                quick = run_pass(grid, pass);
            }
            EXPECT_EQ(quick.counts, plain.counts);
            EXPECT_EQ(quick.merged, plain.merged);
            EXPECT_EQ(quick.rejected, plain.rejected);
            EXPECT_EQ(quick.mesh, plain.mesh);
            EXPECT_LE(quick.half_edges, plain.half_edges);
            if (quick.half_edges < plain.half_edges) ++in_place;
            // Far from the origin, or with a corner too near a side, every merge is the
            // dissolve's.
            if (spec.shift > 0.0f || spec.near_side) {
                EXPECT_EQ(quick.half_edges, plain.half_edges);
            }
        }
    }
    EXPECT_GT(in_place, 150);
}

// What the merge of two rings plans: the run of shared sides, the corner the merged ring
// starts at and the leftover sides as curves, drawn the way the first ring runs.
TEST(StepwiseFaceMerge, PlansTheMergedRing) {
    Mesh m;
    // 0 1 2 along the bottom, 3 4 5 along the top: A = 0 1 4 3, B = 1 2 5 4.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) m.add_vertex({float(i), float(j), 0});
    const auto next_on = [](std::vector<std::uint32_t> ring) {
        return NextOnRing([ring](std::uint32_t v) {
            for (std::size_t i = 0; i < ring.size(); ++i)
                if (ring[i] == v) return ring[(i + 1) % ring.size()];
            return 0xFFFFFFFFu;
        });
    };
    RingMerge plan;
    const std::vector<std::uint32_t> a{0, 1, 4, 3};
    ASSERT_TRUE(plan_ring_merge(m, a, VertexPair::of(1, 4), next_on({1, 2, 5, 4}), plan));
    EXPECT_EQ(plan.first, 1u);
    EXPECT_EQ(plan.run, 1u);
    EXPECT_EQ(plan.start, 0u);
    EXPECT_FALSE(plan.b_single);
    EXPECT_TRUE(plan.curves.empty());
    // B running back along three sides of an L-shaped A (filling its notch) leaves the two
    // shared sides besides the pair as curves.
    Mesh l;
    for (const Vec3 p : std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0},
                                          {0, 2, 0}, {3, 0, 0}, {3, 2, 0}, {2, 2, 0}})
        l.add_vertex(p);
    const std::vector<std::uint32_t> la{0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(plan_ring_merge(l, la, VertexPair::of(1, 2), next_on({1, 6, 7, 8, 4, 3, 2}), plan))
        << "a run of three sides";
    EXPECT_EQ(plan.first, 1u);
    EXPECT_EQ(plan.run, 3u);
    ASSERT_EQ(plan.curves.size(), 2u);
    // A pair that is not shared, or shared sides in two runs, is not planned.
    EXPECT_FALSE(plan_ring_merge(m, a, VertexPair::of(0, 1), next_on({1, 2, 5, 4}), plan));
    EXPECT_FALSE(plan_ring_merge(m, a, VertexPair::of(1, 4), next_on({4, 1, 2, 0, 3, 5}), plan));
}

// Sides keep apart from the other sides and the faces' corners: a grid does, a corner of
// another face half a millimetre off a side does not, nor does a grid beyond the bound.
TEST(StepwiseFaceMerge, SidesKeepApart) {
    const auto sides_of = [](const Mesh& m) {
        std::vector<VertexPair> sides;
        for (const std::uint32_t f : m.alive_faces()) {
            const std::vector<std::uint32_t> ring = m.face_vertices(f);
            for (std::size_t i = 0; i < ring.size(); ++i)
                sides.push_back(VertexPair::of(ring[i], ring[(i + 1) % ring.size()]));
        }
        return sides;
    };
    GridSpec g;
    g.cols = 3, g.rows = 3;
    const Mesh grid = make_grid(g);
    EXPECT_TRUE(sides_keep_apart(grid, sides_of(grid)));
    EXPECT_TRUE(sides_keep_apart(grid, sides_of(grid), 512.0));
    g.near_side = true;
    const Mesh near = make_grid(g);
    EXPECT_FALSE(sides_keep_apart(near, sides_of(near)));
    g.near_side = false;
    g.shift = 600.0f;
    const Mesh far = make_grid(g);
    EXPECT_TRUE(sides_keep_apart(far, sides_of(far)));
    EXPECT_FALSE(sides_keep_apart(far, sides_of(far), 512.0));
}

// Unit squares in a row along x, each split into two hard-edged triangles along one of its
// diagonals (rising: lower left to upper right), on shared vertices and linked, as a
// triangulated floor comes in from a mesh file.
Mesh split_squares(const std::vector<bool>& rising) {
    Mesh m;
    std::vector<std::uint32_t> low, high;
    for (std::size_t i = 0; i <= rising.size(); ++i) {
        low.push_back(m.add_vertex({float(i), 0, 0}));
        high.push_back(m.add_vertex({float(i), 1, 0}));
    }
    for (std::size_t i = 0; i < rising.size(); ++i) {
        const std::uint32_t a = low[i], b = low[i + 1], c = high[i + 1], d = high[i];
        if (rising[i]) {
            m.add_triangle(a, b, c);
            m.add_triangle(a, c, d);
        } else {
            m.add_triangle(a, b, d);
            m.add_triangle(b, c, d);
        }
    }
    m.link_shared_edges();
    return m;
}

// Both toolsets' coplanar merges turn the triangles of a row of squares into one face of the
// row's area, whichever diagonal splits each square, through the one pass and the loop alike,
// counting every merge and no merge that left no face.
TEST(CoplanarMerge, TrianglesOfSplitSquaresBecomeOneFace) {
    struct Row {
        const char* name;
        std::vector<bool> rising;
    };
    const Row rows[] = {
        {"one square, rising diagonal", {true}},
        {"one square, falling diagonal", {false}},
        {"two squares, both rising", {true, true}},
        {"two squares, both falling", {false, false}},
        {"two squares, rising then falling", {true, false}},
        {"two squares, falling then rising", {false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Mesh source = split_squares(row.rising);
        const std::uint64_t merges = 2 * row.rising.size() - 1;
        for (const bool stepwise : {true, false}) {
            SCOPED_TRACE(stepwise ? "loop" : "one pass");
            for (const Pass pass : {Pass::FixItMerge, Pass::FixItRun, Pass::Rodorad3}) {
                SCOPED_TRACE(int(pass));
                std::optional<StepwiseFaceMerges> loop;
                if (stepwise) loop.emplace();
                Mesh m;
                const Outcome out = run_pass(source, pass, &m);
                // Every merge counted (the whole repair run counts them fourth), and in
                // RodorAd3 no merge that left no face.
                const std::vector<std::uint64_t> counts =
                    pass == Pass::FixItMerge ? std::vector<std::uint64_t>{merges, merges, 1}
                    : pass == Pass::Rodorad3 ? std::vector<std::uint64_t>{merges, 0}
                                             : std::vector<std::uint64_t>{};
                if (pass == Pass::FixItRun) {
                    ASSERT_GT(out.counts.size(), 3u);
                    EXPECT_EQ(out.counts[3], merges);
                } else {
                    EXPECT_EQ(out.counts, counts);
                }
                const std::vector<std::uint32_t> alive = m.alive_faces();
                EXPECT_EQ(alive.size(), 1u);
                if (alive.size() != 1) continue;
                EXPECT_NEAR(m.face_area(alive[0]), float(row.rising.size()), 1e-5f);
                EXPECT_GT(m.faces()[alive[0]].normal.z, 0.99f);
                EXPECT_EQ(m.vertices().size(), source.vertices().size());
            }
        }
    }
}

}  // namespace batch_merge
}  // namespace
}  // namespace zelkor
