// Tag list commands. The delete records its face renumbering per face with the owner of the
// mesh, so that undo and redo find the same meshes again after other commands moved nodes;
// consecutive records of one mesh resolve it once, which keeps a replay over a million
// faces linear.
#include "core/commands/tag_commands.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/document/document.h"
#include "core/document/tree_walk.h"

namespace zelkor {

namespace {

bool in_tags(const Document& d, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < d.tag_count();
}

// Records every alive face of the mesh at or above layer FROM whose layer the deletion changes
// (MOVED gives the new layer); COUNT_ON is called for each face on the deleted tag itself.
template <class Moved, class CountOn>
void collect_layer_changes(std::vector<LayerChange>& out, const Mesh& mesh, SceneNode* owner,
                           const std::string& definition_id, std::int32_t from, Moved moved,
                           CountOn count_on) {
    const auto& faces = mesh.faces();
    // Room first (a million faces make a list of tens of megabytes): counted, then reserved
    // with geometric growth and huge-page advice, so the records are not copied and faulted
    // in again at every doubling.
    std::uint64_t recorded = 0;
    for (const Face& face : faces) {
        if (face.alive && face.layer >= from && moved(face.layer) != face.layer) ++recorded;
    }
    reserve_more(out, recorded);
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        if (!face.alive || face.layer < from) continue;
        count_on(face.layer);
        const std::int32_t after = moved(face.layer);
        if (after == face.layer) continue;
        out.push_back({owner, definition_id, static_cast<std::uint32_t>(f), face.layer, after});
    }
}

// The model mesh, the own mesh of every node below the root (a node before its children,
// children in order), then every definition's mesh: the order the records keep.
template <class Visit>
void for_each_tagged_mesh(Document& doc, Mesh& model, Visit visit) {
    visit(model, nullptr, std::string());
    detail::for_each_below(doc.root(), [&](const SceneNode* n) {
        auto* node = const_cast<SceneNode*>(n);
        visit(node->mesh, node, std::string());
        return true;
    });
    for (ComponentDefinition& def : doc.definitions) visit(def.mesh, nullptr, def.id);
}

}  // namespace

// ---------------------------------------------------------------- EnsureTagCommand

EnsureTagCommand::EnsureTagCommand(Document* d, std::string n) : document(d), name(std::move(n)) {}

void EnsureTagCommand::redo() {
    if (!document) return;
    if (executed) {
        if (created) index = document->ensure_tag(name);
        return;
    }
    if (name.empty()) return;
    const std::size_t count = document->tag_count();
    index = document->ensure_tag(name);
    if (index < 0) return;
    executed = true;
    created = document->tag_count() > count;
}

void EnsureTagCommand::undo() {
    if (!document || !executed || !created) return;
    if (document->delete_tag(index)) index = -1;
}

// ---------------------------------------------------------------- RenameTagCommand

RenameTagCommand::RenameTagCommand(Document* d, std::int32_t i, std::string n)
    : document(d), index(i), name(std::move(n)) {}

void RenameTagCommand::redo() {
    if (!document) return;
    if (applied) {
        document->rename_tag(index, name);
        return;
    }
    if (!in_tags(*document, index)) return;
    old_name = document->tags[static_cast<std::size_t>(index)].name;
    applied = document->rename_tag(index, name);
}

void RenameTagCommand::undo() {
    if (document && applied) document->rename_tag(index, old_name);
}

// ---------------------------------------------------------------- DuplicateTagCommand

DuplicateTagCommand::DuplicateTagCommand(Document* d, std::int32_t s) : document(d), source(s) {}

void DuplicateTagCommand::redo() {
    if (!document) return;
    copy_index = document->duplicate_tag(source);
    if (!executed) executed = copy_index >= 0;
}

void DuplicateTagCommand::undo() {
    if (!document || !executed) return;
    if (copy_index >= 0 && document->delete_tag(copy_index)) copy_index = -1;
}

// ---------------------------------------------------------------- DeleteTagCommand

DeleteTagCommand::DeleteTagCommand(Document* d, std::int32_t i, bool untag, Mesh* m)
    : document(d), index(i), untag_nodes(untag), model(m) {}

Mesh& DeleteTagCommand::model_mesh() const {
    return model ? *model : document->model_mesh();
}

