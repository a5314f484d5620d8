// The repair passes on whole faces: duplicates by canonical ring (winding kept, oldest kept,
// scope), planar holes (closed, oriented, or left open for flat openings, non-planar loops and
// figure eights) and internal faces (counts lowered as faces go, a restricted scope growing),
// plus the scope built from a selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/fixit_repair.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/generators/repair_fixtures.h"
#include "tests/support/box_mesh.h"

namespace zelkor {
namespace {

using test::edge_between;
using test::raw_face;

FixItScope unrestricted() {
    return FixItScope{};
}

FixItScope scope_of(const Mesh& mesh, std::vector<std::uint32_t> faces,
                    std::vector<std::uint32_t> edges = {}) {
    FixItRestriction r;
    r.restricted = true;
    r.faces = faces;
    r.edges = edges;
    return build_fixit_scope(r, mesh);
}

TEST(FixItScope, BuiltFromTheSelection) {
    Mesh m;
    for (int i = 0; i < 6; ++i) m.add_vertex({float(i), float(i * i), 0});
    const auto f = m.add_triangle(0, 1, 2);
    ASSERT_TRUE(f);
    const auto dead = m.add_triangle(3, 4, 5);
    ASSERT_TRUE(dead);
    m.erase_face(*dead);
    const std::uint32_t e = edge_between(m, 3, 4);
    FixItRestriction r;
    r.restricted = true;
    const std::vector<std::uint32_t> faces{*f, *dead, 999};     // dead and unknown give nothing
    const std::vector<std::uint32_t> edges{e, 12345};           // an unknown edge gives nothing
    const std::vector<std::uint64_t> curves{7, 7, 1ull << 40};  // curve indices as given
    r.faces = faces;
    r.edges = edges;
    r.curves = curves;
    const FixItScope s = build_fixit_scope(r, m);
    EXPECT_TRUE(s.restricted);
    const VertexPairSet expected{VertexPair::of(0, 1), VertexPair::of(1, 2), VertexPair::of(2, 0),
                                 VertexPair::of(3, 4)};
    EXPECT_EQ(s.pairs, expected);
    EXPECT_EQ(s.curves, (std::unordered_set<std::uint64_t>{7, 1ull << 40}));
    EXPECT_TRUE(s.has_curve(7));
    EXPECT_FALSE(s.has_curve(8));

    r.restricted = false;  // unrestricted: everything in scope, both sets empty
    const FixItScope all = build_fixit_scope(r, m);
    EXPECT_TRUE(all.pairs.empty());
    EXPECT_TRUE(all.curves.empty());
    EXPECT_TRUE(all.has_pair(VertexPair::of(40, 41)));
    EXPECT_TRUE(all.has_curve(99));
}

TEST(RemoveDuplicateFaces, SameWindingGoesReversedStays) {
    Mesh m;
    for (int i = 0; i < 4; ++i) m.add_vertex({float(i), float(i % 2), float(i / 3)});
    raw_face(m, {1, 2, 3});  // 0: kept
    raw_face(m, {2, 3, 1});  // 1: the same cycle, goes
    raw_face(m, {3, 2, 1});  // 2: the opposite winding, stays
    raw_face(m, {1, 2});     // 3: not a valid face, never a duplicate
    raw_face(m, {2, 1});
    FixItCounts counts;
    bool changed = false;
    remove_duplicate_faces(m, unrestricted(), counts, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(counts.duplicate_faces_removed, 1u);
    EXPECT_EQ(m.alive_faces(), (std::vector<std::uint32_t>{0, 2, 3, 4}));

    FixItCounts again;
    bool changed_again = false;
    remove_duplicate_faces(m, unrestricted(), again, changed_again);
    EXPECT_FALSE(changed_again);
    EXPECT_EQ(again, FixItCounts{});
}

TEST(RemoveDuplicateFaces, ScopeDecidesWhatGoesTheOldestStays) {
    struct Row {
        const char* name;
        std::vector<std::uint32_t> selected_faces;  // faces whose steps form the scope
        std::vector<std::uint32_t> alive_after;
    };
    // Faces 0 and 2 repeat face 1's cycle on vertices 0..2; face 3 lies on other vertices.
    const Row rows[] = {
        {"the copies in scope go, the oldest stays though out of scope", {1}, {0, 3}},
        {"out of scope: nothing goes", {3}, {0, 1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        for (int i = 0; i < 6; ++i) m.add_vertex({float(i), float(i * i), 0});
        raw_face(m, {0, 1, 2});
        raw_face(m, {1, 2, 0});
        raw_face(m, {2, 0, 1});
        raw_face(m, {3, 4, 5});
        const FixItScope scope = scope_of(m, row.selected_faces);
        FixItCounts counts;
        bool changed = false;
        remove_duplicate_faces(m, scope, counts, changed);
        EXPECT_EQ(m.alive_faces(), row.alive_after);
        EXPECT_EQ(counts.duplicate_faces_removed, 4 - row.alive_after.size());
    }
}

TEST(RemoveDuplicateFaces, ManyCopiesOfOneFace) {
    Mesh m;
    for (int i = 0; i < 3; ++i) m.add_vertex({float(i), float(i * i), 0});
    constexpr std::uint32_t kCopies = 100000;
    for (std::uint32_t i = 0; i < kCopies; ++i) {
        raw_face(m, {i % 3, (i + 1) % 3, (i + 2) % 3});
    }
    FixItCounts counts;
    bool changed = false;
    remove_duplicate_faces(m, unrestricted(), counts, changed);
    EXPECT_EQ(counts.duplicate_faces_removed, kCopies - 1);
    EXPECT_EQ(m.alive_faces(), (std::vector<std::uint32_t>{0}));
}

TEST(FillPlanarHoles, ClosesABoxMissingASide) {
    for (int missing = 0; missing < 6; ++missing) {
        SCOPED_TRACE(missing);
        Mesh m;
        const std::vector<std::uint32_t> faces = test::add_box(m, {0, 0, 0}, {2, 3, 1.5f});
        m.link_shared_edges();
        const float volume = m.compute_volume();
        ASSERT_TRUE(m.erase_face(faces[missing]));
        FixItCounts counts;
        bool changed = false;
        fill_planar_holes(m, unrestricted(), counts, changed);
        EXPECT_TRUE(changed);
        EXPECT_EQ(counts.facets_added, 1u);
        EXPECT_EQ(m.count_alive_faces(), 6u);
        EXPECT_EQ(m.count_naked_edges(), 0u);
        // Wound against its neighbours, so the box is closed and faces out again.
        EXPECT_NEAR(m.compute_volume(), volume, 1e-4);
        EXPECT_GT(m.compute_volume(), 0.0f);
    }
}

TEST(FillPlanarHoles, LoopsThatStayOpen) {
    struct Row {
        const char* name;
        void (*build)(Mesh&);
    };
    const Row rows[] = {
        {"an opening in a flat surface",
         [](Mesh& m) {
             for (int i = 0; i < 3; ++i)
                 for (int j = 0; j < 3; ++j)
                     if (i != 1 || j != 1)
                         testing::add_face(m, testing::square(float(i), float(j), 1));
         }},
        {"a loop that is not planar",
         [](Mesh& m) {
             const auto f = test::add_box(m, {0, 0, 0}, {1, 1, 1});
             m.link_shared_edges();
             m.erase_face(f[1]);  // the top
             std::uint32_t top = kNoId;
             for (std::uint32_t v = 0; v < m.vertices().size(); ++v)
                 if (m.vertices()[v].position() == Vec3{1, 1, 1}) top = v;
             m.vertices().write(top).z = 1.01f;
         }},
        {"a figure eight: two open boxes whose rims share one corner",
         [](Mesh& m) {
             test::VertexAt at(m);
             // The first box has no top, the second (one up and across) no bottom.
             const int bottom[4] = {0, 2, 3, 1}, top[4] = {4, 5, 7, 6};
             const int sides[4][4] = {{0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
             for (const float o : {0.0f, 1.0f}) {
                 auto v = [&](int i) {
                     return at(
                         Vec3{o + float(i & 1), o + float((i >> 1) & 1), o + float((i >> 2) & 1)});
                 };
                 const int* cap = o == 0.0f ? bottom : top;
                 m.add_ngon({v(cap[0]), v(cap[1]), v(cap[2]), v(cap[3])});
                 for (const auto& q : sides) m.add_ngon({v(q[0]), v(q[1]), v(q[2]), v(q[3])});
             }
             m.link_shared_edges();
         }},
        {"a lone triangle: its own face is parallel to the loop",
         [](Mesh& m) {
             testing::add_face(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        row.build(m);
        const std::uint64_t faces_before = m.faces().size();
        FixItCounts counts;
        bool changed = false;
        fill_planar_holes(m, unrestricted(), counts, changed);
        EXPECT_FALSE(changed);
        EXPECT_EQ(counts.facets_added, 0u);
        EXPECT_EQ(m.faces().size(), faces_before);
    }
}

TEST(FillPlanarHoles, RestrictedToLoopsTouchingTheSelection) {
    Mesh m;
    const auto a = test::add_box(m, {0, 0, 0}, {1, 1, 1});
    const auto b = test::add_box(m, {3, 0, 0}, {4, 1, 1});
    m.link_shared_edges();
    m.erase_face(a[1]);
    m.erase_face(b[1]);
    const FixItScope scope = scope_of(m, {b[2]});  // the front of the second box
    FixItCounts counts;
    bool changed = false;
    fill_planar_holes(m, scope, counts, changed);
    EXPECT_EQ(counts.facets_added, 1u);
    EXPECT_EQ(m.count_naked_edges(), 4u);  // the first box is still open
}

TEST(RemoveInternalFaces, AWallTwoCubesShare) {
    Mesh m;
    const std::vector<std::uint32_t> shared = test::add_cube_cells(m, {{0, 0, 0}, {1, 0, 0}});
    ASSERT_EQ(shared.size(), 1u);
    FixItCounts counts;
    bool changed = false;
    FixItScope scope = unrestricted();
    remove_internal_faces(m, scope, counts, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(counts.internal_faces_removed, 1u);
    EXPECT_FALSE(m.face_alive(shared[0]));
    MeshTopologyIndex index;
    index.build(m);
    for (const auto& [pair, positions] : index.pair_faces) EXPECT_EQ(positions.size(), 2u);
    EXPECT_EQ(m.count_alive_faces(), 10u);
}

TEST(RemoveInternalFaces, CountsDropAsFacesGoAndARestrictedScopeGrows) {
    // Four cubes round one vertical line: four inner walls share that line, so after two of
    // them go the line has two faces left and the other two walls are no longer internal.
    const std::vector<std::array<int, 3>> cells{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    {
        Mesh m;
        const auto walls = test::add_cube_cells(m, cells);
        ASSERT_EQ(walls.size(), 4u);
        FixItScope scope = unrestricted();
        FixItCounts counts;
        bool changed = false;
        remove_internal_faces(m, scope, counts, changed);
        EXPECT_EQ(counts.internal_faces_removed, 2u);
        EXPECT_FALSE(m.face_alive(walls[0]));
        EXPECT_FALSE(m.face_alive(walls[1]));
        EXPECT_TRUE(m.face_alive(walls[2]));
        EXPECT_TRUE(m.face_alive(walls[3]));
    }
    {
        // Only the outer upright edge of the second wall is selected: the first wall is out of
        // scope when visited, the second goes and brings the shared line into scope, so the
        // third goes too; the first is not visited again.
        Mesh m;
        const auto walls = test::add_cube_cells(m, cells);
        const auto ring = m.face_vertices(walls[1]);
        std::uint32_t outer = kNoId;
        for (std::size_t i = 0; i < ring.size() && outer == kNoId; ++i) {
            const std::uint32_t x = ring[i], y = ring[(i + 1) % ring.size()];
            const Vec3 px = m.vertices()[x].position(), py = m.vertices()[y].position();
            const bool upright = px.x == py.x && px.y == py.y;
            const bool on_axis = px.x == 1.0f && px.y == 1.0f;
            if (upright && !on_axis) outer = edge_between(m, x, y);
        }
        ASSERT_NE(outer, kNoId);
        FixItScope scope = scope_of(m, {}, {outer});
        FixItCounts counts;
        bool changed = false;
        remove_internal_faces(m, scope, counts, changed);
        EXPECT_EQ(counts.internal_faces_removed, 2u);
        EXPECT_TRUE(m.face_alive(walls[0]));
        EXPECT_FALSE(m.face_alive(walls[1]));
        EXPECT_FALSE(m.face_alive(walls[2]));
        EXPECT_TRUE(m.face_alive(walls[3]));
        EXPECT_GT(scope.pairs.size(), 1u);
    }
}

}  // namespace
}  // namespace zelkor
