/*
 * Mirrors mesh vertices or the held selection across a plane found from the click. on_click snaps
 * the point and passes it to the handler of the current mode. The axis and face-plane handlers
 * store the plane in mirror_point and mirror_normal and then call run_mirror, which reads those
 * members, so they must be set first. The object mirror works in world coordinates with its own
 * command and leaves its results in tamix_results. Point picks are kept in selection_state, which
 * finish completes. Edits go through the history when there is one and are applied directly
 * otherwise.
 */
#include "tools/mirror_tool.h"

#include <cmath>
#include <memory>

#include "core/commands/history.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {

namespace {

// Axes are numbered from 1 elsewhere in the tool, with 0 for none, so lookups here subtract 1.
const Vec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// 1 X, 2 Y, 3 Z: the largest absolute component, X on ties with Y or Z, then Y.
std::int32_t dominant_axis(Vec3 v) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax >= ay && ax >= az) return 1;
    // Only magnitudes count: (2,-3,3) fails the X test, and the tie between Y and Z goes to Y,
    // giving 2.
    if (ay >= az) return 2;
    return 3;
}

}  // namespace

std::vector<std::uint32_t> all_alive_vertices(const Mesh& mesh) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t v = 0; v < mesh.vertices().size(); ++v) {
        if (mesh.vertices()[v].alive) out.push_back(v);
    }
    return out;
}

std::int32_t MirrorTool::mode_from_switches(bool object_mirror, bool face_plane, bool axis_offset) {
    if (object_mirror) return ObjectMirror;
    if (face_plane) return FacePlane;
    if (axis_offset) return AxisOffset;
    return MirrorSelection;
}

// The mode, the axis lock and the stored plane stay as they were, and so do tamix_done and
// tamix_results, which may still be waiting for their reader.
void MirrorTool::reset() {
    face = -1;
    sel_vertices.clear();
    mirrored = false;
    selection_state.picks.clear();
    selection_state.ask_erase_source = nullptr;
}

// The index is kept between clicks while the mesh may change, so it is tested again before each
// use; -1 means no face.
bool MirrorTool::face_alive(const Mesh& mesh) const {
    return face >= 0 && std::uint64_t(face) < mesh.faces().size() && mesh.faces()[face].alive;
}

// Without a history, redo applies the command once and it is then discarded, so that mirror cannot
// be undone. The inference data is rebuilt afterwards because it was made for the old vertex
// positions.
void MirrorTool::run_mirror(ToolContext& context, std::vector<std::uint32_t> verts, bool reverse_faces) {
    auto command = std::make_unique<MirrorVerticesCommand>(context.mesh, std::move(verts), mirror_point,
                                                           mirror_normal, reverse_faces);
    if (context.history != nullptr) {
        context.history->execute(std::move(command));
    } else {
        command->redo();
    }
    if (context.inference != nullptr) {
        rebuild_inference_with_index(*context.inference, *context.mesh);
        context.inference->anchor.reset();
    }
}

void MirrorTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    const Vec3 p = snap_cursor(context, point, true);
    if (mode == FacePlane) {
        click_face_plane(context, p);
    } else if (mode == AxisOffset) {
        click_axis_offset(context, p);
    } else if (mode == MirrorSelection) {
        selection_state.add_point(context, p);
    } else if (mode == ObjectMirror) {
        click_object_mirror(context, p);
    }
}

