// The window's cached pick under the hovering mouse: what lies under the cursor
// (point, face, top-level node), the edge near it for the Erase tool and the
// guide under it for the Select tool. Refreshed on mouse moves; read by painters
// through current_hover_pick, which picks again only when the cursor, its view
// ray, the tool, the edited mesh or the shown scene changed. UI thread only.
#pragma once
#include <cstdint>

#include "core/math/vec.h"
#include "tools/tool.h"

namespace zelkor {

class Mesh;
struct SceneNode;

struct HoverPick {
    bool valid = false;
    std::int32_t x = 0;  // viewport pixel it was made for
    std::int32_t y = 0;
    Vec3 ray_origin;  // the view camera's ray through that pixel
    Vec3 ray_direction;
    std::uint64_t scene_generation = 0;  // the pick cache's list generation it was made with
    ToolKind tool_kind = 0;
    const Mesh* mesh = nullptr;  // the mesh being edited
    Vec3 point;                  // as pick_at_screen reports it
    std::int32_t face = -1;
    const SceneNode* node = nullptr;
    std::int32_t erase_edge = -1;  // Erase tool: the alive edge near the point
    std::int64_t guide = -1;       // Select tool: the guide under the cursor
};

// Takes the hover pick again for the viewport pixel (x, y).
void refresh_hover_pick(std::int32_t x, std::int32_t y);
// The hover pick for the last mouse position, taken again first when it is stale.
const HoverPick& current_hover_pick();

}  // namespace zelkor
