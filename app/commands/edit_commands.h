// The window's edit commands on faces and on the selection as a whole: the face clipboard
// (Copy, Cut, Paste, Paste In Place), Delete and its key, Hide, Unhide and Unhide Last, the
// hide-around toggle, Isolate, Deep Unhide All and placing an instance of the place
// definition. Each runs its edit as one undo step through the window's history and writes
// one status line; a refusal leaves the model and the history as they were. UI thread only;
// they act on the application object. The group's handler table (add_edit_handlers) is here too.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/actions/definition_actions.h"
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
void do_copy();
void do_cut();
void do_paste(bool in_place);

// Erases FACES from the edited mesh; VERB names the action in the status line ("Erased",
// "Deleted", "Cut"). True when faces were erased.
bool erase_selected_faces(const std::vector<std::uint32_t>& faces, const std::string& verb);

// Delete: the selected section plane, else the lone selected guide, else the faces, edges,
// unlocked groups and instances and curves together. False when nothing was selected.
bool do_delete_selection();
// The Delete key: Delete, else the point message, else every guide or every dimension.
void delete_key();

void hide_selection();
void unhide_selection();
void do_unhide_last();
// Hides everything around the selection, or shows again what the last press hid.
void do_toggle_hide_around();
void do_isolate();
void do_deep_unhide_all();

void do_place_instance();

}  // namespace zelkor