void DeleteTagCommand::first_run() {
    Document& doc = *document;
    const std::int32_t t = index;
    if (!in_tags(doc, t)) return;
    if (untag_nodes) {
        if (t == 0) return;
    } else if (t > 0 && doc.count_faces_with_tag(t, &model_mesh()) > 0) {
        return;
    }
    const Tag& tag = doc.tags[static_cast<std::size_t>(t)];
    saved_name = tag.name;
    saved_visible = tag.visible;
    untagged_nodes.clear();
    if (untag_nodes) {
        detail::for_each_below(doc.root(), [&](const SceneNode* n) {
            if (n->tag == t) {
                auto* node = const_cast<SceneNode*>(n);
                node->tag = -1;
                untagged_nodes.push_back(node);
            }
            return true;
        });
    }
    // The document untags the labels on the tag; undo needs to know which ones they were.
    untagged_labels.clear();
    for (std::size_t i = 0; i < doc.labels.size(); ++i)
        if (doc.labels[i].tag_index == t) untagged_labels.push_back(i);
    root_tag = doc.root()->tag;
    deleted = doc.delete_tag(t);
    if (!deleted) {
        for (SceneNode* node : untagged_nodes) node->tag = t;
        untagged_nodes.clear();
        untagged_labels.clear();
        return;
    }
    if (doc.tags.empty()) {
        doc.tags.push_back(Tag{"Layer0", true});
        default_tag_added = true;
    }
    layer_changes.clear();
    faces_on_tag = 0;
    // Tag 0 renumbers like any other: layer k >= 1 follows its tag to k - 1, 0 stays 0.
    const auto moved = [t](std::int32_t layer) {
        return layer == t ? 0 : layer > t ? layer - 1 : layer;
    };
    const auto count_on = [&](std::int32_t layer) {
        if (layer == t) ++faces_on_tag;
    };
    for_each_tagged_mesh(
        doc, model_mesh(), [&](Mesh& mesh, SceneNode* owner, const std::string& id) {
            collect_layer_changes(layer_changes, mesh, owner, id, t, moved, count_on);
        });
    apply_layer_changes(Which::After);
}

void DeleteTagCommand::redo() {
    if (!document) return;
    if (!deleted) {
        first_run();
        return;
    }
    for (SceneNode* node : untagged_nodes) node->tag = -1;
    document->delete_tag(index);
    if (default_tag_added && document->tags.empty()) document->tags.push_back(Tag{"Layer0", true});
    apply_layer_changes(Which::After);
}

void DeleteTagCommand::undo() {
    if (!document || !deleted) return;
    Document& doc = *document;
    apply_layer_changes(Which::Before);
    if (default_tag_added && doc.tags.size() == 1) doc.tags.clear();
    if (static_cast<std::size_t>(index) > doc.tags.size()) return;
    doc.tags.insert(doc.tags.begin() + index, Tag{saved_name, saved_visible});
    doc.root()->shift_tag_indices_from(index);
    doc.root()->tag = root_tag;
    for (TextLabel& label : doc.labels)
        if (label.tag_index >= index) ++label.tag_index;
    for (std::size_t i : untagged_labels)
        if (i < doc.labels.size()) doc.labels[i].tag_index = index;
    for (SceneNode* node : untagged_nodes) node->tag = index;
}

void DeleteTagCommand::apply_layer_changes(Which which) {
    if (!document) return;
    zelkor::apply_layer_changes(*document, model_mesh(), layer_changes, which == Which::After);
}

void apply_layer_changes(Document& document, Mesh& model, const std::vector<LayerChange>& changes,
                         bool after) {
    // Records come grouped by mesh, so the mesh of the previous record is reused while the
    // owner and definition id stay the same. Definitions are looked up by id through one map
    // (the first definition of each id), made when a record first needs it.
    std::unordered_map<std::string_view, Mesh*> definition_meshes;
    bool mapped = false;
    const LayerChange* last = nullptr;
    Mesh* mesh = nullptr;
    for (const LayerChange& change : changes) {
        if (!last || change.owner != last->owner || change.definition_id != last->definition_id) {
            if (change.owner) {
                mesh = &change.owner->mesh;
            } else if (!change.definition_id.empty()) {
                if (!mapped) {
                    definition_meshes.reserve(document.definitions.size());
                    for (ComponentDefinition& d : document.definitions)
                        definition_meshes.emplace(d.id, &d.mesh);
                    mapped = true;
                }
                const auto found = definition_meshes.find(change.definition_id);
                mesh = found == definition_meshes.end() ? nullptr : found->second;
            } else {
                mesh = &model;
            }
            last = &change;
        }
        if (!mesh || change.face >= mesh->faces().size()) continue;
        mesh->set_face_layer(change.face, after ? change.after : change.before);
    }
}

