// The Entity Info panel's edits: which target they take (one node, else the target faces),
// the locked-node refusals, the material picker's answers, the prompts, the face extras and
// pinning projected textures.
#include <gtest/gtest.h>

#include "app/actions/entity_info_edit.h"
#include "app/actions/chrome_queries.h"
#include "app/dialogs/dialogs.h"
#include "platform/gui/headless_dialogs.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// Drives the panel's edits without a window: popups and dialogs are answered from scripts, and the
// results are read from the shared state_. A test sets the selection, queues the answer, calls
// entity_info_edit with an action code, then checks the model, the status line and often the
// history. The answer has to be queued before the call, because the popup or prompt opens and
// closes inside it; a popup with no answer queued counts as dismissed.
class EntityInfoEdits : public WindowInput {
  protected:
    EntityInfoEdits() {
        auto host = std::make_unique<gui::HeadlessDialogHost>();
        // Taken before the move below, which leaves the unique_ptr empty; the tests still need the
        // pointer to script the dialogs.
        host_ = host.get();
        set_dialog_host(std::move(host));
        state_.main_window = window_;
        // Emptied first so that the library indices are fixed: Brick 0, Oak 1, Glass 2. The tests
        // compare against these numbers.
        state_.materials.clear();
        for (const char* name : {"Brick", "Oak", "Glass"}) {
            Material m;
            m.name = name;
            state_.materials.add(m);
        }
        faces_ = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    }
    // The host was handed over through set_dialog_host, so it is taken down here rather than left
    // in place for the next test.
    ~EntityInfoEdits() override { set_dialog_host(nullptr); }

    // Pushes the node straight under the root, with no history step, so an undo in a test reaches
    // only the edits made through the panel. The root owns the node; the returned pointer stays
    // good when more nodes are added, since the vector moves unique_ptrs and not the nodes.
    SceneNode* add_node(const char* name, std::uint32_t kind = SceneNode::Group) {
        auto node = std::make_unique<SceneNode>();
        node->name = name;
        node->kind = kind;
        SceneNode* raw = node.get();
        state_.document.root()->children.push_back(std::move(node));
        return raw;
    }
    const Face& face(std::uint32_t f) { return state_.root_mesh->faces()[f]; }
    // The answer of the next material popup: index I of the library.
    void answer_material(int i) { backend_.script_popup(i + 1); }
    // The answer that picks the popup's first entry ("Default", "No back material ...").
    void answer_first_entry() { backend_.script_popup(65520); }

    // Not owned here: valid from the constructor until the destructor replaces the host.
    gui::HeadlessDialogHost* host_ = nullptr;
    std::vector<std::uint32_t> faces_;
};

TEST_F(EntityInfoEdits, PaintsTheOneSelectedNodeElseTheTargetFaces) {
    SceneNode* a = add_node("A");
    state_.node_selection = {a};
    answer_material(1);
    entity_info_edit(kEntityInfoMaterial);
    EXPECT_EQ(a->material, 1);
    EXPECT_EQ(state_.current_material_index, 1);
    EXPECT_EQ(state_.status_text, "Painted with Oak.");
    // The node popup starts with "Default", checked when the node has no material.
    ASSERT_EQ(backend_.popups().size(), 1u);
    // A recorded popup keeps the state it had when it opened. The node had no material then, so
    // "Default" is checked here although the node is Oak by now.
    EXPECT_EQ(backend_.popups()[0].items[0].label, "Default");
    EXPECT_TRUE(backend_.popups()[0].items[0].checked);
    EXPECT_FALSE(backend_.popups()[0].items[3].checked);  // Oak, after the separator and Brick

    answer_first_entry();
    entity_info_edit(kEntityInfoMaterial);
    // Entries run Default, separator, Brick, Oak, Glass, so Oak with library index 1 is item 3. It
    // is checked because the node still had Oak when this second popup opened.
    EXPECT_TRUE(backend_.popups()[1].items[3].checked);
    EXPECT_EQ(a->material, -1);
    EXPECT_EQ(state_.status_text, "Paint removed.");
    state_.history.undo();
    EXPECT_EQ(a->material, 1);

    // Two nodes and no faces: the faces' command runs on the empty list and still reports.
    SceneNode* b = add_node("B");
    // Two nodes are not the single-node case, and no face is selected either, so Glass reaches
    // neither node: A keeps Oak (1) and B stays without a material (-1).
    state_.node_selection = {a, b};
    answer_material(2);
    entity_info_edit(kEntityInfoMaterial);
    EXPECT_EQ(a->material, 1);
    EXPECT_EQ(b->material, -1);
    EXPECT_EQ(state_.status_text, "Painted with Glass.");
    // The face popup has no title entry.
    EXPECT_EQ(backend_.popups().back().items[0].label, "Brick");

    state_.node_selection.clear();
    state_.selected_faces = {faces_[0], faces_[1]};
    answer_material(0);
    entity_info_edit(kEntityInfoMaterial);
    EXPECT_EQ(face(faces_[0]).material, 0);
    EXPECT_EQ(state_.status_text, "Painted with Brick.");
}

