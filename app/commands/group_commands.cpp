/*
 * Groups, explodes, merges, duplicates, renames, flips and otherwise edits the scene nodes the
 * user has selected. A handler takes its target from the selection, runs one or more commands
 * through the history, checks the command's result field, then updates the selection where needed,
 * marks the scene dirty and writes the status line. Handlers that need just one command on the
 * first selected node share on_first_node, and Make Component builds on the same body as Make
 * Group. Names, counts and transforms needed afterwards are read before a command can change or
 * take over what they come from.
 */
#include "app/commands/group_commands.h"

#include <algorithm>
#include <cstdio>

#include "app/actions/definition_actions.h"
#include "app/app_state.h"
#include "app/chrome/chrome_mouse.h"
#include "app/dialogs/dialogs.h"
#include "app/commands/edit_commands.h"
#include "app/services/gui_services.h"
#include "app/services/idle_preparation_state.h"
#include "app/services/perf_trace.h"
#include "app/actions/interactive_ops.h"
#include "app/commands/node_commands.h"
#include "app/selection/edit_selection.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "app/input/window_input.h"
#include "core/commands/definition_commands.h"
#include "core/commands/explode.h"
#include "core/commands/history.h"
#include "core/document/node_search.h"
#include "core/commands/make_group.h"
#include "core/commands/node_properties.h"
#include "core/commands/repair_commands.h"
#include "core/commands/tree_edits.h"
#include "core/foundation/utf8.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

bool is_node(const SceneNode* n) { return n != nullptr; }
// The kinds that can be exploded, merged or baked. Like its two neighbours it answers false for
// null, so a handler can test the result of primary_selected_node without a null check of its own.
bool is_part(const SceneNode* n) {
    return n && (n->kind == SceneNode::Group || n->kind == SceneNode::ComponentInstance);
}
bool is_instance(const SceneNode* n) { return n && n->kind == SceneNode::ComponentInstance; }

std::string name_of(const AppState& s, const SceneNode& n) { return node_display_name(s.document, n); }

// Make Group's body; returns the new group (null when none was made).
SceneNode* make_group() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    // New groups nest in the group that is open for editing, else they go under the root. The
    // source mesh below is the active one, whose faces the ids from target_faces refer to.
    SceneNode* parent = s.open_node ? s.open_node : s.document.root();
    Mesh& source = active_mesh(s);
    const FreeGroupName name = next_free_group_name(s.document);
    const auto number = static_cast<unsigned long long>(name.number);
    // The new group goes on the current tag (made valid first), as drawn geometry does.
    ensure_current_tag();
    // Read after ensure_current_tag, which may have changed it.
    const std::int32_t tag = chrome_input().current_tag;
    // With no faces selected an empty group is made. Callers that need geometry must test
    // target_faces first, as do_make_component does.
    if (faces.empty()) {
        auto* c = run_recorded<CreateGroupCommand, &CreateGroupCommand::executed>(s, &s.document, parent, name.name,
                                                                                 tag);
        if (!c || !c->executed || !c->created) {
            s.status_text = "Create group failed";
            return nullptr;
        }
        select_after_edit(s, EditSelection::of_nodes({c->created}));
        s.scene_dirty = true;
        s.status_text = printed("Group %llu made.", number);
        return c->created;
    }
    // The spare mesh reserved in idle time lends its storage to the new group.
    auto command = std::make_unique<RecordedIf<MakeGroupFromFacesCommand, &MakeGroupFromFacesCommand::executed>>(
        &s.document, parent, &source, faces, name.name, tag);
    // Set before run_command takes the command over, since the run itself needs the spare. The
    // command holds just a pointer; the mesh object belongs to the idle preparation state.
    command->spare_mesh = &idle_preparation().group_spare;
    auto* c = static_cast<MakeGroupFromFacesCommand*>(run_command(s, std::move(command)));
    if (!c || !c->executed) {
        s.status_text = "Group: no valid faces";
        return nullptr;
    }
    // The moved faces have left the source mesh, so their old ids must not stay selected; the
    // selection becomes the new group, or nothing when there is none.
    select_after_edit(s, c->group ? EditSelection::of_nodes({c->group}) : EditSelection{});
    s.edit.idle_work_requested = true;
    {
        // The braces end the timer right after the refresh, so that "infer" measures this step
        // alone.
        PhaseTimer infer("infer");
        refresh_inference_after_edit(s, source, c->faces_moved);
    }
    s.scene_dirty = true;
    s.status_text = printed("Group %llu made from %d face(s).", number, static_cast<int>(c->faces_moved));
    return c->group;
}

}  // namespace

