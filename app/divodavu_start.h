// The shell's side of DivoDavu (bending one group or component instance around
// an axis): the command that checks the selection and opens a session, the
// session record the window's handlers drive, its commit and reset, and the
// right-click menu of a running session. The state, texts, geometry and command
// are the toolset's (generators/divodavu*.h).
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
    std::unique_ptr<BendFrame> frame;  // prepared for the preview
    bool dragging = false;
    std::string prompt;
};
DivoDavuSession& divodavu_session();
void end_divodavu_session();
// True while the session's node, state and frame exist and the node is in the document;
// otherwise the session is ended.
bool divodavu_session_valid();
// Runs the bend through the history and ends the session; nothing while no direction is set.
void commit_divodavu();
void reset_divodavu();
// The status prompt: divodavu_drag_prompt of the session's dragging flag.
std::string divodavu_prompt();

// The command. NODES are the selected nodes in selection order, OTHERS the
// number of other selected elements (faces, curves, edges, the rest).
void start_divodavu(const std::vector<SceneNode*>& nodes, std::size_t others);

// One entry of the session menu with its state.
struct DivoDavuMenuEntry {
    int id = 0;  // 0: separator
    std::string label;
    bool checked = false;
    bool greyed = false;
};
std::vector<DivoDavuMenuEntry> divodavu_menu_entries(const DivoDavuSession& session);
void show_divodavu_menu(gui::WindowId window, int x, int y);

}  // namespace zelkor
