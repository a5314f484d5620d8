// The window's edit commands through its ids and keys: the face clipboard, Delete, Hide and
// Unhide, groups and components (make, explode, merge, duplicate, rename and the rest), each
// one undo step; every refusal writes its line and leaves the model and the history alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/actions/definition_actions.h"
#include "app/chrome/chrome_mouse.h"
#include "app/dialogs/dialogs.h"
#include "app/commands/edit_commands.h"
#include "app/commands/group_commands.h"
#include "core/commands/face_clipboard.h"
#include "core/foundation/units.h"
#include "platform/gui/headless_dialogs.h"
#include "tools/opening_tools.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

// One way of reaching a handler: a menu id, a plain key with Ctrl (and Shift), or a Ctrl+Alt
// key (and Shift).
struct Input {
    enum Kind { Id, Ctrl, CtrlShift, CtrlAlt, CtrlAltShift } kind;
    std::uint32_t code;
};

class EditCommands : public testing::WindowInput {
  protected:
    EditCommands() {
        auto host = std::make_unique<HeadlessDialogHost>();
        dialogs_ = host.get();
        set_dialog_host(std::move(host));
        state_.main_window = window_;
        box_ = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
        state_.root_mesh->link_shared_edges();
        // A model without definitions and a library without any: the new window's copy of the
        // built-in library goes, and nothing refills it.
        set_library_definitions_source(&no_library_);
        state_.document.definitions.clear();
    }
    ~EditCommands() override {
        set_library_definitions_source(nullptr);
        set_dialog_host(nullptr);
    }

    void run(Input in) {
        const bool alt = in.kind == Input::CtrlAlt || in.kind == Input::CtrlAltShift;
        const bool shift = in.kind == Input::CtrlShift || in.kind == Input::CtrlAltShift;
        if (in.kind == Input::Id) return command(static_cast<CommandId>(in.code));
        key(VK_CONTROL);
        if (alt) send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        if (shift) key(VK_SHIFT);
        key(in.code);
        if (shift) key(VK_SHIFT, false);
        key(VK_CONTROL, false);
        if (alt) send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
    }
    std::size_t alive_faces(const Mesh& m) const {
        std::size_t n = 0;
        for (const Face& f : m.faces()) n += f.alive ? 1 : 0;
        return n;
    }
    std::size_t shown_faces(const Mesh& m) const {
        std::size_t n = 0;
        for (const Face& f : m.faces()) n += f.alive && f.visible ? 1 : 0;
        return n;
    }
    // The corners of a face, in ring order.
    std::vector<Vec3> corners(const Mesh& m, std::uint32_t f) const {
        std::vector<Vec3> out;
        for (std::uint32_t v : m.face_vertices(f)) out.push_back(m.vertices()[v].position());
        return out;
    }
    SceneNode* group(const std::string& name, SceneNode* parent = nullptr) {
        SceneNode* g = state_.document.create_group(parent ? parent : state_.document.root(), name);
        test::add_box(g->mesh, {3, 0, 0}, {4, 1, 1});
        g->mesh.link_shared_edges();
        return g;
    }
    std::size_t children() const { return state_.document.root()->children.size(); }

    HeadlessDialogHost* dialogs_ = nullptr;
    std::vector<std::uint32_t> box_;
    const std::vector<ComponentDefinition> no_library_;
};

// With nothing selected and nothing hovered every handler refuses by its line; nothing
// changes and the history holds nothing new.
TEST_F(EditCommands, RefusalsLeaveModelAndHistoryAlone) {
    struct Case {
        Input input;
        const char* status;
    };
    const Case cases[] = {
        {{Input::Id, 1136}, "Nothing selected — pick faces with the Select tool first"},
        {{Input::Ctrl, 'X'}, "Nothing selected — pick faces with the Select tool first"},
        {{Input::Ctrl, 'V'}, "Clipboard empty — select faces and press Ctrl+C"},
        {{Input::Id, 1138}, "Clipboard empty — select faces and press Ctrl+C"},
        {{Input::Id, 1402}, "Erase: nothing selected (Select tool, click a face, edge or group, then Delete)"},
        {{Input::Ctrl, 'H'}, "Hide: nothing selected (Select tool, then Ctrl+H)"},
        {{Input::CtrlShift, 'H'}, "Unhide: nothing is hidden"},
        {{Input::Id, 1720}, "Unhide Last: nothing left to restore"},
        {{Input::CtrlShift, 'G'}, "Select a group or component to explode."},
        {{Input::Id, 1141}, "Make Component: select the faces first"},
        {{Input::Id, 3315}, "Boom hạt nhân: chọn group/component trước"},
        {{Input::Id, 1942}, "Isolate: pick a group or component first (an Outliner row, or click one in the viewport)"},
        {{Input::Id, 3318}, "Ẩn / Hiện xung quanh: chọn đối tượng cần giữ lại trước"},
        {{Input::Id, 3322}, "Thay thế Components: chọn Component cần thay trước"},
        {{Input::CtrlAlt, 'S'}, "Merge: select a group/instance"},
        {{Input::CtrlAlt, 'D'}, "Duplicate: select a group/instance"},
        {{Input::CtrlAlt, 'R'}, "Reparent: select a group/instance"},
        {{Input::CtrlAlt, 'U'}, "Make unique: select a ComponentInstance"},
        {{Input::CtrlAlt, 'B'}, "Bake: select a group/instance"},
        {{Input::CtrlAltShift, 'D'}, "Delete: select a group/instance"},
        {{Input::CtrlAltShift, '2'}, "Create instance: no Place definition"},
        {{Input::Ctrl, VK_F1 + 1}, "Rename node: select a group/instance first"},
    };
    for (const Case& c : cases) {
        state_.status_text.clear();
        run(c.input);
        EXPECT_EQ(state_.status_text, c.status) << c.input.code;
        EXPECT_EQ(state_.history.size(), 0u) << c.status;
        EXPECT_EQ(alive_faces(*state_.root_mesh), 6u) << c.status;
        EXPECT_EQ(children(), 0u) << c.status;
        EXPECT_FALSE(state_.modified) << c.status;
    }
}

