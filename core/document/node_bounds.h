// Subtree queries of a document node: the material id limit and the bounds in the node's own
// frame. Both walk the subtree with an explicit stack (files decide the depth); linear in the
// nodes plus their faces (material ids) or the bounds each mesh keeps.
#pragma once
#include <cstdint>

#include "core/document/document.h"

namespace zelkor {

// One more than the highest material id in use in NODE's subtree: the live faces of each
// node's own mesh and each node's own material; 0 when none is used.
std::uint64_t material_id_limit(const SceneNode& node);

// Grows BOX by NODE's bounds in its own frame: the mesh the node shows (Document::node_mesh)
// and, for every visible child, the child's own bounds through the child's transform. True
// when anything was added.
bool local_bounds(const Document& document, const SceneNode& node, Aabb& box);

}  // namespace zelkor
