// The Edit menu's commands on the selected group or component: Lock, Unlock, Unlock All,
// Hide/Show of one node, and the moves of its keys (nudge, rotate about Z, scale, reset the
// scale, zero the translation). Each runs its command through the window's history and writes
// one status line. UI thread only; they act on the application object. The names the window
// shows for nodes and the refusal of a locked selection, which they use, are included.
#pragma once
#include <string>

#include "app/selection/node_names.h"
#include "app/selection/window_selection.h"
#include "core/math/vec.h"

namespace zelkor {

struct AppState;
class Document;
struct SceneNode;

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
