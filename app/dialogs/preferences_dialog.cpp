// The Preferences dialog: its template, its procedure and applying its record.
#include "app/dialogs/preferences_dialog.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/document/autosave.h"
#include "app/dialogs/dialogs.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "app/document/update_settings.h"

namespace zelkor {

// Lets the user edit a few program settings in a modal dialog, using a PreferencesState as the
// go-between. show_preferences copies the current values into the record and runs the dialog; the
// procedure fills the controls from it and, on OK, reads them back with range limits. Only then
// are the globals and the application state updated and saved, so Cancel changes nothing. The
// autosave folder travels one way, into a static text.
bool preferences_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam) {
    if (message == gui::WM_INITDIALOG) {
        auto* st = reinterpret_cast<PreferencesState*>(lparam);
        dialog.set_user_data(st);
        dialog.check_button(401, st->show_welcome);
        // SetDlgItemInt, unsigned.
        dialog.set_item_text(403, std::to_string(static_cast<std::uint32_t>(st->shape_segments)));
        dialog.set_item_text(404, std::to_string(static_cast<std::uint32_t>(st->arc_segments)));
        for (const char* entry : {"Off", "2 x", "3 x", "4 x"}) dialog.add_string(405, entry);
        // The list position is the factor less one: factor 3 selects position 2, "3 x". The clamp
        // keeps a stored factor outside 1 to 4 on an existing entry.
        dialog.set_cur_sel(405, std::clamp(st->ssaa, 1, 4) - 1);
        dialog.set_item_text(406, st->autosave_folder);
        return true;
    }
    if (message != gui::WM_COMMAND) return false;
    auto* st = static_cast<PreferencesState*>(dialog.user_data());
    // Without a record neither button is handled, since OK would write through a null pointer.
    if (!st) return false;
    const int id = gui::command_id(wparam);
    if (id == gui::IDOK) {
        st->show_welcome = dialog.is_checked(401);
        std::uint32_t v = 0;
        // Empty or non-numeric text keeps the earlier count instead of raising an error. Numbers
        // are pulled into range: 2 becomes 3, the fewest sides a closed shape can have, and 1000
        // becomes 256.
        if (dialog_item_uint(dialog, 403, v)) st->shape_segments = std::clamp(static_cast<std::int32_t>(v), 3, 256);
        // An arc is open and can do with 2 segments, hence the lower minimum.
        if (dialog_item_uint(dialog, 404, v)) st->arc_segments = std::clamp(static_cast<std::int32_t>(v), 2, 256);
        // Reverses the offset used when filling the list, so position 2 becomes factor 3 again.
        st->ssaa = dialog.cur_sel(405) + 1;
        dialog.end_dialog(gui::IDOK);
        return true;
    }
    if (id == gui::IDCANCEL) {
        dialog.end_dialog(gui::IDCANCEL);
        return true;
    }
    return false;
}

void show_preferences(gui::WindowId window) {
    AppState& s = app();
    PreferencesState st;
    st.show_welcome = show_welcome;
    st.shape_segments = s.shape_segments;
    st.arc_segments = s.arc_segments;
    st.ssaa = s.ssaa;
    st.autosave_folder = autosave_folder().string();

    using gui::DialogClass;
    const std::uint16_t none = gui::kUnaddressedId;
    // This template class is given no item count, so controls can be added or removed without a
    // number to keep in step.
    gui::DialogTemplate t(u"Preferences", 280, 170);
    t.add_counted_dialog_item(gui::kLabelStyle, 10, 8, 260, 10, none, DialogClass::Static, u"General");
    // The ampersand makes W the keyboard mnemonic and is not displayed.
    t.add_counted_dialog_item(gui::kCheckBoxStyle, 18, 22, 250, 12, 401, DialogClass::Button, u"Show the &Welcome window at startup");
    t.add_counted_dialog_item(gui::kLabelStyle, 18, 38, 250, 10, none, DialogClass::Static,
               u"Updates are installed automatically when a new version is out.");
    t.add_counted_dialog_item(gui::kLabelStyle, 10, 56, 260, 10, none, DialogClass::Static, u"Drawing");
    t.add_counted_dialog_item(gui::kLabelStyle, 18, 72, 120, 10, none, DialogClass::Static, u"Circle and polygon segments:");
    t.add_counted_dialog_item(gui::kNumberEditStyle, 150, 70, 40, 13, 403, DialogClass::Edit, u"");
    t.add_counted_dialog_item(gui::kLabelStyle, 18, 88, 120, 10, none, DialogClass::Static, u"Arc segments:");
    t.add_counted_dialog_item(gui::kNumberEditStyle, 150, 86, 40, 13, 404, DialogClass::Edit, u"");
    t.add_counted_dialog_item(gui::kLabelStyle, 18, 104, 120, 10, none, DialogClass::Static, u"Anti-aliasing for stills:");
    t.add_counted_dialog_item(gui::kDropDownListStyle, 150, 102, 50, 80, 405, DialogClass::ComboBox, u"");
    t.add_counted_dialog_item(gui::kLabelStyle, 10, 122, 260, 10, none, DialogClass::Static, u"Autosave folder:");
    // SS_NOPREFIX keeps an ampersand in the folder name visible, and SS_PATHELLIPSIS shortens a
    // path too long for the control.
    t.add_counted_dialog_item(gui::SS_PATHELLIPSIS | gui::SS_NOPREFIX, 18, 134, 252, 10, 406, DialogClass::Static, u"");
    t.add_counted_dialog_item(gui::kDefaultButtonStyle, 164, 150, 50, 14, gui::IDOK, DialogClass::Button, u"OK");
    t.add_counted_dialog_item(gui::kButtonStyle, 220, 150, 50, 14, gui::IDCANCEL, DialogClass::Button, u"Cancel");

    if (dialog_host().dialog_box(window, t.words(), preferences_dialog_proc, reinterpret_cast<gui::LPARAM>(&st)) !=
        gui::IDOK)
        return;
    show_welcome = st.show_welcome;
    s.shape_segments = st.shape_segments;
    s.arc_segments = st.arc_segments;
    // No selection answers 0: stored as the nearest factor the renderer takes.
    s.ssaa = std::clamp(st.ssaa, 1, 4);
    // Both save functions take no arguments, so the new values must already be in place when they
    // run.
    save_settings_if_changed();
    save_update_settings();
    s.status_text = "Preferences saved";
    backend().invalidate(window);
}

}  // namespace zelkor