TEST_F(EntityInfoEdits, LockedNodesRefusePaintHideAndShadowsButNotTheLockToggle) {
    SceneNode* a = add_node("A");
    a->locked = true;
    state_.node_selection = {a};
    // Read after the node is set up, so an equal stamp at the end shows that none of the four
    // refusals recorded a step.
    const std::uint64_t stamp = state_.history.stamp();
    const struct {
        std::int32_t action;
        const char* text;
    } rows[] = {
        {kEntityInfoMaterial, "Entity Info — it is locked; unlock it to paint it"},
        {kEntityInfoHidden, "Entity Info — it is locked; unlock it to hide it"},
        {kEntityInfoCastShadows, "Entity Info — it is locked; unlock it to change it"},
        {kEntityInfoReceiveShadows, "Entity Info — it is locked; unlock it to change it"},
    };
    for (const auto& row : rows) {
        entity_info_edit(row.action);
        EXPECT_EQ(state_.status_text, row.text);
    }
    // The paint refusal comes before the picker: a locked node is never offered a material.
    EXPECT_TRUE(backend_.popups().empty());
    EXPECT_EQ(state_.history.stamp(), stamp);
    EXPECT_TRUE(a->visible);
    EXPECT_TRUE(a->cast_shadows);

    // The lock row has to work on a locked node, or nothing in the panel could unlock it.
    entity_info_edit(kEntityInfoLocked);
    EXPECT_FALSE(a->locked);
    EXPECT_EQ(state_.status_text, "Unlocked.");
    entity_info_edit(kEntityInfoLocked);
    EXPECT_TRUE(a->locked);
    EXPECT_EQ(state_.status_text, "Locked.");
}

TEST_F(EntityInfoEdits, DismissedPickerAndUnknownCodesChangeNothing) {
    SceneNode* a = add_node("A");
    state_.node_selection = {a};
    // A marker text: any status written by the calls below would replace it.
    state_.status_text = "before";
    const std::uint64_t stamp = state_.history.stamp();
    entity_info_edit(kEntityInfoMaterial);  // the popup script is empty: dismissed
    // None of these codes stands for an edit, so each is ignored even with a node selected.
    for (std::int32_t code : {0, 9, -1}) entity_info_edit(code);
    EXPECT_EQ(state_.status_text, "before");
    EXPECT_EQ(state_.history.stamp(), stamp);
    EXPECT_EQ(a->material, -1);
}