// The shared shape of the handlers on the first selected node: the lock word (none for
// null), the kinds the handler takes (else the select text), one command C on the node (the
// document and the node, then EXTRA), then the success line, or the failure text when the
// command's result field FLAG says it did nothing.
struct FirstNodeAsk {
    const char* lock_word;
    const char* select_text;
    // Must answer false for null: on_first_node passes the node in unchecked and dereferences it
    // as soon as this says yes.
    bool (*accepts)(const SceneNode*);
    const char* failure_text;
};

// Flag is a pointer to member, used both to run the command and to read its result. It need not be
// a bool: Duplicate passes the copy pointer itself, the others an executed field. Extra holds the
// constructor arguments after document and node, such as the new parent for Reparent.
template <class C, auto Flag, class Success, class... Extra>
void on_first_node(const FirstNodeAsk& ask, Success success, Extra... extra) {
    AppState& s = app();
    // Tested before the node is looked at, so a locked selection gets the lock message and not the
    // select text.
    if (ask.lock_word && refuse_if_selection_locked(s, ask.lock_word)) return;
    SceneNode* node = primary_selected_node(s);
    if (!ask.accepts(node)) {
        s.status_text = ask.select_text;
        return;
    }
    // Taken before the run because the command may rename or remove the node; Delete builds its
    // success line from this copy.
    const std::string name_before = name_of(s, *node);
    auto* c = run_recorded<C, Flag>(s, &s.document, node, extra...);
    if (!c || !did_something(c->*Flag)) {
        s.status_text = ask.failure_text;
        return;
    }
    s.scene_dirty = true;
    // The success callback may also change the selection, as Duplicate and Delete do. It runs
    // before the assignment, so its returned line is the status that remains.
    s.status_text = success(s, *node, *c, name_before);
}

namespace {

}  // namespace

void do_make_group() { make_group(); }

void do_make_component() {
    AppState& s = app();
    // Comes before the name checks, since both the fallback search and unique_definition_name read
    // the definitions list.
    ensure_library_definitions();
    if (target_faces().empty()) {
        s.status_text = "Make Component: select the faces first";
        return;
    }
    const auto taken = [&](const std::string& candidate) {
        return std::any_of(s.document.definitions.begin(), s.document.definitions.end(),
                           [&](const ComponentDefinition& d) { return d.name == candidate; });
    };
    std::string fallback;
    // Finds the lowest free number. The empty test forces the first pass: with "Component 1" and
    // "Component 3" taken, the first pass yields "Component 1", the second "Component 2", and the
    // loop stops there.
    for (std::size_t n = 1; fallback.empty() || taken(fallback); ++n) fallback = "Component " + std::to_string(n);
    std::string typed = fallback;
    // Asked before anything is run, so cancelling leaves the document and the history as they
    // were.
    if (!prompt_text("Make Component", "Name:", typed, "Create")) {
        s.status_text = "Make Component cancelled";
        return;
    }
    // Trimmed and made unique among the definitions' names; blanks only fall back.
    std::string name = unique_definition_name(utf8_to_utf16(typed), s.document.definitions, -1);
    if (name.empty()) name = fallback;
    // Puts the grouping and the conversion under one history entry, so a single undo takes back
    // both. The scope lasts until the function returns, on the failure paths too.
    CommandGroupScope group(s.history, "Make Component");
    // make_group writes its own status line, which each path below replaces with one about the
    // component.
    SceneNode* node = make_group();
    if (!node) {
        s.status_text = "Make Component: nothing was grouped";
        return;
    }
    auto* c = run_recorded<MakeComponentFromNodeCommand, &MakeComponentFromNodeCommand::executed>(s, &s.document, node,
                                                                                                 name);
    if (!c || !c->executed) {
        s.status_text = "Make Component: that node has no geometry to share";
        return;
    }
    node->name = name;
    s.scene_dirty = true;
    s.status_text = name + " — copy it and both copies share one definition • Ctrl+Z undoes";
}

