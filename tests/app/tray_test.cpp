// The tray in the main window: its frame, title bars, scrolling and hit areas; the row
// widgets and their cache keys; the Instructor; the Styles, Fog, Shadows, Soften Edges,
// Model Info, Scenes and Outliner panels; and the clicks and wheel that act on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/services/status_texts.h"
#include "app/actions/tray_actions.h"
#include "app/chrome/instructor_panel.h"
#include "app/chrome/model_panels.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/tray_widgets.h"
#include "app/chrome/view_panels.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/dialogs/dialogs.h"
#include "app/input/tray_input.h"
#include "app/services/perf_trace.h"
#include "app/input/typed_value.h"
#include "app/document/wide_texts.h"
#include "app/input/window_input.h"
#include "core/foundation/units.h"
#include "platform/gui/headless_dialogs.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// Compared for exact equality in ticked(), so the sampled points must fall on solid fill; a
// blended edge pixel would read as not ticked.
constexpr gui::Argb kAccentPixel = 0xFFB85C2E;

// Each test changes state_ or the tray's shared state, calls paint(), then reads the result from
// two places: the pixels in image_ and the hit areas that the paint recorded. The chrome input,
// the Instructor, the clock, the log and the dialog host live outside the fixture, so the
// constructor and destructor put them into a known state around each test.
class Tray : public WindowInput {
  protected:
    Tray() {
        reset_chrome_input();
        reset_instructor_panel();
        state_.developer_info = false;
        auto host = std::make_unique<HeadlessDialogHost>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        // The tests need it to queue dialog scripts, while ownership passes to set_dialog_host.
        host_ = host.get();
        set_dialog_host(std::move(host));
    }
    // This runs even when a failed ASSERT leaves a test early, so a fake clock or a temporary log
    // set by one test does not reach the next one.
    ~Tray() override {
        set_tray_clock_for_testing(nullptr);
        set_perf_log_for_testing(nullptr);
        set_dialog_host(nullptr);
    }
    // Closed panels still paint their title bars, so a test that opens one panel afterwards gets
    // its rows near the top with little else in the list.
    void close_all() {
        for (int p = 0; p < 14; ++p) tray_panel_open_flag(p) = false;
    }
    // Paints the tray into a fresh image of the client's size.
    gui::ImagePaintSurface& paint() {
        // A new image each time means that a pixel that was not painted reads 0 instead of keeping
        // a colour from the last paint. It also ends the previous image, so a reference returned
        // by an earlier paint() must not be kept.
        image_ = std::make_unique<gui::ImagePaintSurface>(1440, 900);
        paint_tray(*image_);
        return *image_;
    }
    // Returns copies in paint order, so a test can go on using them after another paint has
    // rebuilt the list. The result is empty when no area of the kind was recorded.
    std::vector<TrayHitArea> areas_of(std::int32_t kind) {
        std::vector<TrayHitArea> out;
        for (const TrayHitArea& a : tray_state().tray_hit_areas)
            if (a.kind == kind) out.push_back(a);
        return out;
    }
    static int cx(const gui::Rect& r) { return (r.left + r.right) / 2; }
    static int cy(const gui::Rect& r) { return (r.top + r.bottom) / 2; }
    // The radio or checkbox glyph of an option row is filled with the accent when ticked.
    // (a radio's dot at the centre, a checkbox's square beside it).
    bool ticked(const TrayHitArea& a) {
        // The glyph is centred 12 scaled pixels from the row's left edge. The pixels come from
        // image_, so paint() must have run since the last change of state, and the row must lie in
        // the visible part of the tray.
        const int x = a.rect.left + ts(12), y = cy(a.rect);
        return image_->pixel(x, y) == kAccentPixel || image_->pixel(x - 3, y - 3) == kAccentPixel;
    }
    // Clicks the centre of the first area of KIND with argument ARG (painting first).
    // The area is scrolled into view first.
    void click_area(std::int32_t kind, std::int32_t arg) {
        // The first pass may only scroll, the second paints at the new offset and clicks. A row
        // centred at 1200 adds 750 to the offset and comes back at 450, unless the clamp stops it
        // earlier. A row that is still outside 40 to 860 on the second pass ends in the failure
        // below.
        for (int attempt = 0; attempt < 2; ++attempt) {
            paint();
            for (const TrayHitArea& a : tray_state().tray_hit_areas) {
                if (a.kind != kind || a.arg != arg) continue;
                if (cy(a.rect) < 40 || cy(a.rect) > 860) {
                    tray_state().scroll_offset += cy(a.rect) - 450;
                    clamp_tray_scroll();
                    // The recorded rectangles are stale once the offset has changed, so the loop
                    // is left for a fresh paint instead of clicking at the old place.
                    break;
                }
                ASSERT_TRUE(on_tray_click(window_, cx(a.rect), cy(a.rect)));
                // Leaves at once, since the click may have changed the list that the loop is
                // walking.
                return;
            }
        }
        FAIL() << "no area " << kind << "/" << arg;
    }
    std::unique_ptr<gui::ImagePaintSurface> image_;
    HeadlessDialogHost* host_ = nullptr;
};

