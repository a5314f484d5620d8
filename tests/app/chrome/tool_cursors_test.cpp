// The tool cursors: each shape's image size and hotspot at several sizes, the halo style,
// the cursor size from the UI scale, the cache through the headless windowing layer (made
// once, rebuilt when the size changes, the arrow without image cursors), and the choice
// of cursor over the viewport.
#include "app/chrome/tool_cursors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "platform/gui/headless.h"

namespace zelkor {
namespace {

// Takes the sixteen shapes through four sizes each, comparing the returned hotspot with one scaled
// here from the 32-unit grid. Tool shapes share the hotspot (7, 7), while the arrow, orbit, hand
// and magnifier have their own.
TEST(CursorImages, EachShapeHasItsSizeAndHotspot) {
    struct Case {
        int shape;
        int hot;  // grid units, x = y
    };
    const Case cases[] = {{kCursorArrow, 2},     {kCursorPencil, 7},   {kCursorEraser, 7},    {kCursorPaintBucket, 7},
                          {kCursorPushPull, 7},  {kCursorMove, 7},     {kCursorRotate, 7},    {kCursorScale, 7},
                          {kCursorOffset, 7},    {kCursorTape, 7},     {kCursorProtractor, 7}, {kCursorDimension, 7},
                          {kCursorText, 7},      {kCursorOrbit, 16},   {kCursorHand, 16},     {kCursorMagnifier, 12}};
    for (const Case& c : cases) {
        // 40 is the one size that is no power of two, so it gives fractions other than a half: 7
        // units become 8.75 px and round to 9.
        for (int size : {16, 32, 64, 40}) {
            const auto image = render_cursor_image(c.shape, size);
            ASSERT_TRUE(image) << c.shape;
            EXPECT_EQ(image->size, size);
            EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(size * size));
            // Dividing by 32.0 keeps the fraction for lround, which takes halves away from zero.
            // Integer division would turn 7 units at 16 px into 3 instead of 4.
            const int hot = static_cast<int>(std::lround(c.hot * size / 32.0));
            EXPECT_EQ(image->hot_x, hot) << c.shape << " at " << size;
            EXPECT_EQ(image->hot_y, hot) << c.shape << " at " << size;
            // Premultiplied: no colour channel above its alpha; some ink, not all.
            int inked = 0;
            // ASSERT leaves the test at the first bad pixel; EXPECT would report every one of up
            // to 4096 pixels.
            for (std::uint32_t p : image->pixels) {
                const std::uint32_t a = p >> 24;
                ASSERT_LE((p >> 16) & 0xFF, a);
                ASSERT_LE((p >> 8) & 0xFF, a);
                ASSERT_LE(p & 0xFF, a);
                inked += a > 0 ? 1 : 0;
            }
            // At 32 px the two limits require more than 51 and fewer than 768 of the 1024 pixels
            // to have some alpha.
            EXPECT_GT(inked, size * size / 20) << c.shape;
            EXPECT_LT(inked, size * size * 3 / 4) << c.shape;
        }
    }
    // Hotspots round to the nearest pixel: 7 units at 16 px is 3.5, so 4.
    EXPECT_EQ(render_cursor_image(kCursorPencil, 16)->hot_x, 4);
    EXPECT_EQ(render_cursor_image(kCursorPencil, 64)->hot_y, 14);
    EXPECT_EQ(render_cursor_image(kCursorOrbit, 32)->hot_x, 16);
}

TEST(CursorImages, ToolShapesCarryACrosshairAroundAnEmptyHotspotInTheHaloStyle) {
    const auto image = render_cursor_image(kCursorPencil, 64);  // 2 px per unit
    ASSERT_TRUE(image);
    // Pixels are stored row by row. The factor 64 ties this helper to the pencil image above, so
    // the arrow further down is indexed by hand.
    const auto px = [&](int x, int y) { return image->pixels[static_cast<std::size_t>(y * 64 + x)]; };
    // The hotspot itself carries no dark ink, only the ends of the arms' white halo.
    EXPECT_EQ(px(14, 14) & 0xFF, px(14, 14) >> 24);
    // At 2 px per unit the hotspot (7, 7) lies at pixel (14, 14). This pixel is grid (3, 7), four
    // units to its left; the next is (7, 12), five units below it.
    EXPECT_EQ(px(6, 14), 0xFF18181Cu);       // the crosshair's left arm, dark
    EXPECT_EQ(px(14, 24), 0xFF18181Cu);      // and its lower arm
    // One unit below the arm's row. White premultiplied by alpha 0xEB has 0xEB in its colour
    // channels too, hence the same number for alpha and blue.
    EXPECT_EQ(px(6, 16) >> 24, 0xEBu);       // under a white halo at alpha 0xEB
    EXPECT_EQ(px(6, 16) & 0xFF, 0xEBu);
    EXPECT_EQ(px(50, 50), 0xFFFFD65Au);      // the pencil body
    // The arrow has no crosshair.
    const auto arrow = render_cursor_image(kCursorArrow, 64);
    // The same pixel (6, 14) that holds the dark left arm in the pencil image.
    EXPECT_EQ(arrow->pixels[14 * 64 + 6], 0xFFFFFFFFu);  // inside the white arrow
    EXPECT_EQ(arrow->pixels[60 * 64 + 2], 0u);
}

TEST(CursorImages, UnknownShapesAndSizesGiveNothing) {
    for (int shape : {-1, 16, 99}) EXPECT_FALSE(render_cursor_image(shape, 32)) << shape;
    // The upper limit is inclusive: 1025 is refused, while 1024 still renders.
    for (int size : {0, -3, 1025}) EXPECT_FALSE(render_cursor_image(kCursorArrow, size)) << size;
    EXPECT_TRUE(render_cursor_image(kCursorArrow, 1024));
    gui::ImagePaintSurface image(8, 8);
    IconGraphics g{&image};
    // An unknown shape returns a hotspot with x at 0 and leaves the surface unpainted.
    const IconPoint none = draw_cursor_shape(g, 16);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(image.pixel(4, 4), 0u);
}

class ToolCursors : public ::testing::Test {
  protected:
    // The UI scale is a global, so it is set here and again on teardown; otherwise one test's
    // scale would change the cursor sizes in the next.
    ToolCursors() : scope_(state_) {
        state_.backend = &backend_;
        g_ui_scale = 1.0f;
    }
    ~ToolCursors() override {
        // Must run in the destructor body, while the members still exist: the cached cursors
        // belong to backend_, and the cache outlives the fixture.
        clear_tool_cursors();
        g_ui_scale = 1.0f;
    }
    // Counts creation calls over the whole test by matching the start of each logged call.
    // Destroying a cursor doesn't lower the count, unlike the size of image_cursors().
    int made() const {
        int n = 0;
        for (const std::string& c : backend_.calls()) n += c.rfind("create_image_cursor", 0) == 0 ? 1 : 0;
        return n;
    }
    // Members are destroyed in reverse order, so the scope ends before the state it was given, and
    // the backend that the state points to goes last.
    gui::HeadlessBackend backend_;
    ShellState state_;
    ScopedShellState scope_;
};

TEST_F(ToolCursors, TheSizeFollowsTheUiScaleButIsSixteenAtLeast) {
    struct Case {
        float scale;
        int size;
    };
    // 32 px times the scale, with a floor of 16: 0.4 gives 12.8 and is raised to 16, 0.6 gives
    // 19.2 and becomes 19.
    for (const Case c : {Case{1, 32}, {2, 64}, {1.5f, 48}, {0.4f, 16}, {0.25f, 16}, {0.5f, 16}, {0.6f, 19}, {8, 256}}) {
        g_ui_scale = c.scale;
        EXPECT_EQ(tool_cursor_size(), c.size) << c.scale;
    }
}

TEST_F(ToolCursors, CursorsAreMadeOnceAndRebuiltWhenTheSizeChanges) {
    const gui::CursorHandle line = tool_cursor(kCursorPencil);
    // Zero is the handle for "no image cursor", as the unknown shapes below show.
    ASSERT_NE(line, 0u);
    EXPECT_EQ(tool_cursor(kCursorPencil), line);
    EXPECT_EQ(made(), 1);
    const gui::CursorHandle orbit = tool_cursor(kCursorOrbit);
    EXPECT_NE(orbit, line);
    ASSERT_EQ(backend_.image_cursors().size(), 2u);
    EXPECT_EQ(backend_.image_cursors().at(line).width, 32);
    EXPECT_EQ(backend_.image_cursors().at(line).hot_x, 7);
    EXPECT_EQ(backend_.image_cursors().at(orbit).hot_y, 16);

    show_tool_cursor(kCursorPencil);
    EXPECT_EQ(backend_.shown_cursor(), "image 32x32 hot 7,7");

    // At scale 2 every cached cursor goes and the next is made at 64 px.
    g_ui_scale = 2.0f;
    show_tool_cursor(kCursorPencil);
    EXPECT_EQ(backend_.shown_cursor(), "image 64x64 hot 14,14");
    ASSERT_EQ(backend_.image_cursors().size(), 1u);
    // Pencil and orbit at 32 px, then pencil at 64 px. Orbit is not remade until it is requested.
    EXPECT_EQ(made(), 3);
    // Unknown shapes are the arrow.
    EXPECT_EQ(tool_cursor(-1), 0u);
    EXPECT_EQ(tool_cursor(16), 0u);
}

TEST_F(ToolCursors, WithoutImageCursorsTheSystemArrowIsShown) {
    backend_.set_image_cursors_supported(false);
    EXPECT_EQ(tool_cursor(kCursorMove), 0u);
    // Starts from a different cursor, so that "arrow" can only come from the call below.
    backend_.set_cursor(gui::StockCursor::Cross);
    show_tool_cursor(kCursorMove);
    EXPECT_EQ(backend_.shown_cursor(), "arrow");
    // Once the display can, the next request makes it.
    backend_.set_image_cursors_supported(true);
    // The earlier zero result must not stick in the cache, or this would still show the arrow.
    show_tool_cursor(kCursorMove);
    EXPECT_EQ(backend_.shown_cursor(), "image 32x32 hot 7,7");
}

// The rows fix the precedence: Pan while walking still gives the hand, and walking with the line
// tool gives the up arrow, not the pencil. Kinds without a shape of their own, such as 99, fall
// back to the cross.
TEST(ViewportCursor, NavigationThenWalkingThenTheToolsKind) {
    using gui::StockCursor;
    struct Case {
        NavMode mode;
        bool walking;
        ToolKind kind;
        // Shape -1 means that the stock cursor beside it is used.
        ViewportCursor cursor;
    };
    const Case cases[] = {
        {NavMode::Pan, true, kToolLine, {kCursorHand}},
        {NavMode::Orbit, false, kToolLine, {kCursorOrbit}},
        {NavMode::Zoom, false, kToolSelect, {kCursorMagnifier}},
        {NavMode::FieldOfView, false, kToolSelect, {kCursorMagnifier}},
        {NavMode::ZoomWindow, true, kToolSelect, {kCursorMagnifier}},
        {NavMode::PositionCamera, false, kToolSelect, {kCursorArrow}},
        {NavMode::None, true, kToolLine, {-1, StockCursor::UpArrow}},
        {NavMode::None, false, kToolSelect, {kCursorArrow}},
        {NavMode::None, false, kToolLine, {kCursorPencil}},
        {NavMode::None, false, kToolRectangle, {kCursorPencil}},
        {NavMode::None, false, kToolCenterArc, {kCursorPencil}},
        {NavMode::None, false, kToolWall, {kCursorPencil}},
        {NavMode::None, false, kToolFreehand, {kCursorPencil}},
        {NavMode::None, false, kToolThreePointArc, {kCursorPencil}},
        {NavMode::None, false, kToolPushPull, {kCursorPushPull}},
        {NavMode::None, false, kToolMove, {kCursorMove}},
        {NavMode::None, false, kToolArray, {kCursorMove}},
        {NavMode::None, false, kToolPlaceComponent, {kCursorMove}},
        {NavMode::None, false, kToolRotate, {kCursorRotate}},
        {NavMode::None, false, kToolOffset, {kCursorOffset}},
        {NavMode::None, false, kToolErase, {kCursorEraser}},
        {NavMode::None, false, kToolTape, {kCursorTape}},
        {NavMode::None, false, kToolMeasure, {kCursorDimension}},
        {NavMode::None, false, kToolDimensionRun, {kCursorDimension}},
        {NavMode::None, false, kToolPaint, {kCursorPaintBucket}},
        {NavMode::None, false, kToolProtractor, {kCursorProtractor}},
        {NavMode::None, false, kToolText, {kCursorText}},
        {NavMode::None, false, kToolScale, {kCursorScale}},
        {NavMode::None, false, kToolFollowMe, {-1, StockCursor::Cross}},
        {NavMode::None, false, kToolSectionPlane, {-1, StockCursor::Cross}},
        {NavMode::None, false, 99, {-1, StockCursor::Cross}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewport_cursor(c.mode, c.walking, c.kind), c.cursor)
            << static_cast<int>(c.mode) << " " << c.walking << " " << c.kind;
}

}  // namespace
}  // namespace zelkor
