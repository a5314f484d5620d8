/*
 * Applies a joined push-pull to a mesh with undo, and draws what it would do beforehand. The
 * command passes the engine call to its kept state as a callback whose return value tells that
 * state whether the run succeeded, and undo goes back through the same state. The preview drops
 * unusable faces first, then picks between the thicken preview and a plain shift of each face.
 */
#include "generators/jpp_command.h"

#include <cmath>

#include "core/edit/thicken.h"
#include "core/mesh/mesh.h"

namespace zelkor {

JppCommand::JppCommand(Mesh* target, std::vector<std::uint32_t> face_ids, const JppParams& run_params)
    : mesh(target), faces(std::move(face_ids)), params(run_params) {}

std::string JppCommand::label() const { return jpp_mode(params.mode).name; }

void JppCommand::redo() {
    if (!mesh) return;
    state.run(*mesh, [&] {
        // Stored from inside the callback because is_noop reads result.ok once the run is over.
        result = joined_push_pull(*mesh, faces, params);
        return result.ok;
    });
}

void JppCommand::undo() {
    if (mesh) state.undo(*mesh);
}

ToolPreview jpp_preview(const Mesh& mesh, const std::vector<std::uint32_t>& face_ids, const JppParams& params) {
    ToolPreview preview;
    const std::vector<std::uint32_t> faces = jpp_valid_faces(mesh, face_ids);
    if (faces.empty()) {
        preview.set_failed("no face to push-pull");
        return preview;
    }
    const float d = static_cast<float>(params.offset);
    if (!std::isfinite(d) || std::fabs(d) <= 1e-6f) {
        preview.set_failed("the offset is zero");
        return preview;
    }
    // A single face skips this branch even in a joint mode and is drawn by the loop below, along
    // its own normal.
    if (params.mode >= 0 && params.mode <= 2 && faces.size() >= 2) {
        ThickenOptions options;
        options.distance = d;
        options.both_sides = false;
        options.miter = true;
        options.max_miter_scale = 4.0f;
        return thicken_preview(mesh, faces, options);
    }
    bool shared = false;
    Vec3 common{0.0f, 0.0f, 0.0f};
    if (params.mode == 3) {
        common = normalize(params.vector);
        // A normalized direction has squared length 1, so 0.5 tells it from a failed one; the
        // negated test also catches NaN.
        if (!(length_squared(common) >= 0.5f)) common = Vec3{1.0f, 0.0f, 0.0f};
        shared = true;
    } else if (params.mode == 5) {
        Vec3 sum{0.0f, 0.0f, 0.0f};
        // Weighting by area lets large faces lead: normal +X with area 3 and +Z with area 4 sum to
        // (3, 0, 4), direction (0.6, 0, 0.8). Equal opposite faces cancel out, shared stays false
        // and each face follows its own normal.
        for (std::uint32_t f : faces) sum = sum + mesh.faces()[f].normal * mesh.face_area(f);
        const Vec3 average = normalize(sum);
        if (length_squared(average) > 0.5f) {
            common = average;
            shared = true;
        }
    }
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> moved;
    for (std::uint32_t f : faces) {
        const Vec3 step = (shared ? common : mesh.faces()[f].normal) * d;
        mesh.face_vertices_into(f, ring);
        moved.clear();
        for (std::uint32_t v : ring) {
            const Vec3 p = mesh.vertices()[v].position();
            moved.push_back(p + step);
            preview.segments.push_back({p, moved.back()});
        }
        preview.add_polyline(moved, moved.size() >= 3);
    }
    preview.ok = true;
    return preview;
}

}  // namespace zelkor
