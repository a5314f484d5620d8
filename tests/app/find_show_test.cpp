// Find and Show: search and selection, isolate and restore as one undo step
// each, the result line, and the hide record across documents; the window over
// the headless dialog host.
#include "app/toolsets/find_show.h"

#include "core/commands/visibility.h"
#include "dialog_fixture.h"
#include "support/box_mesh.h"

using namespace zelkor;
using namespace zelkor::testing;

namespace {

// Builds a small tree for the searches: a house holding a door and a hidden window, then a wall
// and a fence beside it, and a loose box in the root mesh. The window and the hide record are
// reached through free functions and not owned by the fixture, so the record is forgotten on both
// sides of a test and a window left open is destroyed.
class FindShow : public DialogTest {
  protected:
    FindShow() {
        forget_find_show_record();
        Document& d = state_.document;
        state_.root_mesh = &d.model_mesh();
        house_ = d.create_group(d.root(), "Nhà A");
        // This name and the next carry an identifier in the two accepted forms, "__12." and "[7]".
        door_ = d.create_group(house_, "Cửa__12.left");
        window_node_ = d.create_group(house_, "Cửa sổ [7]");
        wall_ = d.create_group(d.root(), "Tường");
        fence_ = d.create_group(d.root(), "Hàng rào");
        loose_faces_ = zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
        // Hidden from the start, so that isolating it has to show it and undoing that has to hide
        // it again.
        window_node_->visible = false;
    }
    ~FindShow() override {
        if (gui::DialogHandle* w = find_show_window()) w->destroy();
        forget_find_show_record();
    }
    int visible_faces() const {
        int n = 0;
        for (const auto& f : state_.root_mesh->faces()) n += f.alive && f.visible ? 1 : 0;
        return n;
    }
    SceneNode* house_ = nullptr;
    SceneNode* door_ = nullptr;
    SceneNode* window_node_ = nullptr;
    SceneNode* wall_ = nullptr;
    SceneNode* fence_ = nullptr;
    std::vector<std::uint32_t> loose_faces_;
};

}  // namespace

TEST_F(FindShow, SearchSelectsInVisitingOrderWithoutChangingTheModel) {
    std::vector<SceneNode*> selection{wall_};
    FindShowHideRecord record;
    // The query is split at ";", its terms are trimmed and the empty last one is dropped. Matching
    // ignores case, accented letters included: "CỬA" finds "Cửa".
    const FindShowOutcome out = find_and_show(state_.document, state_.root_mesh, state_.history, selection,
                                              " CỬA ; rào ;", false, false, record);
    // The house's children come before the fence, a later sibling of the house. The wall selected
    // beforehand is replaced, not added to.
    EXPECT_EQ(out.found, (std::vector<SceneNode*>{door_, window_node_, fence_}));
    EXPECT_EQ(selection, out.found);
    EXPECT_EQ(out.result_line, "Có 3 đối tượng \"CỬA, rào\" được tìm thấy.");
    EXPECT_EQ(out.colour, kFindShowPurple);
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_TRUE(record.empty());

    // Identifier mode: "__12." or "[12]" only; an empty query finds nothing and clears.
    EXPECT_EQ(find_and_show(state_.document, state_.root_mesh, state_.history, selection, "7", true, false, record).found,
              (std::vector<SceneNode*>{window_node_}));
    // Only separators and blanks, so there is no term to match. Isolate is asked for here to show
    // that without a match it hides nothing and adds no undo step.
    const FindShowOutcome none =
        find_and_show(state_.document, state_.root_mesh, state_.history, selection, " ; \t", false, true, record);
    EXPECT_TRUE(none.found.empty());
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(none.result_line, "Có 0 đối tượng \"\" được tìm thấy.");
    EXPECT_EQ(state_.history.size(), 0u);  // no match: no isolate
}

TEST_F(FindShow, IsolateAndRestoreAreOneUndoStepEach) {
    std::vector<SceneNode*> selection;
    FindShowHideRecord record;
    const int faces = visible_faces();
    // Without visible faces at the start, the later check for 0 would prove nothing.
    ASSERT_GT(faces, 0);
    const FindShowOutcome out = find_and_show(state_.document, state_.root_mesh, state_.history, selection, "cửa sổ",
                                              false, true, record);
    EXPECT_TRUE(out.isolated);
    EXPECT_EQ(out.colour, kFindShowOrange);
    EXPECT_EQ(out.result_line, "Chỉ hiện 1 đối tượng \"cửa sổ\" tìm thấy.");
    EXPECT_EQ(state_.history.size(), 1u);
    ASSERT_NE(state_.history.command_at(0), nullptr);
    EXPECT_EQ(state_.history.command_at(0)->label(), "Tìm & Hiển thị");
    // The found node shown, its top-level group kept, the rest and the loose geometry hidden.
    EXPECT_TRUE(window_node_->visible);
    EXPECT_TRUE(house_->visible);
    EXPECT_FALSE(wall_->visible);
    EXPECT_FALSE(fence_->visible);
    EXPECT_EQ(visible_faces(), 0);
    // Only the top-level groups without a match are recorded. The door, which shares the kept
    // house with the match, is not among them.
    EXPECT_EQ(record.nodes, (std::vector<SceneNode*>{wall_, fence_}));
    EXPECT_EQ(record.faces.size(), static_cast<std::size_t>(faces));

    restore_find_show(state_.document, state_.history, record);
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(state_.history.size(), 2u);
    EXPECT_TRUE(wall_->visible);
    EXPECT_EQ(visible_faces(), faces);
    // Steps come back in reverse: this undo takes back the restore, so the wall is hidden again,
    // and the next takes back the isolate.
    state_.history.undo();
    EXPECT_FALSE(wall_->visible);
    state_.history.undo();
    EXPECT_TRUE(wall_->visible);
    EXPECT_FALSE(window_node_->visible);  // the isolate's undo hides the found node again
    EXPECT_EQ(visible_faces(), faces);
}

