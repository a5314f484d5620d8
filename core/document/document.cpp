// Document construction, moving, adoption and clearing; scene-node moving and
// iterative cloning (so deep trees cannot exhaust the stack);
// the locked, stale-tolerant definition index.
#include "core/document/document.h"

#include <iterator>

namespace zelkor {

// --- scene nodes ------------------------------------------------------------

SceneNode& SceneNode::operator=(SceneNode&& other) noexcept {
    // Assigning a node to itself would otherwise take its own children out and destroy them at the
    // end.
    if (this == &other) return *this;
    name = std::move(other.name);
    kind = other.kind;
    transform = other.transform;
    mesh = std::move(other.mesh);
    definition_id = std::move(other.definition_id);
    // The old children are destroyed through their own iterative destructors, once every
    // field has been taken: OTHER may be one of them (a node taking over a descendant's
    // contents).
    ChildList::Slots old = children.take_all();
    for (SceneNodePtr& child : other.children.take_all()) children.push_back(std::move(child));
    tag = other.tag;
    visible = other.visible;
    locked = other.locked;
    open = other.open;
    material = other.material;
    attributes = std::move(other.attributes);
    // A moved-from container has unspecified contents; clearing it leaves the source definitely
    // empty.
    other.attributes.clear();
    cast_shadows = other.cast_shadows;
    receive_shadows = other.receive_shadows;
    // Must stay the last use of either node's data: if the source was a descendant of this node,
    // it is destroyed here.
    old.clear();
    return *this;
}

SceneNode* SceneNode::find_by_name(const std::string& text) const {
    std::vector<const SceneNode*> stack;
    // Children are pushed in reverse so that the first one is popped first. With children A
    // (holding A1) and B, the order is A, A1, B, and the first match in that order wins. This node
    // itself is not tested.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const SceneNode* node = stack.back();
        stack.pop_back();
        if (node->name == text) return const_cast<SceneNode*>(node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

std::size_t SceneNode::descendant_count() const {
    std::size_t count = 0;
    std::vector<const SceneNode*> stack{this};
    while (!stack.empty()) {
        const SceneNode* node = stack.back();
        stack.pop_back();
        // Adding up child counts leaves this node out of its own total: two children, one of which
        // has three, give 2 + 3 = 5.
        count += node->children.size();
        for (const auto& child : node->children) stack.push_back(child.get());
    }
    return count;
}

// The parent argument is the transform above this node, so asking for this node itself gives
// parent * transform. When the sought node is not in the subtree, out is left untouched.
bool SceneNode::find_world_transform(const Mat4& parent, const SceneNode* sought, Mat4& out) const {
    // Each entry carries the matrix of its own parent, because a sibling may be visited long after
    // another whole subtree has been walked.
    struct Frame {
        const SceneNode* node;
        Mat4 parent;
    };
    std::vector<Frame> stack{{this, parent}};
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        const Mat4 world = frame.parent * frame.node->transform;
        if (frame.node == sought) {
            out = world;
            return true;
        }
        const auto& kids = frame.node->children;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({it->get(), world});
    }
    return false;
}

std::size_t SceneNode::child_index(const SceneNode* child) const {
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == child) return i;
    // The list size stands for "not a child"; detach_child relies on it.
    return children.size();
}

// On success the slot takes over ownership, and whatever it held before is destroyed. On failure
// both the slot and the child list stay as they were.
bool SceneNode::detach_child(const SceneNode* child, SceneNodePtr& slot) {
    const std::size_t i = child_index(child);
    if (i == children.size()) return false;
    SceneNodePtr taken = children.take(children.begin() + static_cast<std::ptrdiff_t>(i));
    assign_node_ptr(slot, taken);
    return true;
}

SceneNode* SceneNode::insert_child_at(SceneNodePtr& slot, std::size_t index) {
    // The raw pointer is taken before ownership moves into the list, since the slot is empty
    // afterwards. An index past the end appends.
    SceneNode* node = slot.get();
    if (!node) return nullptr;
    if (index > children.size()) index = children.size();
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), std::move(slot));
    slot.reset();
    return node;
}

