/*
 * Turns nodes, vertices and free curves about an axis through a centre, or leaves turned copies of
 * them. The clicks fill in the centre, then the start ray, then the angle; typed and repeated
 * angles skip the ray, and all of these end in apply_rotation, which works from the shared centre
 * and axis. It handles curves first, then nodes, and otherwise faces or vertices. A copy also
 * stores its angle, axis and pivot, from which make_polar_array later builds the further copies.
 * The preview and the rotation frame read the same gesture state without changing it.
 */
#include "tools/rotate_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"
#include "tools/transform_ops.h"

namespace zelkor {

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

}  // namespace

// Needs a unit n: with a length of 2 it would subtract four times the part along n.
Vec3 across_axis(Vec3 v, Vec3 n) {
    return v - n * dot(v, n);
}

// The lengths of r and w scale both atan2 arguments alike, so neither needs normalising. With n =
// (0,0,1), r = (1,0,0) and w = (0,2,0) the arguments are 2 and 0, giving +pi/2; swapping r and w
// gives -pi/2.
float signed_angle_about(Vec3 n, Vec3 r, Vec3 w) {
    const Vec3 rp = across_axis(r, n);
    const Vec3 wp = across_axis(w, n);
    if (length_squared(rp) < 1e-8f || length_squared(wp) < 1e-8f) return 0.0f;
    return std::atan2(dot(cross(rp, wp), n), dot(rp, wp));
}

// Hands over the selection together with the vertices picked at the first click. on_click empties
// the picked lists when something is selected, so an earlier pick does not turn along with a new
// selection.
std::vector<std::uint32_t> RotateTool::vertices_to_rotate(const Mesh& mesh) const {
    return transform_vertices(mesh, sel_vertices, sel_faces, picked_vertices);
}

// start_ray is stored relative to the centre, so the point is made relative too. The axis is
// normalised here because the public field may hold any length.
float RotateTool::angle_to(Vec3 point) const {
    return signed_angle_about(normalize(axis), start_ray, point - centre);
}

bool RotateTool::copy_faces_rotated(ToolContext& context, Vec3 about, float angle) {
    return copy_faces_with_transform(context, face_source(),
                                     rotation_about_axis(centre, about, angle), &made_faces);
}

void RotateTool::select_result(const ToolContext& context) {
    select_made(context, made_nodes, made_faces, made_curves, select);
}

// Snapping data is rebuilt because the geometry has moved. Centre, axis and the made lists stay,
// since select_result and later repeats still read them.
void RotateTool::end_gesture(ToolContext& context) {
    if (context.inference != nullptr && context.mesh != nullptr) {
        rebuild_inference_with_index(*context.inference, *context.mesh);
    }
    started = false;
    has_ray = false;
}

void RotateTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    const Vec3 p = snap_cursor(context, point, true);
    if (!started) {
        // Picking happens only when nothing is selected, and uses the raw point, while the gesture
        // itself works with the snapped one.
        if (sel_vertices.empty() && sel_faces.empty() && context.first_selected_node == nullptr &&
            selected_free_curves(context).empty()) {
            pick_under_cursor(context, point, picked_vertices, picked_faces);
        } else {
            picked_vertices.clear();
            picked_faces.clear();
        }
        centre = p;
        started = true;
        locked_skipped = false;
        made_nodes.clear();
        made_faces.clear();
        made_curves.clear();
        if (!axis_locked) axis = drawing_plane_from_context(context).normal;
        return;
    }
    if (!has_ray) {
        const Vec3 v = p - centre;
        // A click straight along the axis gives no direction to measure from, so the tool keeps
        // waiting for a usable start point.
        if (length_squared(across_axis(v, normalize(axis))) < 1e-8f) return;
        start_ray = v;
        has_ray = true;
        return;
    }
    const float a = angle_to(p);
    // An end click back on the start ray is ignored and the gesture stays open for another one.
    if (std::fabs(a) < 1e-5f) return;
    apply_rotation(context, a);
}

