// Split edges (the straightness tests, seams, faces that would drop below three corners, what
// a rebuilt face keeps, merged vertices uncounted), split curves (joins, closing, too many
// matches, the candidate limits, and the cell-hash matching against a plain rescan) and faces
// moved to the default tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/fixit_repair.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/generators/repair_fixtures.h"

namespace zelkor {
namespace {

using test::edge_between;
using test::raw_face;
using test::wire_edge;

// The unit square with an extra vertex (4) on its bottom side at `middle`.
struct SplitSquare {
    // Ids follow the order of the add_vertex calls: 0 to 3 are the corners, counter-clockwise from
    // the origin, and 4 is the extra vertex. The tests name vertices by these numbers, so the
    // order must stay.
    Mesh m;
    std::uint32_t face = 0;
    explicit SplitSquare(Vec3 middle) {
        m.add_vertex({0, 0, 0});
        m.add_vertex({1, 0, 0});
        m.add_vertex({1, 1, 0});
        m.add_vertex({0, 1, 0});
        m.add_vertex(middle);
        // The ring visits 4 between 0 and 1, so the bottom side consists of the two edges 0-4 and
        // 4-1. The result is dereferenced unchecked, so `middle` has to be a position for which
        // add_ngon yields a face.
        face = *m.add_ngon({0, 4, 1, 2, 3});
    }
};

TEST(RepairSplitEdges, RetiresAStraightVertexOnlyWhenEveryTestHolds) {
    struct Row {
        const char* name;
        Vec3 middle;
        // Runs after the face attributes are set and just before the repair, so a row can add the
        // one condition that blocks it. The lambdas capture nothing, which lets them convert to a
        // plain function pointer.
        void (*edit)(SplitSquare&);
        bool repaired;
    };
    // The two offset rows bracket the straightness tolerance: 1e-5 is accepted and 2e-4 refused.
    // In the turning-back row vertex 4 is at x = 1.5, exactly on the line through 0 and 1 but
    // beyond 1, so distance to the line alone would accept it.
    const Row rows[] = {
        {"on the line", {0.5f, 0, 0}, [](SplitSquare&) {}, true},
        {"1e-5 off the line", {0.5f, 1e-5f, 0}, [](SplitSquare&) {}, true},
        {"2e-4 off the line", {0.5f, 2e-4f, 0}, [](SplitSquare&) {}, false},
        {"the path turns back (both neighbours on one side)",
         {1.5f, 0, 0},
         [](SplitSquare&) {},
         false},
        {"a seam on one of its edges",
         {0.5f, 0, 0},
         [](SplitSquare& s) { s.m.set_edge_seam(edge_between(s.m, 0, 4), 1); },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SplitSquare s(row.middle);
        // The repair may replace the face by a new one under another id, so these values are set
        // first and read back from whichever face is alive afterwards.
        s.m.set_face_material(s.face, 7);
        s.m.set_face_layer(s.face, 2);
        s.m.set_face_visible(s.face, 0);
        FaceExtras extras;
        extras.back_material = 5;
        extras.casts_shadows = 0;
        s.m.set_face_extras(s.face, extras);
        row.edit(s);
        FixItCounts counts;
        bool changed = false;
        // The empty last argument means no vertex counts as already merged, so a retired vertex
        // has to show up in the counter.
        repair_split_edges(s.m, FixItScope{}, counts, changed, {});
        EXPECT_EQ(changed, row.repaired);
        EXPECT_EQ(counts.split_edges_repaired, row.repaired ? 1u : 0u);
        EXPECT_EQ(s.m.vertex_alive(4), !row.repaired);
        const auto faces = s.m.alive_faces();
        // The checks below index faces[0], so a wrong count has to end the test here.
        ASSERT_EQ(faces.size(), 1u);
        if (!row.repaired) {
            // A refused repair must leave the face under its old id, not rebuild it with the same
            // corners.
            EXPECT_EQ(faces[0], s.face);
            continue;
        }
        // The comparison is exact: dropping 4 from 0, 4, 1, 2, 3 has to keep the starting corner
        // and the winding.
        EXPECT_EQ(s.m.face_vertices(faces[0]), (std::vector<std::uint32_t>{0, 1, 2, 3}));
        const Face& f = s.m.faces()[faces[0]];
        EXPECT_EQ(f.material, 7);
        EXPECT_EQ(f.layer, 2);
        EXPECT_EQ(f.visible, 0);
        EXPECT_EQ(f.extras, extras);
        // Both halves of the change are checked: the short edge 0-4 can no longer be found, and a
        // direct edge 0-1 spans the whole side.
        EXPECT_EQ(edge_between(s.m, 0, 4), kNoId);
        EXPECT_NE(edge_between(s.m, 0, 1), kNoId);
    }
}

TEST(RepairSplitEdges, TrianglesAndFacesThatWouldDropBelowThreeCorners) {
    {
        // A triangle with a vertex in the middle of one side: rebuilt as a triangle.
        Mesh m;
        m.add_vertex({0, 0, 0});
        m.add_vertex({2, 0, 0});
        m.add_vertex({0, 2, 0});
        m.add_vertex({1, 0, 0});
        // Vertex 3 at (1, 0, 0) is midway between 0 and 1, so the ring has four corners and three
        // remain once it is retired.
        m.add_ngon({0, 3, 1, 2});
        FixItCounts counts;
        bool changed = false;
        repair_split_edges(m, FixItScope{}, counts, changed, {});
        EXPECT_EQ(counts.split_edges_repaired, 1u);
        ASSERT_EQ(m.alive_faces().size(), 1u);
        EXPECT_EQ(m.face_vertices(m.alive_faces()[0]), (std::vector<std::uint32_t>{0, 1, 2}));
    }
    {
        // A sliver whose corner lies on the line of the other two: taking it out would leave
        // two corners, so it stays.
        Mesh m;
        m.add_vertex({0, 0, 0});
        m.add_vertex({1, 0, 0});
        m.add_vertex({2, 0, 0});
        // Vertex 1 is exactly midway between 0 and 2 and passes any straightness test, so the
        // corner count (3 - 1 = 2) is what has to hold it back.
        raw_face(m, {0, 1, 2});
        FixItCounts counts;
        bool changed = false;
        repair_split_edges(m, FixItScope{}, counts, changed, {});
        EXPECT_FALSE(changed);
        EXPECT_TRUE(m.vertex_alive(1));
    }
    {
        // A loose straight chain of two edge records: the middle vertex goes with both.
        Mesh m;
        m.add_vertex({0, 0, 0});
        m.add_vertex({1, 0, 0});
        m.add_vertex({2, 0, 0});
        // The record ids are kept because the checks read the alive flags of these same slots
        // after the repair.
        const std::uint32_t a = wire_edge(m, 0, 1);
        const std::uint32_t b = wire_edge(m, 1, 2);
        FixItCounts counts;
        bool changed = false;
        repair_split_edges(m, FixItScope{}, counts, changed, {});
        EXPECT_EQ(counts.split_edges_repaired, 1u);
        EXPECT_FALSE(m.vertex_alive(1));
        EXPECT_FALSE(m.edges()[a].alive);
        EXPECT_FALSE(m.edges()[b].alive);
    }
}

TEST(RepairSplitEdges, MergedVerticesAreNotCountedAndScopeLimits) {
    {
        SplitSquare s({0.5f, 0, 0});
        FixItCounts counts;
        bool changed = false;
        // Vertex 4 is passed in as already merged. It is still retired and `changed` is still set,
        // because the mesh did change, but the split-edge counter stays at 0.
        repair_split_edges(s.m, FixItScope{}, counts, changed, {4});
        EXPECT_TRUE(changed);
        EXPECT_EQ(counts.split_edges_repaired, 0u);
        EXPECT_FALSE(s.m.vertex_alive(4));
    }
    {
        // Only one of the vertex's two steps selected: left alone.
        SplitSquare s({0.5f, 0, 0});
        FixItScope scope;
        scope.restricted = true;
        // The side's two steps are the pairs 0-4 and 4-1. With the first alone in the scope,
        // retiring vertex 4 would also alter an edge outside it.
        insert_pair(scope.pairs, VertexPair::of(0, 4));
        FixItCounts counts;
        bool changed = false;
        repair_split_edges(s.m, scope, counts, changed, {});
        EXPECT_FALSE(changed);
        // The same mesh, counter and flag are used again. That works because the first call left
        // them untouched, so the count of 1 comes from the second call alone.
        insert_pair(scope.pairs, VertexPair::of(4, 1));
        repair_split_edges(s.m, scope, counts, changed, {});
        EXPECT_EQ(counts.split_edges_repaired, 1u);
    }
    {
        // A side split three times: one sweep takes every other vertex (the touched face waits
        // for the next sweep), and the sweeps go on until the side is whole.
        Mesh m;
        m.add_vertex({0, 0, 0});
        m.add_vertex({4, 0, 0});
        m.add_vertex({4, 4, 0});
        m.add_vertex({0, 4, 0});
        // These become vertices 4, 5 and 6 at x = 1, 2 and 3, so the ring below has seven corners,
        // and four are left after three removals.
        for (int i = 1; i <= 3; ++i) m.add_vertex({float(i), 0, 0});
        m.add_ngon({0, 4, 5, 6, 1, 2, 3});
        FixItCounts counts;
        bool changed = false;
        repair_split_edges(m, FixItScope{}, counts, changed, {});
        EXPECT_EQ(counts.split_edges_repaired, 3u);
        ASSERT_EQ(m.alive_faces().size(), 1u);
        EXPECT_EQ(m.face_vertices(m.alive_faces()[0]).size(), 4u);
    }
}

// A path of loose edges through the points, one vertex each; returns the vertex ids.
std::vector<std::uint32_t> edge_path(Mesh& m, const std::vector<Vec3>& points, bool closed) {
    // `points` must not be empty when `closed` is set, since back() and front() are read. The
    // first point must not be repeated at the end either: it would become a second vertex at the
    // same place, and the ring would not meet itself at one vertex.
    std::vector<std::uint32_t> v;
    for (const Vec3& p : points) v.push_back(m.add_vertex(p));
    for (std::size_t i = 0; i + 1 < v.size(); ++i) wire_edge(m, v[i], v[i + 1]);
    if (closed) wire_edge(m, v.back(), v.front());
    return v;
}

TEST(RepairSplitCurves, JoinsPiecesEndToEnd) {
    {
        // Two open curves meeting at a vertex of valence 2 on naked edges of a face.
        Mesh m;
        // The face supplies the edges 0-1 and 1-2, so vertex 1 has two neighbours and both edges
        // border one face. That gives the curves below matching surroundings on either side of
        // their meeting point.
        testing::add_face(m, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}});
        const std::uint32_t a = m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
        // This piece is stored backwards, from x = 2 to x = 1, so the two curves meet back to
        // back. Its points have to be reversed before they are appended to the first curve.
        const std::uint32_t b = m.add_curve({{2, 0, 0}, {1, 0, 0}}, false);
        m.curves()[a].arc = 1;
        m.curves()[b].arc = 1;
        FixItCounts counts;
        bool changed = false;
        repair_split_curves(m, FixItScope{}, counts, changed);
        EXPECT_EQ(counts.split_curves_repaired, 1u);
        // The curve with the lower index takes over the joined points and the other one is erased.
        EXPECT_FALSE(m.curves()[b].alive);
        EXPECT_EQ(m.curves()[a].points, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
        EXPECT_FALSE(m.curves()[a].closed);
        EXPECT_TRUE(m.curves()[a].arc);
    }
    {
        // Two open curves that together close a ring: one closed curve, the repeat dropped.
        Mesh m;
        edge_path(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
        // The two pieces touch at both (1, 1, 0) and (0, 0, 0), so a single join also brings the
        // outer ends together.
        const std::uint32_t a = m.add_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
        const std::uint32_t b = m.add_curve({{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, false);
        m.curves()[a].arc = 1;
        m.curves()[b].arc = 1;
        FixItCounts counts;
        bool changed = false;
        repair_split_curves(m, FixItScope{}, counts, changed);
        EXPECT_EQ(counts.split_curves_repaired, 1u);
        EXPECT_FALSE(m.curves()[b].alive);
        const Curve& c = m.curves()[a];
        EXPECT_TRUE(c.closed);
        // Both pieces had the arc flag, yet a closed result drops it.
        EXPECT_FALSE(c.arc);
        // The order shows which end joined first. The front of the first curve, (0, 0, 0), meets
        // the back of the second, so the first is reversed to (1, 1), (1, 0), (0, 0) and the
        // second adds (0, 1), (1, 1). The last point repeats the first and is dropped, leaving
        // four.
        EXPECT_EQ(c.points, (std::vector<Vec3>{{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
    }
}

TEST(RepairSplitCurves, PiecesLeftApart) {
    struct Row {
        const char* name;
        void (*build)(Mesh&);
    };
    const Row rows[] = {
        {"three curves meeting at one point",
         [](Mesh& m) {
             edge_path(m, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false);
             m.add_vertex({0, 1, 0});
             // The path made vertices 0, 1 and 2, so the new one is 3, and this edge gives the
             // origin a third neighbour. Each curve end there also sees two other ends, so the
             // match count already rules out a join.
             wire_edge(m, 1, 3);
             m.add_curve({{-1, 0, 0}, {0, 0, 0}}, false);
             m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
             m.add_curve({{0, 0, 0}, {0, 1, 0}}, false);
         }},
        {"the meeting vertex has valence 3",
         [](Mesh& m) {
             edge_path(m, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false);
             m.add_vertex({0, 1, 0});
             // Only two curves meet here, so their ends match one to one and the third neighbour
             // of vertex 1 is what prevents the join.
             wire_edge(m, 1, 3);
             m.add_curve({{-1, 0, 0}, {0, 0, 0}}, false);
             m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
         }},
        {"no vertex under the meeting point",
         [](Mesh& m) {
             m.add_curve({{-1, 0, 0}, {0, 0, 0}}, false);
             m.add_curve({{0, 0, 0}, {1, 0, 0}}, false);
         }},
        {"ends 2e-4 apart",
         [](Mesh& m) {
             edge_path(m, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false);
             m.add_curve({{-1, 0, 0}, {0, 0, 0}}, false);
             // The gap of 0.0002 is twice the 1e-4 within which two ends count as touching.
             m.add_curve({{0.0002f, 0, 0}, {1, 0, 0}}, false);
         }},
        {"a lone candidate",
         [](Mesh& m) {
             edge_path(m, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false);
             m.add_curve({{-1, 0, 0}, {0, 0, 0}}, false);
             m.add_curve({{0, 0, 0}, {1, 0, 0}}, true);  // closed: not a candidate
         }},
        {"5,000 loose pieces (more than 4,000 candidates)",
         [](Mesh& m) {
             std::vector<Vec3> points;
             // Neighbouring pieces share exactly equal end points and the path puts a vertex under
             // each, so apart from the candidate limit these pieces would be joinable.
             for (int i = 0; i <= 5000; ++i) points.push_back({float(i) * 0.01f, 0, 0});
             edge_path(m, points, false);
             for (int i = 0; i < 5000; ++i) m.add_curve({points[i], points[i + 1]}, false);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        row.build(m);
        // A copy taken before the pass, since the checks compare every curve with its former
        // points and alive flag.
        const std::vector<Curve> before = m.curves();
        FixItCounts counts;
        bool changed = false;
        repair_split_curves(m, FixItScope{}, counts, changed);
        EXPECT_FALSE(changed);
        EXPECT_EQ(counts.split_curves_repaired, 0u);
        ASSERT_EQ(m.curves().size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(m.curves()[i].points, before[i].points);
            EXPECT_EQ(m.curves()[i].alive, before[i].alive);
        }
    }
}

// The split-curve pass as written: every candidate end compared with every candidate end and
// a scan from the first curve after every join.
void split_curves_by_rescan(Mesh& mesh, FixItCounts& counts, bool& changed) {
    auto& curves = mesh.curves();
    // Evaluated afresh at each use, because a join can erase or close a curve and so end its
    // candidacy. The minimum of two points also makes the lookups of the second and second-to-last
    // point below valid.
    auto candidate = [&](std::uint64_t c) {
        const Curve& k = curves[c];
        return k.alive && !k.bound && !k.closed && k.points.size() >= 2;
    };
    std::size_t n = 0;
    for (std::uint64_t c = 0; c < curves.size(); ++c) n += candidate(c);
    // Checked once, before any join. Joins only lower the number of candidates, so the upper limit
    // cannot be crossed later.
    if (n < 2 || n > 4000) return;
    // Built once for all the scans: the joins rewrite curves, while the index and grid are
    // consulted for vertices, edges and faces.
    MeshTopologyIndex index;
    index.build(mesh);
    VertexGrid grid;
    grid.build(mesh, index);
    std::unordered_map<std::uint32_t, int> valence;
    // A pair may appear under both faces and edge records. Merging them in a set counts it once,
    // so valence is the number of distinct neighbours.
    VertexPairSet all;
    for (const auto& e : index.pair_faces) all.insert(e.first);
    for (const auto& e : index.pair_edges) all.insert(e.first);
    for (const VertexPair& p : all) {
        ++valence[p.first];
        ++valence[p.second];
    }
    auto faces_on = [&](std::uint32_t a, std::uint32_t b) -> std::size_t {
        // A pair without faces gives 0, so two loose edges compare as equal.
        const auto it = index.pair_faces.find(VertexPair::of(a, b));
        return it == index.pair_faces.end() ? 0 : it->second.size();
    };
    auto near = [](Vec3 a, Vec3 b) { return length(a - b) <= 1e-4f; };
    // Each join takes at least one candidate away and there are at most 4,000, so the scans end
    // through the return below long before this bound.
    for (int scan = 0; scan < 100000; ++scan) {
        bool joined = false;
        for (std::uint64_t d = 0; d < curves.size() && !joined; ++d) {
            if (!candidate(d)) continue;
            for (int end = 0; end < 2 && !joined; ++end) {
                const Vec3 e = end == 0 ? curves[d].points.front() : curves[d].points.back();
                std::size_t matches = 0;
                std::uint64_t k = 0;
                int k_end = 0;
                for (std::uint64_t c = 0; c < curves.size(); ++c) {
                    if (!candidate(c)) continue;
                    for (int ce = 0; ce < 2; ++ce) {
                        // An end is not compared with itself, but the other end of the same curve
                        // does count as a match.
                        if (c == d && ce == end) continue;
                        const Vec3 p = ce == 0 ? curves[c].points.front() : curves[c].points.back();
                        if (near(p, e)) {
                            ++matches;
                            k = c;
                            k_end = ce;
                        }
                    }
                }
                // No match means a free end, and two or more leave the partner ambiguous. With k
                // == d the only match is the curve's own other end, so a curve that already
                // touches itself is not joined to itself.
                if (matches != 1 || k == d) continue;
                const std::uint32_t w = grid.nearest_vertex(e, 2e-4f);
                // The subscript inserts 0 for a vertex without neighbours, which then fails the
                // test for 2.
                if (w == VertexGrid::kNone || valence[w] != 2) continue;
                const auto& pd = curves[d].points;
                const auto& pk = curves[k].points;
                // h and f lie under the next point inward on each curve. On a two-point curve that
                // is simply its other end.
                const std::uint32_t h =
                    grid.nearest_vertex(end == 0 ? pd[1] : pd[pd.size() - 2], 2e-4f);
                const std::uint32_t f =
                    grid.nearest_vertex(k_end == 0 ? pk[1] : pk[pk.size() - 2], 2e-4f);
                if (h == VertexGrid::kNone || f == VertexGrid::kNone) continue;
                // Both steps away from the meeting vertex must border the same number of faces, so
                // a piece on a naked edge is not joined to one on an edge shared by two faces.
                if (faces_on(w, h) != faces_on(w, f)) continue;
                std::vector<Vec3> joined_points = pd;
                // The first list must end at the meeting point and the second must start there.
                // Appending from begin() + 1 then keeps that point once.
                if (end == 0) std::reverse(joined_points.begin(), joined_points.end());
                std::vector<Vec3> tail = pk;
                if (k_end == 1) std::reverse(tail.begin(), tail.end());
                joined_points.insert(joined_points.end(), tail.begin() + 1, tail.end());
                bool closed = false;
                // Four points are required because the repeated last one is dropped, so a closed
                // curve keeps at least three.
                if (joined_points.size() >= 4 &&
                    near(joined_points.front(), joined_points.back())) {
                    joined_points.pop_back();
                    closed = true;
                }
                // Has to precede erase_curve, since it still reads the partner's flag.
                curves[d].arc = curves[d].arc && curves[k].arc && !closed;
                curves[d].points = joined_points;
                curves[d].closed = closed;
                mesh.erase_curve(k);
                ++counts.split_curves_repaired;
                changed = true;
                joined = true;
            }
        }
        if (!joined) return;
    }
}

TEST(RepairSplitCurves, CellHashMatchingGivesTheRescansJoins) {
    // Chains of loose edges cut into pieces at random, the pieces listed in shuffled order and
    // some reversed; some chains close into rings, some meet at a vertex of valence 3.
    std::uint32_t seed = 12345;
    auto next = [&]() {
        // Unsigned arithmetic wraps, so the fixed seed yields the same sequence on every run. The
        // shift drops the low bits, which repeat quickly in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    Mesh mesh;
    std::vector<std::vector<Vec3>> pieces;
    for (int chain = 0; chain < 60; ++chain) {
        const bool ring = chain % 4 == 0;
        // Between 4 and 15 points, so points[2] exists for the branch below and is an inner vertex
        // of an open chain.
        const int length = 4 + int(next() % 12);
        std::vector<Vec3> points;
        for (int i = 0; i < length; ++i) {
            const float t = float(i) / float(length);
            // Chains are centred 1 apart in x and rings reach 0.3 to either side, so different
            // chains cannot touch and matches stay within one chain.
            points.push_back(ring
                                 ? Vec3{float(chain) + 0.3f * std::cos(6.2831853f * t),
                                        0.3f * std::sin(6.2831853f * t), 0}
                                 : Vec3{float(chain), float(i) * 0.05f, float(next() % 3) * 0.01f});
        }
        edge_path(mesh, points, ring);
        if (chain % 7 == 3) {  // a branch: the cut vertex there has valence 3
            const std::uint32_t v = mesh.add_vertex(points[2] + Vec3{0.02f, 0, 0});
            // After add_vertex the last index is v, and the chain's own vertices come just before
            // it. With 4 points in an empty mesh, v is 4 and 5 - 1 - 4 + 2 gives vertex 2, the one
            // under points[2].
            wire_edge(mesh, static_cast<std::uint32_t>(mesh.vertices().size() - 1 - length + 2), v);
        }
        // Done after edge_path, which closes a ring by an edge. The curves need the start point
        // again so that the last piece ends where the first begins.
        if (ring) points.push_back(points.front());
        std::size_t start = 0;
        while (start + 1 < points.size()) {
            // A piece spans one to three segments, cut short at the end of the chain. The next
            // piece starts at this same point, so neighbours share an exactly equal end.
            const std::size_t end = std::min(points.size() - 1, start + 1 + next() % 3);
            std::vector<Vec3> piece(points.begin() + long(start), points.begin() + long(end) + 1);
            if (next() % 2) std::reverse(piece.begin(), piece.end());
            pieces.push_back(piece);
            start = end;
        }
    }
    // Shuffles from the back with the same generator, so the order of the curves is repeatable
    // too.
    for (std::size_t i = pieces.size(); i > 1; --i) std::swap(pieces[i - 1], pieces[next() % i]);
    for (const auto& piece : pieces) mesh.add_curve(piece, false);

    // Both passes edit their mesh, so each gets its own copy of the same input.
    Mesh by_hash(mesh), by_rescan(mesh);
    FixItCounts counts_hash, counts_rescan;
    bool changed_hash = false, changed_rescan = false;
    repair_split_curves(by_hash, FixItScope{}, counts_hash, changed_hash);
    split_curves_by_rescan(by_rescan, counts_rescan, changed_rescan);
    // Guards against the two passes agreeing merely because neither joined anything.
    EXPECT_GT(counts_hash.split_curves_repaired, 50u);
    EXPECT_EQ(counts_hash, counts_rescan);
    ASSERT_EQ(by_hash.curves().size(), by_rescan.curves().size());
    // Curves are compared slot by slot with exact points, erased ones included. The hash pass
    // therefore has to pick the same survivors and directions, not just equivalent shapes.
    for (std::size_t i = 0; i < by_hash.curves().size(); ++i) {
        SCOPED_TRACE(i);
        const Curve& a = by_hash.curves()[i];
        const Curve& b = by_rescan.curves()[i];
        EXPECT_EQ(a.alive, b.alive);
        EXPECT_EQ(a.closed, b.closed);
        EXPECT_EQ(a.arc, b.arc);
        EXPECT_EQ(a.points, b.points);
    }
}

TEST(MoveFacesToLayer0, MovesFacesOnOtherLayers) {
    Mesh m;
    const std::uint32_t on3 = testing::add_face(m, testing::square(0, 0, 1));
    const std::uint32_t on0 = testing::add_face(m, testing::square(2, 0, 1));
    const std::uint32_t off_scope = testing::add_face(m, testing::square(4, 0, 1));
    m.set_face_layer(on3, 3);
    m.set_face_layer(off_scope, 4);
    {
        // Works on a copy so that the restricted case below still finds the faces on layers 3 and
        // 4.
        Mesh all(m);
        FixItCounts counts;
        bool changed = false;
        move_faces_to_layer0(all, FixItScope{}, counts, changed);
        EXPECT_TRUE(changed);
        // Two, not three: the face already on layer 0 is in scope but is not counted as moved.
        EXPECT_EQ(counts.entities_moved_to_layer0, 2u);
        for (const std::uint32_t f : {on3, on0, off_scope}) EXPECT_EQ(all.faces()[f].layer, 0);
    }
    {
        // The selection holds one face to move and one already on layer 0, so the expected count
        // is 1, and the face on layer 4 has to stay where it is.
        const std::vector<std::uint32_t> faces{on3, on0};
        FixItRestriction r;
        r.restricted = true;
        r.faces = faces;
        FixItCounts counts;
        bool changed = false;
        move_faces_to_layer0(m, build_fixit_scope(r, m), counts, changed);
        EXPECT_EQ(counts.entities_moved_to_layer0, 1u);
        EXPECT_EQ(m.faces()[on3].layer, 0);
        EXPECT_EQ(m.faces()[off_scope].layer, 4);
    }
}

}  // namespace
}  // namespace zelkor