// --- frame ---------------------------------------------------------------------------

TEST_F(Tray, AHiddenOrTinyTrayPaintsNothingAndRecordsNoArea) {
    state_.tray_docked = false;
    paint();
    EXPECT_TRUE(tray_state().tray_hit_areas.empty());
    EXPECT_EQ(image_->pixel(1300, 100), 0u);
    state_.tray_docked = true;
    g_ui_scale = 0.1f;  // 24 pixels wide
    paint();
    EXPECT_TRUE(tray_state().tray_hit_areas.empty());
    // The scale is a global. The checks above are EXPECTs, which do not leave the test, so this
    // line is reached even when one of them fails.
    g_ui_scale = 1.0f;
}

TEST_F(Tray, ClosedPanelsAreTitleBarsInPaintOrder) {
    close_all();
    const gui::Rect tray = tray_rect();
    ASSERT_EQ(tray.left, 1200);
    paint();
    std::vector<std::int32_t> order;
    for (const TrayHitArea& a : tray_state().tray_hit_areas) {
        EXPECT_EQ(a.kind, tray_hit::panel_title);
        EXPECT_EQ(a.rect.height(), 24);
        order.push_back(a.arg);
    }
    // The paint order is not the index order: 6 comes before 5, and 13 before 11. Index 10 is
    // absent because the fixture turns developer_info off.
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 13, 11, 12}));
    EXPECT_EQ(tray_state().content_height, 13 * 24);
    // The 13 titles take 312 pixels, less than the 850 below the header, so there is no thumb and
    // its rectangle is empty.
    EXPECT_EQ(tray_scroll_thumb_rect().right, 0);
    // White ground, grey header, closed title fill, the outline at the edge.
    EXPECT_EQ(image_->pixel(1430, 8), 0xFFE9ECF0u);
    // The header is 26 pixels high and a title 24, so this is the middle of the first title bar.
    EXPECT_EQ(image_->pixel(1430, 26 + 12), 0xFFF3F4F6u);
    EXPECT_EQ(image_->pixel(1300, 700), 0xFFFFFFFFu);
    EXPECT_EQ(image_->pixel(1200, 700), 0xFFDDE1E7u);
    state_.developer_info = true;
    paint();
    EXPECT_EQ(tray_state().content_height, 14 * 24);
    // The extra panel goes in at position 10, between Tags and Model Info, and pushes the last
    // three titles down by one.
    EXPECT_EQ(tray_state().tray_hit_areas[10].arg, kPanelLayers);
}

TEST_F(Tray, ContentTallerThanTheTrayGetsTheGutterAndAThumbAtOnce) {
    for (int p = 0; p < 14; ++p) tray_panel_open_flag(p) = true;
    paint();
    const TrayState& t = tray_state();
    // The tray is 876 pixels high and its header takes 26, which leaves 850 for content. The same
    // 850 gives the largest scroll offset, content_height - 850, in the tests below.
    EXPECT_GT(t.content_height, 876 - 26);
    const gui::Rect thumb = tray_scroll_thumb_rect();
    EXPECT_EQ(thumb.left, 1440 - 7);
    EXPECT_GE(thumb.height(), 24);
    // The relayout happened within the same paint: no row reaches into the gutter.
    for (const TrayHitArea& a : t.tray_hit_areas) EXPECT_LE(a.rect.right, 1440 - 8) << a.kind;
    // The thumb is painted in its resting grey.
    EXPECT_EQ(image_->pixel(cx(thumb), cy(thumb)), 0xFFB0B5BDu);
}

TEST_F(Tray, AScrollRequestMovesThePanelTitleToTheTopOrStaysPending) {
    for (int p = 0; p < 14; ++p) tray_panel_open_flag(p) = true;
    paint();
    tray_state().scroll_to_panel = kPanelSolidCheck;
    paint();
    // -1 means that no request is waiting: the paint that finds the panel uses the request up, so
    // later paints do not pull the tray back to it.
    EXPECT_EQ(tray_state().scroll_to_panel, -1);
    const auto titles = areas_of(tray_hit::panel_title);
    bool found = false;
    const TrayState& t = tray_state();
    for (const TrayHitArea& a : titles)
        if (a.arg == kPanelSolidCheck) {
            found = true;
            // At the top, unless the clamp kept the offset at the end of the content.
            EXPECT_TRUE(a.rect.top == 26 || t.scroll_offset == t.content_height - 850)
                << a.rect.top;
            EXPECT_GT(t.scroll_offset, 0);
        }
    EXPECT_TRUE(found);
    tray_state().scroll_to_panel = kPanelLayers;  // not painted without developer info
    paint();
    // A request for a panel that the paint did not meet is kept, not dropped, so it can still be
    // met once the panel is shown.
    EXPECT_EQ(tray_state().scroll_to_panel, kPanelLayers);
}

