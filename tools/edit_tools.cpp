/*
 * Turns single clicks into mesh edits that erase, paint or tag, and turns components that can
 * open. A click is resolved to an edge, curve, guide or face within the context's pick settings,
 * and the modifier keys choose between variants of the edit. Edits normally go through the command
 * history, and several paths apply them directly when there is none; painting does nothing without
 * a history. The context also carries data back: Alt stores the sampled material or tag there, and
 * later clicks apply it. Erasing geometry changes what can be snapped to, so the inference cache
 * is rebuilt afterwards.
 */
#include "tools/edit_tools.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/commands/annotation_commands.h"
#include "core/commands/curve_commands.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/history.h"
#include "core/commands/local_topology_commands.h"
#include "core/commands/node_properties.h"
#include "core/document/document.h"
#include "core/edit/edge_lookup.h"
#include "core/edit/local_topology.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

// Runs the command through the history, or applies it in place and drops it.
void run(ToolContext& context, std::unique_ptr<Command> command) {
    if (context.history != nullptr) {
        context.history->execute(std::move(command));
    } else {
        command->redo();
    }
}

// Dereferences the mesh unchecked; callers have already returned when it is null.
void rebuild(ToolContext& context) {
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, *context.mesh);
}

}  // namespace

// ------------------------------------------------------------------ Erase

void EraseTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Mesh& mesh = *context.mesh;
    const float r = context.pick_radius;
    // Ctrl or Alt changes edge flags and erases nothing. Ctrl makes the edge soft; Alt alone makes
    // it hard and shows it if hidden; both together make it soft and show it.
    if (context.ctrl || context.alt) {
        const std::uint32_t e = mesh.find_edge_at(point, r, context.cut_away());
        if (e == kNoId) {
            last_action = 0;
            return;
        }
        const bool soft = context.ctrl;
        // True only when the flag would change: a hard edge with Ctrl gives false != true, a soft
        // edge with Ctrl gives true != true, so nothing to do.
        const bool soften = (mesh.edges()[e].soft != 0) != soft;
        const bool show = context.alt && mesh.edges()[e].visible == 0;
        if (context.history != nullptr) {
            // Both flag changes form one undo step. An empty compound is dropped, so a click that
            // changes nothing adds no step to the history.
            auto compound = std::make_unique<CompoundCommand>("Eraser");
            if (soften) compound->add(std::make_unique<SetEdgeSoftCommand>(&mesh, e, soft));
            if (show) compound->add(std::make_unique<SetEdgeVisibleCommand>(&mesh, e, true));
            if (!compound->children.empty()) context.history->execute(std::move(compound));
        } else {
            mesh.set_edge_soft(e, soft ? 1 : 0);
            if (show) mesh.set_edge_visible(e, 1);
        }
        if (soften || show) last_action = 2;
        return;
    }
    // Reached only without Ctrl and Alt. It toggles, so a second Shift+click on a hidden edge
    // shows it again.
    if (context.shift) {
        const std::uint32_t e = mesh.find_edge_at(point, r, context.cut_away());
        if (e == kNoId) {
            last_action = 0;
            return;
        }
        const bool visible = mesh.edges()[e].visible != 0;
        run(context, std::make_unique<SetEdgeVisibleCommand>(&mesh, e, !visible));
        last_action = 2;
        return;
    }
    // Linework goes first because a point on an edge usually lies on a face too; the face is
    // erased only when no line is within reach.
    if (erase_linework(context, point)) return;
    const std::int32_t f = context.face_at(mesh, point);
    if (f < 0) {
        last_action = 0;
        return;
    }
    run(context, std::make_unique<EraseFaceCommand>(&mesh, std::uint32_t(f)));
    last_action = 1;
    rebuild(context);
}

