// The memoised selection results: the short- and long-list slots side by side, answers kept
// while nothing changes and computed again after a write to an element array, a revision
// change or another list; duplicate endpoint pairs counted once; the edges of a face set.
#include <gtest/gtest.h>

#include "app/selection/selection_caches.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// N triangles on their own vertices; their edge ids in id order.
std::vector<std::uint32_t> triangles(Mesh& mesh, int n) {
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i);
        mesh.add_triangle(mesh.add_vertex({x, 0, 0}), mesh.add_vertex({x + 0.5f, 0, 0}), mesh.add_vertex({x, 1, 0}));
    }
    std::vector<std::uint32_t> edges;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e)
        if (mesh.edges()[e].alive) edges.push_back(e);
    return edges;
}

TEST(SelectionCaches, ShortAndLongListsKeepTheirOwnSlot) {
    Mesh mesh;
    const std::vector<std::uint32_t> all = triangles(mesh, 1400);
    ASSERT_GE(all.size(), 4096u);
    const std::vector<std::uint32_t> short_list(all.begin(), all.begin() + 4095);
    const std::vector<std::uint32_t> long_list(all.begin(), all.begin() + 4096);
    EdgeMaskCache cache;
    EXPECT_EQ(cached_selection_flag_count(cache, mesh, short_list), 4095u);
    EXPECT_EQ(cached_selection_flag_count(cache, mesh, long_list), 4096u);
    EXPECT_EQ(cache.counts.computations(), 2u);
    EXPECT_EQ(cache.masks.computations(), 2u);
    // Both answered from their slots now.
    EXPECT_EQ(cached_selection_flag_count(cache, mesh, short_list), 4095u);
    EXPECT_EQ(cached_selection_flag_count(cache, mesh, long_list), 4096u);
    const SharedBytes m1 = cached_unique_edge_mask(cache, mesh, long_list);
    EXPECT_EQ(cached_unique_edge_mask(cache, mesh, long_list), m1);  // the same shared list
    EXPECT_EQ(cache.counts.computations(), 2u);
    EXPECT_EQ(cache.masks.computations(), 2u);
    // Another list of the same length replaces the slot's answer.
    std::vector<std::uint32_t> other(all.end() - 4095, all.end());
    EXPECT_EQ(cached_selection_flag_count(cache, mesh, other), 4095u);
    EXPECT_EQ(cache.counts.computations(), 3u);
}

TEST(SelectionCaches, WritesToTheMeshMakeTheAnswerStale) {
    Mesh mesh;
    const std::vector<std::uint32_t> edges = triangles(mesh, 4);
    EdgeMaskCache cache;
    EXPECT_EQ(cached_selection_flag_count(cache, mesh, edges), 12u);
    EXPECT_EQ(cached_selection_flag_count(cache, mesh, edges), 12u);
    EXPECT_EQ(cache.counts.computations(), 1u);
    struct Edit {
        const char* what;
        void (*apply)(Mesh&);
    };
    const Edit edits[] = {
        {"edge array", [](Mesh& m) { m.edges().write(0).seam = true; }},
        {"vertex array", [](Mesh& m) { m.vertices().write(0).x += 1; }},
        {"half-edge array", [](Mesh& m) { m.half_edges().write(0); }},
        {"face array", [](Mesh& m) { m.faces().write(0); }},
        {"new triangle", [](Mesh& m) { triangles(m, 1); }},
    };
    std::uint64_t expected = 1;
    for (const Edit& e : edits) {
        e.apply(mesh);
        EXPECT_EQ(cached_selection_flag_count(cache, mesh, edges), 12u) << e.what;
        EXPECT_EQ(cache.counts.computations(), ++expected) << e.what;
    }
    // Another mesh with the same list is another key.
    Mesh twin;
    triangles(twin, 4);
    EXPECT_EQ(cached_selection_flag_count(cache, twin, edges), 12u);
    EXPECT_EQ(cache.counts.computations(), ++expected);
}

TEST(SelectionCaches, DuplicateEndpointPairsCountOnce) {
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({1, 0, 0});
    mesh.add_triangle(a, b, mesh.add_vertex({0, 1, 0}));
    mesh.add_triangle(b, a, mesh.add_vertex({0, -1, 0}));
    std::vector<std::uint32_t> edges;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e)
        if (mesh.edges()[e].alive) edges.push_back(e);
    std::uint32_t distinct_pairs = 5;  // a-b once, and two more per triangle
    EdgeMaskCache cache;
    EXPECT_EQ(cached_selection_flag_count(cache, mesh, edges), distinct_pairs);
    const SharedBytes mask = cached_unique_edge_mask(cache, mesh, edges);
    ASSERT_EQ(mask->size(), edges.size());
    // Listing an edge twice does not count it twice.
    std::vector<std::uint32_t> twice = edges;
    twice.push_back(edges[0]);
    EXPECT_EQ(cached_selection_flag_count(cache, mesh, twice), distinct_pairs);
    EXPECT_TRUE(cached_selection_flag_count(cache, mesh, {}) == 0u);
}

