// The template word layout, golden as little-endian bytes, and reading it back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gui/dialog_template.h"

using namespace zelkor::gui;

namespace {

std::string hex_bytes(const std::vector<std::uint16_t>& words) {
    std::string out;
    char buf[8];
    for (std::uint16_t w : words) {
        std::snprintf(buf, sizeof buf, "%02x%02x", w & 0xFF, w >> 8);
        out += buf;
    }
    return out;
}

}  // namespace

TEST(DialogTemplate, HeaderAndOneItemAreTheClassicBytes) {
    DialogTemplate t(u"Hey", 220, 64);
    t.add_counted_dialog_item(kDefaultButtonStyle, 109, 42, 50, 14, 1, DialogClass::Button, u"OK");
    const std::string golden =
        "c008c880" "00000000" "0100" "00000000" "dc004000" "0000" "0000" "480065007900" "0000" "0900"
        "5300650067006f0065002000550049000000"  // "Segoe UI"
        "0000"                                  // pad: 25 words so far, the item starts on a 4-byte boundary
        "01000150"                              // 0x10001 | WS_CHILD | WS_VISIBLE
        "00000000"                              // extended style 0
        "6d002a0032000e00"                      // 109, 42, 50, 14
        "0100"                                  // id 1
        "ffff8000"                              // Button atom
        "4f004b000000"                          // "OK"
        "0000";                                 // no creation data
    EXPECT_EQ(hex_bytes(t.words()), golden);
}

TEST(DialogTemplate, DwordsGoLowWordFirstAndTheHeightCanBePatchedLater) {
    DialogTemplate t(u"", 250, 0);
    const std::size_t before = t.words().size();
    t.push_dword(0x12345678u);
    ASSERT_EQ(t.words().size(), before + 2);
    EXPECT_EQ(t.words()[before], 0x5678);
    EXPECT_EQ(t.words()[before + 1], 0x1234);
    t.set_cy(341);
    DialogTemplate u(u"", 250, 341);
    u.push_dword(0x12345678u);
    EXPECT_EQ(hex_bytes(t.words()), hex_bytes(u.words()));
    EXPECT_EQ(t.item_count(), 0);
}

TEST(DialogTemplate, EveryItemStartsOnAFourByteBoundaryWhateverTheTexts) {
    for (const std::u16string title : {u"", u"A", u"AB", u"ABC"}) {
        std::vector<std::uint16_t> words;
        append_dialog_header(words, kModalDialogStyle, 0, 3, 100, 50, title, 9, u"Segoe UI");
        std::vector<std::size_t> starts;
        for (const std::u16string text : {u"x", u"", u"longer text"}) {
            const std::size_t before = words.size() + (words.size() % 2);
            starts.push_back(before);
            add_dialog_item(words, kLabelStyle, 1, 2, 3, 4, 7, DialogClass::Static, text);
        }
        for (std::size_t s : starts) {
            EXPECT_EQ(s % 2, 0u);
            // WS_CHILD | WS_VISIBLE forced into the high word of each item's style.
            EXPECT_EQ(words[s + 1] & 0x5000, 0x5000);
        }
        DialogLayout layout;
        std::string error;
        ASSERT_TRUE(parse_dialog_template(words, layout, &error)) << error;
        ASSERT_EQ(layout.items.size(), 3u);
        EXPECT_EQ(layout.items[2].text, "longer text");
        EXPECT_EQ(layout.items[1].text, "");
        EXPECT_EQ(layout.items[0].style, WS_CHILD | WS_VISIBLE);
    }
}

TEST(DialogTemplate, ReadsBackTitlesFontsClassesAndNonAsciiTexts) {
    std::vector<std::uint16_t> words;
    append_dialog_header(words, 0x90C80840, WS_EX_TOOLWINDOW, 2, 240, 118, u"Tìm kiếm đối tượng", 10, u"Segoe UI");
    add_dialog_item(words, kEditStyle, 10, 10, 220, 16, 101, DialogClass::Edit, u"");
    add_dialog_item(words, SS_SUNKEN | SS_CENTER, 10, 78, 220, 28, 105, DialogClass::Static, u"Tìm && Hiển thị 😀");
    DialogLayout l;
    ASSERT_TRUE(parse_dialog_template(words, l, nullptr));
    EXPECT_EQ(l.style, 0x90C80840u);
    EXPECT_EQ(l.ex_style, WS_EX_TOOLWINDOW);
    EXPECT_EQ(l.title, "Tìm kiếm đối tượng");
    EXPECT_EQ(l.point_size, 10);
    EXPECT_EQ(l.typeface, "Segoe UI");
    EXPECT_EQ(l.cx, 240);
    ASSERT_EQ(l.items.size(), 2u);
    EXPECT_EQ(l.items[0].cls, DialogClass::Edit);
    EXPECT_EQ(l.items[0].style, kEditStyle | WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(l.items[1].id, 105);
    EXPECT_EQ(l.items[1].text, "Tìm && Hiển thị 😀");
}

TEST(DialogTemplate, CutShortOrUnknownClassIsRefused) {
    DialogTemplate t(u"T", 10, 10);
    t.add_counted_dialog_item(kLabelStyle, 0, 0, 5, 5, 1, DialogClass::Static, u"abc");
    std::vector<std::uint16_t> words = t.words();
    std::string error;
    DialogLayout l;
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{12}, words.size() - 1}) {
        std::vector<std::uint16_t> part(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(parse_dialog_template(part, l, &error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    // The class atom of the one item made unknown.
    std::vector<std::uint16_t> bad = words;
    for (std::size_t i = 0; i + 1 < bad.size(); ++i)
        if (bad[i] == 0xFFFF && bad[i + 1] == 0x82) bad[i + 1] = 0x84;
    EXPECT_FALSE(parse_dialog_template(bad, l, &error));
}

TEST(DialogTemplate, TextLimitsCountUtf16UnitsAndKeepPairsWhole) {
    EXPECT_EQ(limit_utf16_units("abcdef", 3), "abc");
    EXPECT_EQ(limit_utf16_units("abc", 255), "abc");
    // "😀" is two units: a limit that would split it drops it.
    EXPECT_EQ(limit_utf16_units("a😀b", 2), "a");
    EXPECT_EQ(limit_utf16_units("a😀b", 3), "a😀");
    // Vietnamese letters are one unit each.
    EXPECT_EQ(limit_utf16_units("Tìm kiếm", 5), "Tìm k");
    EXPECT_EQ(limit_utf16_units(std::string(300, 'x'), 255).size(), 255u);
}
