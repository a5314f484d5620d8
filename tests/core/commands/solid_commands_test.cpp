// The solid boolean command (recomputed from the copy before it on every redo, undone by a
// whole-mesh copy; an operation other than the three is a no-op) and the imprint push-pull
// command: real imprints undone and redone exactly, and refusals that are final no-ops.
#include "core/commands/solid_commands.h"

#include <gtest/gtest.h>

#include "core/commands/history.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"
#include "tests/core/solid/solid_fixtures.h"

namespace zelkor {
namespace {

using testing::add_cube;
using testing::add_face;
using testing::run_command_case;
using test::grid_top_plate;
using testing::UndoCompare;

void box(Mesh& m) {
    add_cube(m, 1.0f);
}
Mesh box_at(Vec3 at) {
    Mesh m;
    add_cube(m, 1.0f, at);
    return m;
}

TEST(SolidBooleanCommand, UnionOfTwoBoxesReplaysFromTheCopyBefore) {
    auto make = [](Mesh& m) {
        return std::make_unique<SolidBooleanCommand>(&m, box_at({3, 0, 0}), 0);
    };
    run_command_case(
        {"union", box, make, [&](Mesh& m) { make(m)->redo(); }, UndoCompare::KeepSlots, 3});
    Mesh m;
    box(m);
    SolidBooleanCommand c(&m, box_at({3, 0, 0}), 0);
    c.redo();
    EXPECT_TRUE(c.executed);
    EXPECT_FALSE(c.is_noop());
    EXPECT_EQ(m.count_alive_faces(), 12u);
    EXPECT_EQ(m.count_naked_edges(), 0u);
    EXPECT_NEAR(m.signed_volume(), 2.0f, 1e-5f);
    c.undo();
    EXPECT_EQ(m.count_alive_faces(), 6u);
    EXPECT_NEAR(m.signed_volume(), 1.0f, 1e-5f);
}

TEST(SolidBooleanCommand, EmptyOperandsAndUnknownOperations) {
    // An empty operand changes nothing: recorded, but never executed.
    Mesh m;
    box(m);
    const Mesh before = m;
    SolidBooleanCommand empty(&m, Mesh{}, 1);
    empty.redo();
    EXPECT_FALSE(empty.executed);
    EXPECT_FALSE(empty.is_noop());
    testing::expect_same_mesh(m, before);
    empty.undo();
    testing::expect_same_mesh(m, before);
    // An operation outside 0-2 computes nothing and leaves the model whole.
    run_command_case({"operation 7",
                      box,
                      [](Mesh& t) {
                          return std::make_unique<SolidBooleanCommand>(&t, box_at({0.5f, 0, 0}), 7);
                      },
                      {}});
    const std::pair<std::int32_t, const char*> labels[] = {
        {0, "Union"}, {1, "Subtract"}, {2, "Intersect"}, {7, "Solid"}, {-1, "Solid"}};
    for (const auto& [operation, text] : labels) {
        EXPECT_EQ(SolidBooleanCommand(&m, Mesh{}, operation).label(), text);
    }
}

// Loose square of side 0.4 on the top of the unit box (face 6), counter-clockwise from above.
void box_with_square(Mesh& m) {
    box(m);
    add_face(m, testing::square(0.3f, 0.3f, 0.4f, 1.0f));
}

TEST(ImprintPushPullCommand, RealImprintsUndoAndRedoExactly) {
    struct Row {
        const char* name;
        void (*build)(Mesh&);
        std::vector<std::uint32_t> faces;
        float distance;
        ImprintMode mode;
        std::int32_t host;
        float volume;
        UndoCompare replay = UndoCompare::Exact;
    };
    const Row rows[] = {
        {"recess", box_with_square, {6}, -0.3f, ImprintMode::recess, 1, 1.0f - 0.3f * 0.16f},
        {"hole", box_with_square, {6}, -1.0f, ImprintMode::cut_through, 1, 1.0f - 0.16f},
        {"raise", box_with_square, {6}, 0.2f, ImprintMode::raise, 1, 1.0f + 0.2f * 0.16f},
        // Two faces take the patch form. The rewrite leaves fewer faces than before: a redo
        // keeps the longer array with its tail dead, and an undo after it keeps what the
        // redo added, dead.
        {"patch through", grid_top_plate, {4, 5}, -1.0f, ImprintMode::cut_through, 4, 7.0f,
         UndoCompare::KeepSlots},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto make = [&row](Mesh& m) {
            return std::make_unique<ImprintPushPullCommand>(&m, row.faces, row.distance);
        };
        run_command_case({row.name, row.build, make, [&](Mesh& m) { make(m)->redo(); },
                          row.replay, 2, row.replay});
        Mesh m;
        row.build(m);
        const Mesh before = m;
        ImprintPushPullCommand c(&m, row.faces, row.distance);
        c.redo();
        ASSERT_TRUE(c.result.ok) << c.result.message;
        EXPECT_TRUE(c.executed);
        EXPECT_FALSE(c.is_noop());
        EXPECT_EQ(c.result.mode, row.mode);
        EXPECT_EQ(c.result.host_face, row.host);
        EXPECT_NEAR(m.signed_volume(), row.volume, 1e-4f);
        EXPECT_EQ(m.naked_edge_count(), 0u);
        // The first undo gives back the mesh before, every record bit for bit.
        c.undo();
        testing::expect_same_mesh(m, before);
    }
}

TEST(ImprintPushPullCommand, RefusalsAreNoOps) {
    struct Row {
        const char* name;
        std::vector<std::uint32_t> faces;
        float distance;
        const char* message;
    };
    const Row rows[] = {
        {"zero distance", {1}, 1e-5f, "zero distance"},
        {"empty list takes the patch form",
         {},
         0.5f,
         "not a patch of a closed solid pushed through its whole thickness"},
        {"solid face pushed part way", {1}, -0.5f, "the shape is not drawn on a closed solid"},
        {"two faces pulled",
         {0, 1},
         1.0f,
         "not a patch of a closed solid pushed through its whole thickness"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        run_command_case({row.name,
                          box,
                          [&](Mesh& m) {
                              return std::make_unique<ImprintPushPullCommand>(&m, row.faces,
                                                                              row.distance);
                          },
                          {}});
        Mesh m;
        box(m);
        ImprintPushPullCommand c(&m, row.faces, row.distance);
        c.redo();
        EXPECT_TRUE(c.executed);
        EXPECT_FALSE(c.result.ok);
        EXPECT_EQ(c.result.message, row.message);
        EXPECT_TRUE(c.is_noop());
        EXPECT_EQ(c.label(), "Push/Pull");
    }
    // A refusal is final: a later redo does not try again, even with a usable distance.
    Mesh m;
    box_with_square(m);
    const Mesh before = m;
    ImprintPushPullCommand c(&m, {6}, 1e-6f);
    c.redo();
    ASSERT_EQ(c.result.message, "zero distance");
    c.distance = -0.3f;
    c.redo();
    EXPECT_FALSE(c.result.ok);
    EXPECT_TRUE(c.is_noop());
    testing::expect_same_mesh(m, before);
}

}  // namespace
}  // namespace zelkor
