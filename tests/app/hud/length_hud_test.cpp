// The length box of the Tape, Dimensions and Wall tools, and the place line of the component
// library: its texts, the index reset, the neighbours, the cuts and the narrow viewport.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/hud/hud_stage_fixture.h"
#include "app/input/typed_value.h"
#include "app/document/wide_texts.h"
#include "core/foundation/utf8.h"
#include "tools/measure_tool.h"
#include "tools/opening_tools.h"
#include "tools/tape_tool.h"
#include "tools/wall_tool.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using Shot = HudStageTest::Shot;

// The tests put a tool into the window state, set its fields directly, and compare the texts that
// one HUD stage queues on a canvas. The length box depends on the active tool, its kind and the
// snapped cursor point; the library line depends on the document's definitions, the stored index
// and the view width. Texts are compared as UTF-8, which is why expected strings spell some
// characters as bytes.
class LengthHud : public HudStageTest {
  protected:
    void cursor_on(Vec3 p) {
        // The snap point stands for the cursor: a tool started at the origin with the snap at (3,
        // 4, 0) shows a length of 5.
        state_.hover_snap = SnapResult{1, p, {}, {}};
        input_state().cursor_point_valid = false;
    }
    // Each call draws on a fresh canvas, so a test can change the state and call again without
    // seeing earlier texts.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const std::u16string& t :
             texts(on_canvas([](GdiOverlay& p) { p.draw_tape_measure_length_hud(); })))
            out.push_back(utf16_to_utf8(t));
        return out;
    }
};

TEST_F(LengthHud, TapeAndDimensionsShowTheirLengthAndAngleModeNothing) {
    auto tape = std::make_unique<TapeTool>();
    tape->started = true;
    tape->start = {0, 0, 0};
    state_.active_tool = std::move(tape);
    state_.active_tool_kind = kToolTape;
    cursor_on({3, 4, 0});
    EXPECT_EQ(shown(), std::vector<std::string>{wide_length_text(5.0f)});
    // The snap stays where it was, so only the missing start point can empty the box.
    static_cast<TapeTool&>(*state_.active_tool).started = false;
    EXPECT_TRUE(shown().empty());

    auto dims = std::make_unique<MeasureTool>();
    // Taken before the move, which leaves dims null. The tool itself stays at the same address, so
    // the reference remains good while the state owns it.
    MeasureTool& m = *dims;
    state_.active_tool = std::move(dims);
    state_.active_tool_kind = kToolMeasure;
    struct Case {
        const char* name;
        bool first, second, circle, diameter, angle;
        std::vector<std::string> expected;
    };
    // The cursor is still 5 from the first point while the stored length is 1.5, so the expected
    // text shows which of the two was used. For a circle the length is the radius: a diameter
    // reads 2 * 1.5 = 3, an arc 1.5.
    const Case cases[] = {
        {"not started", false, false, false, false, false, {}},
        {"the first point placed: the distance to the cursor",
         true,
         false,
         false,
         false,
         false,
         {wide_length_text(5.0f)}},
        {"the line being placed: the measured value",
         true,
         true,
         false,
         false,
         false,
         {wide_length_text(1.5f)}},
        {"a picked full circle: its diameter",
         true,
         true,
         true,
         true,
         false,
         {wide_length_text(3.0f)}},
        {"a picked arc: its radius", true, true, true, false, false, {wide_length_text(1.5f)}},
        {"angle mode: nothing", true, true, false, false, true, {}},
    };
    for (const Case& c : cases) {
        // Every flag is written for each case, because the same tool is reused and would otherwise
        // carry over the previous one.
        m.has_first = c.first;
        m.has_second = c.second;
        m.circle_mode = c.circle;
        m.diameter = c.diameter;
        m.angle_mode = c.angle;
        m.a = {0, 0, 0};
        m.length = 1.5f;
        EXPECT_EQ(shown(), c.expected) << c.name;
    }
}

TEST_F(LengthHud, TheWallShowsTheTypedTextWithACaretOrItsLength) {
    auto wall = std::make_unique<WallTool>();
    wall->points = {{0, 0, 0}};
    state_.active_tool = std::move(wall);
    state_.active_tool_kind = kToolWall;
    cursor_on({0, 2, 0});
    EXPECT_EQ(shown(), std::vector<std::string>{wide_length_text(2.0f)});
    *tool_typed_value(kToolWall) = "3,5x";
    // Typed text replaces the measured length and is shown as entered, even when it isn't a
    // number, with an underscore as the caret.
    EXPECT_EQ(shown(), std::vector<std::string>{"3,5x_"});
    // Emptied as well, so that the blank result comes from the wall having no points.
    tool_typed_value(kToolWall)->clear();
    static_cast<WallTool&>(*state_.active_tool).points.clear();
    EXPECT_TRUE(shown().empty());
}

