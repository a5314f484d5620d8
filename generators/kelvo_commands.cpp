// The grip-box deformation commands over listed faces and curves and over nodes.
#include "generators/kelvo_commands.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/document/bend_frame.h"
#include "core/document/kelvo_targets.h"

namespace zelkor {

namespace {

// True when Q lies more than 1e-9 from P.
bool moved_away(Vec3 p, Vec3 q) {
    // Widening to double before subtracting keeps small differences between large coordinates from
    // being rounded again. The squared distance is compared with the squared limit, 1e-9 * 1e-9 =
    // 1e-18, which spares a square root.
    const double dx = static_cast<double>(q.x) - p.x;
    const double dy = static_cast<double>(q.y) - p.y;
    const double dz = static_cast<double>(q.z) - p.z;
    return dx * dx + dy * dy + dz * dz > 1e-18;
}

// Without a valid pick, with identity parameters or with non-finite ones, a first run changes
// nothing and the command reports itself as a no-op.
bool deforms(const KelvoScaleParams& p) {
    return p.pick.valid && !p.is_identity() && kelvo_params_finite(p);
}

std::string mode_label(const KelvoScaleParams& p) {
    return std::string(kelvo_scale_mode(p.mode).label);
}

}  // namespace

// --- listed faces and curves -------------------------------------------------------------

KelvoMeshCommand::KelvoMeshCommand(Mesh* m, std::vector<std::uint32_t> face_ids,
                                   std::vector<std::uint64_t> curve_ids,
                                   const KelvoScaleParams& deformation)
    : mesh(m), faces(std::move(face_ids)), curves(std::move(curve_ids)), params(deformation) {}

std::string KelvoMeshCommand::label() const {
    return mode_label(params);
}

// Reversing a ring twice restores it, so redo and undo share this one call.
void KelvoMeshCommand::flip_reversed_faces() {
    for (std::uint32_t f : reversed_faces) mesh->reverse_face(f);
}

void KelvoMeshCommand::redo() {
    if (mesh == nullptr) return;
    mesh->touch(kDirtyVertices);
    auto& vs = mesh->vertices();
    auto& cs = mesh->curves();
    // Later runs copy the stored results instead of computing them again, so they land on exactly
    // the same coordinates. An empty point list marks a curve the first run passed over.
    if (has_run) {
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            if (vertices[i] < vs.size()) vs.write(vertices[i]).set_position(new_positions[i]);
        }
        for (std::size_t i = 0; i < curves.size(); ++i) {
            if (curves[i] < cs.size() && !new_curve_points[i].empty())
                cs[curves[i]].points = new_curve_points[i];
        }
        flip_reversed_faces();
        mesh->update_all_face_normals();
        return;
    }
    // Set before the early return, because is_noop needs has_run to be true for a run that did
    // nothing.
    has_run = true;
    if (!deforms(params)) return;