void MirrorTool::click_object_mirror(ToolContext& context, Vec3 p) {
    if (context.document == nullptr) return;
    Mesh& mesh = *context.mesh;
    const std::int32_t f = context.face_at(mesh, p);
    if (f < 0 || std::uint64_t(f) >= mesh.faces().size()) return;
    const Plane plane = mesh.face_normal(std::uint32_t(f));
    // Written as a negated comparison so that a NaN normal is refused along with a zero one.
    if (!(length_squared(plane.normal) > 0.5f)) return;
    MirrorSelectionSet sel = collect_mirror_selection(context.document, &mesh, selection_state.selection, nullptr);
    if (sel.empty()) return;
    // The face's plane is stored in the edit context's coordinates; the command takes world
    // coordinates (normal through the inverse transpose).
    const Mat4 frame = edit_context_world_transform(context.document, &mesh);
    const Vec3 world_point = frame.transform_point(plane.point);
    const Mat4 inverse = frame.inverse();
    const Vec3 n = plane.normal;
    // Each component is the dot product of the normal with a column of the inverse, which amounts
    // to the inverse transpose. For a frame that doubles x, the normal (0.707,0.707,0) becomes
    // (0.354,0.707,0) and normalizes to (0.447,0.894,0). Multiplying by the frame itself would
    // give (0.894,0.447,0), which is not perpendicular to the stretched face.
    Vec3 world_normal =
        normalize(Vec3{inverse.m[0] * n.x + inverse.m[1] * n.y + inverse.m[2] * n.z,
                       inverse.m[4] * n.x + inverse.m[5] * n.y + inverse.m[6] * n.z,
                       inverse.m[8] * n.x + inverse.m[9] * n.y + inverse.m[10] * n.z});
    // Global axes: the plane through the face's centre across the world axis nearest to the
    // face's normal, whatever the face's slope or the object's turn.
    if (global_axes) world_normal = kAxes[dominant_axis(world_normal) - 1];
    auto command = std::make_unique<TamixMirrorCommand>(context.document, &mesh, std::move(sel), world_point,
                                                        world_normal, frame, context.ctrl);
    // The raw pointer is taken before ownership may move to the history, because mirrored_nodes is
    // read after the command has run. The command outlives that read in both branches.
    TamixMirrorCommand* made = command.get();
    if (context.history != nullptr) {
        context.history->execute(std::move(command));  // the history keeps it, no-op or not
    } else {
        command->redo();
    }
    tamix_results = made->inner->mirrored_nodes;
    // Tells the reader that tamix_results holds a new set.
    tamix_done = true;
    mirror_point = world_point;
    mirror_normal = world_normal;
    mirrored = true;
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, mesh);
}

void MirrorTool::click_face_plane(ToolContext& context, Vec3 p) {
    Mesh& mesh = *context.mesh;
    const std::int32_t f = context.face_at(mesh, p);
    if (f < 0 || std::uint64_t(f) >= mesh.faces().size()) return;
    const Plane plane = mesh.face_normal(std::uint32_t(f));
    if (!(length_squared(plane.normal) > 0.5f)) return;
    face = f;
    // The selected vertices are copied, not moved out, so clicking another face mirrors the same
    // set again. With no selection the whole mesh is mirrored.
    std::vector<std::uint32_t> verts = sel_vertices.empty() ? all_alive_vertices(mesh) : sel_vertices;
    if (verts.empty()) return;
    mirror_point = plane.point;
    mirror_normal = plane.normal;
    mirrored = true;
    run_mirror(context, std::move(verts), true);
}

