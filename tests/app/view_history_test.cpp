// The view history's Previous and Next (commands, Alt+arrows) and the path-trace preview's
// samples step (Ctrl+Shift+P and the bracket keys), through the main window's messages.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "app/actions/path_trace_samples.h"
#include "app/input/window_input.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

ViewHistoryEntry orbit_of(const AppState& s) { return {s.orbit_yaw, s.orbit_pitch, s.orbit_distance, s.orbit_target}; }

// Compares exactly, without a tolerance: a step has to restore the stored numbers themselves, not
// values worked out again from the camera.
void expect_same_orbit(const ViewHistoryEntry& a, const ViewHistoryEntry& b) {
    EXPECT_EQ(a.yaw, b.yaw);
    EXPECT_EQ(a.pitch, b.pitch);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.target.x, b.target.x);
    EXPECT_EQ(a.target.y, b.target.y);
    EXPECT_EQ(a.target.z, b.target.z);
}

// A distinct saved view for step I.
ViewHistoryEntry numbered_view(int i) {
    // Each field depends on I, so a mix-up of entries or fields shows. Step 2 gives yaw 0.02,
    // pitch 0.04, distance 3 and target (2, -2, 1). The distance starts at 1, so step 0 is not a
    // zero distance.
    const float f = static_cast<float>(i);
    return {0.01f * f, 0.02f * f, 1.0f + f, {f, -f, 0.5f * f}};
}

std::string ready_line(int spp) {
    return "Path-trace ready · " + std::to_string(spp) + " spp · [ ] adjust · Ctrl+Shift+P bump · F6 export · Esc exit";
}

using ViewHistory = WindowInput;

TEST_F(ViewHistory, EmptyStacksWriteTheirStatusAndChangeNothing) {
    state_.orbit_yaw = 0.3f;
    const ViewHistoryEntry start = orbit_of(state_);
    // The other stack holds an entry, to show that a step with nothing to go to neither takes from
    // it nor pushes the current view onto it.
    input_state().next_views.push_back(numbered_view(7));
    command(1608);
    EXPECT_EQ(state_.status_text, "No previous view");
    expect_same_orbit(orbit_of(state_), start);
    ASSERT_EQ(input_state().next_views.size(), 1u);
    expect_same_orbit(input_state().next_views[0], numbered_view(7));

    // The same check mirrored: Next has nothing to go to while Previous holds one entry.
    input_state().next_views.clear();
    input_state().previous_views.push_back(numbered_view(3));
    command(1612);
    EXPECT_EQ(state_.status_text, "No next view");
    expect_same_orbit(orbit_of(state_), start);
    ASSERT_EQ(input_state().previous_views.size(), 1u);
}

TEST_F(ViewHistory, PreviousThenNextComesBackToTheStartingView) {
    const ViewHistoryEntry start = orbit_of(state_);
    // The back of each stack is its most recent view. Previous takes view 2 from the back and
    // pushes the starting view onto the next views; Next undoes exactly that, so view 2 returns to
    // the back, above view 1.
    input_state().previous_views = {numbered_view(1), numbered_view(2)};
    command(1608);
    EXPECT_EQ(state_.status_text, "Previous view");
    expect_same_orbit(orbit_of(state_), numbered_view(2));
    // The camera follows the orbit at once.
    EXPECT_NEAR(length(state_.view_camera.target - numbered_view(2).target), 0.0f, 1e-6f);
    ASSERT_EQ(input_state().next_views.size(), 1u);
    expect_same_orbit(input_state().next_views[0], start);
    command(1612);
    EXPECT_EQ(state_.status_text, "Next view");
    expect_same_orbit(orbit_of(state_), start);
    ASSERT_EQ(input_state().previous_views.size(), 2u);
    expect_same_orbit(input_state().previous_views[1], numbered_view(2));
    EXPECT_TRUE(input_state().next_views.empty());
}

TEST_F(ViewHistory, ThirtyTwoStepsBackEmptyTheHistoryIntoTheNextViews) {
    for (int i = 0; i < 32; ++i) input_state().previous_views.push_back(numbered_view(i));
    const ViewHistoryEntry start = orbit_of(state_);
    for (int i = 31; i >= 0; --i) {
        command(1608);
        expect_same_orbit(orbit_of(state_), numbered_view(i));
        // Each step moves one entry across, so the total stays at 32 and no view is dropped on the
        // way.
        EXPECT_EQ(input_state().previous_views.size() + input_state().next_views.size(), 32u);
    }
    EXPECT_TRUE(input_state().previous_views.empty());
    ASSERT_EQ(input_state().next_views.size(), 32u);
    // The starting view was pushed first, so it is at the bottom. View 0 is now the current one
    // and is in neither stack.
    expect_same_orbit(input_state().next_views[0], start);
    command(1608);
    EXPECT_EQ(state_.status_text, "No previous view");
    expect_same_orbit(orbit_of(state_), numbered_view(0));
    EXPECT_EQ(input_state().next_views.size(), 32u);
}

