// Appending copies of meshes and subtrees, and the explode commands.
#include "core/commands/explode.h"

#include <algorithm>

#include "core/document/mesh_merge.h"

namespace zelkor {

namespace {

// Corner texture coordinates of a source face, or empty when any corner has none.
std::vector<Uv> source_uvs(const Mesh& source, std::uint32_t face) {
    std::vector<Uv> uvs;
    if (source.valid_uv_count() == 0 || !source.face_corner_uvs(face, uvs)) uvs.clear();
    return uvs;
}

// Writes the listed corners' coordinates onto a new face whose ring has as many corners.
void copy_corner_uvs(Mesh& target, std::uint32_t face, const std::vector<Uv>& uvs,
                     const std::vector<std::uint32_t>& corners) {
    if (uvs.empty()) return;
    const std::vector<std::uint32_t> half_edges = target.face_half_edges(face);
    if (half_edges.size() != corners.size()) return;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        if (corners[k] < uvs.size())
            target.set_corner_uv(half_edges[k], uvs[corners[k]].u, uvs[corners[k]].v);
    }
}

bool fewer_than_three_distinct(const std::vector<std::uint32_t>& ring) {
    std::uint32_t a = ring.empty() ? kNoId : ring[0], b = kNoId;
    for (std::uint32_t v : ring) {
        if (v == a) continue;
        if (b == kNoId) {
            b = v;
        } else if (v != b) {
            return false;
        }
    }
    return true;
}

}  // namespace

void RingBatch::flush() {
    if (attributes.empty()) return;
    new_faces.clear();
    target->add_faces_from_rings(ring_vertices, offsets, new_faces, &attributes, &edge_flags);
    if (new_faces.size() == attributes.size()) {
        // The builder gives a layer of -1 the default layer; the copy keeps it.
        for (std::size_t i = 0; i < new_faces.size(); ++i) {
            if (attributes[i].layer == kInvalidLayer)
                target->faces().write(new_faces[i]).layer = kInvalidLayer;
        }
    }
    if (source && source->valid_uv_count() > 0 && new_faces.size() == source_faces.size()) {
        std::vector<std::uint32_t> corners;
        for (std::size_t i = 0; i < new_faces.size(); ++i) {
            const std::vector<Uv> uvs = source_uvs(*source, source_faces[i]);
            if (uvs.empty()) continue;
            const std::uint32_t n = static_cast<std::uint32_t>(uvs.size());
            corners.resize(n);
            for (std::uint32_t k = 0; k < n; ++k) corners[k] = reversed ? (n - k) % n : k;
            copy_corner_uvs(*target, new_faces[i], uvs, corners);
        }
    }
    attributes.clear();
    edge_flags.clear();
    ring_vertices.clear();
    source_faces.clear();
    offsets.assign(1, 0);
}

