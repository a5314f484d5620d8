// DivoDavu start, its commit through the history and its session menu.
#include "app/toolsets/divodavu_start.h"

#include "app/actions/tool_values.h"
#include "app/input/window_input.h"

#include "shell_fixture.h"
#include "support/box_mesh.h"

using namespace zelkor;
using namespace zelkor::testing;

namespace {

// Gives each test a window and three groups: two with a box and one with no geometry. The session
// is reached through a free function and not through the state, so the fixture must clear it
// itself.
class DivoDavu : public ShellTest {
  protected:
    DivoDavu() {
        window_ = create_main_window();
        state_.main_window = window_;
        Document& d = state_.document;
        beam_ = d.create_group(d.root(), "Beam");
        // The box is 4 long in x and thin in y and z, which gives the bend a length along the
        // x-axis to work on.
        zelkor::test::add_box(beam_->mesh, {0, 0, 0}, {4, 0.2f, 0.3f});
        other_ = d.create_group(d.root(), "Other");
        zelkor::test::add_box(other_->mesh, {0, 0, 0}, {1, 1, 1});
        empty_ = d.create_group(d.root(), "Empty");
        // Ends a session that earlier code in the same process may have left open.
        end_divodavu_session();
    }
    // Runs before the base class is torn down, so the session ends while the state and the node it
    // points to still exist.
    ~DivoDavu() override { end_divodavu_session(); }
    gui::WindowId window_ = 0;
    SceneNode* beam_ = nullptr;
    SceneNode* other_ = nullptr;
    SceneNode* empty_ = nullptr;
};

}  // namespace

TEST_F(DivoDavu, WrongSelectionsAreReportedInABox) {
    struct Case {
        std::vector<SceneNode*> nodes;
        // The number of selected elements that aren't nodes; a single one is enough to refuse the
        // start.
        std::size_t others;
        const char* text;
    };
    const Case cases[] = {
        {{beam_, other_}, 0, "Select a single Group or Component to bend."},
        {{beam_}, 1, "Select a single Group or Component to bend."},
        {{}, 0, "Select a single Group or Component to bend."},
        {{empty_}, 0, "Unable to bend because the distance along the x-axis is zero."},
    };
    std::size_t boxes = 0;
    for (const Case& c : cases) {
        start_divodavu(c.nodes, c.others);
        // Each refusal adds exactly one box. This must be an ASSERT, because back() on an empty
        // list is undefined.
        ASSERT_EQ(backend_.message_boxes().size(), ++boxes);
        // The backend records a box as its title, a bar and its text.
        EXPECT_EQ(backend_.message_boxes().back(), std::string("Zelkor|") + c.text);
        EXPECT_FALSE(divodavu_session().active);
    }
    // A locked group is refused silently: no session, and the box count stays where the loop left
    // it.
    beam_->locked = true;
    start_divodavu({beam_}, 0);
    EXPECT_FALSE(divodavu_session().active);
    EXPECT_EQ(backend_.message_boxes().size(), boxes);
}

// The window's command takes the node selection and counts the selected faces and edges as
// the other elements.
TEST_F(DivoDavu, TheWindowCommandReadsTheSelection) {
    const CommandHandler* start = find_handler("start_divodavu");
    // The handler is called through this pointer below, so the test has to stop here if the name
    // isn't registered.
    ASSERT_NE(start, nullptr);
    struct Case {
        std::vector<std::uint32_t> faces;
        std::vector<std::uint32_t> edges;
        bool starts;
    };
    const Case cases[] = {{{}, {}, true}, {{0}, {}, false}, {{}, {3}, false}};
    std::size_t boxes = backend_.message_boxes().size();
    for (const Case& c : cases) {
        state_.node_selection = {beam_};
        state_.selected_faces = c.faces;
        state_.selected_edges = c.edges;
        (*start)(window_, "");
        EXPECT_EQ(divodavu_session().active, c.starts);
        if (c.starts) {
            EXPECT_EQ(state_.status_text, divodavu_prompt());
        }
        // The counter moves only in the refused cases, so a start that also raised a box would
        // fail here.
        EXPECT_EQ(backend_.message_boxes().size(), c.starts ? boxes : ++boxes);
        // Without this, the session from the first case would still be active when the refused
        // cases check for none.
        end_divodavu_session();
    }
}

TEST_F(DivoDavu, ASessionTakesTheDocumentsUnitAndTheDefaults) {
    struct Case {
        LengthUnit document;
        LengthUnit state;
    };
    // A document in metres gives a session in millimetres, while inches stay inches. The second
    // pass starts with the first session still open, so it also shows that a new start replaces
    // the old one.
    for (const Case& c : {Case{kUnitMetres, kUnitMillimetres}, Case{kUnitInches, kUnitInches}}) {
        state_.document.length_unit = c.document;
        // The null entry is skipped: the list has two entries but still counts as a single group.
        start_divodavu({nullptr, beam_}, 0);
        const DivoDavuSession& s = divodavu_session();
        ASSERT_TRUE(s.active);
        EXPECT_EQ(s.node, beam_);
        EXPECT_EQ(s.state->unit, c.state);
        EXPECT_EQ(s.state->direction, 0);
        EXPECT_EQ(s.state->angle, 0.0);
        EXPECT_EQ(s.preview->segments, 24);
        EXPECT_TRUE(s.preview->has_parts);
        EXPECT_EQ(state_.status_text, divodavu_prompt());
    }
}

