// Paths for Follow Me: chaining edges and welded segments, choosing the start of a closed
// path, the inside test, and the carving route's refusals (a rejected subtraction leaves
// neither an undo nor a redo entry behind).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/history.h"
#include "core/commands/topology_fixtures.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "support/carve_fixtures.h"
#include "tools/follow_paths.h"

namespace zelkor {
namespace {

// Looks the edge up by the midpoint of its two vertices, so it works only while no other edge
// passes within 1e-4 of that point. Callers use the id unchecked.
std::uint32_t edge_between(Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    const Vec3 mid = (mesh.vertices()[a].position() + mesh.vertices()[b].position()) * 0.5f;
    return mesh.find_edge_at(mid, 1e-4f);
}

// The mesh is a unit square with a triangle standing on its side v2-v3. Three edges therefore meet
// at v2, which is what the T case needs, and the opposite sides e01 and e23 share no vertex, which
// makes the two pieces.
TEST(ChainEdges, RunsLoopsAndBranches) {
    Mesh mesh;
    std::vector<std::uint32_t> v;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, Vec3{0.5f, 2, 0}}) {
        v.push_back(mesh.add_vertex(p));
    }
    mesh.add_ngon({v[0], v[1], v[2], v[3]});
    mesh.add_triangle(v[2], v[4], v[3]);
    mesh.link_shared_edges();
    const std::uint32_t e01 = edge_between(mesh, v[0], v[1]);
    const std::uint32_t e12 = edge_between(mesh, v[1], v[2]);
    const std::uint32_t e23 = edge_between(mesh, v[2], v[3]);
    const std::uint32_t e30 = edge_between(mesh, v[3], v[0]);
    const std::uint32_t e24 = edge_between(mesh, v[2], v[4]);
    struct Case {
        const char* what;
        std::vector<std::uint32_t> edges;
        bool ok;
        std::size_t points;
        bool closed;
    };
    // Repeated edges count once and unknown ids are skipped, so {e01, e01, 99999} is a single edge
    // with two points. The first case lists its middle edge out of order, so the chain has to be
    // sorted into walking order.
    const Case cases[] = {
        {"three in a row", {e12, e01, e23}, true, 4, false},
        {"square loop", {e01, e12, e23, e30}, true, 4, true},
        {"a T", {e12, e23, e24}, false, 0, false},
        {"two pieces", {e01, e23}, false, 0, false},
        {"repeats and bad ids", {e01, e01, 99999}, true, 2, false},
        {"nothing", {}, false, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> points;
        bool closed = false;
        EXPECT_EQ(chain_edges(mesh, c.edges, points, closed), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(points.size(), c.points) << c.what;
        EXPECT_EQ(closed, c.closed) << c.what;
        // The accepted cases use sides of the unit square, so neighbouring points must lie 1
        // apart. A chain in the wrong order would jump a diagonal of about 1.41.
        for (std::size_t i = 1; i < points.size(); ++i) {
            EXPECT_NEAR(distance(points[i - 1], points[i]), 1.0f, 1e-6f) << c.what;
        }
    }
}

TEST(ChainSegments, EndsWeldWithin1e4Only) {
    struct Case {
        float gap;
        bool ok;
    };
    // The two gaps lie on either side of the 1e-4 tolerance: 5e-5 welds into one corner, and 2e-4
    // leaves two separate pieces.
    for (const Case& c : {Case{5e-5f, true}, Case{2e-4f, false}}) {
        const std::vector<PathSegment> segments = {PathSegment{Vec3{0, 0, 0}, Vec3{1, 0, 0}},
                                                   PathSegment{Vec3{1 + c.gap, 0, 0}, Vec3{1, 1, 0}}};
        std::vector<Vec3> points;
        bool closed = true;
        EXPECT_EQ(chain_segments(segments, points, closed), c.ok) << c.gap;
        if (c.ok) {
            ASSERT_EQ(points.size(), 3u);
            EXPECT_EQ(points[0], (Vec3{0, 0, 0}));
            EXPECT_EQ(points[1], (Vec3{1, 0, 0})) << "the first collected point wins the weld";
            EXPECT_FALSE(closed);
        }
    }
    // A large closed ring of segments given out of order chains in one piece.
    std::vector<PathSegment> ring;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        // 7919 shares no factor with 20000, so k takes each value from 0 to 19999 once, starting
        // 0, 7919, 15838, 3757. The largest product is about 158 million, which fits a 32-bit int.
        const int k = (i * 7919) % n;
        const float a0 = 6.2831853f * float(k) / float(n);
        // For k = 19999 this angle is a full turn rather than 0, so the last end misses the first
        // start by a rounding error of about 2e-5. The weld closes that gap; the segments, about
        // 0.03 long, are far too long to be welded away.
        const float a1 = 6.2831853f * float(k + 1) / float(n);
        ring.push_back({Vec3{100 * std::cos(a0), 100 * std::sin(a0), 0}, Vec3{100 * std::cos(a1), 100 * std::sin(a1), 0}});
    }
    std::vector<Vec3> points;
    bool closed = false;
    ASSERT_TRUE(chain_segments(ring, points, closed));
    EXPECT_TRUE(closed);
    EXPECT_EQ(points.size(), std::size_t(n));
}

// The input loop does not repeat its start, but the result does, because the carving step takes a
// loop whose last point equals its first.
TEST(OrientClosedPath, StartsAtTheProfilesFootOrAlongTheNormal) {
    const std::vector<Vec3> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    // The point (2, -0.5, 0.5) is nearest to the first side at (2, 0, 0), which becomes the start.
    // That new point, the four corners and the repeated start make six.
    const std::vector<Vec3> footed = orient_closed_path(square, {1, 0, 0}, Vec3{2, -0.5f, 0.5f});
    ASSERT_FALSE(footed.empty());
    EXPECT_EQ(footed.front(), (Vec3{2, 0, 0}));
    EXPECT_EQ(footed.back(), (Vec3{2, 0, 0}));
    EXPECT_EQ(footed.size(), 6u);
    // No side runs along z and no foot is given, so the loop keeps its first corner as the start:
    // four corners and the repeat make five.
    const std::vector<Vec3> plain = orient_closed_path(square, {0, 0, 1}, std::nullopt);
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain.front(), (Vec3{0, 0, 0}));
    EXPECT_EQ(plain.back(), (Vec3{0, 0, 0}));
    // The side from (4, 0, 0) to (4, 4, 0) runs along +y, so the loop is turned to begin there.
    const std::vector<Vec3> along_y = orient_closed_path(square, {0, 1, 0}, std::nullopt);
    EXPECT_EQ(along_y.front(), (Vec3{4, 0, 0}));
    EXPECT_TRUE(orient_closed_path({}, {0, 0, 1}, std::nullopt).empty());
}

