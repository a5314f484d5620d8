// The faces that Intersect Faces with the model cuts against: every alive face of the nodes
// below a start node, as polygons in the edit context's coordinates. Linear in the faces
// walked; the tree is walked without recursion.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Document;
struct SceneNode;

// For each node below NODE, depth first with children in order: unless it is OPEN_NODE,
// every alive face of the mesh it shows becomes one polygon of OUT (its ring's points placed
// by CONTEXT_INVERSE times the node's world matrix) and FACE_COUNT grows by one. The open
// node's children are still walked; NODE itself is not collected.
void collect_node_face_polygons(const Document& document, const SceneNode& node,
                                const SceneNode* open_node, const Mat4& context_inverse,
                                std::vector<std::vector<Vec3>>& out, std::uint64_t& face_count);

}  // namespace zelkor
