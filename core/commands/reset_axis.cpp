// Reset group axis: frame from the dominant horizontal edge, compensated placements.
#include "core/commands/reset_axis.h"

#include <cmath>
#include <unordered_set>

namespace zelkor {

namespace {

// Calls visit(world corner, world next corner) for every side of every alive face.
template <class Visit>
void for_each_world_side(const Mesh& mesh, const Mat4& world, Visit visit) {
    // Both buffers are declared outside the loop so their storage is reused from face to face.
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> points;
    const auto& faces = mesh.faces();
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        points.clear();
        for (std::uint32_t v : ring) {
            // Ids past the vertex array are dropped, so the corners on either side of a dropped
            // one are joined directly.
            if (v < mesh.vertices().size())
                points.push_back(world.transform_point(mesh.vertices()[v].position()));
        }
        // The modulo closes the ring: with 4 points, k = 3 pairs point 3 with point 0. A single
        // point pairs with itself, a zero-length side that both visitors reject by length.
        for (std::size_t k = 0; k < points.size(); ++k)
            visit(points[k], points[(k + 1) % points.size()]);
    }
}

}  // namespace

// Builds a right-handed world frame from the chosen direction and the lowest corner of the faces,
// then returns the inverse of that frame times the world matrix. Expects at least one alive face,
// which the command checks before calling.
Mat4 tidy_frame_correction(const Mesh& mesh, const Mat4& world) {
    // Pass 1: the longest side. Pass 2: the dominant horizontal direction among the sides at
    // least a quarter as long (the same directions, recomputed rather than stored).
    float longest = 0.0f;
    for_each_world_side(mesh, world, [&](Vec3 a, Vec3 b) {
        const float len = length(b - a);
        if (len >= 1e-6f && len > longest) longest = len;
    });
    // World X stays the answer when no side is horizontal and long enough.
    Vec3 u{1, 0, 0};
    float best = -1.0f;
    for_each_world_side(mesh, world, [&](Vec3 a, Vec3 b) {
        const Vec3 d = b - a;
        const float len = length(d);
        // The negated comparison also rejects a NaN length.
        if (!(len >= 1e-6f) || len < 0.25f * longest) return;
        const Vec3 unit = d * (1.0f / len);
        if (std::fabs(unit.z) > 0.001f) return;
        Vec3 n = normalize({unit.x, unit.y, 0.0f});
        // Opposite directions are folded into one, since two faces can run along a shared side in
        // opposite senses: (-1, 0) becomes (1, 0), and (0, -1) becomes (0, 1).
        if (n.x < -1e-6f || (std::fabs(n.x) <= 1e-6f && n.y < 0.0f)) n = -n;
        const float score = std::fabs(n.x);
        // Closeness to world X decides, not length. With a side of 4 along Y and one of 1 along X,
        // the short one just passes the quarter limit and wins with score 1 against 0. Near ties
        // go to the smaller y, so (0.8, -0.6) beats (0.8, 0.6).
        if (score > best + 1e-5f || (std::fabs(score - best) <= 1e-5f && n.y < u.y)) {
            u = n;
            best = score;
        }
    });
    // This is u turned a quarter about Z, so u, v and w stay perpendicular and right-handed.
    const Vec3 v{-u.y, u.x, 0.0f};
    const Vec3 w{0.0f, 0.0f, 1.0f};
    float a = 1e30f, b = 1e30f, c = 1e30f;
    std::vector<std::uint32_t> ring;
    const auto& faces = mesh.faces();
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        // Only corners of alive faces count, so loose vertices do not pull the origin away.
        for (std::uint32_t id : ring) {
            if (id >= mesh.vertices().size()) continue;
            const Vec3 q = world.transform_point(mesh.vertices()[id].position());
            a = std::min(a, dot(q, u));
            b = std::min(b, dot(q, v));
            c = std::min(c, q.z);
        }
    }
    // The minima are coordinates along u, v and w; this turns them back into a world point.
    const Vec3 o = u * a + v * b + w * c;
    Mat4 frame;
    const Vec3 columns[4] = {u, v, w, o};
    // The matrix is stored by columns, the fourth holding the origin; the bottom row keeps its
    // default.
    for (int col = 0; col < 4; ++col) {
        frame.m[col * 4 + 0] = columns[col].x;
        frame.m[col * 4 + 1] = columns[col].y;
        frame.m[col * 4 + 2] = columns[col].z;
    }
    return frame.inverse() * world;
}

// The first run works out every correction before any mesh or transform changes; later runs only
// replay the stored resets.
void ResetGroupAxisCommand::redo() {
    if (!executed) {
        executed = true;
        if (!document) return;
        std::unordered_set<const Mesh*> handled;
        for (SceneNode* node : nodes) {
            if (!node || node == document->root()) continue;
            if (node->kind != SceneNode::Group && node->kind != SceneNode::ComponentInstance) continue;
            Mesh* mesh = &document->mutable_node_mesh(node);
            if (mesh->count_alive_faces() == 0 || handled.count(mesh)) continue;
            Mat4 world;
            if (!document->node_world_transform(node, world)) continue;
            const Mat4 correction = tidy_frame_correction(*mesh, world);
            // A mesh reached through several listed nodes is corrected once, even if the
            // correction turns out to be negligible.
            handled.insert(mesh);
            const Mat4 identity;
            bool changes = false;
            for (int k = 0; k < 16; ++k)
                if (std::fabs(correction.m[k] - identity.m[k]) > 1e-5f) changes = true;
            if (!changes) continue;
            AxisReset reset;
            reset.mesh = mesh;
            reset.correction = correction;
            // The corrected mesh shows in each instance of the definition, so all collected
            // instances are compensated, not just the listed one. The frame itself comes from the
            // listed node's placement.
            if (node->kind == SceneNode::ComponentInstance) {
                std::vector<SceneNode*> instances;
                document->root()->collect_instances_of(node->definition_id, instances);
                for (SceneNode* instance : instances) reset.nodes.emplace_back(instance, instance->transform);
            } else {
                reset.nodes.emplace_back(node, node->transform);
            }
            resets.push_back(std::move(reset));
        }
    }
    for (const AxisReset& reset : resets) {
        reset.mesh->transform_with_curves(reset.correction);
        const Mat4 inverse = reset.correction.inverse();
        // Starting from the saved transform keeps repeated redos from piling up. If the correction
        // shifts x by -2, a vertex at 5 moves to 3 and a node at 10 moves to 12: the world
        // position stays 15.
        for (const auto& [node, before] : reset.nodes) node->transform = before * inverse;
    }
}

// Node transforms come back from their saved copies; the meshes have none, so they are mapped back
// through the inverse.
void ResetGroupAxisCommand::undo() {
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) {
        it->mesh->transform_with_curves(it->correction.inverse());
        for (const auto& [node, before] : it->nodes) node->transform = before;
    }
}

}  // namespace zelkor
