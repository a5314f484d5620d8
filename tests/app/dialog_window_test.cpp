// The template dialogs on GTK under the test display: keys reach them as the
// toolkit delivers them, and the prompts answer as the user acted.
#include <gtest/gtest.h>

#include "app/dialogs/dialogs.h"
#include "app/dialogs/model_info_dialog.h"
#include "platform/gui/dialogs.h"
#include "shell_fixture.h"
#include "support/display.h"

using namespace zelkor;
using namespace zelkor::testing;

namespace {

// Runs the template dialogs on a real GTK backend in place of the fixture's own. A prompt blocks
// its caller until the dialog ends, so each test installs an observer first; it gets a probe of
// the open dialog, reads its items by control id and sends the input that ends it. The test body
// then checks the return value and the in-out arguments.
class GtkDialogs : public ShellTest {
  protected:
    void SetUp() override {
        ZELKOR_SKIP_WITHOUT_GTK_DISPLAY();
        std::string error;
        gtk_ = gui::make_gtk_backend(&error);
        ASSERT_NE(gtk_, nullptr) << error;
        shell_.backend = gtk_.get();
        set_dialog_host(gui::make_gtk_dialog_host(*gtk_));
    }
    void TearDown() override {
        // The observers capture locals of the test body by reference, and those are gone by now.
        // The host was made from *gtk_, so it is dropped while gtk_ still exists, and the shell
        // gets back a backend that outlives this class's members.
        gui::set_gtk_dialog_observer(nullptr);
        set_dialog_host(nullptr);
        shell_.backend = &backend_;
    }
    std::unique_ptr<gui::Backend> gtk_;
};

}  // namespace

TEST_F(GtkDialogs, TextPromptOpensSelectedEscCancelsEnterConfirms) {
    int shown = 0;
    bool selected = false, focused = false;
    gui::set_gtk_dialog_observer([&](gui::GtkDialogProbe& p) {
        ++shown;
        EXPECT_EQ(p.title(), "Rename");
        selected = p.item_text_all_selected(101);
        focused = p.item_has_focus(101);
        EXPECT_EQ(p.item_text(100), "New name:");
        // The dialog is laid out in dialog units of the message font: wider than tall.
        const gui::Rect size = p.client_size();
        EXPECT_GT(size.width(), size.height() * 2);
        // The z changes only the edit field; after Escape the caller's string must still read
        // "Wall 1".
        p.send_key("z");
        p.send_key("Escape");
    });
    std::string value = "Wall 1";
    EXPECT_FALSE(prompt_text("Rename", "New name:", value, "OK"));
    EXPECT_EQ(value, "Wall 1");
    // The expectations inside the observer count only if it ran, so the running total is checked
    // after each prompt: 1, 2, then 3.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(selected);
    EXPECT_TRUE(focused);

    gui::set_gtk_dialog_observer([&](gui::GtkDialogProbe& p) {
        ++shown;
        // Typing replaces the selected text; Enter presses the default button.
        p.send_key("Q");
        p.send_key("1");
        p.send_key("Return");
    });
    EXPECT_TRUE(prompt_text("Rename", "New name:", value, "OK"));
    // With "Wall 1" fully selected, Q replaces all of it and 1 is appended, giving "Q1"; without
    // the selection, old text would remain.
    EXPECT_EQ(value, "Q1");
    EXPECT_EQ(shown, 2);

    gui::set_gtk_dialog_observer([&](gui::GtkDialogProbe& p) {
        ++shown;
        p.send_key("x");
        // Closing by the title bar's box must cancel like Escape, dropping the typed x.
        p.close_box();
    });
    EXPECT_FALSE(prompt_text("Rename", "New name:", value, "OK"));
    EXPECT_EQ(value, "Q1");
    EXPECT_EQ(shown, 3);
}

TEST_F(GtkDialogs, StairsPromptComboAndDefaultButton) {
    gui::set_gtk_dialog_observer([&](gui::GtkDialogProbe& p) {
        EXPECT_EQ(p.title(), "Stairs");
        EXPECT_EQ(p.item_count(103), 4);
        EXPECT_EQ(p.item_text(103), "+Y (green axis)");
        EXPECT_TRUE(p.item_text_all_selected(101));
        p.click(1);
    });
    std::string rise = "3 m", width = "1.2 m";
    // 5 is past the combo's four entries (0 to 3). The dialog shows "+Y (green axis)" and hands
    // back 1, as 5 modulo 4 gives.
    std::int32_t direction = 5;
    EXPECT_TRUE(prompt_stairs("Place a stair", rise, width, direction));
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(rise, "3 m");
}

TEST_F(GtkDialogs, ModelInfoRendersEveryControlKind) {
    state_.document.length_unit = kUnitMillimetres;
    gui::set_gtk_dialog_observer([&](gui::GtkDialogProbe& p) {
        EXPECT_EQ(p.title(), "Model Info");
        EXPECT_EQ(p.item_count(301), 6);
        EXPECT_EQ(p.item_text(301), "Decimal - Millimeters (mm)");
        EXPECT_EQ(p.item_text(302), "0 mm");
        EXPECT_NE(p.item_text(309).find("Example: 1.6891 m reads"), std::string::npos);
        EXPECT_NE(p.item_text(308).find("Faces"), std::string::npos);
        p.send_key("Escape");
    });
    show_model_info(0);
    // Leaving with Escape must not alter the unit set above.
    EXPECT_EQ(state_.document.length_unit, kUnitMillimetres);
}

TEST_F(GtkDialogs, AnOwnerDestroyedUnderADialogEndsIt) {
    const gui::WindowId owner = gtk_->create_window({"ZelkorTest", "Owner", 400, 300, true},
                                                    [this](gui::WindowId w, std::uint32_t m, gui::WPARAM wp,
                                                           gui::LPARAM lp) { return gtk_->def_window_proc(w, m, wp, lp); });
    ASSERT_NE(owner, 0u);
    state_.main_window = owner;
    int shown = 0;
    gui::set_gtk_dialog_observer([&](gui::GtkDialogProbe&) {
        ++shown;
        // This destroys the owner while prompt_text is still running; the prompt must return false
        // and leave value alone.
        gtk_->destroy_window(owner);
    });
    std::string value = "kept";
    EXPECT_FALSE(prompt_text("Rename", "Name:", value, "OK"));
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(shown, 1);
    // The handle names a destroyed window, so it is cleared before the fixture is torn down.
    state_.main_window = 0;
}
