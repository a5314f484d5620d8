// The Edit menu's commands on the selected group or component: Lock, Unlock, Unlock All
// and Hide/Show of one node. Each runs its command through the window's history and writes
// one status line. UI thread only; they act on the application object.
#pragma once
#include <string>

namespace zelkor {

struct SceneNode;

// The name the window shows for a node: its own name, else "instance" for a component
// instance and "Group" for any other kind.
std::string node_window_name(const SceneNode& node);

void do_lock_node(bool lock);
void do_unlock_all();
void do_toggle_node_hidden();

}  // namespace zelkor
