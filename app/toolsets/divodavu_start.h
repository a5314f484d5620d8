// The shell's side of DivoDavu (bending one group or component instance around an axis):
// the command that checks the selection and opens a session, the session record the
// window's handlers drive, the arrow handle's screen layout, its grab and drag, the typed
// values, the commit and the amount reset, and the right-click menu of a running session.
// The state, texts, geometry and command are the toolset's (generators/divodavu*.h). Every
// call is O(1) but the start and the new previews (the node's meshes) and the commit.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/document/bend_frame.h"
#include "core/document/document.h"
#include "core/foundation/units.h"
#include "generators/divodavu.h"
#include "platform/gui/backend.h"

namespace zelkor {

// --- the session (the gesture layer's record) ----------------------------------
struct DivoDavuSession {
    bool active = false;
    SceneNode* node = nullptr;
    std::unique_ptr<DivoDavuState> state;
    std::unique_ptr<BendFrame> preview;  // prepared for the state's segment count
    std::string typed_text;
    bool dragging = false;
    double drag_start_amount = 0.0;
    double drag_start_param = 0.0;
};
DivoDavuSession& divodavu_session();
void end_divodavu_session();
// True while the session's node, state and preview exist and the node is in the document;
// otherwise the session is ended.
bool divodavu_active();
// Runs the bend through the history and ends the session; nothing while no direction is set.
void commit_divodavu();
// Escape and the menu's Cancel: ends a drag, empties the typed text and zeroes the bend; the
// session stays. False without a session.
bool divodavu_cancel_amount();
// The status prompt: divodavu_drag_prompt of the session's dragging flag; empty without a state.
std::string divodavu_prompt();

// The command. NODES are the selected nodes in selection order, OTHERS the
// number of other selected elements (faces, curves, edges, the rest).
void start_divodavu(const std::vector<SceneNode*>& nodes, std::size_t others);

// The arrow handle on screen: its world origin, unit axis and the axis's world length, and
// the screen points of the origin and of the tip, 50 device-independent pixels away.
struct GizmoLayout {
    bool ok = false;
    Vec3 origin;
    Vec3 axis;
    float axis_length = 0.0f;
    std::int32_t origin_x = 0, origin_y = 0;
    std::int32_t tip_x = 0, tip_y = 0;
};
GizmoLayout divodavu_gizmo_layout();
struct ScreenPoint {
    std::int32_t x = 0, y = 0;
    bool ok = false;
};
// The world point's pixel with the current view frame.
ScreenPoint project_to_screen(Vec3 world);
// The handle parameter under the pixel: where along the axis the ray passes nearest, in
// the node's own units along the bend axis; false for a ray nearly parallel to the axis.
bool divodavu_axis_parameter(std::int32_t x, std::int32_t y, const GizmoLayout& layout,
                             double& parameter);
// A left press in the viewport; true when it grabbed the handle (the caller captures).
bool divodavu_press(std::int32_t x, std::int32_t y);
// A mouse move while dragging: the amount follows the handle.
void divodavu_drag(std::int32_t x, std::int32_t y);
void divodavu_release();
// Enter with typed text.
void divodavu_apply_typed();

// One entry of the session menu with its state.
struct DivoDavuMenuEntry {
    int id = 0;  // 0: separator
    std::string label;
    bool checked = false;
    bool greyed = false;
};
std::vector<DivoDavuMenuEntry> divodavu_menu_entries(const DivoDavuSession& session);
void divodavu_context_menu(gui::WindowId window, int x, int y);

// A fresh bend frame for a DivoDavu session's preview: empty, 24 segments.
std::unique_ptr<BendFrame> new_divodavu_preview();

}  // namespace zelkor
