// The undoable wall run through the command harness: execute gives the builder's mesh, undo
// kills what was appended and puts relinked half-edges and edges back, redo brings the built
// mesh back, over several cycles; refused builds are no-ops that leave the mesh as it was.
#include "generators/wall_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/commands/command_harness.h"
#include "core/commands/history.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "wall_test_paths.h"

namespace zelkor {
namespace {

using testing::CommandCase;
using testing::UndoCompare;

using testing::seg;

std::vector<WallSegment> room() {
    return {seg(0, 0, 6, 0), seg(6, 0, 6, 4), seg(6, 4, 0, 4), seg(0, 4, 0, 0)};
}

WallRunOptions options(std::uint32_t material = 0) {
    WallRunOptions o;
    o.material = material;
    o.layer = 0;
    o.relink_edges = true;
    o.mitre_limit = 8.0f;
    return o;
}

WallStyle two_layers() {
    WallStyle style;
    style.id = "brick";
    style.name = "Brick";
    style.layers = {{"skin", "Skin", 0.02f, "Trát tường be"}, {"core", "Core", 0.2f, "Gạch đỏ"}};
    return style;
}

const MaterialLibrary& library() {
    static const MaterialLibrary materials = default_material_library();
    return materials;
}

// An existing wall built without relinking, so its faces are islands whose naked edges the
// new run's relinking pairs up: half-edges and edges that existed before the command change.
void existing_wall(Mesh& mesh) {
    WallRunOptions unlinked = options(3);
    unlinked.relink_edges = false;
    build_wall_run(mesh, {seg(-2, 0, 0, 0)}, 3.0f, 0.2f, 1, unlinked);
}

TEST(BuildWallRunCommand, ExecuteUndoRedoThroughTheHarness) {
    const CommandCase cases[] = {
        {"plain room on an empty mesh", nullptr,
         [](Mesh& m) {
             return std::make_unique<BuildWallRunCommand>(m, room(), 3.0f, 0.2f, 1, options());
         },
         [](Mesh& m) { build_wall_run(m, room(), 3.0f, 0.2f, 1, options()); },
         UndoCompare::KeepSlots, 3},
        {"plain wall linked to an existing wall", existing_wall,
         [](Mesh& m) {
             return std::make_unique<BuildWallRunCommand>(
                 m, std::vector<WallSegment>{seg(0, 0, 2, 0), seg(2, 0, 2, 2)}, 3.0f, 0.2f, 1,
                 options());
         },
         [](Mesh& m) {
             build_wall_run(m, {seg(0, 0, 2, 0), seg(2, 0, 2, 2)}, 3.0f, 0.2f, 1, options());
         },
         UndoCompare::KeepSlots, 3},
        {"styled run, one band per layer", existing_wall,
         [](Mesh& m) {
             return std::make_unique<BuildWallRunCommand>(
                 m, std::vector<WallSegment>{seg(0, 0, 3, 0), seg(3, 0, 3, 3)}, 3.0f, two_layers(),
                 2, &library(), options(9));
         },
         [](Mesh& m) {
             build_layered_wall_run(m, {seg(0, 0, 3, 0), seg(3, 0, 3, 3)}, two_layers(), 3.0f, 2,
                                    &library(), options(9));
         },
         UndoCompare::KeepSlots, 3},
        {"refused: not level",
         existing_wall,
         [](Mesh& m) {
             return std::make_unique<BuildWallRunCommand>(
                 m, std::vector<WallSegment>{seg(0, 0, 1, 0), {{1, 0, 0}, {1, 1, 0.5f}}}, 3.0f,
                 0.2f, 1, options());
         },
         {}},
        {"refused: no segments",
         nullptr,
         [](Mesh& m) {
             return std::make_unique<BuildWallRunCommand>(m, std::vector<WallSegment>{}, 3.0f, 0.2f,
                                                          1, options());
         },
         {}},
        {"refused: zero-length segment",
         existing_wall,
         [](Mesh& m) {
             return std::make_unique<BuildWallRunCommand>(
                 m, std::vector<WallSegment>{seg(1, 1, 1, 1)}, 3.0f, 0.2f, 1, options());
         },
         {}},
    };
    for (const CommandCase& c : cases) testing::run_command_case(c);
}

TEST(BuildWallRunCommand, RelinkingReallyTouchesTheExistingWall) {
    // Guards the case above: the new run must rewrite some existing half-edge, or the
    // harness would not show whether undo writes the saved arrays back.
    Mesh mesh;
    existing_wall(mesh);
    const Mesh before = mesh;
    BuildWallRunCommand command(mesh, {seg(0, 0, 2, 0), seg(2, 0, 2, 2)}, 3.0f, 0.2f, 1, options());
    command.redo();
    ASSERT_TRUE(command.result().ok) << command.result().message;
    EXPECT_GT(command.result().edges_linked, 0u);
    bool changed = false;
    for (std::uint64_t h = 0; h < before.half_edges().size(); ++h) {
        changed |=
            std::memcmp(&mesh.half_edges()[h], &before.half_edges()[h], sizeof(HalfEdge)) != 0;
    }
    EXPECT_TRUE(changed);
    command.undo();
    testing::expect_restored(mesh, before, UndoCompare::KeepSlots);
    EXPECT_EQ(mesh.count_alive_faces(), before.count_alive_faces());
}

TEST(BuildWallRunCommand, FailureAfterAppendingKillsTheAppendedElements) {
    // The second layer is too thin for a band: the first layer's prism is already in the
    // mesh when the builder refuses, and the command takes it back at once.
    Mesh mesh;
    existing_wall(mesh);
    const Mesh before = mesh;
    WallStyle style = two_layers();
    style.layers[1].thickness = 0.00005f;
    CommandHistory history;
    auto owned = std::make_unique<BuildWallRunCommand>(
        mesh, std::vector<WallSegment>{seg(0, 0, 3, 0), seg(3, 0, 3, 3)}, 3.0f, std::move(style), 1,
        &library(), options());
    BuildWallRunCommand* command = owned.get();
    history.execute(std::move(owned));
    EXPECT_FALSE(command->result().ok);
    EXPECT_STREQ(command->result().message,
                 "band has no thickness (off_left must exceed off_right)");
    EXPECT_TRUE(command->is_noop());
    EXPECT_EQ(history.size(), 0u);
    EXPECT_GT(mesh.faces().size(), before.faces().size());  // slots stay reserved
    testing::expect_restored(mesh, before, UndoCompare::KeepSlots);
    EXPECT_EQ(mesh.count_alive_faces(), before.count_alive_faces());
    // Later calls do nothing.
    const Mesh after_failure = mesh;
    command->undo();
    command->redo();
    testing::expect_same_mesh(mesh, after_failure);
}

TEST(BuildWallRunCommand, LabelNoopAndStoredValues) {
    Mesh mesh;
    BuildWallRunCommand plain(mesh, room(), 3.0f, 0.2f, 1, options());
    EXPECT_EQ(plain.label(), "Build Wall");
    EXPECT_FALSE(plain.is_noop());  // not run yet
    EXPECT_FALSE(plain.styled());
    plain.redo();
    EXPECT_TRUE(plain.result().ok);
    EXPECT_FALSE(plain.is_noop());
    EXPECT_NEAR(plain.result().volume, 3.0f * (6.2f * 4.2f - 5.8f * 3.8f), 1e-3f);

    BuildWallRunCommand styled(mesh, {seg(20, 0, 25, 0)}, 3.0f, two_layers(), 1, nullptr,
                               options());
    EXPECT_EQ(styled.label(), "Build Wall");
    EXPECT_TRUE(styled.styled());
    EXPECT_FLOAT_EQ(styled.thickness(), 0.02f + 0.2f);
    styled.redo();
    EXPECT_TRUE(styled.result().ok);
    EXPECT_EQ(styled.result().bands_built, 2u);

    BuildWallRunCommand refused(mesh, room(), 0.0f, 0.2f, 1, options());
    refused.redo();
    EXPECT_TRUE(refused.is_noop());
    EXPECT_STREQ(refused.result().message, "height must be positive");
}

TEST(BuildWallRunCommand, UndoAndRedoStartNewRevisions) {
    Mesh mesh;
    BuildWallRunCommand command(mesh, room(), 3.0f, 0.2f, 1, options());
    command.redo();
    const std::uint64_t built = mesh.revision();
    command.undo();
    const std::uint64_t undone = mesh.revision();
    EXPECT_GT(undone, built);
    EXPECT_EQ(mesh.count_alive_faces(), 0u);
    command.redo();
    EXPECT_GT(mesh.revision(), undone);
    EXPECT_EQ(mesh.count_alive_faces(), command.result().faces.size());
}

}  // namespace
}  // namespace zelkor