// A start ends what the mouse was doing, as a tool switch does: a pending push or offset, the
// window's drag and the capture.
TEST_F(DivoDavu, AStartEndsThePendingDragsAndTheCapture) {
    // Every drag the start must cancel is set up first, since a fresh state would pass the checks
    // below without any work being done.
    push_pull_drag() = {2, 10, 10, 0.0f, true, 0.5f};
    offset_drag().active = true;
    offset_drag().face = 1;
    state_.left_drag = true;
    backend_.set_capture(window_);
    start_divodavu({beam_}, 0);
    ASSERT_TRUE(divodavu_session().active);
    EXPECT_FALSE(push_pull_drag().active);
    EXPECT_EQ(push_pull_drag().face, -1);
    EXPECT_FALSE(offset_drag().active);
    EXPECT_FALSE(state_.left_drag);
    // 0 means that no window holds the capture.
    EXPECT_EQ(backend_.get_capture(), 0u);
}

TEST_F(DivoDavu, MenuStatesAndTheOptionDefaults) {
    start_divodavu({beam_}, 0);
    std::vector<DivoDavuMenuEntry> e = divodavu_menu_entries(divodavu_session());
    ASSERT_EQ(e.size(), 5u);
    EXPECT_TRUE(e[0].greyed);  // Commit before any bend
    EXPECT_TRUE(e[1].greyed);  // Cancel
    // "Segmented", on by default. While it is on, the Soften/Smooth entry after it can be changed.
    EXPECT_TRUE(e[3].checked);
    EXPECT_FALSE(e[4].greyed);

    // "Segmented" off: stored as the default, and Soften/Smooth shows checked and greyed.
    backend_.script_popup(3);
    // The scripted number is the id of the chosen item, not its place in the list: 1 is Commit, at
    // e[0], and 3 is "Segmented", at e[3].
    divodavu_context_menu(window_, 10, 10);
    EXPECT_FALSE(state_.divodavu_segmented);
    // The entries are a copy made from the session at the time of the call, so they are built
    // again after each change.
    e = divodavu_menu_entries(divodavu_session());
    EXPECT_TRUE(e[4].checked);
    EXPECT_TRUE(e[4].greyed);
    // The next session starts unsegmented.
    start_divodavu({beam_}, 0);
    EXPECT_FALSE(divodavu_session().state->segmented);

    // A bend other than zero sets a direction, which is what makes Commit available.
    divodavu_session().state->set_bend_distance(0.5);
    e = divodavu_menu_entries(divodavu_session());
    EXPECT_FALSE(e[0].greyed);
    backend_.script_popup(2);  // Cancel: the bend back to 0, the session stays
    divodavu_context_menu(window_, 10, 10);
    EXPECT_TRUE(divodavu_session().active);
    EXPECT_EQ(divodavu_session().state->direction, 0);

    // Cancel took the bend back to 0, and a commit without a direction does nothing, so a new bend
    // is needed before Commit can end the session.
    divodavu_session().state->set_bend_distance(0.5);
    backend_.script_popup(1);  // Commit ends the session
    divodavu_context_menu(window_, 10, 10);
    EXPECT_FALSE(divodavu_session().active);
}

TEST_F(DivoDavu, CommitBendsTheGroupAsOneUndoStep) {
    start_divodavu({beam_}, 0);
    ASSERT_TRUE(divodavu_session().active);
    EXPECT_EQ(state_.status_text, "Pick a handle to start bending the instance.");
    EXPECT_TRUE(divodavu_session().preview->has_parts);
    // Counted before the bend, to compare with the sliced mesh and again after the undo.
    const std::uint64_t vertices = beam_->mesh.count_alive_vertices();
    commit_divodavu();  // no direction yet: nothing
    EXPECT_TRUE(divodavu_session().active);
    divodavu_session().state->set_bend_distance(0.4);
    // Changed in the session only; the commit is what carries it over to the state's default.
    divodavu_session().state->soft_smooth = false;
    commit_divodavu();
    EXPECT_FALSE(divodavu_session().active);
    EXPECT_EQ(state_.status_text, "Bend");
    EXPECT_FALSE(state_.divodavu_soft_smooth);  // remembered for the next session
    EXPECT_GT(beam_->mesh.count_alive_vertices(), vertices);  // cut into 24 slices
    ASSERT_TRUE(state_.history.can_undo());
    state_.history.undo();
    // The label can still be read after the undo. The vertex count shows that this one step took
    // back the whole bend.
    EXPECT_EQ(state_.history.last_label(), "Bend");
    EXPECT_EQ(beam_->mesh.count_alive_vertices(), vertices);
}

TEST_F(DivoDavu, ASessionWhoseNodeLeftTheDocumentEndsAtTheMenu) {
    start_divodavu({beam_}, 0);
    ASSERT_TRUE(divodavu_session().active);
    // "Beam" was the first group created, so it is the root's first child. The session still
    // points to it, and beam_ isn't used after this.
    state_.document.root()->children.erase(state_.document.root()->children.begin());  // "Beam"
    // No popup choice is scripted, so it is the missing node that ends the session and not a menu
    // item.
    divodavu_context_menu(window_, 10, 10);
    EXPECT_FALSE(divodavu_session().active);
}