// A locked first selected node refuses by name; it stays where and what it was.
TEST_F(EditCommands, LockedSelectionIsRefused) {
    SceneNode* kitchen = group("Kitchen");
    kitchen->locked = true;
    struct Case {
        Input input;
        const char* status;
    };
    const Case cases[] = {
        {{Input::CtrlShift, 'G'}, "Explode: «Kitchen» is locked — Edit ▸ Unlock first"},
        {{Input::CtrlAlt, 'R'}, "Reparent: «Kitchen» is locked — Edit ▸ Unlock first"},
        {{Input::CtrlAltShift, 'D'}, "Delete: «Kitchen» is locked — Edit ▸ Unlock first"},
        {{Input::Id, 1701}, "Delete — the selected group is locked; unlock it first (right-click ▸ Unlock)"},
    };
    for (const Case& c : cases) {
        state_.node_selection = {kitchen};
        run(c.input);
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_EQ(state_.history.size(), 0u) << c.status;
        EXPECT_TRUE(state_.document.contains_node(kitchen)) << c.status;
        EXPECT_EQ(alive_faces(*state_.root_mesh), 6u) << c.status;
    }
}

TEST_F(EditCommands, MakeGroupOfSelectedFacesAndUndo) {
    state_.selected_faces = {box_[0], box_[1]};
    run({Input::Ctrl, 'G'});
    EXPECT_EQ(state_.status_text, "Group 1 made from 2 face(s).");
    ASSERT_EQ(children(), 1u);
    SceneNode* made = state_.document.root()->children[0].get();
    EXPECT_EQ(made->name, "Group 1");
    EXPECT_EQ(alive_faces(made->mesh), 2u);
    EXPECT_EQ(alive_faces(*state_.root_mesh), 4u);
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{made});
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_EQ(state_.history.size(), 1u);
    // Undo gives the faces back to the model with their ids.
    run({Input::Ctrl, 'Z'});
    EXPECT_EQ(children(), 0u);
    EXPECT_EQ(alive_faces(*state_.root_mesh), 6u);
    EXPECT_TRUE(state_.root_mesh->faces()[box_[0]].alive);
    EXPECT_TRUE(state_.root_mesh->faces()[box_[1]].alive);
    // With nothing targeted an empty group takes the first free number.
    state_.selected_faces.clear();
    state_.node_selection.clear();
    for (const char* name : {"Group 1", "Group 2", "Group 5"}) state_.document.create_group(state_.document.root(), name);
    command(1707);
    EXPECT_EQ(state_.status_text, "Group 3 made.");
    ASSERT_EQ(state_.node_selection.size(), 1u);
    EXPECT_EQ(state_.node_selection[0]->name, "Group 3");
}

TEST_F(EditCommands, MakeComponentNamesTheDefinitionAndUndoesInOneStep) {
    // The typed name is trimmed; the same name again gets " (2)".
    for (const char* expected : {"Door", "Door (2)"}) {
        dialogs_->script([](HeadlessDialog& d) {
            d.type(101, "  Door ");
            d.press_enter();
        });
        state_.selected_faces = {box_[state_.document.definitions.size()]};
        command(1141);
        EXPECT_EQ(state_.status_text, std::string(expected) + " — copy it and both copies share one definition • Ctrl+Z undoes");
        ASSERT_EQ(state_.node_selection.size(), 1u);
        EXPECT_EQ(state_.node_selection[0]->kind, SceneNode::ComponentInstance);
        EXPECT_EQ(state_.node_selection[0]->name, expected);
        EXPECT_EQ(state_.document.definitions.back().name, expected);
    }
    EXPECT_EQ(state_.history.size(), 2u);
    command(1006);
    EXPECT_EQ(state_.document.definitions.size(), 1u);
    EXPECT_EQ(children(), 1u);
    EXPECT_EQ(alive_faces(*state_.root_mesh), 5u);
    // Cancelled: nothing happens.
    dialogs_->script([](HeadlessDialog& d) { d.press_escape(); });
    state_.selected_faces = {box_[2]};
    command(1141);
    EXPECT_EQ(state_.status_text, "Make Component cancelled");
    EXPECT_EQ(state_.history.size(), 2u);
    EXPECT_EQ(children(), 1u);
}