// The thumb's track runs from 28 to 874, 846 pixels. Its height is 846 * 850 / content height,
// rounded down: 845 for 851 and 211 for 3400. For the largest height the quotient is 0 and the
// minimum of 24 applies. There the offset times the free track would not fit in 32 bits, so a
// narrow product would put the thumb in the wrong place.
TEST_F(Tray, ThumbArithmeticStaysInIntegersAtExtremes) {
    TrayState& t = tray_state();
    struct Case {
        std::int32_t height, offset;
        int top, bottom;
    } cases[] = {
        {850, 0, 0, 0},          // fits exactly: no thumb
        {851, 0, 28, 28 + 845},  // one pixel more: a thumb
        {3400, 2550, 876 - 2 - 211, 876 - 2},
        {2147483647, 2147483647 - 850, 876 - 2 - 24, 876 - 2},  // at least 24
    };
    for (const Case& c : cases) {
        t.content_height = c.height;
        t.scroll_offset = c.offset;
        const gui::Rect r = tray_scroll_thumb_rect();
        EXPECT_EQ(r.top, c.top) << c.height;
        EXPECT_EQ(r.bottom, c.bottom) << c.height;
    }
    t.content_height = 2147483647;
    // The smallest 32-bit value, written as a difference because 2147483648 does not fit in an
    // int. Subtracting from it or negating it would overflow, yet the clamp must bring it to 0 and
    // report a change.
    t.scroll_offset = -2147483647 - 1;
    EXPECT_TRUE(clamp_tray_scroll());
    EXPECT_EQ(t.scroll_offset, 0);
}

TEST_F(Tray, HoverCountsOnlyInsideTheContentArea) {
    paint();
    chrome_input().last_client_mouse = {1300, 10};  // in the header
    // The rectangle itself covers y = 10, but rows scrolled under the header must not light up
    // there, so hovering starts at y = 26.
    EXPECT_FALSE(tray_hover({1200, 0, 1440, 40}));
    chrome_input().last_client_mouse = {1300, 30};
    EXPECT_TRUE(tray_hover({1200, 0, 1440, 40}));
    EXPECT_FALSE(tray_hover({1200, 0, 1300, 40}));  // half-open on the right
}

double g_fake_ms = 0.0;
// Each reading is one millisecond later than the last, so every interval between two neighbouring
// readings is exactly 1.00. The time is kept in a global because the clock is passed as a plain
// function, which has no state of its own.
double fake_clock() {
    return g_fake_ms += 1.0;
}

TEST_F(Tray, TheTimingLineIsWrittenOnlyForSlowPaints) {
    close_all();
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    set_perf_log_for_testing(log);
    g_fake_ms = 0.0;
    set_tray_clock_for_testing(&fake_clock);
    paint();
    // Moves back to the start of the line just written; C also requires a repositioning between
    // writing to a stream and reading from it.
    std::rewind(log);
    char line[1024] = {};
    ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
    // The line opens with 1.000, the fake clock's first reading. The title and the 13 panels take
    // one millisecond each, which gives the total of 14.00. An added or removed clock reading in
    // the paint changes these numbers.
    EXPECT_EQ(std::string(line),
              "1.000 trayprof 14.00 | title 1.00 Instructor 1.00 Entity Info 1.00 Materials 1.00 "
              "Components 1.00 "
              "Styles 1.00 Fog 1.00 Shadows 1.00 Soften Edges 1.00 Solid Check 1.00 Tags 1.00 "
              "Model Info 1.00 "
              "Scenes 1.00 Outliner 1.00\n");
    std::fclose(log);
    // A quick paint writes nothing.
    log = std::tmpfile();
    set_perf_log_for_testing(log);
    // The same 14 intervals now add up to about 1.4 ms, below the limit for a line. The clock
    // carries on from its old value, as only differences count.
    set_tray_clock_for_testing([] { return g_fake_ms += 0.1; });
    paint();
    // The position of a fresh file is 0 and any write would move it.
    EXPECT_EQ(std::ftell(log), 0);
    set_perf_log_for_testing(nullptr);
    std::fclose(log);
}

