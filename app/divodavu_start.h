// The shell's side of DivoDavu (bending one group or component instance around
// an axis): the command that checks the selection and opens a session, and the
// right-click menu of a running session. The bend itself, its preview and its
// command belong to the DivoDavu toolset and its gesture handlers, which are
// not built yet: the least forms of their operations stand here.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/foundation/units.h"
#include "platform/gui/backend.h"

namespace zelkor {

// --- the toolset's operations (least forms) -----------------------------------
struct DivoDavuAnalysis {
    SceneNode* node = nullptr;
    float extent_x = 0.0f;
};
struct DivoDavuState {
    DivoDavuState(const DivoDavuAnalysis& analysis, LengthUnit unit) : node(analysis.node), unit(unit) {}
    SceneNode* node = nullptr;
    LengthUnit unit = kUnitMillimetres;
    std::int32_t amount = 0;
    std::int32_t segments = 24;
    bool segmented = true;
    bool soft_smooth = true;
};
struct DivoDavuPreview {
    std::int32_t segments = 0;
};
// 1 unless exactly one group or component instance and nothing else is
// selected; 2 when its extent along its x-axis is not above 1e-6; else 0.
int divodavu_check_selection(const Document& document, const std::vector<SceneNode*>& nodes, std::size_t others,
                             DivoDavuAnalysis& analysis);
const char* divodavu_error_text(int code);
bool divodavu_prepare(const Document& document, SceneNode* node, std::int32_t segments, DivoDavuPreview& preview);

// --- the session (the gesture layer's record) ----------------------------------
struct DivoDavuSession {
    bool active = false;
    SceneNode* node = nullptr;
    std::unique_ptr<DivoDavuState> state;
    std::unique_ptr<DivoDavuPreview> preview;
    bool dragging = false;
    std::string prompt;
};
DivoDavuSession& divodavu_session();
void end_divodavu_session();
// True while the session's node, state and preview exist and the node is in the document;
// otherwise the session is ended.
bool divodavu_session_valid();
// Runs the bend and ends the session (least form: ends it).
void commit_divodavu();
void reset_divodavu();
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