TEST_F(EditCommands, CopyPasteAddsAnOffsetCopyAndCutErases) {
    const std::uint32_t top = box_[1];
    state_.selected_faces = {top};
    run({Input::Ctrl, 'C'});
    EXPECT_EQ(state_.status_text, "Copied 1 face(s) — Ctrl+V offsets, Ctrl+Shift+V pastes in place");
    EXPECT_EQ(state_.history.size(), 0u);
    run({Input::Ctrl, 'V'});
    EXPECT_EQ(state_.status_text,
              "Pasted 1 face(s), +X " + format_length_approx(1.0f, state_.document.length_unit));
    EXPECT_EQ(alive_faces(*state_.root_mesh), 7u);
    ASSERT_EQ(state_.selected_faces.size(), 1u);
    const std::vector<Vec3> from = corners(*state_.root_mesh, top);
    const std::vector<Vec3> to = corners(*state_.root_mesh, state_.selected_faces[0]);
    ASSERT_EQ(to.size(), from.size());
    for (std::size_t i = 0; i < to.size(); ++i) {
        EXPECT_NEAR(to[i].x, from[i].x + 1.0f, 1e-5f);
        EXPECT_NEAR(to[i].z, from[i].z, 1e-5f);
    }
    // In place: exactly over the copied face.
    run({Input::CtrlShift, 'V'});
    EXPECT_EQ(state_.status_text, "Pasted 1 face(s) in place");
    const std::vector<Vec3> over = corners(*state_.root_mesh, state_.selected_faces[0]);
    for (std::size_t i = 0; i < over.size(); ++i) EXPECT_NEAR(over[i].x, from[i].x, 1e-5f);
    EXPECT_EQ(state_.history.size(), 2u);
    // Cut copies and erases in one step; undo brings the face back.
    state_.selected_faces = {box_[0]};
    run({Input::Ctrl, 'X'});
    EXPECT_EQ(state_.status_text, "Cut 1 face(s) (Ctrl+Z undoes)");
    EXPECT_FALSE(state_.root_mesh->faces()[box_[0]].alive);
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_EQ(state_.history.size(), 3u);
    command(1006);
    EXPECT_TRUE(state_.root_mesh->faces()[box_[0]].alive);
    // A copy of two faces that share an edge keeps their shared corners once.
    state_.selected_faces = {box_[0], box_[2]};
    command(1136);
    ASSERT_TRUE(state_.edit.face_clipboard);
    EXPECT_EQ(state_.edit.face_clipboard->points.size(), 6u);
}

// Copy and Cut with a selection that holds no face say what they take; the clipboard and
// the model stay as they were.
TEST_F(EditCommands, CopyAndCutOfASelectionWithoutFacesSayTheyTakeFaces) {
    SceneNode* kitchen = group("Kitchen");
    const std::string groups = " takes faces, not groups or components — pick faces with the Select tool";
    const std::string lines = " takes faces, not edges or lines — pick faces with the Select tool";
    struct Case {
        Input input;
        bool node, edge;
        std::string status;
    };
    const Case cases[] = {
        {{Input::Id, 1136}, true, false, "Copy" + groups + " (Move with Ctrl copies a group)"},
        {{Input::Ctrl, 'C'}, true, true, "Copy" + groups + " (Move with Ctrl copies a group)"},
        {{Input::Ctrl, 'X'}, true, false, "Cut" + groups},
        {{Input::Ctrl, 'C'}, false, true, "Copy" + lines},
        {{Input::Ctrl, 'X'}, false, true, "Cut" + lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        state_.node_selection.clear();
        if (c.node) state_.node_selection = {kitchen};
        state_.selected_edges.clear();
        if (c.edge) state_.selected_edges = {0};
        run(c.input);
        EXPECT_EQ(state_.status_text, c.status);
        EXPECT_TRUE(!state_.edit.face_clipboard || state_.edit.face_clipboard->faces.empty());
        EXPECT_EQ(alive_faces(*state_.root_mesh), 6u);
        EXPECT_EQ(state_.history.size(), 0u);
    }
    // The open group itself is no selection of a group.
    state_.selected_edges.clear();
    state_.node_selection = {kitchen};
    state_.open_node = kitchen;
    EXPECT_EQ(clipboard_refusal(state_, "Copy"), "Nothing selected — pick faces with the Select tool first");
    state_.open_node = nullptr;
}

// Delete takes with the faces the soft and seam edges that join them and that no face is left
// on, selected or not, and its status counts what it erased: faces as the user sees them (two
// pieces across a join are one), each selected edge once (a soft one the faces took included),
// never an edge the selection names twice. One undo brings everything back.
TEST_F(EditCommands, DeleteErasesTheJoinsOfItsFacesAndCountsWhatItErased) {
    Mesh& mesh = *state_.root_mesh;
    // Three coplanar squares beside the box along +X: a seam joins the first two, a soft edge
    // the last two.
    std::uint32_t v[2][4];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) v[y][x] = mesh.add_vertex({3.0f + x, float(y), 0});
    std::vector<std::uint32_t> squares;
    for (int x = 0; x < 3; ++x)
        squares.push_back(*mesh.add_quad(v[0][x], v[0][x + 1], v[1][x + 1], v[1][x]));
    mesh.link_shared_edges();
    const auto join = [&](int x) {
        for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
            std::uint32_t a = 0, b = 0;
            if (mesh.edge_endpoints(e, a, b) &&
                ((a == v[0][x] && b == v[1][x]) || (a == v[1][x] && b == v[0][x])))
                return e;
        }
        ADD_FAILURE() << "no join at " << x;
        return 0u;
    };
    const std::uint32_t seam = join(1), soft = join(2);
    mesh.set_edge_seam(seam, 1);
    mesh.set_edge_soft(soft, 1);
    const std::uint64_t edges_before = mesh.count_alive_edges();
    // The squares, their shown edges (the soft one among them) and one edge named twice.
    std::vector<std::uint32_t> edges = mesh.edges_of_faces(squares, true);
    ASSERT_EQ(edges.size(), 9u);
    edges.push_back(edges.front());
    state_.selected_faces = squares;
    state_.selected_edges = edges;
    key(VK_DELETE);
    EXPECT_EQ(state_.status_text, "Erased 1 face(s), 9 edge(s) and 0 group(s) or component(s).");
    EXPECT_EQ(mesh.count_alive_edges(), edges_before - 10) << "the seam went too";
    EXPECT_FALSE(mesh.edges()[seam].alive);
    EXPECT_EQ(mesh.count_alive_faces(), 6u);
    EXPECT_EQ(state_.history.size(), 1u);
    command(1006);  // Undo
    EXPECT_EQ(mesh.count_alive_edges(), edges_before);
    EXPECT_TRUE(mesh.edges()[seam].alive && mesh.edges()[seam].seam);
    EXPECT_EQ(mesh.count_alive_faces(), 9u);
    // The faces alone: the joins inside them go, their outline stays.
    state_.selected_faces = squares;
    state_.selected_edges.clear();
    key(VK_DELETE);
    EXPECT_EQ(state_.status_text, "Erased 1 face(s), 0 edge(s) and 0 group(s) or component(s).");
    EXPECT_EQ(mesh.count_alive_edges(), edges_before - 2);
}