TEST_F(Tray, TitleBarsAreCachedByHoverAndScale) {
    close_all();
    paint();
    // With all panels closed no option row is drawn, so the counter must stand still. The colour
    // checks below show that the title images do change with hover.
    const std::uint64_t before = option_row_paints();
    paint();  // nothing changed: copies only (no option rows either)
    EXPECT_EQ(option_row_paints(), before);
    const TrayHitArea title = areas_of(tray_hit::panel_title)[2];
    chrome_input().last_client_mouse = {cx(title.rect), cy(title.rect)};
    paint();
    EXPECT_EQ(image_->pixel(1430, cy(title.rect)), 0xFFE5E9EFu);  // hovered fill
    // A point outside the client hits no row. The title must return to its resting colour, so the
    // hovered image may not be reused for it.
    chrome_input().last_client_mouse = {-1, -1};
    paint();
    EXPECT_EQ(image_->pixel(1430, cy(title.rect)), 0xFFF3F4F6u);
    g_ui_scale = 2.0f;
    paint();
    EXPECT_EQ(areas_of(tray_hit::panel_title)[0].rect.height(), 48);
    g_ui_scale = 1.0f;
}

// --- row widgets ----------------------------------------------------------------------

TEST_F(Tray, BorderKeysFollowTheOutlineBands) {
    // The tray is [1200, 0, 1440, 876].
    struct Case {
        gui::Rect row;
        const char* key;
    } cases[] = {
        {{1204, 300, 1436, 322}, "|u-"},
        {{1204, -10, 1436, 1}, "|u-4,10,236,886"},     // meets the top band
        {{1204, 870, 1436, 892}, "|u-4,-870,236,6"},   // crosses the bottom edge
        {{1200, 300, 1440, 322}, "|u0,-300,240,576"},  // full width
        {{1201, 300, 1436, 322}, "|u-1,-300,239,576"},
        {{1202, 300, 1438, 322}, "|u-2,-300,238,576"},
    };
    // The key holds the tray's rectangle relative to the row, because a row that meets the outline
    // has part of it in its cached image. For the row at 1204, -10 that is 1200 - 1204 = -4, 0 +
    // 10 = 10, 1440 - 1204 = 236 and 876 + 10 = 886. A row clear of the outline gets just "|u-",
    // so equal rows share one image at any height.
    for (const Case& c : cases) EXPECT_EQ(tray_border_key(c.row), c.key) << c.row.top;
}

TEST_F(Tray, OptionRowKeysNameEveryFlagTheColourAndTheLabel) {
    paint();
    OptionRow row;
    row.rect = {1204, 300, 1436, 322};
    row.box_width = 24;
    row.ticked = true;
    row.radio = true;
    row.accent = true;
    row.label = "Medium";
    const gui::FontDesc font{"Sans", 12.0, 400};
    // The key starts with the row's width, 1436 - 1204 = 232, its height 22 and the box width 24.
    // The six flags end with hovered, selected and glyph, after the three set above: ticked, radio
    // and accent. A flag missing from the key would let a row be painted with another row's image.
    EXPECT_EQ(option_row_key(row, font), "232|22|24|0|111001|10141c|1000|Sans/12.00/400|Medium|u-");
    row.label = nullptr;
    row.selected = true;
    row.glyph = false;
    chrome_input().last_client_mouse = {1300, 310};  // a selected row is never hovered
    // A null label gives an empty field. The fourth flag stays 0 although the mouse is on the row,
    // and turns to 1 below once the row is no longer selected.
    EXPECT_EQ(option_row_key(row, font), "232|22|24|0|111010|10141c|1000|Sans/12.00/400||u-");
    row.selected = false;
    EXPECT_EQ(option_row_key(row, font), "232|22|24|0|111100|10141c|1000|Sans/12.00/400||u-");
}

TEST_F(Tray, HoverAndSelectionGroundsFollowTheScale) {
    gui::ImagePaintSurface dc(200, 100);
    paint();
    chrome_input().last_client_mouse = {1300, 310};
    // Drawn in client coordinates: move the little surface's origin under the row.
    dc.translate(-1200, -300);
    g_ui_scale = 2.0f;
    paint_row_hover(dc, {1204, 300, 1436, 344}, false);
    // After the translation, surface pixel (50, 0) is client point (1250, 300), the row's top
    // line. The value 0 means that nothing was painted there.
    EXPECT_EQ(dc.pixel(50, 0), 0u);  // one pixel left at the top at scale 2
    EXPECT_EQ(dc.pixel(50, 1), 0xFFEDEFF2u);
    g_ui_scale = 1.0f;
    // At most 4s high: the flat fill.
    paint_selected_row_background(dc, {1210, 360, 1300, 364});
    EXPECT_EQ(dc.pixel(20, 62), 0xFFFBF0E9u);
}