void MirrorTool::click_axis_offset(ToolContext& context, Vec3 p) {
    Mesh& mesh = *context.mesh;
    // With no vertices set and no live face, this click only chooses the face. Its centre becomes
    // the inference anchor, and the next click gives the offset that decides the axis.
    if (sel_vertices.empty() && !face_alive(mesh)) {
        face = context.face_at(mesh, p);
        if (face == -1 || context.inference == nullptr) return;
        if (face_alive(mesh)) context.inference->anchor = mesh.face_center(std::uint32_t(face));
        return;
    }
    // The vertices that were set come first, then those of the chosen face; the whole mesh is used
    // only if neither gives any.
    std::vector<std::uint32_t> verts = sel_vertices;
    if (verts.empty() && face_alive(mesh)) verts = mesh.face_vertices(std::uint32_t(face));
    if (verts.empty()) verts = all_alive_vertices(mesh);
    if (verts.empty()) return;
    std::int32_t a = axis_lock;
    if (a == 0 && context.inference != nullptr && context.inference->locked_axis() != 0) {
        a = context.inference->locked_axis();
        // An axis locked in the inference is copied into the tool, so it also holds for later
        // clicks, even after reset.
        axis_lock = a;
    }
    Vec3 c;
    if (face_alive(mesh)) {
        c = mesh.face_center(std::uint32_t(face));
    } else {
        // Without a live face the plane passes through the mean position of the vertices. Dead or
        // out-of-range ids are left out of both the sum and the count, and the count is tested to
        // avoid dividing by zero.
        std::uint64_t n = 0;
        for (std::uint32_t v : verts) {
            if (v >= mesh.vertices().size() || !mesh.vertices()[v].alive) continue;
            c += mesh.vertices()[v].position();
            ++n;
        }
        if (n > 0) c = c * (1.0f / float(n));
    }
    Vec3 n{0, 0, 1};
    if (a >= 1 && a <= 3) {
        n = kAxes[a - 1];
    } else {
        const Vec3 offset = p - c;
        // A click on the centre itself points along no axis, so the face's stored normal is used,
        // or Z if there is none.
        if (std::fabs(offset.x) < 1e-4f && std::fabs(offset.y) < 1e-4f && std::fabs(offset.z) < 1e-4f) {
            if (face_alive(mesh)) {
                const Vec3 stored = mesh.faces()[face].normal;
                if (length_squared(stored) > 1e-12f) n = normalize(stored);
            }
        } else {
            // With the centre at the origin, a click at (0.5,-2,1) is farthest along Y, so the
            // normal is (0,1,0) and the mirror plane is XZ. The sign is dropped because both
            // directions describe the same plane.
            n = kAxes[dominant_axis(offset) - 1];
        }
    }
    mirror_point = c;
    mirror_normal = n;
    mirrored = true;
    run_mirror(context, std::move(verts), false);
}

bool MirrorTool::finish(ToolContext& context) {
    return mode == MirrorSelection && selection_state.finish(context);
}

ToolPreview MirrorTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    const std::vector<Vec3>& picks = selection_state.picks;
    // Without picks there is no front or back to read below.
    if (mode != MirrorSelection || picks.empty()) return out;
    out.add_marker(picks.front(), 1);
    out.add_polyline(picks, false);
    out.segments.push_back({picks.back(), cursor});
    return out;
}

std::string MirrorTool::prompt() const {
    if (mode == MirrorSelection) return selection_state.prompt();
    if (mode == ObjectMirror) return tamix_mirror_prompt(global_axes);
    if (mode == FacePlane) {
        return mirrored ? "Mirror about face plane \xe2\x80\x94 click another face"
                        : "Mirror about face plane: click the face to fold across \xc2\xb7 any slope, not "
                          "just XY/XZ/YZ";
    }
    // The two tables run in step: each plane is named by the two axes it contains and paired with
    // the axis perpendicular to it.
    static const char* planes[] = {"YZ", "XZ", "XY"};
    static const char* axes[] = {"X", "Y", "Z"};
    std::int32_t named = axis_lock >= 1 && axis_lock <= 3 ? axis_lock : 0;
    // A locked axis is named first. After a mirror without a lock, the name comes from the last
    // plane, so a normal of (0,-0.1,0.9) reads as "XY (axis Z)".
    if (named == 0 && mirrored) {
        const Vec3 n = mirror_normal;
        const bool none = std::fabs(n.x) < 1e-4f && std::fabs(n.y) < 1e-4f && std::fabs(n.z) < 1e-4f;
        named = none ? 3 : dominant_axis(n);
    }
    const bool target = face != -1 || !sel_vertices.empty();
    const std::string names =
        named == 0 ? std::string()
                   : std::string(planes[named - 1]) + " (axis " + axes[named - 1] + ")";
    if (target) {
        if (named == 0) return "Mirror: click offset for plane (X\xe2\x86\x92YZ \xc2\xb7 Y\xe2\x86\x92XZ \xc2\xb7 Z\xe2\x86\x92XY)";
        if (mirrored) return "Mirror: plane " + names + " \xe2\x80\x94 click offset again";
        return "Mirror: click offset \xc2\xb7 plane " + names;
    }
    if (named != 0) return "Mirror: click face \xc2\xb7 plane " + names;
    return "Mirror: click face";
}

}  // namespace zelkor