TEST(PointInsideMesh, OddCrossingsOfTheSkewRay) {
    Mesh mesh;
    topology_fixtures::cube(mesh, false);
    struct Case {
        Vec3 p;
        bool inside;
    };
    // The second point lies within 0.02 of three faces and still counts as inside. The last two
    // are outside along one axis alone, with their other coordinates within the cube's range.
    for (const Case& c : {Case{{0.5f, 0.5f, 0.5f}, true}, Case{{0.01f, 0.99f, 0.02f}, true},
                          Case{{1.5f, 0.5f, 0.5f}, false}, Case{{0.5f, 0.5f, -0.5f}, false}}) {
        EXPECT_EQ(point_inside_mesh(mesh, c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

TEST(CarveAlongClosedPath, RefusalsAndARejectedSubtractionLeaveNoHistory) {
    Document document;
    CommandHistory history;
    Mesh& mesh = document.model_mesh();
    const std::uint32_t profile = test::cube_with_profile(mesh);
    ASSERT_EQ(mesh.naked_edge_count(), 0u);
    ToolContext context;
    context.mesh = &mesh;
    // A loop that runs mostly outside the cube: the subtraction removes far less than the
    // swept volume and is judged wrong.
    const std::vector<Vec3> outside = {{0, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, {3, 3, 0.5f}, {0, 3, 0.5f}, {0, 0.5f, 0.5f}};
    EXPECT_FALSE(carve_along_closed_path(context, profile, outside)) << "no history";
    // From here on a history is present, so the next three refusals come from their own arguments.
    context.history = &history;
    // Dropping the fifth point removes the repeated start, so the path no longer closes.
    EXPECT_FALSE(carve_along_closed_path(context, profile, {outside.begin(), outside.begin() + 4})) << "open";
    // This path closes, but it runs out and back along one line and encloses nothing.
    EXPECT_FALSE(carve_along_closed_path(context, profile, {{0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}}));
    EXPECT_FALSE(carve_along_closed_path(context, 12345, outside));
    // A command the user made before, undone, so a redo entry exists.
    history.execute(std::make_unique<CompoundCommand>("empty"));  // held aside, no entry
    const float volume = mesh.compute_volume();
    const std::uint64_t faces = mesh.count_alive_faces();
    const std::uint64_t size = history.size();
    // Recorded rather than assumed, so the check holds whichever state the empty command leaves.
    const bool could_redo = history.can_redo();
    // The profile, the loop and the history are all acceptable now, so the call gets as far as the
    // subtraction. The loop is 11 long and mostly outside the unit cube. After the rejection the
    // volume, the faces and both directions of the history must be as they were.
    EXPECT_FALSE(carve_along_closed_path(context, profile, outside));
    EXPECT_EQ(history.size(), size);
    EXPECT_EQ(history.can_redo(), could_redo);
    EXPECT_FALSE(history.can_undo());
    EXPECT_NEAR(mesh.compute_volume(), volume, 1e-6f);
    EXPECT_EQ(mesh.count_alive_faces(), faces);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
}

TEST(CarveAlongClosedPath, ALoopInsideTheSolidIsCarvedInOneUndoableStep) {
    Document document;
    CommandHistory history;
    Mesh& mesh = document.model_mesh();
    const std::uint32_t profile = test::cube_with_profile(mesh);
    ToolContext context;
    context.mesh = &mesh;
    context.history = &history;
    ASSERT_TRUE(carve_along_closed_path(context, profile, test::kInnerLoop));
    EXPECT_EQ(history.size(), 1u);
    // The cube starts with volume 1, so the groove has to take away more than a twentieth of it.
    // The same bound after redo shows that the carve is applied again.
    EXPECT_LT(mesh.compute_volume(), 0.95f);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    history.undo();
    EXPECT_NEAR(mesh.compute_volume(), 1.0f, 1e-5f);
    history.redo();
    EXPECT_LT(mesh.compute_volume(), 0.95f);
}

}  // namespace
}  // namespace zelkor