TEST_F(Tray, SliderKnobsStayOnTheirTrack) {
    struct Case {
        double fraction;
        int knob_x;
    } cases[] = {{-3.0, 1200 + 52 + 4}, {7.0, 1440 - 60 - 6 - 4}, {std::nan(""), 1200 + 52 + 4}};
    // NaN is the case that an ordinary clamp misses, since every comparison with it is false, and
    // converting it to an integer pixel is undefined. It must end at the left like a negative
    // fraction.
    for (const Case& c : cases) {
        gui::ImagePaintSurface dc(1440, 400);
        // The row is painted directly and not through paint_tray, so the list is emptied by hand;
        // otherwise the count below would include the areas of the previous case.
        tray_state().tray_hit_areas.clear();
        PanelCursor p{dc, {1200, 0, 1440, 200000}, 100};
        paint_slider_row(p, "Time", "05:00", c.fraction, tray_hit::shadow_time_slider, 22);
        EXPECT_EQ(p.y, 122);
        ASSERT_EQ(tray_state().tray_hit_areas.size(), 1u);
        EXPECT_EQ(tray_state().tray_hit_areas[0].rect.left, 1252);
        // The row starts at y = 100 and is 22 high, so 111 is its middle.
        EXPECT_EQ(dc.pixel(c.knob_x, 111), 0xFF969696u) << c.fraction;  // grey: shadows off
    }
}

// --- Instructor -----------------------------------------------------------------------

TEST_F(Tray, TheInstructorExplainsTheToolOrTheNavigation) {
    // A camera mode replaces the tool's texts, and walking replaces those of the mode: Pan while
    // walking reads "Walk". PositionCamera has no texts of its own here and falls back to the
    // tool. An unknown tool kind still gets a title, with null for the two optional texts.
    struct Case {
        ToolKind tool;
        NavMode nav;
        bool walking;
        std::string title;
        bool modifiers, tip;
    } cases[] = {
        {kToolSelect, NavMode::None, false, "Select", true, true},
        {kToolOffset, NavMode::None, false, "Offset", false, false},
        {kToolSelect, NavMode::Orbit, false, "Orbit", false, true},
        {kToolSelect, NavMode::FieldOfView, false, "Zoom", true, true},
        {kToolSelect, NavMode::ZoomWindow, false, "Zoom Window", false, false},
        {kToolSelect, NavMode::Pan, true, "Walk", true, true},
        {kToolLine, NavMode::PositionCamera, false, "Line", true, true},
        {99, NavMode::None, false, "Tool", false, false},
    };
    for (const Case& c : cases) {
        state_.active_tool_kind = c.tool;
        state_.nav_mode = c.nav;
        input_state().walk_mode = c.walking;
        const InstructorTexts t = instructor_texts();
        EXPECT_EQ(std::string(t.title), c.title);
        EXPECT_EQ(t.modifier_keys != nullptr, c.modifiers) << c.title;
        EXPECT_EQ(t.tip != nullptr, c.tip) << c.title;
    }
    input_state().walk_mode = false;
    state_.nav_mode = NavMode::None;
    EXPECT_EQ(std::string(tool_instruction_text(kToolSelect)),
              "Click a face, edge, or vertex. Drag a box to select several. Shift adds to the "
              "selection.");
    EXPECT_EQ(std::string(tool_tip_text(kToolSelect)),
              "Ctrl + Alt + Shift + = grows the selection to touching faces.");
    EXPECT_EQ(std::string(tool_instruction_text(99)).substr(0, 26), "Hold the scroll wheel and ");
}

TEST_F(Tray, TheInstructorKeepsItsTallestHeightUntilTheWidthChanges) {
    gui::ImagePaintSurface dc(1440, 900);
    const gui::Rect layout{1200, 50, 1440, 200050};
    state_.active_tool_kind = kToolWall;  // long texts
    const int tall = paint_instructor_panel(dc, layout, 50) - 50;
    EXPECT_GE(tall, 232);
    state_.active_tool_kind = kToolOffset;
    // The short texts keep the height measured for the long ones, so that changing the tool does
    // not make the panels below jump.
    EXPECT_EQ(paint_instructor_panel(dc, layout, 50) - 50, tall);
    // A narrower column measures afresh: the short texts fit the minimum.
    const gui::Rect narrower{1200, 50, 1400, 200050};
    EXPECT_EQ(paint_instructor_panel(dc, narrower, 50) - 50, 232);
    // The map of measured heights is emptied before it passes 256 entries.
    for (int w = 0; w < 300; ++w) paint_instructor_panel(dc, {1200, 50, 1300 + w, 200050}, 50);
    // The loop above uses 300 different widths, 100 to 399, more than the map may hold, so the
    // count passes only if the map was emptied on the way.
    EXPECT_LE(instructor_height_map_size(), 256u);
}

// --- view panels ----------------------------------------------------------------------

