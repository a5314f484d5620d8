// Document walks and queries: the visible and hidden walks that renderers,
// picking and exporters share, world transforms, bounds and counts. Walks are
// iterative pre-order (parents before children, children in order); the
// alive-face test is memoised per thread. Cost: linear in the tree.
#include <array>
#include <atomic>
#include <cmath>
#include <map>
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

// The area of one mesh's alive faces under the linear parts it is placed with. A
// similarity (rotation, mirror, uniform scale s) multiplies every area by s squared; any
// other linear part L carries each face's vector area a to cof(L) a, so its sum is taken
// face by face, once per distinct L. Cost: one pass over the faces, plus one per distinct
// linear part that is not a similarity.
class PlacedArea {
  public:
    explicit PlacedArea(const Mesh& mesh) : mesh_(&mesh) {
        const auto& faces = mesh.faces();
        for (std::uint64_t f = 0; f < faces.size(); ++f) {
            if (faces[f].alive) own_ += mesh.face_area(static_cast<std::uint32_t>(f));
        }
    }

    double under(const Mat4& world) {
        // Columns of the linear part.
        const double c[3][3] = {{world.m[0], world.m[1], world.m[2]},
                                {world.m[4], world.m[5], world.m[6]},
                                {world.m[8], world.m[9], world.m[10]}};
        double g[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                g[i][j] = c[i][0] * c[j][0] + c[i][1] * c[j][1] + c[i][2] * c[j][2];
            }
        }
        const double s2 = (g[0][0] + g[1][1] + g[2][2]) / 3.0;
        const double tolerance = 1e-6 * s2;
        bool similar = true;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const double want = i == j ? s2 : 0.0;
                similar = similar && std::fabs(g[i][j] - want) <= tolerance;
            }
        }
        if (similar) return own_ * s2;
        std::array<float, 9> key;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) key[3 * i + j] = world.m[4 * i + j];
        }
        const auto known = by_linear_.find(key);
        if (known != by_linear_.end()) return known->second;
        const double sum = sum_under(c);
        by_linear_.emplace(key, sum);
        return sum;
    }

  private:
    // The sum of |cof(L) a| over the faces' vector areas a, L given by its columns C.
    double sum_under(const double c[3][3]) {
        if (vector_areas_.empty()) gather_vector_areas();
        // Rows of the linear part, then the cofactor matrix (row i = cross of the other rows).
        const double r[3][3] = {{c[0][0], c[1][0], c[2][0]},
                                {c[0][1], c[1][1], c[2][1]},
                                {c[0][2], c[1][2], c[2][2]}};
        double cof[3][3];
        for (int i = 0; i < 3; ++i) {
            const double* a = r[(i + 1) % 3];
            const double* b = r[(i + 2) % 3];
            cof[i][0] = a[1] * b[2] - a[2] * b[1];
            cof[i][1] = a[2] * b[0] - a[0] * b[2];
            cof[i][2] = a[0] * b[1] - a[1] * b[0];
        }
        double sum = 0.0;
        for (const std::array<double, 3>& a : vector_areas_) {
            double len2 = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double v = cof[i][0] * a[0] + cof[i][1] * a[1] + cof[i][2] * a[2];
                len2 += v * v;
            }
            sum += std::sqrt(len2);
        }
        return sum;
    }

    // Half the Newell sum of each alive face's ring, in double.
    void gather_vector_areas() {
        const auto& faces = mesh_->faces();
        const auto& vertices = mesh_->vertices();
        std::vector<std::uint32_t> ring;
        for (std::uint64_t f = 0; f < faces.size(); ++f) {
            if (!faces[f].alive) continue;
            ring = mesh_->face_vertices(static_cast<std::uint32_t>(f));
            std::array<double, 3> a{0.0, 0.0, 0.0};
            bool whole = ring.size() >= 3;
            for (const std::uint32_t v : ring) whole = whole && v < vertices.size();
            if (!whole) continue;
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const Vec3 p = vertices[ring[i]].position();
                const Vec3 q = vertices[ring[(i + 1) % ring.size()]].position();
                a[0] += 0.5 * (double(p.y) * q.z - double(p.z) * q.y);
                a[1] += 0.5 * (double(p.z) * q.x - double(p.x) * q.z);
                a[2] += 0.5 * (double(p.x) * q.y - double(p.y) * q.x);
            }
            vector_areas_.push_back(a);
        }
    }

    const Mesh* mesh_;
    double own_ = 0.0;
    std::vector<std::array<double, 3>> vector_areas_;
    std::map<std::array<float, 9>, double> by_linear_;
};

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
                            std::vector<VisibleMesh>& out, std::int32_t inherited,
                            bool loose_edges) const {
    // A frame names its parent's world by its place in WORLDS, which holds the world of every
    // node with children once, so that a node of many children does not copy its world into
    // each child's frame (and each child reads one world that stays in the cache).
    struct Frame {
        const SceneNode* node;
        std::uint32_t parent;
        std::int32_t material;
    };
    std::vector<Mat4> worlds{parent};
    std::vector<Frame> stack{{start, 0, inherited}};
    // Room for the start and its children at once: a model of many placements side by side
    // then grows its list once instead of copying it at every doubling.
    out.reserve(out.size() + start->children.size() + 1);
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const SceneNode* node = frame.node;
        if (!node->visible) continue;
        if (node->tag >= 0 && static_cast<std::size_t>(node->tag) < tags.size() &&
            !tags[node->tag].visible)
            continue;
        const Mat4 world = worlds[frame.parent] * node->transform;
        const Mesh* mesh =
            (node == root_.get() && override_root) ? override_root : &node_mesh(node);
        const std::int32_t material = node->material >= 0 ? node->material : frame.material;
        if (contributes(*mesh) || (loose_edges && mesh->count_alive_edges() > 0))
            out.push_back({world, mesh, node, material});
        if (node->children.empty()) continue;
        const auto own = static_cast<std::uint32_t>(worlds.size());
        worlds.push_back(world);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back({it->get(), own, material});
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

void Document::collect_line_meshes(std::vector<VisibleMesh>& out,
                                   const Mesh* override_root) const {
    out.clear();
    if (root_) walk_visible(root_.get(), Mat4{}, override_root, out, -1, true);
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
    if (!contains_node(node)) return false;
    // The parent links give the chain; the products are taken from the root down, in the
    // order a walk of the tree takes them, so the floats are those of the walk.
    std::vector<const SceneNode*> chain;
    for (const SceneNode* n = node; n; n = n->parent()) chain.push_back(n);
    Mat4 world;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) world = world * (*it)->transform;
    out = world;
    return true;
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
        } else if (!node_world_transform(p, parent)) {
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
    std::vector<VisibleMesh> shown;
    collect_visible_meshes(shown);
    return shown_face_area(shown);
}

float Document::shown_face_area(const std::vector<VisibleMesh>& shown) {
    // A mesh's areas are measured once; each placement scales them by its own linear part
    // (the same sum for every placement that shares one), and the total is kept in double.
    std::unordered_map<const Mesh*, PlacedArea> measured;
    double area = 0.0;
    for (const auto& p : shown) {
        if (p.mesh == nullptr) continue;
        area += measured.try_emplace(p.mesh, *p.mesh).first->second.under(p.world);
    }
    return static_cast<float>(area);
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