void do_explode() {
    AppState& s = app();
    if (refuse_if_selection_locked(s, "Explode")) return;
    Document& doc = s.document;
    SceneNode* node = primary_selected_node(s);
    // The search runs backwards through the root's direct children, so it finds the last group or
    // instance there and never one nested deeper.
    if (!node) {
        // Nothing selected: the last group or instance at the top level.
        for (auto it = doc.root()->children.rbegin(); it != doc.root()->children.rend(); ++it)
            if (is_part(it->get())) {
                node = it->get();
                break;
            }
        if (!node) {
            s.status_text = "Select a group or component to explode.";
            if (s.developer_info)
                s.status_text += printed("   Defs %zu · Inst %zu · unused=%zu", doc.definitions.size(),
                                         doc.count_instances(), doc.count_unused_definitions());
            return;
        }
        s.node_selection = {node};
    }
    // No parent means the node is the root or no longer in the tree, so the selection is dropped
    // to keep later commands from using it.
    SceneNode* parent = doc.parent_of(node);
    if (!parent) {
        s.node_selection.clear();
        s.status_text = "That selection is out of date. Select the group again, then Explode.";
        return;
    }
    // Name and transform are copied now because exploding takes the node out of its place. The
    // local transform is enough: the faces go into the parent's mesh, one level up, not into world
    // space.
    const std::string name = name_of(s, *node);
    const Mat4 local = node->transform;
    // The root's own geometry lives in root_mesh; any other parent has a mesh of its own, asked
    // for in its writable form.
    Mesh* target = parent == doc.root() ? s.root_mesh : &doc.mutable_node_mesh(parent);
    if (!target) target = s.root_mesh;
    auto* c = run_recorded<ExplodeInstanceCommand, &ExplodeInstanceCommand::executed>(s, parent, node, target, local,
                                                                                     &doc);
    if (!c || !c->executed) {
        s.status_text = "Could not explode " + name + ".";
        return;
    }
    select_after_edit(s);
    {
        PhaseTimer infer("infer");
        // The count is signed. Clamping it at 0 keeps a negative value from turning into a huge
        // unsigned one, as -1 would on conversion to size_t.
        refresh_inference_after_edit(s, active_mesh(s),
                                     static_cast<std::size_t>(std::max(0, c->faces_added)));
    }
    s.scene_dirty = true;
    s.status_text = "Exploded " + name + printed(": %d face(s) added to the model.", static_cast<int>(c->faces_added));
}

void do_explode_nested() {
    AppState& s = app();
    std::vector<SceneNode*> nodes = selected_nodes(s);
    if (nodes.empty()) {
        s.status_text = "Boom hạt nhân: chọn group/component trước";
        return;
    }
    // The command gets the list as an lvalue, so the local vector is still filled when it is moved
    // into the selection below.
    auto* c = static_cast<ExplodeAllInsideCommand*>(
        run_command(s, std::make_unique<ExplodeAllInsideCommand>(&s.document, nodes)));
    const std::size_t exploded = c ? c->children.size() : 0;
    if (exploded == 0) {
        s.status_text = "Boom hạt nhân: bên trong không còn group/component nào để phá";
        return;
    }
    // The groups keep what was inside them, now in their own meshes: they stay selected.
    select_after_edit(s, EditSelection::of_nodes(std::move(nodes)));
    s.scene_dirty = true;
    s.status_text = printed("Boom hạt nhân: phá %zu đối tượng bên trong • Ctrl+Z để hoàn tác", exploded);
}