TEST_F(EditCommands, DeleteOfAMixedSelectionIsOneStep) {
    SceneNode* kitchen = group("Kitchen");
    SceneNode* shed = group("Shed");
    shed->locked = true;
    state_.selected_faces = {box_[0], box_[1]};
    state_.node_selection = {kitchen, shed};
    key(VK_DELETE);
    EXPECT_EQ(state_.status_text,
              "Erased 2 face(s), 0 edge(s) and 1 group(s) or component(s). Locked groups were kept.");
    EXPECT_EQ(alive_faces(*state_.root_mesh), 4u);
    EXPECT_FALSE(state_.document.contains_node(kitchen));
    EXPECT_TRUE(state_.document.contains_node(shed));
    EXPECT_TRUE(state_.node_selection.empty());
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_EQ(state_.history.size(), 1u);
    command(1006);
    EXPECT_EQ(alive_faces(*state_.root_mesh), 6u);
    EXPECT_TRUE(state_.document.contains_node(kitchen));
    // A selected guide alone is erased by itself; a section plane wins over faces.
    state_.root_mesh->guides().push_back(Guide{{0, 0, 0}, {1, 0, 0}, 0});
    state_.selected_guide = 0;
    command(1701);
    EXPECT_EQ(state_.status_text, "Erased 1 guide. Ctrl+Z undoes.");
    EXPECT_TRUE(state_.root_mesh->guides().empty());
    state_.document.add_section(SectionPlane{});
    state_.selected_section = 0;
    state_.selected_faces = {box_[0]};
    command(1701);
    EXPECT_EQ(state_.status_text, "Section plane erased.");
    EXPECT_EQ(state_.document.section_count(), 0u);
    EXPECT_TRUE(state_.root_mesh->faces()[box_[0]].alive);
    // The Delete key with only points selected says so.
    state_.selected_faces.clear();
    state_.selected_vertices = {0};
    const std::size_t steps = state_.history.size();
    key(VK_DELETE);
    EXPECT_EQ(state_.status_text, "A point cannot be erased on its own. Select an edge or a face.");
    EXPECT_EQ(state_.history.size(), steps);
}

