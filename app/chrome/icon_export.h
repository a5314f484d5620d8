// The icon export of "--dump-icons DIR [SIZE]": every tool and toolbar icon as
// a PNG file in DIR and "_audit.txt", how much ink each icon has, drawn by the
// painters that draw the toolbars, with cairo and without a display.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/actions/tool.h"

typedef struct _cairo cairo_t;

namespace zelkor {

// Draws the icon of a tool kind (COMMAND false) or of a toolbar command id into the square
// (x, y, size) of a cairo context; TINT (ARGB) inks the stroke drawings.
void paint_icon(cairo_t* cr, bool command, std::int32_t id, double x, double y, double size, std::uint32_t tint);

struct IconPainters {
    std::function<void(cairo_t*, ToolKind, double, double, double, std::uint32_t)> tool =
        [](cairo_t* cr, ToolKind kind, double x, double y, double size, std::uint32_t tint) {
            paint_icon(cr, false, kind, x, y, size, tint);
        };
    std::function<void(cairo_t*, std::int32_t, double, double, double, std::uint32_t)> toolbar =
        [](cairo_t* cr, std::int32_t id, double x, double y, double size, std::uint32_t tint) {
            paint_icon(cr, true, id, x, y, size, tint);
        };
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

// One export run: the icon size, the folder, the painters and how many files were written.
struct IconDumpJob {
    int size = 128;
    std::string folder;
    IconPainters painters;
    int written = 0;
    // The coverage of every icon drawn for a file, by (command, id): the audit reads it
    // from there instead of drawing the icon again.
    std::map<std::pair<bool, std::int32_t>, double> drawn_coverage;
};
// Draws one icon on a size x size image cleared to transparent and writes it as
// "<folder>/<name>.png" with the safe writer; counts a success and keeps the icon's
// coverage. False when it could not.
bool dump_icon_png(IconDumpJob& job, const char* name, bool is_command, std::int32_t id);
// The fraction of the job's size x size pixels whose alpha is at least 128 when the icon is
// drawn on a transparent image (1 when no image can be made).
double icon_coverage(const IconDumpJob& job, bool is_command, std::int32_t id);

// Writes the icons and the audit. Exit codes: 0 every icon has ink and all 85
// files and the audit were written; 2 no image surface can be made; 4 a file or
// the audit could not be written, or SIZE is above 1024 (nothing written);
// 5 at least one icon is blank (coverage below 2 %). SIZE <= 0 means 128.
int dump_tool_icons(const std::string& folder, int size, const IconPainters& painters);

// Writes the tool icons as PNG files and their audit (app/chrome/icon_export.h);
// returns the exit code.
int dump_tool_icons(const std::string& folder, int size);

}  // namespace zelkor
