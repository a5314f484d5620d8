// A subtree query of a node: its bounds in the node's own frame, walked with an explicit
// stack (files decide the depth); linear in the nodes plus the bounds each mesh keeps.
#include <vector>

#include "core/document/node_bounds.h"

namespace zelkor {

bool local_bounds(const Document& document, const SceneNode& root, Aabb& box) {
    // Post-order: a node's box is finished once all its visible children have been added to
    // it, each through its own transform.
    struct Frame {
        const SceneNode* node;
        Aabb box;
        bool added = false;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    const auto open = [&](const SceneNode* node) {
        Frame f{node, Aabb{}, false, 0};
        Aabb mesh_box;
        if (document.node_mesh(node).compute_aabb(mesh_box)) {
            f.box.expand(mesh_box);
            f.added = true;
        }
        stack.push_back(f);
    };
    open(&root);
    while (true) {
        Frame& top = stack.back();
        if (top.next < top.node->children.size()) {
            const SceneNode* child = top.node->children[top.next++].get();
            if (child->visible) open(child);
            continue;
        }
        if (stack.size() == 1) break;
        const Frame done = stack.back();
        stack.pop_back();
        if (done.added) {
            Frame& parent = stack.back();
            parent.box.expand(done.box.transformed(done.node->transform));
            parent.added = true;
        }
    }
    if (stack.back().added) box.expand(stack.back().box);
    return stack.back().added;
}

}  // namespace zelkor