TEST_F(EditCommands, HideUnhideAndUnhideLast) {
    SceneNode* kitchen = group("Kitchen");
    // Two Hides: faces with a group, then one more face.
    state_.selected_faces = {box_[0], box_[1]};
    state_.node_selection = {kitchen};
    run({Input::Ctrl, 'H'});
    EXPECT_EQ(state_.status_text,
              "Hid 2 face(s) and 1 group(s) or component(s). Edit ▸ Unhide brings them back.");
    EXPECT_FALSE(kitchen->visible);
    EXPECT_EQ(shown_faces(*state_.root_mesh), 4u);
    EXPECT_TRUE(state_.node_selection.empty());
    state_.selected_faces = {box_[2]};
    command(1705);
    EXPECT_EQ(shown_faces(*state_.root_mesh), 3u);
    EXPECT_EQ(state_.history.size(), 2u);
    // Hiding what is hidden already pushes nothing.
    state_.selected_faces = {box_[2]};
    command(1705);
    EXPECT_EQ(state_.status_text, "Hide: nothing visible selected (Select tool, then Ctrl+H)");
    EXPECT_EQ(state_.history.size(), 2u);
    // Unhide Last: newest first, then the older one, then nothing.
    state_.selected_faces.clear();
    command(1720);
    EXPECT_EQ(state_.status_text, "Unhid 1 face(s), 0 group(s)/component(s) from the last Hide (Ctrl+Z undoes)");
    EXPECT_EQ(shown_faces(*state_.root_mesh), 4u);
    command(1720);
    EXPECT_EQ(state_.status_text, "Unhid 2 face(s), 1 group(s)/component(s) from the last Hide (Ctrl+Z undoes)");
    EXPECT_TRUE(kitchen->visible);
    command(1720);
    EXPECT_EQ(state_.status_text, "Unhide Last: nothing left to restore");
    // A record whose faces are shown again meanwhile is skipped for the older one.
    state_.selected_faces = {box_[3]};
    command(1705);
    state_.selected_faces = {box_[4]};
    command(1705);
    state_.selected_faces = {box_[4]};
    command(1706);
    EXPECT_EQ(state_.status_text, "Unhid 1 selected face(s) (Ctrl+Z undoes)");
    state_.selected_faces.clear();
    command(1720);
    EXPECT_EQ(state_.status_text, "Unhid 1 face(s), 0 group(s)/component(s) from the last Hide (Ctrl+Z undoes)");
    EXPECT_TRUE(state_.root_mesh->faces()[box_[3]].visible);
    // Unhide with nothing targeted shows every hidden face and node.
    state_.selected_faces = {box_[0], box_[5]};
    state_.node_selection = {kitchen};
    command(1705);
    state_.selected_faces.clear();
    const std::size_t steps = state_.history.size();
    run({Input::CtrlShift, 'H'});
    EXPECT_EQ(state_.status_text, "Unhid 2 face(s), 1 group(s)/component(s) (Ctrl+Z undoes)");
    EXPECT_EQ(shown_faces(*state_.root_mesh), 6u);
    EXPECT_TRUE(kitchen->visible);
    EXPECT_EQ(state_.history.size(), steps + 1);
    command(1006);
    EXPECT_EQ(shown_faces(*state_.root_mesh), 4u);
    EXPECT_FALSE(kitchen->visible);
}

TEST_F(EditCommands, ExplodeKeepsWorldPositionsAndMergeCopiesIntoTheModel) {
    SceneNode* kitchen = group("Kitchen");
    kitchen->transform = Mat4::translation({0.0f, 5.0f, 0.0f});
    state_.node_selection = {kitchen};
    run({Input::CtrlShift, 'G'});
    EXPECT_EQ(state_.status_text, "Exploded Kitchen: 6 face(s) added to the model.");
    EXPECT_FALSE(state_.document.contains_node(kitchen));
    EXPECT_EQ(alive_faces(*state_.root_mesh), 12u);
    // The group's box [3,4]x[0,1] moved by +5 along Y stands there in the model.
    Aabb bounds;
    for (std::uint32_t f = 6; f < state_.root_mesh->faces().size(); ++f)
        for (const Vec3& p : corners(*state_.root_mesh, f)) bounds.include_point(p);
    EXPECT_NEAR(bounds.min.x, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.min.y, 5.0f, 1e-5f);
    EXPECT_NEAR(bounds.max.y, 6.0f, 1e-5f);
    command(1006);
    EXPECT_TRUE(state_.document.contains_node(kitchen));
    EXPECT_EQ(alive_faces(*state_.root_mesh), 6u);
    // A stale selection after the group was taken away.
    command(1007);
    state_.node_selection = {kitchen};
    command(1725);
    EXPECT_EQ(state_.status_text, "That selection is out of date. Select the group again, then Explode.");
    EXPECT_TRUE(state_.node_selection.empty());
    command(1006);
    // Merge keeps the group and adds its copy at its world place; a parent is refused.
    state_.node_selection = {kitchen};
    run({Input::CtrlAlt, 'S'});
    EXPECT_EQ(state_.status_text.rfind("Merged «Kitchen» → +", 0), 0u) << state_.status_text;
    EXPECT_TRUE(state_.document.contains_node(kitchen));
    EXPECT_GT(alive_faces(*state_.root_mesh), 6u);
    // The copy is new geometry of the model: the group it came from is no longer selected, so
    // a Delete next does not erase it.
    EXPECT_TRUE(state_.node_selection.empty());
    state_.node_selection = {kitchen};
    group("Shelf", kitchen);
    const std::size_t steps = state_.history.size();
    run({Input::CtrlAlt, 'S'});
    EXPECT_EQ(state_.status_text, "Merge: node has children -- use Ctrl+Shift+G Explode instead");
    EXPECT_EQ(state_.history.size(), steps);
    // Explode everything inside the selected group: its child goes into its mesh.
    command(3315);
    EXPECT_EQ(state_.status_text, "Boom hạt nhân: phá 1 đối tượng bên trong • Ctrl+Z để hoàn tác");
    EXPECT_TRUE(kitchen->children.empty());
    command(3315);
    EXPECT_EQ(state_.status_text, "Boom hạt nhân: bên trong không còn group/component nào để phá");
}