TEST(SelectionCaches, EdgesOfAFaceSetSortedAndUniquePerMode) {
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0});
    const std::uint32_t d = mesh.add_vertex({0, 1, 0});
    mesh.add_triangle(a, b, c);
    mesh.add_triangle(a, c, d);
    std::vector<std::uint32_t> faces;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f)
        if (mesh.faces()[f].alive) faces.push_back(f);
    ASSERT_EQ(faces.size(), 2u);
    SelectionResultCache<SharedIds> with_seams, without_seams;
    const SharedIds all = cached_selection_elements(with_seams, mesh, faces, false);
    EXPECT_TRUE(std::is_sorted(all->begin(), all->end()));
    EXPECT_EQ(std::adjacent_find(all->begin(), all->end()), all->end());
    EXPECT_EQ(all->size(), mesh.edges_of_faces(faces, false).size());
    EXPECT_EQ(cached_selection_elements(with_seams, mesh, faces, false), all);
    EXPECT_EQ(with_seams.computations(), 1u);
    // A seam left out in the other mode's cache.
    mesh.edges().write((*all)[0]).seam = true;
    const SharedIds no_seams = cached_selection_elements(without_seams, mesh, faces, true);
    EXPECT_EQ(no_seams->size() + 1, all->size());
    EXPECT_EQ(*no_seams, mesh.edges_of_faces(faces, true));
}

// The window's copies of a face set's edges: seams kept, either cache, a copy the caller may
// change, and a fresh answer once the mesh changes.
TEST(SelectionCaches, CopiesOfAFaceSetsEdgesFromEitherCache) {
    Mesh mesh;
    triangles(mesh, 3);
    mesh.edges().write(0).seam = true;
    const std::vector<std::uint32_t> first{0, 1}, second{2};
    for (bool slot : {false, true}) {
        std::vector<std::uint32_t> got = cached_selection_elements_copy(mesh, first, slot);
        EXPECT_EQ(got, mesh.edges_of_faces(first, false)) << slot;
        EXPECT_EQ(got.size(), 6u) << slot;
        got.clear();
        EXPECT_EQ(cached_selection_elements_copy(mesh, first, slot).size(), 6u) << slot;
    }
    EXPECT_EQ(cached_selection_elements_copy(mesh, second, true), mesh.edges_of_faces(second, false));
    EXPECT_EQ(cached_selection_elements_copy(mesh, first, false).size(), 6u);
    const std::uint32_t v = mesh.add_vertex({9, 9, 0});
    mesh.add_triangle(0, 1, v);
    const std::vector<std::uint32_t> grown{0, 1, 3};
    EXPECT_EQ(cached_selection_elements_copy(mesh, grown, false), mesh.edges_of_faces(grown, false));
    EXPECT_TRUE(cached_selection_elements_copy(mesh, {}, true).empty());
    EXPECT_TRUE(cached_selection_elements_copy(mesh, {1u << 30}, true).empty());
}

TEST(SelectionCaches, AnotherDocumentInTheSameRootIsAnotherKey) {
    // Opening a model keeps the root node and its mesh object, so only the mesh's own
    // identity and stamps can tell the new geometry from the old.
    Document doc;
    const std::vector<std::uint32_t> edges = triangles(doc.model_mesh(), 4);
    EdgeMaskCache cache;
    EXPECT_EQ(cached_selection_flag_count(cache, doc.model_mesh(), edges), 12u);
    EXPECT_EQ(cached_selection_flag_count(cache, doc.model_mesh(), edges), 12u);
    EXPECT_EQ(cache.counts.computations(), 1u);

    // The same ids over the same number of triangles: computed again all the same.
    Document opened;
    triangles(opened.model_mesh(), 4);
    doc.adopt(opened);
    EXPECT_EQ(cached_selection_flag_count(cache, doc.model_mesh(), edges), 12u);
    EXPECT_EQ(cache.counts.computations(), 2u);

    doc.clear();
    triangles(doc.model_mesh(), 4);
    EXPECT_EQ(cached_selection_flag_count(cache, doc.model_mesh(), edges), 12u);
    EXPECT_EQ(cache.counts.computations(), 3u);
}

}  // namespace
}  // namespace zelkor
