// The polished status line, its clause joining, the selection summary and the shown names
// of tags and layers.
#include "app/services/status_texts.h"

#include <gtest/gtest.h>

namespace zelkor {
namespace {

struct HintCase {
    const char* in;
    const char* out;
};

TEST(ComposeToolHint, PromptsBecomeSentences) {
    const HintCase cases[] = {
        {"Click an edge or face to erase it — Shift+click hides an edge · Ctrl+Z undoes",
         "Click an edge or face to erase it. Shift+click hides an edge. Ctrl+Z undoes."},
        // Its ": " lies beyond byte 24; a closing parenthesis ends no sentence.
        {"Click to measure the angle — or type one and press Enter · leaves a guide (Ctrl: measure only)",
         "Click to measure the angle, or type one and press Enter. Leaves a guide (Ctrl: measure only)."},
        {"Drag grip to scale - CTRL for About Center - SHIFT for Non-Uniform scaling",
         "Drag grip to scale. CTRL for About Center. SHIFT for Non-Uniform scaling."},
        // Only the dash alternatives turn into ", or ".
        {"Click where the label sits · or type straight away for no leader",
         "Click where the label sits. Or type straight away for no leader."},
        // A known tool name before ": " goes, and the rest is capitalised.
        {"Line: click the first point", "Click the first point."},
        {"Push/Pull: drag a face - or type a distance", "Drag a face, or type a distance."},
        {"  click here   ", "Click here."},
        // After a punctuation mark the separator becomes one space; the letter is still capitalised.
        {"Click a face, — then drag", "Click a face, Then drag."},
        {"Pick a point; · then another", "Pick a point; Then another."},
        // "press Enter" closes its sentence only before a capital letter.
        {"Type a length and press Enter To finish", "Type a length and press Enter. To finish."},
        {"Type a length and press Enter to finish", "Type a length and press Enter to finish."},
        // The typing cursor and an open ending take no period; other marks end the line as they are.
        {"Type the distance: 12_", "Type the distance: 12_"},
        {"Type the distance: 12_  ", "Type the distance: 12_"},
        {"Drag to copy…", "Drag to copy…"},
        {"Click to finish!", "Click to finish!"},
        {"Select", "Select."},
        {"Click, then drag", "Click, then drag."},
        {"Let go to place it", "Let go to place it."},
        {"Double-click a group to open it", "Double-click a group to open it."},
    };
    for (const HintCase& c : cases) EXPECT_EQ(compose_tool_hint(c.in), c.out) << c.in;
}

TEST(ComposeToolHint, NonInstructionsComeBackUntouched) {
    const char* const unchanged[] = {
        // The prefix goes only on the way: the rest begins with no lead verb.
        "Rotate: reference direction lies along the axis",
        // "Clicking" is not the verb "Click".
        "Clicking is disabled — try again",
        "Welded 3 vertices",
        "",
        "     ",
        "\t click",
        // A prefix reaching past byte 24 is never removed.
        "Something long enough to pass: click here",
        // Not one of the forty names.
        "Hammer: click a nail",
        "orbit done",
    };
    for (const char* in : unchanged) EXPECT_EQ(compose_tool_hint(in), in) << in;
}

TEST(ComposeToolHint, LongAndBrokenTextsAreSafe) {
    const std::string spaces(1 << 20, ' ');
    EXPECT_EQ(compose_tool_hint(spaces), spaces);
    std::string big = "Click";
    for (int i = 0; i < 20000; ++i) big += " — x";
    const std::string out = compose_tool_hint(big);
    EXPECT_EQ(out.substr(0, 10), "Click. X. ");
    EXPECT_EQ(out.back(), '.');
    // Stray continuation bytes and a cut-off sequence are carried along as bytes.
    const std::string broken = "Click \xE2\x80 here \xFF\xC2";
    EXPECT_EQ(compose_tool_hint(broken), broken + ".");
    EXPECT_EQ(compose_tool_hint("Click here \xE2\x80"), "Click here \xE2\x80.");
}

TEST(JoinClauses, SeparatorsBecomeSentenceBreaks) {
    std::string t = "— a — b";
    join_clauses(t, " — ");
    EXPECT_EQ(t, "— a. B");
    t = " — a";
    join_clauses(t, " — ");
    EXPECT_EQ(t, ". A");
    t = "x - y - ";
    join_clauses(t, " - ");
    EXPECT_EQ(t, "x. Y. ");
    t = "none here";
    join_clauses(t, "");
    EXPECT_EQ(t, "none here");
}

TEST(DescribeSelection, WordsForEachKindAndForSeveral) {
    struct Case {
        SelectionCounts counts;
        const char* area;
        const char* length;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, "1 m²", "2 m", "Nothing selected"},
        {{3, 0, 0, 0, 0, 0, 0}, "3 m²", "", "3 faces selected · Area 3 m²"},
        {{1, 0, 0, 0, 0, 0, 0}, "", "", "1 face selected"},
        {{1, 0, 0, 0, 0, 0, 0}, "", "2 m", "1 face selected"},
        {{0, 1, 0, 0, 0, 0, 0}, "", "2 m", "1 edge selected · Length 2 m"},
        {{0, 4, 0, 0, 0, 0, 0}, "9 m²", "", "4 edges selected"},
        {{0, 0, 2, 0, 0, 0, 0}, "", "1 m", "2 vertices selected"},
        {{0, 0, 1, 0, 0, 0, 0}, "", "", "1 vertex selected"},
        {{0, 0, 0, 1, 0, 0, 0}, "", "", "1 group selected"},
        {{0, 0, 0, 0, 2, 0, 0}, "", "", "2 components selected"},
        {{0, 0, 0, 0, 0, 1, 0}, "", "4 m", "1 guide selected · Length 4 m"},
        {{0, 0, 0, 0, 0, 2, 0}, "", "4 m", "2 guides selected"},
        {{0, 0, 0, 0, 0, 0, 3}, "", "5 m", "3 curves selected · Length 5 m"},
        {{0, 3, 0, 0, 0, 0, 2}, "", "5 m", "5 entities selected · Length 5 m"},
        {{0, 3, 0, 0, 0, 0, 2}, "", "", "5 entities selected"},
        {{2, 3, 0, 0, 0, 0, 0}, "1 m²", "5 m", "5 entities selected"},
        {{1, 0, 0, 1, 0, 0, 0}, "1 m²", "", "2 entities selected"},
        {{UINT64_MAX / 2, 0, 0, 0, 0, 0, 0}, "", "", "9223372036854775807 faces selected"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe_selection(c.counts, c.area, c.length), c.text) << c.text;
}

TEST(TagNames, DefaultTagShowsUntaggedAndMissingOnesTheirIndex) {
    EXPECT_EQ(tag_display_name(0, "Layer0"), "Untagged");
    EXPECT_EQ(tag_display_name(0, ""), "Untagged");
    EXPECT_EQ(tag_display_name(0, "Walls"), "Walls");
    EXPECT_EQ(tag_display_name(3, "Layer0"), "Layer0");
    EXPECT_EQ(tag_display_name(3, ""), "");
    EXPECT_EQ(layer_display_name(0), "Untagged");
    EXPECT_EQ(layer_display_name(7), "Layer 7");
    EXPECT_EQ(layer_display_name(4294967295u), "Layer 4294967295");
}

}  // namespace
}  // namespace zelkor
