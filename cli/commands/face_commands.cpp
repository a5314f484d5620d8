// The single-face edits (push-pull, extrude, inset, offset and the two splits)
// and the creation commands (polygon, rectangle, circle, arc, ribbon, clearing
// the mesh). Each is one core call on the working mesh between the plain load
// and the save; a refused call writes nothing. Cost: one load, one save.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/modelling_handlers.h"
#include "cli/commands/modelling_run.h"
#include "core/edit/push_pull.h"
#include "core/solid/imprint_push_pull.h"
#include "core/solid/imprint_targets.h"

namespace zelkor {
namespace {

std::string face_text(std::uint32_t face) {
    return std::to_string(face);
}

// The one cause left when a usable face is refused an inset or offset: its ring moved by the
// distance (along each corner's bisector) runs backwards along a side or shrinks it away.
constexpr const char* outline_turns_over =
    "the moved outline would turn over -- try a distance under half the face's narrowest "
    "width; nothing was written\n";

// What an imprint push-pull did to the solid, as the end of the success line.
std::string imprint_outcome(const ImprintPushPullResult& r, float distance) {
    if (r.mode == ImprintMode::cut_through)
        return "cut through the " + format_g(r.thickness) + " m thick solid";
    if (r.mode == ImprintMode::recess) return "recess " + format_g(std::fabs(distance)) + " m deep";
    return format_g(distance) + " m out of the face it is drawn on";
}

// A shape drawn on a closed solid, or a face of one pushed to its far side, is cut into the
// solid as the window's Push/Pull cuts it: an ordinary push there would leave the pushed face
// lying on the far face (or the drawn shape on its host). When that cut fails, the ordinary
// push is no answer either: refused with the cut's reason. The cap of a prism keeps its own
// rule (it slides down the walls, and a push as deep as the walls, which would leave nothing,
// is refused). The exit code once the cut was saved or refused; nothing for a push that is an
// ordinary one.
std::optional<int> cut_into_solid(ModelRun& run, const std::filesystem::path& out,
                                  const std::string& command, const std::string& verb,
                                  std::uint32_t face, float distance) {
    if (push_slides_prism_cap(run.mesh, face, distance) ||
        !can_imprint_push_pull(run.mesh, {face}, distance)) {
        return std::nullopt;
    }
    const ImprintPushPullResult cut = imprint_push_pull_face(run.mesh, face, distance);
    if (!cut.ok) {
        return refuse(command + ": face " + face_text(face) + " could not be cut into its solid: " +
                      cut.message + "; nothing was written\n");
    }
    return run.save_then_print(out,
                               verb + " face " + face_text(face) + ": " + imprint_outcome(cut, distance));
}

}  // namespace

int cmd_face_pushpull(const std::filesystem::path& in, const std::filesystem::path& out,
                      std::uint32_t face, float distance) {
    // A push of (nearly) nothing would build side quads of no area: refused
    // before anything is read or written.
    if (!push_pull_distance_usable(distance)) {
        return refuse(
            "face-pushpull: --distance must be more than 1e-6 away from 0 (a "
            "push/pull of nothing builds no solid)\n");
    }
    ModelRun run;
    if (!run.load(in)) return 1;
    if (const std::optional<int> code =
            cut_into_solid(run, out, "face-pushpull", "Pushed/pulled", face, distance)) {
        return *code;
    }
    std::string why;
    const std::optional<std::uint32_t> cap = push_pull_joined(run.mesh, face, distance, false, &why);
    if (!cap && !why.empty()) return refuse("face-pushpull: " + why + "; nothing was written\n");
    if (!cap) {
        const std::string unusable = face_unusable_reason(run.mesh, face);
        if (!unusable.empty())
            return refuse("face-pushpull: " + unusable + "; nothing was written\n");
        return refuse("face-pushpull: face " + face_text(face) +
                      " could not be pushed/pulled (invalid/dead face, <3 vertices, or "
                      "degenerate normal)\n");
    }
    return run.save_then_print(
        out, "Pushed/pulled face " + face_text(face) + " -> new cap face " + run.saved_id(*cap));
}

int cmd_face_extrude(const std::filesystem::path& in, const std::filesystem::path& out,
                     std::uint32_t face, Vec3 vector) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // Straight along the face's normal the extrusion is a push, and takes the push's cut.
    if (face < run.mesh.faces().size() && run.mesh.face_alive(face)) {
        const Vec3 n = run.mesh.face_normal(face).normal;
        const float along = dot(n, vector);
        if (push_pull_distance_usable(along) && length(vector - n * along) <= 1e-3f * std::fabs(along)) {
            if (const std::optional<int> code =
                    cut_into_solid(run, out, "face-extrude", "Extruded", face, along)) {
                return *code;
            }
        }
    }
    std::string why;
    const std::optional<std::uint32_t> cap = extrude_face_joined(run.mesh, face, vector, &why);
    if (!cap && !why.empty()) return refuse("face-extrude: " + why + "; nothing was written\n");
    if (!cap) {
        const std::string unusable = face_unusable_reason(run.mesh, face);
        if (!unusable.empty())
            return refuse("face-extrude: " + unusable + "; nothing was written\n");
        return refuse("Error: face " + face_text(face) +
                      " was not extruded (invalid/dead face, <3 vertices, or vector is "
                      "near-zero)\n");
    }
    return run.save_then_print(
        out, "Extruded face " + face_text(face) + " into new cap face " + run.saved_id(*cap));
}

