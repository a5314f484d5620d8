// What the RodorAd3 passes stand on (targets, the run's context, the per-mesh scope), the locked
// meshes, and Erase Hidden Geometry: hidden nodes out of the tree, hidden faces and hidden or
// soft edge pairs out of each mesh. The node walks are one visit per node with their own stack;
// the mesh pass is one index build, a sort of its pairs and one pass over its faces.
#include <algorithm>
#include <utility>

#include "core/commands/tree_edits.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "generators/rodorad3_impl.h"

namespace zelkor {

Mesh* resolve_rodorad3_target(Document* document, const RepairTarget& target) {
    return target.resolve(document);
}

// Copied into a RepairTarget so that both kinds of target go through the same lookup.
Mesh* resolve_rodorad3_target(Document* document, const Rodorad3Target& target) {
    RepairTarget entry;
    entry.mesh = target.mesh;
    entry.node = target.node;
    entry.definition_id = target.definition_id;
    return entry.resolve(document);
}

// The tag visibility is a snapshot, with entry i standing for tag i; tags switched later are not
// seen. Without a document the list stays empty and no face is hidden through a tag.
Rodorad3Context make_rodorad3_context(const Document* document, MaterialLibrary* materials) {
    Rodorad3Context context;
    context.materials = materials;
    if (document) {
        for (const Tag& tag : document->tags) context.tag_visible.push_back(tag.visible ? 1 : 0);
    }
    return context;
}

// Takes its own copy, so the caller's ring keeps its order. Sorting drops the starting corner and
// the direction: rings 7,3,5 and 5,7,3 both become 3,5,7.
std::vector<std::uint32_t> sorted_ids(std::vector<std::uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The list must already be ascending, as the stored keys are; an unsorted one would miss its own
// face.
bool Rodorad3MeshScope::contains_sorted(const std::vector<std::uint32_t>& sorted) const {
    return !limited || face_keys.count(sorted) != 0;
}

bool Rodorad3MeshScope::contains_face(std::span<const std::uint32_t> ring) const {
    if (!limited) return true;
    return face_keys.count(sorted_ids({ring.begin(), ring.end()})) != 0;
}

bool Rodorad3MeshScope::contains_pair(VertexPair pair) const {
    // The namespace is spelled out because this method's own name hides the free function.
    return !limited || zelkor::contains_pair(edge_pairs, pair);
}

bool Rodorad3MeshScope::contains_curve(std::uint64_t curve) const {
    return !limited || curve_ids.count(curve) != 0;
}

// Faces and edges are kept by their vertex ids, not their indices, so a face stays in scope only
// while it has the same set of vertices. Restricted with empty lists means nothing is in scope,
// while unrestricted means everything is.
Rodorad3MeshScope make_rodorad3_mesh_scope(const Mesh& mesh, bool restricted,
                                           std::span<const std::uint32_t> faces,
                                           std::span<const std::uint32_t> edges,
                                           std::span<const std::uint64_t> curves) {
    Rodorad3MeshScope scope;
    scope.limited = restricted;
    if (!restricted) return scope;
    for (const std::uint32_t f : faces) {
        // Indices out of range and dead faces are dropped here, before their vertices are read.
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        scope.face_keys.insert(sorted_ids(mesh.face_vertices(f)));
    }
    for (const std::uint32_t e : edges) {
        std::uint32_t a = 0, b = 0;
        if (!mesh.edge_endpoints(e, a, b) || a == b) continue;
        insert_pair(scope.edge_pairs, VertexPair::of(a, b));
    }
    scope.curve_ids.insert(curves.begin(), curves.end());
    return scope;
}

// The layer number is looked up twice, among the mesh's layers and as an index into the document's
// tags, and either can hide the face. With three tags, a face on layer 5 is judged by its own flag
// and the mesh layer alone.
bool rodorad3_face_hidden(const Mesh& mesh, std::uint32_t face, const Rodorad3Context& context) {
    const Face& f = mesh.faces()[face];
    if (!f.visible || !mesh.is_layer_visible(f.layer)) return true;
    return f.layer >= 0 && static_cast<std::uint64_t>(f.layer) < context.tag_visible.size() &&
           !context.tag_visible[static_cast<std::size_t>(f.layer)];
}

Mesh* Rodorad3Command::Impl::shown_mesh(SceneNode* node) const {
    if (!node) return nullptr;
    return document ? &document->mutable_node_mesh(node) : &node->mesh;
}

// The visitor's result says whether to go on below the child. A mesh that is already locked ends
// the descent there, so its branch is not worked through again. The start node's own mesh is left
// to the caller.
void Rodorad3Command::Impl::lock_descendant_meshes(SceneNode* start) {
    rodorad3_walk_below(start, [&](SceneNode* child) {
        Mesh* mesh = shown_mesh(child);
        return mesh && locked_meshes.insert(mesh).second;
    });
}

// Looks for locked nodes from the top down. Unlocked nodes are passed through; at a locked one its
// mesh, its children's meshes and those further below are locked too, and the walk goes no deeper
// itself.
void Rodorad3Command::Impl::collect_locked_meshes(SceneNode* start) {
    rodorad3_walk_below(start, [&](SceneNode* child) {
        Mesh* mesh = shown_mesh(child);
        if (is_locked(mesh)) return false;
        if (!child->locked) return true;
        if (mesh) locked_meshes.insert(mesh);
        for (const auto& grandchild : child->children) {
            // A direct child of kind 1 is passed over together with whatever lies below it.
            if (!grandchild || grandchild->kind == 1) continue;
            Mesh* below = shown_mesh(grandchild.get());
            if (below && locked_meshes.insert(below).second) {
                lock_descendant_meshes(grandchild.get());
            }
        }
        return false;
    });
}

// Judges the node alone, not its parents. A tag number that is negative or past the end of the tag
// list hides nothing.
bool Rodorad3Command::Impl::node_hidden(const SceneNode* node) const {
    if (!node->visible) return true;
    if (!document || node->tag < 0) return false;
    const auto tag = static_cast<std::size_t>(node->tag);
    return tag < document->tags.size() && !document->tags[tag].visible;
}

// The lock is tested first, so a hidden node with a locked mesh stays and nothing below it is
// looked at. A hidden node ends the descent, so the walk does not list a node together with its
// own descendants.
void Rodorad3Command::Impl::collect_hidden_nodes(SceneNode* start, std::vector<SceneNode*>& list) {
    rodorad3_walk_below(start, [&](SceneNode* child) {
        if (is_locked(shown_mesh(child))) return false;
        if (node_hidden(child)) {
            list.push_back(child);
            return false;
        }
        return true;
    });
}

void Rodorad3Command::Impl::erase_hidden_nodes(std::uint64_t& counter) {
    if (!document || !document->root()) return;
    SceneNode* root = document->root();
    std::vector<SceneNode*> list;
    if (scope.whole_model) collect_hidden_nodes(root, list);
    for (SceneNode* node : scope.nodes) {
        if (!node || node == root) continue;
        // The scope's own node can go only in a selection; otherwise it is just the place whose
        // children are examined. The root is skipped above in either case.
        if (scope.selected_only && !is_locked(shown_mesh(node)) && node_hidden(node)) {
            list.push_back(node);
            continue;
        }
        for (const auto& child : node->children) {
            if (!child || child->kind == 1 || is_locked(shown_mesh(child.get()))) continue;
            if (node_hidden(child.get())) {
                list.push_back(child.get());
            } else {
                collect_hidden_nodes(child.get(), list);
            }
        }
    }
    // Deleting starts only after all the collecting is done, so the tree does not change under the
    // walks. A deletion that did not execute is neither recorded nor counted, which keeps undo to
    // the ones that happened.
    for (SceneNode* node : list) {
        auto step = std::make_unique<DeleteNodeCommand>(document, node);
        step->redo();
        if (!step->executed) continue;
        steps.push_back(std::move(step));
        ++counter;
    }
}

// Works in four stages on one index built beforehand: judge the faces, remember edge pairs, erase
// faces, then erase the pairs left without a living face. Positions in the index, not face ids,
// link its faces, its rings and the hidden flags.
std::uint64_t rodorad3_erase_hidden_geometry(Mesh& mesh, const Rodorad3MeshScope& scope,
                                             const Rodorad3Context& context) {
    MeshTopologyIndex index;
    index.build(mesh);
    std::vector<VertexPair> pairs;
    pairs.reserve(index.pair_edges.size());
    for (const auto& entry : index.pair_edges) pairs.push_back(entry.first);
    std::sort(pairs.begin(), pairs.end());

    // Faces are judged as they are before anything is erased.
    std::vector<std::uint8_t> hidden(index.faces.size(), 0);
    for (std::size_t p = 0; p < index.faces.size(); ++p) {
        hidden[p] = rodorad3_face_hidden(mesh, index.faces[p], context) ? 1 : 0;
    }
    // Null means no face uses the pair. Both tests below let such a pair through, so a hidden edge
    // standing alone is erased as well.
    const auto faces_on = [&](VertexPair pair) -> const std::vector<std::uint64_t>* {
        const auto it = index.pair_faces.find(pair);
        return it == index.pair_faces.end() ? nullptr : &it->second;
    };

    // 2. The hidden or soft pairs whose faces are all hidden.
    std::vector<VertexPair> remembered;
    for (const VertexPair& pair : pairs) {
        if (!scope.contains_pair(pair) || contains_pair(index.degenerate_pairs, pair)) continue;
        const auto& records = index.pair_edges.at(pair);
        // One hidden or soft record is enough to select the pair, and stage 4 then erases all its
        // records.
        const bool hidden_or_soft = std::any_of(
            records.begin(), records.end(),
            [&](std::uint32_t e) { return !mesh.edges()[e].visible || mesh.edges()[e].soft; });
        if (!hidden_or_soft) continue;
        const auto* faces = faces_on(pair);
        if (faces &&
            std::any_of(faces->begin(), faces->end(), [&](std::uint64_t p) { return !hidden[p]; }))
            continue;
        remembered.push_back(pair);
    }

    // 3. The hidden faces in scope.
    std::uint64_t count = 0;
    for (std::size_t p = 0; p < index.faces.size(); ++p) {
        if (!hidden[p] || !scope.contains_face(index.rings[p])) continue;
        if (mesh.erase_face(index.faces[p])) ++count;
    }

    // 4. The remembered pairs no face keeps any more.
    for (const VertexPair& pair : remembered) {
        // Tested again because a hidden face outside the scope survives stage 3. If two hidden
        // faces share a soft edge and only one is in scope, the pair was remembered but the other
        // face still keeps it.
        const auto* faces = faces_on(pair);
        if (faces && std::any_of(faces->begin(), faces->end(), [&](std::uint64_t p) {
                return mesh.faces()[index.faces[p]].alive != 0;
            }))
            continue;
        for (const std::uint32_t e : index.pair_edges.at(pair)) mesh.erase_edge(e);
        // Pairs and faces share one count: a lone hidden square with four soft edges, all in
        // scope, gives 1 + 4 = 5.
        ++count;
    }
    return count;
}

}  // namespace zelkor