// ---------------------------------------------------------------- DeleteTagsCommand

DeleteTagsCommand::DeleteTagsCommand(Document* d, std::vector<std::int32_t> p, Mesh* m)
    : document(d), positions(std::move(p)), model(m) {}

Mesh& DeleteTagsCommand::model_mesh() const {
    return model ? *model : document->model_mesh();
}

void DeleteTagsCommand::first_run() {
    Document& doc = *document;
    const std::size_t count = doc.tag_count();
    // A tag that an alive face lies on stays; the nodes are the document's own check.
    std::vector<std::uint8_t> on_faces(count, 0);
    std::int32_t top_layer = -1;
    for_each_tagged_mesh(doc, model_mesh(), [&](Mesh& mesh, SceneNode*, const std::string&) {
        for (const Face& f : mesh.faces()) {
            if (!f.alive) continue;
            top_layer = std::max(top_layer, f.layer);
            if (f.layer >= 0 && static_cast<std::size_t>(f.layer) < count) on_faces[f.layer] = 1;
        }
    });
    std::vector<std::int32_t> asked;
    asked.reserve(positions.size());
    for (std::int32_t p : positions)
        if (p > 0 && static_cast<std::size_t>(p) < count && !on_faces[p]) asked.push_back(p);
    removed = delete_tags(doc, asked);
    deleted = !removed.removal.empty();
    if (!deleted) return;
    layer_changes.clear();
    const TagRemoval& r = removed.removal;
    const std::int32_t lowest = r.removed().front();
    // No face above the lowest deleted tag: no layer id moves.
    if (top_layer <= lowest) return;
    const auto moved = [&r](std::int32_t layer) { return r.lowered(layer); };
    for_each_tagged_mesh(doc, model_mesh(),
                         [&](Mesh& mesh, SceneNode* owner, const std::string& id) {
                             collect_layer_changes(layer_changes, mesh, owner, id, lowest, moved,
                                                   [](std::int32_t) {});
                         });
    apply_layer_changes(doc, model_mesh(), layer_changes, true);
}

void DeleteTagsCommand::redo() {
    if (!document) return;
    if (!deleted) {
        first_run();
        return;
    }
    removed = delete_tags(*document, removed.removal.removed());
    apply_layer_changes(*document, model_mesh(), layer_changes, true);
}

void DeleteTagsCommand::undo() {
    if (!document || !deleted) return;
    apply_layer_changes(*document, model_mesh(), layer_changes, false);
    restore_tags(*document, removed);
}

// ---------------------------------------------------------------- SetTagVisibleCommand

SetTagVisibleCommand::SetTagVisibleCommand(Document* d, std::int32_t i, bool v)
    : document(d), index(i), visible(v) {}

std::string SetTagVisibleCommand::label() const {
    if (visible) return index < 0 ? "Show All Tags" : "Show Tag";
    return index < 0 ? "Hide All Tags" : "Hide Tag";
}

void SetTagVisibleCommand::redo() {
    if (!document) return;
    if (!applied) {
        visible_before.clear();
        for (const Tag& tag : document->tags) visible_before.push_back(tag.visible ? 1 : 0);
    }
    if (index < 0) {
        for (std::size_t i = 0; i < document->tag_count(); ++i)
            document->set_tag_visible(static_cast<int>(i), visible);
        applied = true;
    } else {
        applied = document->set_tag_visible(index, visible);
    }
}

void SetTagVisibleCommand::undo() {
    if (!document || !applied) return;
    if (visible_before.empty() || visible_before.size() != document->tag_count()) return;
    for (std::size_t i = 0; i < visible_before.size(); ++i)
        document->tags[i].visible = visible_before[i] != 0;
}

}  // namespace zelkor
