// The edits the Entity Info panel's rows make (paint, hide, lock, rename the instance or
// its definition, back material, cast and receive shadows), and the two commands beside
// them: baking is in group_commands.h; pinning projected textures to faces is here. Each
// edit is one undo step and writes at most one status line. UI thread only.
#pragma once
#include <cstdint>

namespace zelkor {

// Action codes of the panel's editable rows.
enum EntityInfoAction : std::int32_t {
    kEntityInfoMaterial = 1,
    kEntityInfoHidden = 2,
    kEntityInfoLocked = 3,
    kEntityInfoInstanceName = 4,
    kEntityInfoDefinitionName = 5,
    kEntityInfoBackMaterial = 6,
    kEntityInfoCastShadows = 7,
    kEntityInfoReceiveShadows = 8,
};

// Runs the edit of ACTION (1 to 8) on the one selected node, else on the target faces of
// the edited mesh; other codes do nothing.
void entity_info_edit(std::int32_t action);

// Stores the target faces' projected texture coordinates as corner coordinates of the
// root mesh, so the texture stays in place when they move.
void do_pin_texture();

}  // namespace zelkor