    // Each vertex of the listed alive faces once, through one mark per vertex.
    const auto& fs = mesh->faces();
    const std::uint64_t vc = vs.size();
    // The marks keep a shared corner from being deformed twice: two quads with a common edge list
    // 8 corners but yield 6 vertices.
    std::vector<std::uint8_t> marked(vc, 0);
    std::vector<std::uint32_t> ring;
    std::vector<std::uint32_t> set;
    for (std::uint32_t f : faces) {
        if (f >= fs.size() || !fs[f].alive) continue;
        mesh->face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            if (v >= vc || marked[v]) continue;
            marked[v] = 1;
            set.push_back(v);
        }
    }
    std::sort(set.begin(), set.end());
    vertices.reserve(set.size());
    old_positions.reserve(set.size());
    new_positions.reserve(set.size());
    for (std::uint32_t v : set) {
        if (!vs[v].alive) continue;
        const Vec3 p = vs[v].position();
        const Vec3 q = kelvo_transform_point(params, p);
        vertices.push_back(v);
        old_positions.push_back(p);
        new_positions.push_back(q);
        // Every vertex gets an entry whether it moved or not, which keeps the three arrays
        // parallel; moved counts only the real shifts.
        if (moved_away(p, q)) ++moved;
        vs.write(v).set_position(q);
    }

    old_curve_points.reserve(curves.size());
    new_curve_points.reserve(curves.size());
    for (std::uint64_t c : curves) {
        // The empty entries go in before the check so that index i matches curves[i] even when a
        // curve is skipped.
        old_curve_points.emplace_back();
        new_curve_points.emplace_back();
        if (c >= cs.size() || !cs[c].alive) continue;
        std::vector<Vec3>& before = old_curve_points.back();
        std::vector<Vec3>& after = new_curve_points.back();
        // Taken from the mesh as it is now, so the second entry of a curve listed twice starts
        // from the first one's result. Replaying in list order ends on the same points.
        before = cs[c].points;
        after.reserve(before.size());
        for (const Vec3& p : before) {
            const Vec3 q = kelvo_transform_point(params, p);
            if (moved_away(p, q)) ++moved;
            after.push_back(q);
        }
        cs[c].points = after;
    }

    if (moved == 0) return;
    if (kelvo_mirrors(params)) {
        // A mirrored ring faces inward: turn the listed faces so solids stay outward.
        for (std::uint32_t f : faces)
            if (f < fs.size() && fs[f].alive) reversed_faces.push_back(f);
        // A face listed twice would be reversed twice and end up unturned, so {7, 3, 7} is cut
        // down to {3, 7}.
        std::sort(reversed_faces.begin(), reversed_faces.end());
        reversed_faces.erase(std::unique(reversed_faces.begin(), reversed_faces.end()),
                             reversed_faces.end());
        flip_reversed_faces();
    }
    mesh->update_all_face_normals();
}

void KelvoMeshCommand::undo() {
    // A zero count covers both a command that has not run yet and one that moved nothing.
    if (mesh == nullptr || moved == 0) return;
    mesh->touch(kDirtyVertices);
    auto& vs = mesh->vertices();
    auto& cs = mesh->curves();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (vertices[i] < vs.size()) vs.write(vertices[i]).set_position(old_positions[i]);
    }
    // Last to first: a curve listed twice gets the points it had before the first entry.
    for (std::size_t i = curves.size(); i-- > 0;) {
        if (curves[i] < cs.size() && !old_curve_points[i].empty())
            cs[curves[i]].points = old_curve_points[i];
    }
    // The rings are turned back before the normals are recomputed, as the normals depend on both
    // corner positions and ring order.
    flip_reversed_faces();
    mesh->update_all_face_normals();
}

// --- groups and component instances ------------------------------------------------------

KelvoNodesCommand::KelvoNodesCommand(Document* doc, std::vector<SceneNode*> listed,
                                     const KelvoScaleParams& deformation, const Mat4& box_frame,
                                     bool in_own_frame)
    : document(doc),
      nodes(std::move(listed)),
      params(deformation),
      frame(box_frame),
      own_frame(in_own_frame) {}

std::string KelvoNodesCommand::label() const {
    return mode_label(params);
}

