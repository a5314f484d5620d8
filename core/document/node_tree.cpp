// Finding, creating and changing scene nodes and component definitions. Every
// change applies the membership rule (a node below this document's root), which
// the parent links answer in O(1) amortised; walks are iterative.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/document/document.h"
#include "core/document/tree_walk.h"

namespace zelkor {

namespace {

using detail::for_each_below;

// The chain of nodes from the root down to the node (both included), or empty
// when the node is not in the tree: the parent links climbed and reversed.
std::vector<const SceneNode*> path_to(const SceneNode* root, const SceneNode* node) {
    std::vector<const SceneNode*> path;
    if (!root || !node) return path;
    if (root == node) return {root};
    // The order matters: tree_top reads the node, so the registry must first confirm that the
    // address still belongs to a live one.
    if (!is_live_node(node) || tree_top(*node) != root) return path;
    // The top was just found to be the root, so the climb ends there and the root becomes the
    // first entry after the reversal.
    for (const SceneNode* n = node; n; n = n->parent()) path.push_back(n);
    std::reverse(path.begin(), path.end());
    return path;
}

// Matrices are stored by column, element (row, column) at column * 4 + row, so 0, 5 and 10 are the
// diagonal. A default Mat4 is the identity and supplies the remaining entries.
Mat4 scale_matrix(Vec3 f) {
    Mat4 m;
    m.m[0] = f.x;
    m.m[5] = f.y;
    m.m[10] = f.z;
    return m;
}

// Angles are in radians. A quarter turn has c = 0 and s = 1, which sends y to z and z to -y.
Mat4 rotation_x(float a) {
    Mat4 m;
    const float c = std::cos(a), s = std::sin(a);
    m.m[5] = c;
    m.m[6] = s;
    m.m[9] = -s;
    m.m[10] = c;
    return m;
}

// The signs sit opposite to those of the other two: a quarter turn sends z to x and x to -z.
Mat4 rotation_y(float a) {
    Mat4 m;
    const float c = std::cos(a), s = std::sin(a);
    m.m[0] = c;
    m.m[2] = -s;
    m.m[8] = s;
    m.m[10] = c;
    return m;
}

// A quarter turn sends x to y and y to -x.
Mat4 rotation_z(float a) {
    Mat4 m;
    const float c = std::cos(a), s = std::sin(a);
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    return m;
}

// Columns 0 to 2 are the images of the node's own axes, so the length is the stretch along that
// axis.
float column_length(const Mat4& t, int column) {
    const float* c = &t.m[column * 4];
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// Multiplies the three axis columns by f; the translation stays.
void scale_columns(Mat4& t, float f) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) t.m[c * 4 + r] *= f;
}

// The number follows the suffix directly and starts at 2: "Door" gives "Door copy", then "Door
// copy2". A suffix already in the base is kept, so copying "Door copy" gives "Door copy copy".
template <typename Taken>
std::string first_free_copy_name(const std::string& base, const char* suffix, Taken taken) {
    std::string candidate = base + suffix;
    for (unsigned n = 2; taken(candidate); ++n) candidate = base + suffix + std::to_string(n);
    return candidate;
}

}  // namespace

Mat4 reflection_matrix(Vec3 normal) {
    Mat4 m;
    // A normal too short to give a direction yields the identity, so the reflection then changes
    // nothing.
    if (length_squared(normal) < 1e-12f) return m;
    const Vec3 n = normalize(normal);
    const float v[3] = {n.x, n.y, n.z};
    // This is the identity minus twice the outer product of the unit normal with itself. Normal
    // (0, 0, 2) becomes (0, 0, 1) and the diagonal comes out as 1, 1, -1, flipping z alone.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m.m[c * 4 + r] = (r == c ? 1.0f : 0.0f) - 2.0f * v[r] * v[c];
    return m;
}

Mat4 reflection_about_plane(Vec3 point, Vec3 normal) {
    // Read from the right: the plane is shifted to the origin, mirrored there and shifted back.
    // For point (0, 0, 5) and normal z, a point at z = 7 goes to 2, then -2, then 3.
    return Mat4::translation(point) * reflection_matrix(normal) * Mat4::translation(-point);
}

