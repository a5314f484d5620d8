// The toolsets' tables that the menus show: the selection kit's query names and whether the
// bend applies to a selection. (The quad-face tools' verbs and menu list are
// generators/roridara_tools.h, the grip-box scaling modes generators/kelvo_scale.h.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

struct SceneNode;

// The label of selection-kit query 0-11; empty outside that range.
const char* selection_toy_name(std::int32_t query);

// The bend offered for a selection: OTHERS (the target faces, selected edges and selected
// vertices) is 0 and NODES holds exactly one node, a group or a component instance.
bool divodavu_applies(const std::vector<SceneNode*>& nodes, std::size_t others);

}  // namespace zelkor
