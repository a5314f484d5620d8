// The GTK menu bar read back from its realized widgets: labels with their mnemonics and
// shortcut texts, check items, greyed items, and the popup that announces itself with
// WM_INITMENUPOPUP before it shows, whose items the window then changes by command id.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/gui/backend.h"
#include "support/display.h"

using namespace zelkor::gui;

namespace {

class MenuBarOnGtk : public ::testing::Test {
  protected:
    void SetUp() override {
        ZELKOR_SKIP_WITHOUT_GTK_DISPLAY();
        std::string error;
        backend_ = make_gtk_backend(&error);
        ASSERT_NE(backend_, nullptr) << error;
        window_ = backend_->create_window({"ZelkorMenuTest", "Menu test", 400, 300, true},
                                          [this](WindowId w, std::uint32_t m, WPARAM wp, LPARAM lp) -> LRESULT {
                                              if (m == WM_INITMENUPOPUP) {
                                                  opened_.push_back(static_cast<MenuHandle>(wp));
                                                  if (on_open_) on_open_(static_cast<MenuHandle>(wp));
                                                  return 0;
                                              }
                                              if (m == WM_COMMAND) commands_.push_back(static_cast<int>(wp));
                                              if (m == WM_ENTERMENULOOP || m == WM_EXITMENULOOP ||
                                                  m == WM_UNINITMENUPOPUP)
                                                  loop_.push_back({m, static_cast<MenuHandle>(wp)});
                                              return backend_->def_window_proc(w, m, wp, lp);
                                          });
        ASSERT_NE(window_, 0u);
    }
    // The realized submenu of the bar's item at POSITION, shown as a popup about to open.
    void show_popup(int position) {
        GtkWidget* bar = nullptr;
        GList* tops = gtk_window_list_toplevels();
        for (GList* t = tops; t && !bar; t = t->next) bar = find_bar(GTK_WIDGET(t->data));
        g_list_free(tops);
        ASSERT_NE(bar, nullptr);
        GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
        GtkWidget* item = GTK_WIDGET(g_list_nth_data(items, static_cast<guint>(position)));
        g_list_free(items);
        ASSERT_NE(item, nullptr);
        GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
        ASSERT_NE(sub, nullptr);
        gtk_widget_show(sub);
        gtk_widget_hide(sub);
    }
    static GtkWidget* find_bar(GtkWidget* w) {
        if (GTK_IS_MENU_BAR(w)) return w;
        if (!GTK_IS_CONTAINER(w)) return nullptr;
        GtkWidget* found = nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* c = children; c && !found; c = c->next) found = find_bar(GTK_WIDGET(c->data));
        g_list_free(children);
        return found;
    }
    static std::vector<MenuItem> sample() {
        MenuItem view{0, "&View"};
        view.children = {MenuItem{11, "&X-ray"}, MenuItem{12, "&Guides\tCtrl+\\"}, MenuItem{},
                         MenuItem{0, "&Toolbars", {MenuItem{21, "Large &Tools", {}, true}}},
                         MenuItem{13, "R&&D_notes", {}, false, true}};
        view.children[0].checkable = true;
        MenuItem file{0, "&File", {MenuItem{1, "&New\tCtrl+N"}, MenuItem{}, MenuItem{3289, "(none)", {}, false, true},
                                   MenuItem{}, MenuItem{5, "E&xit"}}};
        return {file, view};
    }
    std::unique_ptr<Backend> backend_;
    WindowId window_ = 0;
    std::vector<MenuHandle> opened_;
    std::vector<int> commands_;
    std::function<void(MenuHandle)> on_open_;
    std::vector<std::pair<std::uint32_t, MenuHandle>> loop_;
};

}  // namespace

TEST_F(MenuBarOnGtk, TheRealizedBarReadsBackAsBuilt) {
    ASSERT_TRUE(backend_->set_menu_bar(window_, sample()));
    const std::vector<MenuItem> bar = backend_->menu_bar_items(window_);
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(bar[0].label, "&File");
    const std::vector<MenuItem>& view = bar[1].children;
    ASSERT_EQ(view.size(), 5u);
    EXPECT_EQ(view[0].label, "&X-ray");
    EXPECT_TRUE(view[0].checkable);
    EXPECT_FALSE(view[0].checked);
    EXPECT_EQ(view[1].label, "&Guides\tCtrl+\\");  // the shortcut shown, not bound
    EXPECT_FALSE(view[1].checkable);
    EXPECT_EQ(view[2].label, "");                  // a separator
    EXPECT_EQ(view[3].children[0].label, "Large &Tools");
    EXPECT_TRUE(view[3].children[0].checked);
    EXPECT_EQ(view[4].label, "R&&D_notes");        // literal '&' and '_' survive
    EXPECT_TRUE(view[4].grayed);
    EXPECT_EQ(view[4].id, 13);
}