class PlaceLibrary : public HudStageTest {
  protected:
    void SetUp() override {
        // Must run first, since it sets the view width to 240 and would undo the wider value. The
        // canvas frame stays 240 wide; the stage takes its room from the state.
        HudStageTest::SetUp();
        state_.view_width = 1200;  // room for the line and both neighbours
    }
    // Name and category may be empty: the line then shows the id for the name and a question mark
    // for the category.
    void add(std::string id, std::string name, std::string category) {
        ComponentDefinition d;
        d.id = std::move(id);
        d.name = std::move(name);
        d.category = std::move(category);
        state_.document.add_definition(std::move(d));
    }
    // The chosen component isn't part of the tool; its index lives in the edit state and is set
    // separately.
    void placing() {
        state_.active_tool = std::make_unique<PlaceComponentTool>();
        state_.active_tool_kind = kToolPlaceComponent;
    }
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const std::u16string& t :
             texts(on_canvas([](GdiOverlay& p) { p.draw_place_library_hud(); })))
            out.push_back(utf16_to_utf8(t));
        return out;
    }
};

TEST_F(PlaceLibrary, TheLineShowsTheComponentBetweenItsNeighbours) {
    add("door_a", "Front door", "doors");
    add("chair_b", "", "furniture");
    add("wc_c", "Toilet", "sanitary");
    placing();
    struct Case {
        const char* name;
        std::int32_t index;
        std::vector<std::string> expected;
        std::int32_t stored;
    };
    // Neighbours wrap around: at index 0 of 3 the left one is index 2, Toilet. The printed number
    // is the index plus one. An index out of range goes back to 0 rather than wrapping, so 7 gives
    // 0 and not 7 % 3 = 1. Known categories get a display name; furniture is shown as stored.
    const Case cases[] = {
        {"the first",
         0,
         {"\xe2\x80\xb9 Toilet   ", "Place: [1/3] Front door (Door)", "   chair_b \xe2\x80\xba"},
         0},
        {"the second shows its id and its own category",
         1,
         {"\xe2\x80\xb9 Front door   ", "Place: [2/3] chair_b (furniture)",
          "   Toilet \xe2\x80\xba"},
         1},
        {"past the library starts again",
         7,
         {"\xe2\x80\xb9 Toilet   ", "Place: [1/3] Front door (Door)", "   chair_b \xe2\x80\xba"},
         0},
        {"a negative store (2^32 - 1) starts again",
         -1,
         {"\xe2\x80\xb9 Toilet   ", "Place: [1/3] Front door (Door)", "   chair_b \xe2\x80\xba"},
         0},
    };
    for (const Case& c : cases) {
        state_.edit.place_index = c.index;
        EXPECT_EQ(shown(), c.expected) << c.name;
        // Drawing writes the corrected index back to the state, so this check has to follow the
        // call to shown().
        EXPECT_EQ(state_.edit.place_index, c.stored) << c.name;
    }
    state_.developer_info = true;
    state_.edit.place_index = 2;
    EXPECT_EQ(shown()[1], "Place: [3/3] Toilet \xc2\xb7 id=wc_c (Sanitary)");
}

TEST_F(PlaceLibrary, LongNamesAreCutAndASingleComponentHasNoNeighbours) {
    add("x", std::string(40, 'n'), "");
    placing();
    // The name keeps 27 letters plus the ellipsis. A lone component gives one text, with no
    // neighbours beside it.
    EXPECT_EQ(shown(), std::vector<std::string>{"Place: [1/1] " + std::string(27, 'n') +
                                                "\xe2\x80\xa6 (?)"});
    // With two components the same one stands on both sides, hence three texts.
    add("y", std::string(10000, 'm'), "stairs");
    state_.developer_info = true;
    state_.document.definitions[0].id = std::string(10000, 'i');
    const std::vector<std::string> t = shown();
    ASSERT_EQ(t.size(), 3u);
    // Neighbour names are cut shorter than the main one, to 15 letters plus the ellipsis.
    EXPECT_EQ(t[0], "\xe2\x80\xb9 " + std::string(15, 'm') + "\xe2\x80\xa6   ");
    // The id is cut to 24 characters with no ellipsis to mark it.
    EXPECT_EQ(t[1], "Place: [1/2] " + std::string(27, 'n') +
                        "\xe2\x80\xa6 \xc2\xb7 id=" + std::string(24, 'i') + " (?)");
}

TEST_F(PlaceLibrary, TheEmptyLibraryAndTheNarrowViewport) {
    // The model rows on, but no tool and no components: nothing.
    EXPECT_TRUE(shown().empty());
    placing();
    // With no component to name, the word in brackets follows the tool's place kind: Door by
    // default, Window for 1.
    EXPECT_EQ(shown(), std::vector<std::string>{"Place: [0/0] (Door) \xe2\x80\x94 [ ]"});
    static_cast<PlaceComponentTool&>(*state_.active_tool).place_kind = 1;
    EXPECT_EQ(shown(), std::vector<std::string>{"Place: [0/0] (Window) \xe2\x80\x94 [ ]"});
    add("a", "A", "");
    // The line needs a view of at least 393 px; one pixel less and all of it is left out.
    state_.view_width = 392;
    EXPECT_TRUE(shown().empty());
    state_.view_width = 393;
    EXPECT_FALSE(shown().empty());
}

TEST_F(PlaceLibrary, AHundredThousandDefinitionsShowOneLine) {
    for (int i = 0; i < 100000; ++i) add("d" + std::to_string(i), "", "");
    placing();
    // The last valid index, so it is kept and printed as 100000.
    state_.edit.place_index = 99999;
    const std::vector<std::string> t = shown();
    // The number of texts stays at three however large the library is.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1], "Place: [100000/100000] d99999 (?)");
}

}  // namespace
}  // namespace zelkor
