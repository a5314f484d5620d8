// The Welcome window: template, procedure and carrying out the choice.
#include "app/dialogs/welcome_window.h"

#include <sys/stat.h>

#include "app/app_state.h"
#include "app/dialogs/dialogs.h"
#include "app/document/document_files.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/document/run_command.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "core/foundation/utf8.h"

namespace zelkor {

// The order is tied to the control ids: entry i supplies the title and note of button 210 + i, and
// the procedure turns the pressed id back into an index by subtracting 210.
const WelcomeTemplate kWelcomeTemplates[3] = {
    {"Simple – Meters", "Lengths in meters. Site plans, massing and quick studies.", kUnitMetres},
    {"Simple – Millimeters", "Lengths in millimeters. Furniture, joinery and details.", kUnitMillimetres},
    {"Architectural – Millimeters", "Millimeters, for townhouse and villa plans, sections and elevations.",
     kUnitMillimetres},
};

// Splits at the last slash of either kind, so "/home/a/plan.zelk" is cut at index 7 and becomes
// "plan.zelk   —  /home/a". A path without a slash comes back unchanged.
std::string welcome_recent_entry(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return path;
    const std::string name = path.substr(cut + 1);
    const std::string folder = path.substr(0, cut);
    // A file directly under the root, such as "/plan.zelk", is cut at index 0 and has no folder
    // text to show.
    if (folder.empty()) return name;
    return name + "   —  " + folder;
}

// The check box has to be read while the dialog still exists, and every way out of the procedure
// passes here, so the switch is kept even when no model was chosen. The result is IDOK for Close
// as well; the caller tells the cases apart by state.choice.
void end_welcome_dialog(gui::DialogHandle& dialog, WelcomeState& state) {
    state.dont_show = dialog.is_checked(230);
    dialog.end_dialog(gui::IDOK);
}

// The state arrives once, in the LPARAM of WM_INITDIALOG, and is kept as the dialog's user data
// for the commands that follow. Ids: 200 the title, 210 to 212 the templates, 220 the recent list,
// 221 and 222 the two open buttons, 230 the check box.
bool welcome_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam) {
    if (message == gui::WM_INITDIALOG) {
        auto* st = reinterpret_cast<WelcomeState*>(lparam);
        dialog.set_user_data(st);
        dialog.set_item_font(200, 1.5, 600);
        for (int i = 0; i < 3; ++i) dialog.set_note(210 + i, kWelcomeTemplates[i].note);
        for (const std::string& p : st->recent_paths) dialog.add_string(220, welcome_recent_entry(p));
        // The placeholder row stands for no path, so the list is disabled with it, and Open below
        // as well. Otherwise row 0 is selected, so Open works without a click in the list.
        if (st->recent_paths.empty()) {
            dialog.add_string(220, "(no recent files)");
            dialog.enable_item(220, false);
        } else {
            dialog.set_cur_sel(220, 0);
        }
        dialog.enable_item(221, !st->recent_paths.empty());
        dialog.check_button(230, st->dont_show);
        dialog.set_focus(210);
        // By the Win32 dialog convention, false says that the procedure has placed the focus
        // itself; true would let the dialog choose the control.
        return false;
    }
    if (message != gui::WM_COMMAND) return false;
    auto* st = static_cast<WelcomeState*>(dialog.user_data());
    // A command can come before WM_INITDIALOG has stored the state; there is nothing to write a
    // choice into then.
    if (!st) return false;
    const int id = gui::command_id(wparam);
    const std::uint16_t code = gui::command_code(wparam);
    if (id >= 210 && id <= 212) {
        st->choice = 0;
        st->template_index = id - 210;
        end_welcome_dialog(dialog, *st);
        return true;
    }
    // A double click in the list equals Open. The list's other notifications, such as a changed
    // selection, fall through and are reported as not handled.
    if (id == 221 || (id == 220 && code == gui::LBN_DBLCLK)) {
        const int sel = dialog.cur_sel(220);
        // Without a valid row the command counts as handled and the window stays open. The test
        // against the size also covers the placeholder: row 0 with no paths is out of range.
        if (sel < 0 || sel >= static_cast<int>(st->recent_paths.size())) return true;
        st->choice = 1;
        st->path = st->recent_paths[static_cast<std::size_t>(sel)];
        end_welcome_dialog(dialog, *st);
        return true;
    }
    if (id == 222) {
        st->choice = 2;
        end_welcome_dialog(dialog, *st);
        return true;
    }
    if (id == gui::IDCANCEL) {
        // Closing chooses nothing: the open model keeps its unit.
        st->choice = 3;
        end_welcome_dialog(dialog, *st);
        return true;
    }
    return false;
}