namespace {

// A listed node as found in the tree: its world matrix and whether a listed node lies above.
struct ListedNode {
    // Stays false for a listed node the walk does not reach; world is meaningful only when this is
    // true.
    bool found = false;
    bool below_listed = false;
    Mat4 world;
};

// One iterative walk from the root finds every listed node, its world matrix (the product of
// the local transforms from the root down, as Document::node_world_transform forms it) and
// whether one of its ancestors is listed too.
std::unordered_map<const SceneNode*, ListedNode> find_listed(const Document& doc,
                                                             const std::vector<SceneNode*>& nodes) {
    std::unordered_map<const SceneNode*, ListedNode> listed;
    for (const SceneNode* n : nodes)
        if (n) listed.emplace(n, ListedNode{});
    const SceneNode* root = doc.root();
    if (!root || listed.empty()) return listed;
    struct Item {
        const SceneNode* node;
        Mat4 parent;
        bool below_listed;
    };
    std::vector<Item> stack{{root, Mat4{}, false}};
    while (!stack.empty()) {
        // Copied, not referenced, since pop_back destroys the entry and the pushes below may
        // reallocate the stack.
        const Item item = stack.back();
        stack.pop_back();
        const Mat4 world = item.parent * item.node->transform;
        const auto it = listed.find(item.node);
        const bool is_listed = it != listed.end();
        // The flag comes from the ancestors alone; the node's own listing is added only to what
        // its children receive.
        if (is_listed) it->second = {true, item.below_listed, world};
        const auto& kids = item.node->children;
        // Pushed in reverse so the stack hands the children back in their stored order, each
        // subtree finished before the next sibling.
        for (auto k = kids.rbegin(); k != kids.rend(); ++k)
            if (*k) stack.push_back({k->get(), world, item.below_listed || is_listed});
    }
    return listed;
}

// The target's mesh carried into box space, deformed and carried back.
Mesh deformed_mesh(const Mesh& shown, const KelvoNodeTarget& t, const KelvoScaleParams& params) {
    // Works on a copy, which leaves the source mesh free to serve as the "before" state.
    Mesh m(shown);
    // Skipping a near-identity transform spares the coordinates a needless round of float
    // rounding.
    if (!is_near_identity(t.to_box)) m.transform_with_curves(t.to_box);
    m.touch(kDirtyVertices);
    for (Vertex& v : m.vertices().write_all()) {
        if (v.alive) v.set_position(kelvo_transform_point(params, v.position()));
    }
    for (Curve& c : m.curves())
        for (Vec3& p : c.points) p = kelvo_transform_point(params, p);
    if (!is_near_identity(t.from_box)) m.transform_with_curves(t.from_box);
    // A mirrored ring faces inward: turn every face so solids stay outward.
    if (kelvo_mirrors(params)) m.reverse_all_faces();
    // Comes last because the mapping, the way back and a reversal all affect the normals.
    m.update_all_face_normals();
    return m;
}

}  // namespace

void KelvoNodesCommand::redo() {
    // The changes from the first run are applied again as they stand; the tree is not searched and
    // no mesh is deformed a second time.
    if (has_run) {
        if (effective && document != nullptr) {
            for (NodeMeshChange& c : changes) apply_node_mesh_change(*document, c);
        }
        return;
    }
    has_run = true;
    if (document == nullptr || nodes.empty() || !deforms(params)) return;

    // The inverse takes world space to box space. With own_frame each listed node's local space
    // serves as the box space, so no matrix is needed.
    const Mat4 box_matrix = own_frame ? Mat4{} : frame.inverse();
    const auto listed = find_listed(*document, nodes);
    std::vector<KelvoNodeTarget> targets;
    std::unordered_set<const SceneNode*> taken;
    for (SceneNode* n : nodes) {
        if (!n) continue;
        // Every non-null node was entered in the map before the walk, so at() finds it even when
        // the tree does not hold it.
        const ListedNode& found = listed.at(n);
        // Nodes gone from the tree, nodes inside another listed node (its targets hold them)
        // and repeats are passed over.
        if (!found.found || found.below_listed) continue;
        if (!taken.insert(n).second) continue;
        // Carries the node's local space to box space: with the box frame shifted by (10, 0, 0)
        // and the node by (12, 0, 0) in the world, m shifts by (2, 0, 0).
        const Mat4 m = own_frame ? Mat4{} : box_matrix * found.world;
        document->collect_kelvo_targets(n, m, n->kind == SceneNode::ComponentInstance, targets);
    }

    changes.reserve(targets.size());
    // All the new meshes are computed before the first change is applied, so no target is read
    // from a document that is already partly deformed.
    for (const KelvoNodeTarget& t : targets) {
        NodeMeshChange c;
        c.node = t.node;
        c.is_instance = t.make_unique;
        c.before = document->node_mesh(t.node);
        c.after = deformed_mesh(c.before, t, params);
        // Recorded while the node still refers to its shared definition; applying the change makes
        // the instance unique.
        if (c.is_instance) {
            c.old_definition_name = t.node->definition_id;
            c.old_own_mesh = t.node->mesh;
        }
        changes.push_back(std::move(c));
    }
    // An empty change list, for instance when the listed nodes hold no mesh, makes the command a
    // no-op and turns later undo and redo calls into plain returns.
    effective = !changes.empty();
    for (NodeMeshChange& c : changes) apply_node_mesh_change(*document, c);
}

void KelvoNodesCommand::undo() {
    if (!effective || document == nullptr) return;
    revert_node_mesh_changes(*document, changes);
}

}  // namespace zelkor