// Both directions, by command and by Alt+arrow, end walking and ask for a redraw.
TEST_F(ViewHistory, ASteppedViewEndsWalking) {
    struct Case {
        const char* name;
        bool previous;
        bool by_key;
    };
    for (const Case& c : {Case{"1608", true, false}, Case{"1612", false, false}, Case{"Alt+Left", true, true},
                          Case{"Alt+Right", false, true}}) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, because a step moves entries between the stacks. Views 4 and 5
        // differ, so a step in the wrong direction is caught.
        input_state().previous_views = {numbered_view(4)};
        input_state().next_views = {numbered_view(5)};
        input_state().walk_mode = true;
        // Cleared so that the flag seen afterwards can only come from this step.
        state_.scene_dirty = false;
        if (c.by_key)
            send(WM_SYSKEYDOWN, c.previous ? VK_LEFT : VK_RIGHT, 1);
        else
            command(c.previous ? 1608 : 1612);
        EXPECT_FALSE(input_state().walk_mode);
        EXPECT_TRUE(state_.scene_dirty);
        expect_same_orbit(orbit_of(state_), numbered_view(c.previous ? 4 : 5));
        EXPECT_EQ(state_.status_text, c.previous ? "Previous view" : "Next view");
    }
    // An empty stack leaves walking on.
    input_state().previous_views.clear();
    // Nothing was stepped to, so the mode has to survive the command.
    input_state().walk_mode = true;
    command(1608);
    EXPECT_TRUE(input_state().walk_mode);
}

// The value is snapped to the nearest step (ties to the smaller, the distance to 1 counted
// as at most 999), moved one place and wrapped.
TEST_F(ViewHistory, SamplesSnapStepAndWrap) {
    struct Case {
        std::int32_t start, direction, expected;
    };
    // The steps are 1, 2, 4, 8, 16 and 32. 24 is 8 away from both 16 and 32, so it snaps to 16 and
    // moves up to 32. 1030 is 998 from 32 and counts as 999 from 1, so it snaps to 32 and wraps to
    // 1; at 1031 both count as 999 and the smaller wins, giving 2. Direction 0 moves up like 1,
    // and -7 moves one place only: 12 snaps to 8 and goes to 4.
    const Case cases[] = {
        {1, 1, 2},     {2, 1, 4},     {16, 1, 32},    {32, 1, 1},     {1, -1, 32},   {32, -1, 16},
        {8, 0, 16},    {3, 1, 4},     {3, -1, 1},     {6, 1, 8},      {6, -1, 2},    {24, 1, 32},
        {0, 1, 2},     {-5, -1, 32},  {1030, 1, 1},   {1031, 1, 2},   {4096, 1, 2},  {INT32_MIN, -1, 32},
        {INT32_MAX, 1, 2}, {12, -7, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.direction));
        state_.pathtrace_samples = c.start;
        // Switched off before each call, since the step itself must turn the mode on.
        state_.path_trace_mode = false;
        step_path_trace_samples(c.direction);
        EXPECT_EQ(state_.pathtrace_samples, c.expected);
        EXPECT_TRUE(state_.path_trace_mode);
        EXPECT_EQ(state_.status_text, ready_line(c.expected));
    }
}

// The sample count carries through the whole test: 4, 8 by the bump, 16, back to 8 and 4 by the
// brackets, then 8 with Shift held, where it stays.
TEST_F(ViewHistory, CtrlShiftPBumpsAndTheBracketsStepOnlyInPathTraceMode) {
    state_.pathtrace_samples = 4;
    // Before the mode is on, the brackets leave the samples alone.
    for (std::uint32_t vk : {VK_OEM_4, VK_OEM_6}) tap(vk);
    EXPECT_EQ(state_.pathtrace_samples, 4);
    EXPECT_FALSE(state_.path_trace_mode);

    // The modifiers go down before P and are released before the brackets are tried, because a
    // held Ctrl keeps the brackets from stepping.
    key(VK_CONTROL);
    key(VK_SHIFT);
    tap('P');
    key(VK_SHIFT, false);
    key(VK_CONTROL, false);
    EXPECT_EQ(state_.pathtrace_samples, 8);
    EXPECT_TRUE(state_.path_trace_mode);
    EXPECT_EQ(state_.status_text, ready_line(8));

    tap(VK_OEM_6);
    EXPECT_EQ(state_.pathtrace_samples, 16);
    tap(VK_OEM_4);
    tap(VK_OEM_4);
    EXPECT_EQ(state_.pathtrace_samples, 4);
    // Shift or not.
    key(VK_SHIFT);
    tap(VK_OEM_6);
    key(VK_SHIFT, false);
    EXPECT_EQ(state_.pathtrace_samples, 8);
    // Not with Ctrl.
    key(VK_CONTROL);
    tap(VK_OEM_6);
    key(VK_CONTROL, false);
    EXPECT_EQ(state_.pathtrace_samples, 8);
    // P alone is still the Push/Pull tool.
    tap('P');
    EXPECT_EQ(state_.pathtrace_samples, 8);
}

}  // namespace
}  // namespace zelkor::testing
