/*
 * Checks the toolbar layout as a plain value, without a window. Text such as camera:0,principal:1
 * is parsed into an order of sixteen ids with a shown flag for each, written back by to_text, and
 * compared with the default layout or with expected ids. Moves then change that order in place,
 * and the flow turns order, flags and a table of widths indexed by id into rows with x positions.
 * Toolbars named in the text lead the order, so an id and its place in the order are different
 * numbers.
 */
#include "app/services/toolbar_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelkor {
namespace {

TEST(ToolbarLayoutText, DefaultLayoutAndTextsWithNothingUsable) {
    const ToolbarLayout def;
    EXPECT_EQ(def.order, default_toolbar_order());
    ASSERT_EQ(def.order.size(), 16u);
    for (std::int32_t hidden : {4, 5, 7, 8, 9, 10}) EXPECT_FALSE(def.is_visible(hidden)) << hidden;
    for (std::int32_t shown : {0, 1, 2, 3, 6, 11, 12, 13, 14, 15}) EXPECT_TRUE(def.is_visible(shown)) << shown;
    const std::string text = def.to_text();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("principal:1,modify:1,construction:1,camera:1,file:0,", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 13), "didovovazov:1");
    // None of these holds a usable item. Had modify:1 been accepted from the fifth text, id 1
    // would lead the order and the layout would differ from the default.
    for (const char* nothing : {"", "foo:1", ",,,", "principal", " modify:1", "Modify:1"})
        EXPECT_EQ(parse_toolbar_layout(nothing), def) << nothing;
}

TEST(ToolbarLayoutText, NamedToolbarsComeFirstAndTheRestFollowInTableOrder) {
    const ToolbarLayout l = parse_toolbar_layout("camera:0,principal:1");
    EXPECT_EQ(l.to_text().rfind("camera:0,principal:1,modify:1,construction:1,file:0", 0), 0u);
    ASSERT_EQ(l.order.size(), 16u);
    EXPECT_EQ(l.order[0], 3);
    EXPECT_EQ(l.order[1], 0);
    EXPECT_EQ(l.order[2], 1);
    EXPECT_FALSE(l.is_visible(3));
    EXPECT_TRUE(l.is_visible(0));
    EXPECT_FALSE(l.is_visible(4));
    // Round trip: sixteen items, the same layout.
    const std::string text = l.to_text();
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 15);
    EXPECT_EQ(parse_toolbar_layout(text), l);
}

TEST(ToolbarLayoutText, ValuesRepeatsAndBlanks) {
    struct Case {
        const char* text;
        std::int32_t id;
        bool shown;
    };
    // Toolbar 6 is shown by default, so hidden here proves that the item was read and that its
    // value, 11, true or nothing, did not count as 1.
    const Case cases[] = {
        {"modify:1,modify:0", 1, true},   // the first mention wins
        {"views:11", 6, false},          {"views:true", 6, false},
        {"views:", 6, false},            {"file:1", 4, true},
        {"file:1,", 4, true},            // a trailing comma adds nothing
        {"panel:0, file:1", 4, false},   // a blank before the key: skipped
    };
    for (const Case& c : cases) {
        const ToolbarLayout l = parse_toolbar_layout(c.text);
        EXPECT_EQ(l.is_visible(c.id), c.shown) << c.text;
        EXPECT_EQ(std::count(l.order.begin(), l.order.end(), c.id), 1) << c.text;
        EXPECT_EQ(l.order.size(), 16u) << c.text;
    }
}

TEST(ToolbarLayoutText, UnknownIdsActOnThePrincipalToolbar) {
    ToolbarLayout l;
    l.set_visible(99, false);
    EXPECT_FALSE(l.is_visible(0));
    EXPECT_FALSE(l.is_visible(-3));
    // Id 99 is written under the principal key with the flag cleared above; the order itself keeps
    // the ids it is given.
    l.order = {99, 1};
    EXPECT_EQ(l.to_text(), "principal:0,modify:1");
    EXPECT_EQ(toolbar_title(99), "Principal");
    EXPECT_EQ(toolbar_title(14), "Kelvo6_VorizUzerAdoz");
    ToolbarLayout empty;
    empty.order.clear();
    EXPECT_EQ(empty.to_text(), "");
}

TEST(ToolbarLayoutMove, PositionsAndRefusals) {
    ToolbarLayout l;
    EXPECT_TRUE(l.move_toolbar(15, 0));
    EXPECT_EQ(l.order.front(), 15);
    EXPECT_EQ(l.order[1], 0);
    EXPECT_TRUE(l.move_toolbar(2, 1000));  // past the end: last
    EXPECT_EQ(l.order.back(), 2);
    // The move before left toolbar 2 at index 15, the last of sixteen, so nothing would change.
    EXPECT_FALSE(l.move_toolbar(2, 15));   // already there
    EXPECT_FALSE(l.move_toolbar(42, 0));   // not in the order
    EXPECT_EQ(l.order.size(), 16u);
}

TEST(ToolbarFlow, RowsWrapAndHiddenOrUnsizedToolbarsAreLeftOut) {
    ToolbarLayout l = parse_toolbar_layout("principal:1,modify:1,construction:1,camera:0,file:1");
    std::vector<std::int32_t> widths(16, 100);
    widths[2] = 0;  // no positive width
    const auto rows = flow_toolbar_rows(l, widths, 250, 10);
    // principal, modify, file (hidden camera and unsized construction left out), then
    // views, panel, divodavu, kelvoscale, vorizuzeradoz, didovovazov.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].id, 0);
    EXPECT_EQ(rows[0].x, 0);
    EXPECT_EQ(rows[1].id, 1);
    EXPECT_EQ(rows[1].x, 110);
    EXPECT_EQ(rows[1].row, 0);
    EXPECT_EQ(rows[2].id, 4);  // 220 + 100 > 250: a new row
    EXPECT_EQ(rows[2].row, 1);
    EXPECT_EQ(rows[2].x, 0);
    // At 250 two toolbars fill a row (100 + 10 + 100 = 210), so nine need five rows, the last
    // holding one.
    EXPECT_EQ(ToolbarLayout::row_count(rows), 5);
    // Narrower than every toolbar: one per row, the first never wraps.
    const auto narrow = flow_toolbar_rows(l, widths, 50, 10);
    ASSERT_EQ(narrow.size(), 9u);
    for (std::size_t i = 0; i < narrow.size(); ++i) EXPECT_EQ(narrow[i].row, static_cast<std::int32_t>(i));
    EXPECT_EQ(ToolbarLayout::row_count(narrow), 9);
    EXPECT_EQ(ToolbarLayout::row_count({}), 0);
    // Widths shorter than the table leave the later toolbars out.
    EXPECT_EQ(flow_toolbar_rows(l, {100, 100}, 1000, 0).size(), 2u);
}

}  // namespace
}  // namespace zelkor