TEST_F(Tray, StylesFogAndSoftenRowsTickTheCurrentValues) {
    close_all();
    state_.tray_styles_open = state_.tray_fog_open = state_.tray_soften_open = true;
    // Slightly off 0.25 on purpose: the second level must still be ticked, so levels are matched
    // with a tolerance. 0.3 further down is too far away and ticks none.
    state_.fog = 0.2500004f;
    state_.soften_angle_deg = 25.0f;
    state_.show_edges = false;
    state_.wireframe = state_.xray = true;
    paint();
    const auto styles = areas_of(tray_hit::face_style);
    ASSERT_EQ(styles.size(), 5u);
    EXPECT_TRUE(ticked(styles[0]));  // wireframe wins over x-ray
    EXPECT_FALSE(ticked(styles[3]));
    const auto shows = areas_of(tray_hit::style_show_toggle);
    ASSERT_EQ(shows.size(), 7u);
    EXPECT_FALSE(ticked(shows[0]));
    EXPECT_TRUE(ticked(shows[1]));  // profiles on by default
    const auto fog = areas_of(tray_hit::fog_level);
    ASSERT_EQ(fog.size(), 4u);
    EXPECT_TRUE(ticked(fog[1]));
    const auto soften = areas_of(tray_hit::soften_angle);
    ASSERT_EQ(soften.size(), 5u);
    // 25 degrees is none of the five offered angles, and the nearest one must not be ticked in its
    // place.
    for (const TrayHitArea& a : soften) EXPECT_FALSE(ticked(a));
    EXPECT_EQ(areas_of(tray_hit::soften_button).size(), 1u);
    state_.wireframe = state_.xray = false;
    // With neither wireframe nor x-ray set, the style falls back to index 2.
    EXPECT_EQ(current_face_style(), 2);
    state_.fog = 0.3f;
    paint();
    for (const TrayHitArea& a : areas_of(tray_hit::fog_level)) EXPECT_FALSE(ticked(a));
}

TEST_F(Tray, TheSoftenButtonShowsTheTypedAngleClamped) {
    struct Case {
        const char* typed;
        float angle;
    } cases[] = {{"12.5", 12.5f}, {"500", 180.0f}, {"0.2", 1.0f},    {"abc", 30.0f},
                 {"", 30.0f},     {"nan", 30.0f},  {"1e999", 30.0f}, {"45deg", 45.0f}};
    for (const Case& c : cases) {
        // typed_field_of_view reads the Soften buffer. Finite numbers are clamped to 1 to 180, and
        // text after the number is ignored. Text that gives no finite number yields 30, so "1e999"
        // becomes 30 and not 180.
        typed_buffer(TypedBuffer::Soften) = c.typed;
        EXPECT_FLOAT_EQ(typed_field_of_view(), c.angle) << c.typed;
    }
    typed_buffer(TypedBuffer::Soften).clear();
    EXPECT_EQ(number_text_g(12.5f), "12.5");
    EXPECT_EQ(number_text_g(30.0f), "30");
}

TEST_F(Tray, TheShadowsPanelPlacesItsSlidersAndPresets) {
    close_all();
    state_.tray_shadows_open = true;
    state_.shadow_minute = 240;  // 04:00: left end
    state_.light_preset = 3;
    paint();
    EXPECT_EQ(areas_of(tray_hit::shadows_toggle).size(), 1u);
    ASSERT_EQ(areas_of(tray_hit::shadow_time_slider).size(), 1u);
    ASSERT_EQ(areas_of(tray_hit::shadow_date_slider).size(), 1u);
    const auto presets = areas_of(tray_hit::lighting_preset);
    ASSERT_EQ(presets.size(), 5u);
    EXPECT_TRUE(ticked(presets[3]));
    const gui::Rect track = areas_of(tray_hit::shadow_time_slider)[0].rect;
    // 04:00 is the start of the slider's range, so the knob sits 4 pixels inside the track's left
    // end, as for a fraction of 0 or less.
    EXPECT_EQ(image_->pixel(track.left + 4, cy(track)), 0xFF969696u);
}

// --- model panels ---------------------------------------------------------------------

TEST_F(Tray, ModelInfoScenesAndOutlinerLayOutTheirRows) {
    close_all();
    state_.tray_model_info_open = state_.tray_scenes_open = state_.tray_outliner_open = true;
    state_.document.length_unit = 4;
    paint();
    const auto units = areas_of(tray_hit::length_unit);
    ASSERT_EQ(units.size(), 6u);
    EXPECT_TRUE(ticked(units[4]));
    EXPECT_FALSE(ticked(units[2]));
    EXPECT_EQ(length_unit_row_text(4), "ft   (3.72 m → " + format_length(3.72f, 4) + ")");
    EXPECT_EQ(areas_of(tray_hit::model_info_link).size(), 1u);
    // No scenes: an add button and no delete area.
    EXPECT_EQ(areas_of(tray_hit::scene_add).size(), 1u);
    EXPECT_TRUE(areas_of(tray_hit::scene_delete).empty());
    EXPECT_EQ(tray_state().outliner_line_height, 20);
    // Two lines of outliner_line_height, 20 pixels each.
    EXPECT_EQ(tray_state().outliner_rect.height(),
              40);  // the title and "(no groups or components)"
    for (int i = 0; i < 20; ++i) state_.document.scenes.push_back(Scene{});
    state_.document.scenes[0].name = "Front";
    paint();
    const auto rows = areas_of(tray_hit::scene_row);
    // The panel lists at most 16 scenes, so the last four of the 20 have no row to click.
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[15].arg, 15);
    EXPECT_EQ(areas_of(tray_hit::scene_delete).size(), 1u);
    EXPECT_EQ(scene_display_name(state_.document.scenes[0], 0), "Front");
    // An empty name is replaced by the position counted from 1, so index 2 reads "Scene 3".
    EXPECT_EQ(scene_display_name(state_.document.scenes[2], 2), "Scene 3");
}

