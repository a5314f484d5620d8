/*
 * Keeps one pick result in the application state and reuses it while its key still matches. A
 * refresh fills the result together with the key: pixel, view ray, scene generation, tool and
 * edited mesh. The reader works out the same key for the last mouse position and refreshes on any
 * difference. It returns a reference to that shared record, so a later refresh changes what the
 * caller sees.
 */
#include "app/selection/hover_pick.h"

#include <cstring>

#include "app/app_state.h"
#include "app/selection/screen_picking.h"
#include "app/view/view_frame.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

const Mesh& hovered_mesh(const AppState& s) {
    return s.open_node ? s.document.node_mesh(s.open_node) : *s.root_mesh;
}

// Exact comparison of the bytes: 0.0 and -0.0 count as different, which costs no more than one
// extra pick.
bool same_bits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void refresh_hover_pick(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    ViewCameraScope scope;
    HoverPick& h = s.hover_pick;
    h.x = x;
    h.y = y;
    const Ray ray = view_screen_ray(x, y);
    h.ray_origin = ray.origin;
    h.ray_direction = ray.direction;
    const ScreenPick pick = pick_at_screen(x, y);
    h.point = pick.point;
    h.face = pick.face;
    h.node = pick.node;
    h.scene_generation = scene_pick_cache().generation;
    h.tool_kind = s.active_tool_kind;
    const Mesh& mesh = hovered_mesh(s);
    h.mesh = &mesh;
    // Reset first, so an edge found under the Erase tool does not outlive a change of tool.
    h.erase_edge = -1;
    if (s.active_tool_kind == kToolErase) {
        const std::optional<CutAwayPlane> cut = section_cut_in_edited_mesh(s);
        const std::uint32_t e =
            mesh.find_edge_at(pick.point, pick_radius_at(pick.point), cut ? &*cut : nullptr);
        // All bits set stands for no edge here, and the field then stays -1.
        if (e != 0xFFFFFFFFu) h.erase_edge = static_cast<std::int32_t>(e);
    }
    h.guide = -1;
    GuideScreenHit guide;
    if (s.active_tool_kind == kToolSelect && guide_at_screen(gui::Point{x, y}, guide))
        h.guide = static_cast<std::int64_t>(guide.guide);
    h.valid = true;
}

const HoverPick& current_hover_pick() {
    AppState& s = app();
    ScenePickCache& cache = scene_pick_cache();
    // The returned list is not needed; the call comes first so that the generation compared below
    // belongs to the current document.
    cache.items(s.document, s.root_mesh);
    const std::int32_t x = s.last_mouse[0], y = s.last_mouse[1];
    const Ray ray = view_screen_ray(x, y);
    const HoverPick& h = s.hover_pick;
    if (h.valid && h.x == x && h.y == y && h.tool_kind == s.active_tool_kind && h.mesh == &hovered_mesh(s) &&
        h.scene_generation == cache.generation && same_bits(h.ray_origin, ray.origin) &&
        same_bits(h.ray_direction, ray.direction))
        return h;
    refresh_hover_pick(x, y);
    return h;
}

}  // namespace zelkor
