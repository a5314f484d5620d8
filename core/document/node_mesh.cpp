// Subtree mesh of a node (see node_mesh.h).
#include "core/document/node_mesh.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace zelkor {

// Hidden nodes go in like visible ones, since only links are followed here; what is shown is
// decided later by collect_visible_meshes.
void collect_subtree_nodes(const SceneNode& node, std::unordered_set<const SceneNode*>& out) {
    std::vector<const SceneNode*> stack{&node};
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        out.insert(n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
}

Mesh node_world_mesh(const Document& document, const SceneNode& node) {
    // The result has one mesh per listed node even when the node is refused, so front() exists for
    // this one-entry list.
    return std::move(node_world_meshes(document, {&node}).front());
}

std::vector<Mesh> node_world_meshes(const Document& document,
                                    const std::vector<const SceneNode*>& nodes) {
    std::vector<Mesh> result(nodes.size());
    if (document.root() == nullptr) return result;
    std::unordered_set<const SceneNode*> in_document;
    collect_subtree_nodes(*document.root(), in_document);
    // Each node of a listed subtree, with the first listed node that holds it.
    std::unordered_map<const SceneNode*, std::size_t> owner;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The pointer is looked up by address before it is dereferenced, so an entry that is not
        // in this document's tree is skipped unread.
        if (nodes[i] == nullptr || !in_document.count(nodes[i])) continue;
        std::unordered_set<const SceneNode*> subtree;
        collect_subtree_nodes(*nodes[i], subtree);
        // emplace keeps an existing key, which is what makes the first listed node win. With nodes
        // {A, B} and B below A, B's meshes all go to result[0] and result[1] stays empty.
        for (const SceneNode* n : subtree) owner.emplace(n, i);
    }
    if (owner.empty()) return result;
    std::vector<VisibleMesh> shown;
    document.collect_visible_meshes(shown);
    std::vector<std::uint32_t> added;
    for (const VisibleMesh& entry : shown) {
        if (entry.mesh == nullptr || entry.node == nullptr) continue;
        const auto it = owner.find(entry.node);
        if (it != owner.end()) result[it->second].merge_mesh(added, *entry.mesh, entry.world, false);
    }
    return result;
}

}  // namespace zelkor
