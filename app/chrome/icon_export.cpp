// The icon export: PNG files through cairo and the safe writer, and the audit.
#include "app/chrome/icon_export.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/chrome/named_icons.h"
#include "app/chrome/toolbars.h"
#include "app/chrome/icon_cache.h"
#include "app/chrome/toolbar_buttons.h"
#include "app/services/toolbar_layout.h"
#include "core/persist/native_file.h"

namespace zelkor {
namespace {

// Renders icons off screen with cairo, writes them as PNG files and measures how much of each
// image is inked. A run goes through dump_tool_icons, which first writes the exported list with
// dump_icon_png and then builds the audit with icon_coverage. The two passes share one
// IconDumpJob: the first records coverage by (command, id), the second reads it back or draws the
// icon when there is no record. The job's painters do the drawing, by default through paint_icon,
// so a caller can put others in their place.
struct IconSurface {
    cairo_surface_t* surface = nullptr;
    explicit IconSurface(int size) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size)) {}
    ~IconSurface() {
        if (surface) cairo_surface_destroy(surface);
    }
    // cairo reports a failed creation through a surface in an error state, not a null pointer, so
    // the status decides whether the image can be used.
    bool ok() const { return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
};

// Draws one icon on a cleared (fully transparent) image.
void draw_icon(const IconPainters& painters, cairo_surface_t* surface, int size, bool action, std::int32_t id) {
    cairo_t* cr = cairo_create(surface);
    // CLEAR makes the pixels transparent whatever they held. OVER has to be back before the
    // painter runs, or its strokes would erase instead of draw.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    if (action) {
        // An empty painter draws nothing: the image stays transparent, its coverage is 0 and the
        // audit marks it BLANK.
        if (painters.toolbar) painters.toolbar(cr, id, 0, 0, size, kIconInk);
    } else if (painters.tool) {
        painters.tool(cr, id, 0, 0, size, kIconInk);
    }
    cairo_destroy(cr);
    // inked_fraction reads the pixel memory directly, so pending drawing must have reached it
    // first.
    cairo_surface_flush(surface);
}

// cairo delivers the PNG in chunks, so they are appended in turn; CLOSURE is the std::string that
// collects them.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string audit_line(const char* group, bool action, std::int32_t id, const char* name, double coverage) {
    char buf[160];
    // The BLANK mark uses the unrounded value: a coverage of 0.0196 prints as 2.0% and is still
    // marked.
    std::snprintf(buf, sizeof buf, "%-10s %-6s %4u %-18s %5.1f%%%s\n", group, action ? "action" : "tool",
                  static_cast<unsigned>(id), name ? name : "(hand glyph)", coverage * 100.0,
                  coverage < 0.02 ? "  BLANK" : "");
    return buf;
}

}  // namespace

void paint_icon(cairo_t* cr, bool command, std::int32_t id, double x, double y, double size, std::uint32_t tint) {
    // Written as !(size > 0) so that a NaN size is turned away along with zero and negative ones.
    if (!cr || !(size > 0)) return;
    // The cap keeps a huge sum within the range of int. For x = 10 and size = 20.5 the extent is
    // 31.
    const int extent = static_cast<int>(std::ceil(std::min(x + size, 1.0e6)));
    gui::PaintSurface surface(cr, extent, extent);
    IconGraphics graphics{&surface};
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y), fs = static_cast<float>(size);
    if (command)
        draw_command_icon(graphics, id, fx, fy, fs, fs, tint);
    else
        draw_tool_icon(graphics, id, fx, fy, fs, fs, tint);
}

const std::vector<IconEntry>& exported_icons() {
    // Built on the first call and kept until the program ends. A name becomes a file name, so two
    // equal names would write the same PNG twice. The tool entries cover kinds 0 to 35, the ones
    // the "enum" group of the audit asks for.
    static const std::vector<IconEntry> icons = {
        {"Select", false, 0}, {"Erase", false, 7}, {"Paint", false, 10}, {"Line", false, 1}, {"Pie", false, 15},
        {"Arc2Point", false, 17}, {"ArcCenter", false, 16}, {"Arc3Point", false, 33}, {"Freehand", false, 34},
        {"Axes", false, 19}, {"DimRay", false, 29}, {"Interact", false, 22}, {"Protractor", false, 18},
        {"Tag", false, 20}, {"Text", false, 21}, {"Wall", false, 28}, {"Rectangle", false, 2}, {"Circle", false, 12},
        {"PushPull", false, 3}, {"Offset", false, 6}, {"FollowMe", false, 25}, {"Move", false, 4},
        {"Rotate", false, 5}, {"Scale", false, 23}, {"Mirror", false, 26}, {"Tape", false, 8},
        {"Measure", false, 9}, {"Array", false, 11}, {"SplitEdge", false, 27}, {"Slice", false, 30},
        {"Knife", false, 31}, {"Opening", false, 14}, {"PlaceComponent", false, 24}, {"Polygon", false, 13},
        {"RotatedRectangle", false, 32}, {"SectionPlaneTool", false, 35},
        {"FileNew", true, 2001}, {"FileOpen", true, 2002}, {"FileSave", true, 2003}, {"Undo", true, 2004},
        {"Redo", true, 2005}, {"Orbit", true, 2006}, {"Pan", true, 2007}, {"Zoom", true, 2009}, {"Fit", true, 2008},
        {"ViewIso", true, 2101}, {"ViewTop", true, 2102}, {"ViewBottom", true, 2103}, {"ViewFront", true, 2104},
        {"ViewBack", true, 2105}, {"ViewLeft", true, 2106}, {"ViewRight", true, 2107},
        {"StyleBeauty", true, 2111}, {"StyleMonochrome", true, 2112}, {"StyleBackFaces", true, 2113},
        {"StyleEdges", true, 2114}, {"StyleParallel", true, 2115}, {"StylePerspective", true, 2116},
        {"SolidUnion", true, 2121}, {"SolidSubtract", true, 2122}, {"SolidIntersect", true, 2123},
        {"SolidOuterShell", true, 2124}, {"SectionPlane", true, 2131}, {"SectionUpdate", true, 2132},
        {"SandboxSculpt", true, 2141}, {"SandboxDrape", true, 2142}, {"SandboxStamp", true, 2143},
        {"SandboxAddDetail", true, 2144}, {"SandboxFlipEdge", true, 2145}, {"PanelPushFace", true, 2151},
        {"PanelRotateXYZ", true, 2152}, {"PanelFaceMaker", true, 2153}, {"DivoDavu", true, 2189},
        {"DidovOvazov", true, 2191}, {"KelvoScale", true, 2201}, {"KelvoTaper", true, 2202},
        {"KelvoShear", true, 2203}, {"KelvoStretch", true, 2204}, {"JppThicken", true, 2211},
        {"JppJoint", true, 2212}, {"JppRound", true, 2213}, {"JppVector", true, 2214}, {"JppNormal", true, 2215},
        {"JppExtrude", true, 2216}, {"JppFollow", true, 2217},
    };
    return icons;
}

