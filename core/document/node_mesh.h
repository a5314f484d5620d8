// Everything shown under one scene node gathered into one world-space mesh (fresh vertices,
// no welding), and the subtree's node set it is gathered by. Linear in the shown faces.
#pragma once
#include <unordered_set>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Adds the node and all its descendants to the set (walked without recursion).
void collect_subtree_nodes(const SceneNode& node, std::unordered_set<const SceneNode*>& out);
// A copy of every alive face shown under the node, placed by its world transform; empty for
// a node that is not the root or below it.
Mesh node_world_mesh(const Document& document, const SceneNode& node);

}  // namespace zelkor
