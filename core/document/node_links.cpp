// Parent links of the scene-node tree: the child list that keeps them, the registry of live
// nodes that lets a stale pointer be refused without reading it, the remembered top of each
// node's tree, and the iterative destruction of a subtree. Every change of any child list moves one
// process-wide change count, so a remembered top is trusted only while the count has not moved.
// Cost: O(1) per child moved, one locked hash operation per node made or destroyed.
#include <mutex>
#include <unordered_set>

#include "core/document/document.h"

namespace zelkor {

namespace {

// Starts at 1: a node's stamp 0 means its top was never found.
std::atomic<std::uint64_t> g_tree_changes{1};

void tree_changed() {
    g_tree_changes.fetch_add(1, std::memory_order_acq_rel);
}

struct LiveNodes {
    std::mutex mutex;
    std::unordered_set<const SceneNode*> nodes;
};

// Never destroyed, so nodes that outlive static destruction still find it.
LiveNodes& live_nodes() {
    static LiveNodes* registry = new LiveNodes;
    return *registry;
}

}  // namespace

bool is_live_node(const SceneNode* node) {
    if (!node) return false;
    LiveNodes& live = live_nodes();
    std::lock_guard<std::mutex> lock(live.mutex);
    return live.nodes.count(node) != 0;
}

SceneNode::SceneNode() {
    LiveNodes& live = live_nodes();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.nodes.insert(this);
}

SceneNode::~SceneNode() {
    {
        // The address is free from here on: a stale pointer to this node is refused.
        LiveNodes& live = live_nodes();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.nodes.erase(this);
    }
    // Flatten the subtree into a work list so every node is destroyed with no
    // children left, whatever the depth.
    ChildList::Slots pending = children.take_all();
    while (!pending.empty()) {
        SceneNodePtr node = std::move(pending.back());
        pending.pop_back();
        for (SceneNodePtr& child : node->children.take_all()) pending.push_back(std::move(child));
    }
}

const SceneNode* tree_top(const SceneNode& node) {
    const std::uint64_t now = g_tree_changes.load(std::memory_order_acquire);
    // The climb stops at the first node whose top is known for this count; the nodes passed
    // on the way learn it too, so the next question about any of them is answered at once.
    std::vector<const SceneNode*> path;
    const SceneNode* at = &node;
    const SceneNode* top = nullptr;
    while (true) {
        if (at->top_stamp_.load(std::memory_order_acquire) == now) {
            top = at->top_.load(std::memory_order_relaxed);
            break;
        }
        path.push_back(at);
        if (!at->parent_) {
            top = at;
            break;
        }
        at = at->parent_;
    }
    for (const SceneNode* n : path) {
        n->top_.store(top, std::memory_order_relaxed);
        n->top_stamp_.store(now, std::memory_order_release);
    }
    return top;
}

// --- the child list -----------------------------------------------------------

ChildList::~ChildList() {
    clear();
}

SceneNode* ChildList::push_back(SceneNodePtr node) {
    if (!node) return nullptr;
    SceneNode* raw = node.get();
    raw->parent_ = owner_;
    slots_.push_back(std::move(node));
    tree_changed();
    return raw;
}

ChildList::iterator ChildList::insert(const_iterator at, SceneNodePtr node) {
    if (!node) return at;
    node->parent_ = owner_;
    const auto it = slots_.insert(at, std::move(node));
    tree_changed();
    return it;
}

SceneNodePtr ChildList::take(const_iterator at) {
    const auto it = slots_.begin() + (at - slots_.cbegin());
    SceneNodePtr node = std::move(*it);
    slots_.erase(it);
    node->parent_ = nullptr;
    tree_changed();
    return node;
}

ChildList::Slots ChildList::take_all() {
    Slots out = std::move(slots_);
    slots_.clear();
    for (const SceneNodePtr& node : out) node->parent_ = nullptr;
    if (!out.empty()) tree_changed();
    return out;
}

ChildList::iterator ChildList::erase(const_iterator at) {
    return erase(at, at + 1);
}

ChildList::iterator ChildList::erase(const_iterator first, const_iterator last) {
    const std::size_t from = static_cast<std::size_t>(first - slots_.cbegin());
    // Taken out first, destroyed after: a destructor never meets a half-changed list.
    Slots gone;
    gone.reserve(static_cast<std::size_t>(last - first));
    for (auto it = slots_.begin() + (first - slots_.cbegin());
         it != slots_.begin() + (last - slots_.cbegin()); ++it) {
        (*it)->parent_ = nullptr;
        gone.push_back(std::move(*it));
    }
    slots_.erase(first, last);
    if (!gone.empty()) tree_changed();
    gone.clear();
    return slots_.begin() + static_cast<std::ptrdiff_t>(from);
}

void ChildList::pop_back() {
    if (!slots_.empty()) erase(slots_.end() - 1);
}

void ChildList::clear() {
    Slots gone = take_all();
    gone.clear();
}

}  // namespace zelkor