TEST_F(EntityInfoEdits, HideRowHidesTheNodeOrUnhidesFacesWhenOneIsHidden) {
    SceneNode* a = add_node("A");
    state_.node_selection = {a};
    entity_info_edit(kEntityInfoHidden);
    EXPECT_FALSE(a->visible);
    entity_info_edit(kEntityInfoHidden);
    EXPECT_TRUE(a->visible);

    state_.node_selection.clear();
    // A mixed selection, one face shown and one hidden. One hidden face is enough to make the row
    // show them all; only when all are visible does it hide them.
    state_.root_mesh->set_face_visible(faces_[1], false);
    state_.selected_faces = {faces_[0], faces_[1]};
    entity_info_edit(kEntityInfoHidden);
    EXPECT_TRUE(face(faces_[0]).visible);
    EXPECT_TRUE(face(faces_[1]).visible);
    // Set again so that the second call has both faces as its target, whatever the first did to
    // the selection.
    state_.selected_faces = {faces_[0], faces_[1]};
    entity_info_edit(kEntityInfoHidden);
    EXPECT_FALSE(face(faces_[0]).visible);
    EXPECT_FALSE(face(faces_[1]).visible);
}

TEST_F(EntityInfoEdits, ShadowsOfFacesFollowTheFirstFaceInverted) {
    Mesh& m = *state_.root_mesh;
    FaceExtras off;
    off.casts_shadows = 0;
    // The second face starts different from the first. The first casts shadows (1), so its
    // inverse, 0, goes to all three; a toggle per face would have turned this one back to 1.
    m.set_face_extras(faces_[1], off);
    state_.selected_faces = {faces_[0], faces_[1], faces_[2]};
    entity_info_edit(kEntityInfoCastShadows);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(face(faces_[i]).extras.casts_shadows, 0) << i;
    entity_info_edit(kEntityInfoReceiveShadows);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(face(faces_[i]).extras.receives_shadows, 0) << i;
    // Two undos, the receive edit first and then the cast edit. Each face gets back its own
    // earlier value, 1 and 0, not one value for all.
    state_.history.undo();
    state_.history.undo();
    EXPECT_EQ(face(faces_[0]).extras.casts_shadows, 1);
    EXPECT_EQ(face(faces_[1]).extras.casts_shadows, 0);

    SceneNode* a = add_node("A");
    state_.node_selection = {a};
    entity_info_edit(kEntityInfoReceiveShadows);
    EXPECT_TRUE(a->cast_shadows);
    EXPECT_FALSE(a->receive_shadows);
}

TEST_F(EntityInfoEdits, BackMaterialOnlyForFaces) {
    state_.selected_faces = {faces_[0], faces_[1]};
    answer_material(2);
    entity_info_edit(kEntityInfoBackMaterial);
    EXPECT_EQ(face(faces_[1]).extras.back_material, 2);
    EXPECT_EQ(state_.status_text, "Back painted with Glass.");
    EXPECT_EQ(backend_.popups().back().items[0].label, "No back material (back-face colour)");
    EXPECT_TRUE(backend_.popups().back().items[0].checked);
    answer_first_entry();
    entity_info_edit(kEntityInfoBackMaterial);
    EXPECT_EQ(face(faces_[0]).extras.back_material, -1);
    EXPECT_EQ(state_.status_text, "Back material removed.");

    SceneNode* a = add_node("A");
    state_.node_selection = {a};
    // With a node selected the back material row does nothing, so the number of popups shown must
    // stay the same.
    const std::size_t shown = backend_.popups().size();
    entity_info_edit(kEntityInfoBackMaterial);
    EXPECT_EQ(backend_.popups().size(), shown);
}

