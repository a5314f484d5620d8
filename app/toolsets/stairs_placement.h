// Stairs in the window: the Stairs command asks for the rise, the width and the climbing
// direction, lets the stair generator choose the risers and the going, and arms a placement
// that follows the cursor; a click in the viewport places the stair as a group (one undo
// step), Left and Right turn it by a quarter, Esc cancels it. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/math/vec.h"
#include "core/mesh/mesh.h"
#include "platform/gui/backend.h"

namespace zelkor {

struct StairsPlacement {
    bool active = false;
    Mesh mesh;  // the stair with its bounding box's minimum corner at the origin
    std::int32_t quarter_turns = 0;  // counter-clockwise seen from above, low two bits used
    Vec3 point;
    bool has_point = false;
    std::string note;
};
StairsPlacement& stairs_placement();

// The Stairs command: LAYOUT 0 straight, 1 L-shaped, 2 U-shaped; KIND names it in the prompt.
void do_stairs(std::int32_t layout, const std::string& kind);
void update_stairs_placement_status();
// Ends an armed placement ("Stairs cancelled"); false when none was armed.
bool cancel_stairs_placement();
// Left (+1) or Right (-1) while armed; false when nothing is armed or the key is another.
bool turn_stairs_placement(std::uint32_t key);
// The point under a viewport position: a picked face facing up (normal z above 0.7), else
// the ground z = 0 in front of the eye.
void update_stairs_placement_point(std::int32_t x, std::int32_t y);
// The turn about Z by the quarter turns, then the move to the placement point.
Mat4 stair_placement_transform();
// Places the armed stair at a viewport position; false when nothing is armed.
bool do_place_stairs(std::int32_t x, std::int32_t y);

}  // namespace zelkor
