/*
 * Holds the fixed tables behind the toolset menus and answers lookups in them by number. The
 * lookups check the range first and fall back to an empty label or to row 0, so callers get no
 * null pointer for a bad number. The menu layout is a flat list of items, separators and group
 * brackets that refers to tools by number; labels and availability come from the tool table. The
 * list is built on first use and shared afterwards.
 */
#include "app/toolset_tables.h"

#include <functional>
#include <initializer_list>

#include "core/document/document.h"
#include "generators/divodavu.h"

namespace zelkor {

namespace {

// The position in this array is the query number, so reordering the names changes what a stored or
// passed number means.
const char* const kSelectionToyNames[12] = {
    "Select Connected Coplanar Faces", "Select Connected Parallel Faces", "Select Connected Perpendicular Faces",
    "Select Connected By Material",    "Select Connected By Layer",       "Select Parallel Faces",
    "Select Perpendicular Faces",      "Select Faces in Same Direction",  "All on Selected Layers",
    "Connected Faces by Angle",        "Select Faces by Area",            "Connected Faces by Area"};

const KelvoScaleMode kKelvoModes[4] = {
    {0, "Box Scaling"}, {1, "Box Tapering"}, {2, "Box Planar Shearing"}, {3, "Box Stretching"}};

// Lookup goes by position, so row n must carry number n, and the rows must match kQuadToolCount; a
// missing row would be zero-filled and have a null label. Rows 4, 5, 7 and 8 have no entry in the
// menu layout but can still be looked up.
const QuadToolInfo kQuadTools[kQuadToolCount] = {
    {0, "Select", false},
    {1, "Grow Selection", true},
    {2, "Shrink Selection", true},
    {3, "Select Ring", true},
    {4, "Grow Ring", true},
    {5, "Shrink Ring", true},
    {6, "Select Loop", true},
    {7, "Grow Loop", true},
    {8, "Shrink Loop", true},
    {9, "Offset Loop", false},
    {10, "Quad Edge Tool", false},
    {11, "Selection Region to Loop", true},
    {12, "Selection Loop to Region", false},
    {13, "Select Quads from Edges", true},
    {14, "Select Bounding Edges", true},
    {15, "Deselect Triangulation", true},
    {16, "Connect Edges", false},
    {17, "Insert Loops", false},
    {18, "Remove Loops", false},
    {19, "Build Corners", false},
    {20, "Build Ends", false},
    {21, "Flip Triangulation Tool", false},
    {22, "Flip Triangulation", false},
    {23, "Flip by Slope Tool", false},
    {24, "Flip by Slope", false},
    {25, "Triangulate", false},
    {26, "Remove Triangulation", false},
    {27, "Triangulated Mesh to Quads", false},
    {28, "Blender Quads to RoriDara Quads", false},
    {29, "Sandbox Quads to RoriDara Quads", false},
    {30, "Wireframe to Quads", false},
    {31, "Smooth Quads", false},
    {32, "Unsmooth Quads", false},
    {33, "Make Planar", true},
    {34, "UV Mapping", false},
    {35, "Copy UV Mapping", false},
    {36, "Paste UV Mapping", false},
    {37, "Unwrap UV Grid", false},
    {38, "Line", false},
    {39, "OBJ Format", false},
    {40, "Context Menu", false},
    {41, "About RoriDara Tools…", false},
    {42, "Count Polygons", true},
    {43, "Colorize Polygons", false},
    {44, "Live Mesh Analysis", false},
};

}  // namespace

const char* selection_toy_name(std::int32_t query) {
    return query >= 0 && query < 12 ? kSelectionToyNames[query] : "";
}

const KelvoScaleMode& kelvo_scale_mode(std::int32_t mode) {
    return mode >= 0 && mode < 4 ? kKelvoModes[mode] : kKelvoModes[0];
}

// Numbers 0 to 44 are valid; -1 or 45 gives the Select row. The reference points into the static
// table and stays valid.
const QuadToolInfo& roridara_tool_info(std::int32_t tool) {
    return tool >= 0 && tool < kQuadToolCount ? kQuadTools[tool] : kQuadTools[0];
}

// The initialiser runs once, on the first call, and later calls return the same vector. Callers
// may keep the reference.
const std::vector<QuadMenuEntry>& roridara_menu_layout() {
    static const std::vector<QuadMenuEntry> layout = [] {
        std::vector<QuadMenuEntry> out;
        // The runs of tool numbers between separators, then the named groups.
        const std::vector<std::vector<std::int32_t>> runs = {
            {0}, {1, 2}, {3, 6}, {11, 12}, {13, 14, 15}, {31, 32}, {16, 17, 18, 9}, {19, 20},
            {21, 22, 24, 25, 26, 10}, {33}, {34, 35, 36, 37}, {38}};
        const auto items = [&out](std::initializer_list<std::int32_t> tools) {
            for (std::int32_t t : tools) out.push_back({QuadMenuEntry::Item, t, {}});
        };
        const auto separator = [&out] { out.push_back({QuadMenuEntry::Separator, 0, {}}); };
        // A separator follows each run, the last one included, which is what divides tool 38 from
        // the Analyze group.
        for (const auto& run : runs) {
            for (std::int32_t t : run) out.push_back({QuadMenuEntry::Item, t, {}});
            separator();
        }
        // The body runs between the two brackets, so a group cannot be left open. Export, for
        // example, yields OpenGroup, Item 39, CloseGroup.
        const auto group = [&out](const char* label, const std::function<void()>& body) {
            out.push_back({QuadMenuEntry::OpenGroup, 0, label});
            body();
            out.push_back({QuadMenuEntry::CloseGroup, 0, {}});
        };
        group("Analyze", [&] { items({42, 43}); separator(); items({44}); separator(); items({23}); });
        separator();
        group("Convert", [&] { items({27}); separator(); items({30}); separator(); items({28, 29}); });
        separator();
        group("Export", [&] { items({39}); });
        separator();
        group("Preferences", [&] { items({40}); });
        separator();
        // The last entry gets no separator after it, so the menu does not end in a line.
        items({41});
        return out;
    }();
    return layout;
}

bool divodavu_applies(const std::vector<SceneNode*>& nodes, std::size_t others) {
    return divodavu_applicable(nodes, others);
}

}  // namespace zelkor
