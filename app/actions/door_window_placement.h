// The Place Component tool's side of the window: the door/window kind following the current
// definition (the choice a new model starts with is document/definition_library's), the
// prompt that says what the next click places, and the click itself. A door or window
// definition (or no definition at all) goes into the clicked wall: the opening is cut through
// the wall and the door or window stands in it, one undo step; any other definition is placed
// as a plain instance with its lowest corner at the click. A click whose ray passes through an
// opening already in a wall sets the door or window into that opening without cutting. UI
// thread only; a click costs the cut on the clicked face plus one pass over the definition's
// vertices, and with a ray a pass over the edited mesh's faces.
#pragma once
#include <cstdint>

#include "app/document/definition_library.h"
#include "app/selection/screen_picking.h"
#include "core/edit/opening.h"
#include "core/math/vec.h"

namespace zelkor {

// The kind follows the current definition's category ("windows" 1, "doors" 0, else kept)
// and is handed to an active Place Component tool.
void sync_door_window_kind();
// Writes the prompt of the next placement into the status line.
void show_place_opening_prompt();
// The ray of a click, in the frame of the picked point, and how far along it the picked
// surface lies (model units); infinite when nothing was hit. With the face hit (wherever it
// lies), so that a wall of a group inside the edited frame takes the door or window too.
struct PlaceClickRay {
    Ray ray;
    float hit_distance = 0.0f;
    const SceneNode* hit_node = nullptr;
    Mesh* hit_mesh = nullptr;
    std::int32_t hit_face = -1;
};

// The Place Component click at the world POINT on FACE of the edited mesh (-1 for none);
// with THROUGH, a door or window goes into an opening the click's ray passes through before
// the picked surface, and a face of a group's own mesh under the click (the group's
// transform applied) is a wall as the edited mesh's faces are. Always true: the click is
// taken.
bool do_place_at_click(Vec3 point, std::int32_t face, const PlaceClickRay* through = nullptr);
// The ray through the pixel (X, Y) with the active camera, up to the point PICK hit, and the
// face it hit.
PlaceClickRay place_click_ray(std::int32_t x, std::int32_t y, const ScreenPick& pick);
// The opening of the edited mesh the ray passes through before the picked surface.
bool opening_under_click(const PlaceClickRay& through, WallOpening& out);

}  // namespace zelkor
