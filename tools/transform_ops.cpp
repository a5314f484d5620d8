/*
 * Turns a selection or a cursor position into plain lists of nodes, curve ids, vertices and faces,
 * then wraps the edit of those lists in command objects. Where a result is needed after a command
 * has moved into the history, the code keeps a raw pointer to it and reads the result right after
 * execute. Curve edits also run without a history, while face and node copies refuse to. Nothing
 * is kept between calls: results are returned or appended to the caller's list, and select_made
 * can filter them and pass them on as the new selection.
 */
#include "tools/transform_ops.h"

#include <memory>
#include <unordered_set>
#include <utility>

#include "core/commands/curve_commands.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/repair_commands.h"
#include "core/commands/tree_edits.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// A merge that owns the scratch mesh it copies from, so the source outlives every redo
// the history may run.
class ScratchMergeCommand : public MergeMeshCommand {
  public:
    // The base is built before the member, so scratch.get() is read while the argument still holds
    // the mesh. The move then changes the owner but not the address, which keeps the base's
    // pointer valid.
    ScratchMergeCommand(Mesh* target, std::unique_ptr<Mesh> scratch, const Mat4& transform)
        : MergeMeshCommand(target, scratch.get(), transform), owned(std::move(scratch)) {}
    std::unique_ptr<Mesh> owned;
};

}  // namespace

std::vector<SceneNode*> selected_transform_nodes(const ToolContext& context,
                                                 bool vertices_selected) {
    std::vector<SceneNode*> nodes;
    if (context.document == nullptr) return nodes;
    std::unordered_set<const SceneNode*> seen;
    for (SceneNode* node : context.selected_nodes) {
        if (node != nullptr && seen.insert(node).second) nodes.push_back(node);
    }
    // The fallback also applies when the list held only nulls. With vertices selected the result
    // stays empty, so a whole node is not picked up beside them.
    if (nodes.empty() && context.first_selected_node != nullptr && !vertices_selected) {
        nodes.push_back(context.first_selected_node);
    }
    return nodes;
}

std::vector<std::uint64_t> selected_free_curves(const ToolContext& context) {
    std::vector<std::uint64_t> ids;
    if (context.mesh == nullptr) return ids;
    const std::vector<Curve>& curves = context.mesh->curves();
    std::unordered_set<std::uint64_t> seen;
    for (std::uint64_t id : context.selected_curves) {
        // Ids index the curve array directly, so the range test has to come before the two flag
        // reads.
        if (id >= curves.size() || !curves[id].alive || curves[id].bound) continue;
        if (seen.insert(id).second) ids.push_back(id);
    }
    return ids;
}

void pick_under_cursor(const ToolContext& context, Vec3 point,
                       std::vector<std::uint32_t>& vertices, std::vector<std::uint32_t>& faces) {
    vertices.clear();
    faces.clear();
    if (context.mesh == nullptr) return;
    const Mesh& mesh = *context.mesh;
    float r = context.pick_radius;
    const bool over_face = context.has_hover && context.hover_face != -1;
    // Over a face the reach of vertices and edges shrinks so that more of the face itself stays
    // pickable: with a pick radius of 1.0 a vertex is taken within 0.21 and an edge within 0.35,
    // against 0.6 and 1.0 elsewhere.
    if (over_face) r = 0.35f * context.pick_radius;

    const std::uint32_t vertex = mesh.nearest_vertex(point, 0.6f * r, context.cut_away());
    if (vertex != kNoId) {
        vertices.push_back(vertex);
        return;
    }
    const std::uint32_t edge = mesh.find_edge_at(point, r, context.cut_away());
    if (edge != kNoId && edge < mesh.edges().size() &&
        !(over_face && mesh.edges()[edge].soft)) {
        // The edge's ends are the vertex of its half-edge and the vertex of the next one in the
        // loop. The face list stays empty, so callers can tell an edge pick from a face pick.
        const std::uint32_t he = mesh.edges()[edge].half_edge;
        if (he >= mesh.half_edges().size()) return;
        vertices.push_back(mesh.half_edges()[he].vertex);
        const std::uint32_t next = mesh.half_edges()[he].next;
        if (next < mesh.half_edges().size()) vertices.push_back(mesh.half_edges()[next].vertex);
        return;
    }
    const std::int32_t face = context.face_at(mesh, point);
    if (face < 0) return;
    const std::uint32_t f = std::uint32_t(face);
    if (f >= mesh.faces().size() || !mesh.faces()[f].alive) return;
    // Without hover information face_at only offers the face with the nearest centre, which may
    // lie well away from the point, so the point must also be inside it. A hovered face skips this
    // test.
    if (!context.has_hover && !mesh.face_contains_point(f, point, 1e-4f)) return;
    vertices = mesh.face_vertices(f);
    faces.push_back(f);
}

