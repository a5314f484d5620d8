// The word layout of in-memory dialog templates: writing and reading.
#include "platform/gui/dialog_template.h"

#include "core/foundation/utf16_text.h"
#include "core/foundation/utf8.h"

namespace zelkor::gui {
namespace {

// Writes a dialog description as a flat vector of 16-bit words and reads the same layout back into
// a DialogLayout. The free builders append in a fixed order, the header first and then one item
// after another; DialogTemplate owns such a vector and keeps the item count in its header in step
// with the items added. Reading goes through a cursor that remembers a read past the end, so the
// parser can run straight through a short template and judge it at a few set points. Writer and
// parser have to agree on the field order and on the even-word start of each item.
void put32(std::vector<std::uint16_t>& w, std::uint32_t v) {
    w.push_back(static_cast<std::uint16_t>(v & 0xFFFF));
    w.push_back(static_cast<std::uint16_t>(v >> 16));
}

void put16(std::vector<std::uint16_t>& w, std::int16_t v) { w.push_back(static_cast<std::uint16_t>(v)); }

// Once a read has run off the end, ok stays false and later reads give 0, so the parser needs no
// check after each field.
struct Reader {
    const std::vector<std::uint16_t>& w;
    std::size_t at = 0;
    bool ok = true;
    std::uint16_t word() {
        if (at >= w.size()) {
            ok = false;
            return 0;
        }
        return w[at++];
    }
    std::uint32_t dword() {
        const std::uint32_t lo = word();
        return lo | (static_cast<std::uint32_t>(word()) << 16);
    }
    std::string text() {
        std::u16string s;
        for (;;) {
            const std::uint16_t c = word();
            // A zero word ends the text and so does the end of the data; testing ok as well keeps
            // a missing terminator from looping forever.
            if (!ok || c == 0) break;
            s.push_back(static_cast<char16_t>(c));
        }
        return utf16_to_utf8(s);
    }
};

}  // namespace

std::string limit_utf16_units(std::string_view text, std::size_t max_units) {
    std::u16string t = utf8_to_utf16(text);
    if (t.size() <= max_units) return utf16_to_utf8(t);
    t.resize(max_units);
    // A cut through a pair leaves a lone high surrogate, which is dropped: the four units a, b,
    // D83D, DE00 limited to 3 become "ab", two units.
    if (!t.empty() && t.back() >= 0xD800 && t.back() <= 0xDBFF) t.pop_back();
    return utf16_to_utf8(t);
}

void append_text(std::vector<std::uint16_t>& words, std::u16string_view text) {
    for (char16_t c : text) words.push_back(static_cast<std::uint16_t>(c));
    words.push_back(0);
}

void append_dialog_header(std::vector<std::uint16_t>& words, std::uint32_t style, std::uint32_t ex_style,
                          std::uint16_t item_count, std::int16_t cx, std::int16_t cy, std::u16string_view title,
                          std::uint16_t point_size, std::u16string_view typeface) {
    put32(words, style);
    put32(words, ex_style);
    words.push_back(item_count);
    put16(words, 0);
    put16(words, 0);
    put16(words, cx);
    put16(words, cy);
    words.push_back(0);  // no menu
    words.push_back(0);  // the system dialog class
    append_text(words, title);
    words.push_back(point_size);
    append_text(words, typeface);
}

void add_dialog_item(std::vector<std::uint16_t>& words, std::uint32_t style, std::int16_t x, std::int16_t y,
                     std::int16_t cx, std::int16_t cy, std::uint16_t id, DialogClass cls, std::u16string_view text) {
    if (words.size() % 2 != 0) words.push_back(0);
    put32(words, style | WS_CHILD | WS_VISIBLE);
    put32(words, 0);
    put16(words, x);
    put16(words, y);
    put16(words, cx);
    put16(words, cy);
    words.push_back(id);
    words.push_back(0xFFFF);
    words.push_back(static_cast<std::uint16_t>(cls));
    append_text(words, text);
    words.push_back(0);  // no creation data
}

DialogTemplate::DialogTemplate(std::u16string_view title, std::int16_t cx, std::int16_t cy) {
    append_dialog_header(words_, kModalDialogStyle, 0, 0, cx, cy, title, 9, u"Segoe UI");
    count_at_ = 4;  // style (2 words) and extended style (2 words) come first
}

void DialogTemplate::add_counted_dialog_item(std::uint32_t style, std::int16_t x, std::int16_t y, std::int16_t cx,
                                             std::int16_t cy, std::uint16_t id, DialogClass cls,
                                             std::u16string_view text) {
    add_dialog_item(words_, style, x, y, cx, cy, id, cls, text);
    ++words_[count_at_];
}

void DialogTemplate::push_dword(std::uint32_t value) { put32(words_, value); }

// The height follows the count word, x and y, and the width.
void DialogTemplate::set_cy(std::int16_t cy) { words_[count_at_ + 4] = static_cast<std::uint16_t>(cy); }

bool parse_dialog_template(const std::vector<std::uint16_t>& words, DialogLayout& out, std::string* error) {
    Reader r{words};
    DialogLayout l;
    l.style = r.dword();
    l.ex_style = r.dword();
    const std::uint16_t count = r.word();
    r.word();
    r.word();
    l.cx = static_cast<std::int16_t>(r.word());
    l.cy = static_cast<std::int16_t>(r.word());
    const std::uint16_t menu = r.word();
    const std::uint16_t cls = r.word();
    // With ok already false the words are not the template's own, so that case is left to the
    // cut-short error at the end.
    if (r.ok && (menu != 0 || cls != 0)) {
        if (error) *error = "The dialog template names a menu or a window class.";
        return false;
    }
    l.title = r.text();
    if (l.style & DS_SETFONT) {
        l.point_size = r.word();
        l.typeface = r.text();
    }
    for (std::uint16_t i = 0; i < count && r.ok; ++i) {
        // Mirrors the padding word of add_dialog_item: an item due at word 31 starts at word 32.
        if (r.at % 2 != 0) r.word();
        DialogItemLayout item;
        item.style = r.dword();
        r.dword();
        item.x = static_cast<std::int16_t>(r.word());
        item.y = static_cast<std::int16_t>(r.word());
        item.cx = static_cast<std::int16_t>(r.word());
        item.cy = static_cast<std::int16_t>(r.word());
        item.id = r.word();
        const std::uint16_t marker = r.word();
        const std::uint16_t atom = r.word();
        // 0x84 lies inside the range but has no DialogClass value, so the cast below would have no
        // name for it.
        if (r.ok && (marker != 0xFFFF || (atom < 0x80 || atom > 0x85 || atom == 0x84))) {
            if (error) *error = "The dialog template names an unknown control class.";
            return false;
        }
        item.cls = static_cast<DialogClass>(atom);
        item.text = r.text();
        const std::uint16_t extra = r.word();
        r.at += extra / 2;  // creation data is skipped
        l.items.push_back(std::move(item));
    }
    // Skipping creation data moves the cursor without a read, so ok can still be true with the
    // position past the end; the second test catches that.
    if (!r.ok || r.at > words.size()) {
        if (error) *error = "The dialog template is cut short.";
        return false;
    }
    // Assigned on success alone; a failed parse leaves the caller's layout as it was.
    out = std::move(l);
    return true;
}

}  // namespace zelkor::gui
