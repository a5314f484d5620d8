/*
 * Spreads copies evenly along a line given by two clicks. The first click stores the start; the
 * second derives the step and places instances of a definition if one is set and there is a
 * document, or else copies of a mesh face. Edits go through the history when there is one and
 * straight to the document or mesh otherwise. What was made is kept for select_result until a
 * later click clears it.
 */
#include "tools/array_tool.h"

#include <algorithm>
#include <memory>

#include "core/commands/arrays.h"
#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {

void ArrayTool::on_click(ToolContext& context, const Vec3& point) {
    const Vec3 p = snap_cursor(context, point, true);
    if (!started) {
        start = p;
        started = true;
        made_nodes.clear();
        made_faces.clear();
        return;
    }
    // A run from 0 to 6 with 3 copies gives a step of 2; the direct paths below then place copies
    // at 2, 4 and 6, the last one at the click. The max avoids a division by zero.
    const Vec3 step = (p - start) * (1.0f / float(std::max(1, copies)));
    made_nodes.clear();
    made_faces.clear();
    if (!definition.empty() && context.document != nullptr) {
        Document& document = *context.document;
        SceneNode* parent = context.frame_node != nullptr ? context.frame_node : document.root();
        if (context.history != nullptr) {
            auto command = std::make_unique<ArrayInstancesCommand>(&document, parent, definition,
                                                                   copies, step, Mat4{});
            ArrayInstancesCommand* raw = command.get();
            context.history->execute(std::move(command));
            // Read after execute, so the history must still own the command here.
            made_nodes = raw->created;
        } else {
            for (std::int32_t i = 1; i <= copies; ++i) {
                if (SceneNode* node = document.create_instance(
                        parent, definition, "Array", Mat4::translation(step * float(i)), true))
                    made_nodes.push_back(node);
            }
        }
        started = false;
        return;
    }
    if (context.mesh == nullptr) return;
    Mesh& mesh = *context.mesh;
    const std::uint64_t faces_before = mesh.faces().size();
    // With no face chosen, the first live one is taken and stored, so later runs use it again.
    if (face == -1) {
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            if (mesh.faces()[f].alive) {
                face = std::int32_t(f);
                break;
            }
        }
        if (face == -1) return;
    }
    if (context.history != nullptr) {
        context.history->execute(std::make_unique<ArrayCommand>(&mesh, std::uint32_t(face), copies, step));
    } else {
        // The ring is a copy of the indices, so the vertices and faces added below do not change
        // it.
        const std::vector<std::uint32_t> ring = mesh.face_vertices(std::uint32_t(face));
        if (ring.size() < 3) {
            started = false;
            return;
        }
        std::vector<std::uint32_t> copy(ring.size());
        for (std::int32_t i = 1; i <= copies; ++i) {
            for (std::size_t k = 0; k < ring.size(); ++k) {
                copy[k] = mesh.add_vertex(mesh.vertices()[ring[k]].position() + step * float(i));
            }
            // Any ring of three or more corners becomes one face of the same shape.
            mesh.add_ngon(copy);
        }
    }
    // Counts on new faces being appended: those past the old size that are alive are the ones
    // made.
    for (std::uint64_t f = faces_before; f < mesh.faces().size(); ++f)
        if (mesh.faces()[f].alive) made_faces.push_back(static_cast<std::uint32_t>(f));
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, mesh);
    started = false;
}

// Meant for after the second click; the first click of a new run has already emptied both lists.
void ArrayTool::select_result(const ToolContext& context) {
    select_made(context, made_nodes, made_faces, {}, select);
}

std::string ArrayTool::prompt() const {
    if (started) {
        return "Click the end of the run \xe2\x80\x94 " + std::to_string(copies) +
               " copies space along it";
    }
    return "Click the start of the run \xe2\x80\x94 or type a count and press Enter";
}

}  // namespace zelkor
