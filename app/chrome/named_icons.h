// The vector icons of the tools and toolbar commands: a table of layered icons under text
// keys (each layer a path text with a plain or gradient fill and an outline), the stroke
// drawings of the commands without a table entry, and the entry points that set up the
// icon painter for a button rectangle. Drawing an icon costs its layers; the chrome keeps
// the results in its bitmap cache.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/chrome/icon_painter.h"
#include "tools/tool.h"

namespace zelkor {

// A linear ramp from (x0, y0) to (x1, y1) in design units; used with 2 stops or more.
struct IconGradient {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int count = 0;
    std::uint32_t colours[6] = {};
    float positions[6] = {};
};

// One layer of a named icon, drawn in table order.
struct IconPart {
    std::string path;           // path text in design units
    std::uint32_t stroke = 0;   // ARGB outline, 0 none
    std::uint32_t fill = 0;     // ARGB plain fill, 0 none
    float width = 0;            // outline width in units; not above 0 means 1.5
    std::optional<IconGradient> gradient;
    float dash = 0, gap = 0;    // units; dash 0 solid, gap 0 equal to the dash
    std::uint8_t fill_mode = 0; // 0 winding, 1 even-odd
};

struct NamedIcon {
    const char* key;
    std::vector<IconPart> parts;
};

// The 73 icons of the table.
const std::vector<NamedIcon>& named_icons();

// The table key of a toolbar command's icon; null for an id without one.
const char* command_icon_name(std::int32_t id);

// Draws one layer: the path, its gradient (2 stops or more, repeated beyond its ends) or
// plain fill, then its outline with round caps and joins, or dashed in pen widths.
void draw_icon_part(IconPainter& canvas, const IconPart& part);

// Draws the icon under KEY (exact, case-sensitive) with CANVAS; false, nothing drawn, for
// a key that is not in the table.
bool draw_named_icon(IconPainter& canvas, const char* key);

// The icon of a tool kind, or of a command button (its named icon, else its stroke
// drawing in TINT), set up in the rectangle (X, Y, W, H). Kinds and ids without an icon,
// and rectangles without area, draw nothing. The result is the painter's last status.
int draw_tool_icon(IconGraphics& graphics, ToolKind kind, float x, float y, float w, float h, gui::Argb tint);
int draw_command_icon(IconGraphics& graphics, std::int32_t id, float x, float y, float w, float h, gui::Argb tint);
// True when the command id has a stroke drawing (2201 to 2204, 2211 to 2217).
bool command_has_stroke_drawing(std::int32_t id);

}  // namespace zelkor
