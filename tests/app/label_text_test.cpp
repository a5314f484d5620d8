// The Text tool's starts through the window: a click on empty sky pins a screen text at the
// click's fractions of the viewport; a click that places a leader's anchor proposes its text
// (a vertex's coordinates, an edge's length, a face's area, a group's name or "Group"),
// which typing replaces and Backspace shortens.
#include "app/actions/label_text.h"

#include <gtest/gtest.h>

#include "app/actions/tool_switching.h"
#include "app/document/wide_texts.h"
#include "core/foundation/units.h"
#include "support/box_mesh.h"
#include "tools/annotation_tools.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class LabelText : public testing::WindowInput {
  protected:
    LabelText() {
        state_.main_window = window_;
        state_.view_camera.eye = {0, -20, 12};
        state_.view_camera.target = {0, 0, 0};
        activate_tool(kToolText);
    }
    void click(std::array<int, 2> p) {
        move(p[0], p[1]);
        press(p[0], p[1]);
        release(p[0], p[1]);
    }
    TextTool& tool() { return static_cast<TextTool&>(*state_.active_tool); }
    Mesh& mesh() { return *state_.root_mesh; }
};

TEST_F(LabelText, AClickOnEmptySkyPinsAScreenText) {
    click({320, 36});
    EXPECT_TRUE(tool().screen_text);
    EXPECT_TRUE(tool().started);
    EXPECT_FLOAT_EQ(tool().screen_x, 320.0f / static_cast<float>(state_.view_width));
    EXPECT_FLOAT_EQ(tool().screen_y, 36.0f / static_cast<float>(state_.view_height));
    EXPECT_EQ(state_.status_text,
              "Type the screen text and press Enter; it stays put when the view moves. Esc cancels.");
    EXPECT_TRUE(state_.typing.text.empty());
}

TEST_F(LabelText, ALeaderOnAFaceProposesItsAreaAndTypingReplacesIt) {
    test::add_box(mesh(), {-1, -1, 0}, {1, 1, 2});
    mesh().link_shared_edges();
    click(pixel_of({0.1f, -1.0f, 0.7f}));
    EXPECT_FALSE(tool().screen_text);
    EXPECT_EQ(state_.typing.text, format_area_m2(4.0));
    EXPECT_TRUE(state_.typing.text_suggested);
    EXPECT_EQ(state_.status_text, "Press Enter to keep \xe2\x80\x9c" + format_area_m2(4.0) +
                                      "\xe2\x80\x9d, or type to replace it. Click to move the label.");
    // The first typed letter replaces the suggestion.
    send(WM_CHAR, 'x');
    EXPECT_EQ(state_.typing.text, "x");
    EXPECT_FALSE(state_.typing.text_suggested);
}

TEST_F(LabelText, SuggestionsFollowWhatWasClicked) {
    test::add_box(mesh(), {-1, -1, 0}, {1, 1, 2});
    mesh().link_shared_edges();
    // A vertex: its coordinates.
    click(pixel_of({-0.99f, -1, 1.99f}));
    const std::array<float, 3> corner{-1, -1, 2};
    EXPECT_EQ(state_.typing.text, format_length_list(corner, state_.document.length_unit));
    // Backspace shortens the suggestion instead of dropping it.
    const std::string before = state_.typing.text;
    send(WM_CHAR, 8);
    EXPECT_EQ(state_.typing.text, before.substr(0, before.size() - 1));
    // An edge's middle: its length.
    activate_tool(kToolText);
    state_.typing.text.clear();
    click(pixel_of({0.0f, -1, 2}));
    EXPECT_EQ(state_.typing.text, wide_length_text(2.0f));
}

TEST_F(LabelText, AnUnnamedGroupIsProposedAsGroup) {
    SceneNode* group = state_.document.create_group(state_.document.root(), "");
    test::add_box(state_.document.mutable_node_mesh(group), {-1, -1, 0}, {1, 1, 2});
    click(pixel_of({0.1f, -1.0f, 0.7f}));
    EXPECT_EQ(state_.typing.text, "Group");
    // A second click (the text's place) suggests nothing new.
    state_.typing.text.clear();
    click(pixel_of({0.3f, -1.0f, 0.9f}));
    EXPECT_TRUE(state_.typing.text.empty());
}

}  // namespace
}  // namespace zelkor