// Tries drawn curves, then guides, then mesh edges. True means that the click is used up, even if
// the edge couldn't be removed, so on_click() doesn't go on to erase the face behind it.
bool EraseTool::erase_linework(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return false;
    Mesh& mesh = *context.mesh;
    const float r = context.pick_radius;
    std::uint64_t index = 0;
    if (mesh.nearest_curve(point, r, index, false, context.cut_away())) {
        run(context, std::make_unique<EraseCurveCommand>(&mesh, index));
        last_action = 0;
        return true;
    }
    if (mesh.nearest_guide(point, r, index)) {
        run(context, std::make_unique<EraseGuideCommand>(&mesh, index));
        last_action = 0;
        return true;
    }
    const std::uint32_t e = mesh.find_edge_at(point, r, context.cut_away());
    if (e == kNoId) return false;
    std::uint32_t a = kNoId;
    std::uint32_t b = kNoId;
    if (mesh.edge_endpoints(e, a, b)) {
        const auto curve =
            mesh.find_curve_with_segment(mesh.vertices()[a].position(), mesh.vertices()[b].position());
        // An edge that belongs to a bound curve stands for the whole curve, so all its edges go at
        // once. If the curve reports no edges, the single edge is handled below.
        if (curve && mesh.curves()[*curve].bound) {
            std::vector<std::uint32_t> edges = mesh.curve_edges(*curve);
            if (!edges.empty()) {
                auto compound = std::make_unique<CompoundCommand>("Erase");
                // The edge list is collected before this point, while the curve still exists.
                // Edges and curve share one compound, so a single undo brings both back.
                compound->add(std::make_unique<DeleteEdgesCommand>(&mesh, std::move(edges), false,
                                                                   "Delete Edges"));
                compound->add(std::make_unique<EraseCurveCommand>(&mesh, *curve));
                run(context, std::move(compound));
                last_action = 2;
                rebuild(context);
                return true;
            }
        }
    }
    bool done = false;
    // Dissolving is the first choice; the other ways of removing the edge follow only while `done`
    // is false. Checking beforehand keeps a refused dissolve out of the history.
    if (mesh.check_dissolve_edge(e, 1e-4f) == DissolveFailure::kOk) {
        if (context.history != nullptr) {
            auto command = std::make_unique<DissolveEdgeCommand>(&mesh, e, 1e-4f);
            DissolveEdgeCommand* raw = command.get();
            context.history->execute(std::move(command));
            done = raw->result.kind == DissolveFailure::kOk;
        } else {
            done = dissolve_edge(mesh, e, 1e-4f).kind == DissolveFailure::kOk;
        }
    }
    if (!done && edge_lies_in_flat_region(mesh, e)) {
        auto command = std::make_unique<HealCoplanarEdgeCommand>(&mesh, e);
        HealCoplanarEdgeCommand* raw = command.get();
        run(context, std::move(command));
        done = raw->changed;
    }
    if (!done) {
        auto command = std::make_unique<EraseEdgeCommand>(&mesh, e);
        EraseEdgeCommand* raw = command.get();
        run(context, std::move(command));
        if (!raw->applied) {
            last_action = 0;
            return true;
        }
    }
    last_action = 2;
    rebuild(context);
    return true;
}

std::string EraseTool::prompt() const {
    // 1 is set after erasing a face and 2 after changing or removing an edge; other values give
    // the opening wording.
    if (last_action == 1 || last_action == 2) {
        return "Click the next edge or face to erase \xe2\x80\x94 Shift+click hides an edge \xc2\xb7 Ctrl+Z undoes";
    }
    return "Click an edge or face to erase it \xe2\x80\x94 Shift+click hides an edge \xc2\xb7 Ctrl+Z undoes";
}

// ------------------------------------------------------------------ Paint

