// Iterative pre-order walk below a scene node (parents before children,
// children in order), shared by the document's operations. No recursion, so
// the depth of a loaded tree cannot exhaust the stack. Cost: one pass.
#pragma once
#include <vector>

#include "core/document/document.h"

namespace zelkor::detail {

// Calls visit(node) for every node below start; stops when visit returns false.
template <typename Visit>
void for_each_below(const SceneNode* start, Visit visit) {
    std::vector<const SceneNode*> stack;
    for (auto it = start->children.rbegin(); it != start->children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const SceneNode* node = stack.back();
        stack.pop_back();
        if (!visit(node)) return;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
}

}  // namespace zelkor::detail