// --- locating -----------------------------------------------------------------

void SceneNode::collect_instances_of(const std::string& definition,
                                     std::vector<SceneNode*>& out) const {
    for_each_below(this, [&](const SceneNode* node) {
        if (node->kind == ComponentInstance && node->definition_id == definition)
            out.push_back(const_cast<SceneNode*>(node));
        return true;
    });
}

// The gate in front of most changes below. The root itself fails it, so those calls refuse to
// rename, hide, move or scale the root. The liveness test has to precede tree_top, which reads the
// node.
bool Document::below_root(const SceneNode* node) const {
    if (!node || !root_ || node == root_.get()) return false;
    return is_live_node(node) && tree_top(*node) == root_.get();
}

bool Document::contains_node(const SceneNode* node) const {
    if (!node || !root_) return false;
    return node == root_.get() || below_root(node);
}

SceneNode* Document::parent_of(const SceneNode* node) const {
    return below_root(node) ? node->parent() : nullptr;
}

SceneNode* Document::child_toward(const SceneNode* ancestor, const SceneNode* node) const {
    if (!ancestor || ancestor == node) return nullptr;
    const auto path = path_to(root_.get(), node);
    // Writing the bound as i + 1 keeps an empty path from wrapping and leaves the last entry out,
    // as nothing follows it. For the path root, A, B, the ancestor root gives A and A gives B; an
    // ancestor off the path gives null.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (path[i] == ancestor) return const_cast<SceneNode*>(path[i + 1]);
    }
    return nullptr;
}

std::size_t Document::node_depth(const SceneNode* node) const {
    const auto path = path_to(root_.get(), node);
    // Zero is returned both for the root and for a node outside the tree; contains_node tells the
    // two apart.
    return path.empty() ? 0 : path.size() - 1;
}

SceneNode* Document::find_node_by_name(const std::string& name) const {
    return root_ ? root_->find_by_name(name) : nullptr;
}

SceneNode* Document::explodable_at(std::size_t n) const {
    const SceneNode* found = nullptr;
    std::size_t seen = 0;
    if (!root_) return nullptr;
    for_each_below(root_.get(), [&](const SceneNode* node) {
        if (node->kind != SceneNode::Group && node->kind != SceneNode::ComponentInstance)
            return true;
        // Counting is zero-based over groups and instances only, in walk order, so n = 0 is the
        // first one below the root. Returning false ends the walk; with n or fewer such nodes the
        // result stays null.
        if (seen++ == n) {
            found = node;
            return false;
        }
        return true;
    });
    return const_cast<SceneNode*>(found);
}

// --- creating -------------------------------------------------------------------

SceneNode* Document::create_group(SceneNode* parent, const std::string& name) {
    SceneNodePtr node = make_scene_node();
    node->name = name;
    node->kind = SceneNode::Group;
    parent->children.push_back(std::move(node));
    // The list took ownership and set the parent link, and the local pointer is now empty, so the
    // address is read back from the list.
    return parent->children.back().get();
}

