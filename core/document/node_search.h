// Selecting document nodes by name, and the two node operations only the
// console uses: deleting a node with its subtree and mirroring a node through
// a plane read in its parent's space. Walks are iterative (a loaded file can
// nest nodes arbitrarily deep). Cost: one pre-order walk of the tree per call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/document/document.h"

namespace zelkor {

enum NodeMatchMode : std::uint8_t {
    kNodeMatchExact = 0,
    kNodeMatchContains = 1,
    kNodeMatchPrefix = 2,
    kNodeMatchSuffix = 3,
};

// The selector shared by the node-set commands.
struct NodeQuery {
    std::string text;
    std::uint8_t mode = kNodeMatchContains;
    bool case_sensitive = true;  // false: ASCII letters folded, other bytes as they are
};

// True when the node's name matches the query, compared on bytes by mode; an
// unknown mode matches nothing.
bool node_name_matches(const SceneNode& node, const NodeQuery& query);

// Appends NODE (unless SKIP_SELF) and every node below it, each before its
// children, children in their stored order.
void collect_nodes_preorder(SceneNode* node, std::vector<SceneNode*>& out, bool skip_self);

// Every node below the root whose name matches, in pre-order; never the root.
std::vector<SceneNode*> find_nodes(const Document& document, const NodeQuery& query);

// Removes from NODES every null node and every node that is no longer in the
// document's tree, keeping the order of the rest; returns how many it removed.
// Run after commands, undo and redo. Cost: one walk of the tree for a long list,
// one search per node for a short one.
std::size_t prune_missing_nodes(const Document& document, std::vector<SceneNode*>& nodes);

// Removes NODE and its subtree from its parent. False for the root and for a
// node that is not in the tree.
bool delete_node(Document& document, SceneNode* node);

// Sets the node's transform to reflection(point, normal) x transform, the
// plane given in the parent's space. False for the root, a node not in the
// tree, and a normal whose squared length is 0.5 or less.
bool mirror_node_about_plane(Document& document, SceneNode* node, Vec3 point, Vec3 normal);

}  // namespace zelkor