// Returns false only when there are no nodes to turn, which leaves the vertices to apply_rotation.
// It returns true even if every node was locked; locked_skipped then carries that to the prompt.
bool RotateTool::rotate_selection(ToolContext& context, float angle) {
    const std::vector<SceneNode*> nodes = selected_transform_nodes(context, !sel_vertices.empty());
    if (nodes.empty()) return false;
    std::vector<std::uint32_t> verts;
    if (!context.selected_nodes.empty() && context.mesh != nullptr) verts = vertices_to_rotate(*context.mesh);
    std::unique_ptr<CommandGroupScope> group;
    // One node plus a set of vertices makes two commands and gets a group; a lone command needs
    // none.
    if (context.history != nullptr && nodes.size() + (verts.empty() ? 0 : 1) > 1) {
        group = std::make_unique<CommandGroupScope>(*context.history, "Rotate");
    }
    const Mat4 r = rotation_about_axis(centre, axis, angle);
    for (SceneNode* node : nodes) {
        if (node->locked) {
            locked_skipped = true;
            continue;
        }
        // Multiplying on the left applies the turn after the node's own transform, so the node
        // swings about centre and not about its own origin.
        const Mat4 turned = r * node->transform;
        if (context.history != nullptr) {
            context.history->execute(std::make_unique<SetNodeTransformCommand>(context.document, node, turned));
        } else if (context.document != nullptr) {
            context.document->set_node_transform(node, turned);
        }
    }
    if (!verts.empty()) {
        if (context.history != nullptr) {
            context.history->execute(
                std::make_unique<RotateVerticesCommand>(context.mesh, verts, centre, axis, angle));
        } else {
            context.mesh->rotate_vertices(verts, centre, axis, angle);
        }
    }
    return true;
}

// Needs a mesh in the context: the vertex path dereferences it unchecked, and the callers here
// test it first.
void RotateTool::apply_rotation(ToolContext& context, float angle) {
    const Mat4 r = rotation_about_axis(centre, axis, angle);
    last_plain = !context.ctrl;
    last_pivot = centre;
    last_axis = axis;
    const std::vector<std::uint64_t> curves = selected_free_curves(context);
    made_nodes.clear();
    made_faces.clear();
    made_curves.clear();
    // This scope lives until the function returns, so the node, face or vertex commands that
    // follow join the curves in one group.
    std::unique_ptr<CommandGroupScope> group;
    if (!curves.empty()) {
        if (context.history != nullptr) {
            group = std::make_unique<CommandGroupScope>(*context.history, context.ctrl ? "Copy" : "Rotate");
        }
        transform_selected_curves(context, r, context.ctrl, "Rotate",
                                  context.ctrl ? &made_curves : nullptr);
    }
    if (!context.ctrl && rotate_selection(context, angle)) {
        end_gesture(context);
        return;
    }
    repeatable = false;
    const std::vector<SceneNode*> nodes = selected_transform_nodes(context, !sel_vertices.empty());
    // Keeps the angle, axis and pivot by value, because the next gesture overwrites centre and
    // axis while a polar array must still repeat this copy.
    auto record_copy = [&] {
        repeatable = true;
        copy_angle = angle;
        copy_axis = axis;
        copy_pivot = centre;
    };
    if (context.ctrl && !nodes.empty()) {
        const bool faces_too = !context.selected_nodes.empty() && !face_source().empty();
        std::unique_ptr<CommandGroupScope> copy_group;
        if (context.history != nullptr && (nodes.size() >= 2 || faces_too)) {
            copy_group = std::make_unique<CommandGroupScope>(*context.history, "Copy");
        }
        bool recorded = false;
        for (SceneNode* node : nodes) {
            if (node->locked) {
                locked_skipped = true;
                continue;
            }
            SceneNode* copy = duplicate_node_with_transform(context, node, r);
            if (copy == nullptr) continue;
            made_nodes.push_back(copy);
            // Remembers the first node actually copied in this pass: if the first of three is
            // locked, the second becomes the source. It is the original node, not its copy.
            if (copy_node == nullptr || !recorded) copy_node = node;
            recorded = true;
            record_copy();
        }
        if (faces_too) copy_faces_rotated(context, axis, angle);
    } else {
        const std::vector<std::uint32_t> verts = vertices_to_rotate(*context.mesh);
        if (context.ctrl && copy_faces_rotated(context, axis, angle)) {
            // A null copy_node tells make_polar_array that faces were copied, not a node.
            copy_node = nullptr;
            record_copy();
        } else if (curves.empty() || !verts.empty()) {
            if (context.history != nullptr) {
                context.history->execute(
                    std::make_unique<RotateVerticesCommand>(context.mesh, verts, centre, axis, angle));
            } else {
                context.mesh->rotate_vertices(verts, centre, axis, angle);
            }
        }
    }
    end_gesture(context);
}

// Needs only the centre click, not the start ray. The axis may have any length above the threshold
// and is stored as a unit vector; 90 degrees becomes about 1.5708 radians.
bool RotateTool::apply_typed_angle(ToolContext& context, float degrees, Vec3 about) {
    if (context.mesh == nullptr || !started || length(about) < 1e-8f) return false;
    if (selected_transform_nodes(context, !sel_vertices.empty()).empty() &&
        vertices_to_rotate(*context.mesh).empty() && selected_free_curves(context).empty()) {
        return false;
    }
    axis = about * (1.0f / length(about));
    apply_rotation(context, degrees * kDegreesToRadians);
    return true;
}

