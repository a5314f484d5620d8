/*
 * Finds free names, remakes the ring a tool has just placed, meets a cursor ray with a face's
 * plane and builds labelled thicken commands. amend_last_circle and amend_last_polygon share
 * amend_last_ring, which undoes the ring's command, lets the tool draw again and moves
 * s.ring_commit_stamp when that succeeds. The other functions work from their arguments alone and
 * leave the application state as it is.
 */
#include "app/actions/interactive_ops.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/document/autosave.h"
#include "app/document/run_command.h"
#include "app/services/shell_state.h"
#include "tools/ring_tools.h"

namespace zelkor {

std::string next_free_tag_name(const Document& document) {
    const auto taken = [&](const std::string& name) {
        return std::any_of(document.tags.begin(), document.tags.end(), [&](const Tag& t) { return t.name == name; });
    };
    if (!taken("Tag")) return "Tag";
    // Ends because the tags are finite in number. With "Tag", "Tag1" and "Tag3" taken, the result
    // is "Tag2", so gaps are filled first.
    for (std::uint64_t n = 1;; ++n)
        if (std::string name = "Tag" + std::to_string(n); !taken(name)) return name;
}

FreeGroupName next_free_group_name(const Document& document) {
    for (std::uint64_t n = 1;; ++n)
        if (std::string name = "Group " + std::to_string(n); !document.find_node_by_name(name))
            return {std::move(name), n};
}

namespace {

bool amend_last_ring(AppState& s, RingTool& tool, float radius, std::int32_t sides) {
    // The stamp comparison proves that the history still stands where the ring left it; without it
    // the undo below could take back some other edit.
    if (!tool.has_last || s.history.index() == 0 || s.history.stamp() != s.ring_commit_stamp) return false;
    // The Undo command's steps: one step back, its label on the status line.
    s.history.undo();
    s.status_text = "Undo: " + s.history.last_label();
    // Fetched after the undo, so that the tool's context is filled from the state the ring will be
    // redrawn into.
    Mesh& mesh = active_mesh(s);
    ToolContext& context = s.tool_context;
    context.mesh = &mesh;
    context.history = &s.history;
    context.inference = &s.inference;
    context.document = &s.document;
    const bool remade = tool.redraw_last(context, radius, sides);
    // A remade ring rebuilt the inference cache from the active mesh already; after a
    // refusal the undone mesh still needs it.
    if (!remade) rebuild_inference_with_index(s.inference, mesh);
    mark_document_modified(s);
    request_repaint(s);
    // Moving the stamp on lets a further typed value amend the remade ring in turn.
    if (remade) s.ring_commit_stamp = s.history.stamp();
    return remade;
}

}  // namespace

bool amend_last_circle(AppState& s, CircleTool& tool, float radius, std::int32_t sides) {
    return amend_last_ring(s, tool, radius, sides);
}

bool amend_last_polygon(AppState& s, PolygonTool& tool, float radius, std::int32_t sides) {
    return amend_last_ring(s, tool, radius, sides);
}

bool cursor_point_on_face_plane(const Mesh& mesh, std::uint32_t face, Vec3 origin, Vec3 direction, Vec3& out) {
    if (face >= mesh.faces().size()) return false;
    const Face& f = mesh.faces()[face];
    if (!f.alive || dot(f.normal, f.normal) < 1e-12f) return false;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    if (ring.empty()) return false;
    const Vec3 p = mesh.vertices()[ring.front()].position();
    const float denom = dot(direction, f.normal);
    if (std::fabs(denom) < 1e-6f) return false;
    // The normal's length cancels in this quotient, so it need not be a unit vector. From (0,0,10)
    // along (0,0,-1) to the plane z = 0, t = -10 / -1 = 10.
    const float t = dot(p - origin, f.normal) / denom;
    // The negated test refuses a NaN as well as a plane at or behind the origin.
    if (!(t > 0.0f)) return false;
    out = origin + direction * t;
    return true;
}

std::unique_ptr<ThickenFacesCommand> make_thicken_command(Mesh* mesh,
                                                          const std::vector<std::uint32_t>& faces,
                                                          const ThickenOptions& options,
                                                          std::string label) {
    auto command = std::make_unique<ThickenFacesCommand>(mesh, faces, options);
    command->text = std::move(label);
    return command;
}

}  // namespace zelkor