TEST_F(EditCommands, NodeActionsOnTheFirstSelectedNode) {
    SceneNode* kitchen = group("Kitchen");
    SceneNode* shelf = group("Shelf", kitchen);
    shelf->transform = Mat4::translation({0.0f, 0.0f, 2.0f});
    // Duplicate selects the copy, which keeps the name.
    state_.node_selection = {shelf};
    run({Input::CtrlAlt, 'D'});
    EXPECT_EQ(state_.status_text, "Duplicated «Shelf»");
    ASSERT_EQ(kitchen->children.size(), 2u);
    EXPECT_EQ(state_.node_selection[0], kitchen->children[1].get());
    // Reparent the original to the model root.
    state_.node_selection = {shelf};
    run({Input::CtrlAlt, 'R'});
    EXPECT_EQ(state_.status_text, "Reparented «Shelf» to Model root");
    EXPECT_EQ(state_.document.parent_of(shelf), state_.document.root());
    // Rename to a name another node has: " (2)".
    dialogs_->script([](HeadlessDialog& d) {
        d.type(101, "Kitchen");
        d.press_enter();
    });
    run({Input::Ctrl, VK_F1 + 1});
    EXPECT_EQ(state_.status_text, "Renamed to Kitchen (2).");
    EXPECT_EQ(shelf->name, "Kitchen (2)");
    dialogs_->script([](HeadlessDialog& d) { d.press_escape(); });
    run({Input::Ctrl, VK_F1 + 1});
    EXPECT_EQ(state_.status_text, "Rename cancelled");
    // Bake moves the transform into the geometry.
    run({Input::CtrlAlt, 'B'});
    EXPECT_EQ(state_.status_text, "Baked transform «Kitchen (2)» → identity");
    EXPECT_NEAR(shelf->transform.m[14], 0.0f, 1e-6f);
    // Make Unique refuses a group; Delete node removes the selected one.
    run({Input::CtrlAlt, 'U'});
    EXPECT_EQ(state_.status_text, "Make unique: select a ComponentInstance");
    const std::size_t steps = state_.history.size();
    EXPECT_EQ(steps, 4u);
    run({Input::CtrlAltShift, 'D'});
    EXPECT_EQ(state_.status_text, "Deleted «Kitchen (2)»");
    EXPECT_FALSE(state_.document.contains_node(shelf));
    EXPECT_TRUE(state_.node_selection.empty());
    command(1006);
    EXPECT_TRUE(state_.document.contains_node(shelf));
}

