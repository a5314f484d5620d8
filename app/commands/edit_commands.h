// The window's edit commands on faces and on the selection as a whole: the face clipboard
// (Copy, Cut, Paste, Paste In Place), Isolate, Deep Unhide All and placing an instance of the
// place definition; Delete and its key, the Hide commands and the place definition's steps
// are actions that the keys, the mouse and the panels call too (their headers are included
// here). Each runs its edit as one undo step through the window's history and writes
// one status line; a refusal leaves the model and the history as they were. UI thread only;
// they act on the application object. The group's handler table (add_edit_handlers) is here too.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/actions/definition_actions.h"
#include "app/actions/delete_actions.h"
#include "app/actions/hide_actions.h"
#include "app/selection/inference_refresh.h"
#include "app/actions/place_definition_commands.h"
#include "app/document/recorded_command.h"
#include "app/selection/window_selection.h"
#include "core/commands/command.h"

namespace zelkor {

struct AppState;
struct ComponentDefinition;
class Mesh;
struct SceneNode;

// The face clipboard.
// What Copy or Cut (COMMAND) says when it finds no face to take: that it takes faces when
// groups, components, edges or lines are selected, else that nothing is selected.
std::string clipboard_refusal(const AppState& s, const char* command);
void do_copy();
void do_cut();
void do_paste(bool in_place);

void do_isolate();
void do_deep_unhide_all();

void do_place_instance();

}  // namespace zelkor