void do_merge_node() {
    AppState& s = app();
    SceneNode* node = primary_selected_node(s);
    if (!is_part(node)) {
        s.status_text = "Merge: select a group/instance";
        return;
    }
    // Just this node's own mesh is merged, so geometry in its children would be left behind
    // without a word; such nodes are turned away.
    if (node->descendant_count() > 0) {
        s.status_text = "Merge: node has children -- use Ctrl+Shift+G Explode instead";
        return;
    }
    Mat4 world;
    // The faces land in the root mesh, so they need the node's full world transform. If none can
    // be found, the node's own transform stands in, which is the same thing for a node directly
    // under an untransformed root.
    if (!s.document.node_world_transform(node, world)) world = node->transform;
    // The source is only read and no delete follows: the node stays in the tree beside the merged
    // copy.
    const Mesh& source = s.document.node_mesh(node);
    auto command = std::make_unique<MergeMeshCommand>(s.root_mesh, &source, world);
    // One run outside the history tells whether anything is added; the history's own run
    // then only revives that range.
    command->redo();
    if (command->new_faces.empty()) {
        s.status_text = "Merge: node mesh is empty, nothing to merge";
        return;
    }
    // Count and name are taken here because the move below leaves the command pointer null.
    const std::size_t added = command->new_faces.size();
    const std::string name = name_of(s, *node);
    run_command(s, std::move(command));
    // The copy is new geometry of the model; the group it came from is no longer selected.
    select_after_edit(s);
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    s.status_text = "Merged «" + name + printed("» → +%zu face(s) into base mesh · Ctrl+Z undoes", added);
}

void do_duplicate_node() {
    // The null lock word skips the lock test, so a locked node can be duplicated. The success line
    // names the copy, not the node it came from.
    on_first_node<DuplicateNodeCommand, &DuplicateNodeCommand::copy>(
        {nullptr, "Duplicate: select a group/instance", is_part, "Duplicate failed (node not in tree or is root)"},
        [](AppState& s, SceneNode&, DuplicateNodeCommand& c, const std::string&) {
            select_after_edit(s, EditSelection::of_nodes({c.copy}));
            return "Duplicated «" + name_of(s, *c.copy) + "»";
        },
        true);
}

void do_reparent_to_root() {
    // is_node lets any kind of node through; the command itself refuses the root and moves that
    // would make a cycle.
    on_first_node<ReparentNodeCommand, &ReparentNodeCommand::executed>(
        {"Reparent", "Reparent: select a group/instance", is_node,
         "Reparent failed (node not in tree, is root, or would cycle)"},
        [](AppState& s, SceneNode& node, ReparentNodeCommand&, const std::string&) {
            return "Reparented «" + name_of(s, node) + "» to Model root";
        },
        app().document.root());
}

void do_rename_node() {
    AppState& s = app();
    SceneNode* node = primary_selected_node(s);
    if (!node) {
        s.status_text = "Rename node: select a group/instance first";
        return;
    }
    // The prompt starts from the stored name, not from the display name that name_of gives.
    std::string typed = node->name;
    if (!prompt_text("Rename", "Name:", typed, "Rename")) {
        s.status_text = "Rename cancelled";
        return;
    }
    const std::string name = unique_node_name(utf8_to_utf16(typed), s.document, node);
    // An empty result ends the rename before any command is run, and the status keeps its earlier
    // text.
    if (name.empty()) return;
    auto* c = run_recorded<RenameNodeCommand, &RenameNodeCommand::executed>(s, &s.document, node, name);
    if (!c || !c->executed) {
        s.status_text = "Rename node failed (root cannot be renamed)";
        return;
    }
    s.scene_dirty = true;
    s.status_text = "Renamed to " + name + ".";
}

