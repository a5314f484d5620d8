// The window's commands that make, dissolve and change groups and component instances:
// Make Group, Make Component, Explode, Explode everything inside, Merge into the base mesh,
// Duplicate, Reparent to the model root, Rename, Make Unique, Bake Transform and Delete
// (the component replacement these menus arm is an action of its own, included here). Each
// is one undo step with one status line; a refusal leaves the model and the history as they
// were. UI thread only; they act on the application object.
#pragma once
#include <string>

#include "app/actions/component_replacement.h"
#include "core/math/vec.h"

namespace zelkor {

struct SceneNode;

void do_make_group();
void do_make_component();
void do_explode();
void do_explode_nested();
void do_merge_node();
void do_duplicate_node();
void do_reparent_to_root();
void do_rename_node();
void do_make_unique();
void do_bake_transform();
// Mirrors the selected groups and instances along their own AXIS (WORD names it: "red",
// "green", "blue"), each keeping its world box's centre; locked ones are skipped.
void do_flip_along(Vec3 axis, const std::string& word);
// Deletes the first selected group or instance.
void do_delete_node();

// The Panel menu's commands on whole groups: every loose piece of the edited mesh (or those
// holding a selected face, edge or curve) grouped; the selected groups exploded down to
// their innermost groups, whose axes are reset; the clean-ups of group names (MODE 0 copy
// suffixes, 1 ABF ids, 2 OC ids); the axes of the selected groups reset. (The quick turns
// are in actions/wex_commands.h.)
void do_group_loose_pieces();
void do_wex_explode();
void do_rename_groups(int mode);
void do_reset_group_axis();

}  // namespace zelkor
