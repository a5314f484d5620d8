/*
 * Small lookups classify, position and name a definition without changing anything; the hover
 * function alone writes state, namely the hover plane in the shared tool context. It tries its
 * sources in order: a plane found by update_hover_plane, then the hovered face's normal, then an
 * axis chosen from the camera. The last always yields a direction, so a plane is set on every
 * path.
 */
#include "app/actions/placement_queries.h"

#include <cmath>

#include "app/app_state.h"
#include "app/actions/section_planes.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/screen_picking.h"
#include "app/view/view_frame.h"

namespace zelkor {

bool is_plain_component(const ComponentDefinition* definition) {
    return definition && definition->category != "doors" && definition->category != "windows";
}

Mat4 placement_transform(const ComponentDefinition& definition, Vec3 point) {
    Aabb box;
    if (!definition.mesh.compute_aabb(box)) return Mat4::translation(point);
    // With a box minimum of (1, 0, 2) and the point (5, 5, 0) the translation is (4, 5, -2), which
    // carries that corner exactly onto the point.
    return Mat4::translation(point - box.min);
}

std::optional<std::u16string> category_display_name(std::string_view category) {
    if (category == "doors") return u"Door";
    if (category == "windows") return u"Window";
    if (category == "railings") return u"Railing";
    if (category == "stairs") return u"Stairs";
    if (category == "sanitary") return u"Sanitary";
    if (category.empty()) return u"?";
    return std::nullopt;
}

void update_section_plane_hover(std::int32_t x, std::int32_t y, std::int32_t hovered_face) {
    AppState& s = app();
    ToolContext& c = s.tool_context;
    // A face of a closed group or component under the cursor gives its own plane.
    if (hovered_face < 0) {
        update_hover_plane(x, y, hovered_face);
        if (c.has_hover_plane) return;
    }
    const ScreenPick pick = pick_at_screen(x, y);
    const Mesh& mesh = active_mesh(s);
    Vec3 normal;
    // The range and alive checks let an outdated face id fall through to the camera axis instead
    // of indexing a missing or deleted face.
    if (hovered_face >= 0 && static_cast<std::size_t>(hovered_face) < mesh.faces().size() &&
        mesh.faces()[static_cast<std::size_t>(hovered_face)].alive)
        normal = normalize(mesh.faces()[static_cast<std::size_t>(hovered_face)].normal);
    // A unit normal has squared length 1 and a missing one 0, so 0.5 separates them with room for
    // rounding.
    if (length_squared(normal) < 0.5f) {
        const Camera& cam = active_camera ? *active_camera : s.view_camera;
        const Vec3 back = cam.eye - cam.target;
        const float ax = std::fabs(back.x), ay = std::fabs(back.y), az = std::fabs(back.z);
        // The sign follows the vector from target to eye, so the plane faces the viewer. For (3,
        // -4, 2) the y part is largest and the normal is (0, -1, 0). On ties z wins over both
        // others, and x over y.
        if (az >= ax && az >= ay)
            normal = {0, 0, back.z < 0 ? -1.0f : 1.0f};
        else if (ax >= ay)
            normal = {back.x < 0 ? -1.0f : 1.0f, 0, 0};
        else
            normal = {0, back.y < 0 ? -1.0f : 1.0f, 0};
    }
    c.hover_plane_normal = normal;
    c.hover_plane_point = pick.point;
    c.has_hover_plane = true;
}

}  // namespace zelkor
