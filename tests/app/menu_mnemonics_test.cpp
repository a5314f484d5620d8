// The mnemonic passes over menu labels: parsing, the served-first pass, the unique pass
// with and without filling, and the walk over a whole menu tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/chrome/menu_mnemonics.h"
#include "app/services/gui_services.h"

namespace zelkor {
namespace {

using gui::MenuItem;

TEST(MenuLabelParse, SplitsMarkersLiteralAmpersandsAndTheShortcut) {
    struct Case {
        const char* label;
        const char* display;
        const char* suffix;
        int mnemonic;
    };
    const Case cases[] = {
        {"&File", "File", "", 0},
        {"Save &As...\tCtrl+Shift+S", "Save As...", "\tCtrl+Shift+S", 5},
        {"R&&&D", "R&&D", "", 3},           // "&&" stays, the third '&' marks D
        {"Save&", "Save", "", -1},          // a last single '&' is dropped
        {"A&b&c", "Abc", "", 1},            // only the first marker counts
        {"Tom && Jerry", "Tom && Jerry", "", -1},
        {"&Guides\tCtrl+\\", "Guides", "\tCtrl+\\", 0},
        {"x\ty&z", "x", "\ty&z", -1},       // markers after the tab belong to the shortcut
        {"", "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ParsedMenuLabel p = parse_menu_label(c.label);
        EXPECT_EQ(p.display, c.display);
        EXPECT_EQ(p.suffix, c.suffix);
        EXPECT_EQ(p.mnemonic, c.mnemonic);
    }
}

TEST(UniqueMnemonics, KeepsFreeMarkersAndMovesClashingOnes) {
    struct Case {
        std::vector<std::string> labels;
        bool fill;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        // The first keeps F, the second takes the next free letter.
        {{"&File", "&Find"}, true, {"&File", "F&ind"}},
        // Word starts come first: after a space or a slash.
        {{"&Save", "&Select/Inspect"}, true, {"&Save", "Select/&Inspect"}},
        // With filling off a label without a marker stays as it is.
        {{"&Open", "Plain"}, false, {"&Open", "Plain"}},
        // With filling on it gets one, but not a letter another label marks.
        {{"Plain", "&Plain"}, true, {"P&lain", "&Plain"}},
        // A label with a marker on a used letter may take a reserved one.
        {{"&Alpha", "&Able", "&Bx"}, true, {"&Alpha", "A&ble", "B&x"}},
        // The marker after "&&" keeps its letter even though an ampersand precedes it.
        {{"R&&&D"}, false, {"R&&&D"}},
        // A trailing '&' counts as no marker.
        {{"Save&"}, false, {"Save"}},
        // Every letter used: the label loses its marker, the shortcut stays.
        {{"&ab", "&ba", "&ab\tK"}, true, {"&ab", "&ba", "ab\tK"}},
        // Accented letters are never chosen; the first ASCII letter at a word start is.
        {{"\xe1\xba\xa8n / Hi\xe1\xbb\x87n"}, true, {"\xe1\xba\xa8n / &Hi\xe1\xbb\x87n"}},
        // Digits count; an empty label stays empty.
        {{"&1 a.zelk", "", "&1 b.zelk"}, true, {"&1 a.zelk", "", "1 &b.zelk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.front());
        EXPECT_EQ(unique_mnemonics(c.labels, c.fill), c.want);
    }
}

TEST(PriorityMnemonics, ServesTheNamedItemsFirst) {
    // Paste In Place is served before Select All and owns its 'a'; "Select" matches the
    // plain "&Select" only once Select All is taken.
    const std::vector<std::string> labels = {"Select &All\tCtrl+A", "&Paste", "Paste In Pl&ace\tCtrl+Shift+V",
                                             "&Select"};
    const std::vector<std::string> names = {"Paste", "Paste In Place", "Select All", "Select"};
    EXPECT_EQ(priority_mnemonics(labels, names),
              (std::vector<std::string>{"&Select All\tCtrl+A", "&Paste", "Paste In Pl&ace\tCtrl+Shift+V",
                                        "S&elect"}));
    // A name matches a label exactly, or its first words when a space follows them.
    EXPECT_EQ(priority_mnemonics({"&Xylo", "&Xy"}, {"Xy"}), (std::vector<std::string>{"X&ylo", "&Xy"}));
    EXPECT_EQ(priority_mnemonics({"&Mover", "&Move Me"}, {"Move"}),
              (std::vector<std::string>{"M&over", "&Move Me"}));
    // A name that matches nothing is skipped.
    EXPECT_EQ(priority_mnemonics({"&Ab", "&Abc"}, {"Zed", "Abc"}), (std::vector<std::string>{"A&b", "&Abc"}));
}

TEST(PriorityMnemonics, DiffersFromTheUniquePassOnAmpersandsAndWordStarts) {
    // R, "&&", marker on D: the priority pass refuses a letter right after '&' and searches.
    EXPECT_EQ(priority_mnemonics({"R&&&D"}, {}), std::vector<std::string>{"&R&&D"});
    // Its word starts also follow '-' and '('; the unique pass's only a space and '/'.
    EXPECT_EQ(priority_mnemonics({"&x", "xw-yz"}, {}), (std::vector<std::string>{"&x", "xw-&yz"}));
    EXPECT_EQ(unique_mnemonics({"&x", "xw-yz"}, true), (std::vector<std::string>{"&x", "x&w-yz"}));
    EXPECT_EQ(priority_mnemonics({"&x", "xw(yz"}, {}), (std::vector<std::string>{"&x", "xw(&yz"}));
    EXPECT_EQ(unique_mnemonics({"&x", "xw(yz"}, true), (std::vector<std::string>{"&x", "x&w(yz"}));
}

MenuItem item(int id, const char* label) { return MenuItem{id, label}; }
MenuItem popup(const char* label, std::vector<MenuItem> children) { return MenuItem{0, label, std::move(children)}; }

TEST(MenuPasses, PrioritiesTouchOnlyTheDirectItemsOfToolsEditAndView) {
    std::vector<MenuItem> bar = {
        popup("&Tools", {item(1, "&Text"), item(2, "&Tape"), popup("&Sub", {item(3, "&Text"), item(4, "&Text")})}),
        popup("&Draw", {item(5, "&Text"), item(6, "&Text")}),
    };
    apply_menu_priorities(bar);
    // Tape is served before Text: it keeps T although Text stands first.
    EXPECT_EQ(bar[0].children[0].label, "T&ext");
    EXPECT_EQ(bar[0].children[1].label, "&Tape");
    EXPECT_EQ(bar[0].children[2].children[1].label, "&Text");  // submenus untouched
    EXPECT_EQ(bar[1].children[1].label, "&Text");              // other menus untouched
}

TEST(MenuPasses, AccessKeysWalkEveryLevelAndSkipSeparators) {
    std::vector<MenuItem> bar = {
        popup("&File", {item(1, "&New"), MenuItem{}, item(2, "&Next"), popup("&Fold", {item(3, "&Go"), item(4, "&Get")})}),
        popup("&Fix", {item(5, "plain")}),
    };
    assign_menu_access_keys(bar);
    EXPECT_EQ(bar[0].label, "&File");
    EXPECT_EQ(bar[1].label, "F&ix");
    EXPECT_EQ(bar[0].children[1].label, "");  // the separator stays one
    EXPECT_EQ(bar[0].children[2].label, "N&ext");
    EXPECT_EQ(bar[0].children[3].label, "&Fold");  // F is taken on the bar, not in File
    EXPECT_EQ(bar[0].children[3].children[1].label, "G&et");
    EXPECT_EQ(bar[1].children[0].label, "&plain");
}

TEST(MenuPasses, LongAndBrokenLabelsComeOutBoundedAndValid) {
    std::vector<MenuItem> bar = {popup("&Tools", {item(1, "")}), popup("&Draw", {item(2, "")})};
    bar[0].children[0].label = std::string(10000, 'z');
    bar[1].children[0].label = "ab\xff\xfe" + std::string(300, 'q');
    apply_menu_priorities(bar);
    assign_menu_access_keys(bar);
    EXPECT_EQ(bar[0].children[0].label, "&" + std::string(255, 'z'));
    const std::string& broken = bar[1].children[0].label;
    EXPECT_EQ(broken.substr(0, 3), "&ab");
    EXPECT_EQ(broken.find('\xff'), std::string::npos);
    EXPECT_LE(broken.size(), 300u);
    EXPECT_EQ(menu_text_in_buffer("\xf0\x9f\x99\x82\xf0\x9f\x99\x82", 4), "\xf0\x9f\x99\x82");  // no half pair
}

}  // namespace
}  // namespace zelkor
