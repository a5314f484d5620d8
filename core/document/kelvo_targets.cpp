// Scaling boxes of selected nodes and the targets of a grip-box deformation below a node.
// The box costs the bounds walks of the nodes; the targets one iterative pre-order walk of
// the subtree plus, when an instance is met, one walk of the whole tree counting instances.
#include "core/document/kelvo_targets.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "core/document/bend_frame.h"
#include "core/document/document.h"
#include "core/document/tree_walk.h"

namespace zelkor {

namespace {

bool finite_box(const Aabb& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) &&
           std::isfinite(b.max.x) && std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

}  // namespace

bool Document::scaling_box(const std::vector<SceneNode*>& nodes, Aabb& box, Mat4& frame,
                           bool& own_frame) const {
    std::vector<SceneNode*> listed;
    for (SceneNode* n : nodes)
        if (n) listed.push_back(n);
    if (listed.empty()) return false;
    Aabb b;
    if (listed.size() >= 2) {
        if (!nodes_world_bounds(listed, b) || !finite_box(b)) return false;
        box = b;
        frame = Mat4{};
        own_frame = false;
        return true;
    }
    Mat4 world;
    if (!node_local_bounds(listed[0], b) || !node_world_transform(listed[0], world)) return false;
    if (!finite_box(b)) return false;
    box = b;
    frame = world;
    own_frame = true;
    return true;
}

void Document::collect_kelvo_targets(SceneNode* node, const Mat4& m, bool instance,
                                     std::vector<KelvoNodeTarget>& out) const {
    struct Item {
        SceneNode* node;
        Mat4 to_box;
        bool instance;
    };
    if (!node) return;
    std::unordered_map<std::string, std::size_t> counts;
    bool counted = false;
    std::vector<Item> stack{{node, m, instance}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        if (mesh_bears_geometry(node_mesh(item.node))) {
            KelvoNodeTarget t;
            t.node = item.node;
            t.to_box = item.to_box;
            t.from_box = is_near_identity(item.to_box) ? Mat4{} : item.to_box.inverse();
            const SceneNode* n = item.node;
            if (item.instance && n->kind == SceneNode::ComponentInstance &&
                !n->definition_id.empty()) {
                if (!counted && root()) {
                    // One walk counts every definition's instances (as count_instances_of
                    // does for one), so many instances cost one walk, not one each.
                    detail::for_each_below(root(), [&](const SceneNode* s) {
                        if (s->kind == SceneNode::ComponentInstance) ++counts[s->definition_id];
                        return true;
                    });
                    counted = true;
                }
                const auto it = counts.find(n->definition_id);
                t.make_unique = it != counts.end() && it->second >= 2;
            }
            out.push_back(t);
        }
        // Children in order: pushed last to first.
        const auto& kids = item.node->children;
        for (std::size_t i = kids.size(); i-- > 0;) {
            SceneNode* child = kids[i].get();
            if (!child) continue;
            stack.push_back({child, item.to_box * child->transform, true});
        }
    }
}

}  // namespace zelkor
