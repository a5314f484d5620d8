// Flattening nodes to a level: every vertex of the selected nodes and everything below them
// is moved so that its world z equals a target, its world x and y kept, through each node's
// world transform (a rotated or scaled group is flattened in world space, not sheared).
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Document;
struct SceneNode;

struct FlattenOptions {
    float target_z = 0.0f;
    bool include_hidden = true;
    float move_epsilon = 1e-6f;
};

struct FlattenResult {
    bool ok = false;
    const char* message = "";
    std::uint64_t nodes_visited = 0;
    std::uint64_t meshes_touched = 0;
    std::uint64_t considered = 0;
    std::uint64_t moved = 0;
    std::uint64_t already_there = 0;
    std::uint64_t hidden_nodes = 0;
    std::uint64_t instances = 0;
    std::uint64_t max_depth = 0;
    float max_drop = 0.0f;
};

struct GatheredNode {
    SceneNode* node = nullptr;
    Mat4 world;
    Mat4 inverse;
    std::uint64_t depth = 0;
    bool hidden = false;
};

FlattenResult flatten_nodes_to_z(Document& document, const std::vector<SceneNode*>& nodes,
                                 const FlattenOptions& options);
// The world transform of the parent of `sought` below `start`, whose own accumulated
// transform is `start_world`; false when `sought` is not below it.
bool parent_world_transform(const SceneNode& start, const SceneNode* sought,
                            const Mat4& start_world, Mat4& out);
// Gathers the node and its subtree (iteratively, children in order), each node once.
void gather_node_subtree(const Document& document, SceneNode* node, const Mat4& parent_world,
                         std::uint64_t depth, bool include_hidden,
                         std::unordered_set<const SceneNode*>& seen,
                         std::vector<GatheredNode>& out);

}  // namespace zelkor