bool transform_selected_curves(ToolContext& context, const Mat4& transform, bool copy,
                               const std::string& label, std::vector<std::uint64_t>* made) {
    std::vector<std::uint64_t> curves = selected_free_curves(context);
    if (curves.empty() || context.mesh == nullptr) return false;
    if (copy) {
        auto command = std::make_unique<CopyCurvesCommand>(context.mesh, std::move(curves), transform);
        // The copied ids are known only once the command has run, and the unique_ptr is empty
        // after the move, hence the raw pointer. Without a history the command lives until this
        // function returns, long enough to read them.
        CopyCurvesCommand* raw = command.get();
        if (context.history != nullptr) {
            context.history->execute(std::move(command));
        } else {
            raw->redo();
        }
        if (made != nullptr) made->insert(made->end(), raw->copies.begin(), raw->copies.end());
        return !raw->copies.empty();
    }
    auto command = std::make_unique<TransformCurvesCommand>(context.mesh, std::move(curves),
                                                            transform, std::string(label));
    if (context.history != nullptr) {
        context.history->execute(std::move(command));
    } else {
        command->redo();
    }
    return true;
}

bool copy_faces_with_transform(ToolContext& context, const std::vector<std::uint32_t>& faces,
                               const Mat4& transform, std::vector<std::uint32_t>* made) {
    if (context.mesh == nullptr || context.history == nullptr || faces.empty()) return false;
    auto scratch = std::make_unique<Mesh>();
    // The faces are first duplicated into a separate mesh, so the merge reads from a source that
    // does not change while the target grows.
    context.mesh->duplicate_faces(faces, *scratch);
    if (scratch->count_alive_faces() == 0) return false;
    auto command = std::make_unique<ScratchMergeCommand>(context.mesh, std::move(scratch), transform);
    command->keep_ngons = true;
    command->redo();
    if (command->new_faces.empty()) return false;
    // The new ids are taken out while the command is still owned here, since the next statement
    // moves it into the history.
    if (made != nullptr) made->insert(made->end(), command->new_faces.begin(), command->new_faces.end());
    context.history->execute(std::move(command));
    return true;
}

std::vector<std::uint32_t> transform_vertices(const Mesh& mesh,
                                              const std::vector<std::uint32_t>& vertices,
                                              const std::vector<std::uint32_t>& faces,
                                              const std::vector<std::uint32_t>& picked) {
    if (!vertices.empty()) return vertices;
    if (faces.empty()) return picked;
    std::vector<std::uint32_t> out;
    // One byte per mesh vertex makes the repeat test a plain array read; an index beyond the array
    // goes to the hash set instead of writing out of bounds.
    std::vector<std::uint8_t> seen(mesh.vertices().size(), 0);
    std::unordered_set<std::uint32_t> seen_outside;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            // std::exchange returns the old mark while setting it, so only the first visit counts
            // as fresh. Rings 4 5 6 7 and 6 7 8 9 give 4 5 6 7 8 9.
            const bool fresh = v < seen.size() ? !std::exchange(seen[v], 1)
                                               : seen_outside.insert(v).second;
            if (fresh) out.push_back(v);
        }
    }
    return out;
}

SceneNode* duplicate_node_with_transform(ToolContext& context, SceneNode* node,
                                         const Mat4& transform) {
    if (context.document == nullptr || context.history == nullptr || node == nullptr) return nullptr;
    CommandGroupScope group(*context.history, "Copy");
    auto duplicate = std::make_unique<DuplicateNodeCommand>(context.document, node, true);
    DuplicateNodeCommand* raw = duplicate.get();
    context.history->execute(std::move(duplicate));
    SceneNode* copy = raw->copy;
    if (copy == nullptr) return nullptr;
    // The transform is multiplied on the left, so it acts after the node's own transform, in the
    // space that one maps into. The original's transform is read and left as it is.
    context.history->execute(
        std::make_unique<SetNodeTransformCommand>(context.document, copy, transform * node->transform));
    return copy;
}

bool select_made(const ToolContext& context, const std::vector<SceneNode*>& nodes,
                 const std::vector<std::uint32_t>& faces, const std::vector<std::uint64_t>& curves,
                 const SelectMadeCallback& select) {
    if (nodes.empty() && faces.empty() && curves.empty()) return false;
    std::vector<SceneNode*> kept_nodes;
    // Without a document there is nothing to check against and the nodes pass unfiltered, whereas
    // without a mesh every face is dropped. Curve ids are handed on unchecked. The result is true
    // even when the filters leave nothing or no callback is set.
    for (SceneNode* node : nodes)
        if (context.document == nullptr || context.document->contains_node(node))
            kept_nodes.push_back(node);
    std::vector<std::uint32_t> kept_faces;
    for (std::uint32_t f : faces)
        if (context.mesh != nullptr && context.mesh->face_alive(f)) kept_faces.push_back(f);
    if (select) select(kept_nodes, kept_faces, curves);
    return true;
}

}  // namespace zelkor
