/*
 * Locks, unlocks, shows and hides scene nodes by sending one command per node through run_command,
 * so that the history carries out each change. The single-node operations act on the front of the
 * node selection, while Unlock All gathers the locked nodes of the whole tree first and then
 * unlocks them as one group. Each path ends by setting the status text, and a change also marks
 * the scene dirty.
 */
#include "app/node_commands.h"

#include <cstdio>
#include <vector>

#include "app/app_state.h"
#include "app/run_command.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/visibility.h"

namespace zelkor {

namespace {

// Further selected nodes are ignored by the commands here.
SceneNode* first_selected(const AppState& s) { return s.node_selection.empty() ? nullptr : s.node_selection.front(); }

// Every locked node: the root, then each subtree below it, depth first, parents first.
void collect_locked(SceneNode* node, std::vector<SceneNode*>& out) {
    // An explicit stack instead of recursion, so a deeply nested tree does not use up the call
    // stack.
    std::vector<SceneNode*> stack{node};
    while (!stack.empty()) {
        SceneNode* n = stack.back();
        stack.pop_back();
        if (n->locked) out.push_back(n);
        // Pushed in reverse because the stack gives back the last one first: for children A and B,
        // B goes in before A and A is visited first.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
}

}  // namespace

std::string node_window_name(const SceneNode& node) {
    if (!node.name.empty()) return node.name;
    return node.kind == SceneNode::ComponentInstance ? "instance" : "Group";
}

void do_lock_node(bool lock) {
    AppState& s = app();
    SceneNode* node = first_selected(s);
    if (!node) {
        s.status_text = lock ? "Lock: select a group or component first" : "Unlock: select a group or component first";
        return;
    }
    const std::string name = node_window_name(*node);
    // The downcast is valid because run_command returns the very command it was given, or null.
    auto* c = static_cast<SetNodeLockedCommand*>(
        run_command(std::make_unique<SetNodeLockedCommand>(&s.document, node, lock)));
    const char* word = lock ? "locked" : "unlocked";
    if (c && c->executed) {
        s.scene_dirty = true;
        s.status_text = "«" + name + "» " + word;
    } else {
        s.status_text = "«" + name + "» was already " + word;
    }
}

void do_unlock_all() {
    AppState& s = app();
    std::vector<SceneNode*> locked;
    if (s.document.root()) collect_locked(s.document.root(), locked);
    if (locked.empty()) {
        s.status_text = "Unlock All: nothing is locked";
        return;
    }
    {
        // The scope puts all the unlocks under one label in the history; the inner braces end the
        // group before the status line is written.
        CommandGroupScope group(s.history, "Unlock All");
        for (SceneNode* n : locked) run_command(std::make_unique<SetNodeLockedCommand>(&s.document, n, false));
    }
    s.scene_dirty = true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "Unlocked %zu object(s)", locked.size());
    s.status_text = buf;
}

void do_toggle_node_hidden() {
    AppState& s = app();
    SceneNode* node = first_selected(s);
    // A locked node is refused before any command is made, so the history stays untouched.
    if (node && node->locked) {
        s.status_text = "Hide: «" + node_window_name(*node) + "» is locked — Edit ▸ Unlock first";
        return;
    }
    if (!node) {
        s.status_text = "Hide node: select a group/instance";
        return;
    }
    auto* c = static_cast<SetNodeVisibleCommand*>(
        run_command(std::make_unique<SetNodeVisibleCommand>(&s.document, node)));
    if (!c || !c->done) {
        s.status_text = "Hide node failed (node not in tree or is root)";
        return;
    }
    s.scene_dirty = true;
    // The flag is read after the command has run, so the word names the new state.
    s.status_text = "Node «" + node_window_name(*node) + "» " + (node->visible ? "shown" : "hidden");
}

}  // namespace zelkor
