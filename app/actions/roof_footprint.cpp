// The roof footprint of the selection.
#include "app/actions/roof_footprint.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/services/gui_services.h"
#include "app/dialogs/shell_messages.h"
#include "generators/roof_common.h"

namespace zelkor {

// RING and BASE_LEVEL are written only on the two paths that return true, so a refusal leaves the
// caller's values as they were.
bool roof_footprint_from_selection(std::vector<Vec2>& ring, float& base_level,
                                   const std::string& label) {
    AppState& s = app();
    const Mesh& mesh = *s.root_mesh;
    const std::vector<std::uint32_t> targets = target_faces();
    // The range test has to come first, because a target id past the end of the face array must
    // not be read.
    const auto alive = [&](std::uint32_t f) {
        return f < mesh.faces().size() && mesh.faces()[f].alive;
    };
    // For a unit normal the 0.5 limit is a tilt of 60 degrees from level. A steeper lone face,
    // such as a wall, skips this branch and seeds the connected-face search below.
    if (targets.size() == 1 && alive(targets[0]) &&
        std::fabs(mesh.faces()[targets[0]].normal.z) > 0.5f) {
        const std::vector<std::uint32_t> corners = mesh.face_vertices(targets[0]);
        if (corners.size() < 3) {
            s.status_text = "Roof: that face has no usable ring";
            return false;
        }
        ring.clear();
        // Starts far below model heights so that the first corner replaces it; corners at 0.0, 0.2
        // and 0.1 give a level of 0.2.
        float top = -1e9f;
        for (std::uint32_t v : corners) {
            const Vec3 p = mesh.vertices()[v].position();
            ring.push_back({p.x, p.y});
            top = std::max(top, p.z);
        }
        base_level = top;
        return true;
    }
    std::vector<std::uint32_t> faces;
    if (targets.size() == 1) {
        if (alive(targets[0])) faces = mesh.connected_faces(targets[0]);
    } else {
        faces = targets;
    }
    std::vector<Vec2> outline;
    float top = 0.0f;
    // An empty list searches every face, which is what nothing targeted means; a lone target
    // that is gone has nothing connected and finds no room.
    const bool searchable = !(targets.size() == 1 && faces.empty());
    // Fewer than three points enclose no area, the same minimum as for a picked face.
    if (searchable && roof_outline_from_walls(mesh, faces, outline, top) && outline.size() >= 3) {
        ring = std::move(outline);
        base_level = top;
        return true;
    }
    const std::string text =
        targets.empty()
            ? label + ": no closed room of walls here — select a floor face or a wall run"
            : label + ": select 1 floor face, or walls that close a room";
    s.status_text = menu_text_in_buffer(text, 200);
    return false;
}

}  // namespace zelkor