// --- input ----------------------------------------------------------------------------

TEST_F(Tray, ClicksOnPanelRowsChangeTheViewSettings) {
    close_all();
    state_.tray_styles_open = state_.tray_fog_open = state_.tray_shadows_open =
        state_.tray_soften_open = true;
    state_.tray_model_info_open = true;
    struct Case {
        std::int32_t kind, arg;
        std::string status;
    } cases[] = {
        {tray_hit::style_show_toggle, 0, "Edges off"},
        {tray_hit::style_show_toggle, 0, "Edges on"},
        {tray_hit::style_show_toggle, 4, "Axes off"},
        {tray_hit::lighting_preset, 0, "Lighting: exterior_sun"},
        {tray_hit::lighting_preset, 4, "Lighting: night"},
        {tray_hit::soften_angle, 3, "Soften angle 45°. Press Ctrl+Shift+F to apply it."},
        {tray_hit::shadows_toggle, 0, "Shadows on"},
        {tray_hit::face_style, 0, "Face style: Wireframe"},
        {tray_hit::length_unit, 0,
         "Length unit: Decimal - Millimeters (mm) · 3.72 m reads " + format_length(3.72f, 0)},
    };
    // The cases share one state and run in order: the second click on the edges row undoes the
    // first. The checks after the loop see what all the clicks left behind.
    for (const Case& c : cases) {
        click_area(c.kind, c.arg);
        EXPECT_EQ(state_.status_text, c.status);
    }
    EXPECT_FALSE(state_.world_axes);
    EXPECT_EQ(state_.light_preset, 4);
    EXPECT_FLOAT_EQ(state_.soften_angle_deg, 45.0f);
    EXPECT_TRUE(state_.wireframe);
    EXPECT_EQ(state_.document.length_unit, 0);
    EXPECT_TRUE(state_.modified);
    click_area(tray_hit::fog_level, 2);
    EXPECT_FLOAT_EQ(state_.fog, 0.55f);
    // The header and the space between rows take the click and change nothing.
    const std::string status = state_.status_text;
    paint();
    EXPECT_TRUE(on_tray_click(window_, 1300, 5));
    const auto fog = areas_of(tray_hit::fog_level);
    EXPECT_TRUE(on_tray_click(window_, 1201, cy(fog[0].rect)));  // left of the inset rows
    // A click inside the tray returns true even where it hits no row, so it is not passed on to
    // the model behind. One pixel left of the tray, at 1199, it returns false.
    EXPECT_FALSE(on_tray_click(window_, 1199, 300));
    EXPECT_EQ(state_.status_text, status);
    EXPECT_FLOAT_EQ(state_.fog, 0.55f);
}

TEST_F(Tray, ArgumentsOutOfRangeAndTheVisibilityRefusals) {
    state_.status_text.clear();
    // The actions are called directly, since a painted row could not carry these arguments. 7 is
    // the first index past the seven toggles, and 4 the first past the four fog levels; both must
    // be ignored without a status text.
    for (std::int32_t arg : {-1, 7, 1000})
        tray_hit_action(window_, {tray_hit::style_show_toggle, {}, arg}, 0);
    for (std::int32_t arg : {-1, 4}) tray_hit_action(window_, {tray_hit::fog_level, {}, arg}, 0);
    EXPECT_TRUE(state_.show_edges);
    EXPECT_FLOAT_EQ(state_.fog, 0.0f);
    EXPECT_TRUE(state_.status_text.empty());
    // Layer 0 while visible, and tag 0 while visible, are refused and run no command.
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    const std::size_t commands = state_.history.size();
    tray_hit_action(window_, {tray_hit::layer_visibility, {}, 0}, 0);
    EXPECT_EQ(state_.status_text.rfind("Layer 0 is the default layer and is always visible", 0),
              0u);
    tray_hit_action(window_, {tray_hit::tag_visibility, {}, 0}, 0);
    EXPECT_EQ(state_.status_text,
              "Layer0 (Untagged) is always visible: it holds everything that has no other tag. Put "
              "geometry on "
              "another tag to hide it.");
    EXPECT_EQ(state_.history.size(), commands);
    // Another tag hides and shows through the history.
    state_.document.tags.push_back({"Walls", true});
    tray_hit_action(window_, {tray_hit::tag_visibility, {}, 1}, 0);
    EXPECT_EQ(state_.status_text, "Walls hidden");
    EXPECT_FALSE(state_.document.tags[1].visible);
    tray_hit_action(window_, {tray_hit::tag_visibility, {}, 1}, 0);
    EXPECT_EQ(state_.status_text, "Walls shown");
    // Hiding and showing are one history entry each, while the two refusals above added none.
    EXPECT_EQ(state_.history.size(), commands + 2);
}

