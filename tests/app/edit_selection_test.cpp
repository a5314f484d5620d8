// The selection an edit leaves: select_after_edit makes what an edit made (or nothing) the
// whole selection, kept to what exists and is shown; a command run from the menus that made
// or removed geometry without saying what to select leaves nothing selected, so that the next
// Delete erases nothing it did not mean; a node on a hidden tag leaves the selection and
// Select All passes it over.
#include "app/selection/edit_selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/shape_commands.h"
#include "core/commands/tag_commands.h"
#include "core/commands/tree_edits.h"
#include "support/box_mesh.h"
#include "tools/select_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

class EditSelectionTest : public testing::WindowInput {
  protected:
    Mesh& mesh() { return *state_.root_mesh; }
    SelectTool* select_tool() {
        auto tool = std::make_unique<SelectTool>();
        SelectTool* raw = tool.get();
        state_.active_tool = std::move(tool);
        state_.active_tool_kind = kToolSelect;
        return raw;
    }
    std::int32_t hidden_tag() {
        state_.document.tags.push_back(Tag{"Hidden", false});
        return static_cast<std::int32_t>(state_.document.tags.size() - 1);
    }
    std::vector<std::uint32_t> all_edges() {
        std::vector<std::uint32_t> out;
        for (std::uint32_t e = 0; e < mesh().edges().size(); ++e)
            if (mesh().edges()[e].alive) out.push_back(e);
        return out;
    }
};

TEST_F(EditSelectionTest, WhatWasMadeBecomesTheWholeSelectionKeptToWhatExists) {
    const std::vector<std::uint32_t> box = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    mesh().erase_face(box[1]);
    SceneNode* made = state_.document.create_group(state_.document.root(), "Made");
    SceneNode* shown_elsewhere = state_.document.create_group(state_.document.root(), "Other");
    SceneNode* on_hidden = state_.document.create_group(state_.document.root(), "On a hidden tag");
    on_hidden->tag = hidden_tag();
    SceneNode* inside_hidden = state_.document.create_group(on_hidden, "Inside it");
    SceneNode stray;  // in no document
    SelectTool* tool = select_tool();
    tool->vertices = {3};
    // Whatever was selected before goes: vertices, curves, the guide, the arc, the section.
    state_.selected_vertices = {1, 2};
    state_.selected_curve_ids = {0};
    state_.node_selection = {shown_elsewhere};
    state_.selected_guide = 0;
    state_.picked_arc = 2;
    state_.selected_section = 0;

    EditSelection what;
    what.faces = {box[2], box[1], box[2], 999, box[0]};  // a dead face, a repeat, one past the end
    what.edges = {mesh().face_edges(box[2]).front(), 100000};
    what.nodes = {made, nullptr, on_hidden, inside_hidden, &stray, made};
    select_after_edit(state_, what);
    EXPECT_EQ(state_.selected_faces, (std::vector<std::uint32_t>{box[2], box[0]}));
    EXPECT_EQ(state_.selected_edges,
              (std::vector<std::uint32_t>{mesh().face_edges(box[2]).front()}));
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{made});
    EXPECT_EQ(state_.primary_face, static_cast<std::int32_t>(box[2]));
    EXPECT_EQ(state_.hovered_face, state_.primary_face);
    EXPECT_TRUE(state_.selected_vertices.empty());
    EXPECT_TRUE(state_.selected_curve_ids.empty());
    EXPECT_EQ(state_.selected_guide, -1);
    EXPECT_EQ(state_.picked_arc, -1);
    EXPECT_EQ(state_.selected_section, -1);
    // The Select tool holds the same lists, so that its next sync gives nothing old back.
    EXPECT_EQ(tool->faces, state_.selected_faces);
    EXPECT_EQ(tool->edges, state_.selected_edges);
    EXPECT_TRUE(tool->vertices.empty());

    // Nothing made: nothing selected, edges included, and the tool's lists too.
    select_after_edit(state_);
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_TRUE(state_.selected_edges.empty());
    EXPECT_TRUE(state_.node_selection.empty());
    EXPECT_EQ(state_.primary_face, -1);
    EXPECT_TRUE(target_faces().empty());
    EXPECT_TRUE(tool->faces.empty());
    EXPECT_TRUE(tool->edges.empty());
}

TEST_F(EditSelectionTest, TheOpenGroupIsNeverPartOfWhatAnEditSelects) {
    SceneNode* open = state_.document.create_group(state_.document.root(), "Open");
    SceneNode* inner = state_.document.create_group(open, "Inner");
    state_.open_node = open;
    select_after_edit(state_, EditSelection::of_nodes({open, inner}));
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{inner});
}

TEST_F(EditSelectionTest, KeepingWhatExistsLeavesAWholeSelectionAsItIsAndDropsWhatDied) {
    const std::vector<std::uint32_t> box = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    SceneNode* a = state_.document.create_group(state_.document.root(), "A");
    SceneNode* b = state_.document.create_group(state_.document.root(), "B");
    // Order and repeats are the selection's own: left alone while all of it exists.
    state_.selected_faces = {box[3], box[1], box[3]};
    state_.selected_edges = {5, 2};
    state_.node_selection = {b, a};
    state_.primary_face = static_cast<std::int32_t>(box[1]);
    const std::uint64_t writes = selection_writes();
    EXPECT_FALSE(keep_existing_selection(state_));
    EXPECT_EQ(selection_writes(), writes);
    EXPECT_EQ(state_.selected_faces, (std::vector<std::uint32_t>{box[3], box[1], box[3]}));
    EXPECT_EQ(state_.node_selection, (std::vector<SceneNode*>{b, a}));

    mesh().erase_face(box[1]);
    b->tag = hidden_tag();
    EXPECT_TRUE(keep_existing_selection(state_));
    EXPECT_EQ(state_.selected_faces, (std::vector<std::uint32_t>{box[3], box[3]}));
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{a});
    EXPECT_EQ(state_.primary_face, static_cast<std::int32_t>(box[3]));
}

