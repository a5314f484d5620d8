// The tool cursors: sixteen vector shapes on a 32-unit grid in the halo outline style,
// rendered at 32 px x the UI scale (16 px at least) into premultiplied ARGB images that
// the windowing layer turns into cursors with their hotspots, kept for the process and
// rebuilt when the size changes; and the choice of cursor over the viewport.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/chrome/icon_painter.h"
#include "platform/gui/backend.h"

namespace zelkor {

enum ToolCursorShape : int {
    kCursorArrow = 0,
    kCursorPencil,
    kCursorEraser,
    kCursorPaintBucket,
    kCursorPushPull,
    kCursorMove,
    kCursorRotate,
    kCursorScale,
    kCursorOffset,
    kCursorTape,
    kCursorProtractor,
    kCursorDimension,
    kCursorText,
    kCursorOrbit,
    kCursorHand,
    kCursorMagnifier,
};
inline constexpr int kToolCursorCount = 16;

// Draws SHAPE in grid units (the caller scales the grid onto the image) and returns its
// hotspot in grid units; nothing, and (0, 0), for a shape outside 0 to 15.
IconPoint draw_cursor_shape(IconGraphics& graphics, int shape);

// The image of SHAPE at SIZE x SIZE px (premultiplied 0xAARRGGBB, top row first) with the
// hotspot lround(units x SIZE / 32); none for an unknown shape or a size outside 1 to 1024.
struct CursorImage {
    int size = 0;
    std::vector<std::uint32_t> pixels;
    int hot_x = 0, hot_y = 0;
};
std::optional<CursorImage> render_cursor_image(int shape, int size);

// The cursor of SHAPE at SIZE px through the windowing layer; 0 when it cannot be made.
gui::CursorHandle make_tool_cursor(int shape, int size);
// The pixel size of the tool cursors: ui_scaled(32), at least 16.
int tool_cursor_size();
// The cached cursor of SHAPE at the current size (all sixteen dropped first when the size
// changed); 0 stands for the system arrow, used when the cursor cannot be made.
gui::CursorHandle tool_cursor(int shape);
// Shows the tool cursor of SHAPE, or the system arrow in its place.
void show_tool_cursor(int shape);
// Destroys the cached cursors (the program's end, tests).
void clear_tool_cursors();

// What the viewport shows: a tool cursor shape, or a system cursor (SHAPE -1).
struct ViewportCursor {
    int shape = -1;
    gui::StockCursor stock = gui::StockCursor::Cross;
    bool operator==(const ViewportCursor&) const = default;
};
// The navigation mode first (Pan the hand, Orbit the orbit, the zooms the magnifier), then
// walking (the up-arrow), then the active tool's kind; the cross for any other kind.
ViewportCursor viewport_cursor(NavMode mode, bool walking, ToolKind kind);

}  // namespace zelkor
