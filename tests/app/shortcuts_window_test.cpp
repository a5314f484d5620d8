// The Keyboard Shortcuts window: its rows, size and columns, one window at a
// time, unselectable headings; headless and on GTK under the test display.
#include "app/dialogs/shortcuts_window.h"
#include "app/services/ui_scale.h"
#include "shell_fixture.h"
#include "support/display.h"

using namespace zelkor;
using namespace zelkor::testing;

namespace {

class Shortcuts : public ShellTest {
  protected:
    ~Shortcuts() override {
        set_list_window_host(nullptr);
        g_ui_scale = 1.0f;
    }
};

}  // namespace

TEST(ShortcutRows, SeventyFiveRowsUnderSevenHeadings) {
    const std::vector<gui::ListRow> rows = keyboard_shortcut_rows();
    ASSERT_EQ(rows.size(), 75u);
    int kinds[3] = {0, 0, 0};
    for (const gui::ListRow& r : rows) ++kinds[r.kind];
    EXPECT_EQ(kinds[0], 62);
    EXPECT_EQ(kinds[1], 7);
    EXPECT_EQ(kinds[2], 6);
    EXPECT_EQ(rows[0].cells[0], "Tools");
    EXPECT_EQ(rows[0].kind, 1);
    EXPECT_EQ(rows[7].cells[1], "`");
    EXPECT_EQ(rows[25].kind, 2);  // the blank before "While drawing"
    EXPECT_EQ(rows[26].cells[0], "While drawing");
    EXPECT_EQ(rows.back().cells[1], "Alt+F1");
}

TEST(ShortcutRows, WindowRectangleAndColumns) {
    struct Case {
        gui::Rect work, main;
        double scale;
        gui::Rect expected;
    };
    const Case cases[] = {
        // Roomy: 540 x 700 centred on the main window.
        {{0, 0, 1920, 1040}, {100, 50, 1540, 950}, 1.0, {550, 150, 1090, 850}},
        // A work area narrower than 580: 40 narrower than it, inside it.
        {{0, 0, 500, 600}, {0, 0, 1440, 900}, 1.0, {40, 80, 500, 600}},
        // Scale 2: the caps double.
        {{0, 0, 3840, 2160}, {0, 0, 3840, 2160}, 2.0, {1380, 380, 2460, 1780}},
        // A main window off to the left is clamped to the work area's left.
        {{0, 0, 1920, 1040}, {-900, 0, -100, 900}, 1.0, {0, 100, 540, 800}},
    };
    for (const Case& c : cases) {
        const gui::Rect r = shortcuts_window_rect(c.work, c.main, c.scale);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // 540 wide client: avail 519, 311 and 208.
    EXPECT_EQ(shortcuts_column_widths(540, 1.0), (std::array<int, 2>{311, 208}));
    // Narrow: the least widths.
    EXPECT_EQ(shortcuts_column_widths(150, 1.0), (std::array<int, 2>{120, 80}));
}

TEST_F(Shortcuts, OneWindowAtATimeAndHeadingsRefuseSelection) {
    set_list_window_host(gui::make_headless_list_window_host());
    const gui::WindowId main = create_main_window();
    show_keyboard_shortcuts(main);
    gui::ListWindow* w = shortcuts_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->row_count(), 75);
    show_keyboard_shortcuts(main);
    EXPECT_EQ(shortcuts_window(), w);
    w->click_row(1);
    EXPECT_EQ(w->selected_row(), 1);
    w->click_row(0);   // heading
    w->click_row(25);  // blank
    EXPECT_EQ(w->selected_row(), 1);
    w->press_escape();
    EXPECT_EQ(shortcuts_window(), nullptr);
    show_keyboard_shortcuts(main);
    EXPECT_NE(shortcuts_window(), nullptr);
}

TEST_F(Shortcuts, OnGtkF1ShowsTheRowsInATreeView) {
    ZELKOR_SKIP_WITHOUT_GTK_DISPLAY();
    std::string error;
    std::unique_ptr<gui::Backend> gtk = gui::make_gtk_backend(&error);
    ASSERT_NE(gtk, nullptr) << error;
    shell_.backend = gtk.get();
    show_keyboard_shortcuts(0);
    gui::ListWindow* w = shortcuts_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->row_count(), 75);
    show_keyboard_shortcuts(0);
    EXPECT_EQ(shortcuts_window(), w);
    w->click_row(3);
    EXPECT_EQ(w->selected_row(), 3);
    w->click_row(26);  // "While drawing"
    EXPECT_EQ(w->selected_row(), 3);
    w->press_escape();
    EXPECT_EQ(shortcuts_window(), nullptr);
    set_list_window_host(nullptr);
    shell_.backend = &backend_;
}
