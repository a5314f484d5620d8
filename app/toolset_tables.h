// The toolsets' tables that the menus show: the selection kit's query names, the grip-box
// scaling modes, the quad-face tools with the layout of their menu, and whether the bend
// applies to a selection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

struct SceneNode;

// The label of selection-kit query 0-11; empty outside that range.
const char* selection_toy_name(std::int32_t query);

struct KelvoScaleMode {
    std::int32_t number;
    const char* short_name;
};
// The row of mode 0-3; out of range gives row 0.
const KelvoScaleMode& kelvo_scale_mode(std::int32_t mode);

struct QuadToolInfo {
    std::int32_t number;
    const char* short_name;  // the menu label
    bool available;          // false: shown greyed
};
inline constexpr std::int32_t kQuadToolCount = 45;
// The row of tool 0-44; out of range gives row 0.
const QuadToolInfo& roridara_tool_info(std::int32_t tool);

struct QuadMenuEntry {
    enum Kind : std::int32_t { Item = 0, Separator = 1, OpenGroup = 2, CloseGroup = 3 };
    Kind kind = Item;
    std::int32_t tool = 0;  // Item
    std::string label;      // OpenGroup
};
// The quad-face tools' menu, built once per process.
const std::vector<QuadMenuEntry>& roridara_menu_layout();

// The bend offered for a selection: OTHERS (the target faces, selected edges and selected
// vertices) is 0 and NODES holds exactly one node, a group or a component instance.
bool divodavu_applies(const std::vector<SceneNode*>& nodes, std::size_t others);

}  // namespace zelkor
