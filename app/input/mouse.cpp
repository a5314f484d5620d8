// The mouse: button presses and releases routed to the chrome, the sessions and the active
// tool; the navigation drags, the marquee, double and third clicks, and the wheel.
#include "app/actions/door_window_placement.h"
#include "app/actions/tamix_mirror.h"
#include "app/input/window_input.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "app/actions/material_actions.h"
#include "app/actions/tool_switching.h"
#include "app/actions/tool_values.h"
#include "app/hud/view_cube_geometry.h"
#include "app/view/view_camera.h"
#include "app/actions/wex_commands.h"
#include "app/app_state.h"
#include "tools/snap_cursor.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/update/connect_ai_apps.h"
#include "app/chrome/context_menus.h"
#include "app/toolsets/divodavu_start.h"
#include "app/actions/delete_actions.h"
#include "app/actions/component_replacement.h"
#include "app/services/gui_services.h"
#include "app/chrome/entity_info_panel.h"
#include "app/input/input_internal.h"
#include "app/selection/inference_refresh.h"
#include "app/input/orbit_pivot.h"
#include "app/input/tray_input.h"
#include "app/actions/interactive_ops.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/actions/face_drag_starts.h"
#include "app/actions/plan_view.h"
#include "app/actions/tool_measures.h"
#include "app/input/hover_snap.h"
#include "app/actions/label_text.h"
#include "app/actions/section_planes.h"
#include "app/input/click_selection.h"
#include "app/selection/marquee_selection.h"
#include "app/selection/node_names.h"
#include "app/input/typed_value_internal.h"
#include "app/selection/selection_caches.h"
#include "app/selection/selection_summary.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/document/open_container.h"
#include "app/services/perf_trace.h"
#include "app/document/persistence_services.h"
#include "app/dialogs/preferences_dialog.h"
#include "app/document/run_command.h"
#include "app/toolsets/scale_grip_drag.h"
#include "app/toolsets/scale_grips.h"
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
#include "app/view/viewport_presentation.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/node_properties.h"
#include "core/commands/repair_commands.h"
#include "core/commands/solid_commands.h"
#include "core/commands/tree_edits.h"
#include "core/commands/undo_state.h"
#include "core/edit/make_planar.h"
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
#include "tools/rotate_tool.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/annotation_tools.h"
#include "tools/select_tool.h"

