// The RodorAd³ menu commands and the options dialog: the dialog is laid out from the option
// table (one framed group per group name, a row per option), edits a copy of the options and
// hands it back only when "RodorAd" is pressed; the scope option becomes the run's target.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "generators/rodorad3_options.h"
#include "generators/rodorad3_scope.h"
#include "platform/gui/dialogs.h"

namespace zelkor {

struct AppState;

// What the dialog procedure edits: the copy of the options and one tooltip per table row.
struct Rodorad3DialogParam {
    Rodorad3Options* settings = nullptr;
    std::vector<std::string> tooltips;
};

// The dialog's template words (title "RodorAd³", 250 dialog units wide, its height set
// once the rows are laid out).
std::vector<std::uint16_t> rodorad3_dialog_template();
bool rodorad3_dialog_proc(gui::DialogHandle& dialog, std::uint32_t message, gui::WPARAM wparam, gui::LPARAM lparam);
// Runs the dialog over OWNER; true (and SETTINGS overwritten) only when "RodorAd" was pressed.
bool show_rodorad3_dialog(gui::WindowId owner, Rodorad3Options& settings);

// Whether anything counts as selected for the scope: target faces, selected edges or curves,
// or a selected node other than the open one.
bool rodorad3_something_selected(AppState& state);
// The scope the window opens with.
Rodorad3ScopeKind window_rodorad3_scope(AppState& state);
// The target of a run for SCOPE (0 Model, 1 Local, 2 Selected, others Model).
Rodorad3Scope make_rodorad3_target(AppState& state, Rodorad3ScopeKind scope);

// Runs RodorAd3 in MODE (0 the whole clean-up, 1 to 6 one pass) with SETTINGS as one command
// of the history. A run that changed something of a named mesh, a whole mesh or hidden
// entities clears the selection. A pass writes its count to the status line; the whole
// clean-up shows its statistics (when asked for) and its face-merging errors in boxes, then
// "Done!", or with validation the number of problems left.
void run_rodorad3(AppState& state, const Rodorad3Options& settings, std::int32_t mode);

// Commands 3700 ("Clean…": the dialog, then save and run) to 3707 (no dialog, no save; 3701
// the whole clean-up, 3702 to 3707 the passes 1 to 6). False for other ids.
bool rodorad3_menu_command(AppState& state, gui::WindowId owner, int id);

}  // namespace zelkor