SceneNodePtr make_scene_node() {
    return std::make_unique<SceneNode>();
}

// The old target lives until the function returns, so the source may sit somewhere inside the old
// target's subtree and is still moved out intact. The two arguments must be different pointers.
void assign_node_ptr(SceneNodePtr& target, SceneNodePtr& source) {
    SceneNodePtr old = std::move(target);
    target = std::move(source);
    source.reset();
}

namespace {

void copy_node_fields(const SceneNode& from, SceneNode& to) {
    to.name = from.name;
    to.kind = from.kind;
    to.transform = from.transform;
    to.mesh = from.mesh;
    to.definition_id = from.definition_id;
    to.tag = from.tag;
    to.visible = from.visible;
    // A copy starts unlocked and closed whatever the source's state. Children are left out here;
    // clone_node adds them.
    to.locked = false;
    to.open = false;
    to.material = from.material;
    to.attributes = from.attributes;
    to.cast_shadows = from.cast_shadows;
    to.receive_shadows = from.receive_shadows;
}

}  // namespace

// Each stack entry pairs a source node with a copy that is already attached but still blank.
// Siblings are appended in order before any of them is filled, so child order survives although
// the stack handles the last child first.
SceneNodePtr clone_node(const SceneNode& node) {
    SceneNodePtr copy = make_scene_node();
    std::vector<std::pair<const SceneNode*, SceneNode*>> stack{{&node, copy.get()}};
    while (!stack.empty()) {
        auto [from, to] = stack.back();
        stack.pop_back();
        copy_node_fields(*from, *to);
        to->children.reserve(from->children.size());
        for (const auto& child : from->children)
            stack.push_back({child.get(), to->children.push_back(make_scene_node())});
    }
    return copy;
}

SceneNode* find_parent(const SceneNode* subtree_root, const SceneNode* node) {
    // The subtree's root gives null, because its parent lies outside the subtree. The liveness
    // test comes before the node's parent is read.
    if (!subtree_root || !node || node == subtree_root || !is_live_node(node)) return nullptr;
    SceneNode* parent = node->parent();
    if (!parent) return nullptr;
    // Below a tree's top, the remembered top answers; below an inner node, the climb does.
    if (!subtree_root->parent()) return tree_top(*node) == subtree_root ? parent : nullptr;
    for (const SceneNode* above = parent; above; above = above->parent())
        if (above == subtree_root) return parent;
    return nullptr;
}

// --- document lifetime --------------------------------------------------------

Camera default_view_camera() {
    Camera c;
    c.eye = {10.0f, -14.0f, 8.0f};
    c.target = {0.0f, 0.0f, 2.5f};
    c.up = {0.0f, 0.0f, 1.0f};
    c.fov = 45.0f;
    c.ortho = false;
    c.ortho_height = 20.0f;
    return c;
}

Document::Document()
    : root_(make_scene_node()), definition_index_(std::make_shared<DefinitionIndex>()) {
    root_->name = "Model";
    root_->kind = SceneNode::Group;
    tags.push_back(Tag{"Layer0", true});
}

// Releases the contents in a fixed order instead of leaving it to member declaration order: the
// lists first, then the index, the definitions, and the node tree last.
Document::~Document() {
    labels.clear();
    lights.clear();
    sections.clear();
    scenes.clear();
    tags.clear();
    definition_index_.reset();
    definitions.clear();
    root_.reset();
}

// The source ends up with a null root and a null index. Both are handled elsewhere: clear() and
// adopt() create a root when there is none, and find_definition falls back to scanning.
Document::Document(Document&& other) noexcept
    : root_(std::move(other.root_)), definition_index_(std::move(other.definition_index_)) {
    definitions = std::move(other.definitions);
    take_lists_from(other);
    copy_settings_from(other);
}

Document& Document::operator=(Document&& other) noexcept {
    if (this == &other) return *this;
    // The old tree is held until the new root is in place, and is then destroyed while the old
    // definitions still exist.
    SceneNodePtr old_root = std::move(root_);
    root_ = std::move(other.root_);
    old_root.reset();
    definitions = std::move(other.definitions);
    other.definitions.clear();
    definition_index_ = std::move(other.definition_index_);
    take_lists_from(other);
    copy_settings_from(other);
    return *this;
}

