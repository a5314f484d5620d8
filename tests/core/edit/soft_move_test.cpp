// Soft move: the refusal sentences, falloff weights, surface against space distances on a
// thin slab, unwelded seams, zero deltas and the move epsilon.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/edit/organise.h"
#include "core/mesh/mesh.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/mesh_compare.h"

namespace zelkor {
namespace {

using testing_fixtures::same_elements;

// A strip of unit squares along x (vertices 0..n on y = 0, n+1..2n+1 on y = 1), linked.
Mesh strip(int n) {
    Mesh m;
    for (int i = 0; i <= n; ++i) m.add_vertex({float(i), 0, 0});
    for (int i = 0; i <= n; ++i) m.add_vertex({float(i), 1, 0});
    // Quad i runs along the bottom row and back along the top one. With n = 3, quad 0 is 0, 1, 5,
    // 4, where 4 and 5 are the points (0, 1) and (1, 1).
    for (int i = 0; i < n; ++i) {
        m.add_quad(std::uint32_t(i), std::uint32_t(i + 1), std::uint32_t(n + 2 + i),
                   std::uint32_t(n + 1 + i));
    }
    // Linking waits until all quads exist, so that both owners of each shared side are there to be
    // paired.
    m.link_shared_edges();
    return m;
}

TEST(SoftMove, RefusalsLeaveTheMeshAlone) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> handles;
        SoftMoveOptions options;
        Vec3 delta;
        const char* message;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Starts from the default options and changes one field, so that each row can be refused for a
    // single reason.
    auto with = [](auto change) {
        SoftMoveOptions o;
        change(o);
        return o;
    };
    // The handle ids 99 and kNoId both lie outside the eight vertices of strip(3). A list holding
    // only such ids gets a different message from an empty list.
    const std::vector<Case> cases = {
        {"no handles", {}, {}, {0, 0, 1}, "no handle vertex given"},
        {"radius 0",
         {0},
         with([](SoftMoveOptions& o) { o.radius = 0; }),
         {0, 0, 1},
         "radius must be finite and positive"},
        {"radius infinite",
         {0},
         with([&](SoftMoveOptions& o) { o.radius = inf; }),
         {0, 0, 1},
         "radius must be finite and positive"},
        {"weld tolerance 0",
         {0},
         with([](SoftMoveOptions& o) { o.weld_tolerance = 0; }),
         {0, 0, 1},
         "weld tolerance must be finite and positive"},
        {"move epsilon -1",
         {0},
         with([](SoftMoveOptions& o) { o.move_eps = -1; }),
         {0, 0, 1},
         "move epsilon must be finite and non-negative"},
        {"dead handles", {99, kNoId}, {}, {0, 0, 1}, "no alive handle vertex"},
        {"delta NaN", {0}, {}, {0, std::nanf(""), 1}, "delta must be finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = strip(3);
        const Mesh before = m;
        const std::uint64_t revision = m.revision();
        const SoftMoveResult r = soft_move_vertices(m, c.handles, c.delta, c.options);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        // The three counts are added so that one check covers them: a refused call reports no work
        // at all.
        EXPECT_EQ(r.moved + r.considered + r.handles, 0u);
        EXPECT_TRUE(same_elements(before, m));
        EXPECT_EQ(m.revision(), revision);
    }
    Mesh m = strip(1);
    // The default options measure along the surface, which needs the graph, so a null graph is
    // refused here. The space metric accepts null, as a later test shows.
    const SoftMovePlan plan = plan_soft_move(m, nullptr, {0}, SoftMoveOptions{});
    EXPECT_EQ(plan.message, "the surface metric needs a vertex graph");
}

TEST(SoftMove, FalloffWeightsAlongTheSurface) {
    // Handle at x = 0, radius 4: vertex 2 (x = 2) is at half the radius along the strip.
    struct Case {
        std::uint8_t falloff;
        float at_half;
        float at_three_quarters;
    };
    // With s = 1 - distance / radius, the rows match s for linear, s * s * (3 - 2s) for smooth, s
    // * s for sharp and a flat 1 for constant. At three quarters of the radius s is 0.25, so
    // smooth gives 0.0625 * 2.5 = 0.15625. The last row passes a raw 9 and expects the linear
    // weights.
    const std::vector<Case> cases = {{kSoftLinear, 0.5f, 0.25f},
                                     {kSoftSmooth, 0.5f, 0.15625f},
                                     {kSoftSharp, 0.25f, 0.0625f},
                                     {kSoftConstant, 1.0f, 1.0f},
                                     {9, 0.5f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.falloff));
        Mesh m = strip(6);
        SoftMoveOptions o;
        o.radius = 4.0f;
        o.falloff = c.falloff;
        const VertexGraph g = build_vertex_graph(m);
        // Six quads have two rows of seven vertices, which makes 14, and 6 + 6 sides along the
        // rows plus 7 across them, which makes 19.
        EXPECT_EQ(g.vertex_count, 14u);
        EXPECT_EQ(g.edge_count, 19u);
        const SoftMovePlan plan = plan_soft_move(m, &g, {0}, o);
        ASSERT_TRUE(plan.ok);
        EXPECT_EQ(plan.graph_vertices, 14u);
        // Returns -1 for a vertex missing from the plan, which can't be confused with a real
        // weight, not even 0.
        auto weight_of = [&](std::uint32_t v) {
            for (const SoftMoveWeight& w : plan.weights) {
                if (w.vertex == v) return w.weight;
            }
            return -1.0f;
        };
        EXPECT_FLOAT_EQ(weight_of(0), 1.0f);
        EXPECT_NEAR(weight_of(2), c.at_half, 1e-6f);
        EXPECT_NEAR(weight_of(3), c.at_three_quarters, 1e-6f);
        // The radius itself is excluded. This matters most for the constant falloff, which would
        // otherwise give this vertex the full weight of 1.
        EXPECT_EQ(weight_of(4), -1.0f);  // at the radius: not reached
        EXPECT_TRUE(std::is_sorted(plan.weights.begin(), plan.weights.end(),
                                   [](auto& a, auto& b) { return a.vertex < b.vertex; }));
        // Vertex 8 (x = 1, y = 1) is 2 away along edges though sqrt(2) in space.
        for (const SoftMoveWeight& w : plan.weights) {
            if (w.vertex == 8) {
                EXPECT_FLOAT_EQ(w.distance, 2.0f);
            }
        }
    }
}

TEST(SoftMove, SpaceOnlyAndCoincidentUnreachedCounts) {
    // A thin slab's top and bottom as unconnected squares 0.1 apart, and a third square with
    // an unwelded corner on the handle: both lie within the radius in space only.
    Mesh m;
    // The last argument of square is its height z, so the next square lies 0.1 above this one. The
    // three faces share no vertex ids, hence no path along edges leads from one to another.
    const std::uint32_t bottom = testing::add_face(m, testing::square(0, 0, 1, 0.0f));
    testing::add_face(m, testing::square(0, 0, 1, 0.1f));
    testing::add_face(m, testing::square(-1, -1, 1, 0.0f));  // its corner 2 sits on vertex 0
    const std::uint32_t handle = m.face_vertices(bottom)[0];
    SoftMoveOptions o;
    o.radius = 0.5f;
    o.falloff = kSoftLinear;
    const VertexGraph g = build_vertex_graph(m);
    const SoftMovePlan surface = plan_soft_move(m, &g, {handle}, o);
    ASSERT_TRUE(surface.ok);
    // The handle's own neighbours are a full side of 1 away, beyond the radius of 0.5, so only the
    // handle gets a weight.
    EXPECT_EQ(surface.weights.size(), 1u);
    EXPECT_EQ(surface.space_only, 2u);  // the vertex above and the coincident copy
    // Only the copy at distance 0 counts as coincident; the vertex 0.1 above is too far away for
    // that.
    EXPECT_EQ(surface.coincident_unreached, 1u);
    o.metric = kSoftSpace;
    // The handle is listed twice on purpose and must count once. Measured through space, the plan
    // now reaches three vertices: the handle, its copy and the one above. Nothing is left over for
    // the two counts of unreached vertices, and no graph is needed.
    const SoftMovePlan space = plan_soft_move(m, nullptr, {handle, handle}, o);
    ASSERT_TRUE(space.ok);
    EXPECT_EQ(space.handles, 1u);
    EXPECT_EQ(space.weights.size(), 3u);
    EXPECT_EQ(space.space_only, 0u);
    EXPECT_EQ(space.coincident_unreached, 0u);
    EXPECT_EQ(space.graph_vertices, 0u);
    EXPECT_NEAR(space.largest_distance, 0.1f, 1e-6f);
}

TEST(SoftMove, ZeroDeltaAndMoveEpsilon) {
    Mesh m = strip(4);
    const Mesh before = m;
    SoftMoveOptions o;
    o.radius = 3.0f;
    const SoftMoveResult zero = soft_move_vertices(m, {0}, {0, 0, 0}, o);
    EXPECT_TRUE(zero.ok);
    EXPECT_EQ(zero.moved, 0u);
    // A zero delta is a success, not a refusal: the falloff still finds the vertices within reach,
    // but none of them moves.
    EXPECT_GT(zero.considered, 1u);
    EXPECT_TRUE(same_elements(before, m));
    o.move_eps = 0.0f;
    // The mesh can be used again because the zero delta left it unchanged. With an epsilon of 0,
    // each vertex that has a weight counts as moved.
    const SoftMoveResult all = soft_move_vertices(m, {0}, {0, 0, 1}, o);
    EXPECT_EQ(all.moved, all.considered);
    EXPECT_FLOAT_EQ(all.max_move, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices()[0].z, 1.0f);
    // Vertices 2 and 6 are 2 away along the edges. The next ones, 3 and 7, are exactly 3 away and
    // so fall outside the radius.
    EXPECT_FLOAT_EQ(all.farthest_moved, 2.0f);
    o.move_eps = 0.9f;  // only the handle moves by more
    // A fresh strip is needed, since the call above has already moved the first one. The handle
    // has weight 1 and moves by 1, above the epsilon of 0.9. A vertex one edge away would move by
    // 2/3 under linear falloff, which is below it.
    Mesh again = strip(4);
    const SoftMoveResult few = soft_move_vertices(again, {0}, {0, 0, 1}, o);
    EXPECT_EQ(few.moved, 1u);
    EXPECT_FLOAT_EQ(few.total_move, 1.0f);
    // The handle is its own nearest handle, so when it alone moves the farthest distance is 0.
    EXPECT_FLOAT_EQ(few.farthest_moved, 0.0f);
}

}  // namespace
}  // namespace zelkor