TEST_F(FindShow, ARecordOfAnotherDocumentOrOfDeletedNodesRestoresSafely) {
    std::vector<SceneNode*> selection;
    FindShowHideRecord record;
    find_and_show(state_.document, state_.root_mesh, state_.history, selection, "Nhà", false, true, record);
    ASSERT_EQ(record.nodes.size(), 2u);
    // A recorded node leaves the document: skipped.
    state_.document.root()->children.pop_back();  // "Hàng rào"
    restore_find_show(state_.document, state_.history, record);
    EXPECT_TRUE(wall_->visible);
    // One step for the isolate and one for the restore, which still shows the wall.
    EXPECT_EQ(state_.history.size(), 2u);

    find_and_show(state_.document, state_.root_mesh, state_.history, selection, "Nhà", false, true, record);
    ASSERT_FALSE(record.empty());
    // Another document adopted: the record is stale and shows nothing.
    forget_find_show_record();
    const std::size_t steps = state_.history.size();
    restore_find_show(state_.document, state_.history, record);
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(state_.history.size(), steps);
    EXPECT_FALSE(wall_->visible);
    EXPECT_TRUE(find_show_hide_record().empty());
}

TEST_F(FindShow, DeepTreesAreWalkedWithoutRecursion) {
    SceneNode* n = state_.document.root();
    // Each group becomes the parent of the next, so n ends as the deepest one, the only one named
    // "đáy". A walk using one call per level could exhaust the stack here.
    for (int i = 0; i < 100000; ++i) n = state_.document.create_group(n, i == 99999 ? "đáy" : "x");
    std::vector<SceneNode*> selection;
    FindShowHideRecord record;
    // Isolate is on, so hiding and keeping nodes has to cope with the same depth as the search.
    const FindShowOutcome out =
        find_and_show(state_.document, state_.root_mesh, state_.history, selection, "ĐÁY", false, true, record);
    ASSERT_EQ(out.found.size(), 1u);
    EXPECT_EQ(out.found[0], n);
    EXPECT_TRUE(out.isolated);
}

TEST_F(FindShow, TheWindowSearchesIsolatesRestoresAndCloses) {
    open_object_search(window_);
    gui::DialogHandle* handle = find_show_window();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(host_->modeless().size(), 1u);
    gui::HeadlessDialog& d = *host_->modeless().front();
    EXPECT_EQ(d.layout().title, "Tìm kiếm đối tượng");
    EXPECT_EQ(d.layout().point_size, 10);
    EXPECT_EQ(d.layout().ex_style, gui::WS_EX_TOOLWINDOW);
    EXPECT_EQ(d.control(101).cue, "Nhập tên hoặc ID tìm kiếm, phân cách bằng dấu [;]");
    // The doubled "&" stands for one literal ampersand in a button's text; the undo label has it
    // single.
    EXPECT_EQ(d.control(104).text, u"Tìm && Hiển thị");
    // A second command brings the window to the front.
    open_object_search(window_);
    EXPECT_EQ(host_->modeless().size(), 1u);
    EXPECT_TRUE(d.brought_to_front());

    d.type(101, "tường");
    d.click(103);
    EXPECT_EQ(d.control(105).text, u"Có 1 đối tượng \"tường\" được tìm thấy.");
    EXPECT_EQ(d.control(105).colour, kFindShowPurple);
    EXPECT_EQ(find_show_selection(), (std::vector<SceneNode*>{wall_}));

    // The button is a toggle: the first click isolates and changes its text to the restore
    // wording, the second restores, puts the text back and clears the result line.
    d.click(104);
    EXPECT_EQ(d.control(104).text, u"Hiện lại tất cả");
    EXPECT_EQ(d.control(105).colour, kFindShowOrange);
    EXPECT_FALSE(house_->visible);
    EXPECT_TRUE(state_.modified);
    d.click(104);
    EXPECT_TRUE(house_->visible);
    EXPECT_EQ(d.control(104).text, u"Tìm && Hiển thị");
    EXPECT_EQ(d.control(105).text, u"");
    // The isolate and the restore; the plain search before them added no step.
    EXPECT_EQ(state_.history.size(), 2u);

    // Over-long queries are cut to 1023 units.
    d.type(101, std::string(2000, 'q'));
    d.click(103);
    // The result line has a limit of its own: with 1023 units of query in it, it is cut to 511.
    EXPECT_EQ(d.control(105).text.size(), 511u);

    d.press_escape();
    // Escape has closed the dialog, so these checks ask the window function and the host and no
    // longer use d.
    EXPECT_EQ(find_show_window(), nullptr);
    EXPECT_TRUE(host_->modeless().empty());
}