// Make Group (of faces and empty), Make Component and Place Instance put the new node on the
// current tag, so that hiding that tag hides it; a current tag past the list falls back to the
// first tag. Each case runs on a model with the tags "Layer0", "Walls" and "Roof".
TEST_F(EditCommands, NewNodesGoOnTheCurrentTag) {
    ComponentDefinition chair;
    chair.id = "chair-1";
    chair.name = "Chair";
    test::add_box(chair.mesh, {0, 0, 0}, {0.5f, 0.5f, 1});
    state_.document.add_definition(std::move(chair));
    state_.document.tags = {Tag{"Layer0", true}, Tag{"Walls", true}, Tag{"Roof", true}};
    const auto make_component = [&] {
        dialogs_->script([](HeadlessDialog& d) { d.press_enter(); });
        state_.selected_faces = {box_[2]};
        command(1141);
    };
    const struct {
        const char* what;
        std::int32_t current, expected;
        std::function<void()> run;
    } cases[] = {
        {"group of faces", 2, 2, [&] { state_.selected_faces = {box_[0]}; command(1707); }},
        {"empty group", 1, 1, [&] { state_.selected_faces.clear(); state_.primary_face = -1; command(1707); }},
        {"component", 1, 1, make_component},
        {"instance", 2, 2, [&] { run({Input::CtrlAltShift, '2'}); }},
        {"instance on a tag past the list", 9, 0, [&] { run({Input::CtrlAltShift, '2'}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state_.node_selection.clear();
        chrome_input().current_tag = c.current;
        c.run();
        ASSERT_EQ(state_.node_selection.size(), 1u) << state_.status_text;
        SceneNode* made = state_.node_selection[0];
        EXPECT_EQ(made->tag, c.expected);
        EXPECT_EQ(chrome_input().current_tag, c.expected);
        // Hiding the current tag hides the node with it.
        state_.document.tags[static_cast<std::size_t>(c.expected)].visible = false;
        std::vector<VisibleMesh> visible;
        state_.document.collect_visible_meshes(visible);
        bool shown = false;
        for (const VisibleMesh& v : visible) shown = shown || v.node == made;
        EXPECT_FALSE(shown);
        state_.document.tags[static_cast<std::size_t>(c.expected)].visible = true;
    }
}

TEST_F(EditCommands, PlaceInstanceAndReplaceComponents) {
    ComponentDefinition door;
    door.id = "door-1";
    door.name = "Door";
    test::add_box(door.mesh, {0, 0, 0}, {1, 0.1f, 2});
    state_.document.add_definition(std::move(door));
    ComponentDefinition window;
    window.id = "window-1";
    test::add_box(window.mesh, {0, 0, 0}, {1, 0.1f, 1});
    state_.document.add_definition(std::move(window));
    run({Input::CtrlAltShift, '2'});
    EXPECT_EQ(state_.status_text, "Placed Door.");
    ASSERT_EQ(state_.node_selection.size(), 1u);
    SceneNode* placed = state_.node_selection[0];
    EXPECT_EQ(placed->definition_id, "door-1");
    // An out-of-range place index falls back to the first definition.
    state_.edit.place_index = 7;
    state_.developer_info = true;
    run({Input::CtrlAltShift, '2'});
    EXPECT_EQ(state_.status_text, "Placed Door.   [door-1]");
    EXPECT_EQ(state_.edit.place_index, 0);
    // Replace the placed doors by the window: a click on a group is swallowed, Esc cancels.
    state_.edit.place_index = 1;
    run({Input::CtrlAltShift, '2'});
    SceneNode* target = state_.node_selection[0];
    state_.node_selection = {placed};
    command(3322);
    EXPECT_EQ(state_.status_text, "Select Target Component:");
    SceneNode* shed = group("Shed");
    EXPECT_TRUE(replace_component_with(shed));
    EXPECT_TRUE(state_.edit.replace_pick_armed);
    tap(VK_ESCAPE);
    EXPECT_EQ(state_.status_text, "Thay thế Components: đã hủy");
    EXPECT_FALSE(replace_component_with(target));
    command(3322);
    const std::size_t steps = state_.history.size();
    EXPECT_TRUE(replace_component_with(target));
    EXPECT_EQ(state_.status_text, "Đã thay Component • Ctrl+Z để hoàn tác");
    EXPECT_FALSE(state_.edit.replace_pick_armed);
    EXPECT_EQ(state_.history.size(), steps + 1);
    ASSERT_EQ(state_.node_selection.size(), 1u);
    EXPECT_EQ(state_.node_selection[0]->definition_id, "window-1");
}

TEST_F(EditCommands, IsolateHideAroundAndDeepUnhide) {
    SceneNode* kitchen = group("Kitchen");
    SceneNode* shed = group("Shed");
    // Hide around the kitchen, then show exactly that again whatever is selected.
    state_.node_selection = {kitchen};
    command(3318);
    EXPECT_EQ(state_.status_text, "Ẩn / Hiện xung quanh: đã ẩn các đối tượng xung quanh • bấm lần nữa để hiện lại");
    EXPECT_FALSE(shed->visible);
    EXPECT_TRUE(kitchen->visible);
    state_.node_selection.clear();
    command(3318);
    EXPECT_EQ(state_.status_text, "Ẩn / Hiện xung quanh: đã hiện lại các đối tượng xung quanh");
    EXPECT_TRUE(shed->visible);
    EXPECT_EQ(shown_faces(*state_.root_mesh), 6u);
    // Isolate: the root refuses; a group hides the others in one step.
    state_.node_selection = {state_.document.root()};
    command(1942);
    EXPECT_EQ(state_.status_text, "Isolate: the document root is everything, so isolating it hides nothing");
    state_.node_selection = {kitchen};
    const std::size_t steps = state_.history.size();
    command(1942);
    EXPECT_EQ(state_.status_text.rfind("Isolate “Kitchen” · ", 0), 0u) << state_.status_text;
    EXPECT_NE(state_.status_text.find(" · Ctrl+Z restores exactly these"), std::string::npos);
    EXPECT_FALSE(shed->visible);
    EXPECT_EQ(state_.history.size(), steps + 1);
    // Deep Unhide All brings back every hidden node and face; with nothing hidden it records nothing.
    command(3316);
    EXPECT_TRUE(shed->visible);
    EXPECT_EQ(shown_faces(*state_.root_mesh), 6u);
    EXPECT_EQ(state_.history.size(), steps + 2);
    command(3316);
    EXPECT_EQ(state_.status_text, "Deep Unhide All: hiện lại 0 đối tượng bị ẩn");
    EXPECT_EQ(state_.history.size(), steps + 2);
    const std::vector<std::string> boxes = backend_.message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Đã tìm thấy 0 Group bị ẩn sâu"), std::string::npos);
}

// The Panel menu's commands on whole groups, with their Vietnamese lines.
TEST_F(EditCommands, PanelGroupCommands) {
    // Nothing selected: refusals, or the one information box of Wex Explode.
    struct Case {
        CommandId id;
        const char* status;
    };
    for (const Case& c : {Case{3303, "Xoay: chọn group/component trước (hình rời không xoay được)"},
                          Case{3339, "Reset Group Axis: chọn group/component trước"}}) {
        command(c.id);
        EXPECT_EQ(state_.status_text, c.status);
    }
    command(3314);
    ASSERT_FALSE(backend_.message_boxes().empty());
    EXPECT_NE(backend_.message_boxes().back().find("Vui lòng chọn đối tượng cần Wex Explode"), std::string::npos);
    EXPECT_EQ(state_.history.size(), 0u);
    // A quick turn of a group about Z; a locked one is refused by name.
    SceneNode* kitchen = group("Tủ__123.");
    state_.node_selection = {kitchen};
    command(3303);
    EXPECT_EQ(state_.status_text, "Xoay 90° quanh trục Z: 1 đối tượng • Ctrl+Z để hoàn tác");
    EXPECT_NEAR(kitchen->transform.m[1], 1.0f, 1e-5f);
    kitchen->locked = true;
    command(3304);
    EXPECT_EQ(state_.status_text, "Xoay: «Tủ__123.» is locked — Edit ▸ Unlock first");
    kitchen->locked = false;
    EXPECT_EQ(state_.history.size(), 1u);
    // Removing ABF ids cleans the name and says so in a box.
    command(3330);
    EXPECT_EQ(state_.status_text, "Đã đổi tên 1 group • Ctrl+Z để hoàn tác");
    EXPECT_EQ(kitchen->name, "Tủ");
    EXPECT_NE(backend_.message_boxes().back().find("Đã xóa hết ID của ABF"), std::string::npos);
    // With only groups selected no loose piece is grouped; with nothing selected every one is.
    command(3310);
    EXPECT_EQ(state_.status_text, "Group hàng loạt: vùng chọn không có đối tượng rời nào (chỉ có group/component)");
    state_.node_selection.clear();
    command(3310);
    EXPECT_EQ(state_.status_text, "Group hàng loạt: tạo 1 group • Ctrl+Z để hoàn tác");
    EXPECT_EQ(alive_faces(*state_.root_mesh), 0u);
    EXPECT_EQ(children(), 2u);
    command(1006);
    EXPECT_EQ(alive_faces(*state_.root_mesh), 6u);
    EXPECT_EQ(children(), 1u);
}

TEST_F(EditCommands, PlaceDefinitionStepsCyclesItsCategoryAndIsDeleted) {
    run({Input::CtrlAlt, 'C'});
    EXPECT_EQ(state_.status_text, "Place defs empty — nothing to categorize");
    run({Input::CtrlAltShift, 'N'});
    EXPECT_EQ(state_.status_text, "Place defs empty — nothing to delete");
    // With no definitions [ and ] flip the Place Component tool between doors and windows.
    tap('Y');
    auto* tool = dynamic_cast<PlaceComponentTool*>(state_.active_tool.get());
    ASSERT_NE(tool, nullptr);
    const std::int32_t kind = tool->place_kind;
    tap(VK_OEM_6);
    EXPECT_NE(tool->place_kind, kind);
    tap(VK_OEM_4);
    EXPECT_EQ(tool->place_kind, kind);
    for (const char* id : {"d1", "d2", "d3"}) {
        ComponentDefinition d;
        d.id = id;
        test::add_box(d.mesh, {0, 0, 0}, {1, 1, 1});
        state_.document.add_definition(std::move(d));
    }
    // [ from the first wraps to the last.
    tap(VK_OEM_4);
    EXPECT_EQ(state_.edit.place_index, 2);
    tap(VK_OEM_6);
    EXPECT_EQ(state_.edit.place_index, 0);
    // The category cycle: outside it counts as none; after sanitary comes none.
    struct Case {
        const char* before;
        const char* after;
    };
    for (const Case& c : {Case{"", "doors"}, Case{"odd", "doors"}, Case{"stairs", "sanitary"}, Case{"sanitary", ""}}) {
        state_.document.definitions[0].category = c.before;
        run({Input::CtrlAlt, 'C'});
        EXPECT_EQ(state_.status_text, std::string("Place def «d1» category «") + c.after + "»");
        EXPECT_EQ(state_.document.definitions[0].category, c.after);
    }
    // A definition in use stays; deleting the last one moves the index to the new last.
    state_.edit.place_index = 2;
    run({Input::CtrlAltShift, '2'});
    const std::size_t steps = state_.history.size();
    run({Input::CtrlAltShift, 'N'});
    EXPECT_EQ(state_.status_text, "Place def «d3» in use — instances still reference it");
    EXPECT_EQ(state_.history.size(), steps);
    command(1006);
    run({Input::CtrlAltShift, 'N'});
    EXPECT_EQ(state_.status_text, "Deleted Place def «d3»");
    EXPECT_EQ(state_.edit.place_index, 1);
    EXPECT_EQ(state_.document.definitions.size(), 2u);
}

// Flip Along mirrors in place: the box keeps its centre; two nodes, one locked, flip one in
// one step; a second flip is normal again.
TEST_F(EditCommands, FlipAlongKeepsTheBoxCentre) {
    SceneNode* kitchen = group("Kitchen");
    SceneNode* shed = group("Shed");
    shed->locked = true;
    state_.node_selection = {kitchen};
    do_flip_along({1, 0, 0}, "red");
    EXPECT_EQ(state_.status_text, "Flip «Kitchen» along its red axis (handedness mirrored)");
    Aabb box;
    ASSERT_TRUE(state_.document.node_world_bounds(kitchen, box));
    EXPECT_NEAR(box.min.x, 3.0f, 1e-5f);
    EXPECT_NEAR(box.max.x, 4.0f, 1e-5f);
    do_flip_along({1, 0, 0}, "red");
    EXPECT_EQ(state_.status_text, "Flip «Kitchen» along its red axis (handedness normal)");
    const std::size_t steps = state_.history.size();
    state_.node_selection = {kitchen, shed};
    do_flip_along({0, 1, 0}, "green");
    EXPECT_EQ(state_.status_text, "Flipped 1 groups/components along their green axis (Ctrl+Z undoes)");
    EXPECT_EQ(state_.history.size(), steps + 1);
    state_.node_selection = {shed};
    do_flip_along({0, 1, 0}, "green");
    EXPECT_EQ(state_.status_text, "Flip: «Shed» is locked — Edit ▸ Unlock first");
    state_.node_selection.clear();
    do_flip_along({0, 0, 1}, "blue");
    EXPECT_EQ(state_.status_text, "Flip Along blue: select a group/instance first");
}

}  // namespace
}  // namespace zelkor
