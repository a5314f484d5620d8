// In-memory dialog templates: the classic word layout (a header, then items on
// 4-byte boundaries, class atoms, UTF-16 texts) that every dialog of the shell
// is described in, the builders that write it and the reader that turns it back
// into a layout for a renderer. Cost: linear in the words.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor::gui {

// Dialog messages and notifications (classic values).
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr std::uint32_t WM_CTLCOLORSTATIC = 0x0138;
inline constexpr std::uint16_t BN_CLICKED = 0;
inline constexpr std::uint16_t EN_CHANGE = 0x0300;
inline constexpr std::uint16_t LBN_DBLCLK = 2;
inline constexpr std::uint16_t CBN_SELCHANGE = 1;

// Window, dialog and control styles used by the shell's templates.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t DS_SETFONT = 0x40;
inline constexpr std::uint32_t DS_MODALFRAME = 0x80;
inline constexpr std::uint32_t DS_CENTER = 0x0800;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x80;
inline constexpr std::uint32_t kModalDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;  // 0x80C808C0

inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3;
inline constexpr std::uint32_t BS_GROUPBOX = 0x7;
inline constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x9;
inline constexpr std::uint32_t BS_COMMANDLINK = 0xE;
inline constexpr std::uint32_t BS_DEFCOMMANDLINK = 0xF;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x80;
inline constexpr std::uint32_t ES_NUMBER = 0x2000;
inline constexpr std::uint32_t ES_MULTILINE = 0x4;
inline constexpr std::uint32_t ES_AUTOVSCROLL = 0x40;
inline constexpr std::uint32_t ES_READONLY = 0x800;
inline constexpr std::uint32_t SS_RIGHT = 0x2;
inline constexpr std::uint32_t SS_CENTER = 0x1;
inline constexpr std::uint32_t SS_NOPREFIX = 0x80;
inline constexpr std::uint32_t SS_SUNKEN = 0x1000;
inline constexpr std::uint32_t SS_PATHELLIPSIS = 0x8000;
inline constexpr std::uint32_t LBS_NOTIFY = 0x1;
inline constexpr std::uint32_t LBS_NOINTEGRALHEIGHT = 0x100;
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x3;

// The styles of the common controls (the forced WS_CHILD | WS_VISIBLE left out).
inline constexpr std::uint32_t kLabelStyle = 0;
inline constexpr std::uint32_t kEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;  // 0x810080
inline constexpr std::uint32_t kNumberEditStyle = WS_BORDER | WS_TABSTOP | ES_NUMBER;  // 0x812000
inline constexpr std::uint32_t kDefaultButtonStyle = WS_TABSTOP | BS_DEFPUSHBUTTON;    // 0x10001
inline constexpr std::uint32_t kButtonStyle = WS_TABSTOP | BS_PUSHBUTTON;              // 0x10000
inline constexpr std::uint32_t kCheckBoxStyle = WS_TABSTOP | BS_AUTOCHECKBOX;          // 0x10003
inline constexpr std::uint32_t kDropDownListStyle = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;  // 0x210003

// Predefined class atoms.
enum class DialogClass : std::uint16_t { Button = 0x80, Edit = 0x81, Static = 0x82, ListBox = 0x83, ComboBox = 0x85 };

inline constexpr std::uint16_t kUnaddressedId = 0xFFFF;

// At most MAX_UNITS UTF-16 units of TEXT (GetDlgItemText's buffer less its
// terminator), never splitting a surrogate pair; UTF-8 in and out.
std::string limit_utf16_units(std::string_view text, std::size_t max_units);

// Appends TEXT and its terminating zero word.
void append_text(std::vector<std::uint16_t>& words, std::u16string_view text);
// Appends the header of a dialog with ITEM_COUNT items (x and y 0, no menu, the
// system dialog class, then the title, the point size and the typeface).
void append_dialog_header(std::vector<std::uint16_t>& words, std::uint32_t style, std::uint32_t ex_style,
                          std::uint16_t item_count, std::int16_t cx, std::int16_t cy, std::u16string_view title,
                          std::uint16_t point_size, std::u16string_view typeface);
// Appends one control: a zero word first when the count so far is odd, then the
// style with WS_CHILD | WS_VISIBLE, extended style 0, the rectangle, the id, the
// class as 0xFFFF and its atom, the text and a zero creation-data word.
void add_dialog_item(std::vector<std::uint16_t>& words, std::uint32_t style, std::int16_t x, std::int16_t y,
                     std::int16_t cx, std::int16_t cy, std::uint16_t id, DialogClass cls, std::u16string_view text);

// A modal template whose item count grows with each item added.
class DialogTemplate {
  public:
    DialogTemplate(std::u16string_view title, std::int16_t cx, std::int16_t cy);
    // add_dialog_item on this template, then one more in the item-count word.
    void add_counted_dialog_item(std::uint32_t style, std::int16_t x, std::int16_t y, std::int16_t cx,
                                 std::int16_t cy, std::uint16_t id, DialogClass cls, std::u16string_view text);
    // Appends a 32-bit value as two words, low word first.
    void push_dword(std::uint32_t value);
    // Overwrites the height in the header (for a dialog laid out before its height is known).
    void set_cy(std::int16_t cy);
    static void append_text(std::vector<std::uint16_t>& words, std::u16string_view text) {
        gui::append_text(words, text);
    }
    const std::vector<std::uint16_t>& words() const { return words_; }
    std::uint16_t item_count() const { return words_[count_at_]; }

  private:
    std::vector<std::uint16_t> words_;
    std::size_t count_at_ = 0;
};

// A template read back: what a renderer needs of the header and of each item.
struct DialogItemLayout {
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    DialogClass cls = DialogClass::Static;
    std::string text;  // UTF-8
};
struct DialogLayout {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::int16_t cx = 0, cy = 0;
    std::string title;
    std::uint16_t point_size = 0;
    std::string typeface;
    std::vector<DialogItemLayout> items;
};
// Reads WORDS; false with a sentence in ERROR when they are cut short or name a
// class other than the five atoms.
bool parse_dialog_template(const std::vector<std::uint16_t>& words, DialogLayout& out, std::string* error);

}  // namespace zelkor::gui
