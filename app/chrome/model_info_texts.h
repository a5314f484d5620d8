// The two texts the tray derives from the whole model: Model Info (the counts of
// document/model_info_text.h) and the Outliner, an indented list of component instances
// and groups with a line for the loose geometry, rebuilt at every paint together with the
// rows a click on a line selects. Both lists of the Outliner are capped (14 lines each, 8
// developer face lines), so its cost stays flat on large models apart from counting faces.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model_info_text.h"
#include "core/math/vec.h"

namespace zelkor {

struct SceneNode;

enum OutlinerRowKind : std::int32_t {
    face_line = 0,
    instance_line = 1,
    group_line = 2,
    loose_geometry_line = 3,
};

// One clickable line of the Outliner.
struct OutlinerRow {
    std::int32_t kind = face_line;
    std::int32_t line = 0;  // 0-based line of the text
    std::int32_t face = -1;
    Vec3 point;
    std::string text;  // the node's shown name
    SceneNode* node = nullptr;
    Mat4 world;
    std::int32_t material = 0;
};

// The rows of the last build_outliner_text; node pointers are valid until the next edit.
std::vector<OutlinerRow>& outliner_rows();

// The Outliner text; refills outliner_rows.
std::string build_outliner_text();
// A click on the Outliner's lines at client (X, Y): selects what the line lists. True
// when it acted (the panel open, its rectangle not empty and holding the point), else the
// result of that test.
bool on_outliner_click(std::int32_t x, std::int32_t y);

// The node's name; else "<definition>" for a node with a definition name; else "<unnamed>"
// (the Outliner's form; the solid inspection's node name has no definition form).
std::string outliner_display_name(const SceneNode& node);

// The first bytes of TEXT that make at most MAX_UNITS UTF-16 units, never splitting a
// character (a byte of a broken sequence counts as one unit).
std::string cut_to_utf16_units(const std::string& text, std::size_t max_units);

}  // namespace zelkor