void PaintTool::on_click(ToolContext& context, const Vec3& point) {
    // Cleared first, so a miss, a sample or a click that changes nothing reports 0 painted faces.
    painted_count = 0;
    if (context.mesh == nullptr) return;
    Mesh& mesh = *context.mesh;
    const std::int32_t f = context.face_at(mesh, point);
    if (f < 0 || std::uint64_t(f) >= mesh.faces().size()) return;
    // Sampling comes before the history check because it changes only the context, not the mesh.
    if (context.alt) {
        context.material = mesh.faces()[f].material;
        return;
    }
    if (context.history == nullptr) return;
    if (context.shift || context.ctrl) {
        const std::int32_t m = mesh.faces()[f].material;
        // The whole group shares the clicked face's material, so if that already is the current
        // one there is nothing to paint.
        if (m == context.material) return;
        std::vector<std::uint32_t> faces;
        if (context.shift) {
            // Shift takes every visible live face of this material in the mesh, joined or not;
            // Ctrl below takes only those connected to the clicked face.
            for (std::uint32_t g = 0; g < mesh.faces().size(); ++g) {
                if (mesh.faces()[g].alive && mesh.faces()[g].material == m && mesh.is_face_visible(g)) {
                    faces.push_back(g);
                }
            }
        } else {
            for (std::uint32_t g : mesh.faces_connected_where(
                     std::uint32_t(f), [&](std::uint32_t h) { return mesh.faces()[h].material == m; })) {
                // Visibility is tested after the walk and not in its condition, so hidden faces
                // are left unpainted without being a reason to stop the walk.
                if (mesh.is_face_visible(g)) faces.push_back(g);
            }
        }
        if (faces.empty()) return;
        // Read before the move below, which would leave the vector without its faces.
        painted_count = faces.size();
        context.history->execute(std::make_unique<PaintFacesCommand>(&mesh, std::move(faces), context.material));
        return;
    }
    // A plain click paints the surface the user sees as one: the face and the faces joined to
    // it across soft or seam edges (an opening cut leaves a wall as coplanar pieces joined so),
    // as the Select tool takes it; hidden pieces keep their material.
    std::vector<std::uint32_t> faces;
    for (std::uint32_t g : mesh.surface_faces(std::uint32_t(f), false, 0.999f)) {
        // The clicked face is kept without a visibility test, since it is the one the user pointed
        // at.
        if (g == std::uint32_t(f) || mesh.is_face_visible(g)) faces.push_back(g);
    }
    if (faces.size() <= 1) {
        context.history->execute(
            std::make_unique<PaintFaceCommand>(&mesh, std::uint32_t(f), context.material));
        painted_count = 1;
        return;
    }
    painted_count = faces.size();
    context.history->execute(
        std::make_unique<PaintFacesCommand>(&mesh, std::move(faces), context.material));
}

// ------------------------------------------------------------------ Tag

void TagTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Mesh& mesh = *context.mesh;
    const std::int32_t f = context.face_at(mesh, point);
    if (f < 0 || std::uint64_t(f) >= mesh.faces().size()) return;
    if (context.alt) {
        context.tag = mesh.faces()[f].layer;
        return;
    }
    const std::int32_t t = context.tag;
    // A negative tag is not applied, and a face that already has the tag is left alone, so no
    // empty step enters the history.
    if (t < 0 || mesh.faces()[f].layer == t) return;
    if (context.history != nullptr) {
        context.history->execute(
            std::make_unique<SetFacesLayerCommand>(&mesh, std::vector<std::uint32_t>{std::uint32_t(f)}, t));
    } else {
        mesh.set_face_layer(std::uint32_t(f), t);
    }
}

std::string TagTool::prompt() const {
    return "Click to tag a face \xc2\xb7 Alt samples the tag under the cursor";
}

// ------------------------------------------------------------------ Interact

std::string InteractTool::prompt() const {
    return "Click a component to work it \xe2\x80\x94 a door swings, a window opens";
}

// Turns the instance by its definition's angle, or back by the same angle when it is open. With 90
// degrees on axis 2, the first call turns it by about +1.571 radians around z and the next by
// -1.571. Returns false and changes nothing when the node isn't an instance, its definition isn't
// found or the angle is close to zero.
bool toggle_interact(Document& document, SceneNode* node, CommandHistory* history) {
    if (node == nullptr || node->kind != SceneNode::ComponentInstance || node->definition_id.empty()) {
        return false;
    }
    const ComponentDefinition* definition = document.find_definition(node->definition_id);
    if (definition == nullptr) return false;
    float a = definition->interact_angle;
    // The negated comparison also turns away a NaN angle.
    if (!(std::fabs(a) > 1e-4f)) return false;
    if (node->open) a = -a;
    // Both paths turn by the same angle; the node commands and the document take radians.
    const float radians = a * 3.1415927f / 180.0f;
    const std::int32_t axis = definition->interact_axis;
    // Axis 0 is x and 1 is y; any other value falls through to z.
    const Vec3 angles = axis == 0 ? Vec3{radians, 0, 0} : axis == 1 ? Vec3{0, radians, 0} : Vec3{0, 0, radians};
    bool ok = false;
    if (history != nullptr) {
        auto command = std::make_unique<NodeTransformCommand>(&document, node, 4, angles, 1.0f);
        NodeTransformCommand* raw = command.get();
        history->execute(std::move(command));
        ok = raw->executed;
    } else {
        ok = document.rotate_node(node, angles.x, angles.y, angles.z);
    }
    // Flips only after a turn that worked, because this flag picks the sign of the next one;
    // flipping it after a failure would turn the node the wrong way next time.
    if (ok) node->open = !node->open;
    return ok;
}

}  // namespace zelkor
