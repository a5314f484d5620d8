// The text prompt, the Stairs prompt and the shell's dialog host.
#include "app/dialogs/dialogs.h"

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "core/foundation/utf8.h"

namespace zelkor {
namespace {

// Runs modal prompts from templates built in memory, through one host held in a function-local
// static. A prompt function fills a word buffer, points a stack record at its local copies and
// passes the record's address as the LPARAM of dialog_box. On WM_INITDIALOG the procedure parks
// that address as the dialog's user data and fills the controls; on IDOK it writes the control
// values back through the record's pointers and ends the dialog. The numeric control ids link a
// template to its procedure, so both must change together.
std::unique_ptr<gui::DialogHost>& host_slot() {
    static std::unique_ptr<gui::DialogHost> host;
    return host;
}

// The exchange record of the text prompt.
struct TextPromptState {
    // Both pointers are borrowed from prompt_text, whose locals and arguments outlive the modal
    // dialog_box call.
    std::string* value = nullptr;
    const std::string* prompt = nullptr;
};

bool prompt_text_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam) {
    if (message == gui::WM_INITDIALOG) {
        auto* state = reinterpret_cast<TextPromptState*>(lparam);
        dialog.set_user_data(state);
        dialog.set_item_text(100, *state->prompt);
        dialog.set_item_text(101, *state->value);
        dialog.select_all_text(101);
        dialog.set_focus(101);
        // False, as in Win32, says the procedure has set the focus itself; true would let the
        // default focus replace the edit chosen here.
        return false;
    }
    if (message != gui::WM_COMMAND) return false;
    auto* state = static_cast<TextPromptState*>(dialog.user_data());
    const int id = gui::command_id(wparam);
    // The null test keeps an OK without a stored record from writing through a null pointer;
    // Cancel needs no record and skips the test.
    if (id == gui::IDOK && state) {
        *state->value = dialog.item_text(101, 255);
        dialog.end_dialog(gui::IDOK);
        return true;
    }
    if (id == gui::IDCANCEL) {
        dialog.end_dialog(gui::IDCANCEL);
        return true;
    }
    return false;
}

struct StairsPromptState {
    std::string* rise = nullptr;
    std::string* width = nullptr;
    std::int32_t* direction = nullptr;
    const std::string* header = nullptr;
};

// The position in this table is the direction value itself, since the procedure stores the list
// selection unchanged; reordering the texts would change what a stored direction means.
const char* const kStairDirections[4] = {"+X (red axis)", "+Y (green axis)", "-X", "-Y"};

bool stairs_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam) {
    if (message == gui::WM_INITDIALOG) {
        auto* state = reinterpret_cast<StairsPromptState*>(lparam);
        dialog.set_user_data(state);
        dialog.set_item_text(100, *state->header);
        dialog.set_item_text(101, *state->rise);
        dialog.set_item_text(102, *state->width);
        for (const char* d : kStairDirections) dialog.add_string(103, d);
        // The mask keeps the low two bits so that the selection fits the four entries: 3 stays 3,
        // 4 becomes 0 and -1 becomes 3.
        dialog.set_cur_sel(103, *state->direction & 3);
        dialog.select_all_text(101);
        dialog.set_focus(101);
        return false;
    }
    if (message != gui::WM_COMMAND) return false;
    auto* state = static_cast<StairsPromptState*>(dialog.user_data());
    const int id = gui::command_id(wparam);
    if (id == gui::IDOK && state) {
        *state->rise = dialog.item_text(101, 127);
        *state->width = dialog.item_text(102, 127);
        // A negative selection means no entry is chosen and falls back to direction 0, +X.
        const int sel = dialog.cur_sel(103);
        *state->direction = sel < 0 ? 0 : sel;
        dialog.end_dialog(gui::IDOK);
        return true;
    }
    if (id == gui::IDCANCEL) {
        dialog.end_dialog(gui::IDCANCEL);
        return true;
    }
    return false;
}

}  // namespace

// The returned reference lasts until set_dialog_host replaces the host, so the prompts fetch it
// anew for each dialog instead of keeping it.
gui::DialogHost& dialog_host() {
    auto& slot = host_slot();
    if (!slot) slot = gui::make_dialog_host(backend());
    return *slot;
}

// Ownership goes both ways: the caller gives up HOST and becomes the owner of the one returned,
// which is null if none had been made. The old host is moved out first, because assigning straight
// to the slot would destroy it.
std::unique_ptr<gui::DialogHost> set_dialog_host(std::unique_ptr<gui::DialogHost> host) {
    std::unique_ptr<gui::DialogHost> previous = std::move(host_slot());
    host_slot() = std::move(host);
    return previous;
}

