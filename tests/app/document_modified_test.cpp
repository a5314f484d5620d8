// The command road of the window and what it does to the document's state: the
// modified mark and the title, the revision a background save compares, the count
// toward the autosave, stale open groups and selected nodes; and that every kind
// of change (imports, pastes, generators, prompts, tool clicks) makes closing,
// New and Open ask first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/document/autosave.h"
#include "app/shell/chrome_services.h"
#include "app/selection/curve_snap_data.h"
#include "app/dialogs/dialogs.h"
#include "app/document/run_command.h"
#include "app/input/window_input.h"
#include "core/commands/annotation_commands.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/tree_edits.h"
#include "core/foundation/utf8.h"
#include "platform/gui/headless_dialogs.h"
#include "support/box_mesh.h"
#include "tools/measure_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using namespace gui;

// A command that changes nothing.
class NothingCommand : public Command {
  public:
    std::string label() const override { return "Nothing"; }
    void redo() override {}
    void undo() override {}
    bool is_noop() const override { return true; }
};

// A command that adds one free vertex.
class AddVertexCommand : public Command {
  public:
    explicit AddVertexCommand(Mesh* mesh) : mesh_(mesh) {}
    std::string label() const override { return "Add Vertex"; }
    void redo() override { mesh_->add_vertex({0, 0, 0}); }
    void undo() override {}

  private:
    Mesh* mesh_;
};

class DocumentModified : public testing::WindowInput {
  protected:
    DocumentModified() { state_.main_window = window_; }

    void run_one() { run_command(state_, std::make_unique<AddVertexCommand>(state_.root_mesh)); }
    std::string title() { return backend_.window_text(window_); }
    std::size_t save_questions() {
        std::size_t n = 0;
        for (const std::string& box : backend_.message_boxes())
            if (box.rfind("Zelkor|Save changes to", 0) == 0) ++n;
        return n;
    }
};

TEST_F(DocumentModified, TheFirstChangeMarksTheTitleAndEveryChangeMovesTheRevision) {
    state_.document_path = (root_ / "house.zelk").string();
    update_window_title();
    EXPECT_EQ(title(), "house.zelk - Zelkor");
    const std::int64_t revision = document_revision;
    run_one();
    EXPECT_EQ(title(), "*house.zelk - Zelkor");
    EXPECT_TRUE(state_.modified);
    EXPECT_TRUE(state_.modified_since_autosave);
    EXPECT_EQ(document_revision, revision + 1);
    backend_.set_window_text(window_, "changed elsewhere");
    run_one();  // the title is set on the first change only
    EXPECT_EQ(title(), "changed elsewhere");
    EXPECT_EQ(document_revision, revision + 2);
    EXPECT_EQ(state_.change_count, 2);
}

TEST_F(DocumentModified, AnUntitledModelIsTitledUntitled) {
    update_window_title();
    EXPECT_EQ(title(), "Untitled - Zelkor");
    run_one();
    EXPECT_EQ(title(), "*Untitled - Zelkor");
}

TEST_F(DocumentModified, ANoOpCommandAndAGroupedCommandStillMarkAndCount) {
    const std::uint64_t stamp = state_.history.stamp();
    run_command(state_, std::make_unique<NothingCommand>());
    EXPECT_EQ(state_.history.stamp(), stamp);
    EXPECT_TRUE(state_.modified);
    EXPECT_EQ(state_.change_count, 1);
    {
        CommandGroupScope group(state_.history, "Two steps");
        run_one();
        EXPECT_EQ(state_.history.stamp(), stamp);  // the group holds the stamp back
        EXPECT_EQ(state_.change_count, 2);
    }
}

