// Values the window reads while a tool works or a menu command runs: the distance a Push/Pull
// face drag stands for, the soften angle as typed, the faces and edges the quad-face
// commands act on, and the inference lock's release with the remembered direction it
// overrides (whether typed text is waiting is the typed values' own, in input/). UI thread
// only; O(1) except the element selection (linear in the selection).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/document/element_selection.h"
#include "core/math/vec.h"

namespace zelkor {

enum class TypedBuffer : std::int32_t;

// The text typed so far into one of the typed-value buffers (the window's own, kept in the
// application object).
std::string& typed_buffer(TypedBuffer which);

// A Push/Pull face drag as it started: the face, the press point in viewport pixels and how
// far the face can be pushed into its solid before it comes out on the other side (0: none).
struct PushPullDrag {
    std::int32_t face = -1;
    std::int32_t press_x = 0;
    std::int32_t press_y = 0;
    float depth = 0.0f;
    bool active = false;    // the drag is live: the face follows the mouse
    float distance = 0.0f;  // the signed distance it stands for now
};
PushPullDrag& push_pull_drag();

// An Offset face drag: live flag, the face and the signed distance it stands for now
// (positive into the face, as the mesh's face offset takes it), the press point, the start of
// the face edge nearest the pick and the unit direction into the face across that edge.
struct OffsetDrag {
    bool active = false;
    std::int32_t face = -1;
    float distance = 0.0f;
    std::int32_t press_x = 0;
    std::int32_t press_y = 0;
    Vec3 edge_point{0.0f, 0.0f, 0.0f};
    Vec3 inward{0.0f, 0.0f, 0.0f};
};
OffsetDrag& offset_drag();

// The signed distance along FACE's normal that the drag from the press point to (X, Y)
// stands for: the mouse travel along the normal's screen image (0 when that image is under 2
// pixels long); a push into the solid that ends near its far side snaps to go exactly through.
float push_pull_drag_distance(std::uint32_t face, std::int32_t x, std::int32_t y);

// The soften angle the Soften Edges command will use: the number at the start of the typed
// text clamped to 1..180 degrees, else the stored angle.
float typed_soften_angle();

// The target faces and the selected edges that are still alive in the edited mesh (the open
// group's, else the root model's: the mesh the selection's ids belong to), normalised.
ElementSelection current_element_selection();

// Drops the inference lock (and the Shift lock); true when something was locked.
bool release_inference_lock();
// The override of the remembered last direction while a lock holds: SAVE keeps the value from
// before the lock (once) and puts LOCK in its place; RESTORE brings the kept value back.
void save_remembered_direction(std::optional<Vec3> lock);
void restore_remembered_direction();

}  // namespace zelkor
