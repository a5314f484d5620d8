// Grip-box deformation of models the console program made, read back by it: the grouped
// 1 x 0.5 x 0.3 m box scaled by 2 at its maximum corner, one of two instances of the demo's
// door made unique and scaled while the other keeps its shape, undo restoring both, and the
// loose box mirrored by a factor of -1 still a solid facing out.
#include <gtest/gtest.h>

#include "kelvo_models_fixture.h"

namespace zelkor::test {
namespace {

// The console and this process take turns over files: the console builds the box, the command is
// run and undone here, and the console then measures both saved results.
TEST(KelvoConsoleModels, TheGroupedBoxDoublesInItsOwnFrameAndUndoRestoresIt) {
    ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    ASSERT_TRUE(make_console_box(dir, "box.zelk"));
    ASSERT_TRUE(kelvo_run_ok(dir, {"make-group", "--in", "box.zelk", "--faces", "0,1,2,3,4,5",
                                   "--out", "grouped.zelk"}));
    LoadedModel m;
    load_model(dir / "grouped.zelk", m);
    ASSERT_TRUE(m.ok);
    SceneNode* group = m.doc.find_node_by_name("Group");
    ASSERT_NE(group, nullptr);
    // corner_scaled has already run the command once, so the document is changed from here on. The
    // command object is kept because the undo below is called on it.
    const auto cmd = corner_scaled(m, group, 2.0f);
    Aabb local;
    ASSERT_TRUE(m.doc.node_local_bounds(group, local));
    EXPECT_NEAR(local.max.x - local.min.x, 2.0f, 1e-6f);
    EXPECT_NEAR(local.max.y - local.min.y, 1.0f, 1e-6f);
    EXPECT_NEAR(local.max.z - local.min.z, 0.6f, 1e-6f);
    // Both files are written from the same document, so the scaled one has to be saved before the
    // undo.
    save_model(dir / "scaled.zelk", m);
    cmd->undo();
    save_model(dir / "undone.zelk", m);

    const test::Run scaled = run_cli_in(dir, {"stats", "--in", "scaled.zelk"});
    ASSERT_EQ(scaled.code, 0) << scaled.err;
    // report_value stops at the first blank, so the size must print without spaces to be read
    // whole. Doubling 1 x 0.5 x 0.3 gives 2 x 1 x 0.6.
    EXPECT_EQ(report_value(scaled.out, "size"), "(2,1,0.6)") << scaled.out;
    EXPECT_EQ(report_value(scaled.out, "world_faces"), "6");
    EXPECT_EQ(report_value(scaled.out, "groups"), "1");
    const test::Run undone = run_cli_in(dir, {"stats", "--in", "undone.zelk"});
    ASSERT_EQ(undone.code, 0) << undone.err;
    EXPECT_EQ(report_value(undone.out, "size"), "(1,0.5,0.3)") << undone.out;
    const test::Run groups = run_cli_in(dir, {"groups", "--in", "scaled.zelk"});
    EXPECT_EQ(groups.out.rfind("groups=1\n0  Group  children=0", 0), 0u) << groups.out;
}

// Two instances share one definition, so scaling its mesh in place would change both doors; the
// command has to give the scaled node a definition of its own first.
TEST(KelvoConsoleModels, OneOfTwoDoorsGetsItsOwnDefinitionAndUndoRemovesIt) {
    ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    ASSERT_TRUE(kelvo_run_ok(dir, {"openings-demo", "--out", "od"}));
    // A count of 1 adds one copy to the door the demo already has, which makes the two instances
    // asserted below.
    ASSERT_TRUE(kelvo_run_ok(
        dir, {"instance-array", "--in", "od/openings_demo.zelk", "--def-id", "door_go_2canh_90",
              "--count", "1", "--step", "1,0,0", "--out", "two.zelk"}));
    LoadedModel m;
    load_model(dir / "two.zelk", m);
    ASSERT_TRUE(m.ok);
    std::vector<SceneNode*> doors;
    m.doc.root()->collect_instances_of("door_go_2canh_90", doors);
    // Stops the test here if a door is missing, since both entries are indexed from now on.
    ASSERT_EQ(doors.size(), 2u);
    const std::size_t definitions = m.doc.definition_count();
    Aabb door_box;
    ASSERT_TRUE(m.doc.node_mesh(doors[1]).compute_aabb(door_box));

    Aabb box;
    Mat4 frame;
    bool own = false;
    // This box is measured before the scaling and is the reference for the doubled width below;
    // corner_scaled measures its own.
    ASSERT_TRUE(m.doc.scaling_box({doors[0]}, box, frame, own));
    const auto cmd = corner_scaled(m, doors[0], 2.0f);
    EXPECT_EQ(m.doc.definition_count(), definitions + 1);
    EXPECT_NE(doors[0]->definition_id, "door_go_2canh_90");
    EXPECT_EQ(doors[1]->definition_id, "door_go_2canh_90");
    Aabb other;
    ASSERT_TRUE(m.doc.node_mesh(doors[1]).compute_aabb(other));
    EXPECT_EQ(other, door_box);  // the other door keeps its shape
    Aabb local;
    ASSERT_TRUE(m.doc.node_local_bounds(doors[0], local));
    EXPECT_NEAR(local.max.x - local.min.x, 2.0f * (box.max.x - box.min.x), 1e-5f);
    save_model(dir / "scaled.zelk", m);
    cmd->undo();
    EXPECT_EQ(m.doc.definition_count(), definitions);
    EXPECT_EQ(doors[0]->definition_id, "door_go_2canh_90");
    // After the undo this door uses the shared mesh again, so its box must equal the one taken
    // from the other door at the start.
    ASSERT_TRUE(m.doc.node_mesh(doors[0]).compute_aabb(local));
    EXPECT_EQ(local, door_box);
    save_model(dir / "undone.zelk", m);

    // The console reads the new definition with one instance each, and its removal.
    const test::Run scaled = run_cli_in(dir, {"defs", "--in", "scaled.zelk"});
    ASSERT_EQ(scaled.code, 0) << scaled.err;
    // The blank after the number closes it, so an expected count of 3 cannot match a report of 30.
    EXPECT_EQ(scaled.out.rfind("defs=" + std::to_string(definitions + 1) + " ", 0), 0u)
        << scaled.out;
    EXPECT_NE(scaled.out.find("door_go_2canh_90  door_go_2canh_90  doors  faces=6  instances=1"),
              std::string::npos)
        << scaled.out;
    const test::Run undone = run_cli_in(dir, {"defs", "--in", "undone.zelk"});
    EXPECT_EQ(undone.out.rfind("defs=" + std::to_string(definitions) + " ", 0), 0u) << undone.out;
    EXPECT_NE(undone.out.find("door_go_2canh_90  door_go_2canh_90  doors  faces=6  instances=2"),
              std::string::npos)
        << undone.out;
}

// A factor of -1 on all three axes has determinant -1, which turns a solid inside out unless the
// winding of its faces is reversed as well.
TEST(KelvoConsoleModels, LooseFacesMirroredByAMinusOneKeepAPositiveVolume) {
    ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    ASSERT_TRUE(make_console_box(dir, "box.zelk"));
    LoadedModel m;
    load_model(dir / "box.zelk", m);
    ASSERT_TRUE(m.ok);
    // A reference into the document: the command edits this mesh in place, and save_model then
    // writes the result with m.
    Mesh& root = m.doc.model_mesh();
    Aabb box;
    ASSERT_TRUE(root.faces_and_curves_bounds(root.alive_faces(), {}, box));
    KelvoMeshCommand cmd(&root, root.alive_faces(), {}, kelvo_corner_scaling(box, -1.0f));
    cmd.redo();
    save_model(dir / "mirrored.zelk", m);
    const test::Run volume = run_cli_in(dir, {"mesh-volume", "--in", "mirrored.zelk"});
    ASSERT_EQ(volume.code, 0) << volume.err;
    // The volume stays 1 x 0.5 x 0.3 = 0.15, and the match at the start of the line leaves no room
    // for a minus sign.
    EXPECT_EQ(volume.out.rfind("volume=0.15", 0), 0u) << volume.out;
    // The faces turned with the mirror: a solid with its outward side out, nothing reversed.
    const test::Run check = run_cli_in(dir, {"mesh-check", "--in", "mirrored.zelk"});
    EXPECT_NE(check.out.find("faces=6 edges=12 verts=8 volume=0.15\n"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("  Reversed faces        0\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("  => solid\n"), std::string::npos) << check.out;
    const test::Run stats = run_cli_in(dir, {"stats", "--in", "mirrored.zelk"});
    // The minimum corner at 0,0,0 is the fixed point, so the opposite corner 1,0.5,0.3 lands at
    // -1,-0.5,-0.3 and the origin becomes the maximum.
    EXPECT_NE(stats.out.find("bbox=min=(-1,-0.5,-0.3) max=(0,0,0)"), std::string::npos)
        << stats.out;
}

}  // namespace
}  // namespace zelkor::test