int cmd_face_inset(const std::filesystem::path& in, const std::filesystem::path& out,
                   std::uint32_t face, float distance) {
    // An inset of (nearly) nothing would lay a copy of the face on itself.
    if (!push_pull_distance_usable(distance)) {
        return refuse(
            "face-inset: --distance must be more than 1e-6 away from 0 (an inset of nothing "
            "lays a copy of the face on itself)\n");
    }
    ModelRun run;
    if (!run.load(in)) return 1;
    const std::optional<std::uint32_t> made = run.mesh.inset_face(face, distance);
    if (!made) {
        const std::string unusable = face_unusable_reason(run.mesh, face);
        if (!unusable.empty())
            return refuse("face-inset: " + unusable + "; nothing was written\n");
        return refuse("face-inset: face " + face_text(face) + " could not be inset by " +
                      format_g(distance) + ": " + outline_turns_over);
    }
    return run.save_then_print(
        out, "Inset face " + face_text(face) + " -> new face " + run.saved_id(*made));
}

int cmd_face_offset(const std::filesystem::path& in, const std::filesystem::path& out,
                    std::uint32_t face, float distance) {
    // An offset of (nearly) nothing would build side faces of no area.
    if (!push_pull_distance_usable(distance)) {
        return refuse(
            "face-offset: --distance must be more than 1e-6 away from 0 (an offset of nothing "
            "builds side faces of no area)\n");
    }
    ModelRun run;
    if (!run.load(in)) return 1;
    const std::optional<std::uint32_t> cap = run.mesh.offset_face(face, distance);
    if (!cap && run.mesh.offset_grows_onto_faces(face, distance)) {
        return refuse("face-offset: face " + face_text(face) +
                      " could not be offset outward: the grown outline would lie on other faces "
                      "of the model (it borders other faces, or another face lies in its plane) "
                      "-- offset it inward, or draw the larger outline on a face of its own\n");
    }
    if (!cap) {
        const std::string unusable = face_unusable_reason(run.mesh, face);
        if (!unusable.empty())
            return refuse("face-offset: " + unusable + "; nothing was written\n");
        return refuse("face-offset: face " + face_text(face) + " could not be offset by " +
                      format_g(distance) + ": " + outline_turns_over);
    }
    return run.save_then_print(
        out, "Offset face " + face_text(face) + " -> new face " + run.saved_id(*cap));
}

int cmd_face_split_edge(const std::filesystem::path& in, const std::filesystem::path& out,
                        std::uint32_t face, Vec3 a, Vec3 b) {
    ModelRun run;
    if (!run.load(in)) return 1;
    if (!run.mesh.split_face_with_edge(face, a, b).ok) {
        return refuse("Error: face " + face_text(face) +
                      " was not split (endpoints off-plane, coincident, or face is "
                      "invalid/dead)\n");
    }
    return run.save_then_print(out, "Split face " + face_text(face) + " with edge");
}