namespace {
// The fraction of the image's pixels with alpha 128 or more.
double inked_fraction(cairo_surface_t* surface, int size) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // An image without pixel data counts as fully inked, so it is not reported as blank.
    if (!data) return 1.0;
    std::uint64_t ink = 0;
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // An ARGB32 pixel is a 32-bit word in native byte order, so the shift yields alpha on
        // either endianness. Edge pixels below half opacity do not count as ink.
        for (int x = 0; x < size; ++x) ink += (row[x] >> 24) >= 128 ? 1 : 0;
    }
    return static_cast<double>(ink) / (static_cast<double>(size) * size);
}
}  // namespace

bool dump_icon_png(IconDumpJob& job, const char* name, bool is_command, std::int32_t id) {
    if (!name || job.size <= 0 || job.size > kMaxIconSize) return false;
    IconSurface image(job.size);
    if (!image.ok()) return false;
    draw_icon(job.painters, image.surface, job.size, is_command, id);
    // Recorded before the PNG is encoded and written, so the audit has the coverage even when the
    // file fails.
    job.drawn_coverage[{is_command, id}] = inked_fraction(image.surface, job.size);
    std::string png;
    if (cairo_surface_write_to_png_stream(image.surface, append_bytes, &png) != CAIRO_STATUS_SUCCESS) return false;
    if (!write_file_safely(job.folder + "/" + name + ".png", png)) return false;
    ++job.written;
    return true;
}

double icon_coverage(const IconDumpJob& job, bool is_command, std::int32_t id) {
    const int size = job.size;
    if (size <= 0 || size > kMaxIconSize) return 1.0;
    // The flag is part of the key because a tool kind and a command id may be the same number.
    const auto known = job.drawn_coverage.find({is_command, id});
    if (known != job.drawn_coverage.end()) return known->second;
    IconSurface image(size);
    if (!image.ok()) return 1.0;
    // The job is const here, so this result is not recorded: an icon missing from the record is
    // drawn again for each audit line that names it.
    draw_icon(job.painters, image.surface, size, is_command, id);
    return inked_fraction(image.surface, size);
}

int dump_tool_icons(const std::string& folder, int size, const IconPainters& painters) {
    if (size <= 0) size = 128;
    // size x size x 4 bytes per image: bounded before anything is written.
    if (size > kMaxIconSize) return 4;
    // A temporary image tests the size before the folder is created; it is freed at the end of the
    // statement.
    if (!IconSurface(size).ok()) return 2;
    std::error_code ec;
    // With an error code the call does not throw on file system errors. A folder that cannot be
    // made shows up as failed writes below.
    std::filesystem::create_directories(folder, ec);

    IconDumpJob job{size, folder, painters, 0, {}};
    // A failed icon does not stop the rest; job.written tells at the end whether all of them
    // succeeded.
    for (const IconEntry& icon : exported_icons()) dump_icon_png(job, icon.name, icon.action, icon.id);

    std::string audit;
    int blank = 0;
    auto add = [&](const char* group, bool action, std::int32_t id) {
        const double coverage = icon_coverage(job, action, id);
        // This counts audit lines, not distinct icons: one blank icon listed in three groups adds
        // 3. At 128 x 128 there are 16384 pixels, so 328 inked ones pass and 327 do not.
        if (coverage < 0.02) ++blank;
        audit += audit_line(group, action, id, action ? command_icon_name(id) : tool_icon_name(id), coverage);
    };
    for (ToolKind k = 0; k < 36; ++k) add("enum", false, k);
    for (std::int32_t toolbar : default_toolbar_order())
        for (const ToolbarButton& b : toolbar_buttons_of(toolbar))
            add("toolbar", b.is_command == 1, b.is_command == 1 ? b.command_id : b.tool_kind);
    for (ToolKind k : {1, 34, 16, 17, 33, 15, 2, 32, 12, 13}) add("flyout", false, k);
    for (ToolKind k : tool_palette_order()) add("largeset", false, k);
    audit += "blank: " + std::to_string(blank) + "\n";
    const bool audit_written = write_file_safely(folder + "/_audit.txt", audit);
    clear_icon_bitmap_cache();

    // Blank icons take precedence: 5 is returned even when a file or the audit failed as well.
    if (blank > 0) return 5;
    return job.written == static_cast<int>(exported_icons().size()) && audit_written ? 0 : 4;
}

int dump_tool_icons(const std::string& folder, int size) { return dump_tool_icons(folder, size, IconPainters{}); }

}  // namespace zelkor
