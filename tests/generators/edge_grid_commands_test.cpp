// Edge grid division as an undoable command: what the first run keeps (through the command
// harness: undo gives back the mesh before, redo the mesh after, byte for byte), the refusals
// and the nothing-to-divide run that leave the mesh as it was and retry, and the result read
// back through the result-sharing adapter.
#include "generators/edge_grid_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/commands/history.h"
#include "core/commands/site_command.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/mesh/query_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;
using testing::run_command_case;

// A closed 2 m box; vertex i sits at ((i & 1), (i & 2), (i & 4)) scaled by 2.
void box2(Mesh& m) {
    add_cube(m, 2.0f);
}

// A 1 m box a million metres out, where a float step is 1/16 m.
void far_box(Mesh& m) {
    add_cube(m, 1.0f, {1.0e6f, 0, 0});
}

std::unique_ptr<EdgeGridDivideCommand> make(Mesh& m, std::vector<std::uint32_t> edges, float grid,
                                            std::uint64_t max_pieces = 256) {
    return std::make_unique<EdgeGridDivideCommand>(&m, std::move(edges), grid, max_pieces);
}

TEST(EdgeGridDivideCommand, DividesAndUndoesExactly) {
    struct Row {
        const char* name;
        std::function<std::vector<std::uint32_t>(const Mesh&)> edges;
        float grid;
        std::uint64_t considered, divided, splits, vanished, shorter;
        float piece;
    };
    const Row rows[] = {
        {"one edge in four",
         [](const Mesh& m) { return std::vector{query_fixtures::edge_between(m, 0, 1)}; }, 0.5f, 1,
         1, 3, 0, 0, 0.5f},
        {"two edges at a corner",
         [](const Mesh& m) {
             return std::vector{query_fixtures::edge_between(m, 0, 1),
                                query_fixtures::edge_between(m, 0, 4)};
         },
         0.75f, 2, 2, 4, 0, 0, 2.0f / 3.0f},
        // The second mention finds its edge already cut: it vanished, nothing is cut twice.
        {"repeated edge",
         [](const Mesh& m) {
             return std::vector{query_fixtures::edge_between(m, 0, 1),
                                query_fixtures::edge_between(m, 0, 1)};
         },
         1.0f, 2, 1, 1, 1, 0, 1.0f},
        // Both edges within the grid: accepted, nothing cut, so nothing is kept.
        {"within the grid",
         [](const Mesh& m) {
             return std::vector{query_fixtures::edge_between(m, 0, 1),
                                query_fixtures::edge_between(m, 0, 2)};
         },
         2.5f, 2, 0, 0, 0, 2, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        box2(m);
        auto command = make(m, row.edges(m), row.grid);
        command->redo();
        const EdgeGridDivideResult& r = command->result;
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.considered, row.considered);
        EXPECT_EQ(r.divided, row.divided);
        EXPECT_EQ(r.splits, row.splits);
        EXPECT_EQ(r.vertices_added, row.splits);
        EXPECT_EQ(r.vanished, row.vanished);
        EXPECT_EQ(r.shorter_than_grid, row.shorter);
        EXPECT_NEAR(r.piece_min, row.piece, 1e-5f);
        EXPECT_NEAR(r.piece_max, row.piece, 1e-5f);
        EXPECT_EQ(r.naked_before, 0u);
        EXPECT_EQ(r.naked_after, 0u);
        EXPECT_EQ(command->is_noop(), row.splits == 0);
        EXPECT_EQ(command->label(), "Divide Edges");
        // The box stays closed and keeps its faces and volume; only corners are added.
        EXPECT_EQ(m.count_alive_faces(), 6u);
        EXPECT_EQ(m.count_alive_vertices(), 8u + row.splits);
        EXPECT_NEAR(m.signed_volume(), 8.0f, 1e-4f);

        auto maker = [&row](Mesh& mesh) -> std::unique_ptr<Command> {
            return make(mesh, row.edges(mesh), row.grid);
        };
        if (row.splits == 0) {
            // Nothing to divide: ok, but the history holds it aside and the mesh is untouched.
            run_command_case({row.name, box2, maker, {}});
        } else {
            run_command_case({row.name, box2, maker, [&](Mesh& mesh) { maker(mesh)->redo(); }});
        }
    }
}

