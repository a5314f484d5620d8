// The routing decisions of the window: which keys are typed into the measurement box, plain
// clicks, the selected section plane, the Text tool's typing states, the single-node
// selection and the quick-rotate steps (the copy flag of a Ctrl tap lasts one step).
#include <gtest/gtest.h>

#include <string>

#include "app/actions/section_planes.h"
#include "app/actions/tool_switching.h"
#include "app/input/typed_value.h"
#include "support/box_mesh.h"
#include "tools/annotation_tools.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
using testing::WindowInput;

class KeyRouting : public WindowInput {};

TEST_F(KeyRouting, WhichKeysAreTyped) {
    struct Case {
        ToolKind tool;
        const char* typed;  // already in the tool's text
        std::uint32_t key;
        bool goes;
    };
    const Case cases[] = {
        {kToolLine, "", 'X', false},          // a shortcut while nothing is typed
        {kToolLine, "", 'S', false},
        {kToolLine, "2", 'X', true},          // part of the value once typing
        {kToolLine, "2", VK_SPACE, true},
        {kToolRectangle, "", '5', true},
        {kToolRectangle, "", VK_NUMPAD0 + 7, true},
        {kToolRectangle, "", VK_OEM_PERIOD, true},
        {kToolRectangle, "", VK_SEPARATOR, false},  // never typed
        {kToolRectangle, "2", VK_OEM_5, false},
        {kToolRectangle, "2", VK_OEM_3, false},
        {kToolSelect, "", '5', false},        // takes no value and is not busy
        {kToolSelect, "", VK_OEM_MINUS, false},
    };
    for (const Case& c : cases) {
        activate_tool(c.tool);
        if (std::string* text = active_typed_value()) *text = c.typed;
        EXPECT_EQ(key_goes_to_typed_value(c.key), c.goes) << c.tool << " '" << c.typed << "' " << c.key;
    }
    // Text typed into an open prompt counts as typing too.
    activate_tool(kToolSelect);
    open_typed_prompt(9, 0);
    EXPECT_FALSE(key_goes_to_typed_value('X'));
    state_.typing.prompt.text = "2";
    EXPECT_TRUE(key_goes_to_typed_value('X'));
    cancel_typed_prompt();
}

TEST_F(KeyRouting, APlainEraserClickErasesTheSelectedFaces) {
    struct Case {
        bool cond, shift, ctrl, alt, applies;
    };
    for (const Case c : {Case{true, false, false, false, true}, Case{true, true, false, false, false},
                         Case{true, false, true, false, false}, Case{true, false, false, true, false},
                         Case{false, false, false, false, false}})
        EXPECT_EQ(plain_click_applies(c.cond, c.shift, c.ctrl, c.alt), c.applies);

    const auto faces = test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
    activate_tool(kToolErase);
    state_.selected_faces = {faces[0], faces[1]};
    // With Shift held nothing is erased.
    press(700, 400, MK_SHIFT);
    release(700, 400, MK_SHIFT);
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), 6u);
    state_.selected_faces = {faces[0], faces[1]};
    press(700, 400);
    release(700, 400);
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), 4u);
    EXPECT_TRUE(state_.selected_faces.empty());
    EXPECT_EQ(state_.status_text.rfind("Erased 2 face(s)", 0), 0u) << state_.status_text;
}

TEST_F(KeyRouting, SelectionStateQueries) {
    // A section plane deleted since it was selected is forgotten.
    state_.document.sections.resize(2);
    state_.selected_section = 1;
    EXPECT_EQ(valid_selected_section(), 1);
    state_.document.sections.resize(1);
    EXPECT_EQ(valid_selected_section(), -1);
    EXPECT_EQ(state_.selected_section, -1);

    // The Text tool types once its point is placed or text is typed.
    activate_tool(kToolText);
    EXPECT_FALSE(text_tool_is_typing());
    EXPECT_FALSE(text_tool_has_point());
    static_cast<TextTool&>(*state_.active_tool).started = true;
    EXPECT_TRUE(text_tool_has_point());
    EXPECT_TRUE(text_tool_is_typing());
    activate_tool(kToolLine);
    EXPECT_FALSE(text_tool_has_point());
}

TEST_F(KeyRouting, QuickRotateStepsCopyOnceAfterACtrlTap) {
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    test::add_box(group->mesh, {0, 0, 0}, {1, 1, 1});
    state_.node_selection = {group};
    open_quick_rotate_prompt(true);
    const std::size_t children = state_.document.root()->children.size();
    tap(VK_CONTROL);
    ASSERT_TRUE(state_.typing.prompt.copy);
    key(VK_RIGHT);  // about X, as a copy
    EXPECT_EQ(state_.typing.prompt.axis, 0);
    EXPECT_FALSE(state_.typing.prompt.copy);
    EXPECT_EQ(state_.document.root()->children.size(), children + 1);
    // The status tells the step, then the prompt again.
    EXPECT_NE(state_.status_text.find(" \xc2\xb7 Xoay \xc4\x91\xe1\xbb\x91i t\xc6\xb0\xe1\xbb\xa3ng"), std::string::npos)
        << state_.status_text;
    // Tab repeats the last choice, no longer a copy.
    const std::uint64_t steps = state_.history.size();
    key(VK_TAB);
    EXPECT_EQ(state_.history.size(), steps + 1);
    EXPECT_EQ(state_.typing.prompt.axis, 0);
    EXPECT_EQ(state_.document.root()->children.size(), children + 1);
}

}  // namespace
}  // namespace zelkor
