// The nodes a grip-box deformation of groups and component instances reaches: one target per
// mesh-bearing node at and below each selected node, with the matrices between the node's
// mesh and box space. Collected by Document::collect_kelvo_targets in one iterative walk of
// the subtree.
#pragma once
#include "core/math/vec.h"

namespace zelkor {

struct SceneNode;

struct KelvoNodeTarget {
    SceneNode* node = nullptr;
    Mat4 to_box;    // the node's mesh coordinates into box space
    Mat4 from_box;  // the inverse of to_box, or the identity when to_box is near it
    bool make_unique = false;
};

}  // namespace zelkor