int cmd_face_split_plane(const std::filesystem::path& in, const std::filesystem::path& out,
                         std::uint32_t face, Vec3 point, Vec3 normal) {
    ModelRun run;
    if (!run.load(in)) return 1;
    if (!run.mesh.split_face_by_plane(face, point, normal)) {
        return refuse("Error: face " + face_text(face) +
                      " was not split (does not cross the plane, is invalid/dead, or the normal "
                      "is degenerate)\n");
    }
    return run.save_then_print(out, "Split face " + face_text(face) + " into 2 faces");
}

int cmd_add_ngon(const std::filesystem::path& in, const std::filesystem::path& out,
                 const std::vector<Vec3>& points) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // Every point is a vertex of its own, never merged with one already there.
    std::vector<std::uint32_t> ring;
    ring.reserve(points.size());
    for (const Vec3 p : points) ring.push_back(run.mesh.add_vertex(p));
    const std::optional<std::uint32_t> face = run.mesh.add_ngon(ring);
    if (!face) return refuse("add-ngon: invalid points (need >=3, no consecutive duplicates)\n");
    return run.save_then_print(out, "Added N-gon face " + run.saved_id(*face) + " (" +
                                        std::to_string(points.size()) + " vertices)");
}

int cmd_create_rect(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 at,
                    float width, float depth) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const std::uint32_t face = run.mesh.create_rectangle(at, width, depth, at.z);
    if (face == kNoId)
        return refuse("create-rect: degenerate size (width and depth must be > 1e-4)\n");
    return run.save_then_print(out, "Created rectangle face " + run.saved_id(face));
}

int cmd_create_circle(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 at,
                      float radius, std::int32_t segments) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const std::int32_t used = segments < 3 ? 3 : segments;
    const std::uint32_t face = run.mesh.create_circle_xy(at, radius, used);
    if (face == kNoId) return refuse("create-circle: degenerate radius (must be > 1e-4)\n");
    // As a circle drawn in the window: its rim is kept as a closed bound curve, so the circle is
    // measured and picked as a circle, not as a polygon.
    std::vector<Vec3> rim;
    for (const std::uint32_t v : run.mesh.face_vertices(face)) rim.push_back(run.mesh.vertices()[v].position());
    const std::uint32_t curve = run.mesh.add_curve(std::move(rim), true);
    run.mesh.curves()[curve].bound = 1;
    return run.save_then_print(
        out, "Created circle face " + run.saved_id(face) + " (" + std::to_string(used) + " segments)");
}

int cmd_create_arc(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 centre,
                   Vec3 start, float sweep_degrees, std::int32_t segments) {
    ModelRun run;
    if (!run.load(in)) return 1;
    // Degrees to radians in single precision; the count is per full turn.
    const float sweep = sweep_degrees * 0.017453292f;
    const std::uint32_t face = run.mesh.create_arc_xy(centre, start, sweep, segments, false);
    if (face == kNoId) {
        return refuse("create-arc: degenerate arc (radius and |sweep| must be > 1e-4)\n");
    }
    return run.save_then_print(out, "Created arc face " + run.saved_id(face));
}

int cmd_create_line(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 a,
                    Vec3 b, float width) {
    ModelRun run;
    if (!run.load(in)) return 1;
    const std::uint32_t face = run.mesh.create_line_ribbon(a, b, width);
    if (face == kNoId) {
        return refuse("create-line: degenerate segment (length and width must be > 1e-4)\n");
    }
    return run.save_then_print(out, "Created line ribbon face " + run.saved_id(face));
}

int cmd_clear_mesh(const std::filesystem::path& in, const std::filesystem::path& out,
                   bool out_given) {
    ModelRun run;
    if (!run.load(in)) return 1;
    run.mesh.clear();
    run.doc.model_mesh().clear();
    const std::uint64_t faces = run.mesh.count_alive_faces();
    const bool empty = faces == 0 && run.mesh.count_alive_vertices() == 0;
    std::cout << "faces=" << faces << " empty=" << (empty ? 1 : 0) << "\n";
    std::filesystem::path target;
    if (!write_back_target(in, out, out_given, target)) return 1;
    return write_model_reported(target, run.doc, run.materials, run.mesh) ? 0 : 1;
}

}  // namespace zelkor