TEST_F(DocumentModified, TheStricterRoadChangesNothingWhenTheStampStayed) {
    const std::int64_t revision = document_revision;
    note_history_change(state_, state_.history.stamp());
    EXPECT_FALSE(state_.modified);
    EXPECT_FALSE(state_.modified_since_autosave);
    EXPECT_EQ(state_.change_count, 0);
    EXPECT_EQ(document_revision, revision);
    const std::uint64_t before = state_.history.stamp();
    state_.history.execute(std::make_unique<AddVertexCommand>(state_.root_mesh));
    note_history_change(state_, before);
    EXPECT_TRUE(state_.modified);
    EXPECT_EQ(state_.change_count, 1);
    EXPECT_EQ(document_revision, revision + 1);
}

TEST_F(DocumentModified, MarkingOutsideTheHistoryCountsNothingTowardTheAutosave) {
    const std::int64_t revision = document_revision;
    mark_document_modified();
    EXPECT_TRUE(state_.modified);
    EXPECT_TRUE(state_.modified_since_autosave);
    EXPECT_EQ(state_.change_count, 0);
    EXPECT_EQ(document_revision, revision + 1);
    EXPECT_EQ(title(), "*Untitled - Zelkor");
}

TEST_F(DocumentModified, AChangeDuringABackgroundSaveKeepsTheModifiedMark) {
    const fs::path target = root_ / "doc.zelk";
    state_.document_path = target.string();
    run_one();
    // Each road that changes the document while the worker writes.
    const std::vector<std::function<void()>> roads = {
        [&] { run_one(); },
        [&] { mark_document_modified(); },  // a unit change, Find and Show
        [&] {
            const std::uint64_t before = state_.history.stamp();
            state_.history.execute(std::make_unique<AddVertexCommand>(state_.root_mesh));
            note_history_change(state_, before);
        },
    };
    for (std::size_t i = 0; i < roads.size(); ++i) {
        start_background_save(window_, target, true, "Saved", "Could not save");
        ASSERT_NE(pending_background_save(), 0u);
        roads[i]();
        if (background_save_state().worker.joinable()) background_save_state().worker.join();
        backend_.pump();
        EXPECT_EQ(pending_background_save(), 0u);
        EXPECT_TRUE(state_.modified) << "road " << i;
        EXPECT_EQ(title(), "*doc.zelk - Zelkor") << "road " << i;
        // Closing asks.
        const std::size_t asked = save_questions();
        backend_.script_message_box(IDCANCEL);
        EXPECT_FALSE(confirm_save_changes(window_));
        EXPECT_EQ(save_questions(), asked + 1) << "road " << i;
    }
    // Without a change the save clears the mark.
    start_background_save(window_, target, true, "Saved", "Could not save");
    if (background_save_state().worker.joinable()) background_save_state().worker.join();
    backend_.pump();
    EXPECT_FALSE(state_.modified);
    EXPECT_EQ(title(), "doc.zelk - Zelkor");
}

TEST_F(DocumentModified, TheFiftiethChangeTriesTheAutosaveAndEachLaterOneWhileOneRuns) {
    for (int i = 0; i < 49; ++i) run_one();
    EXPECT_EQ(state_.change_count, 49);
    EXPECT_FALSE(autosave_running());
    // An earlier autosave still running: the 50th and 51st try, return at once and keep counting.
    autosave_state().pending = true;
    run_one();
    run_one();
    EXPECT_EQ(state_.change_count, 51);
    EXPECT_TRUE(state_.modified_since_autosave);
    autosave_state().pending = false;
    run_one();  // the 52nd starts one
    EXPECT_EQ(state_.change_count, 0);
    EXPECT_FALSE(state_.modified_since_autosave);
    if (autosave_state().worker.joinable()) autosave_state().worker.join();
    backend_.pump();
    EXPECT_TRUE(fs::exists(autosave_path()));
}

