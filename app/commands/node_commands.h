// The Edit menu's commands on the selected group or component: Lock, Unlock, Unlock All,
// Hide/Show of one node, and the moves of its keys (nudge, rotate about Z, scale, reset the
// scale, zero the translation). Each runs its command through the window's history and writes
// one status line. UI thread only; they act on the application object.
#pragma once
#include <string>

#include "core/math/vec.h"

namespace zelkor {

struct AppState;
class Document;
struct SceneNode;

// The name the window shows for a node. A group: its own name, else "Group". An instance
// without a name of its own: its definition's display name (the id when that is empty);
// otherwise its own name (or "instance") followed by " · def " and the definition's display
// name (its id, or the bare definition id when no definition carries it).
std::string node_display_name(const Document& document, const SceneNode& node);
// The same over the program's document.
std::string node_window_name(const SceneNode& node);

// A locked first selected node refuses the action WORD with a status line; true when it did.
bool refuse_if_selection_locked(AppState& state, const char* word);

void do_lock_node(bool lock);
void do_unlock_all();
void do_toggle_node_hidden();

// Nudge by DELTA (metres), rotate about Z by DEGREES, scale by FACTOR; a locked node refuses.
void do_nudge(Vec3 delta);
void do_rotate_node(float degrees);
void do_scale_node(float factor);
void do_reset_scale();
void do_zero_translation();

}  // namespace zelkor