TEST_F(Tray, MaterialCategoriesWrapThroughAll) {
    for (const char* category : {"Wood", "Stone", "Metal", "Wood"}) {
        Material m;
        m.name = category;
        m.collection = category;
        state_.materials.add(m);
    }
    const std::int64_t n = static_cast<std::int64_t>(state_.materials.categories().size());
    // The second "Wood" adds no category. They stay in order of first appearance, which is why the
    // last one, index 2, is Metal.
    ASSERT_EQ(n, 3);
    tray_state().material_filter = -1;
    for (std::int64_t step = 0; step <= n; ++step) {
        tray_hit_action(window_, {tray_hit::material_category_arrow, {}, 1}, 0);
        // -1 stands for all materials. The filter steps through 0, 1 and 2 and returns to -1 on
        // the fourth click.
        EXPECT_EQ(tray_state().material_filter, step < n ? step : -1);
    }
    EXPECT_EQ(state_.status_text, "Materials: all");
    tray_hit_action(window_, {tray_hit::material_category_arrow, {}, 0}, 0);
    EXPECT_EQ(tray_state().material_filter, n - 1);  // "previous" from all: the last
    EXPECT_EQ(state_.status_text, "Materials: Metal");
}

TEST_F(Tray, ScenesAreAddedAndChosenFromTheTray) {
    close_all();
    state_.tray_scenes_open = true;
    click_area(tray_hit::scene_add, 0);
    ASSERT_EQ(state_.document.scenes.size(), 1u);
    click_area(tray_hit::scene_add, 0);
    ASSERT_EQ(state_.document.scenes.size(), 2u);
    click_area(tray_hit::scene_row, 0);
    EXPECT_EQ(current_scene_index(), 0);
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    backend_.script_message_box(gui::IDYES);
    click_area(tray_hit::scene_delete, 0);
    EXPECT_EQ(state_.document.scenes.size(), 1u);
}

TEST_F(Tray, TheModelInfoLinkOpensTheDialogWithThePanelsLines) {
    close_all();
    state_.tray_model_info_open = true;
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    std::u16string labels, values;
    // The script runs inside the click below, when the dialog opens, so the captured references
    // are still valid. It has to close the dialog itself with IDCANCEL.
    host_->script([&](HeadlessDialog& dlg) {
        labels = dlg.control(308).text;
        values = dlg.control(310).text;
        dlg.click(gui::IDCANCEL);
    });
    click_area(tray_hit::model_info_link, 0);
    // Shows that the dialog really opened; otherwise the script would still be waiting and both
    // texts would be empty.
    EXPECT_EQ(host_->scripts_left(), 0u);
    EXPECT_EQ(labels.substr(0, 14), u"Edges\r\nFaces\r\n");
    // Labels and values are separate texts paired line by line, so both must keep the same order:
    // a box has 12 edges and 6 faces.
    EXPECT_EQ(values.substr(0, 7), u"12\r\n6\r\n");
}

TEST_F(Tray, TheWheelOverTheTrayScrollsItByHalfANotchOfSixty) {
    TrayState& t = tray_state();
    // Set by hand and not painted afterwards, as a paint would measure the real content again. The
    // largest offset is 3400 - 850 = 2550.
    t.content_height = 3400;
    struct Case {
        int delta, x, y;
        std::int32_t offset;
    } cases[] = {
        {-120, 1300, 400, 60}, {-240, 1300, 400, 180},    {120, 1300, 400, 120},
        {1, 1300, 400, 120},   {-1, 1300, 400, 120},      {-3, 1300, 400, 121},
        {32767, 1300, 5, 0},   {-32768, 1439, 875, 2550},
    };
    // The offsets add up from case to case, each by -delta / 2 rounded towards zero: 0, 60, 180,
    // 120, then no change for 1 and -1, and 121 after -3. The two extreme deltas are stopped at 0
    // and 2550. The wheel also works over the header at y = 5 and on the tray's last pixel, 1439,
    // 875.
    for (const Case& c : cases) {
        wheel(c.delta, c.x, c.y);
        EXPECT_EQ(t.scroll_offset, c.offset) << c.delta;
    }
    // Over the viewport the wheel zooms and leaves the tray alone.
    wheel(-120, 600, 400);
    EXPECT_EQ(t.scroll_offset, 2550);
}

}  // namespace
}  // namespace zelkor::testing
