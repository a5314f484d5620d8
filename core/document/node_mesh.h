// Everything shown under one scene node gathered into one world-space mesh (fresh vertices,
// no welding), for one node or for a list of nodes in one walk of the document, and the
// subtree's node set it is gathered by. Linear in the document's nodes and shown faces.
#pragma once
#include <unordered_set>
#include <vector>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Adds the node and all its descendants to the set (walked without recursion).
void collect_subtree_nodes(const SceneNode& node, std::unordered_set<const SceneNode*>& out);
// A copy of every alive face shown under the node, placed by its world transform; empty for
// a node that is not the root or below it.
Mesh node_world_mesh(const Document& document, const SceneNode& node);
// node_world_mesh of every listed node, from one walk of the document: a shown mesh goes to
// the first listed node whose subtree holds it (so nodes whose subtrees do not overlap, as the
// root's children, each get exactly their own). A null node gets an empty mesh.
std::vector<Mesh> node_world_meshes(const Document& document,
                                    const std::vector<const SceneNode*>& nodes);

}  // namespace zelkor
