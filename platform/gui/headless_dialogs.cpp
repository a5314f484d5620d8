// The headless dialog host: template controls in memory, procedures run as written.
#include "platform/gui/headless_dialogs.h"

#include <algorithm>

#include "core/foundation/utf16_text.h"
#include "core/foundation/utf8.h"

namespace zelkor::gui {

// Controls are keyed by id, so when two template items share an id the later one replaces the
// earlier in controls_, though both stay in layout_. Walks that need template order, such as those
// in click and press_enter, go over layout_ instead.
HeadlessDialog::HeadlessDialog(DialogLayout layout, DialogProc proc, bool modal)
    : layout_(std::move(layout)), proc_(std::move(proc)), modal_(modal) {
    for (const DialogItemLayout& item : layout_.items) {
        Control c;
        c.item = item;
        // Combo and list boxes keep their template text only in item; their content comes from
        // add_string.
        if (item.cls != DialogClass::ComboBox && item.cls != DialogClass::ListBox) c.text = utf8_to_utf16(item.text);
        controls_[item.id] = std::move(c);
    }
}

HeadlessDialog::Control* HeadlessDialog::find(int id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

// An unknown id yields one shared default Control, so is_checked and cur_sel need no null check of
// their own.
const HeadlessDialog::Control& HeadlessDialog::control(int id) const {
    static const Control none;
    auto it = controls_.find(id);
    return it == controls_.end() ? none : it->second;
}

// Once end_dialog has run, a modal dialog gets no further messages, while a modeless one goes on
// receiving them until destroy. The procedure runs synchronously, so its effects are visible when
// this returns.
bool HeadlessDialog::send(std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    if (destroyed_ || (modal_ && ended_)) return false;
    return proc_(*this, message, wparam, lparam);
}

void HeadlessDialog::type(int id, const std::string& text) {
    Control* c = find(id);
    if (!c || !c->enabled) return;
    std::u16string t = utf8_to_utf16(text);
    // A numeric field drops all but ASCII digits, so typing "a1b2" stores "12".
    if (c->item.style & ES_NUMBER) {
        t.erase(std::remove_if(t.begin(), t.end(), [](char16_t ch) { return ch < u'0' || ch > u'9'; }), t.end());
    }
    c->text = std::move(t);
    c->all_selected = false;
    // Sent after the text is stored, so a handler that calls item_text reads the new value.
    // set_item_text, by contrast, sends nothing.
    send(WM_COMMAND, command_wparam(id, EN_CHANGE), 0);
}

// A disabled control swallows the click, but an id without a control still sends its WM_COMMAND.
// Check and radio states change before the message, so the procedure sees the new state.
void HeadlessDialog::click(int id) {
    Control* c = find(id);
    if (c && !c->enabled) return;
    if (c && c->item.cls == DialogClass::Button && (c->item.style & 0xF) == BS_AUTOCHECKBOX) c->checked = !c->checked;
    if (c && c->item.cls == DialogClass::Button && (c->item.style & 0xF) == BS_AUTORADIOBUTTON) {
        // The radio buttons that follow one another from a WS_GROUP one form a group.
        std::vector<int> group;
        bool found = false;
        for (const DialogItemLayout& item : layout_.items) {
            const bool radio = item.cls == DialogClass::Button && (item.style & 0xF) == BS_AUTORADIOBUTTON;
            // With radios 10 (WS_GROUP), 11, 12 (WS_GROUP) and 13, a click on 11 collects 10 and
            // 11 and stops at 12. A click on 13 clears that first group at 12 and ends with 12 and
            // 13. An item that is not a radio also ends a run.
            if (!radio || (item.style & WS_GROUP)) {
                if (found) break;
                group.clear();
            }
            if (radio) group.push_back(item.id);
            found = found || (radio && item.id == id);
        }
        for (int member : group) find(member)->checked = member == id;
    }
    send(WM_COMMAND, command_wparam(id, BN_CLICKED), 0);
}

bool HeadlessDialog::create_tooltips(int max_width) {
    tooltip_width_ = max_width;
    return true;
}

// Fails until create_tooltips has set a nonzero width.
bool HeadlessDialog::add_tooltip(int id, const std::string& text) {
    Control* c = find(id);
    if (!c || tooltip_width_ == 0) return false;
    c->tooltip = text;
    return true;
}

void HeadlessDialog::choose(int id, int index) {
    Control* c = find(id);
    if (!c || !c->enabled || index < 0 || index >= static_cast<int>(c->entries.size())) return;
    c->selection = index;
    send(WM_COMMAND, command_wparam(id, CBN_SELCHANGE), 0);
}

// Unlike choose, an index out of range still sends the notification and leaves the selection as it
// was.
void HeadlessDialog::double_click(int id, int index) {
    Control* c = find(id);
    if (!c || !c->enabled) return;
    if (index >= 0 && index < static_cast<int>(c->entries.size())) c->selection = index;
    send(WM_COMMAND, command_wparam(id, LBN_DBLCLK), 0);
}

void HeadlessDialog::press_escape() { send(WM_COMMAND, command_wparam(IDCANCEL, BN_CLICKED), 0); }
void HeadlessDialog::close_box() { send(WM_COMMAND, command_wparam(IDCANCEL, BN_CLICKED), 0); }

// The first default button in template order gets the command; without one it goes to IDOK.
void HeadlessDialog::press_enter() {
    int id = IDOK;
    for (const DialogItemLayout& item : layout_.items) {
        const std::uint32_t kind = item.style & 0xF;
        if (item.cls == DialogClass::Button && (kind == BS_DEFPUSHBUTTON || kind == BS_DEFCOMMANDLINK)) {
            id = item.id;
            break;
        }
    }
    send(WM_COMMAND, command_wparam(id, BN_CLICKED), 0);
}

void HeadlessDialog::set_item_text(int id, const std::string& text) {
    if (Control* c = find(id)) c->text = utf8_to_utf16(text);
}

std::string HeadlessDialog::item_text(int id, std::size_t max_units) const {
    auto it = controls_.find(id);
    if (it == controls_.end()) return {};
    return limit_utf16_units(utf16_to_utf8(it->second.text), max_units);
}

void HeadlessDialog::check_button(int id, bool checked) {
    if (Control* c = find(id)) c->checked = checked;
}
bool HeadlessDialog::is_checked(int id) const { return control(id).checked; }
void HeadlessDialog::add_string(int id, const std::string& text) {
    if (Control* c = find(id)) c->entries.push_back(text);
}
void HeadlessDialog::reset_content(int id) {
    if (Control* c = find(id)) {
        c->entries.clear();
        // The selection is an index into entries, so it can't outlive them.
        c->selection = -1;
    }
}
void HeadlessDialog::set_cur_sel(int id, int index) {
    // With three entries, 2 is kept, while 3 or -1 clears the selection. No notification is sent,
    // unlike choose.
    if (Control* c = find(id)) c->selection = index >= 0 && index < static_cast<int>(c->entries.size()) ? index : -1;
}
int HeadlessDialog::cur_sel(int id) const { return control(id).selection; }
void HeadlessDialog::enable_item(int id, bool enabled) {
    if (Control* c = find(id)) c->enabled = enabled;
}
void HeadlessDialog::set_focus(int id) { focus_ = id; }
void HeadlessDialog::select_all_text(int id) {
    if (Control* c = find(id)) c->all_selected = true;
}
void HeadlessDialog::set_cue_banner(int id, const std::string& text) {
    if (Control* c = find(id)) c->cue = text;
}
void HeadlessDialog::set_note(int id, const std::string& text) {
    if (Control* c = find(id)) c->note = text;
}
void HeadlessDialog::set_item_font(int id, double scale, int weight) {
    if (Control* c = find(id)) {
        c->font_scale = scale;
        c->font_weight = weight;
    }
}
void HeadlessDialog::set_item_colour(int id, std::uint32_t rgb) {
    if (Control* c = find(id)) {
        c->colour = rgb;
        // The flag tells a colour explicitly set to 0 from no colour set.
        c->coloured = true;
    }
}
void HeadlessDialog::end_dialog(std::intptr_t result) {
    // The first result stands: end_dialog(1) followed by end_dialog(2) leaves 1.
    if (ended_) return;
    ended_ = true;
    result_ = result;
}
// Only marks the dialog. The host keeps the object, so a procedure may call this while it is still
// running.
void HeadlessDialog::destroy() { destroyed_ = true; }

std::intptr_t HeadlessDialogHost::dialog_box(WindowId, const std::vector<std::uint16_t>& words, DialogProc proc,
                                             LPARAM param) {
    DialogLayout layout;
    if (!parse_dialog_template(words, layout, nullptr)) return -1;
    // Recorded before the script check, so a dialog that no script answers is still listed, and
    // before layout is moved from.
    opened_.push_back(layout.title);
    if (scripts_.empty()) return -1;
    Script script = std::move(scripts_.front());
    scripts_.pop_front();
    // The member owns the dialog, which therefore outlives this call and lasts until the next
    // modal one replaces it.
    last_modal_ = std::make_unique<HeadlessDialog>(std::move(layout), std::move(proc), true);
    HeadlessDialog& d = *last_modal_;
    d.send(WM_INITDIALOG, 0, param);
    // The procedure may end the dialog during WM_INITDIALOG; its script is then used up without
    // running.
    if (!d.ended()) script(d);
    // A dialog the script left open is closed as with the close box.
    if (!d.ended()) d.close_box();
    // A procedure that ignores IDCANCEL leaves the dialog open even now, which gives -1, as a bad
    // template or an empty script list does.
    return d.ended() ? d.result() : -1;
}

DialogHandle* HeadlessDialogHost::create_dialog(WindowId, const std::vector<std::uint16_t>& words, DialogProc proc,
                                                LPARAM param) {
    DialogLayout layout;
    if (!parse_dialog_template(words, layout, nullptr)) return nullptr;
    opened_.push_back(layout.title);
    // Each dialog has its own allocation, so the returned pointer stays valid when modeless_
    // grows. No script is taken here; the caller drives the dialog through modeless().
    modeless_.push_back(std::make_unique<HeadlessDialog>(std::move(layout), std::move(proc), false));
    HeadlessDialog* d = modeless_.back().get();
    d->send(WM_INITDIALOG, 0, param);
    return d;
}

// The argument is only compared by address and never dereferenced, so null or an unknown pointer
// simply gives false.
bool HeadlessDialogHost::is_dialog(const DialogHandle* dialog) const {
    for (const auto& d : modeless_)
        if (d.get() == dialog && !d->destroyed()) return true;
    return false;
}

std::vector<HeadlessDialog*> HeadlessDialogHost::modeless() const {
    std::vector<HeadlessDialog*> out;
    for (const auto& d : modeless_)
        if (!d->destroyed()) out.push_back(d.get());
    return out;
}

}  // namespace zelkor::gui
