// The clean-up toolset's commands. Each first run walks the tree once (iteratively) and
// builds its children; the purge deletes its definitions and its tags in one batch each.
#include "core/commands/wex_commands.h"

#include <algorithm>

#include "core/commands/definition_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/explode.h"
#include "core/commands/material_commands.h"
#include "core/commands/node_properties.h"
#include "core/commands/reset_axis.h"
#include "core/commands/tag_commands.h"
#include "core/commands/tree_edits.h"
#include "core/commands/wex_names.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/document/material_usage.h"
#include "core/document/tree_walk.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// The undo label of the delete-tagged and purge commands ("clean up the file").
constexpr const char* kCleanUpLabel = "Dọn rác file";

// Keeps a child that reported a change (its flag read before the pointer moves).
template <class Child>
bool keep_if(CommandList& children, std::unique_ptr<Child>& child, bool Child::*flag) {
    // After a push the caller's pointer is null, so anything else wanted from the child must be
    // read before this call. A child that is not kept stays with the caller and ends with its
    // pointer.
    const bool kept = (*child).*flag;
    if (kept) children.push_back(std::move(child));
    return kept;
}

}  // namespace

// Unlike keep_if, this stores the child whether or not it changed anything. The list ends up in
// the order the children ran, which matters because later children build on the result of earlier
// ones.
void run_and_keep_child(CommandList& children, std::unique_ptr<Command> child) {
    if (!child) return;
    child->redo();
    children.push_back(std::move(child));
}

std::uint64_t count_groups_in_subtree(const SceneNode* node) {
    if (!node) return 0;
    // The walk covers descendants only, so the node itself is counted here: a group holding two
    // groups gives 3.
    std::uint64_t count = node->kind == SceneNode::Group ? 1 : 0;
    detail::for_each_below(node, [&](const SceneNode* n) {
        if (n->kind == SceneNode::Group) ++count;
        return true;
    });
    return count;
}

void collect_descendant_meshes(SceneNode* node, std::vector<Mesh*>& out) {
    if (!node) return;
    detail::for_each_below(node, [&](const SceneNode* n) {
        // Takes the mesh stored in the node itself. The pointers lead into the nodes, so they last
        // no longer than the nodes do.
        out.push_back(&const_cast<SceneNode*>(n)->mesh);
        return true;
    });
}

// ---------------------------------------------------------------- explode

void WexExplodeCommand::explode_group(SceneNode* start) {
    // Depth first, a group before the children it promoted, children in order: the
    // recursion of the step kept on an explicit stack.
    std::vector<SceneNode*> pending{start};
    while (!pending.empty()) {
        SceneNode* node = pending.back();
        pending.pop_back();
        // Promoted children are pushed without a filter, so components and other nodes that are
        // not groups are dropped here.
        if (!node || node->kind != SceneNode::Group) continue;
        const bool holds_group =
            std::any_of(node->children.begin(), node->children.end(),
                        [](const SceneNodePtr& c) { return c->kind == SceneNode::Group; });
        // A group with no group directly inside it is not exploded; it is remembered for the axis
        // reset. The search avoids a double entry when both an inner group and the group around it
        // are listed, since the inner one is then reached twice.
        if (!holds_group) {
            if (std::find(innermost_groups.begin(), innermost_groups.end(), node) ==
                innermost_groups.end())
                innermost_groups.push_back(node);
            continue;
        }
        SceneNode* parent = document->parent_of(node);
        if (!parent) continue;
        // Loose geometry at the top level lives in the model mesh rather than in the root node, so
        // a group directly under the root is exploded into the model.
        Mesh* destination =
            parent == document->root() ? model : &document->mutable_node_mesh(parent);
        std::vector<SceneNode*> promoted;
        promoted.reserve(node->children.size());
        // Works from a copy, because reparenting takes children out of node->children while the
        // loop below is running.
        for (const SceneNodePtr& child : node->children) promoted.push_back(child.get());
        for (SceneNode* child : promoted) {
            // A child with no material of its own takes the group's before leaving it, as the
            // group will no longer be there to supply one. A child with its own material keeps it,
            // and the tag below follows the same rule.
            if (child->material < 0 && node->material >= 0)
                run_and_keep_child(children,
                                   std::make_unique<SetNodeMaterialCommand>(child, node->material));
            if (child->tag < 0 && node->tag >= 0)
                run_and_keep_child(children,
                                   std::make_unique<SetNodeTagCommand>(document, child, node->tag));
            // Folds the group's transform into the child's, so the child stays in place once it
            // sits beside the group. With the group shifted by 5 in x and the child by 2 inside
            // it, the child ends with 7.
            run_and_keep_child(children, std::make_unique<SetNodeTransformCommand>(
                                             document, child, node->transform * child->transform));
            run_and_keep_child(children,
                               std::make_unique<ReparentNodeCommand>(document, child, parent));
        }
        // Runs after the children have moved out, so what remains to be brought into the parent's
        // mesh is the group's own geometry.
        run_and_keep_child(children, std::make_unique<ExplodeInstanceCommand>(
                                         parent, node, destination, node->transform, document));
        ++groups_exploded;
        // Pushed in reverse so that the first child is popped first, which keeps the children in
        // order.
        for (auto it = promoted.rbegin(); it != promoted.rend(); ++it) pending.push_back(*it);
    }
}

