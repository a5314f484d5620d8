// Node selection by name and the console's delete and plane-mirror of a node.
#include "core/document/node_search.h"

#include <algorithm>

#include "core/document/tree_walk.h"

namespace zelkor {
namespace {

// 'A'..'Z' to lower case; every other byte (UTF-8 sequences included) kept.
std::string fold_ascii(std::string text) {
    for (char& c : text) {
        // Bytes of multi-byte UTF-8 sequences lie outside this range whether char is signed or
        // not, so they pass through.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool matches(const std::string& name, const std::string& text, std::uint8_t mode) {
    switch (mode) {
        case kNodeMatchExact:
            return name == text;
        case kNodeMatchContains:
            return name.find(text) != std::string::npos;
        case kNodeMatchPrefix:
            return name.size() >= text.size() && name.compare(0, text.size(), text) == 0;
        case kNodeMatchSuffix:
            // The size test must come first: without it the subtraction would wrap for a name
            // shorter than the text and compare would throw. An empty text matches every name
            // here, as it does for contains and prefix, while exact then matches only an empty
            // name.
            return name.size() >= text.size() &&
                   name.compare(name.size() - text.size(), text.size(), text) == 0;
        default:
            return false;
    }
}

}  // namespace

bool node_name_matches(const SceneNode& node, const NodeQuery& query) {
    if (query.case_sensitive) return matches(node.name, query.text, query.mode);
    return matches(fold_ascii(node.name), fold_ascii(query.text), query.mode);
}

void collect_nodes_preorder(SceneNode* node, std::vector<SceneNode*>& out, bool skip_self) {
    if (!node) return;
    if (!skip_self) out.push_back(node);
    // Returning true keeps the walk going. The cast only gives back the mutable access that the
    // caller's own pointer already had.
    detail::for_each_below(node, [&](const SceneNode* n) {
        out.push_back(const_cast<SceneNode*>(n));
        return true;
    });
}

std::size_t prune_missing_nodes(const Document& document, std::vector<SceneNode*>& nodes) {
    const std::size_t before = nodes.size();
    if (before == 0) return 0;
    // A short list asks the parent links node by node and never walks the tree; a longer one pays
    // for a single walk and then a binary search per entry.
    if (before <= 8) {
        std::erase_if(nodes, [&](SceneNode* n) { return !document.contains_node(n); });
        return before - nodes.size();
    }
    std::vector<const SceneNode*> tree;
    if (const SceneNode* root = document.root()) {
        tree.push_back(root);
        detail::for_each_below(root, [&](const SceneNode* n) {
            tree.push_back(n);
            return true;
        });
    }
    // The binary search below needs this order. Only addresses are compared, so a list entry whose
    // node was destroyed is never read.
    std::sort(tree.begin(), tree.end());
    std::erase_if(nodes, [&](SceneNode* n) { return !n || !std::binary_search(tree.begin(), tree.end(), n); });
    return before - nodes.size();
}

std::vector<SceneNode*> find_nodes(const Document& document, const NodeQuery& query) {
    std::vector<SceneNode*> walked;
    SceneNode* root = document.root();
    if (root) {
        // Starting from the root's children is what leaves the root out of the result.
        for (const SceneNodePtr& child : root->children) {
            collect_nodes_preorder(child.get(), walked, false);
        }
    }
    std::vector<SceneNode*> found;
    for (SceneNode* node : walked) {
        if (node_name_matches(*node, query)) found.push_back(node);
    }
    return found;
}

bool delete_node(Document& document, SceneNode* node) {
    if (!node || node == document.root()) return false;
    SceneNode* parent = document.parent_of(node);
    if (!parent) return false;
    SceneNodePtr removed;
    // The detached subtree is owned by the local and dies with it on return, so after success the
    // caller's pointers into it are stale.
    return parent->detach_child(node, removed);
}

bool mirror_node_about_plane(Document& document, SceneNode* node, Vec3 point, Vec3 normal) {
    if (!node || node == document.root() || !document.parent_of(node)) return false;
    // The comparison is written so that a NaN length is refused too.
    if (!(length_squared(normal) > 0.5f)) return false;
    // Multiplying on the left mirrors after the node's own transform, hence in the parent's space;
    // Document::mirror_node multiplies on the right instead. With the plane through x = 1 and
    // normal x, a node at x = 3 lands at x = -1.
    node->transform = reflection_about_plane(point, normal) * node->transform;
    return true;
}

}  // namespace zelkor
