// Intersect Faces with the model, with the open group's own faces or among the picked faces,
// and the Solid Tools split of a group against the model's own mesh into three pieces. The
// cuts are made on a copy first, so a selection that crosses nothing leaves the history as it
// was. Cost: the ring lists are linear in the faces of the meshes walked (each mesh once);
// the cut and the booleans are the kernel's.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/selection/edit_selection.h"
#include "app/selection/node_names.h"
#include "app/actions/intersect_polygons.h"
#include "app/app_state.h"
#include "app/commands/commands_internal.h"
#include "app/commands/edit_commands.h"
#include "app/commands/handler_groups.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "core/solid/boolean_operands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/repair_commands.h"
#include "core/commands/tree_edits.h"
#include "core/solid/csg.h"

namespace zelkor {

namespace {

using command_detail::finish_mesh_edit;
using command_detail::status_format;

// A transform that flattens space on some axis has no inverse: coordinates brought back
// through it would not be finite.
bool invertible(const Mat4& m) {
    // The determinant is the product of the axis scales, so the limit applies to the volume and
    // not to one axis. A scale of 0.001 on three axes gives 1e-9 and passes; 0.00001 on three axes
    // gives 1e-15 and is refused. The finite test comes first because an infinite determinant
    // would pass the size comparison.
    const float d = m.det3();
    return std::isfinite(d) && std::fabs(d) >= 1e-12f;
}

// Counts alive faces because the face array also keeps dead entries, so its size alone doesn't
// show whether there is geometry.
bool has_faces(const Mesh& m) {
    return m.count_alive_faces() > 0;
}

// One ring per alive face of MESH, in face id order, its points placed by M.
void append_face_rings(const Mesh& mesh, const Mat4& m, std::vector<std::vector<Vec3>>& rings) {
    // One buffer serves the whole walk; the loop relies on face_vertices_into replacing what the
    // previous face left in it.
    std::vector<std::uint32_t> ring;
    const auto& faces = mesh.faces();
    const auto& vertices = mesh.vertices();
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        // Dead faces keep their slot in the array, so the index stays a face id and must be tested
        // before its ring is read.
        if (!faces[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        std::vector<Vec3> points;
        points.reserve(ring.size());
        for (std::uint32_t v : ring) points.push_back(m.transform_point(vertices[v].position()));
        rings.push_back(std::move(points));
    }
}

// Gathers the polygons to cut with as point rings in the edited mesh's own frame, cuts the target
// faces of a copy with them, and swaps the copy in through the history only when something
// crossed. With the model chosen, rings of the other nodes and of the model's own mesh join those
// of the edited mesh.
void intersect_faces_with(bool with_model) {
    AppState& s = app();
    const char* label = with_model ? "Intersect With Model" : "Intersect With Context";
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = std::string(label) + ": select the faces to intersect first";
        return;
    }
    Mesh& edited = active_mesh(s);
    std::vector<std::vector<Vec3>> rings;
    // The edited mesh's rings go in with a default matrix, since its points are already in the
    // frame where the cut is made.
    append_face_rings(edited, Mat4{}, rings);
    std::uint64_t appended = 0;
    if (with_model) {
        // Takes model coordinates into the edited mesh's frame. It stays at its default when no
        // group is open, or when the open node's world transform can't be had.
        Mat4 m;
        if (s.open_node) {
            Mat4 open_world;
            if (s.document.node_world_transform(s.open_node, open_world)) {
                if (!invertible(open_world)) {
                    s.status_text = std::string(label) +
                                    ": the open group is scaled flat on an axis, so the model "
                                    "cannot be brought into "
                                    "its frame";
                    return;
                }
                // The inverse is needed because the rings come from model space. For a group moved
                // 5 along x, a model point at x = 7 must be cut with at x = 2.
                m = open_world.inverse();
            }
        }
        collect_node_face_polygons(s.document, *s.document.root(), s.open_node, m, rings, appended);
        // With a group open, the edited mesh is the group's, so the model's own faces are still
        // missing. With nothing open they went in as the edited mesh's rings, and adding them here
        // would double them.
        if (s.open_node) {
            const std::size_t before = rings.size();
            append_face_rings(*s.root_mesh, m, rings);
            appended += rings.size() - before;
        }
    }
    // The copy is cut with the face ids picked on the live mesh, so it has to be taken before
    // anything changes that mesh.
    Mesh work = edited;
    const IntersectResult r = work.intersect_faces_with_polygons(faces, rings);
    if (!r.ok) {
        s.status_text = std::string(label) + ": nothing crosses the selected faces";
        return;
    }
    {
        // The inner block closes the history group before the selection and the status line are
        // brought up to date.
        CommandGroupScope group(s.history, "Intersect Faces");
        run_command(std::make_unique<ReplaceMeshCommand>(&edited, std::move(work), nullptr));
    }
    select_after_edit(s);
    s.status_text = status_format("%s: %zu crossing(s), %zu face(s) split%s", label,
                                  static_cast<std::size_t>(r.crossings),
                                  static_cast<std::size_t>(r.faces_split),
                                  with_model && appended > 0 ? " (groups included)" : "");
    input_detail::refresh_inference();
    s.scene_dirty = true;
}

// Cuts the picked faces against each other on the live mesh. The crossing counts live in the
// command, so they are read from the pointer that run_command hands back, after a null test.
void intersect_with_selection() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.size() < 2) {
        s.status_text = "Intersect Faces: select at least 2 faces";
        return;
    }
    auto* c = static_cast<IntersectFacesCommand*>(
        run_command(std::make_unique<IntersectFacesCommand>(&active_mesh(s), std::move(faces))));
    if (!c || !c->result.ok) {
        s.status_text = "Intersect Faces: no crossing found";
        return;
    }
    s.status_text = status_format("Intersect Faces: %zu crossing(s), %zu face(s) split",
                                  static_cast<std::size_t>(c->result.crossings),
                                  static_cast<std::size_t>(c->result.faces_split));
    input_detail::refresh_inference();
    s.scene_dirty = true;
}

