// A subtree query of a document node: its bounds in the node's own frame. It walks the
// subtree with an explicit stack (files decide the depth); linear in the nodes plus the
// bounds each mesh keeps.
#pragma once
#include <cstdint>

#include "core/document/document.h"

namespace zelkor {

// Grows BOX by NODE's bounds in its own frame: the mesh the node shows (Document::node_mesh)
// and, for every visible child, the child's own bounds through the child's transform. True
// when anything was added.
bool local_bounds(const Document& document, const SceneNode& node, Aabb& box);

}  // namespace zelkor
