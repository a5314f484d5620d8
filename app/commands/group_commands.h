// The window's commands that make, dissolve and change groups and component instances:
// Make Group, Make Component, Explode, Explode everything inside, Merge into the base mesh,
// Duplicate, Reparent to the model root, Rename, Make Unique, Bake Transform, Delete, and
// the start of a component replacement with the click that finishes it. Each is one undo
// step with one status line; a refusal leaves the model and the history as they were. UI
// thread only; they act on the application object.
#pragma once
#include <string>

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
// suffixes, 1 ABF ids, 2 OC ids); a quick turn of the selected nodes about AXIS (0 X, 1 Y,
// 2 Z) by ANGLE degrees, of copies with COPY (true when something turned; ARGUMENTS is the
// table's "axis, angle, copy"); the axes of the selected groups reset.
void do_group_loose_pieces();
void do_wex_explode();
void do_rename_groups(int mode);
bool do_quick_rotate(int axis, float angle, bool copy);
void do_quick_rotate(const std::string& arguments);
void do_reset_group_axis();

// Arms the replacement of the selected component instances.
void do_wex_replace_components();
// The left press at viewport pixel (X, Y) that follows: false when no replacement is armed
// (the click goes on); true otherwise (the click is taken). A hit on a component instance
// (the top-level node under the cursor) disarms and replaces every armed instance by an
// instance of its definition; any other hit is swallowed and the replacement stays armed.
bool do_replace_component(int x, int y);
// The same with the top-level node HIT already picked (null for nothing under the cursor).
bool replace_component_with(SceneNode* hit);
// Esc while a replacement is armed: disarms it; false when none was armed.
bool cancel_component_replacement();

}  // namespace zelkor