TEST_F(DocumentModified, StaleOpenGroupsAndSelectedNodesAreDroppedInOrder) {
    Document& d = state_.document;
    std::vector<SceneNode*> nodes;
    for (int i = 0; i < 12; ++i) nodes.push_back(d.create_group(d.root(), "G" + std::to_string(i)));
    SceneNode* inner = d.create_group(nodes[3], "Inner");
    state_.open_node = inner;
    // A long list (the tree is walked once) and a short one (a search per node).
    for (std::size_t count : {std::size_t{13}, std::size_t{4}}) {
        state_.node_selection.assign(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(count - 1));
        state_.node_selection.insert(state_.node_selection.begin() + 1, nullptr);
        state_.node_selection.push_back(inner);
        std::vector<SceneNode*> expected;
        for (SceneNode* n : state_.node_selection)
            if (n && n != nodes[3] && n != inner && n != nodes[0]) expected.push_back(n);
        if (count == 13) {
            // The open group's parent goes, and the open group with it.
            run_command(state_, std::make_unique<DeleteNodeCommand>(&d, nodes[3]));
            run_command(state_, std::make_unique<DeleteNodeCommand>(&d, nodes[0]));
            EXPECT_EQ(state_.open_node, nullptr);
        } else {
            run_one();
        }
        EXPECT_EQ(state_.node_selection, expected) << count;
    }
}

// An edit that leaves a number past the model's bounds is taken back on either road and
// leaves nothing to redo; the status line names the value. One within the bound stands.
TEST_F(DocumentModified, AnEditPastTheModelsBoundsIsTakenBack) {
    Document& d = state_.document;
    SceneNode* group = d.create_group(d.root(), "Far");
    SceneNode* inner = d.create_group(group, "Inner");
    const float half = 549755813888.0f;  // 2^39: the sums below are exact
    inner->transform = Mat4::translation({half, 0, 0});
    run_command(state_,
                std::make_unique<SetNodeTransformCommand>(&d, group, Mat4::translation({half / 2, 0, 0})));
    const std::uint64_t steps = state_.history.size();
    ASSERT_EQ(steps, 1u);
    // The group's own move is within the bound; the group inside it is carried past it.
    EXPECT_EQ(run_command(state_, std::make_unique<SetNodeTransformCommand>(&d, group,
                                                                            Mat4::translation({half, 0, 0}))),
              nullptr);
    EXPECT_EQ(group->transform.m[12], half / 2);
    EXPECT_EQ(state_.history.size(), steps);
    EXPECT_FALSE(state_.history.can_redo());
    EXPECT_EQ(state_.status_text,
              "The edit was taken back: the group \"Inner\"'s translation x = 1.0995116e+12 m lies "
              "past the model's bound of 1e12 m.");

    // A tool that ran its command through the history itself.
    const std::uint64_t before = state_.history.stamp();
    state_.history.execute(
        std::make_unique<AddGuideCommand>(state_.root_mesh, Vec3{0, 0, 0}, Vec3{0, 0, 3e12f}, 0));
    ASSERT_EQ(state_.root_mesh->guides().size(), 1u);
    note_history_change(state_, before);
    EXPECT_TRUE(state_.root_mesh->guides().empty());
    EXPECT_EQ(state_.history.size(), steps);
    EXPECT_EQ(state_.status_text,
              "The edit was taken back: guide 0's end z = 3e+12 m lies past the model's bound of "
              "1e12 m.");
    state_.status_text.clear();
    const std::uint64_t again = state_.history.stamp();
    state_.history.execute(
        std::make_unique<AddGuideCommand>(state_.root_mesh, Vec3{0, 0, 0}, Vec3{0, 0, 1e12f}, 0));
    note_history_change(state_, again);
    EXPECT_EQ(state_.root_mesh->guides().size(), 1u);
    EXPECT_EQ(state_.history.size(), steps + 1);
    EXPECT_EQ(state_.status_text, "");

    // A group inside a group scaled down: moved by 2e12 its own placement lies past the bound,
    // although its place in the world (2e9 m) does not, and no save would keep it.
    SceneNode* small = d.create_group(d.root(), "Small");
    small->transform = Mat4::scale({0.001f, 0.001f, 0.001f});
    SceneNode* deep = d.create_group(small, "Deep");
    const std::uint64_t deep_steps = state_.history.size();
    EXPECT_EQ(run_command(state_, std::make_unique<SetNodeTransformCommand>(
                                      &d, deep, Mat4::translation({2e12f, 0, 0}))),
              nullptr);
    EXPECT_EQ(deep->transform, Mat4());
    EXPECT_EQ(state_.history.size(), deep_steps);
    EXPECT_EQ(state_.status_text,
              "The edit was taken back: the group \"Deep\"'s translation x = 2e+12 m lies past the "
              "model's bound of 1e12 m.");
    d.root()->children.pop_back();
    state_.status_text.clear();

    // A model that held such a number before the edit keeps the edit, so it can be mended.
    Light far;
    far.position = {0, 0, 2e12f};
    d.lights.push_back(far);
    run_command(state_, std::make_unique<SetNodeTransformCommand>(&d, group, Mat4{}));
    EXPECT_EQ(group->transform.m[12], 0.0f);
    EXPECT_EQ(state_.history.size(), steps + 2);
    EXPECT_EQ(state_.status_text, "");
}

