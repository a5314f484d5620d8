// The material slot and face layer commands: adding and deleting the last slot, stepping the
// current material and the active layer, moving faces to the active layer (and to the open
// group's mesh while one is open), the id commands and the two selections by id.
#include <gtest/gtest.h>

#include "app/actions/material_layers.h"
#include "app/input/window_input.h"
#include "support/box_mesh.h"
#include "tools/tool.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// Runs command handlers by name against a scene of three materials, then checks what they leave in
// state_: the material list, the current index, the face selection, the history stamp and the
// status text. The constructor lays out slots 0 Brick, 1 Oak and 2 Glass, with material 0 and
// layer 0 current. Tests then add unit boxes, whose six faces have an area of 1 each, so counts
// and areas can be worked out by hand. active_layer() is both read and assigned through the call,
// and a read may return a different layer from the one last assigned.
class MaterialLayers : public WindowInput {
  protected:
    MaterialLayers() {
        state_.main_window = window_;
        state_.developer_info = false;
        state_.materials.clear();
        for (const char* name : {"Brick", "Oak", "Glass"}) {
            Material m;
            m.name = name;
            state_.materials.add(m);
        }
        state_.current_material_index = 0;
        active_layer() = 0;
    }
    Mesh& mesh() { return *state_.root_mesh; }
    // An unknown handler name fails the test here and is not called. ASSERT_NE leaves only this
    // helper, so the test body goes on and its later checks may fail as a consequence.
    void run(const char* handler, const std::string& argument = "") {
        const CommandHandler* h = find_handler(handler);
        ASSERT_NE(h, nullptr) << handler;
        (*h)(window_, argument);
    }
};

TEST_F(MaterialLayers, AddAndDeleteTheLastSlot) {
    run("do_add_material");
    ASSERT_EQ(state_.materials.size(), 4u);
    // The id counts from zero and the name from one: the fourth slot has index 3, giving "mat_3"
    // and "Mat 4".
    EXPECT_EQ(state_.materials.materials()[3].id, "mat_3");
    EXPECT_EQ(state_.materials.materials()[3].name, "Mat 4");
    EXPECT_EQ(state_.current_material_index, 3);
    EXPECT_EQ(state_.status_text, "Material Mat 4 added.");

    // The current last material is deleted: the current one moves to the new last.
    run("do_delete_last_material");
    EXPECT_EQ(state_.materials.size(), 3u);
    EXPECT_EQ(state_.current_material_index, 2);
    EXPECT_EQ(state_.status_text, "Last unused material deleted.");

    // Painted on a face: kept, with the in-use text.
    const std::vector<std::uint32_t> faces = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    // Slot 2 is the last of the three, so a single face painted with it is enough to block the
    // deletion.
    mesh().set_face_material(faces[0], 2);
    run("do_delete_last_material");
    EXPECT_EQ(state_.materials.size(), 3u);
    EXPECT_EQ(state_.status_text, "Delete material: last slot is in use (only unused last mat)");

    state_.materials.clear();
    run("do_delete_last_material");
    EXPECT_EQ(state_.status_text, "Materials empty — nothing to delete");
}

TEST_F(MaterialLayers, SteppingTheCurrentMaterialWrapsAndWritesThePaintTool) {
    // The rows run in order and carry the index along from 0: -1 wraps to 2, +1 wraps to 0, +1
    // gives 1, and +5 gives 6, which modulo three slots is 0. Reordering them changes the expected
    // values.
    const struct {
        int delta;
        int current;
    } rows[] = {{-1, 2}, {1, 0}, {1, 1}, {5, 0}};
    for (const auto& r : rows) {
        step_current_material(r.delta);
        EXPECT_EQ(state_.current_material_index, r.current);
        EXPECT_EQ(state_.tool_context.material, r.current);
    }
    EXPECT_EQ(state_.status_text, "Mat: Brick");
    state_.materials.clear();
    // A marker text: with no materials the step must return without writing a status, and without
    // dividing by an empty count.
    state_.status_text = "kept";
    step_current_material(1);
    EXPECT_EQ(state_.status_text, "kept");
}

TEST_F(MaterialLayers, PaintToolKeysStepTheMaterial) {
    run("activate_tool", std::to_string(kToolPaint));
    tap(VK_OEM_6);
    EXPECT_EQ(state_.current_material_index, 1);
    EXPECT_EQ(state_.status_text, "Click a face to paint it with Oak.");
    tap('I');
    EXPECT_EQ(state_.current_material_index, 2);
    tap(VK_OEM_4);
    EXPECT_EQ(state_.current_material_index, 1);
}

TEST_F(MaterialLayers, ActiveLayerStepsWrapOverTheRootMeshLayers) {
    const std::vector<std::uint32_t> faces = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    step_active_layer(1);
    EXPECT_EQ(active_layer(), 0);  // every face on layer 0
    EXPECT_EQ(state_.status_text, "Active Layer 0 (visible)");
    // One face on layer 2 is enough to make that layer reachable, so stepping back from 0 now
    // wraps to 2 and stepping forward from there returns to 0.
    mesh().set_face_layer(faces[0], 2);
    step_active_layer(-1);
    EXPECT_EQ(active_layer(), 2);
    step_active_layer(1);
    EXPECT_EQ(active_layer(), 0);
    // The stored layer 2 is valid when assigned. Moving its only face back to layer 0 makes it
    // stale, and the next read must give 0 without any step in between.
    active_layer() = 2;
    mesh().set_face_layer(faces[0], 0);
    EXPECT_EQ(active_layer(), 0);  // normalised on read
    active_layer() = -1;
    EXPECT_EQ(active_layer(), 0);

    state_.developer_info = true;
    mesh().set_face_layer(faces[1], 1);
    active_layer() = 1;
    // The layer is shown by position, counted from one: layer 1 is the second of two. It holds one
    // unit face, hence the area of 1.00.
    EXPECT_EQ(current_layer_text(), "Layer [2/2] vis=ON faces=1 area=1.00");
}

