// The view services of the window: picking under the cursor, the view history, zoom about
// the cursor, walking, the standard views, the selection setters and the state fingerprint.
#include "app/input/window_input.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "app/actions/scene_playback.h"
#include "app/app_state.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/update/connect_ai_apps.h"
#include "app/chrome/context_menus.h"
#include "app/toolsets/divodavu_start.h"
#include "app/services/gui_services.h"
#include "app/input/input_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/selection/marquee_selection.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/document/open_container.h"
#include "app/services/perf_trace.h"
#include "app/document/persistence_services.h"
#include "app/dialogs/preferences_dialog.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/input/session_routing.h"
#include "app/document/settings_store.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/dialogs/shortcuts_window.h"
#include "app/toolsets/stairs_placement.h"
#include "app/input/typed_value.h"
#include "app/services/ui_scale.h"
#include "app/document/update_settings.h"
#include "app/update/update_ui.h"
#include "app/view/view_frame.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/repair_commands.h"
#include "core/commands/solid_commands.h"
#include "core/commands/tree_edits.h"
#include "core/commands/undo_state.h"
#include "core/edit/make_planar.h"
#include "core/edit/thicken.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/foundation/utf8.h"
#include "core/view/camera.h"
#include "core/view/scene_pick.h"
#include "generators/site_commands.h"
#include "generators/terrain/subdivide_command.h"
#include "tools/arc_tools.h"
#include "tools/edit_tools.h"
#include "tools/freehand_tool.h"
#include "tools/move_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/select_tool.h"

namespace zelkor {

using namespace gui;
using namespace input_detail;

// --- view services ---------------------------------------------------------------------

std::array<std::int32_t, 2> client_to_viewport(std::int32_t x, std::int32_t y) {
    // A point over the palette or the toolbar area gets a negative coordinate: with a palette 40
    // wide, x = 30 gives -10, which inside_viewport rejects.
    return {x - palette_width(), y - toolbar_area_height()};
}

bool inside_viewport(std::array<std::int32_t, 2> p) {
    const AppState& s = app();
    // The upper bounds are exclusive: a view 800 wide accepts x from 0 to 799, and a view of zero
    // size accepts no point.
    return p[0] >= 0 && p[1] >= 0 && p[0] < s.view_width && p[1] < s.view_height;
}

// Chooses the plane's normal first and then intersects the view ray with the plane. Every way out
// that finds no usable plane or crossing hands POINT back, so the caller always gets a point to
// work with.
Vec3 cursor_on_drawing_plane(std::int32_t x, std::int32_t y, Vec3 point) {
    AppState& s = app();
    if (!s.active_tool) return point;
    const std::optional<Vec3> p = s.active_tool->plane_point();
    if (!p) return point;
    Vec3 n;
    const Vec3 lock = s.tool_context.plane_lock;
    // A squared length of 0.25 is a length of 0.5, which tells an unset lock from a real direction
    // without an exact comparison with zero. The lock is tested before the hover, so it also holds
    // while the cursor is over a face.
    if (length_squared(lock) >= 0.25f && tool_draws_on_plane(s.active_tool_kind)) {
        n = lock;
    } else if (s.hovered_face < 0) {
        const std::optional<Vec3> own = s.active_tool->plane_normal();
        if (!own || length_squared(*own) < 0.25f) return point;
        n = *own;
    } else {
        return point;  // over a face the picked point stands
    }
    // Unit length gives the fixed 1e-6 threshold below the same meaning for every normal; t itself
    // does not depend on the length.
    n = normalize(n);
    // The active camera: inside an open group the working plane is in the group's own frame.
    const Ray ray = screen_ray(x, y);
    const float d = dot(ray.direction, n);
    // A ray almost parallel to the plane would divide by nearly zero and throw the point far away.
    if (std::fabs(d) < 1e-6f) return point;
    // With the plane through the origin, n = (0, 0, 1), the eye at (0, 0, 10) and direction (0, 0,
    // -1), d is -1 and the dot product -10, so t is 10 and the result (0, 0, 0). A negative t lies
    // behind the eye.
    const float t = dot(*p - ray.origin, n) / d;
    return t > 0.0f ? ray.origin + t * ray.direction : point;
}

// Values can be compared only within one run, because node addresses go into the hash. Something
// newly shown in the window has to be mixed in here, or a change of it leaves the value as it was.
std::uint64_t ui_state_fingerprint() {
    const AppState& s = app();
    std::uint64_t h = 0x51ed270b27f1c4a5ull;
    auto mix = [&](std::uint64_t v) { h = hash_combine(h, v); };
    mix(static_cast<std::uint64_t>(s.active_tool_kind));
    mix(s.active_tool && s.active_tool->is_busy() ? 1 : 0);
    mix(hash_u32_list(0, s.selected_faces));
    mix(hash_u32_list(0, s.selected_edges));
    mix(hash_u64_list(0, s.selected_curve_ids));
    // Going through 32 bits unsigned turns -1, no face, into 0xFFFFFFFF instead of a sign-extended
    // 64-bit value.
    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.hovered_face)));
    mix(static_cast<std::uint64_t>(s.hover_snap.kind));
    mix(s.scene_dirty ? 1 : 0);
    mix(std::hash<std::string>{}(s.status_text));
    mix(static_cast<std::uint64_t>(s.nav_mode));
    // What the toolbars, the tabs and the status line show besides.
    const WindowInputState& in = input_state();
    // Each flag has its own bit, so combinations stay distinct: walking while a scene plays gives
    // 1 + 4 = 5.
    mix((in.walk_mode ? 1u : 0u) | (s.plan.plan_view ? 2u : 0u) | (scene_playback().scene_playing ? 4u : 0u) |
        (in.two_point_perspective ? 8u : 0u));
    mix(s.history.size());
    mix(s.history.index());
    mix(hash_u32_list(0, s.selected_vertices));
    mix(s.node_selection.size());
    // The address stands for the node, so this line notices another selection or another order,
    // but not a change inside a selected node.
    for (const SceneNode* n : s.node_selection) mix(reinterpret_cast<std::uintptr_t>(n));
    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(chrome_input().current_scene_index)));
    mix(reinterpret_cast<std::uintptr_t>(s.open_node));
    return h;
}

}  // namespace zelkor