void do_make_unique() {
    on_first_node<MakeInstanceUniqueCommand, &MakeInstanceUniqueCommand::executed>(
        {nullptr, "Make unique: select a ComponentInstance", is_instance,
         "Make unique failed (not in tree or missing definition)"},
        [](AppState& s, SceneNode& node, MakeInstanceUniqueCommand&, const std::string&) {
            // The definition id is read after the command has run, so the line shows the one the
            // node uses now.
            return "Made unique «" + name_of(s, node) + "» → " + node.definition_id;
        });
}

void do_bake_transform() {
    on_first_node<BakeNodeTransformCommand, &BakeNodeTransformCommand::executed>(
        {nullptr, "Bake: select a group/instance", is_part, "Bake failed (not in tree or is root)"},
        [](AppState& s, SceneNode& node, BakeNodeTransformCommand&, const std::string&) {
            return "Baked transform «" + name_of(s, node) + "» → identity";
        });
}

void do_delete_node() {
    on_first_node<DeleteNodeCommand, &DeleteNodeCommand::executed>(
        {"Delete", "Delete: select a group/instance", is_part, "Delete failed (node not in tree or is root)"},
        [](AppState& s, SceneNode&, DeleteNodeCommand&, const std::string& name) {
            select_after_edit(s);
            return "Deleted «" + name + "»";
        });
}

void do_flip_along(Vec3 axis, const std::string& word) {
    AppState& s = app();
    if (refuse_if_selection_locked(s, "Flip")) return;
    SceneNode* first = primary_selected_node(s);
    if (!first) {
        s.status_text = "Flip Along " + word + ": select a group/instance first";
        return;
    }
    // Mirrors the node and moves it back so that its world box keeps its centre.
    const auto flip = [&](SceneNode* node) {
        Aabb before, after;
        // Without a box beforehand there is no centre to restore; the flip then stands as it is
        // and still counts as done.
        const bool had = s.document.node_world_bounds(node, before);
        auto* c = run_recorded<NodeTransformCommand, &NodeTransformCommand::executed>(s, &s.document, node, 5, axis,
                                                                                     1.0f);
        if (!c || !c->executed) return false;
        if (had && s.document.node_world_bounds(node, after)) {
            // The shift between the two box centres. If the box spans 0 to 4 in x and the mirror
            // puts it at -4 to 0, the centres are 2 and -2, so d is 4 and the box returns to 0 to
            // 4.
            const Vec3 d = (before.min + before.max) * 0.5f - (after.min + after.max) * 0.5f;
            // Compares the squared length, so shifts up to about 1e-6 are ignored and a symmetric
            // node gets no needless second command.
            if (dot(d, d) > 1e-12f)
                run_recorded<NodeTransformCommand, &NodeTransformCommand::executed>(s, &s.document, node, 0, d, 1.0f);
        }
        return true;
    };
    const std::vector<SceneNode*> nodes = selected_nodes(s);
    if (nodes.size() > 1) {
        std::size_t flipped = 0;
        {
            CommandGroupScope group(s.history, "Flip");
            // Locked nodes and nodes whose command fails are passed over and not counted: three
            // nodes with one locked give at most 2.
            for (SceneNode* n : nodes)
                if (!n->locked && flip(n)) ++flipped;
        }
        s.scene_dirty = true;
        s.status_text = printed("Flipped %zu groups/components along their %s axis (Ctrl+Z undoes)", flipped,
                                word.c_str());
        return;
    }
    bool flipped = false;
    {
        // A single flip needs the group too, since it can run two commands, the mirror and the
        // move back; one undo must cover both.
        CommandGroupScope group(s.history, "Flip");
        flipped = flip(first);
    }
    if (!flipped) {
        s.status_text = "Flip Along failed (node not in tree or is root)";
        return;
    }
    s.scene_dirty = true;
    // A mirror changes the sign of the determinant, so flipping twice reads "normal" again. Just
    // the node's own transform is tested, not those of its parents.
    s.status_text = "Flip «" + name_of(s, *first) + "» along its " + word + " axis (handedness " +
                    (first->transform.det3() < 0.0f ? "mirrored" : "normal") + ")";
}

}  // namespace zelkor