TEST(EdgeGridDivideCommand, RefusalsLeaveTheMeshAndRetry) {
    struct Row {
        const char* name;
        void (*build)(Mesh&);
        std::function<std::vector<std::uint32_t>(const Mesh&)> edges;
        float grid;
        std::uint64_t max_pieces;
        const char* message;
    };
    auto edge01 = [](const Mesh& m) { return std::vector{query_fixtures::edge_between(m, 0, 1)}; };
    const Row rows[] = {
        {"no edges", box2, [](const Mesh&) { return std::vector<std::uint32_t>{}; }, 0.5f, 256,
         "no edges"},
        {"zero grid", box2, edge01, 0.0f, 256, "grid size must be finite and positive"},
        {"NaN grid", box2, edge01, std::nanf(""), 256, "grid size must be finite and positive"},
        {"one piece allowed", box2, edge01, 0.5f, 1, "max pieces per edge must be at least two"},
        {"unknown edge", box2, [](const Mesh&) { return std::vector<std::uint32_t>{9999}; }, 0.5f,
         256, "an edge id is invalid or dead"},
        // 2000 pieces against the default limit: refused, never truncated.
        {"too many pieces", box2, edge01, 0.001f, 256,
         "an edge needs more pieces than the limit allows"},
        {"below float resolution", far_box, edge01, 0.1f, 256,
         "an edge's pieces are below float resolution at these coordinates: the pieces would "
         "span under two float steps and come out unequal -- model it nearer the origin, or use "
         "a coarser grid"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        run_command_case({row.name, row.build,
                          [&row](Mesh& m) -> std::unique_ptr<Command> {
                              return make(m, row.edges(m), row.grid, row.max_pieces);
                          },
                          {}});
        Mesh m;
        row.build(m);
        const Mesh before = m;
        auto command = make(m, row.edges(m), row.grid, row.max_pieces);
        command->redo();
        EXPECT_FALSE(command->result.ok);
        EXPECT_STREQ(command->result.message, row.message);
        EXPECT_TRUE(command->is_noop());
        EXPECT_FALSE(command->state.executed);
        testing::expect_same_mesh(m, before);
        command->undo();
        testing::expect_same_mesh(m, before);
    }

    // A refused command runs the division again on its next redo.
    Mesh m;
    box2(m);
    auto command = make(m, {query_fixtures::edge_between(m, 0, 1)}, 0.5f, 1);
    command->redo();
    ASSERT_FALSE(command->result.ok);
    command->max_pieces = 4;
    command->redo();
    ASSERT_TRUE(command->result.ok) << command->result.message;
    EXPECT_EQ(command->result.splits, 3u);
    EXPECT_TRUE(command->state.executed);
    EXPECT_FALSE(command->is_noop());
}

TEST(EdgeGridDivideCommand, ResultReachesTheCallerThroughTheAdapter) {
    Mesh m;
    box2(m);
    const Mesh before = m;
    CommandHistory history;
    const auto run = run_site_command<EdgeGridDivideCommand>(
        history, &m, std::vector<std::uint32_t>{query_fixtures::edge_between(m, 0, 1)}, 0.5f,
        std::uint64_t{256});
    EXPECT_TRUE(run.changed);
    EXPECT_TRUE(run.result.ok);
    EXPECT_EQ(run.result.splits, 3u);
    EXPECT_EQ(history.size(), 1u);
    history.undo();
    testing::expect_same_mesh(m, before);

    // Every edge already within the grid: reported, nothing recorded.
    Mesh n;
    box2(n);
    CommandHistory quiet;
    const auto none = run_site_command<EdgeGridDivideCommand>(
        quiet, &n, std::vector<std::uint32_t>{query_fixtures::edge_between(n, 0, 1)}, 5.0f,
        std::uint64_t{256});
    EXPECT_FALSE(none.changed);
    EXPECT_TRUE(none.result.ok);
    EXPECT_EQ(none.result.shorter_than_grid, 1u);
    EXPECT_EQ(quiet.size(), 0u);
}

}  // namespace
}  // namespace zelkor
