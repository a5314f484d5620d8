// The Follow Me path from a selection: chains of segments or mesh edges in walking order,
// open or closed, and the sets that are not one chain.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/mesh/mesh.h"
#include "tools/follow_me_path.h"

namespace zelkor {
namespace {

using Seg = std::pair<Vec3, Vec3>;

// An open chain has one point more than it has segments, so three segments give four points. A
// closed chain does not repeat its start, so the four sides of the square also give four.
TEST(FollowMePath, SegmentsChainInWalkingOrderOpenOrClosed) {
    std::vector<Vec3> points;
    // Starts as true so that the open chain below has to write false itself.
    bool closed = true;
    // Given out of order and reversed: one open chain from the free end.
    const std::vector<Seg> open = {{{2, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}, {{2, 0, 0}, {2, 1, 0}}};
    ASSERT_TRUE(chain_path_segments(open, points, closed));
    EXPECT_FALSE(closed);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points.front(), (Vec3{0, 0, 0}));
    EXPECT_EQ(points.back(), (Vec3{2, 1, 0}));
    const std::vector<Seg> square = {
        {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0}}, {{1, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 0}}};
    // The vector still holds the four points of the open chain. A size of four afterwards shows
    // that the result replaces them, as appending would give eight.
    ASSERT_TRUE(chain_path_segments(square, points, closed));
    EXPECT_TRUE(closed);
    EXPECT_EQ(points.size(), 4u);
}

TEST(FollowMePath, BranchesPiecesAndEmptySetsGiveNoPath) {
    // A marker point that no input contains, so any write by a refused call shows in the last
    // check.
    std::vector<Vec3> points{{9, 9, 9}};
    bool closed = false;
    // Three segments meet at (1, 0, 0), which leaves no single way to walk on from there.
    const std::vector<Seg> branch = {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}, {{1, 0, 0}, {1, 1, 0}}};
    const std::vector<Seg> pieces = {{{0, 0, 0}, {1, 0, 0}}, {{5, 0, 0}, {6, 0, 0}}};
    // A segment of zero length has no direction to follow and counts as no path.
    const std::vector<Seg> point = {{{1, 1, 1}, {1, 1, 1}}};
    for (const auto* set : {&branch, &pieces, &point}) EXPECT_FALSE(chain_path_segments(*set, points, closed));
    EXPECT_FALSE(chain_path_segments({}, points, closed));
    EXPECT_EQ(points, (std::vector<Vec3>{{9, 9, 9}}));  // untouched
}

TEST(FollowMePath, MeshEdgesChainAtSharedVerticesAndBadIdsAreRefused) {
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0}), c = mesh.add_vertex({1, 1, 0}),
                        d = mesh.add_vertex({0, 1, 0});
    ASSERT_TRUE(mesh.add_quad(a, b, c, d).has_value());
    std::vector<std::uint32_t> all;
    // The edge array can hold dead entries, so the loop collects ids of live edges.
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e)
        if (mesh.edges()[e].alive) all.push_back(e);
    ASSERT_EQ(all.size(), 4u);
    std::vector<Vec3> points;
    bool closed = false;
    ASSERT_TRUE(follow_me_path_from_edges(mesh, all, points, closed));
    EXPECT_TRUE(closed);
    EXPECT_EQ(points.size(), 4u);
    // Needs the quad's first two edges to be neighbours. Two edges with a common corner give three
    // points.
    ASSERT_TRUE(follow_me_path_from_edges(mesh, {all[0], all[1]}, points, closed));
    EXPECT_FALSE(closed);
    EXPECT_EQ(points.size(), 3u);
    // One id past the end refuses the whole set, even though the other edge is good.
    EXPECT_FALSE(follow_me_path_from_edges(mesh, {all[0], 999999u}, points, closed));
    EXPECT_FALSE(follow_me_path_from_edges(mesh, {}, points, closed));
}

}  // namespace
}  // namespace zelkor
