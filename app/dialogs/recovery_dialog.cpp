// The recovery question's template and procedure.
#include "app/dialogs/recovery_dialog.h"

#include "app/dialogs/dialogs.h"
#include "core/foundation/utf8.h"

namespace zelkor {
namespace {

// Asks whether to recover after an unexpected exit and turns the dialog's result into a
// RecoveryAnswer. The template gives its buttons the ids 100 and 101, the procedure ends the
// dialog with the id it received, and recovery_prompt_dialog maps that number to the answer.
bool recovery_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM) {
    if (message == gui::WM_INITDIALOG) {
        dialog.set_item_font(110, 1.25, 600);
        dialog.set_focus(100);
        // False keeps the focus set on "Open"; true would hand it to the default handling.
        return false;
    }
    if (message != gui::WM_COMMAND) return false;
    const int id = gui::command_id(wparam);
    if (id == 100 || id == 101 || id == gui::IDCANCEL) {
        dialog.end_dialog(id);
        return true;
    }
    return false;
}

}  // namespace

RecoveryAnswer recovery_prompt_dialog(gui::WindowId window, const std::string& question) {
    std::vector<std::uint16_t> words;
    gui::append_dialog_header(words, gui::kModalDialogStyle, 0, 4, 260, 110, u"Zelkor", 9, u"Segoe UI");
    using gui::DialogClass;
    gui::add_dialog_item(words, gui::SS_NOPREFIX, 10, 8, 240, 14, 110, DialogClass::Static,
                         u"Zelkor closed unexpectedly.");
    // SS_NOPREFIX shows an ampersand in the question as it is, for instance in a file name.
    gui::add_dialog_item(words, gui::SS_NOPREFIX, 10, 26, 240, 56, 111, DialogClass::Static, utf8_to_utf16(question));
    gui::add_dialog_item(words, gui::kDefaultButtonStyle, 146, 88, 50, 14, 100, DialogClass::Button, u"Open");
    gui::add_dialog_item(words, gui::kButtonStyle, 200, 88, 50, 14, 101, DialogClass::Button, u"Discard");
    // No exchange record is needed, as the result alone carries the answer.
    const std::intptr_t r = dialog_host().dialog_box(window, words, recovery_dialog_proc, 0);
    if (r == 100) return RecoveryAnswer::Open;
    if (r == 101) return RecoveryAnswer::Discard;
    return RecoveryAnswer::Cancel;
}

}  // namespace zelkor