TEST_F(DocumentModified, TheCurveSnapDataHoldsTheCurvesOutsideTheEditedMesh) {
    Document& d = state_.document;
    SceneNode* g = d.create_group(d.root(), "Curves");
    g->transform = Mat4::translation({10, 0, 0});
    Curve open;
    open.points = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    open.arc = 1;
    g->mesh.curves().push_back(open);
    Curve closed;
    closed.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    closed.closed = 1;
    g->mesh.curves().push_back(closed);
    Curve in_root;
    in_root.points = {{0, 0, 5}, {1, 0, 5}};
    state_.root_mesh->curves().push_back(in_root);
    const std::uint64_t generation = state_.curve_snap_generation;
    run_one();
    EXPECT_EQ(state_.curve_snap_generation, generation + 1);
    ASSERT_EQ(state_.curve_segments.size(), 2u + 3u);  // the open arc's two, the triangle's three
    EXPECT_EQ(state_.curve_segments[0].a, (Vec3{11, 0, 0}));
    ASSERT_EQ(state_.inference.scene_centres.size(), 1u);
    EXPECT_NEAR(state_.inference.scene_centres[0].x, 10.0f, 1e-5f);
    EXPECT_NEAR(state_.inference.scene_centres[0].y, 0.0f, 1e-5f);
    // Inside the group its own curves are the edited mesh's; the root's are outside, in the
    // group's coordinates.
    state_.open_node = g;
    run_one();
    ASSERT_EQ(state_.curve_segments.size(), 1u);
    EXPECT_EQ(state_.curve_segments[0].a, (Vec3{-10, 0, 5}));
    EXPECT_EQ(state_.curve_segments[0].b, (Vec3{-9, 0, 5}));
    EXPECT_TRUE(state_.inference.scene_centres.empty());
}

TEST_F(DocumentModified, TextHelpers) {
    EXPECT_EQ(utf8_to_wide(""), u"");
    EXPECT_EQ(utf8_to_wide(std::string_view("ab\0cd", 5)), u"ab");
    EXPECT_EQ(utf8_to_wide("\xc2\xab" "G\xc2\xbb"), u"\u00abG\u00bb");
    show_info_message("Nothing to do.");
    ASSERT_FALSE(backend_.message_boxes().empty());
    EXPECT_EQ(backend_.message_boxes().back(), "Zelkor|Nothing to do.");
}

// --- every kind of change asks before the document goes -----------------------------------

struct ChangeKind {
    const char* name;
    std::function<void(DocumentModified&)> prepare;  // before the document counts as saved
    std::function<void(DocumentModified&)> change;
};