void append_transformed_mesh(Mesh& target, const Mesh& source, const Mat4& transform,
                             std::int32_t inherited_material) {
    // Counts are taken first: the source may be the target itself.
    const std::uint64_t vertex_records = source.vertices().size();
    const std::uint64_t half_edge_records = source.half_edges().size();
    const std::uint64_t face_records = source.faces().size();
    std::uint64_t alive_faces = 0;
    for (std::uint64_t f = 0; f < face_records; ++f)
        if (source.faces()[f].alive) ++alive_faces;
    target.reserve_more(vertex_records, half_edge_records, half_edge_records / 2, alive_faces);
    const std::uint64_t first_edge = target.edges().size();

    std::vector<std::uint32_t> map(vertex_records, kNoId);
    for (std::uint64_t v = 0; v < vertex_records; ++v) {
        const Vertex& vertex = source.vertices()[v];
        if (vertex.alive) map[v] = target.add_vertex(transform.transform_point(vertex.position()));
    }

    // A mirroring placement turns the copies inside out unless every ring is reversed: corner
    // k of a reversed ring is corner (n - k) mod n of the source ring.
    const bool mirrored = transform.det3() < 0.0f;
    RingBatch batch;
    batch.target = &target;
    batch.source = &source;
    batch.reversed = mirrored;
    batch.ring_vertices.reserve(half_edge_records);
    batch.attributes.reserve(alive_faces);
    std::vector<std::uint32_t> ring, cleaned, kept_corners;
    std::vector<EdgeFlagTriple> side_flags;
    for (std::uint64_t f = 0; f < face_records; ++f) {
        const Face face = source.faces()[f];
        if (!face.alive) continue;
        source.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        bool readable = ring.size() >= 3;
        for (std::uint32_t& v : ring) {
            if (v >= vertex_records || map[v] == kNoId) {
                readable = false;
                break;
            }
            v = map[v];
        }
        if (!readable) continue;
        FaceAttributes attributes;
        attributes.material = face.material != 0 ? face.material
                                                 : (inherited_material >= 0 ? inherited_material : 0);
        // The bulk builder refuses a layer below -1 for the whole batch.
        attributes.layer = face.layer < kInvalidLayer ? 0 : face.layer;
        attributes.visible = face.visible;
        attributes.extras = face.extras;

        const std::size_t n = ring.size();
        if (mirrored) std::reverse(ring.begin() + 1, ring.end());
        bool repeated = false;
        for (std::size_t k = 0; k < n && !repeated; ++k) repeated = ring[k] == ring[(k + 1) % n];
        if (!repeated) {
            // A ring over fewer than three distinct vertices would make the builder refuse
            // the whole batch.
            if (fewer_than_three_distinct(ring)) continue;
            batch.ring_vertices.insert(batch.ring_vertices.end(), ring.begin(), ring.end());
            batch.offsets.push_back(static_cast<std::uint32_t>(batch.ring_vertices.size()));
            batch.attributes.push_back(attributes);
            batch.source_faces.push_back(static_cast<std::uint32_t>(f));
            const auto& hes = source.half_edges();
            const auto& edges = source.edges();
            std::uint32_t h = face.first_half_edge;
            side_flags.clear();
            for (std::size_t k = 0; k < n; ++k) {
                EdgeFlagTriple flags;
                const std::uint32_t e = h < hes.size() ? hes[h].edge : kNoId;
                if (e < edges.size()) flags = {edges[e].soft, edges[e].visible, edges[e].seam};
                side_flags.push_back(flags);
                h = h < hes.size() ? hes[h].next : kNoId;
            }
            // Side k of a reversed ring runs along source side n - 1 - k.
            if (mirrored) std::reverse(side_flags.begin(), side_flags.end());
            batch.edge_flags.insert(batch.edge_flags.end(), side_flags.begin(), side_flags.end());
            // Offsets are 32-bit: a batch never grows past a quarter of their range.
            if (batch.ring_vertices.size() >= (std::uint64_t(1) << 30)) batch.flush();
            continue;
        }

        // A repeated neighbouring corner: the faces before keep their order, the ring is
        // built without its repeats (a zero-length side would become a self-loop edge).
        batch.flush();
        cleaned.clear();
        kept_corners.clear();
        for (std::size_t k = 0; k < n; ++k) {
            if (ring[k] == ring[(k + 1) % n]) continue;
            cleaned.push_back(ring[k]);
            kept_corners.push_back(
                static_cast<std::uint32_t>(mirrored ? (n - k) % n : k));
        }
        if (cleaned.size() < 3 || fewer_than_three_distinct(cleaned)) continue;
        const std::vector<Uv> uvs = source_uvs(source, static_cast<std::uint32_t>(f));
        auto finish = [&](std::uint32_t made, std::vector<std::uint32_t> corners) {
            target.set_face_material(made, attributes.material);
            if (attributes.layer != kInvalidLayer) target.set_face_layer(made, attributes.layer);
            if (attributes.layer == kInvalidLayer) target.faces().write(made).layer = kInvalidLayer;
            target.set_face_extras(made, attributes.extras);
            if (!attributes.visible) target.hide_face(made);
            copy_corner_uvs(target, made, uvs, corners);
        };
        if (cleaned.size() == 3) {
            if (const auto made = target.add_triangle(cleaned[0], cleaned[1], cleaned[2]))
                finish(*made, kept_corners);
            continue;
        }
        add_ring_as_triangles_with_corners(
            target, cleaned,
            [&](std::uint32_t made, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
                finish(made, {kept_corners[a], kept_corners[b], kept_corners[c]});
            });
    }
    batch.flush();
    // Every face went in as an island of its own: the copies' shared sides are linked as a
    // load links them, one edge per side with its twin, so that an edit of the copy (an
    // erased edge, a triple-click, a cut) meets the geometry a reopened file would hold. The
    // copies own their vertices, so only the appended edges can pair.
    target.link_naked_edges_from(first_edge);
}

