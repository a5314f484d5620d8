// Edge grid division.
#include "generators/edge_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"
#include "face_fixtures.h"

namespace zelkor {
namespace {

// The edge of a face running from (x0, 0, 0) to (x0 + length, 0, 0), and its id.
std::uint32_t edge_along_x(Mesh& mesh, float x0, float length) {
    // A quad one unit deep in y. The face is the first one in a new mesh, so the tests can address
    // it as face 0.
    add_face(mesh, {{x0, 0, 0}, {x0 + length, 0, 0}, {x0 + length, 1, 0}, {x0, 1, 0}});
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t a = 0, b = 0;
        if (!mesh.edge_endpoints(e, a, b)) continue;
        // Only the wanted edge has both ends at y = 0: each side edge has one end at y = 1 and the
        // far edge has two. The exact comparison holds because the corners come from the literals
        // 0 and 1.
        if (mesh.vertices()[a].y == 0.0f && mesh.vertices()[b].y == 0.0f) return e;
    }
    return kNoId;
}

TEST(EdgeGrid, PieceCountsTable) {
    struct Case {
        float length, grid;
        // New vertices, always one fewer than the pieces. 10 over a grid of 3 needs four pieces of
        // 2.5, so three vertices are added.
        std::uint64_t added;
        float piece;
    };
    const Case cases[] = {
        {10.0f, 3.0f, 3, 2.5f},
        {9.0f, 3.0f, 2, 3.0f},
        {9.000001f, 3.0f, 2, 3.0f},  // a hair over three steps is still three pieces
        {2.0f, 3.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const std::uint32_t e = edge_along_x(mesh, 0.0f, c.length);
        const EdgeGridDivideResult r = divide_edges_on_grid(mesh, {e}, c.grid, 256);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.vertices_added, c.added) << c.length;
        EXPECT_EQ(r.splits, c.added) << c.length;
        EXPECT_EQ(r.considered, 1u);
        // An edge no longer than one step is still a successful call: 2 on a grid of 3 is counted
        // as shorter than the grid, not as divided, and both piece lengths stay 0.
        EXPECT_EQ(r.divided, c.added > 0 ? 1u : 0u);
        EXPECT_EQ(r.shorter_than_grid, c.added > 0 ? 0u : 1u);
        EXPECT_NEAR(r.piece_min, c.piece, 1e-5f) << c.length;
        EXPECT_NEAR(r.piece_max, c.piece, 1e-5f) << c.length;
        // Each new vertex must also enter the corner loop of the face, so the quad has seven
        // corners in the first row.
        EXPECT_EQ(mesh.face_vertices(0).size(), 4 + c.added);
    }
}

TEST(EdgeGrid, SharedEdgeStaysWelded) {
    Mesh mesh;
    const std::uint32_t e = edge_along_x(mesh, 0.0f, 10.0f);
    // A second face on the other side of the same edge.
    std::uint32_t a = 0, b = 0;
    ASSERT_TRUE(mesh.edge_endpoints(e, a, b));
    const std::uint32_t c = mesh.add_vertex({5, -3, 0});
    ASSERT_TRUE(mesh.add_triangle(b, a, c).has_value());
    mesh.link_shared_edges();
    // Makes sure the edge bounds both faces before the cut; otherwise the corner counts below
    // would say nothing about sharing.
    ASSERT_EQ(mesh.edge_faces(e).size(), 2u);
    const EdgeGridDivideResult r = divide_edges_on_grid(mesh, {e}, 3.0f, 256);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.divided, 1u);
    // If only one of the two faces took the new vertices, their sides would no longer match and
    // naked edges would appear.
    EXPECT_EQ(r.naked_after, r.naked_before);
    // Both faces gain the same three vertices: 4 + 3 here and 3 + 3 for the triangle.
    EXPECT_EQ(mesh.face_vertices(0).size(), 7u);
    EXPECT_EQ(mesh.face_vertices(1).size(), 6u);
}