TEST_F(MenuBarOnGtk, APopupAboutToOpenLetsTheWindowChangeItsItems) {
    ASSERT_TRUE(backend_->set_menu_bar(window_, sample()));
    on_open_ = [this](MenuHandle menu) {
        Backend& b = *backend_;
        // Checking an item must not run its command.
        EXPECT_TRUE(b.check_menu_item(menu, 11, true));
        EXPECT_FALSE(b.check_menu_item(menu, 12, true));  // not a check item
        EXPECT_TRUE(b.check_menu_item(menu, 21, false));  // in a submenu
        EXPECT_TRUE(b.enable_menu_item(menu, 13, true));
        EXPECT_TRUE(b.set_menu_item_text(menu, 12, "&Guides on\tCtrl+\\"));
        EXPECT_FALSE(b.set_menu_item_text(menu, 5, "elsewhere"));  // File's item
        EXPECT_EQ(b.menu_item_position(menu, 13), 4);
        EXPECT_EQ(b.menu_item_position(menu, 21), -1);  // not a direct item
        EXPECT_EQ(b.menu_item_count(menu), 5);
        EXPECT_EQ(b.menu_item_id(menu, 2), 0);
        EXPECT_EQ(b.menu_item_id(menu, 3), 0);
        EXPECT_EQ(b.menu_item_id(menu, 9), -1);
    };
    show_popup(1);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(commands_.empty());
    const std::vector<MenuItem> view = backend_->menu_bar_items(window_)[1].children;
    EXPECT_TRUE(view[0].checked);
    EXPECT_EQ(view[1].label, "&Guides on\tCtrl+\\");
    EXPECT_FALSE(view[3].children[0].checked);
    EXPECT_FALSE(view[4].grayed);

    // File: the placeholder replaced by two items at its place.
    on_open_ = [this](MenuHandle menu) {
        Backend& b = *backend_;
        const int at = b.menu_item_position(menu, 3289);
        ASSERT_EQ(at, 2);
        EXPECT_TRUE(b.delete_menu_item(menu, at));
        EXPECT_TRUE(b.insert_menu_item(menu, at, MenuItem{3280, "&1 a.zelk"}));
        EXPECT_TRUE(b.insert_menu_item(menu, at + 1, MenuItem{3281, "&2 R&&D.zelk"}));
        EXPECT_FALSE(b.insert_menu_item(menu, 99, MenuItem{1, "x"}));
    };
    show_popup(0);
    ASSERT_EQ(opened_.size(), 2u);
    const std::vector<MenuItem> file = backend_->menu_bar_items(window_)[0].children;
    ASSERT_EQ(file.size(), 6u);
    EXPECT_EQ(file[2].id, 3280);
    EXPECT_EQ(file[3].label, "&2 R&&D.zelk");
    EXPECT_EQ(file[4].label, "");
    EXPECT_EQ(file[5].id, 5);

    // A replaced bar makes the old handles stale.
    const MenuHandle old = opened_.front();
    ASSERT_TRUE(backend_->set_menu_bar(window_, sample()));
    EXPECT_FALSE(backend_->check_menu_item(old, 11, true));
    EXPECT_EQ(backend_->menu_item_count(old), -1);
}

TEST_F(MenuBarOnGtk, AnInsertedItemSendsItsCommand) {
    ASSERT_TRUE(backend_->set_menu_bar(window_, sample()));
    MenuHandle file = 0;
    on_open_ = [&file](MenuHandle menu) { file = menu; };
    show_popup(0);
    ASSERT_NE(file, 0u);
    ASSERT_TRUE(backend_->insert_menu_item(file, 0, MenuItem{3280, "&1 a.zelk"}));
    GtkWidget* bar = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !bar; t = t->next) bar = find_bar(GTK_WIDGET(t->data));
    g_list_free(tops);
    GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(g_list_nth_data(items, 0)));
    g_list_free(items);
    GList* entries = gtk_container_get_children(GTK_CONTAINER(sub));
    gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(entries, 0)));
    g_list_free(entries);
    EXPECT_EQ(commands_, std::vector<int>{3280});
}

// The bar's first popup starts the menu loop; a popup that hides says so with its handle (the
// window paints again what lay under it); the bar letting go ends the loop, and the next
// popup starts another. A submenu opens without the toolkit's pause.
TEST_F(MenuBarOnGtk, PopupsOfTheBarOpenAndCloseTheMenuLoop) {
    ASSERT_TRUE(backend_->set_menu_bar(window_, sample()));
    using Loop = std::vector<std::pair<std::uint32_t, MenuHandle>>;
    show_popup(1);
    ASSERT_EQ(opened_.size(), 1u);
    const MenuHandle view = opened_[0];
    show_popup(0);
    ASSERT_EQ(opened_.size(), 2u);
    const MenuHandle file = opened_[1];
    EXPECT_EQ(loop_, (Loop{{WM_ENTERMENULOOP, 0}, {WM_UNINITMENUPOPUP, view}, {WM_UNINITMENUPOPUP, file}}));
    GtkWidget* bar = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !bar; t = t->next) bar = find_bar(GTK_WIDGET(t->data));
    g_list_free(tops);
    ASSERT_NE(bar, nullptr);
    loop_.clear();
    g_signal_emit_by_name(bar, "deactivate");
    show_popup(1);
    EXPECT_EQ(loop_, (Loop{{WM_EXITMENULOOP, 0}, {WM_ENTERMENULOOP, 0}, {WM_UNINITMENUPOPUP, opened_.back()}}));
    GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(g_list_nth_data(items, 1)));
    g_list_free(items);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(GTK_MENU_SHELL_GET_CLASS(sub)->get_popup_delay(GTK_MENU_SHELL(sub)), 0);
}