TEST_F(EntityInfoEdits, RenamesTheInstanceAndItsDefinition) {
    ComponentDefinition def;
    def.id = "chair";
    def.name = "Chair";
    state_.document.add_definition(std::move(def));
    SceneNode* inst = add_node("seat", SceneNode::ComponentInstance);
    // The instance finds its definition by id; the two names are separate, and renaming one leaves
    // the other alone.
    inst->definition_id = "chair";
    state_.node_selection = {inst};

    std::string shown;
    // Runs while the prompt is open inside entity_info_edit. It stores the text the field opened
    // with, then answers; the capture by reference lets the test read it afterwards.
    host_->script([&](gui::HeadlessDialog& d) {
        shown = d.item_text(101, 255);
        d.type(101, "");
        d.click(gui::IDOK);
    });
    entity_info_edit(kEntityInfoInstanceName);
    EXPECT_EQ(shown, "seat");
    // An empty name is accepted for an instance and is not taken as a cancel.
    EXPECT_EQ(inst->name, "");
    EXPECT_EQ(state_.status_text, "Renamed.");

    host_->script([&](gui::HeadlessDialog& d) {
        shown = d.item_text(101, 255);
        d.type(101, "Stool");
        d.click(gui::IDOK);
    });
    entity_info_edit(kEntityInfoDefinitionName);
    // The instance's own name is empty by now, so this text can only come from the definition.
    EXPECT_EQ(shown, "Chair");
    EXPECT_EQ(state_.document.find_definition("chair")->name, "Stool");
    EXPECT_EQ(state_.status_text, "Definition renamed.");

    // Cancelled: nothing changes, nothing is written.
    state_.status_text = "kept";
    host_->script([](gui::HeadlessDialog& d) { d.press_escape(); });
    entity_info_edit(kEntityInfoInstanceName);
    EXPECT_EQ(state_.status_text, "kept");

    // A group has no definition to rename: no prompt opens.
    SceneNode* group = add_node("G");
    state_.node_selection = {group};
    const std::size_t opened = host_->opened().size();
    entity_info_edit(kEntityInfoDefinitionName);
    EXPECT_EQ(host_->opened().size(), opened);
}

TEST_F(EntityInfoEdits, PinTextureCountsFacesAndRefusesWithoutAny) {
    state_.root_mesh->set_face_material(faces_[0], 0);
    // Nothing is selected yet; the painted face alone does not make it a target.
    do_pin_texture();
    EXPECT_EQ(state_.status_text, "Select the faces whose texture should stay put first.");
    state_.selected_faces = {faces_[0]};
    do_pin_texture();
    EXPECT_EQ(state_.status_text,
              "Texture pinned to 1 face: it stays in place when they move, and exports with them.");
    // These two faces were given no material in this test and are counted all the same; the
    // message turns to the plural.
    state_.selected_faces = {faces_[2], faces_[3]};
    do_pin_texture();
    EXPECT_EQ(state_.status_text,
              "Texture pinned to 2 faces: it stays in place when they move, and exports with them.");
}

// Pinned with a tile far smaller than the face, the texture's coordinates would lie past the
// model's bound, where no save keeps them: the pin is taken back, naming the value, and
// leaves nothing to redo.
TEST_F(EntityInfoEdits, PinTexturePastTheModelsBoundIsTakenBack) {
    state_.root_mesh->set_face_material(faces_[0], 0);
    // The box's faces are 1 wide, so a tile of 1e-13 puts coordinates near 1 / 1e-13 = 1e13, ten
    // times the bound of 1e12.
    state_.materials.set_uv_transform(0, {1e-13f, 1e-13f}, {0, 0}, 0.0f, 0);
    const std::uint64_t uvs = state_.root_mesh->valid_uv_count();
    const std::uint64_t steps = state_.history.size();
    state_.selected_faces = {faces_[0]};
    do_pin_texture();
    EXPECT_EQ(state_.root_mesh->valid_uv_count(), uvs);
    // The same size as before, and no redo below: a plain undo would have left the pin there to be
    // redone.
    EXPECT_EQ(state_.history.size(), steps);
    EXPECT_FALSE(state_.history.can_redo());
    // Only the text around the value is compared, so the check does not hang on how the coordinate
    // is printed.
    EXPECT_EQ(state_.status_text.rfind("The edit was taken back: the texture coordinate ", 0), 0u)
        << state_.status_text;
    EXPECT_NE(state_.status_text.find(" lies past the model's bound of 1e12."), std::string::npos)
        << state_.status_text;
}

}  // namespace
}  // namespace zelkor::testing
