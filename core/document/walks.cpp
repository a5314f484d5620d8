// Document walks and queries: the visible and hidden walks that renderers,
// picking and exporters share, world transforms, bounds and counts. Walks are
// iterative pre-order (parents before children, children in order); the
// alive-face test is memoised per thread. Cost: linear in the tree.
#include <atomic>
#include <optional>
#include <unordered_map>

#include "core/document/document.h"
#include "core/document/tree_walk.h"

namespace zelkor {

namespace {

bool contributes(const Mesh& mesh) {
    return mesh_has_alive_faces(mesh) || mesh.count_alive_curves() > 0 || !mesh.guides().empty();
}

// Joins the boxes of the items' meshes carried by their world transforms. A
// definition placed many times is measured once: its own box is the same for
// every placement, only the transform differs.
bool join_boxes(const std::vector<VisibleMesh>& items, Aabb& out) {
    std::unordered_map<const Mesh*, std::optional<Aabb>> boxes;
    Aabb total;
    bool any = false;
    for (const auto& item : items) {
        if (!item.mesh) continue;
        auto [it, fresh] = boxes.try_emplace(item.mesh);
        if (fresh) {
            Aabb box;
            if (item.mesh->compute_aabb(box)) it->second = box;
        }
        if (!it->second) continue;
        total.expand(it->second->transformed(item.world));
        any = true;
    }
    if (any) out = total;
    return any;
}

struct MemoEntry {
    const Mesh* address = nullptr;
    std::uint64_t serial = 0;
    std::uint32_t stamp = 0;
    bool answer = false;
};

}  // namespace

bool mesh_has_alive_faces(const Mesh& mesh) {
    thread_local MemoEntry entries[8];
    thread_local unsigned next_slot = 0;
    const std::uint32_t array_stamp = mesh.faces().array_stamp();
    for (const MemoEntry& e : entries) {
        if (e.address == &mesh && e.serial == mesh.serial() && e.stamp > array_stamp)
            return e.answer;
    }
    // Any later write to the face array stores a stamp at least this one, so
    // the entry can never answer for a changed array.
    const std::uint32_t stamp = open_block_epoch();
    bool answer = false;
    for (const Face& f : mesh.faces()) {
        if (f.alive) {
            answer = true;
            break;
        }
    }
    entries[next_slot % 8] = {&mesh, mesh.serial(), stamp, answer};
    ++next_slot;
    return answer;
}

const Mesh& Document::node_mesh(const SceneNode* node) const {
    if (node->kind == SceneNode::ComponentInstance && !node->definition_id.empty()) {
        if (const ComponentDefinition* def = find_definition(node->definition_id)) return def->mesh;
    }
    return node->mesh;
}

Mesh& Document::mutable_node_mesh(SceneNode* node) {
    return const_cast<Mesh&>(node_mesh(node));
}

void Document::walk_visible(const SceneNode* start, const Mat4& parent, const Mesh* override_root,
                            std::vector<VisibleMesh>& out, std::int32_t inherited) const {
    struct Frame {
        const SceneNode* node;
        Mat4 parent;
        std::int32_t material;
    };
    std::vector<Frame> stack{{start, parent, inherited}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const SceneNode* node = frame.node;
        if (!node->visible) continue;
        if (node->tag >= 0 && static_cast<std::size_t>(node->tag) < tags.size() &&
            !tags[node->tag].visible)
            continue;
        const Mat4 world = frame.parent * node->transform;
        const Mesh* mesh =
            (node == root_.get() && override_root) ? override_root : &node_mesh(node);
        const std::int32_t material = node->material >= 0 ? node->material : frame.material;
        if (contributes(*mesh)) out.push_back({world, mesh, node, material});
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back({it->get(), world, material});
    }
}

void Document::walk_hidden(const SceneNode* start, const Mat4& parent, const Mesh* override_root,
                           bool hidden_above, std::vector<VisibleMesh>& out) const {
    struct Frame {
        const SceneNode* node;
        Mat4 parent;
        bool hidden;
    };
    std::vector<Frame> stack{{start, parent, hidden_above}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const SceneNode* node = frame.node;
        if (node->tag >= 0 && static_cast<std::size_t>(node->tag) < tags.size() &&
            !tags[node->tag].visible)
            continue;
        const bool hidden = frame.hidden || !node->visible;
        const Mat4 world = frame.parent * node->transform;
        const Mesh* mesh =
            (node == root_.get() && override_root) ? override_root : &node_mesh(node);
        if (hidden && mesh_has_alive_faces(*mesh)) out.push_back({world, mesh, node, -1});
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back({it->get(), world, hidden});
    }
}

void Document::collect_visible_meshes(std::vector<VisibleMesh>& out,
                                      const Mesh* override_root) const {
    out.clear();
    if (root_) walk_visible(root_.get(), Mat4{}, override_root, out, -1);
}

void Document::collect_mesh_placements(std::vector<MeshPlacement>& out) const {
    out.clear();
    std::vector<VisibleMesh> items;
    collect_visible_meshes(items);
    out.reserve(items.size());
    for (const auto& item : items) out.push_back({item.world, item.mesh});
}

void Document::collect_hidden_meshes(std::vector<VisibleMesh>& out,
                                     const Mesh* override_root) const {
    out.clear();
    if (root_) walk_hidden(root_.get(), Mat4{}, override_root, false, out);
}

bool Document::node_world_transform(const SceneNode* node, Mat4& out) const {
    if (!node || !root_) return false;
    return root_->find_world_transform(Mat4{}, node, out);
}

Mat4 Document::node_world_transform_or(const SceneNode* node, const Mat4& fallback) const {
    Mat4 world;
    return node_world_transform(node, world) ? world : fallback;
}

bool Document::node_world_bounds(const SceneNode* node, Aabb& out) const {
    if (!node || !root_) return false;
    Mat4 parent;  // identity for the root
    if (node != root_.get()) {
        SceneNode* p = find_parent(root_.get(), node);
        if (!p) return false;
        if (p == root_.get()) {
            parent = root_->transform;
        } else if (!root_->find_world_transform(Mat4{}, p, parent)) {
            return false;
        }
    }
    std::vector<VisibleMesh> items;
    walk_visible(node, parent, nullptr, items, -1);
    return join_boxes(items, out);
}

bool Document::node_local_bounds(const SceneNode* node, Aabb& out) const {
    if (!below_root(node)) return false;
    std::vector<VisibleMesh> items;
    walk_visible(node, node->transform.inverse(), nullptr, items, -1);
    return join_boxes(items, out);
}

bool Document::nodes_world_bounds(const std::vector<SceneNode*>& nodes, Aabb& out) const {
    Aabb total;
    bool any = false;
    for (const SceneNode* node : nodes) {
        Aabb box;
        if (!node || !node_world_bounds(node, box)) continue;
        total.expand(box);
        any = true;
    }
    if (any) out = total;
    return any;
}

bool Document::world_bounds(Aabb& out) const {
    std::vector<VisibleMesh> items;
    collect_visible_meshes(items);
    return join_boxes(items, out);
}

Mesh& Document::flatten_world(Mesh& out, const Mesh* override_root) const {
    std::vector<VisibleMesh> items;
    if (root_) walk_visible(root_.get(), Mat4{}, override_root, items, -1);
    out = Mesh();
    std::vector<std::uint32_t> added;
    for (const auto& item : items) {
        if (!item.mesh) continue;
        added.clear();
        out.merge_mesh(added, *item.mesh, item.world, false);
        if (item.material < 0) continue;
        // Faces on the default material take the material painted on the node.
        for (std::uint32_t f : added) {
            const Face& face = out.faces()[f];
            if (face.alive && face.material == 0) out.set_face_material(f, item.material);
        }
    }
    return out;
}

float Document::shown_face_area() const {
    std::vector<MeshPlacement> placements;
    collect_mesh_placements(placements);
    // Areas are taken in each mesh's own units, so a definition's sum is the
    // same for every placement: it is computed once and added per placement,
    // in placement order as before.
    std::unordered_map<const Mesh*, float> sums;
    float area = 0.0f;
    for (const auto& p : placements) {
        auto [it, fresh] = sums.try_emplace(p.mesh, 0.0f);
        if (fresh) it->second = p.mesh->total_area();
        area += it->second;
    }
    return area;
}

std::size_t Document::count_groups() const {
    std::size_t n = 0;
    if (root_) {
        detail::for_each_below(root_.get(), [&](const SceneNode* node) {
            if (node->kind == SceneNode::Group) ++n;
            return true;
        });
    }
    return n;
}

std::size_t Document::count_instances() const {
    if (!root_) return 0;
    std::size_t n = root_->kind == SceneNode::ComponentInstance ? 1 : 0;
    detail::for_each_below(root_.get(), [&](const SceneNode* node) {
        if (node->kind == SceneNode::ComponentInstance) ++n;
        return true;
    });
    return n;
}

std::size_t Document::count_explodables() const {
    std::size_t n = 0;
    if (root_) {
        detail::for_each_below(root_.get(), [&](const SceneNode* node) {
            if (node->kind == SceneNode::Group || node->kind == SceneNode::ComponentInstance) ++n;
            return true;
        });
    }
    return n;
}

bool Document::is_empty() const {
    if (!root_) return true;
    if (mesh_has_alive_faces(root_->mesh) || root_->mesh.count_alive_vertices() > 0) return false;
    if (!definitions.empty()) return false;
    return count_instances() == 0 && count_groups() == 0;
}

}  // namespace zelkor