bool dialog_item_uint(const gui::DialogHandle& dialog, int id, std::uint32_t& value) {
    const std::string text = dialog.item_text(id, 63);
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        // Signs, spaces and decimal marks fail here as well, so "+5" and "5 " give no value.
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit holds v within 32 bits before the next multiplication, so the
        // 64-bit sum cannot overflow: 4294967295 passes, 4294967296 is refused at its last digit.
        if (v > 0xFFFFFFFFull) return false;
    }
    // VALUE is written only here, so the caller's number survives a refused text.
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool prompt_text(const std::string& caption, const std::string& prompt, std::string& value,
                 const std::string& ok_label) {
    std::vector<std::uint16_t> words;
    // The 4 is the item count stored in the header and must equal the number of add_dialog_item
    // calls that follow.
    gui::append_dialog_header(words, gui::kModalDialogStyle, 0, 4, 220, 64, utf8_to_utf16(caption), 9, u"Segoe UI");
    gui::add_dialog_item(words, gui::kLabelStyle, 7, 7, 206, 10, 100, gui::DialogClass::Static, u"");
    gui::add_dialog_item(words, gui::kEditStyle, 7, 20, 206, 13, 101, gui::DialogClass::Edit, u"");
    gui::add_dialog_item(words, gui::kDefaultButtonStyle, 109, 42, 50, 14, gui::IDOK, gui::DialogClass::Button,
                         utf8_to_utf16(ok_label));
    gui::add_dialog_item(words, gui::kButtonStyle, 163, 42, 50, 14, gui::IDCANCEL, gui::DialogClass::Button,
                         u"Cancel");
    std::string working = value;
    TextPromptState state{&working, &prompt};
    const std::intptr_t r = dialog_host().dialog_box(app().main_window, words, prompt_text_dialog_proc,
                                                     reinterpret_cast<gui::LPARAM>(&state));
    if (r != gui::IDOK) return false;
    value = std::move(working);
    return true;
}

bool prompt_stairs(const std::string& header, std::string& rise, std::string& width, std::int32_t& direction) {
    std::vector<std::uint16_t> words;
    gui::append_dialog_header(words, gui::kModalDialogStyle, 0, 9, 220, 104, u"Stairs", 9, u"Segoe UI");
    using gui::DialogClass;
    gui::add_dialog_item(words, gui::kLabelStyle, 7, 7, 206, 10, 100, DialogClass::Static, u"");
    gui::add_dialog_item(words, gui::kLabelStyle, 7, 24, 90, 10, 110, DialogClass::Static, u"Floor-to-floor rise:");
    gui::add_dialog_item(words, gui::kEditStyle, 100, 22, 113, 13, 101, DialogClass::Edit, u"");
    gui::add_dialog_item(words, gui::kLabelStyle, 7, 42, 90, 10, 111, DialogClass::Static, u"Clear width:");
    gui::add_dialog_item(words, gui::kEditStyle, 100, 40, 113, 13, 102, DialogClass::Edit, u"");
    gui::add_dialog_item(words, gui::kLabelStyle, 7, 60, 90, 10, 112, DialogClass::Static, u"Climbs towards:");
    // The height of 80 covers the dropped-down list as well as the closed box, as Win32 combo
    // boxes define it.
    gui::add_dialog_item(words, gui::kDropDownListStyle, 100, 58, 113, 80, 103, DialogClass::ComboBox, u"");
    gui::add_dialog_item(words, gui::kDefaultButtonStyle, 109, 82, 50, 14, gui::IDOK, DialogClass::Button, u"Place");
    gui::add_dialog_item(words, gui::kButtonStyle, 163, 82, 50, 14, gui::IDCANCEL, DialogClass::Button, u"Cancel");
    std::string w_rise = rise, w_width = width;
    std::int32_t w_direction = direction;
    StairsPromptState state{&w_rise, &w_width, &w_direction, &header};
    const std::intptr_t r = dialog_host().dialog_box(app().main_window, words, stairs_dialog_proc,
                                                     reinterpret_cast<gui::LPARAM>(&state));
    if (r != gui::IDOK) return false;
    rise = std::move(w_rise);
    width = std::move(w_width);
    direction = w_direction;
    return true;
}

}  // namespace zelkor