TEST(EdgeGrid, RepeatedIdVanishes) {
    Mesh mesh;
    const std::uint32_t e = edge_along_x(mesh, 0.0f, 10.0f);
    const EdgeGridDivideResult r = divide_edges_on_grid(mesh, {e, e}, 3.0f, 256);
    ASSERT_TRUE(r.ok);
    // Every list entry counts as considered, but the second one finds its edge already cut and
    // adds nothing.
    EXPECT_EQ(r.considered, 2u);
    EXPECT_EQ(r.divided, 1u);
    EXPECT_EQ(r.vanished, 1u);
    EXPECT_EQ(r.vertices_added, 3u);
}

TEST(EdgeGrid, Refusals) {
    struct Case {
        const char* name;
        float x0, length, grid;
        std::uint64_t max_pieces;
        bool dead, bad_id, empty;
        const char* message;
    };
    // Lengths are picked to reach one check each. 100 / 0.001 asks for about 100000 pieces against
    // a limit of 256. Near 1e7 neighbouring floats are 1 apart, so pieces of 0.5 cannot be told
    // from each other.
    const Case cases[] = {
        {"no edges", 0, 10, 3, 256, false, false, true, "no edges"},
        {"zero grid", 0, 10, 0, 256, false, false, false, "grid size must be finite and positive"},
        {"nan grid", 0, 10, NAN, 256, false, false, false, "grid size must be finite and positive"},
        {"one piece limit", 0, 10, 3, 1, false, false, false,
         "max pieces per edge must be at least two"},
        {"too many pieces", 0, 100, 0.001f, 256, false, false, false,
         "an edge needs more pieces than the limit allows"},
        // On a denormal grid the count is near 1e45: compared in double, not converted first.
        {"denormal grid", 0, 100, 1e-43f, 256, false, false, false,
         "an edge needs more pieces than the limit allows"},
        {"far from the origin", 1e7f, 4, 0.5f, 256, false, false, false,
         "an edge's pieces are below float resolution at these coordinates: the pieces would "
         "span under two float steps and come out unequal -- model it nearer the origin, or use "
         "a coarser grid"},
        {"id out of range", 0, 10, 3, 256, false, true, false, "an edge id is invalid or dead"},
        {"no face", 0, 10, 3, 256, true, false, false, "an edge bounds no alive face"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        std::uint32_t e = edge_along_x(mesh, c.x0, c.length);
        // Clears only the face's alive flag. The edge id remains valid, so the call gets past the
        // id check and is refused for having no alive face.
        if (c.dead) mesh.faces().write(0).alive = 0;
        if (c.bad_id) e = 4294967295u;
        const std::size_t vertices = mesh.vertices().size();
        const EdgeGridDivideResult r = divide_edges_on_grid(
            mesh, c.empty ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{e}, c.grid,
            c.max_pieces);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        // A refusal has to come before the first split, so the vertex count must not move.
        EXPECT_EQ(mesh.vertices().size(), vertices) << c.name;
    }
}

TEST(EdgeGrid, TotalSplitsAreBounded) {
    Mesh mesh;
    std::vector<std::uint32_t> edges;
    // Each edge plans 255 splits; enough of them pass the budget before anything is cut.
    const std::uint64_t count = kEdgeGridSplitBudget / 255 + 1;
    // 256 units on a grid of 1 make exactly 256 pieces, which the limit per edge still accepts.
    // Only the total can refuse this call.
    const std::uint32_t e = edge_along_x(mesh, 0.0f, 256.0f);
    // Repeating one id is enough, because the plan is summed over list entries before any of them
    // could vanish.
    edges.assign(count, e);
    const EdgeGridDivideResult r = divide_edges_on_grid(mesh, edges, 1.0f, 256);
    EXPECT_STREQ(r.message, "the edges need more splits than one division may make");
    EXPECT_EQ(mesh.vertices().size(), 4u);
}

}  // namespace
}  // namespace zelkor
