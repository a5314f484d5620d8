/*
 * Flattens the geometry below one scene node into loose polygons that share a single coordinate
 * system. An explicit stack carries each node with its accumulated world matrix, so placing a
 * child needs only its parent's entry. Results are appended: neither the list nor the counter is
 * cleared here, so a caller can gather several subtrees into one pair.
 */
#include "app/actions/intersect_polygons.h"

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

void collect_node_face_polygons(const Document& document, const SceneNode& node,
                                const SceneNode* open_node, const Mat4& context_inverse,
                                std::vector<std::vector<Vec3>>& out, std::uint64_t& face_count) {
    struct Visit {
        const SceneNode* node;
        Mat4 world;
    };
    Mat4 start;
    // Without a world matrix from the document, the node's own transform stands in, as if nothing
    // above it moved it.
    if (!document.node_world_transform(&node, start)) start = node.transform;
    // World matrices are built root-side first, as node_world_transform builds them.
    std::vector<Visit> pending;
    const auto push_children = [&](const SceneNode& parent, const Mat4& parent_world) {
        // Reverse order, because the stack pops the last push first.
        for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it)
            if (*it) pending.push_back({it->get(), parent_world * (*it)->transform});
    };
    push_children(node, start);
    std::vector<std::uint32_t> ring;
    while (!pending.empty()) {
        // A copy, since the pop and the pushes below would leave a reference dangling.
        const Visit visit = pending.back();
        pending.pop_back();
        if (visit.node != open_node) {
            const Mesh& mesh = document.node_mesh(visit.node);
            const Mat4 m = context_inverse * visit.world;
            const auto& faces = mesh.faces();
            const auto& vertices = mesh.vertices();
            for (std::uint32_t f = 0; f < faces.size(); ++f) {
                if (!faces[f].alive) continue;
                mesh.face_vertices_into(f, ring);
                std::vector<Vec3> polygon;
                polygon.reserve(ring.size());
                for (std::uint32_t v : ring)
                    polygon.push_back(m.transform_point(vertices[v].position()));
                out.push_back(std::move(polygon));
                ++face_count;
            }
        }
        push_children(*visit.node, visit.world);
    }
}

}  // namespace zelkor