// Brings the first selected node's mesh into model space as N and takes the model's own mesh as R.
// The overlap goes to a new group, R minus N stays in the model and N minus R goes back to the
// node. With volumes of 8 and 8 that share 1, the pieces are 1, 7 and 7.
void solid_split() {
    AppState& s = app();
    SceneNode* node = s.node_selection.empty() ? nullptr : s.node_selection.front();
    if (!node) {
        s.status_text = "Solid Tools: select a group or component first";
        return;
    }
    Mat4 w;
    // Without a world transform, the node's own transform is used, as if it hung directly under
    // the root.
    if (!s.document.node_world_transform(node, w)) w = node->transform;
    if (!invertible(w)) {
        s.status_text =
            "Solid Tools: that node is scaled flat on an axis, so its pieces cannot be brought "
            "back into "
            "its frame";
        return;
    }
    Mesh& shown = s.document.mutable_node_mesh(node);
    Mesh n;
    std::vector<std::uint32_t> created;
    // Both operands must share one frame for the booleans, so the node's faces are merged into an
    // empty mesh through its world transform.
    n.merge_mesh(created, shown, w, false);
    if (!has_faces(n)) {
        s.status_text = "Solid Tools: that node has no geometry";
        return;
    }
    if (!has_faces(*s.root_mesh)) {
        s.status_text = "Solid Tools: the model has no geometry to split against";
        return;
    }
    const Mesh r = *s.root_mesh;
    // The booleans' own checks: an open solid has no inside, a self-crossing one no single one.
    const BooleanOperandCheck check = check_boolean_operands(r, n);
    if (!check.ok()) {
        s.status_text = boolean_refusal_line("Split", check, "the model",
                                             "\xc2\xab" + node_display_name(s.document, *node) + "\xc2\xbb");
        return;
    }
    // The overlap is computed first, since an empty one ends the command before the two
    // subtractions are made.
    Mesh i = csg_intersect(r, n);
    if (!has_faces(i)) {
        s.status_text = "Solid Tools: Split \xe2\x80\x94 the two solids do not overlap";
        return;
    }
    Mesh a = csg_subtract(r, n);
    const Mesh b = csg_subtract(n, r);
    // Pieces that came back open from two closed solids are not solids: none is kept.
    const std::uint64_t open_pieces = (boolean_naked_edges(i) != 0) + (boolean_naked_edges(a) != 0) +
                                      (boolean_naked_edges(b) != 0);
    // The sum counts open pieces, not edges: 3 naked edges in one piece and 5 in another give 2.
    if (open_pieces != 0) {
        s.status_text = "Split refused: " + std::to_string(open_pieces) +
                        " of the three pieces came back open from two closed solids, so none was kept; the model is as it was.";
        return;
    }
    Mesh q;
    // N minus R was computed in model space, while the node applies its transform again when
    // placed, so the inverse must be taken out of the points first.
    q.merge_mesh(created, b, w.inverse(), false);
    {
        CommandGroupScope group(s.history, "Split");
        run_command(std::make_unique<ReplaceMeshCommand>(s.root_mesh, std::move(a), nullptr));
        run_command(std::make_unique<ReplaceMeshCommand>(&shown, std::move(q), nullptr));
        // The group must exist before the third replacement, which writes the overlap into the new
        // node's mesh. It hangs under the root, and the overlap goes in without a change of frame.
        auto* g = static_cast<CreateGroupCommand*>(run_command(std::make_unique<CreateGroupCommand>(
            &s.document, s.document.root(), "Split Result", -1)));
        if (g && g->executed && g->created)
            run_command(
                std::make_unique<ReplaceMeshCommand>(&g->created->mesh, std::move(i), nullptr));
    }
    select_after_edit(s);
    input_detail::refresh_inference();
    s.scene_dirty = true;
    s.status_text = "Solid: Split applied \xe2\x80\x94 three pieces";
}

}  // namespace

void add_intersect_handlers(HandlerTable& table) {
    // Only the exact text "true" picks the model; other text, the empty string included, means the
    // edited mesh's own faces.
    table.emplace("do_intersect_faces_with",
                  [](gui::WindowId, const std::string& a) { intersect_faces_with(a == "true"); });
    table.emplace("do_intersect_with_selection",
                  [](gui::WindowId, const std::string&) { intersect_with_selection(); });
    table.emplace("do_solid_split", [](gui::WindowId, const std::string&) { solid_split(); });
}

}  // namespace zelkor
