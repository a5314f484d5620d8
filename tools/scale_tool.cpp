/*
 * Scales a face's vertices, picked vertices and selected free curves evenly about a centre. The
 * first click sets the centre and the inference anchor; the second passes its distance from there
 * as the factor to apply_factor, which makes the change and ends the gesture. Curves go through a
 * matrix and vertices through a command or a direct write, both with the same centre and factor.
 */
#include "tools/scale_tool.h"

#include <cmath>
#include <memory>

#include "core/commands/history.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"
#include "tools/transform_ops.h"

namespace zelkor {

void ScaleTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    const Vec3 p = snap_cursor(context, point, true);
    if (!started) {
        picked_vertices.clear();
        // With a face set or curves selected there is already something to scale, so the cursor is
        // not searched.
        if (face == -1 && selected_free_curves(context).empty()) {
            std::vector<std::uint32_t> picked_faces;
            pick_under_cursor(context, point, picked_vertices, picked_faces);
        }
        centre = p;
        started = true;
        if (context.inference != nullptr) context.inference->anchor = centre;
        return;
    }
    // A second click 2 units from the centre doubles the size. If the factor is refused, the
    // gesture is dropped here, because apply_factor clears it only on success.
    if (!apply_factor(context, distance(centre, p))) {
        started = false;
        if (context.inference != nullptr) context.inference->anchor.reset();
    }
}

// Negative factors pass and mirror through the centre. The negated comparison refuses NaN along
// with factors near zero, which would collapse the shape to a point.
bool ScaleTool::apply_factor(ToolContext& context, float factor) {
    if (context.mesh == nullptr || !started || !(std::fabs(factor) > 1e-4f)) return false;
    Mesh& mesh = *context.mesh;
    std::vector<std::uint32_t> verts;
    // A face index that is out of range or no longer alive falls back to the picked vertices.
    if (face >= 0 && std::uint64_t(face) < mesh.faces().size() && mesh.faces()[face].alive) {
        verts = mesh.face_vertices(std::uint32_t(face));
    } else {
        verts = picked_vertices;
    }
    const std::vector<std::uint64_t> curves = selected_free_curves(context);
    if (verts.empty() && curves.empty()) return false;
    std::unique_ptr<CommandGroupScope> group;
    if (!verts.empty() && !curves.empty() && context.history != nullptr) {
        group = std::make_unique<CommandGroupScope>(*context.history, "Scale");
    }
    if (!curves.empty()) {
        // Read from right to left: move the centre to the origin, scale, move back. With centre
        // (1,0,0) and factor 3, (2,0,0) goes to (4,0,0), as the vertex formula below also gives.
        const Mat4 m = Mat4::translation(centre) * Mat4::scale({factor, factor, factor}) *
                       Mat4::translation(-centre);
        transform_selected_curves(context, m, false, "Scale");
    }
    if (!verts.empty()) {
        if (context.history != nullptr) {
            context.history->execute(std::make_unique<ScaleVerticesCommand>(&mesh, verts, centre, factor));
        } else {
            mesh.touch(kDirtyVertices | kDirtyFaces);
            for (std::uint32_t v : verts) {
                if (v >= mesh.vertices().size() || !mesh.vertices()[v].alive) continue;
                Vertex& record = mesh.vertices().write(v);
                record.set_position(centre + (record.position() - centre) * factor);
            }
            // Neighbouring faces share the moved vertices and can tilt, so the normals of all live
            // faces are recomputed.
            for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
                if (mesh.faces()[f].alive) mesh.update_face_normal(f);
            }
        }
    }
    if (context.inference != nullptr) {
        rebuild_inference_with_index(*context.inference, mesh);
        context.inference->anchor.reset();
    }
    started = false;
    return true;
}

std::string ScaleTool::prompt() const {
    if (started) {
        return "Click at the factor's distance from that center \xe2\x80\x94 or type a factor and press Enter";
    }
    return "Click the center to scale about";
}

}  // namespace zelkor