// The fall-back of a command that changed the model without choosing a selection, by what the
// command did: made or removed elements or nodes (nothing selected after), changed what is
// there (the selection stays), or chose a selection itself (that one stays).
TEST_F(EditSelectionTest, AScopeSettlesTheSelectionOfACommandThatDidNotChooseOne) {
    const std::vector<std::uint32_t> box = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    const auto select_the_box = [&] {
        state_.selected_faces = box;
        state_.selected_edges = all_edges();
        state_.primary_face = static_cast<std::int32_t>(box[0]);
    };
    struct Case {
        const char* what;
        std::function<void()> command;
        bool keeps;
    };
    const Case cases[] = {
        {"faces added beside the selection",
         [&] {
             run_command(std::make_unique<CreateRectangleCommand>(&mesh(), Vec3{3, 0, 0}, 1.0f,
                                                                  1.0f, 0.0f));
         },
         false},
        {"a group made",
         [&] {
             run_command(std::make_unique<CreateGroupCommand>(&state_.document,
                                                              state_.document.root(), "G", -1));
         },
         false},
        {"the selected faces painted",
         [&] { run_command(std::make_unique<PaintFacesCommand>(&mesh(), box, 3)); }, true},
        {"a selection chosen by the command",
         [&] {
             run_command(std::make_unique<CreateRectangleCommand>(&mesh(), Vec3{6, 0, 0}, 1.0f,
                                                                  1.0f, 0.0f));
             select_after_edit(state_, EditSelection::of_faces({box[4]}));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select_the_box();
        {
            const CommandSelectionScope scope(state_);
            c.command();
        }
        if (!c.keeps) {
            EXPECT_TRUE(state_.selected_faces.empty());
            EXPECT_TRUE(state_.selected_edges.empty());
        } else {
            EXPECT_FALSE(state_.selected_faces.empty());
        }
    }
    // A scope whose command left the history where it was changes nothing, stale ids included.
    state_.selected_faces = {12345};
    { const CommandSelectionScope scope(state_); }
    EXPECT_EQ(state_.selected_faces, std::vector<std::uint32_t>{12345});
}

// A triple-click on a wall selects every wall face and edge; Draw > Roof > Pitched 30° then
// leaves nothing selected, so Delete erases nothing: every wall is still there. The railing
// along a selected edge leaves nothing selected as well.
TEST_F(EditSelectionTest, ARoofLeavesNothingSelectedSoADeleteAfterItErasesNoWall) {
    test::add_box(mesh(), {0, 0, 0}, {6, 0.2f, 3});
    test::add_box(mesh(), {0, 3.8f, 0}, {6, 4, 3});
    test::add_box(mesh(), {0, 0.2f, 0}, {0.2f, 3.8f, 3});
    test::add_box(mesh(), {5.8f, 0.2f, 0}, {6, 3.8f, 3});
    const std::vector<std::uint32_t> walls = mesh().alive_faces();
    set_selection(state_, walls, all_edges());
    command(1850);
    ASSERT_GT(mesh().count_alive_faces(), walls.size()) << state_.status_text;
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_TRUE(state_.selected_edges.empty());
    EXPECT_TRUE(state_.node_selection.empty());
    const std::uint64_t faces = mesh().count_alive_faces();
    command(1402);
    EXPECT_EQ(mesh().count_alive_faces(), faces) << state_.status_text;
    for (std::uint32_t f : walls) EXPECT_TRUE(mesh().face_alive(f)) << f;

    const std::uint32_t edge = mesh().face_edges(walls[0]).front();
    set_selection(state_, {}, {edge});
    command(1851);
    EXPECT_TRUE(state_.selected_edges.empty()) << state_.status_text;
    EXPECT_TRUE(state_.selected_faces.empty());
}

TEST_F(EditSelectionTest, ANodeOnAHiddenTagLeavesTheSelectionAndSelectAllPassesItOver) {
    state_.document.tags.push_back(Tag{"Furniture", true});
    const std::int32_t furniture = static_cast<std::int32_t>(state_.document.tags.size() - 1);
    SceneNode* table = state_.document.create_group(state_.document.root(), "Table");
    table->tag = furniture;
    SceneNode* wall = state_.document.create_group(state_.document.root(), "Wall");
    test::add_box(table->mesh, {0, 0, 0}, {1, 1, 1});
    test::add_box(wall->mesh, {3, 0, 0}, {4, 1, 1});
    command(1702);  // Select All
    EXPECT_EQ(state_.node_selection, (std::vector<SceneNode*>{table, wall}));
    // Hiding the tag through the history (as the Tags panel does) drops the table.
    run_command(std::make_unique<SetTagVisibleCommand>(&state_.document, furniture, false));
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{wall});
    command(1703);  // Select None
    command(1702);
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{wall});
    // Shown again, Select All takes it again.
    run_command(std::make_unique<SetTagVisibleCommand>(&state_.document, furniture, true));
    command(1702);
    EXPECT_EQ(state_.node_selection, (std::vector<SceneNode*>{table, wall}));
    // A scene that hides the tag drops it as well.
    SceneProps scene;
    scene.saved = true;
    scene.hidden_tags = {"Furniture"};
    scene.apply(0);
    EXPECT_EQ(state_.node_selection, std::vector<SceneNode*>{wall});
}

}  // namespace
}  // namespace zelkor
