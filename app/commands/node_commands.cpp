/*
 * Runs the move, rotate, scale, lock and hide commands on the first selected node, and clears the
 * locks of the whole tree. The transform commands fill in a small request and share one routine
 * that checks the lock and the selection, runs the command through the history and calls back for
 * the success text. The other commands build their own history command. Status texts that show a
 * result read it from the node after the command has run.
 */
#include "app/commands/node_commands.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/app_state.h"
#include "app/document/run_command.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/visibility.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"

namespace zelkor {

namespace {

// Further selected nodes are ignored by the commands here; an empty selection gives null, which
// each caller tests.
SceneNode* first_selected(const AppState& s) { return s.node_selection.empty() ? nullptr : s.node_selection.front(); }

// Every locked node: the root, then each subtree below it, depth first, parents first.
void collect_locked(SceneNode* node, std::vector<SceneNode*>& out) {
    // An explicit stack replaces recursion, so a deep tree doesn't use up the call stack. The
    // starting node must not be null.
    std::vector<SceneNode*> stack{node};
    while (!stack.empty()) {
        SceneNode* n = stack.back();
        stack.pop_back();
        if (n->locked) out.push_back(n);
        // Children are pushed last to first so that the first is popped first: for A and B, B goes
        // in, then A, and A's subtree is finished before B. Empty child slots are skipped.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
}

// Each scale is the length of one basis column, so a rotation doesn't disturb it: a scale of 2
// turned by 90 degrees gives the column (0, 2, 0), still 2. The sign is lost, so a mirrored axis
// of -1 reads as 1.
Vec3 axis_scales(const Mat4& t) {
    return {length(Vec3{t.m[0], t.m[1], t.m[2]}), length(Vec3{t.m[4], t.m[5], t.m[6]}),
            length(Vec3{t.m[8], t.m[9], t.m[10]})};
}

std::string three_fixed(Vec3 v) {
    // Built by appending: a sum that opens with a literal inserts at the front of the next
    // string, which GCC 12's -O2 bounds analysis takes for an overflowing copy.
    std::string text = "(";
    text += format_fixed(v.x, 2);
    text += ", ";
    text += format_fixed(v.y, 2);
    text += ", ";
    text += format_fixed(v.z, 2);
    text += ")";
    return text;
}

// The single-node transform handlers' one shape: the lock word, the selection, one
// NodeTransformCommand on the first selected node, then the success or failure line.
struct TransformAsk {
    const char* lock_word;
    const char* select_text;
    // Chooses the operation: 0 moves by the vector, 1 clears the translation, 2 scales by the
    // factor, 3 resets the scale and 4 rotates by the vector's angles in radians.
    std::int32_t kind;
    Vec3 vector;
    // Matters for kind 2; the other callers pass 1.
    float factor;
    const char* failure_text;
};

void run_node_transform(const TransformAsk& ask, const std::function<std::string(const SceneNode&)>& success) {
    AppState& s = app();
    // The lock is tested before the selection and the command, so a refused request leaves the
    // node and the history untouched.
    if (refuse_if_selection_locked(s, ask.lock_word)) return;
    SceneNode* node = first_selected(s);
    if (!node) {
        s.status_text = ask.select_text;
        return;
    }
    auto* c = static_cast<NodeTransformCommand*>(run_command(
        std::make_unique<NodeTransformCommand>(&s.document, node, ask.kind, ask.vector, ask.factor)));
    if (!c || !c->executed) {
        s.status_text = ask.failure_text;
        return;
    }
    s.scene_dirty = true;
    // The callback must run after the command, because it reads the new transform from the node.
    s.status_text = success(*node);
}

}  // namespace

void do_nudge(Vec3 delta) {
    run_node_transform({"Move", "Nudge: select a group/instance", 0, delta, 1.0f,
                        "Nudge failed (node not in tree or is root)"},
                       [](const SceneNode& n) {
                           // Elements 12 to 14 hold the translation, so the text shows where the
                           // node ended up, not the step: a nudge of 1 from x = 2 shows 3.
                           const float t[3] = {n.transform.m[12], n.transform.m[13], n.transform.m[14]};
                           return "Nudge «" + node_window_name(n) + "» → (" +
                                  format_length_list(t, app().document.length_unit) + ")";
                       });
}

void do_rotate_node(float degrees) {
    // The angle goes to the command in radians about Z: 90 degrees becomes about 1.5708.
    run_node_transform({"Rotate", "Rotate: select a group/instance", 4, {0.0f, 0.0f, degrees * 0.017453292f}, 1.0f,
                        "Rotate failed (node not in tree or is root)"},
                       [degrees](const SceneNode& n) {
                           // The sign is written by hand and the number without it, so that
                           // positive turns show a plus: -45 reads "-45°" and 45 reads "+45°".
                           return "Rotated «" + node_window_name(n) + "» Z by " + (degrees < 0.0f ? "-" : "+") +
                                  format_fixed(std::fabs(degrees), 0) + "°";
                       });
}

void do_scale_node(float factor) {
    run_node_transform({"Scale", "Scale: select a group/instance", 2, {}, factor,
                        "Scale failed (node not in tree or is root)"},
                       [factor](const SceneNode& n) {
                           // Shows the factor and the resulting axis scales: a node at 2 scaled by
                           // 1.5 reads ×1.500 and 3.00 per axis.
                           return to_display_number_list("Scale «" + node_window_name(n) + "» ×" +
                                                         format_fixed(factor, 3) + " → " +
                                                         three_fixed(axis_scales(n.transform)));
                       });
}

void do_reset_scale() {
    run_node_transform({"Scale", "Reset scale: select a group/instance", 3, {}, 1.0f,
                        "Reset scale failed (node not in tree or is root)"},
                       [](const SceneNode& n) {
                           return to_display_number_list("Reset scale «" + node_window_name(n) + "» → " +
                                                         three_fixed(axis_scales(n.transform)));
                       });
}

void do_zero_translation() {
    run_node_transform({"Move", "Zero translation: select a group/instance", 1, {}, 1.0f,
                        "Zero translation failed (node not in tree or is root)"},
                       [](const SceneNode& n) {
                           return to_display_number_list("Zero translation «" + node_window_name(n) +
                                                         "» → (0.00, 0.00, 0.00)");
                       });
}

// Skips the lock refusal that the other commands make, since a locked node has to be reachable
// here to be unlocked. A command that did not execute is reported as the node already being in the
// wanted state.
void do_lock_node(bool lock) {
    AppState& s = app();
    SceneNode* node = first_selected(s);
    if (!node) {
        s.status_text = lock ? "Lock: select a group or component first" : "Unlock: select a group or component first";
        return;
    }
    const std::string name = node_window_name(*node);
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
    // The list is complete before the first unlock, so the walk doesn't run while locks change.
    // Without a root it stays empty and the command ends with "nothing is locked".
    if (s.document.root()) collect_locked(s.document.root(), locked);
    if (locked.empty()) {
        s.status_text = "Unlock All: nothing is locked";
        return;
    }
    {
        // Each node gets its own command, and the group holds them together under one name in the
        // history.
        CommandGroupScope group(s.history, "Unlock All");
        for (SceneNode* n : locked) run_command(std::make_unique<SetNodeLockedCommand>(&s.document, n, false));
    }
    s.scene_dirty = true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "Unlocked %zu object(s)", locked.size());
    s.status_text = buf;
}

// The command gets no target state, it flips the present one; the message therefore reads the
// node's visible flag after the run. A locked selection is refused for showing as well as for
// hiding.
void do_toggle_node_hidden() {
    AppState& s = app();
    if (refuse_if_selection_locked(s, "Hide")) return;
    SceneNode* node = first_selected(s);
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
    s.status_text = "Node «" + node_window_name(*node) + "» " + (node->visible ? "shown" : "hidden");
}

}  // namespace zelkor