SceneNode* Document::create_instance(SceneNode* parent, const std::string& definition_id,
                                     const std::string& name, const Mat4& local, bool copy_mesh) {
    SceneNodePtr node = make_scene_node();
    node->kind = SceneNode::ComponentInstance;
    node->name = name;
    node->definition_id = definition_id;
    node->transform = local;
    if (copy_mesh) {
        // An id with no definition does not stop the creation: the instance keeps the id and
        // simply gets no mesh copied.
        if (const ComponentDefinition* def = find_definition(definition_id)) node->mesh = def->mesh;
    }
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

// --- changing -------------------------------------------------------------------

bool Document::rename_node(SceneNode* node, const std::string& name) {
    if (!below_root(node)) return false;
    // Empty and duplicate names are accepted here, unlike in rename_definition, which refuses an
    // empty one.
    node->name = name;
    return true;
}

bool Document::set_node_tag(SceneNode* node, std::int32_t tag_index) {
    if (!below_root(node)) return false;
    // -1 is the one value outside the tag list that is accepted. With three tags the valid values
    // are -1, 0, 1 and 2.
    if (tag_index != -1 && (tag_index < 0 || static_cast<std::size_t>(tag_index) >= tags.size()))
        return false;
    node->tag = tag_index;
    return true;
}

bool Document::set_node_visible(SceneNode* node, bool visible) {
    if (!below_root(node)) return false;
    // Only this node's own flag changes; the flags of the nodes below it keep their values, so
    // showing it again brings back the earlier mix.
    node->visible = visible;
    return true;
}

bool Document::toggle_node_visible(SceneNode* node) {
    if (!below_root(node)) return false;
    node->visible = !node->visible;
    return true;
}

bool Document::set_node_transform(SceneNode* node, const Mat4& transform) {
    if (!below_root(node)) return false;
    node->transform = transform;
    return true;
}

bool Document::set_node_translation(SceneNode* node, Vec3 translation) {
    if (!below_root(node)) return false;
    // Elements 12 to 14 are the translation column; the axis columns, and with them rotation and
    // scale, stay as they are.
    node->transform.m[12] = translation.x;
    node->transform.m[13] = translation.y;
    node->transform.m[14] = translation.z;
    return true;
}

bool Document::translate_node(SceneNode* node, Vec3 delta) {
    if (!below_root(node)) return false;
    // The delta is added unrotated to the translation, so it is read along the parent's axes, not
    // the node's own.
    node->transform.m[12] += delta.x;
    node->transform.m[13] += delta.y;
    node->transform.m[14] += delta.z;
    return true;
}

bool Document::rotate_node(SceneNode* node, float ax, float ay, float az) {
    if (!below_root(node)) return false;
    // Multiplying on the right turns the node about its own origin and leaves its translation
    // alone. The geometry meets the z turn first, then y, then x, so changing the order changes
    // the result when more than one angle is set.
    node->transform = node->transform * rotation_x(ax) * rotation_y(ay) * rotation_z(az);
    return true;
}

bool Document::scale_node(SceneNode* node, float factor) {
    if (!(factor > 0.0f)) return false;  // tested before the node is looked up
    if (!below_root(node)) return false;
    // With the translation untouched, the node grows or shrinks about its own origin, relative to
    // its present size.
    scale_columns(node->transform, factor);
    return true;
}

bool Document::set_node_scale(SceneNode* node, float factor) {
    if (!below_root(node)) return false;
    // The negated comparison refuses NaN along with zero and negative factors.
    if (!(factor > 0.0f)) return false;
    const Mat4& t = node->transform;
    // The current scale is taken as the mean of the three axis lengths, so an uneven scale keeps
    // its proportions. Lengths 1, 2 and 3 have mean 2; a factor of 4 multiplies each by 2, giving
    // 2, 4 and 6 with mean 4.
    const float s = (column_length(t, 0) + column_length(t, 1) + column_length(t, 2)) / 3.0f;
    // A node collapsed to almost nothing is refused before the division by s; a NaN length fails
    // the test too.
    if (!(s >= 1e-8f)) return false;
    scale_columns(node->transform, factor / s);
    return true;
}

bool Document::mirror_node(SceneNode* node, Vec3 normal) {
    if (!below_root(node)) return false;
    if (!(length_squared(normal) >= 1e-12f)) return false;
    // On the right, the reflection acts in the node's own space, so the mirror plane passes
    // through the node's origin and its normal is read along the node's axes.
    node->transform = node->transform * reflection_matrix(normal);
    return true;
}

bool Document::bake_node_transform(SceneNode* node) {
    if (!below_root(node)) return false;
    // The mesh must take the transform before the next line resets it to the identity, or the
    // placement would be lost.
    node->mesh.apply_transform(node->transform);
    node->transform = Mat4{};
    return true;
}

bool Document::reparent_node(SceneNode* node, SceneNode* new_parent) {
    if (!node || !root_ || node == root_.get()) return false;
    SceneNode* current = find_parent(root_.get(), node);
    if (!current) return false;
    if (!new_parent) return false;
    if (new_parent != root_.get() && !below_root(new_parent)) return false;
    if (new_parent == node) return false;
    // Refuse a new parent inside the node's own subtree.
    const auto path = path_to(root_.get(), new_parent);
    // Meeting the node on the way from the root to the new parent means the move would hang the
    // node below itself, cutting a closed loop off from the tree.
    for (const SceneNode* step : path)
        if (step == node) return false;
    // A node already under this parent counts as success and keeps its place among its siblings,
    // whereas a real move appends it at the end.
    if (new_parent == current) return true;
    SceneNodePtr slot;
    // Ownership passes through the slot, so the node stays alive between the two lists. Its local
    // transform is not adjusted, so its world placement follows the new parent.
    current->detach_child(node, slot);
    new_parent->children.push_back(std::move(slot));
    return true;
}

SceneNode* Document::duplicate_node(SceneNode* node) {
    if (!below_root(node)) return nullptr;
    SceneNode* parent = find_parent(root_.get(), node);
    std::unordered_set<std::string> names;
    // Gathering the names once makes each candidate a hash lookup instead of another walk. The
    // walk starts below the root, so the root's own name does not count as taken.
    for_each_below(root_.get(), [&](const SceneNode* n) {
        names.insert(n->name);
        return true;
    });
    const std::string name = first_free_copy_name(
        node->name, " copy", [&](const std::string& s) { return names.count(s) != 0; });
    SceneNodePtr copy = clone_node(*node);
    copy->name = name;
    parent->children.push_back(std::move(copy));
    return parent->children.back().get();
}

bool Document::scale_transform_in_parent(const SceneNode* node, Vec3 factors, Vec3 pivot,
                                         Mat4& out) const {
    if (!below_root(node)) return false;
    // Sizes are tested without their sign: a factor of -1 passes and mirrors, while one near zero
    // would flatten the node and is refused.
    if (std::fabs(factors.x) <= 0.001f || std::fabs(factors.y) <= 0.001f ||
        std::fabs(factors.z) <= 0.001f)
        return false;
    const Mat4& t = node->transform;
    // Equal factors cannot shear, whatever the node's rotation, so the axis test is needed only
    // when they differ.
    if (std::fabs(factors.x - factors.y) >= 1e-4f || std::fabs(factors.y - factors.z) >= 1e-4f) {
        for (int c = 0; c < 3; ++c) {
            const float a[3] = {std::fabs(t.m[c * 4]), std::fabs(t.m[c * 4 + 1]),
                                std::fabs(t.m[c * 4 + 2])};
            // An axis passes when nearly all its weight lies on one parent axis. Column (0, 2, 0)
            // has m = 2 and rest = 0 and passes; column (0.6, 0.8, 0) has m = 0.8 and rest = 0.6,
            // far above the limit of 0.0001, and is refused.
            const float m = std::fmax(a[0], std::fmax(a[1], a[2]));
            const float rest = a[0] + a[1] + a[2] - m;
            if (rest > std::fmax(m, 1.0f) * 1e-4f) return false;  // the scale would shear
        }
    }
    // The scale is applied after the node's transform, so factors and pivot are read in the
    // parent's space and the pivot stays fixed. The out matrix is written only on success.
    out = Mat4::translation(pivot) * scale_matrix(factors) * Mat4::translation(-pivot) * t;
    return true;
}

bool Document::scale_transform_along_own_axes(const SceneNode* node, Vec3 factors, Vec3 pivot,
                                              Mat4& out) const {
    if (!below_root(node)) return false;
    if (std::fabs(factors.x) <= 0.001f || std::fabs(factors.y) <= 0.001f ||
        std::fabs(factors.z) <= 0.001f)
        return false;
    // Here the scale comes before the node's transform, so factors and pivot are in the node's own
    // space. It only lengthens the axis columns, so no shear test is needed: an x factor of 2
    // turns the column (0.6, 0.8, 0) into (1.2, 1.6, 0).
    out = node->transform * Mat4::translation(pivot) * scale_matrix(factors) *
          Mat4::translation(-pivot);
    return true;
}

// --- definitions ------------------------------------------------------------------

ComponentDefinition* Document::add_definition(ComponentDefinition definition) {
    definitions.push_back(std::move(definition));
    return &definitions.back();
}

bool Document::rename_definition(int position, const std::string& name) {
    if (position < 0 || static_cast<std::size_t>(position) >= definitions.size()) return false;
    if (name.empty()) return false;
    // Instances refer to a definition by id, so a new name breaks no link.
    definitions[position].name = name;
    return true;
}

bool Document::set_definition_category(int position, const std::string& category) {
    if (position < 0 || static_cast<std::size_t>(position) >= definitions.size()) return false;
    definitions[position].category = category;
    return true;
}

bool Document::delete_definition(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= definitions.size()) return false;
    // A definition still placed below the root is refused, so no instance there is left with an id
    // that finds nothing.
    if (count_instances_of(definitions[position]) > 0) return false;
    // Definitions after this one move down by one, so positions a caller holds for them must be
    // adjusted.
    definitions.erase(definitions.begin() + position);
    return true;
}

