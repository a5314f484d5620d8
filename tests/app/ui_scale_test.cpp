/*
 * Checks how the interface scale is chosen and what follows from it. A scale text is parsed first;
 * the window's DPI then sets the global scale unless a valid override from the environment
 * replaces it. Icons, thumbnails and the message font are checked through recorded backend calls
 * and counters. The override is cached, so a test that changes the variable must reset it before
 * the new value can count.
 */
#include <gtest/gtest.h>

#include "shell_fixture.h"

using namespace zelkor;

TEST(UiScaleText, ParsesPercentCommaAndSpaces) {
    struct Case {
        const char* text;
        float value;  // 0: no valid scale
    };
    // The accepted range includes both ends: 0.5 and 4 pass, 0.4 and 5 give 0. A percent sign
    // divides by 100, so "50 %" is 0.5.
    const Case cases[] = {
        {"150%", 1.5f}, {"1,25", 1.25f}, {" 2 ", 2.0f}, {"\t3\t", 3.0f}, {"0.5", 0.5f},
        {"4", 4.0f},    {"5", 0},        {"0.4", 0},    {"1.5x", 0},     {"", 0},
        {"nan", 0},     {"inf", 0},      {"%", 0},      {"1.2.3", 0},    {"50 %", 0.5f},
        {"0x2", 0},     {"1e0", 1.0f},   {"?", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_ui_scale(c.text), c.value) << c.text;
}

class UiScale : public zelkor::testing::ShellTest {};

TEST_F(UiScale, TheDpiSetsTheScaleAndTheIcons) {
    ::setenv("ZELKOR_UI_SCALE", "", 1);
    // 144 / 96 gives 1.5, so 24 becomes 36 and -3 becomes -4.5, which rounds to -5.
    apply_window_dpi(backend_, 7, 144);
    EXPECT_EQ(g_ui_scale, 1.5f);
    EXPECT_EQ(ui_scaled(24), 36);
    EXPECT_EQ(ui_scaled(-3), -5);  // halves away from zero
    // The counter is compared with its value here, not with a fixed number, so earlier changes
    // don't matter.
    const auto gen = thumbnail_generation();
    apply_window_dpi(backend_, 0, 144);  // same scale: nothing dropped
    EXPECT_EQ(thumbnail_generation(), gen);
    apply_window_dpi(backend_, 0, 96);
    EXPECT_EQ(thumbnail_generation(), gen + 1);
    EXPECT_EQ(g_ui_scale, 1.0f);
    apply_window_dpi(backend_, 0, 0);
    EXPECT_EQ(g_ui_scale, 1.0f);
    const auto calls = backend_.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "set_window_icons 48 24"), calls.end());
}

TEST_F(UiScale, TheOverrideFixesTheScaleWhileIconsFollowTheDpi) {
    ::setenv("ZELKOR_UI_SCALE", "2", 1);
    apply_window_dpi(backend_, 3, 96);
    EXPECT_EQ(g_ui_scale, 2.0f);
    EXPECT_EQ(backend_.calls().back(), "set_window_icons 32 16");
    ::setenv("ZELKOR_UI_SCALE", "3", 1);
    apply_window_dpi(backend_, 3, 96);
    EXPECT_EQ(g_ui_scale, 2.0f);  // read once per process
}

TEST_F(UiScale, BadOverridesLeaveTheDpiInCharge) {
    for (const char* v : {"nan", "1.5x", "5", "", "1234567890123456789012345678901234"}) {
        // Without this reset the result cached on the first pass would answer for every later
        // text.
        reset_ui_scale_for_testing();
        ::setenv("ZELKOR_UI_SCALE", v, 1);
        EXPECT_EQ(ui_scale_override(), 0.0f) << v;
        apply_window_dpi(backend_, 0, 120);
        EXPECT_EQ(g_ui_scale, 1.25f) << v;
    }
    reset_ui_scale_for_testing();
    ::setenv("ZELKOR_UI_SCALE", "2\xC3\xA9", 1);  // a non-ASCII character reads as '?'
    EXPECT_EQ(ui_scale_override(), 0.0f);
}

TEST_F(UiScale, TheMessageFontIsCachedPerScale) {
    backend_.set_message_font({"DejaVu Sans", 12.0, 400});
    const auto a = ui_message_font(backend_);
    const auto b = ui_message_font(backend_);
    EXPECT_EQ(ui_message_font_builds(), 1);
    EXPECT_EQ(a.size_px, b.size_px);
    // 192 DPI doubles the scale, so the cached font no longer fits: the second build turns 12 into
    // 24 pixels.
    apply_window_dpi(backend_, 0, 192);
    const auto c = ui_message_font(backend_);
    EXPECT_EQ(ui_message_font_builds(), 2);
    EXPECT_EQ(c.size_px, 24.0);
    EXPECT_EQ(c.family, "DejaVu Sans");
    EXPECT_EQ(ui_semibold_font(backend_).weight, 600);
    EXPECT_EQ(ui_message_font_builds(), 2);
}
