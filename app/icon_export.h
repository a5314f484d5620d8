// The icon export of "--dump-icons DIR [SIZE]": every tool and toolbar icon as
// a PNG file in DIR and "_audit.txt", how much ink each icon has, drawn by the
// painters that draw the toolbars, with cairo and without a display.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/tool.h"

typedef struct _cairo cairo_t;

namespace zelkor {

// The icon painters of the window chrome: draw the icon of a tool kind or of a
// toolbar command id into the square (x, y, size) with the ink colour (ARGB).
// Until the chrome's painters are built they draw nothing.
void paint_tool_icon(cairo_t* cr, ToolKind kind, double x, double y, double size, std::uint32_t ink);
void paint_toolbar_icon(cairo_t* cr, std::int32_t command, double x, double y, double size, std::uint32_t ink);

struct IconPainters {
    std::function<void(cairo_t*, ToolKind, double, double, double, std::uint32_t)> tool = paint_tool_icon;
    std::function<void(cairo_t*, std::int32_t, double, double, double, std::uint32_t)> toolbar = paint_toolbar_icon;
};

// One exported icon: its file name (without ".png"), whether it is a toolbar
// action, and its tool kind or command id.
struct IconEntry {
    const char* name;
    bool action;
    std::int32_t id;
};
// The 85 icons in writing order.
const std::vector<IconEntry>& exported_icons();

inline constexpr std::uint32_t kIconInk = 0xFF20242A;
inline constexpr int kMaxIconSize = 1024;

// The fraction of SIZE x SIZE pixels whose alpha is above 127 when the icon is
// drawn on a fully transparent image (1 when no image can be made).
double icon_ink_coverage(const IconPainters& painters, int size, bool action, std::int32_t id);

// Writes the icons and the audit. Exit codes: 0 every icon has ink and all 85
// files and the audit were written; 2 no image surface can be made; 4 a file or
// the audit could not be written, or SIZE is above 1024 (nothing written);
// 5 at least one icon is blank (coverage below 2 %). SIZE <= 0 means 128.
int dump_tool_icons(const std::string& folder, int size, const IconPainters& painters);

}  // namespace zelkor