// Turns the current selection from where it now stands about the last pivot and axis; the earlier
// turn is not undone here. Refused after a copy, since last_plain is then false.
bool RotateTool::reapply_last(ToolContext& context, float degrees) {
    if (!last_plain || context.mesh == nullptr) return false;
    centre = last_pivot;
    axis = last_axis;
    started = true;
    has_ray = false;
    apply_rotation(context, degrees * kDegreesToRadians);
    return true;
}

// The first copy already exists, so counting starts at 2: a 30 degree copy with count 4 adds turns
// of 60, 90 and 120 degrees. Each is computed from the source, so rounding does not build up from
// copy to copy.
bool RotateTool::make_polar_array(ToolContext& context, std::int32_t count) {
    if (!repeatable || count <= 1 || context.mesh == nullptr || context.history == nullptr) {
        return false;
    }
    bool made = false;
    for (std::int32_t i = 2; i <= count; ++i) {
        const Mat4 r = rotation_about_axis(copy_pivot, copy_axis, float(i) * copy_angle);
        // The source node may have left the document since the copy, so its membership is checked
        // before the pointer is used.
        if (copy_node == nullptr || context.document == nullptr ||
            !context.document->contains_node(copy_node)) {
            // The call stands before "|| made" so that it runs on every pass, even after an
            // earlier one succeeded.
            made = copy_faces_with_transform(context, face_source(), r, &made_faces) || made;
        } else if (SceneNode* copy = duplicate_node_with_transform(context, copy_node, r)) {
            made_nodes.push_back(copy);
            made = true;
        }
    }
    if (made && context.inference != nullptr) {
        rebuild_inference_with_index(*context.inference, *context.mesh);
    }
    repeatable = false;
    return made;
}

// True means the pivot and axis are valid; start and angle count only when has_start is set.
bool RotateTool::rotation_frame(Vec3 cursor, RotationFrame& out) const {
    if (!started) return false;
    out = RotationFrame{};
    out.pivot = centre;
    out.axis = length_squared(axis) > 1e-12f ? normalize(axis) : Vec3{0, 0, 1};
    if (!has_ray) return true;
    const Vec3 s = across_axis(start_ray, out.axis);
    if (length_squared(s) < 1e-12f) return true;
    out.start = normalize(s);
    out.has_start = true;
    out.angle = angle_to(cursor);
    return true;
}

std::string RotateTool::prompt() const {
    // Shown only between gestures; the next centre click clears the flag.
    if (locked_skipped && !started) {
        return "Not turned \xe2\x80\x94 that group is locked \xc2\xb7 unlock it first (right-click > Unlock)";
    }
    if (!started) return "Click the center to turn about";
    if (!has_ray) return "Click where the turn starts from";
    return "Click where the turn ends \xe2\x80\x94 or type an angle and press Enter";
}

ToolPreview RotateTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!started) return out;
    const Vec3 n = normalize(axis);
    out.add_marker(centre, 2);
    if (!has_ray) {
        out.segments.push_back({centre, cursor});
        out.add_marker(cursor, 0);
        return out;
    }
    const Vec3 r = across_axis(start_ray, n);
    const float l = length(r);
    if (!(l > 1e-6f)) {
        out.set_failed("Rotate: reference direction lies along the axis");
        return out;
    }
    const Vec3 u = r * (1.0f / l);
    // u and w are perpendicular vectors in the rotation plane, w a quarter turn counter-clockwise
    // from u, so cos and sin of t trace the arc from the start ray.
    const Vec3 w = cross(n, u);
    out.segments.push_back({centre, centre + r});
    out.add_marker(centre + r, 0);
    const float a = angle_to(cursor);
    if (std::fabs(a) < 1e-5f) return out;
    // 48 steps for a full turn, so a quarter turn gets about 12, and never fewer than two.
    const int k = std::max(2, int(std::ceil(std::fabs(a) / 6.2831855f * 48.0f)));
    std::vector<Vec3> arc;
    for (int i = 0; i <= k; ++i) {
        const float t = float(i) / float(k) * a;
        arc.push_back(centre + u * (l * std::cos(t)) + w * (l * std::sin(t)));
    }
    out.add_polyline(arc, false);
    out.segments.push_back({centre, arc.back()});
    out.add_marker(arc.back(), 0);
    return out;
}

}  // namespace zelkor
