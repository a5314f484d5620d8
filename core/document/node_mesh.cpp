// Subtree mesh of a node (see node_mesh.h).
#include "core/document/node_mesh.h"

#include <vector>

namespace zelkor {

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
    Mesh result;
    if (&node != document.root() && !document.contains_node(&node)) return result;
    std::unordered_set<const SceneNode*> subtree;
    collect_subtree_nodes(node, subtree);
    std::vector<VisibleMesh> shown;
    document.collect_visible_meshes(shown);
    std::vector<std::uint32_t> added;
    for (const VisibleMesh& entry : shown) {
        if (entry.mesh == nullptr || entry.node == nullptr || !subtree.count(entry.node)) continue;
        result.merge_mesh(added, *entry.mesh, entry.world, false);
    }
    return result;
}

}  // namespace zelkor
