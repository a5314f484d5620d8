// The Place Component tool's side of the window: the door/window kind following the current
// definition (the choice a new model starts with is document/definition_library's), the
// prompt that says what the next click places, and the click itself. A door or window
// definition (or no definition at all) goes into the clicked wall: the opening is cut through
// the wall and the door or window stands in it, one undo step; any other definition is placed
// as a plain instance with its lowest corner at the click. A click whose ray passes through an
// opening already in a wall sets the door or window into that opening without cutting. A
// wall of a group is cut in the group's own mesh and the door or window becomes a child of
// the group; the Opening tool works on such a wall the same way. The ghost the viewport
// draws comes from the computation the click makes. UI thread only; a click (or a ghost)
// costs the cut on the clicked face plus one pass over the definition's vertices, and with a
// ray a pass over the edited mesh's faces.
#pragma once
#include <cstdint>

#include "app/document/definition_library.h"
#include "app/selection/screen_picking.h"
#include "core/edit/opening.h"
#include "core/math/vec.h"
#include "core/view/tool_preview.h"
#include "tools/tool.h"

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
// The opening the ray passes through before the picked surface, in the edited frame: one of
// the edited mesh, else one of the grouped wall the ray hit.
bool opening_under_click(const PlaceClickRay& through, WallOpening& out);

// A wall of a group inside the edited frame: the group (unlocked, anywhere below the edited
// frame), its own mesh (a component's mesh is its definition's, shared by its other
// instances, so it is never one), the face hit in it, and the transforms between the
// group's coordinates and the edited frame's.
struct GroupedWall {
    SceneNode* group = nullptr;
    Mesh* mesh = nullptr;
    std::int32_t face = -1;
    Mat4 to_frame;    // the group's coordinates to the edited frame's
    Mat4 from_frame;  // the edited frame's to the group's
};
// Whether a pick's hit (its node, mesh and face) lies on such a group; OUT filled when so.
bool grouped_wall(const SceneNode* hit_node, Mesh* hit_mesh, std::int32_t hit_face,
                  GroupedWall& out);

// The ghost of a door or window (the current definition, else the chosen kind) as the
// Place Component click at POINT on FACE with THROUGH would place it, in the edited frame:
// the twelve edges of the placed instance's box (its definition's bounds through the
// transform it is placed with, shifted into the wall where the opening fits the wall) and
// a marker at its insertion point. The click and the ghost share one computation. False,
// OUT untouched, when the current definition is a plain component.
bool door_window_ghost(Vec3 point, std::int32_t face, const PlaceClickRay& through,
                       ToolPreview& out);

// The Opening tool's click at POINT (the edited frame) with PICK under it. On a wall of a
// group inside the edited frame (PICK hit no face of the edited mesh but a face of such a
// group) the tool clicks in the group's own mesh at POINT taken into the group's
// coordinates, hovering the hit face, and its joinery goes into the group; otherwise it
// clicks the edited mesh, its joinery going into the edited group (else the root). The
// context's mesh, hover, frame node and inference are restored afterwards (the caller
// rebuilds the inference).
void opening_tool_click(Tool& tool, ToolContext& context, const ScreenPick& pick, Vec3 point);
// The Opening tool's preview on such a grouped wall, in the edited frame; false, nothing
// done, when PICK is on no such group.
bool opening_preview_on_grouped_wall(const Tool& tool, ToolContext& context,
                                     const ScreenPick& pick, Vec3 point, ToolPreview& out);

}  // namespace zelkor
