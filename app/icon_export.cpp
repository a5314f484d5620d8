// The icon export: PNG files through cairo and the safe writer, and the audit.
#include "app/icon_export.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>

#include "app/icon_cache.h"
#include "app/chrome_services.h"
#include "app/toolbar_buttons.h"
#include "app/toolbar_layout.h"
#include "core/persist/native_file.h"

namespace zelkor {
namespace {

// Owns one cairo surface for the life of a local variable, so the early returns further down free
// it without extra code. Hand on the raw pointer, not the struct: a copy would hold the same
// pointer and the surface would be destroyed twice.
struct Image {
    cairo_surface_t* surface = nullptr;
    explicit Image(int size) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size)) {}
    ~Image() {
        if (surface) cairo_surface_destroy(surface);
    }
    // Cairo reports a failed creation through the status of the surface it returns rather than by
    // a null pointer, so the status is the test that counts.
    bool ok() const { return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
};

// Draws one icon on a cleared (fully transparent) image.
void draw_icon(const IconPainters& painters, cairo_surface_t* surface, int size, bool action, std::int32_t id) {
    cairo_t* cr = cairo_create(surface);
    // dump_tool_icons draws icon after icon on one surface, so the previous picture is wiped
    // first; otherwise the strokes would pile up from file to file.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    // The operator stays set on the context. Left at CLEAR, the painter's strokes would erase
    // instead of draw.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    if (action) {
        // Calling an empty std::function throws; with this test the image just stays transparent,
        // which the audit counts as blank.
        if (painters.toolbar) painters.toolbar(cr, id, 0, 0, size, kIconInk);
    } else if (painters.tool) {
        painters.tool(cr, id, 0, 0, size, kIconInk);
    }
    cairo_destroy(cr);
    // Completes pending drawing before icon_ink_coverage reads the pixels straight from memory.
    cairo_surface_flush(surface);
}

// Cairo may deliver the PNG in several pieces; CLOSURE is the std::string that collects them in
// order.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The BLANK mark tests the unrounded fraction: a coverage of 0.0196 prints as 2.0% and is still
// marked. A line too long for the buffer is cut by snprintf, never written past its end.
std::string audit_line(const char* group, bool action, std::int32_t id, const char* name, double coverage) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-10s %-6s %4u %-18s %5.1f%%%s\n", group, action ? "action" : "tool",
                  static_cast<unsigned>(id), name ? name : "(hand glyph)", coverage * 100.0,
                  coverage < 0.02 ? "  BLANK" : "");
    return buf;
}

}  // namespace

void paint_tool_icon(cairo_t*, ToolKind, double, double, double, std::uint32_t) {}
void paint_toolbar_icon(cairo_t*, std::int32_t, double, double, double, std::uint32_t) {}

// Built on the first call and shared afterwards. The names become file names, so they must be
// unique: a repeated one would overwrite the earlier file and still be counted as written.
const std::vector<IconEntry>& exported_icons() {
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

// Failures return 1.0, full ink, so that an image that cannot be made is not reported as a blank
// icon.
double icon_ink_coverage(const IconPainters& painters, int size, bool action, std::int32_t id) {
    if (size <= 0 || size > kMaxIconSize) return 1.0;
    Image image(size);
    if (!image.ok()) return 1.0;
    draw_icon(painters, image.surface, size, action, id);
    const unsigned char* data = cairo_image_surface_get_data(image.surface);
    const int stride = cairo_image_surface_get_stride(image.surface);
    if (!data) return 1.0;
    std::uint64_t ink = 0;
    for (int y = 0; y < size; ++y) {
        // The stride is in bytes and may exceed size * 4, so rows are found through it and not by
        // counting pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // An ARGB32 pixel is one native-endian 32-bit word with alpha in the top byte, so the
        // shift works on any byte order. Alpha 128 counts as ink, 127 does not.
        for (int x = 0; x < size; ++x) ink += (row[x] >> 24) > 127 ? 1 : 0;
    }
    // At size 128 there are 16384 pixels: 327 inked ones give 0.01996, blank by the 0.02 limit,
    // and 328 give 0.02002, which passes.
    return static_cast<double>(ink) / (static_cast<double>(size) * size);
}

int dump_tool_icons(const std::string& folder, int size, const IconPainters& painters) {
    if (size <= 0) size = 128;
    // size x size x 4 bytes per image: bounded before anything is written.
    if (size > kMaxIconSize) return 4;
    Image image(size);
    if (!image.ok()) return 2;
    std::error_code ec;
    // The error code overload does not throw, and the code is not read: the result is judged by
    // the number of files written.
    std::filesystem::create_directories(folder, ec);

    int written = 0;
    for (const IconEntry& icon : exported_icons()) {
        draw_icon(painters, image.surface, size, icon.action, icon.id);
        std::string png;
        // The whole PNG is built in memory before a file is touched. An icon that fails here is
        // skipped, which leaves the count short and ends in code 4.
        if (cairo_surface_write_to_png_stream(image.surface, append_bytes, &png) != CAIRO_STATUS_SUCCESS) continue;
        const std::string path = folder + "/" + icon.name + ".png";
        if (write_file_safely(path, png)) ++written;
    }

    std::string audit;
    int blank = 0;
    // Draws the icon again on an image of its own and counts blank lines, not blank icons: tool 1
    // stands in both "enum" and "flyout", so if blank it adds at least 2.
    auto add = [&](const char* group, bool action, std::int32_t id) {
        const double coverage = icon_ink_coverage(painters, size, action, id);
        if (coverage < 0.02) ++blank;
        audit += audit_line(group, action, id, action ? toolbar_command_key(id) : tool_kind_name(id), coverage);
    };
    // The bound is written out by hand; a tool kind numbered 36 or higher needs it raised to
    // appear in this group.
    for (ToolKind k = 0; k < 36; ++k) add("enum", false, k);
    for (std::int32_t toolbar : default_toolbar_order())
        for (const ToolbarButton& b : toolbar_buttons(toolbar))
            add("toolbar", b.kind == 1, b.kind == 1 ? b.command : b.tool);
    for (ToolKind k : {1, 34, 16, 17, 33, 15, 2, 32, 12, 13}) add("flyout", false, k);
    for (ToolKind k : tool_palette_order()) add("largeset", false, k);
    audit += "blank: " + std::to_string(blank) + "\n";
    // Written before the blank test, so a run that ends in code 5 still leaves the list that shows
    // which icons are blank.
    const bool audit_written = write_file_safely(folder + "/_audit.txt", audit);
    clear_icon_bitmap_cache();

    // Blank icons outrank failed writes: with both, the caller sees 5 and not 4.
    if (blank > 0) return 5;
    return written == static_cast<int>(exported_icons().size()) && audit_written ? 0 : 4;
}

int dump_tool_icons(const std::string& folder, int size) { return dump_tool_icons(folder, size, IconPainters{}); }

}  // namespace zelkor
