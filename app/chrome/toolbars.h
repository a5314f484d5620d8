// The toolbar band and the tool palette: the command buttons' table (tooltip, icon and
// the menu command each runs), the buttons of each of the sixteen toolbars and of the
// palette, their pressed and hovered states, and the painter of both with its bitmap
// cache. An unchanged band costs one fingerprint over integers and two copies; a full
// paint costs the icons, each copied from the icon cache once it is warm. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/chrome/toolbar_buttons.h"
#include "platform/gui/paint_surface.h"

namespace zelkor {

// The grouped tool buttons: 1 the lines and arcs, 2 the shapes.
inline constexpr std::uint32_t kLineGroup = 1;
inline constexpr std::uint32_t kShapeGroup = 2;

// The tooltip of a command button; empty for an id that is not one.
std::u16string command_tooltip(std::int32_t id);
// The menu command a command button sends (views, styles, solid tools, sections, sandbox,
// panel and the plug-in style tools); 0 for the buttons that act themselves (file, edit,
// navigation) and for ids that are not buttons.
std::int32_t toolbar_command_menu_id(std::int32_t id);

// The buttons of one toolbar in its own pixels (x from 0, y inside one 44-dip row); a
// split button shows its group's current tool. Empty for an id outside 0 to 15.
std::vector<ToolbarButton> toolbar_buttons_of(std::int32_t toolbar_id);
// The palette's 24 buttons in client pixels, with a gap before each group; empty while
// the palette is hidden.
std::vector<PaletteButton> palette_buttons();
// True for the palette kinds that open a group (Line, Push/Pull, Move, Tape, Array).
bool palette_group_start(ToolKind kind);

struct ButtonState {
    bool active = false;
    bool hovered = false;
};
ButtonState toolbar_button_state(const ToolbarButton& button);
ButtonState palette_button_state(const PaletteButton& button);

// A closed figure of four quarter arcs of RADIUS in the corners of (X, Y, W, H).
void add_rounded_rect(gui::PaintPath& path, double x, double y, double width, double height,
                      double radius);
// The rounded backdrop of an active or hovered button (nothing otherwise).
void draw_button_highlight(gui::PaintSurface& dc, const gui::Rect& rect, bool active, bool hovered);
// A tool icon (IS_COMMAND false) or command icon through the icon cache into RECT in TINT
// (0xAARRGGBB). A rectangle without area draws nothing.
void blit_icon(gui::PaintSurface& dc, bool is_command, std::int32_t id, const gui::Rect& rect,
               std::uint32_t tint);

// A hash of everything the band and the palette show.
std::uint64_t toolbar_paint_fingerprint();
// Paints the band and the palette directly.
void paint_toolbars_now(gui::PaintSurface& dc);
// Paints them through the bitmap cache: an unchanged band is copied from it.
void paint_toolbars(gui::PaintSurface& dc);
// Forgets the cached band (the next paint paints directly).
void reset_toolbar_cache();
// Paints taken from the cache since start (tests and statistics).
std::uint64_t toolbar_cache_hits();

}  // namespace zelkor
