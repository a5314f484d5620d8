// Adding detail as an undoable command: the split triangles and what was appended come and go
// through the command harness, faces that are not alive triangles are skipped and counted,
// and a run that splits nothing changes nothing and tries again.
#include "generators/terrain/subdivide_command.h"

#include <gtest/gtest.h>

#include "core/commands/history.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::run_command_case;
using testing::UndoCompare;

// Two linked triangles over the diagonal of a unit square (faces 0 and 1), a quad beside
// them on the edge 1-2 (face 2).
void pair_and_quad(Mesh& m) {
    const std::uint32_t a = m.add_vertex({0, 0, 0}), b = m.add_vertex({1, 0, 0}),
                        c = m.add_vertex({1, 1, 1}), d = m.add_vertex({0, 1, 0});
    m.add_triangle(a, b, c);
    m.add_triangle(a, c, d);
    const std::uint32_t e = m.add_vertex({2, 0, 0}), f = m.add_vertex({2, 1, 0});
    m.add_quad(b, e, f, c);
    m.link_shared_edges();
}

std::unique_ptr<SubdivideFacesCommand> make(Mesh& m, std::vector<std::uint32_t> faces) {
    return std::make_unique<SubdivideFacesCommand>(&m, std::move(faces));
}

TEST(SubdivideFacesCommand, SplitsTrianglesAndUndoesExactly) {
    struct Row {
        const char* name;
        std::vector<std::uint32_t> faces;
        std::uint64_t new_faces;
        std::int32_t skipped;
        std::vector<std::uint32_t> replaced;
    };
    const Row rows[] = {
        {"both triangles", {0, 1}, 8, 0, {0, 1}},
        // The quad and an unknown id are skipped; the listed triangles keep the given order.
        {"mixed list", {1, 2, 0, 12345}, 8, 2, {1, 0}},
        // A triangle listed twice is split once; the second mention finds it gone.
        {"repeated triangle", {0, 0}, 4, 1, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        pair_and_quad(m);
        const std::uint64_t faces_before = m.count_alive_faces();
        auto command = make(m, row.faces);
        command->redo();
        EXPECT_EQ(command->new_faces, row.new_faces);
        EXPECT_EQ(command->skipped, row.skipped);
        EXPECT_EQ(command->replaced, row.replaced);
        EXPECT_TRUE(command->applied);
        EXPECT_FALSE(command->is_noop());
        EXPECT_EQ(command->label(), "Add Detail");
        EXPECT_EQ(m.count_alive_faces(), faces_before + row.new_faces - row.new_faces / 4);
        for (const std::uint32_t f : row.replaced) EXPECT_FALSE(m.faces()[f].alive);
        EXPECT_TRUE(m.faces()[2].alive) << "the quad stays";

        const std::vector<std::uint32_t> faces = row.faces;
        auto maker = [faces](Mesh& mesh) -> std::unique_ptr<Command> { return make(mesh, faces); };
        run_command_case({row.name, pair_and_quad, maker,
                          [&](Mesh& mesh) { maker(mesh)->redo(); }, UndoCompare::KeepSlots});
    }
}

TEST(SubdivideFacesCommand, NothingToSplitChangesNothingAndRetries) {
    // Quads only: it replaced nothing, so the history holds it aside with the mesh as it was.
    run_command_case({"quad only", pair_and_quad,
                      [](Mesh& m) -> std::unique_ptr<Command> { return make(m, {2}); },
                      {}});
    Mesh m;
    pair_and_quad(m);
    const Mesh before = m;
    auto command = make(m, {2, 3});
    command->redo();
    EXPECT_EQ(command->new_faces, 0u);
    EXPECT_EQ(command->skipped, 2);
    EXPECT_FALSE(command->applied);
    EXPECT_TRUE(command->replaced.empty());
    testing::expect_same_mesh(m, before);

    // Face 3 now exists and is a triangle: the next redo splits it.
    m.add_triangle(0, 3, 2);
    command->redo();
    EXPECT_TRUE(command->applied);
    EXPECT_EQ(command->new_faces, 4u);
    EXPECT_EQ(command->skipped, 1);
    EXPECT_FALSE(m.faces()[3].alive);
    command->undo();
    EXPECT_TRUE(m.faces()[3].alive);
}

}  // namespace
}  // namespace zelkor
