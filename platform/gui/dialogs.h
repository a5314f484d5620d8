// Dialogs from in-memory templates: a host turns template words into a dialog
// and runs a dialog procedure over it (WM_INITDIALOG, then WM_COMMAND with the
// control id in the low word and the notification in the high word). The dialog
// calls a procedure makes are operations of one dialog handle. Esc and the close
// box send IDCANCEL, Enter the default button. The GTK host renders GtkDialogs;
// the headless host runs procedures against a scripted control store.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/backend.h"
#include "platform/gui/dialog_template.h"

namespace zelkor::gui {

class DialogHandle {
  public:
    virtual ~DialogHandle() = default;
    // SetDlgItemText / GetDlgItemText: the text of a control; at most MAX_UNITS
    // UTF-16 units come back (a surrogate pair is never split).
    virtual void set_item_text(int id, const std::string& text) = 0;
    virtual std::string item_text(int id, std::size_t max_units) const = 0;
    // CheckDlgButton / IsDlgButtonChecked.
    virtual void check_button(int id, bool checked) = 0;
    virtual bool is_checked(int id) const = 0;
    // CheckRadioButton: checks ID and clears every other button of [FIRST, LAST].
    virtual void check_radio_button(int first, int last, int id) {
        for (int i = first; i <= last; ++i) check_button(i, i == id);
    }
    // The dialog's tooltip window, its tips at most MAX_WIDTH pixels wide; false when it
    // cannot be made (the dialog then works without tooltips).
    virtual bool create_tooltips(int max_width) = 0;
    // TTM_ADDTOOL for control ID (its own window as the tool, subclassed): TEXT shows over it.
    // False when the dialog has no such control or no tooltip window.
    virtual bool add_tooltip(int id, const std::string& text) = 0;
    // List and combo box: add an entry, empty the list, select (-1 none), read the selection.
    virtual void add_string(int id, const std::string& text) = 0;
    virtual void reset_content(int id) = 0;
    virtual void set_cur_sel(int id, int index) = 0;
    virtual int cur_sel(int id) const = 0;
    virtual void enable_item(int id, bool enabled) = 0;
    virtual void set_focus(int id) = 0;
    // EM_SETSEL 0, -1: the whole text of an edit selected.
    virtual void select_all_text(int id) = 0;
    // EM_SETCUEBANNER (shown also while focused): the placeholder of an edit.
    virtual void set_cue_banner(int id, const std::string& text) = 0;
    // BCM_SETNOTE: the second line of a command link.
    virtual void set_note(int id, const std::string& text) = 0;
    // WM_SETFONT with a font derived from the dialog font: SCALE times its size at WEIGHT.
    virtual void set_item_font(int id, double scale, int weight) = 0;
    // The text colour of a label (0xRRGGBB), as WM_CTLCOLORSTATIC answers it.
    virtual void set_item_colour(int id, std::uint32_t rgb) = 0;
    // GWLP_USERDATA.
    virtual void set_user_data(void* data) = 0;
    virtual void* user_data() const = 0;
    // EndDialog (modal); a modeless dialog is destroyed with destroy().
    virtual void end_dialog(std::intptr_t result) = 0;
    virtual void destroy() = 0;
    virtual void bring_to_front() = 0;
};

// Returns TRUE (true) for a handled message. LPARAM of WM_INITDIALOG is the
// creation parameter.
using DialogProc = std::function<bool(DialogHandle&, std::uint32_t, WPARAM, LPARAM)>;

inline WPARAM command_wparam(int id, std::uint16_t code) {
    return (static_cast<WPARAM>(code) << 16) | (static_cast<WPARAM>(id) & 0xFFFF);
}
inline int command_id(WPARAM wparam) { return static_cast<int>(wparam & 0xFFFF); }
inline std::uint16_t command_code(WPARAM wparam) { return static_cast<std::uint16_t>((wparam >> 16) & 0xFFFF); }

class DialogHost {
  public:
    virtual ~DialogHost() = default;
    // DialogBoxIndirectParam: runs the dialog modally over OWNER; its EndDialog
    // result, or -1 when the dialog cannot be created.
    virtual std::intptr_t dialog_box(WindowId owner, const std::vector<std::uint16_t>& words, DialogProc proc,
                                     LPARAM param) = 0;
    // CreateDialogIndirectParam: a modeless dialog, alive until destroyed (the
    // host owns it); null when it cannot be created.
    virtual DialogHandle* create_dialog(WindowId owner, const std::vector<std::uint16_t>& words, DialogProc proc,
                                        LPARAM param) = 0;
    // IsWindow for a modeless dialog.
    virtual bool is_dialog(const DialogHandle* dialog) const = 0;
};

// The host for BACKEND: GtkDialogs on the GTK backend, otherwise one that
// cannot create dialogs (every dialog_box gives -1).
std::unique_ptr<DialogHost> make_dialog_host(Backend& backend);

// The GTK host (in gtk_dialogs.cpp); null without GTK.
std::unique_ptr<DialogHost> make_gtk_dialog_host(Backend& backend);

// A test's view of a GTK dialog once it is shown: keys go to the dialog as the
// toolkit would deliver them, and the controls can be read.
class GtkDialogProbe {
  public:
    virtual ~GtkDialogProbe() = default;
    virtual std::string title() const = 0;
    // Escape, Return, or a printable character typed into the focused control.
    virtual void send_key(const std::string& key) = 0;
    virtual std::string item_text(int id) const = 0;
    virtual bool item_text_all_selected(int id) const = 0;
    virtual bool item_has_focus(int id) const = 0;
    virtual bool item_enabled(int id) const = 0;
    virtual int item_count(int id) const = 0;
    virtual void click(int id) = 0;
    virtual void close_box() = 0;
    // The size of the dialog's client area in pixels.
    virtual Rect client_size() const = 0;
};
// Called on the UI thread once after each GTK dialog is shown (tests only).
void set_gtk_dialog_observer(std::function<void(GtkDialogProbe&)> observer);

}  // namespace zelkor::gui
