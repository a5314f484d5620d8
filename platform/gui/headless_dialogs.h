// Dialogs without a display: each dialog is a store of its template's controls
// (texts, check states, list entries and selections, enabled flags, focus) on
// which its procedure runs. A test scripts each modal dialog it expects: the
// script runs after WM_INITDIALOG and acts as the user would (types, selects,
// clicks, presses Esc or Enter). A modal dialog with no script cannot be created.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dialogs.h"

namespace zelkor::gui {

class HeadlessDialog : public DialogHandle {
  public:
    struct Control {
        DialogItemLayout item;
        std::u16string text;
        bool checked = false;
        std::vector<std::string> entries;
        int selection = -1;
        bool enabled = true;
        bool all_selected = false;
        std::string cue;
        std::string note;
        double font_scale = 1.0;
        int font_weight = 400;
        std::uint32_t colour = 0;
        bool coloured = false;
        std::string tooltip;
    };

    HeadlessDialog(DialogLayout layout, DialogProc proc, bool modal);

    // --- what a user does --------------------------------------------------------
    // Replaces an edit's text (as typing over it would; ES_NUMBER edits refuse non-digits).
    void type(int id, const std::string& text);
    // A button press: a check box toggles first; sends WM_COMMAND (id, BN_CLICKED).
    void click(int id);
    // A new selection in a combo box (CBN_SELCHANGE) or list box.
    void choose(int id, int index);
    // A double click on a list entry (LBN_DBLCLK); INDEX -1 clicks empty space.
    void double_click(int id, int index);
    void press_escape();  // WM_COMMAND IDCANCEL
    void press_enter();   // the default button
    void close_box();     // WM_COMMAND IDCANCEL

    // --- what a test reads ---------------------------------------------------------
    const DialogLayout& layout() const { return layout_; }
    const Control& control(int id) const;
    bool has_control(int id) const { return controls_.count(id) != 0; }
    int focus() const { return focus_; }
    bool ended() const { return ended_; }
    std::intptr_t result() const { return result_; }
    bool destroyed() const { return destroyed_; }
    bool brought_to_front() const { return to_front_; }
    // The tooltip window's maximum tip width; 0 while there is none.
    int tooltip_width() const { return tooltip_width_; }

    // --- DialogHandle --------------------------------------------------------------
    void set_item_text(int id, const std::string& text) override;
    std::string item_text(int id, std::size_t max_units) const override;
    void check_button(int id, bool checked) override;
    bool is_checked(int id) const override;
    void add_string(int id, const std::string& text) override;
    void reset_content(int id) override;
    void set_cur_sel(int id, int index) override;
    int cur_sel(int id) const override;
    void enable_item(int id, bool enabled) override;
    void set_focus(int id) override;
    void select_all_text(int id) override;
    void set_cue_banner(int id, const std::string& text) override;
    void set_note(int id, const std::string& text) override;
    void set_item_font(int id, double scale, int weight) override;
    void set_item_colour(int id, std::uint32_t rgb) override;
    bool create_tooltips(int max_width) override;
    bool add_tooltip(int id, const std::string& text) override;
    void set_user_data(void* data) override { user_data_ = data; }
    void* user_data() const override { return user_data_; }
    void end_dialog(std::intptr_t result) override;
    void destroy() override;
    void bring_to_front() override { to_front_ = true; }

    bool send(std::uint32_t message, WPARAM wparam, LPARAM lparam);

  private:
    Control* find(int id);
    DialogLayout layout_;
    DialogProc proc_;
    bool modal_;
    std::map<int, Control> controls_;
    int focus_ = 0;
    bool ended_ = false;
    std::intptr_t result_ = 0;
    bool destroyed_ = false;
    bool to_front_ = false;
    void* user_data_ = nullptr;
    int tooltip_width_ = 0;
};

class HeadlessDialogHost : public DialogHost {
  public:
    using Script = std::function<void(HeadlessDialog&)>;
    // The next modal dialog runs SCRIPT after its WM_INITDIALOG.
    void script(Script script) { scripts_.push_back(std::move(script)); }
    std::size_t scripts_left() const { return scripts_.size(); }
    // Titles of the dialogs opened, in order (modal and modeless).
    const std::vector<std::string>& opened() const { return opened_; }
    // The modeless dialogs still alive, oldest first.
    std::vector<HeadlessDialog*> modeless() const;
    // The last modal dialog run (kept for reading after it ended).
    HeadlessDialog* last_modal() const { return last_modal_.get(); }

    std::intptr_t dialog_box(WindowId owner, const std::vector<std::uint16_t>& words, DialogProc proc,
                             LPARAM param) override;
    DialogHandle* create_dialog(WindowId owner, const std::vector<std::uint16_t>& words, DialogProc proc,
                                LPARAM param) override;
    bool is_dialog(const DialogHandle* dialog) const override;

  private:
    std::deque<Script> scripts_;
    std::vector<std::string> opened_;
    std::vector<std::unique_ptr<HeadlessDialog>> modeless_;
    std::unique_ptr<HeadlessDialog> last_modal_;
};

}  // namespace zelkor::gui