TEST_F(MaterialLayers, MoveToActiveLayer) {
    const std::vector<std::uint32_t> faces = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    state_.selected_faces = faces;
    // The active layer is 0 and the six faces already lie on it, so the command takes them to
    // layer 1 and makes that layer active.
    run("do_move_faces_to_active_layer");
    EXPECT_EQ(state_.status_text, "Moved 6 face(s) to layer 1.");
    EXPECT_EQ(active_layer(), 1);
    for (std::uint32_t f : faces) EXPECT_EQ(mesh().faces()[f].layer, 1);

    // Nothing targeted: every layer shown; nothing recorded when none is hidden.
    state_.selected_faces.clear();
    // The primary face is cleared along with the selection so that no face is left as a target.
    state_.primary_face = -1;
    const std::uint64_t stamp = state_.history.stamp();
    run("do_move_faces_to_active_layer");
    EXPECT_EQ(state_.history.stamp(), stamp);
    EXPECT_EQ(state_.status_text,
              "Layers: L0 ON (0) area=0.00 · L1 ON (6) area=6.00 · active L1 → ON · all layers ON");
    // With layer 1 hidden the same command has something to change, so this time the history stamp
    // must move.
    mesh().set_layer_visible(1, false);
    run("do_move_faces_to_active_layer");
    EXPECT_TRUE(mesh().is_layer_visible(1));
    EXPECT_NE(state_.history.stamp(), stamp);
}

TEST_F(MaterialLayers, WithAGroupOpenTheIdCommandsUseItsMesh) {
    const std::vector<std::uint32_t> root_faces = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    auto node = std::make_unique<SceneNode>();
    // The raw pointer is taken before the move, since node is null afterwards. The root's child
    // list owns the group from then on.
    SceneNode* group = node.get();
    state_.document.root()->children.push_back(std::move(node));
    const std::vector<std::uint32_t> group_faces = test::add_box(group->mesh, {2, 0, 0}, {3, 1, 1});
    group->mesh.set_face_material(group_faces[1], 1);
    // The active layer is checked against the root mesh, not the open group's. Without a root face
    // on layer 1, the assignment of 1 below would read back as 0.
    mesh().set_face_layer(root_faces[5], 1);
    state_.open_node = group;

    state_.selected_faces = {group_faces[0]};
    active_layer() = 1;
    run("do_move_faces_to_active_layer");
    EXPECT_EQ(group->mesh.faces()[group_faces[0]].layer, 1);
    EXPECT_EQ(mesh().faces()[root_faces[0]].layer, 0);  // the same id in the root mesh is left alone

    state_.current_material_index = 1;
    run("do_select_faces_with_current_material");
    EXPECT_EQ(state_.selected_faces, (std::vector<std::uint32_t>{group_faces[1]}));
    // Relies on the move above: face 0 is the group's only face on layer 1, while face 1 is still
    // the one painted with material 1.
    run("do_select_faces_on_active_layer");
    EXPECT_EQ(state_.selected_faces, (std::vector<std::uint32_t>{group_faces[0]}));
}

TEST_F(MaterialLayers, IdCommandsReportTheFacesTheyChanged) {
    const std::vector<std::uint32_t> faces = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    mesh().set_face_layer(faces[0], 1);
    mesh().set_face_material(faces[1], 2);
    active_layer() = 1;
    state_.current_material_index = 2;
    // The handlers run in order on the same box. Five faces leave layer 0, so all six lie on layer
    // 1 and are then painted 2. The next row reports 6 although they are already on layer 1: it
    // counts the matching faces. No face with material 0 is left, hence the 0, and the last row
    // hides all six.
    const struct {
        const char* handler;
        const char* text;
    } rows[] = {
        {"do_reassign_layer0_faces", "Reassigned 5 face(s) layer 0→1"},
        {"do_paint_layer_faces", "Painted 6 face(s) layer 1→mat 2"},
        {"do_assign_material_faces_to_layer", "Assigned 6 face(s) mat 2→layer 1"},
        {"do_reassign_material0_faces", "Reassigned 0 face(s) mat 0→2"},
        {"do_hide_material_faces", "Hid 6 face(s) mat 2"},
    };
    for (const auto& r : rows) {
        run(r.handler);
        EXPECT_EQ(state_.status_text, r.text) << r.handler;
    }
    for (std::uint32_t f : faces) EXPECT_FALSE(mesh().faces()[f].visible);
}

TEST_F(MaterialLayers, SelectionsByIdReplaceTheFaceSelection) {
    const std::vector<std::uint32_t> faces = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    mesh().set_face_material(faces[2], 1);
    mesh().set_face_material(faces[4], 1);
    state_.current_material_index = 1;
    run("do_select_faces_with_current_material");
    EXPECT_EQ(state_.selected_faces, (std::vector<std::uint32_t>{faces[2], faces[4]}));
    EXPECT_EQ(state_.primary_face, static_cast<std::int32_t>(faces[2]));
    EXPECT_EQ(state_.status_text, "Selected 2 face(s) painted Oak");
    active_layer() = 0;
    mesh().set_face_layer(faces[0], 0);
    // Layer 0 is emptied while it stays active, so the selection must end up empty with primary
    // face -1 instead of keeping the two faces selected before.
    for (std::uint32_t f : faces) mesh().set_face_layer(f, 1);
    run("do_select_faces_on_active_layer");
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_EQ(state_.primary_face, -1);
    EXPECT_EQ(state_.status_text, "Selected 0 face(s) on layer 0");
}

}  // namespace
}  // namespace zelkor::testing