void show_welcome_window(gui::WindowId window) {
    AppState& s = app();
    WelcomeState st;
    // The setting says "show" and the check box says "don't show", so the value is inverted here
    // and again when it is stored.
    st.dont_show = !show_welcome;
    // The dialog gets its own list, because its row numbers index recent_paths directly. Paths
    // that stat cannot reach at this moment are left out of it, while the stored recent list stays
    // as it is.
    for (const std::string& p : recent_files()) {
        struct stat info {};
        if (!p.empty() && ::stat(p.c_str(), &info) == 0) st.recent_paths.push_back(p);
    }

    std::vector<std::uint16_t> words;
    gui::append_dialog_header(words, gui::kModalDialogStyle, 0, 12, 340, 202, u"Welcome to Zelkor", 9, u"Segoe UI");
    using gui::DialogClass;
    const std::uint16_t none = gui::kUnaddressedId;
    gui::add_dialog_item(words, gui::kLabelStyle, 12, 8, 316, 16, 200, DialogClass::Static, u"Welcome to Zelkor");
    gui::add_dialog_item(words, gui::kLabelStyle, 12, 26, 316, 10, none, DialogClass::Static,
                         u"Choose a template to start a new model, or open one you have already made.");
    gui::add_dialog_item(words, gui::kLabelStyle, 12, 44, 160, 10, none, DialogClass::Static, u"Templates");
    // The first template is the default button and also receives the focus at start, so Enter
    // alone chooses it.
    gui::add_dialog_item(words, gui::WS_TABSTOP | gui::BS_DEFCOMMANDLINK, 10, 56, 164, 36, 210, DialogClass::Button,
                         utf8_to_utf16(kWelcomeTemplates[0].title));
    gui::add_dialog_item(words, gui::WS_TABSTOP | gui::BS_COMMANDLINK, 10, 94, 164, 36, 211, DialogClass::Button,
                         utf8_to_utf16(kWelcomeTemplates[1].title));
    gui::add_dialog_item(words, gui::WS_TABSTOP | gui::BS_COMMANDLINK, 10, 132, 164, 36, 212, DialogClass::Button,
                         utf8_to_utf16(kWelcomeTemplates[2].title));
    gui::add_dialog_item(words, gui::kLabelStyle, 184, 44, 144, 10, none, DialogClass::Static, u"Recent files");
    gui::add_dialog_item(words,
                         gui::WS_VSCROLL | gui::WS_BORDER | gui::WS_TABSTOP | gui::LBS_NOINTEGRALHEIGHT |
                             gui::LBS_NOTIFY,
                         184, 56, 146, 92, 220, DialogClass::ListBox, u"");
    gui::add_dialog_item(words, gui::kButtonStyle, 184, 152, 56, 14, 221, DialogClass::Button, u"&Open");
    gui::add_dialog_item(words, gui::kButtonStyle, 244, 152, 86, 14, 222, DialogClass::Button, u"Open a &file…");
    gui::add_dialog_item(words, gui::kCheckBoxStyle, 12, 180, 160, 12, 230, DialogClass::Button,
                         u"&Don't show at startup");
    gui::add_dialog_item(words, gui::kButtonStyle, 278, 178, 50, 14, gui::IDCANCEL, DialogClass::Button, u"Close");

    // The procedure ends the dialog with IDOK only, so another result means that it did not run to
    // a choice, and neither the switch nor the choice is used.
    if (dialog_host().dialog_box(window, words, welcome_dialog_proc, reinterpret_cast<gui::LPARAM>(&st)) != gui::IDOK)
        return;
    // The two flags have opposite senses, so equal values mean a change: show_welcome true with
    // the box ticked gives true == true, and the setting becomes false. This comes before the
    // question about unsaved changes, so backing out there does not lose the switch.
    if (show_welcome == st.dont_show) {
        show_welcome = !st.dont_show;
        save_settings_if_changed();
    }
    // Each choice replaces the model on screen, so unsaved changes are asked about first.
    if (st.choice <= 2 && !confirm_save_changes(window)) return;
    if (st.choice == 0) {
        // A template starts a new model, with the new model's materials, styles and tools,
        // in the template's unit.
        const LengthUnit before = s.document.length_unit;
        do_new_document();
        s.document.length_unit = before;
        const LengthUnit unit = kWelcomeTemplates[st.template_index].unit;
        if (s.document.length_unit != unit) {
            s.document.length_unit = unit;
            mark_document_modified();
        }
        // The running tool holds its own unit, and its prompt is fetched again after the change so
        // that the status line follows it.
        if (s.active_tool) {
            s.active_tool->unit = unit;
            s.status_text = s.active_tool->prompt();
        } else {
            s.status_text.clear();
        }
        s.scene_dirty = true;
    } else if (st.choice == 1) {
        open_or_import_file(window, st.path);
    } else if (st.choice == 2) {
        std::string path;
        // When the dialog returns false, no file is opened and only the repaint below follows.
        if (show_open_dialog(window, "Open", kDialogModels, path)) open_or_import_file(window, path);
    }
    backend().invalidate(window);
}

}  // namespace zelkor