class EveryChangeAsks : public DocumentModified {
  protected:
    // Each character as the keyboard delivers it: key down, the character, key up.
    void type_text(const std::string& text) {
        for (char c : text) {
            const std::uint32_t vk = c == ',' ? VK_OEM_COMMA : static_cast<std::uint32_t>(c);
            key(vk);
            send(WM_CHAR, static_cast<unsigned char>(c), 1);
            key(vk, false);
        }
    }
    void click(int x, int y) {
        press(x, y);
        release(x, y);
    }
    // The document as it is just after a save.
    void count_as_saved() {
        state_.modified = false;
        state_.modified_since_autosave = false;
        state_.change_count = 0;
        update_window_title();
    }
    void select_first_face() {
        state_.selected_faces = {state_.root_mesh->alive_faces().front()};
        state_.primary_face = static_cast<std::int32_t>(state_.selected_faces.front());
    }
    void check(const ChangeKind& kind) {
        SCOPED_TRACE(kind.name);
        if (kind.prepare) kind.prepare(*this);
        count_as_saved();
        const std::uint64_t faces = state_.root_mesh->count_alive_faces();
        const std::size_t nodes = state_.document.root()->children.size();
        kind.change(*this);
        // The change happened, and the document says so.
        EXPECT_TRUE(state_.root_mesh->count_alive_faces() != faces || state_.document.root()->children.size() != nodes)
            << state_.status_text;
        EXPECT_TRUE(state_.modified) << state_.status_text;
        EXPECT_EQ(title().rfind('*', 0), 0u) << title();
        // Close, New and Open each ask first; Cancel keeps the model.
        for (std::uint32_t step : {0u, 1001u, 1002u}) {
            const std::size_t asked = save_questions();
            backend_.script_message_box(IDCANCEL);
            if (step == 0)
                send(WM_CLOSE);
            else
                command(static_cast<CommandId>(step));
            EXPECT_EQ(save_questions(), asked + 1) << step;
            EXPECT_TRUE(backend_.is_window(window_));
            EXPECT_TRUE(state_.modified);
        }
    }
};

TEST_F(EveryChangeAsks, AfterAnImport) {
    const fs::path obj = root_ / "chair.obj";
    std::ofstream(obj, std::ios::binary) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
    check({"import", nullptr, [&](DocumentModified&) {
               backend_.script_file_dialog(obj.string());
               command(1985);
           }});
}

TEST_F(EveryChangeAsks, AfterAPaste) {
    check({"paste",
           [&](DocumentModified&) {
               test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
               select_first_face();
               command(1136);  // Copy
           },
           [&](DocumentModified&) { command(1138); }});  // Paste in Place
}

TEST_F(EveryChangeAsks, AfterATypedValue) {
    check({"typed size", [&](DocumentModified&) { key('R'); },
           [&](DocumentModified&) {
               click(600, 500);  // the first corner, then the size typed into the measurement box
               type_text("3,2");
               tap(VK_RETURN);
           }});
}

TEST_F(EveryChangeAsks, AfterAToolClick) {
    check({"rectangle", [&](DocumentModified&) { key('R'); },
           [&](DocumentModified&) {
               click(600, 500);
               click(800, 600);
           }});
}

TEST_F(EveryChangeAsks, AfterAGeneratorRun) {
    check({"stairs",
           [&](DocumentModified&) {
               auto host = std::make_unique<HeadlessDialogHost>();
               host->script([](HeadlessDialog& d) { d.press_enter(); });
               set_dialog_host(std::move(host));
           },
           [&](DocumentModified&) {
               command(1874);  // Straight stairs, then the click that places them
               click(700, 450);
               set_dialog_host(nullptr);
           }});
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

TEST_F(DocumentModified, TheAngleDimensionEntryStartsTheDimensionsToolInAngleMode) {
    command(1896);
    ASSERT_EQ(state_.active_tool_kind, kToolMeasure);
    auto* measure = dynamic_cast<MeasureTool*>(state_.active_tool.get());
    ASSERT_NE(measure, nullptr);
    EXPECT_TRUE(measure->angle_mode);
    EXPECT_EQ(state_.status_text, measure->prompt());
    command(2053);  // Match Photo: Done without a session changes nothing
    EXPECT_EQ(state_.active_tool_kind, kToolMeasure);
}

}  // namespace
}  // namespace zelkor
