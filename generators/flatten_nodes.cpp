// Flattening nodes: the parent transform of each selected node, the gathering walk and the
// world-space move of every vertex to the target level.
#include "generators/flatten_nodes.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

bool node_hidden(const Document& document, const SceneNode& node) {
    if (!node.visible) return true;
    return node.tag >= 0 && static_cast<std::size_t>(node.tag) < document.tags.size() &&
           !document.tags[static_cast<std::size_t>(node.tag)].visible;
}

}  // namespace

bool parent_world_transform(const SceneNode& start, const SceneNode* sought,
                            const Mat4& start_world, Mat4& out) {
    const SceneNode* parent = find_parent(&start, sought);
    if (parent == nullptr) return false;
    if (parent == &start) {
        out = start_world;
        return true;
    }
    for (const SceneNodePtr& child : start.children) {
        if (child->find_world_transform(start_world, parent, out)) return true;
    }
    return false;
}

void gather_node_subtree(const Document& document, SceneNode* node, const Mat4& parent_world,
                         std::uint64_t depth, bool include_hidden,
                         std::unordered_set<const SceneNode*>& seen,
                         std::vector<GatheredNode>& out) {
    struct Frame {
        SceneNode* node;
        Mat4 parent;
        std::uint64_t depth;
    };
    std::vector<Frame> stack{{node, parent_world, depth}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const bool hidden = node_hidden(document, *frame.node);
        if (hidden && !include_hidden) continue;
        if (!seen.insert(frame.node).second) continue;
        GatheredNode g;
        g.node = frame.node;
        g.world = frame.parent * frame.node->transform;
        g.inverse = g.world.inverse();
        g.depth = frame.depth;
        g.hidden = hidden;
        out.push_back(g);
        const auto& kids = frame.node->children;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            stack.push_back({it->get(), g.world, frame.depth + 1});
        }
    }
}

FlattenResult flatten_nodes_to_z(Document& document, const std::vector<SceneNode*>& nodes,
                                 const FlattenOptions& o) {
    FlattenResult r;
    if (nodes.empty()) {
        r.message = "no nodes selected";
        return r;
    }
    if (!std::isfinite(o.target_z)) {
        r.message = "target Z is not a number";
        return r;
    }
    if (!(o.move_epsilon >= 0.0f) || !std::isfinite(o.move_epsilon)) {
        r.message = "move epsilon is negative or not a number";
        return r;
    }
    SceneNode* root = document.root();
    // The parent transform of every node, from one walk of the tree (a search per selected
    // node would be quadratic in a large selection); the products are those of the search.
    std::unordered_map<const SceneNode*, Mat4> parent_of;
    {
        std::vector<std::pair<const SceneNode*, Mat4>> stack{{root, Mat4{} * root->transform}};
        while (!stack.empty()) {
            const auto [node, world] = stack.back();
            stack.pop_back();
            for (const SceneNodePtr& child : node->children) {
                parent_of.emplace(child.get(), world);
                stack.push_back({child.get(), world * child->transform});
            }
        }
    }
    std::unordered_set<const SceneNode*> seen;
    std::vector<GatheredNode> gathered;
    for (SceneNode* node : nodes) {
        if (node == nullptr) {
            r.message = "a selected node is null";
            return r;
        }
        Mat4 parent;
        if (node != root) {
            const auto it = parent_of.find(node);
            if (it == parent_of.end()) {
                r.message = "a selected node is not in this document";
                return r;
            }
            parent = it->second;
        }
        gather_node_subtree(document, node, parent, 0, o.include_hidden, seen, gathered);
    }
    if (gathered.empty()) {
        r.message = "the selection contains no visible nodes";
        return r;
    }
    for (const GatheredNode& g : gathered) {
        if (std::fabs(g.world.det3()) < 1e-12f) {
            r.message = "a selected node's world transform is singular";
            return r;
        }
    }
    struct NodeMoves {
        Mesh* mesh;
        std::vector<VertexMove> moves;
    };
    std::vector<NodeMoves> plan;
    for (const GatheredNode& g : gathered) {
        ++r.nodes_visited;
        r.max_depth = std::max(r.max_depth, g.depth);
        if (g.hidden) ++r.hidden_nodes;
        if (g.node->kind == SceneNode::ComponentInstance) ++r.instances;
        Mesh& mesh = g.node->mesh;
        NodeMoves entry{&mesh, {}};
        std::uint64_t considered = 0;
        for (std::uint32_t v = 0; v < mesh.vertices().size(); ++v) {
            const Vertex& rec = mesh.vertices()[v];
            if (!rec.alive) continue;
            const Vec3 p = rec.position();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            ++considered;
            const Vec3 world = g.world.transform_point(p);
            const float drop = std::fabs(world.z - o.target_z);
            if (!(drop > o.move_epsilon)) {
                ++r.already_there;
                continue;
            }
            entry.moves.push_back({v, g.inverse.transform_point({world.x, world.y, o.target_z})});
            r.max_drop = std::max(r.max_drop, drop);
        }
        r.considered += considered;
        if (considered > 0) {
            ++r.meshes_touched;
            plan.push_back(std::move(entry));
        }
    }
    if (r.considered == 0) {
        r.message = "the selection contains no geometry";
        r.nodes_visited = r.meshes_touched = r.hidden_nodes = r.instances = r.max_depth = 0;
        return r;
    }
    for (NodeMoves& entry : plan) {
        r.moved += entry.moves.size();
        if (!entry.moves.empty()) entry.mesh->apply_vertex_moves(entry.moves);
    }
    r.ok = true;
    return r;
}

}  // namespace zelkor