void Document::take_lists_from(Document& source) {
    tags = std::move(source.tags);
    scenes = std::move(source.scenes);
    sections = std::move(source.sections);
    lights = std::move(source.lights);
    labels = std::move(source.labels);
    // Clearing after the move guarantees empty lists in the source, which therefore also lacks the
    // "Layer0" tag until clear() is called on it.
    source.tags.clear();
    source.scenes.clear();
    source.sections.clear();
    source.lights.clear();
    source.labels.clear();
}

void Document::copy_settings_from(const Document& s) {
    length_unit = s.length_unit;
    length_precision = s.length_precision;
    length_snap_on = s.length_snap_on;
    length_snap = s.length_snap;
    angle_precision = s.angle_precision;
    angle_snap_on = s.angle_snap_on;
    angle_snap = s.angle_snap;
    shadows_on = s.shadows_on;
    shadow_time = s.shadow_time;
    shadow_day = s.shadow_day;
    view_saved = s.view_saved;
    view = s.view;
}

// The contents move into the existing root node instead of the root pointer being replaced, so
// pointers to this document's root stay valid. The source gets a fresh root, without the name and
// tag the constructor would set.
void Document::adopt(Document& source) {
    if (&source == this) return;
    if (source.root_) {
        if (!root_) root_ = make_scene_node();
        *root_ = std::move(*source.root_);
    }
    source.root_ = make_scene_node();
    definitions = std::move(source.definitions);
    source.definitions.clear();
    definition_index_ = std::move(source.definition_index_);
    take_lists_from(source);
    copy_settings_from(source);
}

// Keeps the root node object and empties it. Units, snapping and shadow settings are not reset,
// only the view is. The definition index may keep old entries, because find_definition checks each
// one before using it.
void Document::clear() {
    if (!root_) root_ = make_scene_node();
    root_->mesh.clear();
    root_->children.clear();
    root_->name = "Model";
    root_->kind = SceneNode::Group;
    root_->transform = Mat4{};
    root_->definition_id.clear();
    root_->tag = -1;
    root_->visible = true;
    definitions.clear();
    tags.clear();
    scenes.clear();
    sections.clear();
    lights.clear();
    labels.clear();
    view_saved = false;
    view = default_view_camera();
    tags.push_back(Tag{"Layer0", true});
}

// --- definition index -----------------------------------------------------------

ComponentDefinition* Document::find_definition(const std::string& id) const {
    auto scan = [&]() -> ComponentDefinition* {
        for (const auto& d : definitions)
            if (d.id == id) return const_cast<ComponentDefinition*>(&d);
        return nullptr;
    };
    if (!definition_index_ || id.empty()) return scan();
    DefinitionIndex& index = *definition_index_;
    // The lookup is const but may rebuild the shared map, so both reading and rebuilding happen
    // under the lock.
    std::lock_guard<std::mutex> lock(index.mutex);
    auto it = index.map.find(id);
    // An entry is merely a hint: the position must be in range and still hold this id. If "a" was
    // indexed at 3 and an earlier definition was removed, position 3 fails the test, the scan
    // finds it at 2, and the map is rebuilt. Code that edits the definitions thus need not notify
    // the index.
    if (it != index.map.end() && it->second < definitions.size() &&
        definitions[it->second].id == id) {
        return const_cast<ComponentDefinition*>(&definitions[it->second]);
    }
    ComponentDefinition* found = scan();
    // An unknown id costs a full scan each time but leaves the map as it is.
    if (!found) return nullptr;
    index.map.clear();
    index.map.reserve(definitions.size());
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        index.map.emplace(definitions[i].id, i);  // the first position of an id stays
    }
    return found;
}

// Gives the first position with this id, or -1, by a plain scan that neither uses the index nor
// takes its lock.
int Document::find_definition_index(const std::string& id) const {
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace zelkor