void WexExplodeCommand::redo() {
    if (executed) {
        redo_children(children);
        return;
    }
    executed = true;
    if (!document || !model) return;
    for (SceneNode* node : nodes) {
        // A listed node that an earlier entry already exploded has left the tree: it
        // must not be listed for an axis reset.
        if (!node || node == document->root() || !document->contains_node(node)) continue;
        explode_group(node);
    }
    // The reset waits until every listed node has been handled, because exploding an outer group
    // still rewrites the transforms of the groups inside it.
    if (innermost_groups.empty()) return;
    auto reset = std::make_unique<ResetGroupAxisCommand>(document, innermost_groups);
    reset->redo();
    if (!reset->is_noop()) children.push_back(std::move(reset));
}

void WexExplodeCommand::undo() { undo_children(children); }

// ---------------------------------------------------------------- delete tagged

std::string WexDeleteTaggedCommand::label() const { return kCleanUpLabel; }

void WexDeleteTaggedCommand::redo() {
    if (executed) {
        redo_children(children);
        return;
    }
    executed = true;
    if (!document || !model) return;
    Document& doc = *document;
    std::vector<std::int32_t> kept;
    for (const std::string& name : tag_names) {
        // A result of 0 or below is ignored, so neither an unknown name nor the tag at index 0 is
        // taken. Despite its name, kept holds the indices that are to be deleted.
        const int index = doc.find_tag(name);
        // A name listed twice must not delete, second time round, the tag that slid
        // into the first one's place.
        if (index > 0 && std::find(kept.begin(), kept.end(), index) == kept.end())
            kept.push_back(index);
    }
    if (kept.empty()) return;
    const auto listed = [&](std::int32_t tag) {
        return tag >= 1 && std::find(kept.begin(), kept.end(), tag) != kept.end();
    };

    // Tagged nodes: the first tagged node on each branch carries its subtree with it.
    std::vector<SceneNode*> tagged;
    std::vector<SceneNode*> stack;
    for (auto it = doc.root()->children.rbegin(); it != doc.root()->children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        SceneNode* node = stack.back();
        stack.pop_back();
        // A tagged node is not descended into. Tagged nodes inside it go with its subtree and must
        // not get a delete command of their own.
        if (listed(node->tag)) {
            tagged.push_back(node);
            continue;
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    for (SceneNode* node : tagged) {
        // Counted before the delete, while the subtree is still in place.
        groups_removed += count_groups_in_subtree(node);
        auto command = std::make_unique<DeleteNodeCommand>(document, node);
        command->redo();
        keep_if(children, command, &DeleteNodeCommand::executed);
    }

    // Tagged loose faces: the model mesh, then the own mesh of every node still in the tree.
    std::vector<Mesh*> meshes{model};
    collect_descendant_meshes(doc.root(), meshes);
    for (Mesh* mesh : meshes) {
        std::vector<std::uint32_t> faces;
        const auto& records = mesh->faces();
        for (std::uint64_t f = 0; f < records.size(); ++f) {
            // A face's layer field holds a tag index, and 0 means the face has no tag of its own.
            if (records[f].alive && records[f].layer != 0 && listed(records[f].layer))
                faces.push_back(static_cast<std::uint32_t>(f));
        }
        if (faces.empty()) continue;
        run_and_keep_child(children, std::make_unique<EraseFacesCommand>(mesh, std::move(faces)));
    }

    // Highest index first, so the lower indices stay valid.
    std::sort(kept.begin(), kept.end(), std::greater<>());
    // Tags go last, because nodes and faces were matched by index above. For indices 2 and 5, tag
    // 5 is deleted first; starting with 2 would slide tag 5 down to index 4, and the second delete
    // would miss it.
    for (std::int32_t index : kept) {
        auto command = std::make_unique<DeleteTagCommand>(document, index, false, model);
        command->redo();
        if (keep_if(children, command, &DeleteTagCommand::deleted)) ++tags_deleted;
    }
}

void WexDeleteTaggedCommand::undo() { undo_children(children); }

// ---------------------------------------------------------------- purge

std::string WexPurgeUnusedCommand::label() const { return kCleanUpLabel; }

std::uint64_t delete_unplaced_definitions(Document* document, CommandList& out) {
    if (!document || !document->root()) return 0;
    // Every definition is a candidate; the batch keeps those an instance places.
    std::vector<std::int32_t> every(document->definitions.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::int32_t>(i);
    auto command = std::make_unique<DeleteDefinitionsCommand>(document, std::move(every));
    command->redo();
    // Read before keep_if, which may move the command away and leave the pointer null.
    const std::uint64_t removed = command->taken_at.size();
    keep_if(out, command, &DeleteDefinitionsCommand::executed);
    return removed;
}

void WexPurgeUnusedCommand::redo() {
    if (executed) {
        redo_children(children);
        return;
    }
    executed = true;
    if (!document || !model || !library) return;
    Document& doc = *document;

    // Definitions go first, so the tag and material steps below judge use in a document that no
    // longer holds the unplaced ones.
    definitions_removed += delete_unplaced_definitions(document, children);

    // Tags from 1 up: one batched deletion takes every tag that nothing uses in one pass.
    std::vector<std::int32_t> candidates;
    // Starts at 1 so that the tag at index 0 is never offered for deletion.
    for (std::size_t t = 1; t < doc.tags.size(); ++t)
        candidates.push_back(static_cast<std::int32_t>(t));
    auto tags = std::make_unique<DeleteTagsCommand>(document, std::move(candidates), model);
    tags->redo();
    const std::size_t deleted = tags->deleted_count();
    if (keep_if(children, tags, &DeleteTagsCommand::deleted)) tags_removed += deleted;

    // Materials from the end, up to the first one in use. Removing the last material changes
    // no use of the others, so one walk answers for all of them.
    const std::vector<std::uint8_t> used = wex_materials_used(doc, model, library->size());
    // Stops at the first material in use, counted from the end. With five materials of which 0 and
    // 2 are used, 4 and 3 are removed and the loop stops at 2; the unused material 1 stays, and
    // the remaining materials keep their indices.
    while (library->size() > 0) {
        const auto last = static_cast<std::int32_t>(library->size() - 1);
        if (static_cast<std::size_t>(last) >= used.size() || used[last]) break;
        auto command = std::make_unique<DeleteMaterialCommand>(library, document, model, last);
        command->unused = true;
        command->redo();
        // A successful delete leaves exactly last materials. Without this exit, a delete that
        // changed nothing would be tried on the same index forever; the failed command is dropped
        // rather than kept for undo.
        if (library->size() != static_cast<std::size_t>(last)) break;
        children.push_back(std::move(command));
        ++materials_removed;
    }
}

void WexPurgeUnusedCommand::undo() { undo_children(children); }

// ---------------------------------------------------------------- rename

void WexRenameGroupsCommand::redo() {
    if (!document) return;
    if (!executed) {
        executed = true;
        detail::for_each_below(document->root(), [&](const SceneNode* n) {
            if (n->kind != SceneNode::Group) return true;
            std::string cleaned = clean_group_name(mode, n->name);
            // Names that cleaning leaves unchanged are not recorded, so redo and undo touch just
            // the groups that were really renamed.
            if (cleaned != n->name)
                renames.push_back({const_cast<SceneNode*>(n), n->name, std::move(cleaned)});
            return true;
        });
    }
    // Names are written after the walk. Later runs reuse the stored names and do not clean again,
    // so a change of mode after the first run has no effect.
    for (const Rename& r : renames) r.node->name = r.new_name;
}

void WexRenameGroupsCommand::undo() {
    if (!document) return;
    for (const Rename& r : renames) r.node->name = r.old_name;
}

// ---------------------------------------------------------------- toggle tags

void WexToggleTagsCommand::redo() {
    if (!document) return;
    Document& doc = *document;
    if (!executed) {
        executed = true;
        if (doc.tags.size() < 2) return;
        // One hidden tag is enough to show them all; if none is hidden, they are all hidden. With
        // tag 1 visible and tag 2 hidden, value is 1 and both end up visible, and undo hides tag 2
        // again.
        value = std::any_of(doc.tags.begin() + 1, doc.tags.end(),
                            [](const Tag& t) { return !t.visible; })
                    ? 1
                    : 0;
        saved_visible.reserve(doc.tags.size());
        // The entry for tag 0 is saved but not used, which keeps positions here equal to tag
        // indices.
        for (const Tag& t : doc.tags) saved_visible.push_back(t.visible ? 1 : 0);
    }
    // Bounded by both lists, since the number of tags may have changed since the first run; tags
    // added later are left alone.
    for (std::size_t i = 1; i < doc.tags.size() && i < saved_visible.size(); ++i)
        doc.set_tag_visible(static_cast<int>(i), value != 0);
}

void WexToggleTagsCommand::undo() {
    if (!document || saved_visible.size() < 2) return;
    for (std::size_t i = 1; i < saved_visible.size() && i < document->tags.size(); ++i)
        document->set_tag_visible(static_cast<int>(i), saved_visible[i] != 0);
}

// ---------------------------------------------------------------- quick tags

void WexQuickTagsCommand::redo() {
    if (!document) return;
    const std::vector<QuickTagPreset>& presets = wex_quick_tag_presets();
    if (executed) {
        // Goes through the presets in the same order as the first run, so the missing tags come
        // back in the order they were first created.
        for (const QuickTagPreset& p : presets) document->ensure_tag(p.name);
        return;
    }
    executed = true;
    for (const QuickTagPreset& p : presets) {
        // A preset tag that already exists is not recorded as created, so undo leaves it in the
        // document.
        if (document->find_tag(p.name) >= 0) continue;
        created.push_back(document->ensure_tag(p.name));
        ++created_count;
    }
}

void WexQuickTagsCommand::undo() {
    if (!document) return;
    const std::vector<QuickTagPreset>& presets = wex_quick_tag_presets();
    std::size_t i = created.size();
    // Goes backwards through the presets in step with created, so the newest tag goes first and
    // lower indices stay valid: for created {4, 5}, tag 5 is deleted before tag 4.
    for (std::size_t p = presets.size(); p-- > 0 && i > 0;) {
        const int found = document->find_tag(presets[p].name);
        // A tag is deleted only if its name is still found at the index recorded when it was
        // created.
        if (found > 0 && found == created[i - 1]) {
            document->delete_tag(found);
            --i;
        }
    }
}

}  // namespace zelkor