void append_subtree_meshes(Mesh& target, const SceneNode& node, const Mat4& parent,
                           std::int32_t inherited_material, const Document* document) {
    struct Frame {
        const SceneNode* node;
        Mat4 parent;
        std::int32_t material;
    };
    std::vector<Frame> stack{{&node, parent, inherited_material}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const Mat4 world = frame.parent * frame.node->transform;
        const std::int32_t material =
            frame.node->material >= 0 ? frame.node->material : frame.material;
        const Mesh& source = document ? document->node_mesh(frame.node) : frame.node->mesh;
        append_transformed_mesh(target, source, world, material);
        for (auto it = frame.node->children.rbegin(); it != frame.node->children.rend(); ++it)
            stack.push_back({it->get(), world, material});
    }
}

void ExplodeInstanceCommand::redo() {
    if (executed) {
        if (parent && parent->child_index(node) < parent->children.size())
            parent->detach_child(node, held);
        if (held && target) appended.replay(*target);
        return;
    }
    if (!parent || !target || !node) return;
    child_index = parent->child_index(node);
    if (child_index >= parent->children.size()) return;
    if (node->kind != SceneNode::Group && node->kind != SceneNode::ComponentInstance) return;
    appended.open(*target);
    const std::uint64_t before = target->count_alive_faces();
    const Mesh& source = document ? document->node_mesh(node) : node->mesh;
    append_transformed_mesh(*target, source, transform, node->material);
    for (const SceneNodePtr& child : node->children)
        append_subtree_meshes(*target, *child, transform, node->material, document);
    appended.close(*target);
    faces_added = static_cast<std::int32_t>(target->count_alive_faces() - before);
    parent->detach_child(node, held);
    executed = true;
}

void ExplodeInstanceCommand::undo() {
    if (!executed || !held || !parent || !target) return;
    appended.kill(*target);
    parent->insert_child_at(held, child_index);
}

std::unique_ptr<ExplodeInstanceCommand> make_explode_instance_command(SceneNode* parent,
                                                                      SceneNode* node, Mesh* target,
                                                                      const Mat4& transform,
                                                                      Document* document) {
    return std::make_unique<ExplodeInstanceCommand>(parent, node, target, transform, document);
}

void ExplodeAllInsideCommand::redo() {
    if (executed) {
        redo_children(children);
        return;
    }
    executed = true;
    if (!document) return;
    for (SceneNode* node : nodes) {
        if (!node || node == document->root()) continue;
        if (node->kind != SceneNode::Group && node->kind != SceneNode::ComponentInstance) continue;
        Mesh* destination = &document->mutable_node_mesh(node);
        std::vector<SceneNode*> snapshot;
        for (const SceneNodePtr& child : node->children) {
            if (child->kind == SceneNode::Group || child->kind == SceneNode::ComponentInstance)
                snapshot.push_back(child.get());
        }
        for (SceneNode* child : snapshot) {
            auto command = make_explode_instance_command(node, child, destination,
                                                         child->transform, document);
            command->redo();
            if (command->executed) children.push_back(std::move(command));
        }
    }
}

void ExplodeAllInsideCommand::undo() {
    undo_children(children);
}

}  // namespace zelkor