namespace zelkor {

using namespace gui;
using namespace input_detail;

namespace input_detail {

void capture(WindowId window) { backend().set_capture(window); }
void release() { backend().release_capture(); }

void sync_selection_from_select_tool() { sync_selection_from_select_tool(app()); }

void fill_tool_context(bool shift, bool copy, bool alt, const ScreenPick& pick, bool snapped, Vec3 point) {
    AppState& s = app();
    ToolContext& c = s.tool_context;
    c.mesh = &active_mesh_of(s);
    c.inference = &s.inference;
    c.history = &s.history;
    c.document = &s.document;
    c.material = s.current_material_index;
    c.shift = shift;
    c.ctrl = copy || (s.active_tool_kind == kToolMove && g_input.copy_toggle != 0);
    c.alt = alt;
    c.has_hover = pick.face >= 0;
    c.hover_face = pick.face;
    c.hover_edge = -1;
    c.cut = section_cut_in_edited_mesh(s);
    if (s.active_tool_kind == kToolMeasure && pick.face >= 0) {
        const std::uint32_t e = c.mesh->find_edge_at(point, pick_radius_at(point), c.cut_away());
        c.hover_edge = e == 0xFFFFFFFFu ? -1 : static_cast<std::int32_t>(e);
    }
    c.exact_point = snapped;
    c.pick_radius = pick_radius_at(point);
    const std::vector<SceneNode*> nodes = selected_nodes(app());
    c.first_selected_node = nodes.empty() ? nullptr : nodes.front();
    c.selected_nodes = nodes;
    c.selected_curves = s.selected_curve_ids;
}

void refresh_tool_hover() {
    AppState& s = app();
    if (!s.active_tool || !g_input.hover_valid) return;
    const ViewCameraScope scope;
    const bool snapping_tool = tool_uses_snap_point(s.active_tool_kind);
    Vec3 point = g_input.hover_point;
    if (snapping_tool) {
        show_hover_snap(g_input.hover_point, s.last_mouse[0], s.last_mouse[1]);
        if (s.hover_snap.kind != 0) point = s.hover_snap.position;
    }
    if (s.active_tool_kind == kToolRectangle) point = snap_rectangle_corner(point);
    ToolContext& c = s.tool_context;
    c.exact_point = snapping_tool;
    s.active_tool->on_move(c, point);
    c.exact_point = false;
    s.scene_dirty = true;
}

// A Paint press on a group or component that is not the one open: Alt samples its material,
// a locked one is refused, any other takes the current material as one undo step. False
// when no such node is under the press (the click then paints a face).
bool paint_node_press(std::array<std::int32_t, 2> p) {
    AppState& s = app();
    const ScreenPick pick = pick_at_screen(p[0], p[1]);
    SceneNode* node = const_cast<SceneNode*>(pick.node);
    if (node == nullptr || node == s.open_node || node == s.document.root()) return false;
    s.left_drag = false;
    if (key_held(VK_MENU)) {
        if (node->material >= 0) {
            s.current_material_index = node->material;
            s.tool_context.material = node->material;
            s.status_text = "Sampled: " + material_display_name(s.current_material_index);
        }
        return true;
    }
    if (node->locked) {
        s.status_text = "Paint \xe2\x80\x94 that group is locked; unlock it to paint it";
        return true;
    }
    run_command(s, std::make_unique<SetNodeMaterialCommand>(node, s.current_material_index));
    s.status_text = "Painted \xe2\x80\x9c" + node_display_name(s.document, *node) + "\xe2\x80\x9d with " +
                    material_display_name(s.current_material_index) + ".";
    s.scene_dirty = true;
    return true;
}

// The tool click at press_point (Algorithms 2 of the mouse road).
void tool_click(WindowId window, WPARAM wparam) {
    AppState& s = app();
    if (!s.active_tool) {
        capture(window);
        s.scene_dirty = true;
        return;
    }
    sync_inference_other_meshes(s);
    const ScreenPick pick = pick_at_screen(s.press_point[0], s.press_point[1]);
    s.hovered_face = pick.face;  // the cursor is where the button went down
    Vec3 point = cursor_on_drawing_plane(s.press_point[0], s.press_point[1], pick.point);
    // The snapping tools commit the snap the marker shows for this pixel, however far in depth
    // it lies from the picked point (a snap found on screen can lie well in front of it).
    const bool snapping_tool = tool_uses_snap_point(s.active_tool_kind);
    bool snapped = false;
    if (snapping_tool) {
        point = shown_snap_point(point, s.press_point[0], s.press_point[1]);
        snapped = true;
    }
    // In plan view the tools that take plan snaps click on the storey floor.
    if (s.plan.plan_view && uses_plan_snaps(s.active_tool_kind)) {
        point = plan_pick_at_screen(s.press_point[0], s.press_point[1]);
        snapped = s.plan.snap.on_plane && s.plan.snap.snap.kind != 0;
    }
    // The Rectangle's second corner lands on the square or golden rectangle the drag is near.
    if (s.active_tool_kind == kToolRectangle) point = snap_rectangle_corner(point);
    const bool shift = shift_from(wparam);
    const bool copy = (wparam & MK_CONTROL) != 0 || ctrl_down();
    const bool alt = key_held(VK_MENU);
    if (plain_click_applies(s.active_tool_kind == kToolErase && !s.selected_faces.empty(), shift, copy, alt)) {
        erase_selected_faces(s.selected_faces, "Erased");
        return;
    }
    if (plain_click_applies(s.active_tool_kind == kToolPaint && !s.selected_faces.empty(), shift, copy, alt)) {
        do_paint_selection(s.selected_faces);
        s.scene_dirty = true;
        backend().invalidate(window);
        return;
    }
    // The Text tool: a click on empty sky pins a screen text instead.
    // In the 3D Text mode a click only places the text's base point.
    const auto* text_tool = g_input.text3d ? nullptr : dynamic_cast<const TextTool*>(s.active_tool.get());
    const bool text_had_anchor = text_tool && text_tool->started;
    if (text_tool && do_screen_text(pick.face)) {
        s.scene_dirty = true;
        backend().invalidate(window);
        return;
    }
    // The Place Component click is the window's own: it cuts the wall and places the door,
    // window or component as one undo step.
    if (s.active_tool_kind == kToolPlaceComponent) {
        const PlaceClickRay through = place_click_ray(s.press_point[0], s.press_point[1], pick);
        do_place_at_click(point, pick.face, &through);
        refresh_inference();
        s.scene_dirty = true;
        backend().invalidate(window);
        return;
    }
    // A face mirror with only groups selected would fold the whole edited mesh: refused.
    if (refuse_mirror_of_groups()) {
        backend().invalidate(window);
        return;
    }
    fill_tool_context(shift, copy, alt, pick, snapped, point);
    // Every tool acts on what the pick found under the cursor, which is nothing on empty
    // ground, on another group's face or where the section cut the model away: never on the
    // face whose centre happens to lie nearest the click (Paint painted it, Tag tagged it,
    // Mirror mirrored the mesh across it, Follow Me swept it).
    s.tool_context.has_hover = true;
    // The Section Plane tool cuts on the plane of a face in a closed group or component too:
    // the plane under the press is taken again for the click.
    if (s.active_tool_kind == kToolSectionPlane) update_hover_plane(s.press_point[0], s.press_point[1], pick.face);
    if (s.active_tool_kind == kToolMove && !s.active_tool->is_busy()) {
        auto* mv = static_cast<MoveTool*>(s.active_tool.get());
        mv->sel_faces = s.selected_faces;
        mv->sel_edges = s.selected_edges;
    }
    // A new turn takes the selection as it stands (after a copy: the copies it selected).
    if (s.active_tool_kind == kToolRotate && !s.active_tool->is_busy()) {
        auto* rt = static_cast<RotateTool*>(s.active_tool.get());
        rt->sel_vertices = s.selected_vertices;
        rt->sel_faces = target_faces();
    }
    const std::uint64_t stamp = s.history.stamp();
    // The Opening tool cuts a wall of a closed group in the group's own mesh.
    if (s.active_tool_kind == kToolOpening)
        opening_tool_click(*s.active_tool, s.tool_context, pick, point);
    else
        s.active_tool->on_click(s.tool_context, point);
    // Values typed after an opening is cut are for the next one, from its width again.
    if (s.active_tool_kind == kToolOpening) s.typing.opening_field = 0;
    const std::int32_t material = s.tool_context.material;
    s.tool_context.clear_event_fields();
    if (s.history.stamp() != stamp) select_copies_made(s);
    s.current_material_index = material;
    // A typed radius or side count may still remake the ring just placed.
    if (s.history.stamp() != stamp && (s.active_tool_kind == kToolCircle || s.active_tool_kind == kToolPolygon))
        s.ring_commit_stamp = s.history.stamp();
    note_history_change(stamp);
    refresh_inference();
    // The marker follows what the click changed (a new anchor, new geometry) at once, so that
    // a second click at the same pixel commits what is shown then.
    if (snapping_tool && !(s.plan.plan_view && uses_plan_snaps(s.active_tool_kind))) {
        const ScreenPick after = pick_at_screen(s.press_point[0], s.press_point[1]);
        g_input.hover_point = cursor_on_drawing_plane(s.press_point[0], s.press_point[1], after.point);
        g_input.hover_valid = true;
        show_hover_snap(g_input.hover_point, s.press_point[0], s.press_point[1]);
    }
    s.scene_dirty = true;
    sync_selection_from_select_tool();
    const std::string prompt = s.active_tool->prompt();
    if (!prompt.empty()) s.status_text = prompt;
    // A mirror selects what it made (and may hand over to the Select tool).
    if (s.active_tool_kind == kToolMirror && s.history.stamp() != stamp) select_tamix_mirror_result();
    if (text_tool) suggest_label_text(text_had_anchor, pick.face);
    capture(window);
    s.scene_dirty = true;
    backend().invalidate(window);
}

void left_down(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    CtrlAtClickScope scope(wparam);
    shell().ctrl_tapped = false;
    const auto client = lparam_point(lparam);
    const auto p = client_to_viewport(client[0], client[1]);
    // The view cube takes a press on it before anything else in the viewport.
    if (inside_viewport(p) && do_standard_view(p[0], p[1])) {
        backend().invalidate(window);
        return;
    }
    if (session_press_first(window, p)) return;
    if (chrome_press_top(window, client[0], client[1])) return;
    if (jpp_prompt_press(window, p)) return;
    if (inside_viewport(p) && interact_press(p)) {
        backend().invalidate(window);
        return;
    }
    const NavMode mode = s.nav_mode;
    // Position Camera, Zoom Window and the navigation modes take the press first.
    if (mode == NavMode::PositionCamera) {
        const ScreenPick pick = pick_at_screen(p[0], p[1]);
        push_view_history();
        if (!g_input.walk_mode) g_input.walk_mode = true;
        update_camera_from_orbit();
        s.view_camera.eye = pick.point + Vec3{0.0f, 0.0f, 1.68f};
        orbit_target_from_eye();
        camera_changed();
        set_nav_mode(NavMode::Orbit);
        s.status_text = "Positioned — drag to look around";
        s.scene_dirty = true;
        backend().invalidate(window);
        return;
    }
    if (mode == NavMode::ZoomWindow) {
        g_input.zoom_corner_a = g_input.zoom_corner_b = p;
        g_input.zoom_window_drag = true;
        s.left_drag = true;
        capture(window);
        return;
    }
    if (mode >= NavMode::Orbit && mode <= NavMode::FieldOfView) remember_view_before_drag();
    if (mode == NavMode::Orbit && inside_viewport(p)) begin_orbit_drag(p[0], p[1]);
    if (g_input.walk_mode && mode == NavMode::None && inside_viewport(p)) {
        g_input.walk_drag = true;
        s.left_drag = true;
        s.last_mouse[0] = p[0];
        s.last_mouse[1] = p[1];
        capture(window);
        s.status_text = "Drag up or down to walk, left or right to turn. Esc ends Walk.";
        backend().invalidate(window);
        return;
    }
    if (chrome_press_bottom(window, client[0], client[1])) return;
    if (!inside_viewport(p)) return;
    if (session_press_viewport(window, p)) return;
    if (mode == NavMode::None && (handle_replace_material_click(p[0], p[1]) || do_replace_component(p[0], p[1]))) {
        backend().invalidate(window);
        return;
    }
    s.left_drag = true;
    s.press_point[0] = s.last_mouse[0] = p[0];
    s.press_point[1] = s.last_mouse[1] = p[1];
    if (mode != NavMode::None) {
        capture(window);
        return;
    }
    ViewCameraScope camera_scope;
    if (s.active_tool_kind == kToolScale) {
        scale_grip_press(window, p);
        return;
    }
    if (s.active_tool_kind == kToolPushPull && s.active_tool) {
        push_pull_press(window, p);
        return;
    }
    if (s.active_tool_kind == kToolOffset && s.active_tool) {
        offset_press(window, p);
        return;
    }
    switch (s.active_tool_kind) {
        case kToolSelect:
            if (s.active_tool) {
                g_input.marquee_active = true;
                g_input.marquee_dragged = false;
                g_input.marquee_start = g_input.marquee_current = p;
                if (g_input.lasso_mode) g_input.lasso_points.assign(1, p);
                capture(window);
                return;
            }
            capture(window);
            s.scene_dirty = true;
            backend().invalidate(window);
            return;
        case kToolPaint:
            if (paint_node_press(p)) {
                backend().invalidate(window);
                return;
            }
            tool_click(window, wparam);
            return;
        default: tool_click(window, wparam); return;
    }
}

// A drag of the view (middle button, or the left button in a navigation mode).
void navigate_move(WindowId window, WPARAM wparam, std::array<std::int32_t, 2> p, int dx, int dy) {
    AppState& s = app();
    const NavMode mode = s.nav_mode;
    auto done = [&] {
        s.last_mouse[0] = p[0];
        s.last_mouse[1] = p[1];
        invalidate_viewport(window);
    };
    if (g_input.walk_drag && s.left_drag) {
        if (dx != 0 || dy != 0) {
            walk_step(-static_cast<float>(dy) * 0.12f, 0.0f, 1.0f);
            s.orbit_yaw += static_cast<float>(dx) * kOrbitStep;
            camera_changed();
        }
        done();
        return;
    }
    if (g_input.look_around && s.left_drag && mode == NavMode::Orbit && !g_input.walk_mode) {
        if (dx != 0 || dy != 0) {
            update_camera_from_orbit();
            s.orbit_yaw += static_cast<float>(dx) * kOrbitStep;
            s.orbit_pitch = std::clamp(s.orbit_pitch + static_cast<float>(dy) * kOrbitStep, -kPitchLimit, kPitchLimit);
            orbit_target_from_eye();
            camera_changed();
        }
        done();
        return;
    }
    const bool pans = (s.middle_drag && s.middle_drag_pans) || (s.left_drag && mode == NavMode::Pan);
    const bool orbits = (s.middle_drag && !s.middle_drag_pans) || (s.left_drag && mode == NavMode::Orbit);
    const bool zooms = s.left_drag && mode == NavMode::Zoom && !shift_from(wparam);
    const bool fov = s.left_drag && (mode == NavMode::FieldOfView || (mode == NavMode::Zoom && shift_from(wparam)));
    if (orbits) {
        if (dx != 0 || dy != 0) {
            if (dy != 0) g_input.two_point_perspective = false;
            orbit_drag_to(s.orbit_yaw + static_cast<float>(dx) * kOrbitStep,
                          std::clamp(s.orbit_pitch + static_cast<float>(dy) * kOrbitStep, -kPitchLimit, kPitchLimit));
            camera_changed();
        }
    } else if (zooms) {
        if (dy != 0) {
            s.orbit_distance = std::clamp(s.orbit_distance * std::pow(1.01f, static_cast<float>(dy)), 0.01f, 200.0f);
            camera_changed();
        }
    } else if (fov) {
        if (dy != 0) {
            s.view_camera.fov = std::clamp(s.view_camera.fov + static_cast<float>(dy) * 0.15f, 5.0f, 120.0f);
            update_fov_typing_status();
            s.scene_dirty = true;
        }
    } else if (pans) {
        if (dx != 0 || dy != 0) {
            update_camera_from_orbit();
            const Vec3 f = normalize(s.view_camera.target - s.view_camera.eye);
            const Vec3 r = normalize(cross(f, s.view_camera.up));
            const Vec3 u = normalize(cross(r, f));
            const float k = model_units_per_pixel();
            const Vec3 move = -(static_cast<float>(dx) * k) * r + (static_cast<float>(dy) * k) * u;
            s.orbit_target = s.orbit_target + move;
            camera_changed();
        }
    }
    done();
}

void mouse_move(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    const auto client = lparam_point(lparam);
    const auto p = client_to_viewport(client[0], client[1]);
    if (s.edit.size_hover_on && inside_viewport(p)) show_selection_size(p[0], p[1]);
    if (session_move(window, p)) return;
    if (chrome_mouse_move(window, wparam, client[0], client[1])) return;
    UiStateWatch watch(window);
    if (g_input.zoom_window_drag) {
        g_input.zoom_corner_b = p;
        s.last_mouse[0] = p[0];
        s.last_mouse[1] = p[1];
        invalidate_viewport(window);
        return;
    }
    ViewCameraScope camera_scope;
    const int dx = p[0] - s.last_mouse[0];
    const int dy = p[1] - s.last_mouse[1];
    const bool navigating = is_navigating(s) || (g_input.walk_drag && s.left_drag);
    if (navigating) {
        navigate_move(window, wparam, p, dx, dy);
        return;
    }
    // The view cube's face, edge or corner under the cursor while no button is held; the
    // cube is repainted when that changes.
    if (!s.left_drag && !s.middle_drag && !(wparam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON))) {
        const ViewCubeHit cube = view_cube_hit(p[0], p[1]);
        std::int32_t* h = s.view_cube_hover;
        if (cube.row != h[0] || (cube.row >= 0 && (cube.u != h[1] || cube.v != h[2]))) {
            h[0] = cube.row;
            h[1] = cube.row >= 0 ? cube.u : 0;
            h[2] = cube.row >= 0 ? cube.v : 0;
            invalidate_viewport(window);
        }
    }
    refresh_hover_pick(p[0], p[1]);
    const HoverPick& pick = s.hover_pick;
    s.hovered_face = pick.face;
    Vec3 hover = cursor_on_drawing_plane(p[0], p[1], pick.point);
    const bool plan_snaps = s.plan.plan_view && uses_plan_snaps(s.active_tool_kind);
    if (plan_snaps && plan_snap_at_screen(p[0], p[1]).on_plane) hover = s.plan.snap.world;
    g_input.hover_point = hover;
    g_input.hover_valid = true;
    const bool snapping_tool = s.active_tool && tool_uses_snap_point(s.active_tool_kind);
    if (snapping_tool) show_hover_snap(hover, p[0], p[1]);
    if (s.active_tool) {
        // The tool snaps to the other visible meshes too (a neighbouring group while one is open).
        sync_inference_other_meshes(s);
        ToolContext& c = s.tool_context;
        c.pick_radius = pick_radius_at(hover);
        if (tool_draws_on_plane(s.active_tool_kind)) {
            c.has_hover = pick.face >= 0;
            c.hover_face = pick.face;
        }
        if (tool_draws_on_plane(s.active_tool_kind) || s.active_tool_kind == kToolSectionPlane)
            update_hover_plane(p[0], p[1], pick.face);
        // The tool follows the point the marker shows, as it is: no second snap of its own.
        Vec3 tool_point = snapping_tool && s.hover_snap.kind != 0 ? s.hover_snap.position : hover;
        if (s.active_tool_kind == kToolRectangle) tool_point = snap_rectangle_corner(tool_point);
        c.exact_point = snapping_tool;
        s.active_tool->on_move(c, tool_point);
        c.exact_point = false;
        c.has_hover = false;
        c.hover_face = -1;
    }
    if (s.active_tool_kind == kToolPushPull && push_pull_drag().active) {
        update_push_pull_drag(p[0], p[1]);
        invalidate_viewport(window);
    }
    if (s.active_tool_kind == kToolOffset && offset_drag().active) {
        update_offset_drag(p[0], p[1]);
        invalidate_viewport(window);
    }
    if (s.active_tool_kind == kToolScale && scale_grip_drag().active) drag_scale_grip(window, p);
    if (s.active_tool_kind == kToolScale && !scale_grip_drag().active && !s.left_drag) hover_scale_grip(window, p);
    const bool moved = dx != 0 || dy != 0;
    if (g_input.marquee_active && s.left_drag && s.active_tool_kind == kToolSelect) {
        g_input.marquee_current = p;
        if (g_input.lasso_mode) {
            const auto& last = g_input.lasso_points.empty() ? p : g_input.lasso_points.back();
            if (g_input.lasso_points.empty() || std::abs(p[0] - last[0]) + std::abs(p[1] - last[1]) >= 3) {
                g_input.lasso_points.push_back(p);
                backend().invalidate(window);
            }
            g_input.marquee_dragged = false;
        } else {
            if (std::abs(p[0] - g_input.marquee_start[0]) > 4 || std::abs(p[1] - g_input.marquee_start[1]) > 4)
                g_input.marquee_dragged = true;
            if (g_input.marquee_dragged) invalidate_viewport(window);
        }
    } else if (s.plan.plan_view && !s.left_drag) {
        // Plan view: the prompt names the storey and the plan snap under the cursor.
        if (!plan_snaps) s.plan.snap = PlanPickHit{};
        update_plan_prompt(s.plan.snap);
        invalidate_viewport(window);
    } else if (tool_uses_snap_point(s.active_tool_kind)) {
        const SnapKind previous = s.hover_snap.kind;
        const std::string before = s.status_text;
        if (shell().shift_lock_held && !shift_from(wparam)) end_shift_lock(window);
        // The Place Component prompt is the window's own (what the next click places).
        if (s.active_tool && s.active_tool_kind != kToolPlaceComponent) {
            const std::string* typed = tool_typed_value(s.active_tool_kind);
            const std::string prompt = s.active_tool->prompt();
            if (typed && !typed->empty()) {
                update_active_typing_status();  // the typed text stays on the line
            } else if (!prompt.empty()) {
                s.status_text = prompt;
                const std::uint32_t edge = active_mesh(s).find_edge_at(hover, pick_radius_at(hover));
                append_edge_length_info(s.status_text, edge == kNoId ? -1 : static_cast<std::int32_t>(edge));
            }
        }
        if (s.status_text != before || s.hover_snap.kind != previous || s.hover_snap.kind != 0 || moved)
            invalidate_viewport(window);
    } else if (s.active_tool_kind == kToolErase && s.active_tool && (s.left_drag || (wparam & MK_LBUTTON))) {
        // The erase drag samples the whole path of a fast move every 4 pixels at most.
        auto* erase = static_cast<EraseTool*>(s.active_tool.get());
        const int n = std::max(1, std::max(std::abs(dx), std::abs(dy)) / 4);
        const std::uint64_t stamp = s.history.stamp();
        bool erased = false;
        for (int i = 1; i <= n; ++i) {
            const int x = s.last_mouse[0] + i * dx / n;
            const int y = s.last_mouse[1] + i * dy / n;
            const ScreenPick sp = pick_at_screen(x, y);
            fill_tool_context(false, false, false, sp, false, sp.point);
            erased = erase->erase_linework(s.tool_context, sp.point) || erased;
            s.tool_context.clear_event_fields();
        }
        if (erased) {
            note_history_change(stamp);
            refresh_inference();
            s.scene_dirty = true;
        }
        const std::string prompt = erase->prompt();
        if (!prompt.empty() && prompt != s.status_text) {
            s.status_text = prompt;
            invalidate_viewport(window);
        } else if (moved) {
            invalidate_viewport(window);
        }
    } else if (s.hover_snap.kind != 0) {
        clear_hover_snap();
        invalidate_viewport(window);
    } else if (moved) {
        invalidate_viewport(window);
    }
    // The press-drags say their live distance on the status line as they go.
    if (s.active_tool_kind == kToolPushPull && push_pull_drag().active) update_pushpull_typing_status();
    if (s.active_tool_kind == kToolOffset && offset_drag().active) update_offset_typing_status();
    s.last_mouse[0] = p[0];
    s.last_mouse[1] = p[1];
}

void apply_marquee_selection(WPARAM wparam);

void left_up(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    CtrlAtClickScope scope(wparam);
    const auto client = lparam_point(lparam);
    const auto p = client_to_viewport(client[0], client[1]);
    if (session_release(window, p)) return;
    commit_view_history_entry();
    if (session_release_grip(window)) return;
    if (g_input.walk_drag) {
        g_input.walk_drag = false;
        s.left_drag = false;
        release();
        backend().invalidate(window);
        return;
    }
    if (g_input.zoom_window_drag) {
        g_input.zoom_window_drag = false;
        s.left_drag = false;
        release();
        finish_zoom_window(g_input.zoom_corner_a, g_input.zoom_corner_b);
        backend().invalidate(window);
        return;
    }
    if (chrome_left_up(window)) return;
    ViewCameraScope camera_scope;
    // A grip dragged farther than a click commits at the release; a click leaves the drag
    // to follow the cursor until the next press.
    if (s.active_tool_kind == kToolScale && scale_grip_drag().active && s.left_drag) {
        s.left_drag = false;
        release();
        if (std::abs(p[0] - s.press_point[0]) + std::abs(p[1] - s.press_point[1]) > ui_scaled(4)) {
            finish_grip_scale_drag();
            backend().invalidate(window);
        }
        return;
    }
    // Click-drag-release drawing: a release far from the press completes the shape as a
    // second click would.
    if (s.active_tool && s.left_drag && s.nav_mode == NavMode::None) {
        const int far = std::abs(p[0] - s.press_point[0]) + std::abs(p[1] - s.press_point[1]);
        const bool freehand_done = s.active_tool_kind == kToolFreehand &&
                                   static_cast<FreehandTool*>(s.active_tool.get())->drawing &&
                                   static_cast<FreehandTool*>(s.active_tool.get())->samples.size() > 3;
        if ((s.active_tool->is_busy() && far > ui_scaled(4)) || freehand_done) {
            WPARAM w = MK_LBUTTON;
            if (shift_from(wparam)) w |= MK_SHIFT;
            if (ctrl_down()) w |= MK_CONTROL;
            // The press goes through the window's own procedure, as a real one would.
            backend().send_message(window, WM_LBUTTONDOWN, w, lparam);
            s.left_drag = false;
            release();
            backend().invalidate(window);
            return;
        }
    }
    s.left_drag = false;
    if (g_input.marquee_active) {
        if (g_input.second_click_armed && !g_input.marquee_dragged && !g_input.lasso_mode) {
            if (third_click(window, p)) return;
        }
        apply_marquee_selection(wparam);
        g_input.marquee_active = false;
        g_input.marquee_dragged = false;
        backend().invalidate(window);
    }
    release();
}

// The Select tool's box, lasso or plain click at the release, with the modifiers held then.
void apply_marquee_selection(WPARAM wparam) {
    AppState& s = app();
    const bool shift = shift_from(wparam);
    const bool ctrl = (wparam & MK_CONTROL) != 0 || key_held(VK_CONTROL);
    (void)s;
    select_tool_click(shift, ctrl);
}

void capture_changed(WindowId window) {
    AppState& s = app();
    if (g_input.marquee_active) {
        // Lost with the button still down the box is dropped; with it up (the release
        // went elsewhere) it is applied as the release would have.
        if (!key_held(VK_LBUTTON)) {
            WPARAM held = 0;
            if (key_held(VK_SHIFT)) held |= MK_SHIFT;
            if (key_held(VK_CONTROL)) held |= MK_CONTROL;
            apply_marquee_selection(held);
        }
        g_input.marquee_active = false;
        g_input.marquee_dragged = false;
    }
    s.left_drag = false;
    backend().invalidate(window);
}

void middle_down(WindowId window, WPARAM wparam, LPARAM lparam, bool begin) {
    AppState& s = app();
    const auto client = lparam_point(lparam);
    const auto p = client_to_viewport(client[0], client[1]);
    if (!inside_viewport(p)) return;  // toolbars, palette, status bar, tray
    if (begin) remember_view_before_drag();
    s.middle_drag = true;
    s.middle_drag_pans = shift_from(wparam);
    if (!s.middle_drag_pans) begin_orbit_drag(p[0], p[1]);
    s.last_mouse[0] = p[0];
    s.last_mouse[1] = p[1];
    capture(window);
    backend().invalidate(window);
}

void middle_double(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    const auto client = lparam_point(lparam);
    const auto p = client_to_viewport(client[0], client[1]);
    if (p[1] < 0 || p[1] >= s.view_height || p[0] >= s.view_width) return;
    if (inside_viewport(p)) do_recenter_view(p[0], p[1]);
    middle_down(window, wparam, lparam, false);
}

void wheel(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    const int delta = static_cast<std::int16_t>(hiword(static_cast<std::uint64_t>(wparam)));
    const Point c = backend().screen_to_client(window, {get_x_lparam(lparam), get_y_lparam(lparam)});
    if (in_tray_panel(c.x, c.y)) {
        // Over the tray or its column: the tray scrolls (one notch of 120 moves 60 dip).
        scroll_tray_by_wheel(delta);
        backend().invalidate(window);
        return;
    }
    const auto p = client_to_viewport(c.x, c.y);
    if (p[0] < 0 || p[1] < 0 || p[1] >= s.view_height || p[0] >= s.view_width) return;
    if (delta == 0) return;
    UiStateWatch watch(window);
    if (g_input.walk_mode) {
        walk_step(delta > 0 ? 1.5f : -1.5f, 0.0f, 1.0f);
    } else {
        const float factor = std::pow(1.15f, static_cast<float>(delta) / -120.0f);
        const std::uint64_t now = shell_tick_ms();
        if (!g_input.wheel_seen || now - g_input.last_wheel_tick >= 700) push_view_history();
        g_input.wheel_seen = true;
        g_input.last_wheel_tick = now;
        zoom_at_cursor(p[0], p[1], factor);
    }
    invalidate_viewport(window);
}

}  // namespace input_detail

ToolContext& fill_tool_context_for_typing(bool copy) {
    fill_tool_context(false, copy, key_held(VK_MENU), ScreenPick{}, false, g_input.hover_point);
    return app().tool_context;
}

}  // namespace zelkor