int Document::duplicate_definition(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= definitions.size()) return -1;
    // This refers into the definitions list itself, so everything needed from it is read before
    // the push_back changes that list.
    const ComponentDefinition& source = definitions[position];
    ComponentDefinition copy;
    copy.mesh = source.mesh;
    copy.category = source.category;
    // A copy of a door is a door: it keeps how it swings and the material it is painted with.
    copy.interact_axis = source.interact_axis;
    copy.interact_angle = source.interact_angle;
    copy.default_material = source.default_material;
    // The id gets its own free copy name, apart from the display name, because lookups go by id:
    // "door" gives "door_copy", then "door_copy2".
    copy.id = first_free_copy_name(
        source.id, "_copy", [&](const std::string& s) { return find_definition_index(s) >= 0; });
    copy.name = first_free_copy_name(source.name, " copy", [&](const std::string& s) {
        for (const auto& d : definitions)
            if (d.name == s) return true;
        return false;
    });
    definitions.push_back(std::move(copy));
    return static_cast<int>(definitions.size() - 1);
}

int Document::make_instance_unique(SceneNode* node) {
    if (!below_root(node)) return -1;
    if (node->kind != SceneNode::ComponentInstance || node->definition_id.empty()) return -1;
    const int position = find_definition_index(node->definition_id);
    if (position < 0) return -1;
    // The definition is copied before the node is touched, so a failure leaves the node unchanged.
    // Other instances keep the old id.
    const int copy = duplicate_definition(position);
    if (copy < 0) return -1;
    node->definition_id = definitions[copy].id;
    // The node's own mesh is replaced by the definition's, so any difference between the two is
    // dropped.
    node->mesh = definitions[copy].mesh;
    return copy;
}

std::size_t Document::count_instances_of(const ComponentDefinition& definition) const {
    std::size_t count = 0;
    if (!root_) return 0;
    for_each_below(root_.get(), [&](const SceneNode* n) {
        if (n->kind == SceneNode::ComponentInstance && n->definition_id == definition.id) ++count;
        return true;
    });
    return count;
}

std::size_t Document::count_unused_definitions() const {
    // One walk gathers every placed id, so the count stays linear.
    std::unordered_set<std::string> placed;
    if (root_) {
        for_each_below(root_.get(), [&](const SceneNode* n) {
            if (n->kind == SceneNode::ComponentInstance) placed.insert(n->definition_id);
            return true;
        });
    }
    std::size_t unused = 0;
    // For definitions a, b and c with instances of a, a and c, the set holds a and c, and only b
    // is counted.
    for (const auto& d : definitions)
        if (!placed.count(d.id)) ++unused;
    return unused;
}

}  // namespace zelkor
