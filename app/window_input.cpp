/*
 * Turns the main window's mouse, wheel, keyboard and command messages into camera moves,
 * selections, tool clicks and edits of the model. window_input_proc notes key and button state
 * first and then calls one handler per message; each handler offers the event to running sessions
 * and the chrome before the viewport's own rules. Commands, from menus or keys, meet in one table
 * of named handlers. State lives in the application object plus g_input here. Edits go through
 * run_command, and code that changes orbit values calls camera_changed afterwards so that the
 * camera follows them.
 */
#include "app/window_input.h"
#include "app/typed_value.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "app/app_state.h"
#include "app/chrome_layout.h"
#include "app/chrome_mouse.h"
#include "app/chrome_services.h"
#include "app/clear_annotations.h"
#include "app/connect_ai_apps.h"
#include "app/context_menus.h"
#include "app/divodavu_start.h"
#include "app/edit_commands.h"
#include "app/group_commands.h"
#include "app/handler_groups.h"
#include "app/display_toggles.h"
#include "app/gui_services.h"
#include "app/interactive_ops.h"
#include "app/joined_push_pull_prompt.h"
#include "app/marquee_selection.h"
#include "app/model_info_dialog.h"
#include "app/node_commands.h"
#include "app/open_container.h"
#include "app/preferences_dialog.h"
#include "app/shortcuts_window.h"
#include "app/perf_trace.h"
#include "app/run_command.h"
#include "app/selection_commands.h"
#include "app/selection_ops.h"
#include "app/session_routing.h"
#include "app/stairs_placement.h"
#include "app/settings_store.h"
#include "app/shell_messages.h"
#include "app/persistence_services.h"
#include "app/shell.h"
#include "app/ui_scale.h"
#include "app/update_settings.h"
#include "app/update_ui.h"
#include "core/commands/edge_flag_commands.h"
#include "core/commands/erase_commands.h"
#include "core/commands/face_attribute_commands.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/history.h"
#include "core/commands/repair_commands.h"
#include "core/commands/solid_commands.h"
#include "core/commands/tree_edits.h"
#include "core/commands/undo_state.h"
#include "core/edit/make_planar.h"
#include "core/edit/thicken.h"
#include "core/foundation/utf8.h"
#include "core/view/camera.h"
#include "core/view/scene_pick.h"
#include "generators/site_commands.h"
#include "generators/terrain/subdivide_command.h"
#include "app/main_window.h"
#include "app/view_frame.h"
#include "tools/edit_tools.h"
#include "tools/freehand_tool.h"
#include "tools/move_tool.h"
#include "tools/arc_tools.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/select_tool.h"

namespace zelkor {

using namespace gui;

namespace {

// Input state that must outlive a single message: which keys are down, drags in progress, view
// history, tool options. Handlers reach it directly and other code through input_state(), so both
// work on the same object.
WindowInputState g_input;
// Kept between picks and handed the document on each pick. reset_input_state replaces it together
// with g_input, so nothing remembered from earlier picks stays behind after a reset.
ScenePickCache g_pick_cache;

// Radians turned per pixel dragged: a drag of 100 pixels turns the view by 0.4 rad, about 23
// degrees.
constexpr float kOrbitStep = 0.004f;
// About 89 degrees. Stopping short of 90 keeps cos(pitch) above zero, so the line of sight keeps a
// horizontal part and the yaw still means something when looking almost straight down or up.
constexpr float kPitchLimit = 1.5533f;

// Answers from the table that note_key and the button messages fill, not from the system, so it
// tells the state as of the message being handled. The range test comes first because the table
// has 256 cells.
bool key_held(std::uint32_t vk) { return vk < 256 && g_input.keys_down[vk]; }
// True for Ctrl reported by the click being handled as well as for the key itself; a click message
// can carry MK_CONTROL although no key-down reached this window.
bool ctrl_down() { return g_input.ctrl_at_click || key_held(VK_CONTROL); }
bool shift_from(WPARAM w) { return (w & MK_SHIFT) != 0 || key_held(VK_SHIFT); }

std::array<std::int32_t, 2> lparam_point(LPARAM lp) { return {get_x_lparam(lp), get_y_lparam(lp)}; }

// FMT must hold exactly one conversion, and that one %llu, since a single unsigned long long is
// passed. Text beyond 255 characters is cut off.
std::string format(const char* fmt, std::uint64_t a) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, static_cast<unsigned long long>(a));
    return buf;
}

// Restores the Ctrl state of the click being handled on every way out.
struct CtrlAtClickScope {
    bool saved;
    // Scopes nest: left_up can send a press through the window procedure, and left_down then opens
    // a scope of its own. Each one puts back the value it found, so the outer click keeps its own
    // Ctrl state.
    explicit CtrlAtClickScope(WPARAM w) : saved(g_input.ctrl_at_click) { g_input.ctrl_at_click = (w & MK_CONTROL) != 0; }
    ~CtrlAtClickScope() { g_input.ctrl_at_click = saved; }
};

// Invalidates the whole window when what it shows changed while the scope was open.
struct UiStateWatch {
    WindowId window;
    // Taken when the scope opens, so the watch has to be declared before the code whose changes
    // should trigger a repaint.
    std::uint64_t before;
    explicit UiStateWatch(WindowId w) : window(w), before(ui_state_fingerprint()) {}
    // Running in the destructor covers the early returns of the handlers too. Only what
    // ui_state_fingerprint mixes in is noticed; a change of anything else needs its own invalidate
    // call.
    ~UiStateWatch() {
        if (ui_state_fingerprint() != before) backend().invalidate(window);
    }
};

// The mesh being edited: that of the opened group or component, else the root mesh. Face and edge
// ids are indices into one particular mesh, so ids picked through pick_at_screen belong with this
// one.
Mesh& active_mesh_of(AppState& s) { return s.open_node ? s.open_node->mesh : *s.root_mesh; }

// Rebuilds the snapping data from the edited mesh. Call it after an edit, once the command has
// run, or snapping goes on working from the geometry as it was before.
void refresh_inference() {
    AppState& s = app();
    rebuild_inference_with_index(s.inference, active_mesh_of(s));
}

// The orbit target, yaw, pitch and distance are the source and the camera is worked out from them.
// Write the orbit values first and call this last; an eye position written on its own is not
// carried back into the orbit, which is what orbit_target_from_eye is for.
void camera_changed() {
    update_camera_from_orbit();
    app().scene_dirty = true;
}

// Used in two places that must agree: mouse_move picks its hover branch by it, and tool_click lets
// the hover snap replace the clicked point only for these tools.
bool tool_has_hover_inference(ToolKind k) {
    switch (k) {
        case kToolLine: case kToolRectangle: case kToolMove: case kToolRotate: case kToolOffset:
        case kToolTape: case kToolMeasure: case kToolCircle: case kToolPie: case kToolCenterArc:
        case kToolTwoPointArc: case kToolMirror: case kToolWall: return true;
        default: return false;
    }
}


}  // namespace

// Hands out the live object, not a copy, so what the caller writes is seen by the next message.
WindowInputState& input_state() { return g_input; }

// Besides the two objects here, the sessions and the chrome keep input state of their own, so all
// four are reset together; otherwise a drag or prompt could outlive the reset on one side only.
void reset_input_state() {
    g_input = WindowInputState{};
    g_pick_cache = ScenePickCache{};
    reset_session_state();
    reset_chrome_input();
}

// --- view services ---------------------------------------------------------------------

std::array<std::int32_t, 2> client_to_view(std::int32_t x, std::int32_t y) {
    // Moves the origin to the viewport's top left corner. With a left toolbar 40 wide and a
    // toolbar area 90 high, client (100, 100) becomes (60, 10). Points over the toolbars come out
    // negative, so test with inside_viewport before treating the result as a place in the view.
    return {x - left_toolbar_width(), y - toolbar_area_height()};
}

// The range is half open: in a view 800 wide, x = 799 is inside and x = 800 is not. A view of zero
// size contains no point.
bool inside_viewport(std::array<std::int32_t, 2> p) {
    const AppState& s = app();
    return p[0] >= 0 && p[1] >= 0 && p[0] < s.view_width && p[1] < s.view_height;
}

// Returns a usable point whatever lies under the pixel, trying three sources in turn: the model,
// the ground, and a point in the air. HIT is set for the model alone, so callers that need real
// geometry must test it instead of relying on the point.
ScreenPick pick_at_screen(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    ScreenPick out;
    // The half pixel aims the ray through the middle of the pixel rather than its corner.
    const Ray ray = ray_through_pixel(s.view_camera, s.view_width, s.view_height, static_cast<float>(x) + 0.5f,
                                      static_cast<float>(y) + 0.5f);
    const DocumentFaceHit hit = g_pick_cache.pick(s.document, ray);
    if (hit.found) {
        out.point = hit.point;
        out.hit = true;
        // A face id is passed on only when it belongs to the edited mesh. A face hit in another
        // mesh still gives its point, and its node when it is outside the root, but its id would
        // name a different face here.
        if (hit.mesh == &active_mesh_of(s)) out.face = hit.face;
        if (!hit.in_root) out.node = hit.node;
        return out;
    }
    // Nothing of the model was hit. The ground gives drawing tools a place to start in an empty
    // scene.
    Vec3 ground;
    if (hit_ground(ray, &ground)) {
        out.point = ground;
        return out;
    }
    // Looking at the sky, the ray meets no ground either; a point 10 units along it keeps the
    // result finite.
    out.point = ray.origin + 10.0f * ray.direction;
    return out;
}

// Turns a reach of 10 UI-scaled pixels into a world length at POINT. Snapping and edge picking
// thus feel the same on screen whether the model is near or far.
float pick_radius_at(Vec3 point) {
    const AppState& s = app();
    return pixel_world_size(s.view_camera, point, s.view_height, static_cast<float>(ui_scaled(10)));
}

// Slides the picked point along the view ray onto the active tool's working plane, so a shape
// started on a plane stays on it when the cursor passes over other geometry. POINT comes back
// unchanged when there is no tool, the tool has no plane yet, or the ray gives no usable crossing.
Vec3 tool_plane_point(std::int32_t x, std::int32_t y, Vec3 point) {
    AppState& s = app();
    if (!s.active_tool) return point;
    const auto p = s.active_tool->working_point();
    const auto n = s.active_tool->working_normal();
    if (!p || !n || length_squared(*n) < 1e-12f) return point;
    const Ray ray = ray_through_pixel(s.view_camera, s.view_width, s.view_height, static_cast<float>(x) + 0.5f,
                                      static_cast<float>(y) + 0.5f);
    const float d = dot(ray.direction, *n);
    // A ray almost parallel to the plane would divide by nearly zero and throw the point far away.
    if (std::fabs(d) < 1e-6f) return point;
    // Distance along the ray to the plane. From an eye at z = 10 looking straight down at a level
    // plane at z = 2, d is -1 and t = (2 - 10) / -1 = 8.
    const float t = dot(*p - ray.origin, *n) / d;
    // A crossing at or behind the ray's origin is not what the user points at, so the picked point
    // stands.
    return t > 0.0f ? ray.origin + t * ray.direction : point;
}

// The way back from camera to orbit: keeps the eye and places the target in front of it. The eye
// stands from the target in the direction of yaw and pitch, so the target is the eye minus that
// direction times the distance. With yaw 0, pitch 0, distance 5 and the eye at (5, 0, 0) the
// target becomes the origin. Set view_camera.eye before calling.
void orbit_target_from_eye() {
    AppState& s = app();
    s.orbit_distance = std::clamp(s.orbit_distance, 0.01f, 200.0f);
    const float cy = std::cos(s.orbit_yaw), sy = std::sin(s.orbit_yaw);
    const float cp = std::cos(s.orbit_pitch), sp = std::sin(s.orbit_pitch);
    s.orbit_target = s.view_camera.eye - s.orbit_distance * Vec3{cy * cp, sy * cp, sp};
}

namespace {
// A saved view is these four orbit values. Field of view and projection are not in it, so stepping
// through the history leaves those two as they are.
SavedOrbit current_orbit() {
    const AppState& s = app();
    return {s.orbit_target, s.orbit_yaw, s.orbit_pitch, s.orbit_distance};
}
void restore_orbit(const SavedOrbit& o) {
    AppState& s = app();
    s.orbit_target = o.target;
    s.orbit_yaw = o.yaw;
    s.orbit_pitch = o.pitch;
    s.orbit_distance = o.distance;
    camera_changed();
}
// Records a view being left. Moving on from an earlier view makes the views ahead of it
// meaningless, so the next stack is emptied here; step_view_history must therefore not use this
// function.
void push_previous(const SavedOrbit& o) {
    g_input.previous_views.push_back(o);
    // At most 32 views are kept; the 33rd pushes out the oldest one at the front.
    if (g_input.previous_views.size() > 32) g_input.previous_views.erase(g_input.previous_views.begin());
    g_input.next_views.clear();
}
}  // namespace

// Call this before changing the orbit, because it records the view as it is at that moment.
void push_view_history() { push_previous(current_orbit()); }

// Remembers the view at the start of a drag and leaves the decision to record it to
// end_view_change. While a change is open a second call does nothing, so the first starting view
// is the one kept. Walking records no views.
void begin_view_change() {
    if (g_input.walk_mode || g_input.view_change_open) return;
    g_input.view_change_start = current_orbit();
    g_input.view_change_open = true;
}

// Safe to reach on a release that had no matching begin: it returns at once.
void end_view_change() {
    if (!g_input.view_change_open) return;
    g_input.view_change_open = false;
    const SavedOrbit& a = g_input.view_change_start;
    // The drag counts only if the view differs at its end. A click without movement adds no entry
    // and, just as important, does not empty the next stack. Yaw, pitch and distance compare
    // exactly because values nobody wrote stay identical; the target gets a small tolerance.
    const SavedOrbit b = current_orbit();
    if (a.yaw == b.yaw && a.pitch == b.pitch && a.distance == b.distance && length(a.target - b.target) < 1e-6f)
        return;
    push_previous(a);
}

namespace {
// One step through the view history: the current view goes on the other stack.
void step_view_history(std::vector<SavedOrbit>& from, std::vector<SavedOrbit>& to, const char* done,
                       const char* none) {
    AppState& s = app();
    // With an empty stack the view and both stacks stay as they are and only the status line
    // speaks.
    if (from.empty()) {
        s.status_text = none;
        return;
    }
    // Example for Previous with earlier views A, B and the current view C: C goes on the next
    // stack, B is shown, and A remains. Next then puts B back and shows C again.
    to.push_back(current_orbit());
    // restore_orbit reads through a reference into the stack, so the entry may be removed only
    // after the call.
    restore_orbit(from.back());
    from.pop_back();
    s.status_text = done;
}
}  // namespace

void do_previous_view() {
    step_view_history(g_input.previous_views, g_input.next_views, "Previous view", "No previous view");
}

void do_next_view() { step_view_history(g_input.next_views, g_input.previous_views, "Next view", "No next view"); }

// World units one pixel covers at the orbit target, which makes a pan follow the cursor at that
// depth. In perspective the visible height there is 2 * distance * tan(fov / 2): distance 10, fov
// 45 degrees and 800 pixels give 8.28 / 800, about 0.0104 per pixel. The first return avoids
// dividing by a view without height.
float view_units_per_pixel() {
    const AppState& s = app();
    if (s.view_height <= 0) return 0.05f;
    if (s.view_camera.ortho) return s.view_camera.ortho_height / static_cast<float>(s.view_height);
    return 2.0f * s.orbit_distance * std::tan(s.view_camera.fov * 0.5f * 3.14159265f / 180.0f) /
           static_cast<float>(s.view_height);
}

void zoom_about_cursor(std::int32_t x, std::int32_t y, float factor) {
    AppState& s = app();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // factors; infinity needs the second test.
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    // The pick goes through view_camera, which may lag behind the orbit values, so the camera is
    // brought up to date first. A ground point near the horizon can lie very far off; beyond 1e4
    // units from the eye the target is left alone and only the distance changes.
    update_camera_from_orbit();
    const ScreenPick p = pick_at_screen(x, y);
    const float old_distance = s.orbit_distance;
    const float new_distance = std::clamp(old_distance * factor, 0.01f, 200.0f);
    // The ratio after clamping, not the one asked for. From 0.015 with factor 0.5 the distance
    // stops at 0.01, so 0.667 is applied; at the limit it is 1 and the target stays put instead of
    // creeping. With the target at x = 0, the cursor's point at x = 4 and a ratio of 0.5, the
    // target moves to x = 2.
    const float applied = new_distance / old_distance;
    // The point under the cursor stays under it: the target slides towards it as the
    // distance shrinks (and away as it grows).
    if (p.hit || length(p.point - s.view_camera.eye) < 1e4f) s.orbit_target = p.point + applied * (s.orbit_target - p.point);
    s.orbit_distance = new_distance;
    // In parallel projection the size of the picture comes from ortho_height, so it has to shrink
    // by the same ratio as the distance.
    if (s.view_camera.ortho) s.view_camera.ortho_height *= applied;
    camera_changed();
}

void walk_step(float forward, float sideways, float speed) {
    AppState& s = app();
    update_camera_from_orbit();
    const float step = 0.4f * speed;
    // The heading is level: the view direction without its height.
    Vec3 f = s.view_camera.target - s.view_camera.eye;
    f.z = 0.0f;
    // Looking straight up or down leaves no level part to normalize. The heading then comes from
    // the yaw, negated because yaw points from the target to the eye.
    if (length_squared(f) < 1e-12f) f = {-std::cos(s.orbit_yaw), -std::sin(s.orbit_yaw), 0.0f};
    f = normalize(f);
    // The heading turned a quarter clockwise as seen from above: facing +X, right is -Y.
    const Vec3 r{f.y, -f.x, 0.0f};
    const Vec3 move = (forward * step) * f + (sideways * step) * r;
    s.orbit_target = s.orbit_target + move;
    camera_changed();
}

// Turns the view about the current target; target and distance stay. The history entry is made
// first because it must hold the view being left. The clamp keeps callers within the range that
// the drags also respect.
void set_standard_view(float yaw, float pitch, const char* name) {
    AppState& s = app();
    push_view_history();
    s.orbit_yaw = yaw;
    s.orbit_pitch = std::clamp(pitch, -kPitchLimit, kPitchLimit);
    camera_changed();
    s.status_text = std::string(name) + " view";
}

void set_selection(std::vector<std::uint32_t> faces, std::vector<std::uint32_t> edges) {
    AppState& s = app();
    // Three arguments choose the overload that works on the given state, so this is not a call to
    // itself. The primary face it leaves behind then becomes the hovered face, which keeps a face
    // hovered before from lingering.
    set_selection(s, std::move(faces), std::move(edges));
    s.hovered_face = s.primary_face;
}

// Empties the whole selection: faces, edges, vertices, curves and nodes, with -1 standing for no
// primary or hovered face.
void clear_selection() {
    AppState& s = app();
    s.selected_faces.clear();
    s.selected_edges.clear();
    s.selected_vertices.clear();
    s.primary_face = -1;
    s.hovered_face = -1;
    s.selected_curve_ids.clear();
    s.node_selection.clear();
    // The Select tool holds a selection of its own, and sync_selection_from_select_tool brings the
    // state in line with the tool. Clearing only the state would leave the two disagreeing. The
    // kind is tested before the cast because the cast itself checks nothing.
    if (s.active_tool && s.active_tool_kind == kToolSelect) static_cast<SelectTool*>(s.active_tool.get())->clear();
    s.scene_dirty = true;
}

std::uint64_t ui_state_fingerprint() {
    const AppState& s = app();
    std::uint64_t h = 0x51ed270b27f1c4a5ull;
    auto mix = [&](std::uint64_t v) { h = hash_combine(h, v); };
    mix(static_cast<std::uint64_t>(s.active_tool_kind));
    mix(s.active_tool && s.active_tool->is_busy() ? 1 : 0);
    mix(hash_u32_list(0, s.selected_faces));
    mix(hash_u32_list(0, s.selected_edges));
    mix(hash_u64_list(0, s.selected_curve_ids));
    // The step through 32 bits makes the -1 of no face the plain value 0xFFFFFFFF instead of
    // spreading its sign over 64 bits.
    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.hovered_face)));
    mix(static_cast<std::uint64_t>(s.hover_snap.kind));
    mix(s.scene_dirty ? 1 : 0);
    mix(std::hash<std::string>{}(s.status_text));
    mix(static_cast<std::uint64_t>(s.nav_mode));
    return h;
}

// --- handlers ------------------------------------------------------------------------

namespace {

// Zero stands for an empty, non-numeric or too large argument, since std::stoi throws on these.
// Text after a leading number is ignored: "12abc" gives 12.
int arg_int(const std::string& a) {
    try {
        return std::stoi(a);
    } catch (...) {
        return 0;
    }
}

// Arguments of the tables are written with a point whatever the user's locale.
float arg_float(std::string_view a) {
    while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
    // std::from_chars leaves the value untouched when it finds no number, so this zero is the
    // result for such text. It does not skip spaces either, which is why the loop above removes
    // them.
    float v = 0.0f;
    std::from_chars(a.data(), a.data() + a.size(), v);
    return v;
}

// "x, y, z".
Vec3 arg_vec3(const std::string& a) {
    // Components that are missing stay zero: "0.1, 0, -2" gives all three, "1, 2" gives (1, 2, 0).
    // Text past the third comma is not read.
    float v[3] = {0, 0, 0};
    std::size_t start = 0;
    for (int i = 0; i < 3 && start <= a.size(); ++i) {
        const std::size_t comma = a.find(',', start);
        v[i] = arg_float(std::string_view(a).substr(start, comma == std::string::npos ? a.npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return {v[0], v[1], v[2]};
}

void set_nav_mode(NavMode mode) { app().nav_mode = mode; }

// Walking and the camera tools exclude each other. Entering Walk drops the navigation mode because
// left_down starts a walk drag only while no mode is set.
void toggle_walk() {
    AppState& s = app();
    g_input.walk_mode = !g_input.walk_mode;
    if (g_input.walk_mode) {
        set_nav_mode(NavMode::None);
        g_input.look_around = false;
        s.status_text = "Walk: drag up or down to walk, left or right to turn; W A S D move you. Esc ends Walk.";
    } else {
        s.status_text = "Walk ended.";
    }
    s.scene_dirty = true;
}

// Handles the three camera buttons. These modes last until Esc or another command changes them; an
// id that is not listed returns without touching anything.
void run_toolbar_command(WindowId window, int id) {
    AppState& s = app();
    switch (id) {
        case 2006:
            set_nav_mode(NavMode::Orbit);
            // Look Around also runs as NavMode::Orbit, told apart by this flag alone. Without
            // clearing it the Orbit button would go on turning about the eye.
            g_input.look_around = false;
            s.status_text = "Orbit: drag to turn the view";
            break;
        case 2007:
            set_nav_mode(NavMode::Pan);
            s.status_text = "Pan: drag to move the view";
            break;
        case 2009:
            set_nav_mode(NavMode::Zoom);
            s.status_text = "Zoom: drag up or down";
            break;
        default: return;
    }
    backend().invalidate(window);
}

void weld_command() {
    AppState& s = app();
    // run_command takes the command over and gives back a plain pointer, or null when there is no
    // command to report on. The count is therefore read through a null test, and the cast relies
    // on the type passed in on the same line.
    auto* c = static_cast<WeldVerticesCommand*>(run_command(std::make_unique<WeldVerticesCommand>(s.root_mesh, 1e-4f)));
    const std::uint64_t n = c ? c->welded : 0;
    s.status_text = n == 0 ? "Welded 0 vertices (nothing within tolerance)"
                    : n == 1 ? "Welded 1 vertex"
                             : format("Welded %llu vertices", n);
    refresh_inference();
    s.scene_dirty = true;
}

void triangulate_all_command() {
    AppState& s = app();
    auto* c = static_cast<TriangulateAllCommand*>(run_command(std::make_unique<TriangulateAllCommand>(s.root_mesh)));
    const std::uint64_t n = c ? c->count : 0;
    // The selection holds face ids, and triangulating replaces faces, so the old ids are dropped
    // before anything can use them.
    s.selected_faces.clear();
    s.status_text = n == 0 ? "Triangulated 0 faces (already all triangles)"
                    : n == 1 ? "Triangulated 1 face"
                             : format("Triangulated %llu faces", n);
    refresh_inference();
    s.scene_dirty = true;
}

void stitch_command() {
    AppState& s = app();
    // Both counts are needed for the message, and this one has to be taken before the command
    // runs. A result reads like "Stitched 2 edge pair(s) (open edges: 4 -> 0)".
    const std::uint64_t before = s.root_mesh->count_naked_edges();
    auto* c = static_cast<StitchNakedEdgesCommand*>(
        run_command(std::make_unique<StitchNakedEdgesCommand>(s.root_mesh, 1e-4f)));
    const std::uint64_t after = s.root_mesh->count_naked_edges();
    char buf[160];
    std::snprintf(buf, sizeof buf, "Stitched %llu edge pair(s) (open edges: %llu -> %llu)",
                  static_cast<unsigned long long>(c ? c->stitched : 0), static_cast<unsigned long long>(before),
                  static_cast<unsigned long long>(after));
    s.status_text = buf;
    refresh_inference();
    s.scene_dirty = true;
}

// Shows or hides the faces sharing one key: the tag in the tool context when BY_LAYER is set, else
// the current material. The two commands differ only in how they match faces, so the changed faces
// are read through their common base.
void faces_visible_command(bool by_layer, bool visible) {
    AppState& s = app();
    const std::int32_t key = by_layer ? s.tool_context.tag : s.current_material;
    std::unique_ptr<SetFacesVisibleByKeyCommand> cmd;
    if (by_layer)
        cmd = std::make_unique<SetFacesVisibleByLayerCommand>(s.root_mesh, key, visible);
    else
        cmd = std::make_unique<SetFacesVisibleByMaterialCommand>(s.root_mesh, key, visible);
    auto* c = static_cast<SetFacesVisibleByKeyCommand*>(run_command(std::move(cmd)));
    const std::uint64_t n = c ? c->faces_changed.size() : 0;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s %llu face(s) %s %u", visible ? "Showed" : "Hid", static_cast<unsigned long long>(n),
                  by_layer ? "layer" : "mat", static_cast<unsigned>(key));
    s.status_text = buf;
    refresh_inference();
    s.scene_dirty = true;
}

void count_open_edges() {
    AppState& s = app();
    const std::uint64_t n = s.root_mesh->count_naked_edges();
    s.status_text = n == 0 ? "0 open edges — mesh is a fully closed/watertight solid"
                    : n == 1 ? "1 open/boundary edge (0 = watertight; nonzero is normal for flat/open geometry)"
                             : format("%llu open/boundary edges (0 = watertight; nonzero is normal for flat/open geometry)", n);
}

void select_soft_hidden_faces() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = s.root_mesh->soft_hidden_faces();
    // Counted before the list is moved into set_selection, after which it can no longer be relied
    // on.
    const std::uint64_t n = faces.size();
    set_selection(std::move(faces), {});
    s.scene_dirty = true;
    s.status_text = format("Selected %llu soft-hidden face(s)", n);
}

void report_mesh_volume() {
    AppState& s = app();
    s.status_text = "Mesh volume: " + format_volume(s.root_mesh->compute_volume(), s.document.length_unit);
}

void report_selection_area() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Selection area: no faces selected";
        return;
    }
    // Only the face count goes through the fixed buffer; the area text is a std::string of any
    // length and is joined outside it.
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%zu face(s))", faces.size());
    s.status_text = "Selection area: " + format_area(s.root_mesh->area_of_faces(faces), s.document.length_unit) + buf;
}

// Ctrl+Alt+E and Ctrl+Alt+F: every soft edge of the edited mesh hardened, every face of it
// turned over; one undo step each.
void harden_edges_command() {
    AppState& s = app();
    auto* c = static_cast<HardenEdgesCommand*>(run_command(std::make_unique<HardenEdgesCommand>(&active_mesh_of(s))));
    s.status_text = format("Hardened %llu edges", c ? c->count : 0);
    refresh_inference();
}

void reverse_all_faces_command() {
    AppState& s = app();
    auto* c = static_cast<ReverseFacesCommand*>(run_command(std::make_unique<ReverseFacesCommand>(&active_mesh_of(s))));
    s.status_text = format("Reversed %llu faces", c ? c->count : 0);
    refresh_inference();
}

// The selected (else hovered) faces of the edited mesh turned over; one undo step.
void reverse_faces_command() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Reverse Faces: select at least 1 face";
        return;
    }
    // The wanted count is kept because the list is moved into the command. The message then shows
    // both, for example 3 of 5 when two of the faces could not be turned.
    const std::size_t wanted = faces.size();
    auto* c = static_cast<ReverseFaceSubsetCommand*>(
        run_command(std::make_unique<ReverseFaceSubsetCommand>(&active_mesh_of(s), std::move(faces))));
    char buf[128];
    std::snprintf(buf, sizeof buf, "Reversed %d of %zu selected face(s)", c ? static_cast<int>(c->count) : 0, wanted);
    s.status_text = buf;
    refresh_inference();
}

// Holes filled, then the open edges left over stitched, as one undo step.
void fill_holes_command() {
    AppState& s = app();
    Mesh& mesh = active_mesh_of(s);
    const std::uint64_t before = mesh.count_naked_edges();
    std::uint64_t filled = 0, stitched = 0;
    // Taken before the group opens, so that note_history_change can compare the history from
    // before the operation with that after it.
    const std::uint64_t stamp = s.history.stamp();
    // Holes and stitches both start at open edges: a closed mesh makes no undo step.
    if (before > 0) {
        // The group makes the two commands one undo step and closes with this block.
        // note_history_change comes after the block so that it sees the finished step.
        CommandGroupScope group(s.history, "Fill Holes");
        auto* f = static_cast<FillHolesCommand*>(run_command(std::make_unique<FillHolesCommand>(&mesh)));
        filled = f ? f->filled : 0;
        auto* st = static_cast<StitchNakedEdgesCommand*>(
            run_command(std::make_unique<StitchNakedEdgesCommand>(&mesh, 1e-4f)));
        stitched = st ? st->stitched : 0;
    }
    note_history_change(stamp);
    char buf[160];
    std::snprintf(buf, sizeof buf, "Filled %zu hole(s), stitched %zu pair(s) (open edges: %zu -> %zu)",
                  static_cast<std::size_t>(filled), static_cast<std::size_t>(stitched),
                  static_cast<std::size_t>(before), static_cast<std::size_t>(mesh.count_naked_edges()));
    s.status_text = buf;
    refresh_inference();
}

// Unlike Fill Holes this needs no group: a single command welds, stitches and fills, so it is one
// undo step already.
void repair_mesh_command() {
    AppState& s = app();
    Mesh& mesh = active_mesh_of(s);
    const std::uint64_t before = mesh.count_naked_edges();
    auto* c = static_cast<RepairTopologyCommand*>(run_command(std::make_unique<RepairTopologyCommand>(&mesh, 1e-4f)));
    char buf[192];
    std::snprintf(buf, sizeof buf, "Repaired mesh: welded %zu, stitched %zu, filled %zu (open edges: %zu -> %zu)",
                  static_cast<std::size_t>(c ? c->welded : 0), static_cast<std::size_t>(c ? c->stitched : 0),
                  static_cast<std::size_t>(c ? c->filled : 0), static_cast<std::size_t>(before),
                  static_cast<std::size_t>(mesh.count_naked_edges()));
    s.status_text = buf;
    refresh_inference();
}

void triangulate_face_command() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    // Works on one face at a time, and the hovered face counts when target_faces falls back to it.
    // None or several end here with a message.
    if (faces.size() != 1) {
        s.status_text = "Triangulate face: select exactly 1 face first";
        return;
    }
    Mesh& mesh = active_mesh_of(s);
    // A face with nothing to split makes no undo step.
    const bool splittable = faces[0] < mesh.faces().size() && mesh.faces()[faces[0]].alive &&
                            mesh.face_vertices(faces[0]).size() >= 4;
    // The conditions are ordered: the id must be in range before the face is looked at, and the
    // face must be alive before its corners are counted. A triangle has three corners, so no
    // command is built for it and the null pointer leads to the message below.
    auto* c = splittable ? static_cast<TriangulateFaceCommand*>(
                               run_command(std::make_unique<TriangulateFaceCommand>(&mesh, faces[0])))
                         : nullptr;
    if (!c || !c->executed) {
        s.status_text = "Triangulate face: already a triangle (or invalid/dead face)";
        return;
    }
    const std::size_t n = c->new_faces.size();
    // The face just split is gone in favour of its triangles, so its id must not stay selected.
    s.selected_faces.clear();
    char buf[128];
    std::snprintf(buf, sizeof buf, "Triangulated face %u into %zu triangle(s)", faces[0], n);
    s.status_text = buf;
    refresh_inference();
}

// Soften at the stored angle among the selected edges and the edges around the target faces;
// with none of either, over the whole edited mesh. One undo step.
void soften_edges_command() {
    AppState& s = app();
    Mesh& mesh = active_mesh_of(s);
    const float angle = s.soften_angle_deg;
    // A copy, because edges around the faces are added to it and the user's own selection should
    // not grow.
    std::vector<std::uint32_t> edges = s.selected_edges;
    for (std::uint32_t f : target_faces()) {
        // An id can outlive its face; one that is out of range or dead contributes no edges.
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        const std::vector<std::uint32_t> around = mesh.face_edges(f);
        edges.insert(edges.end(), around.begin(), around.end());
    }
    // Neighbouring faces both list the edge they share. Two quads side by side give 8 entries, and
    // 7 remain once the duplicates are sorted together and removed.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Remembered now because the list is moved into the command on the next statement, while the
    // message still needs to know which case ran.
    const bool in_selection = !edges.empty();
    auto command = in_selection ? std::make_unique<SoftenEdgesCommand>(&mesh, angle, std::move(edges))
                                : std::make_unique<SoftenEdgesCommand>(&mesh, angle);
    auto* c = static_cast<SoftenEdgesCommand*>(run_command(std::move(command)));
    char buf[128];
    std::snprintf(buf, sizeof buf, "Softened %d edges (%g\u00b0)%s", c ? static_cast<int>(c->count) : 0,
                  static_cast<double>(angle), in_selection ? " in the selection" : " in the model");
    s.status_text = buf;
    refresh_inference();
}

// The target faces projected onto the one plane fitted (least squares) to all their corners.
void flatten_selection_command() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Flatten: no faces selected";
        return;
    }
    Mesh& mesh = active_mesh_of(s);
    std::vector<Vec3> points;
    // Each corner is taken once even when several faces meet in it, so shared corners do not pull
    // the fitted plane towards themselves.
    for (std::uint32_t v : unique_face_vertex_ids(mesh, faces)) points.push_back(mesh.vertices()[v].position());
    const FittedPlane plane = fit_plane_least_squares(points.data(), points.size());
    // Corners that determine no plane, such as ones lying on a single line, end here with the mesh
    // unchanged.
    if (!plane.ok) {
        s.status_text = "Flatten: no plane fits the selected faces";
        return;
    }
    // Corners already within the flattening tolerance of the plane make no undo step.
    const bool flat = std::all_of(points.begin(), points.end(),
                                  [&](Vec3 p) { return std::fabs(dot(p - plane.point, plane.normal)) <= 1e-6f; });
    auto* c = flat ? nullptr
                   : static_cast<FlattenFacesToPlaneCommand*>(run_command(std::make_unique<FlattenFacesToPlaneCommand>(
                         &mesh, std::move(faces), plane.point, plane.normal)));
    // Covers both ways of nothing happening: no command was built because the corners were flat
    // already, or it ran and moved none.
    if (!c || c->moved == 0) {
        s.status_text = "Flattened 0 vertices (already coplanar)";
        return;
    }
    s.status_text = format("Flattened %llu vertices", c->moved);
    refresh_inference();
}

void make_planar_command() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Make planar: no faces selected";
        return;
    }
    auto* c = static_cast<MakePlanarCommand*>(
        run_command(std::make_unique<MakePlanarCommand>(&active_mesh_of(s), std::move(faces), 1e-6f)));
    // A null result and a command that changed nothing are told to the user in the same words.
    if (!c || c->is_noop()) {
        s.status_text = "Make planar: the selection was already flat (nothing moved)";
        return;
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "Make planar: %zu face(s) projected, %zu vertices moved",
                  static_cast<std::size_t>(c->result.projected), static_cast<std::size_t>(c->result.moved));
    s.status_text = buf;
    refresh_inference();
}

// Maps the handler names used by the command and shortcut tables to code. All handlers share one
// signature, window and argument text, and ignore what they do not need. A name in those tables
// without an entry here is not run: find_handler returns null and each caller falls back in its
// own way.
HandlerTable build_handlers() {
    HandlerTable table = {
        {"activate_tool", [](WindowId, const std::string& a) { activate_tool(arg_int(a)); }},
        {"do_rename_tag", [](WindowId w, const std::string&) { do_rename_tag(w); }},
        {"do_undo",
         [](WindowId, const std::string&) {
             // The stamp from before the undo lets note_history_change recognise that the history
             // moved. Snapping is rebuilt last, from the geometry the undo brought back.
             AppState& s = app();
             const std::uint64_t st = s.history.stamp();
             s.history.undo();
             jpp_session().state.take_repeat_armed();  // a push can no longer be amended
             note_history_change(st);
             refresh_inference();
         }},
        {"do_redo",
         [](WindowId, const std::string&) {
             AppState& s = app();
             const std::uint64_t st = s.history.stamp();
             s.history.redo();
             jpp_session().state.take_repeat_armed();  // a push can no longer be amended
             note_history_change(st);
             refresh_inference();
         }},
        {"toggle_walk", [](WindowId, const std::string&) { toggle_walk(); }},
        {"run_toolbar_command", [](WindowId w, const std::string& a) { run_toolbar_command(w, arg_int(a)); }},
        {"do_previous_view", [](WindowId, const std::string&) { do_previous_view(); }},
        {"do_next_view", [](WindowId, const std::string&) { do_next_view(); }},
        {"weld", [](WindowId, const std::string&) { weld_command(); }},
        {"triangulate_all", [](WindowId, const std::string&) { triangulate_all_command(); }},
        {"stitch", [](WindowId, const std::string&) { stitch_command(); }},
        {"hide_layer_faces", [](WindowId, const std::string&) { faces_visible_command(true, false); }},
        {"show_layer_faces", [](WindowId, const std::string&) { faces_visible_command(true, true); }},
        {"show_material_faces", [](WindowId, const std::string&) { faces_visible_command(false, true); }},
        {"count_open_edges", [](WindowId, const std::string&) { count_open_edges(); }},
        {"select_soft_hidden_faces", [](WindowId, const std::string&) { select_soft_hidden_faces(); }},
        {"set_axis_lock", [](WindowId, const std::string& a) { set_axis_lock(arg_int(a)); }},
        {"report_mesh_volume", [](WindowId, const std::string&) { report_mesh_volume(); }},
        {"report_selection_area", [](WindowId, const std::string&) { report_selection_area(); }},
        {"show_keyboard_shortcuts", [](WindowId w, const std::string&) { show_keyboard_shortcuts(w); }},
        {"show_model_info", [](WindowId w, const std::string&) { show_model_info(w); }},
        {"show_preferences", [](WindowId w, const std::string&) { show_preferences(w); }},
        {"show_welcome_window", [](WindowId w, const std::string&) { show_welcome_window(w); }},
        {"connect_ai_apps", [](WindowId w, const std::string&) { connect_ai_apps(w); }},
        {"begin_update_check", [](WindowId w, const std::string&) { begin_update_check(w, true); }},
        {"do_select_all", [](WindowId, const std::string&) { do_select_all(); }},
        {"do_invert_selection", [](WindowId, const std::string&) { do_invert_selection(); }},
        {"do_grow_selection", [](WindowId, const std::string&) { do_grow_selection(); }},
        {"do_shrink_selection", [](WindowId, const std::string&) { do_shrink_selection(); }},
        {"do_select_connected", [](WindowId, const std::string&) { do_select_connected(); }},
        {"do_select_coplanar", [](WindowId, const std::string&) { do_select_coplanar(); }},
        {"do_select_up_facing", [](WindowId, const std::string&) { do_select_up_facing(); }},
        {"do_select_edge_loop", [](WindowId, const std::string&) { do_select_edge_loop(); }},
        {"do_select_edge_ring", [](WindowId, const std::string&) { do_select_edge_ring(); }},
        {"do_select_face_loop", [](WindowId, const std::string&) { do_select_face_loop(); }},
        {"do_select_quad_loop", [](WindowId, const std::string&) { do_select_quad_loop(); }},
        {"do_select_boundary_edges", [](WindowId, const std::string&) { do_select_boundary_edges(); }},
        {"do_select_in_region", [](WindowId, const std::string&) { do_select_in_region(); }},
        {"do_select_similar_area", [](WindowId, const std::string&) { do_select_similar_area(); }},
        {"do_selection_centroid", [](WindowId, const std::string&) { do_report_selection_centroid(); }},
        {"do_selection_perimeter", [](WindowId, const std::string&) { do_report_selection_perimeter(); }},
        {"toggle_guides_shown", [](WindowId, const std::string&) { toggle_guides_shown(app()); }},
        {"toggle_dimensions_shown", [](WindowId, const std::string&) { toggle_dimensions_shown(app()); }},
        {"toggle_hidden_geometry", [](WindowId, const std::string&) { toggle_hidden_geometry(app()); }},
        {"toggle_profiles", [](WindowId, const std::string&) { toggle_profiles(app()); }},
        {"toggle_xray", [](WindowId, const std::string&) { toggle_xray(app()); }},
        {"toggle_wireframe", [](WindowId, const std::string&) { toggle_wireframe(app()); }},
        {"toggle_hidden_line", [](WindowId, const std::string&) { toggle_hidden_line(app()); }},
        {"toggle_anti_aliasing", [](WindowId, const std::string&) { toggle_anti_aliasing(app()); }},
        {"toggle_parallel_projection", [](WindowId, const std::string&) { toggle_parallel_projection(app()); }},
        {"toggle_default_tray", [](WindowId, const std::string&) { toggle_default_tray(app()); }},
        {"toggle_edge_style", [](WindowId, const std::string& a) { toggle_edge_style(app(), a); }},
        {"show_selection_area", [](WindowId w, const std::string&) { show_selection_area(w); }},
        {"do_lock_node", [](WindowId, const std::string& a) { do_lock_node(a == "true"); }},
        {"do_unlock_all", [](WindowId, const std::string&) { do_unlock_all(); }},
        {"do_toggle_node_hidden", [](WindowId, const std::string&) { do_toggle_node_hidden(); }},
        {"do_nudge", [](WindowId, const std::string& a) { do_nudge(arg_vec3(a)); }},
        {"do_rotate_node", [](WindowId, const std::string& a) { do_rotate_node(arg_float(a)); }},
        {"do_scale_node", [](WindowId, const std::string& a) { do_scale_node(arg_float(a)); }},
        {"do_reset_scale", [](WindowId, const std::string&) { do_reset_scale(); }},
        {"do_zero_translation", [](WindowId, const std::string&) { do_zero_translation(); }},
        {"do_delete_guides", [](WindowId, const std::string&) { do_clear_guides(); }},
        {"do_clear_dimensions", [](WindowId, const std::string&) { do_clear_dimensions(); }},
        {"do_harden_edges", [](WindowId, const std::string&) { harden_edges_command(); }},
        {"do_reverse_all_faces", [](WindowId, const std::string&) { reverse_all_faces_command(); }},
        {"do_reverse_faces", [](WindowId, const std::string&) { reverse_faces_command(); }},
        {"do_fill_holes", [](WindowId, const std::string&) { fill_holes_command(); }},
        {"do_repair_mesh", [](WindowId, const std::string&) { repair_mesh_command(); }},
        {"do_triangulate_face", [](WindowId, const std::string&) { triangulate_face_command(); }},
        {"do_make_planar", [](WindowId, const std::string&) { make_planar_command(); }},
        {"do_flatten_selection", [](WindowId, const std::string&) { flatten_selection_command(); }},
        {"start_divodavu",
         [](WindowId, const std::string&) {
             AppState& s = app();
             start_divodavu(s.node_selection, target_faces().size() + s.selected_edges.size());
         }},
        {"do_soften_edges", [](WindowId, const std::string&) { soften_edges_command(); }},
    };
    // The remaining handlers are added by the groups that own them, into the same table, so
    // lookups do not care where a handler is defined.
    add_document_handlers(table);
    add_edit_handlers(table);
    add_typing_handlers(table);
    add_session_handlers(table);
    return table;
}

const HandlerTable& handlers() {
    // Built on the first lookup and kept until the program ends, which is what makes the pointers
    // returned by find_handler lasting.
    static const HandlerTable table = build_handlers();
    return table;
}

}  // namespace

// Null means the name has no handler, so callers must test the result. The pointer leads into the
// shared table and must not be deleted.
const CommandHandler* find_handler(const std::string& name) {
    const auto& t = handlers();
    const auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

}  // namespace zelkor

namespace zelkor {

using namespace gui;

namespace {

// ON is the new value, so flip the flag before calling.
std::string toggle_text(bool on, const char* yes, const char* no) { return on ? yes : no; }

// A copy of NODE's live faces through TRANSFORM; false when the node has no live face.
bool copy_node_faces(const SceneNode* node, const Mat4& transform, Mesh& out) {
    const Mesh& m = app().document.node_mesh(node);
    // An empty source leaves OUT untouched. The final test counts the faces of OUT as a whole, so
    // it answers for this copy only when the caller passes an empty mesh, as solid_tool does.
    if (m.count_alive_faces() == 0) return false;
    std::vector<std::uint32_t> added;
    out.merge_mesh(added, m, transform, true);
    return out.count_alive_faces() > 0;
}

// Two selected groups are combined with each other; any other number takes the first selected one
// against the root mesh. In both cases the second solid is copied into the target's space first,
// since the boolean works on one mesh. WHICH indexes the tables below and must be 0 to 4.
void solid_tool(std::int32_t which) {
    // 0 Union, 1 Subtract, 2 Trim, 3 Intersect, 4 Outer Shell.
    static const char* const names[] = {"Union", "Subtract", "Trim", "Intersect", "Outer Shell"};
    // Three operations serve five tools: Subtract and Trim share one and differ in whether the
    // cutter survives; Union and Outer Shell share another.
    static const std::int32_t codes[] = {0, 1, 1, 2, 0};
    AppState& s = app();
    const std::string name = names[which];
    const std::int32_t op = codes[which];
    const bool cutter_first = which == 1 || which == 2;
    const bool trim = which == 2;
    std::vector<SceneNode*> nodes = selected_nodes(app());
    if (nodes.empty()) {
        s.status_text = cutter_first ? name + ": select the cutter first, then Shift+click the solid to cut."
                                     : name + ": select a group or component first";
        return;
    }
    if (nodes.size() == 2) {
        // Subtract and Trim ask for the cutter first, so picking A and then B cuts B with A. For
        // the other tools the first one picked is the one that receives the result.
        SceneNode* target = cutter_first ? nodes[1] : nodes[0];
        SceneNode* tool = cutter_first ? nodes[0] : nodes[1];
        if (target->locked || tool->locked) {
            s.status_text = name + ": one of the two groups is locked";
            return;
        }
        if (s.document.node_mesh(target).count_alive_faces() == 0 ||
            s.document.node_mesh(tool).count_alive_faces() == 0) {
            s.status_text = name + ": both selected groups need geometry";
            return;
        }
        // Takes the tool's geometry from its own space to the world and on into the target's
        // space. With the target moved to x = 5 and the tool to x = 7, the tool's origin lands at
        // x = 2 inside the target.
        const Mat4 tw = s.document.node_world_transform_or(target, Mat4{});
        const Mat4 ow = s.document.node_world_transform_or(tool, Mat4{});
        Mesh copy;
        copy_node_faces(tool, tw.inverse() * ow, copy);
        bool changed = false;
        const std::uint64_t stamp = s.history.stamp();
        {
            // The boolean and the removal of the consumed solid form one step, so a single undo
            // brings both groups back as they were.
            CommandGroupScope group(s.history, name);
            auto* c = static_cast<SolidBooleanCommand*>(run_command(
                std::make_unique<SolidBooleanCommand>(&s.document.mutable_node_mesh(target), std::move(copy), op)));
            changed = c && c->executed;
            // The second solid is removed only after the boolean has really changed something, and
            // Trim keeps its cutter in any case.
            if (changed && !trim) run_command(std::make_unique<DeleteNodeCommand>(&s.document, tool));
        }
        note_history_change(stamp);
        // The selection still held the tool's node, which may just have been deleted; only the
        // target is certain to remain.
        app().node_selection = {target};
        refresh_inference();
        s.scene_dirty = true;
        if (changed) {
            const char* suffix = trim ? " — the second one picked is trimmed, the cutter is kept"
                                 : which == 1 ? " — the first one picked cut the second"
                                              : " — the result is the first one picked";
            s.status_text = "Solid: " + name + " of the two selected groups" + suffix + " (Ctrl+Z undoes)";
        } else {
            s.status_text = "Solid Tools: nothing to combine";
        }
        return;
    }
    SceneNode* tool = nodes.front();
    Mesh copy;
    // The root mesh lies in world space, so the node's world transform alone brings the copy into
    // place.
    if (!copy_node_faces(tool, s.document.node_world_transform_or(tool, Mat4{}), copy)) {
        s.status_text = name + ": that group has no geometry";
        return;
    }
    bool changed = false;
    const std::uint64_t stamp = s.history.stamp();
    {
        // Trim runs a single command and needs no group. The pointer lets the group be optional
        // and still close at the end of this block.
        std::unique_ptr<CommandGroupScope> group;
        if (!trim) group = std::make_unique<CommandGroupScope>(s.history, name);
        auto* c = static_cast<SolidBooleanCommand*>(
            run_command(std::make_unique<SolidBooleanCommand>(s.root_mesh, std::move(copy), op)));
        changed = c && c->executed;
        if (changed && !trim) {
            run_command(std::make_unique<DeleteNodeCommand>(&s.document, tool));
            // The list holds pointers to nodes, and the one selected here has just been deleted.
            app().node_selection.clear();
        }
    }
    note_history_change(stamp);
    s.selected_faces.clear();
    refresh_inference();
    s.scene_dirty = true;
    if (!changed) {
        s.status_text = "Solid Tools: nothing to combine";
    } else if (trim) {
        s.status_text = "Solid: Trim applied — the cutter is still there";
    } else {
        const char* what = which == 1 ? "the cutter was consumed" : which == 3 ? "only the overlap is left" : "the two solids are one now";
        s.status_text = "Solid: " + name + " applied — " + what + " (Ctrl+Z undoes)";
    }
}

void add_detail() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Add Detail: select the triangles to subdivide first";
        return;
    }
    // Kept for the comparison below, because the list itself moves into the command. If 5 faces
    // were asked for and 3 replaced, the message mentions the ones left alone.
    const std::size_t asked = faces.size();
    auto* c = static_cast<SubdivideFacesCommand*>(
        run_command(std::make_unique<SubdivideFacesCommand>(s.root_mesh, std::move(faces))));
    s.selected_faces.clear();
    refresh_inference();
    s.scene_dirty = true;
    const std::uint64_t made = c ? c->new_faces : 0;
    const bool skipped = c && c->replaced.size() < asked;
    char buf[160];
    std::snprintf(buf, sizeof buf, "Add Detail — %llu new face(s)%s", static_cast<unsigned long long>(made),
                  skipped ? " · non-triangles left alone" : "");
    s.status_text = buf;
}

// Uses the selected face as a footprint for grading the terrain: its outline seen from above, the
// mean height of its corners as the level, and a radius that grows with its size.
void stamp() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.size() != 1) {
        s.status_text = "Stamp: select exactly one face to use as the footprint";
        return;
    }
    const Mesh& m = *s.root_mesh;
    std::vector<Vec2> outline;
    Vec3 sum;
    std::size_t count = 0;
    // A dead face adds no corners, so it ends at the same message as a face with fewer than three.
    if (m.face_alive(faces[0])) {
        std::vector<std::uint32_t> ring;
        m.face_vertices_into(faces[0], ring);
        for (std::uint32_t v : ring) {
            const Vertex& vx = m.vertices()[v];
            const Vec3 p{vx.x, vx.y, vx.z};
            outline.push_back({p.x, p.y});
            sum = sum + p;
            ++count;
        }
    }
    if (count < 3) {
        s.status_text = "Stamp: that face has no outline";
        return;
    }
    // The mean of the corners: x and y serve as the centre for the radius, z as the level. It is
    // taken from the corners, not from the area, so closely spaced corners weigh more.
    const Vec3 c = (1.0f / static_cast<float>(count)) * sum;
    float radius = 0.5f;
    // The farthest corner from the centre, measured level, but at least 0.5. A square of side 4
    // around the origin gives the distance to (2, 2), about 2.83.
    for (const Vec2& q : outline) radius = std::max(radius, std::hypot(q.x - c.x, q.y - c.y));
    auto* cmd = static_cast<StampTerrainCommand*>(
        run_command(std::make_unique<StampTerrainCommand>(s.root_mesh, std::move(outline), c.z, radius)));
    refresh_inference();
    s.scene_dirty = true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "Stamp — %d vertex(es) graded", cmd ? static_cast<int>(cmd->count) : 0);
    s.status_text = buf;
}

// Flips one of the 14 tray panels, numbered 0 to 13; other numbers are ignored. The tray is docked
// even when a panel is closed, and only a panel being opened is remembered as the last one.
void toggle_tray_panel(std::int32_t n) {
    if (n < 0 || n > 13) return;
    bool& open = tray_panel_open_flag(n);
    open = !open;
    app().tray_docked = true;
    if (open) g_input.last_tray_panel = n;
}

// The commands the window procedure carries out itself; false for one whose services
// have not landed (it then takes default handling as a gap does).
bool run_inline(WindowId window, CommandId id) {
    // Returning true tells on_command that the command is done and the window should repaint;
    // false hands it to default handling. Ranges of ids that map to an index come first, single
    // commands after them.
    AppState& s = app();
    if (id >= 3280 && id <= 3288) {
        const auto& list = recent_files();
        // Ids 3280 to 3288 are places 0 to 8 in the recent list. A place beyond the list's end
        // does nothing but still counts as handled.
        const std::size_t i = id - 3280u;
        if (i < list.size()) {
            const std::string& path = list[i];
            std::error_code ec;
            // The form with an error code does not throw for a path that cannot be reached; such a
            // file is reported like a missing one. This test comes before the question about
            // unsaved changes, so the user is not asked for a file that cannot be opened.
            if (!std::filesystem::exists(path, ec)) {
                backend().message_box(window, path + "\n\nThis file has been moved or deleted.", "Open",
                                      MB_OK | MB_ICONWARNING);
            } else if (confirm_save_changes(window)) {
                open_or_import_file(window, path);
            }
        }
        return true;
    }
    if (id >= 2030 && id <= 2049) {
        toggle_toolbar_visible(window, static_cast<std::int32_t>(id) - 2030);
        return true;
    }
    if (id >= 2060 && id <= 2073) {
        toggle_tray_panel(id - 2060);
        return true;
    }
    if (id >= 1210 && id <= 1239) {
        // The first id of the range is 1210, so the stored style runs from -1 for 1210 to 28 for
        // 1239.
        g_input.wall_style = static_cast<std::int32_t>(id) - 1211;
        activate_tool(kToolWall);
        s.status_text = "Wall style: plain thickness";
        return true;
    }
    switch (id) {
        case 1008:
            s.beauty = !s.beauty;
            s.status_text = toggle_text(s.beauty, "Beauty shading on.", "Beauty shading off.");
            s.scene_dirty = true;
            return true;
        case 1013:
            s.show_edges = !s.show_edges;
            s.status_text = toggle_text(s.show_edges, "Edges on.", "Edges off.");
            s.scene_dirty = true;
            return true;
        case 1020:
            s.large_tool_set = !s.large_tool_set;
            // Showing or hiding this bar changes the room left for the view, and client_to_view
            // and picking depend on that size, so it is worked out again at once. The scene tabs
            // do the same.
            update_viewport_size(window);
            s.status_text = toggle_text(s.large_tool_set, "Zirev Erod Oro shown", "Zirev Erod Oro hidden");
            return true;
        case 1021:
            s.world_axes = !s.world_axes;
            s.status_text = toggle_text(s.world_axes, "Axes shown", "Axes hidden");
            s.scene_dirty = true;
            return true;
        case 1022:
            s.model_hud = !s.model_hud;
            s.status_text = toggle_text(s.model_hud, "Model counters shown", "Model counters hidden");
            return true;
        case 1023:
            s.scene_tabs = !s.scene_tabs;
            update_viewport_size(window);
            s.status_text = toggle_text(s.scene_tabs, "Scene tabs shown", "Scene tabs hidden");
            return true;
        case 1024:
            s.scale_figure = !s.scale_figure;
            s.status_text = toggle_text(s.scale_figure, "Scale figure shown", "Scale figure hidden");
            s.scene_dirty = true;
            return true;
        case 1025:
            // Once the GPU viewport has failed the switch stays where it is and the user is told
            // why.
            if (s.gl_failed) {
                s.status_text = "GPU viewport unavailable on this host — CPU raster only";
                return true;
            }
            s.gl_enabled = !s.gl_enabled;
            // Switching off marks the scene dirty so the CPU raster draws it anew; switching on
            // marks the viewport fresh instead.
            if (!s.gl_enabled) {
                s.scene_dirty = true;
                s.status_text = "GPU Viewport OFF — CPU ray-caster";
            } else {
                s.viewport_fresh = true;
                s.status_text = "GPU Viewport ON";
            }
            backend().invalidate(window);
            return true;
        case 1027:
            s.back_faces_tinted = !s.back_faces_tinted;
            s.status_text = toggle_text(s.back_faces_tinted, "Back faces shown in blue-grey — anything blue is reversed",
                                        "Back faces painted like front faces");
            s.scene_dirty = true;
            return true;
        case 1028:
            s.monochrome = !s.monochrome;
            s.status_text = toggle_text(s.monochrome, "Monochrome — materials off, shading kept", "Materials shown");
            s.scene_dirty = true;
            return true;
        case 1032:
            g_input.mirror_face_plane = !g_input.mirror_face_plane;
            // The face-plane and axis-offset ways of mirroring exclude each other, so choosing one
            // clears the other. Command 3390 does the same the other way round.
            g_input.mirror_axis_offset = false;
            activate_tool(kToolMirror);
            if (g_input.mirror_face_plane) s.status_text = "Mirror: click a face to fold across its own plane (any slope)";
            return true;
        case 1041:
            if (update_ui_state().newer_known && !update_ui_state().download_running.load())
                show_update_dialog(window);
            else
                begin_update_check(window, true);
            return true;
        case 1043: {
            UpdateSettings& st = update_settings();
            st.report_crashes = !st.report_crashes;
            save_update_settings();
            s.status_text = toggle_text(st.report_crashes, "Send crash reports: on", "Send crash reports: off");
            return true;
        }
        case 1139:
            // Steps through off, 0.35 and 0.7 and back to off. Comparing with ranges instead of
            // exact values lets any stored strength find its place in the cycle: 0.4 goes on to
            // 0.7, 0.6 goes to off.
            if (s.vignette <= 0.0f) {
                s.vignette = 0.35f;
                s.status_text = "Vignette Mild — beauty only";
            } else if (s.vignette < 0.5f) {
                s.vignette = 0.7f;
                s.status_text = "Vignette Strong — beauty only";
            } else {
                s.vignette = 0.0f;
                s.status_text = "Vignette OFF — View > Vignette";
            }
            s.scene_dirty = true;
            return true;
        case 1402:
            if (!do_delete_selection())
                s.status_text = "Erase: nothing selected (Select tool, click a face, edge or group, then Delete)";
            return true;
        case 1143:
            if (s.open_node) {
                close_open_container(s);
                backend().invalidate(window);
            }
            return true;
        case 1144: solid_tool(1); return true;
        case 1301:
            s.tray_instructor_open = !s.tray_instructor_open;
            s.status_text = toggle_text(s.tray_instructor_open, "Instructor shown", "Instructor hidden");
            return true;
        case 1401:
            s.tray_docked = true;
            s.tray_entity_open = true;
            s.status_text = "Entity Info shown";
            return true;
        case 1506:
            s.scene_tabs = false;
            update_viewport_size(window);
            s.status_text = "Scene tabs hidden — View ▸ Scene Tabs to restore";
            return true;
        case 1507:
            // The same command stops a running animation, and it does so before looking at the
            // scenes, so stopping works whatever has become of them.
            if (g_input.playing) {
                g_input.playing = false;
                backend().kill_timer(window, 3);
                return true;
            }
            if (s.document.scenes.empty()) {
                s.status_text = "Play Animation: no scenes";
                return true;
            }
            return false;
        // Yaw and pitch say where the eye stands as seen from the target, in radians. Front has
        // yaw -90 degrees, so the eye is on the -Y side; Right has yaw 0 and puts it on +X. Iso
        // uses -45 degrees and a height of about 35.26 degrees, the angle at which the three axes
        // look equally long.
        case 1601: set_standard_view(-0.7854f, 0.6155f, "Iso"); return true;
        case 1602: set_standard_view(-1.5708f, 1.5533f, "Top"); return true;
        case 1603: set_standard_view(-1.5708f, -1.5533f, "Bottom"); return true;
        case 1604: set_standard_view(-1.5708f, 0.0f, "Front"); return true;
        case 1605: set_standard_view(1.5708f, 0.0f, "Back"); return true;
        case 1606: set_standard_view(3.14159f, 0.0f, "Left"); return true;
        case 1607: set_standard_view(0.0f, 0.0f, "Right"); return true;
        case 1609:
        case 1610:
            g_input.two_point_perspective = false;
            // The command names a projection while the helper only flips it. Calling the helper
            // just when the two differ makes choosing Parallel twice leave it parallel.
            if (s.view_camera.ortho != (id == 1609)) toggle_parallel_projection(s);
            s.status_text = id == 1609 ? "Parallel projection" : "Perspective";
            return true;
        case 1613: {
            set_nav_mode(NavMode::FieldOfView);
            update_fov_typing_status();
            return true;
        }
        case 1614:
            set_nav_mode(NavMode::ZoomWindow);
            s.status_text = "Zoom Window: drag a box around what you want to fill the view";
            return true;
        case 1615:
            s.view_camera.ortho = false;
            push_view_history();
            // A level line of sight is what keeps vertical edges upright in the picture. For the
            // same reason navigate_move ends this mode as soon as an orbit drag has a vertical
            // part.
            s.orbit_pitch = 0.0f;
            camera_changed();
            g_input.two_point_perspective = true;
            g_input.walk_mode = false;
            set_nav_mode(NavMode::Pan);
            s.status_text = "Two-point perspective. Drag to pan; orbiting leaves it.";
            s.scene_dirty = true;
            return true;
        case 1616:
            set_nav_mode(NavMode::Orbit);
            // While walking, navigate_move does not use the look-around branch, so the flag is
            // left as it is.
            if (!g_input.walk_mode) g_input.look_around = true;
            s.status_text = "Drag to look around. The eye stays where it is.";
            return true;
        case 1617:
            set_nav_mode(NavMode::PositionCamera);
            s.status_text = "Position Camera — click where you want to stand";
            return true;
        case 1619:
            activate_tool(kToolSelect);
            g_input.lasso_mode = true;
            g_input.lasso_points.clear();
            s.status_text =
                "Drag a loop around what you want to select. Shift = Add/Subtract. Ctrl = Add. Shift + Ctrl = Subtract.";
            return true;
        case 1622:
            s.drawing_axes = Mat4{};
            s.status_text = "Axes reset to the world frame";
            s.scene_dirty = true;
            return true;
        case 1626: add_detail(); return true;
        case 1627: solid_tool(0); return true;
        case 1628: solid_tool(2); return true;
        case 1629: solid_tool(3); return true;
        case 1630: solid_tool(4); return true;
        case 1631: stamp(); return true;
        case 1632:
            g_input.text3d = false;
            activate_tool(kToolText);
            return true;
        case 1633:
            g_input.text3d = true;
            activate_tool(kToolText);
            s.status_text = "3D Text — click where it goes, type, then Enter";
            return true;
        case 1640: case 1641: case 1642: case 1643: case 1644: {
            static const char* const fonts[] = {"Arial", "Times New Roman", "Tahoma", "Courier New", "Verdana"};
            s.text3d_font = fonts[id - 1640];
            s.status_text = std::string("3D Text font: ") + fonts[id - 1640];
            return true;
        }
        case 1645: case 1646: case 1647: {
            static const char* const how[] = {"left", "centered", "right"};
            s.text3d_align = std::clamp(static_cast<int>(id) - 1645, 0, 2);
            s.status_text = std::string("3D Text aligned ") + how[s.text3d_align];
            return true;
        }
        case 1648:
            g_input.text3d_filled = !g_input.text3d_filled;
            s.status_text = toggle_text(g_input.text3d_filled, "3D Text: filled", "3D Text: outline only");
            return true;
        case 1649:
            g_input.text3d_extruded = !g_input.text3d_extruded;
            s.status_text = toggle_text(g_input.text3d_extruded, "3D Text: extruded", "3D Text: flat");
            return true;
        case 1703:
            clear_selection();
            s.status_text = "Selection cleared";
            return true;
        case 2091:
            soften_edges_command();
            s.tray_soften_open = true;
            return true;
        case 2056:
            s.developer_info = !s.developer_info;
            save_settings_if_changed();
            s.status_text = toggle_text(s.developer_info, "Developer Info on.", "Developer Info off.");
            s.scene_dirty = true;
            return true;
        case 2074:
            for (int n = 0; n < 14; ++n) {
                // The toggle is called for what it does besides flipping: it docks the tray. The
                // flag is then forced to closed whichever way it went, and -1 afterwards says that
                // no panel was opened last.
                toggle_tray_panel(n);
                tray_panel_open_flag(n) = false;
            }
            g_input.last_tray_panel = -1;
            return true;
        case 3215: {
            const std::vector<SceneNode*> nodes = selected_nodes(app());
            // Only the first selected container is opened, and a locked one stays shut; the
            // command counts as handled either way.
            if (!nodes.empty() && !nodes.front()->locked) open_container_node(s, nodes.front());
            return true;
        }
        case 3219: {
            SolidInspectionOptions options;
            options.planarity_tolerance = 1e-4f;
            options.area_tolerance = 1e-9f;
            run_command(std::make_unique<RepairSolidCommand>(&active_mesh_of(s), 7, options));
            refresh_inference();
            s.scene_dirty = true;
            s.status_text = "Faces oriented to match their neighbours.";
            return true;
        }
        case 3300:
            s.shadows_on = !s.shadows_on;
            s.status_text = toggle_text(s.shadows_on, "Shadows on.", "Shadows off.");
            s.scene_dirty = true;
            return true;
        case 3301:
            // Switching off stores the current strength and switching on brings it back, so a fog
            // of 0.3 is 0.3 again after two presses.
            if (s.fog > 0.0f) {
                g_input.remembered_fog = s.fog;
                s.fog = 0.0f;
            } else {
                s.fog = g_input.remembered_fog;
            }
            s.status_text = s.fog > 0.0f ? "Fog on." : "Fog off.";
            s.scene_dirty = true;
            return true;
        case 3302:
            if (target_faces().empty()) {
                s.status_text = "Push Face: chọn mặt trước, rồi bấm Push Face";
                backend().message_box(window, "Chỉ áp dụng cho [Face/Mặt phẳng] hoặc [Edge/Cạnh] kín.", "Push Face",
                                      MB_OK | MB_ICONWARNING);
                return true;
            }
            open_push_face_prompt();
            return true;
        case 1033:
        case 1034:
        // Ids 1033, 1034 and 1035 become the prompt numbers 0, 1 and 2.
        case 1035: open_size_prompt(static_cast<std::int32_t>(id - 1033)); return true;
        case 3306:
        case 3307: open_quick_rotate_prompt(id == 3306); return true;
        case 3390:
            g_input.mirror_axis_offset = !g_input.mirror_axis_offset;
            g_input.mirror_face_plane = false;
            activate_tool(kToolMirror);
            if (g_input.mirror_axis_offset) s.status_text = "Mirror: click a face, then an offset — plane snaps to XY/XZ/YZ";
            return true;
        default: return false;
    }
}

}  // namespace

// The one entrance for commands sent as messages, from a menu or posted by a key. The id is looked
// up for its handler name and argument; ids without an entry, and commands nobody handled, get the
// default treatment.
LRESULT on_command(WindowId window, CommandId id) {
    const CommandEntry* e = find_command(id);
    if (!e) return backend().def_window_proc(window, WM_COMMAND, id, 0);
    if (id == 1005) {
        // Posted instead of closed here, so this handler returns first and the window then closes
        // through the same message as its close button.
        backend().post_message(window, WM_CLOSE, 0, 0);
        return 0;
    }
    // New asks about unsaved changes first, as its key does.
    if (e->handler == "do_new_document" && !confirm_save_changes(window)) return 0;
    bool handled = false;
    if (e->handler == "inline") {
        handled = run_inline(window, id);
    } else if (const CommandHandler* h = find_handler(e->handler)) {
        (*h)(window, e->argument);
        handled = true;
    }
    if (!handled) return backend().def_window_proc(window, WM_COMMAND, id, 0);
    // Handlers need not ask for a repaint themselves: a handled command redraws the whole window.
    backend().invalidate(window);
    return 0;
}

}  // namespace zelkor

namespace zelkor {

using namespace gui;

namespace {

void capture(WindowId window) { backend().set_capture(window); }
void release() { backend().release_capture(); }

void sync_selection_from_select_tool() { sync_selection_from_select_tool(app()); }

// Gathers what a tool reads during one event. The context is shared and outlives the event, so
// callers use clear_event_fields after the tool has run, or the next event would see this one's
// modifiers and hover.
void fill_tool_context(bool shift, bool copy, bool alt, const ScreenPick& pick, bool snapped, Vec3 point) {
    AppState& s = app();
    ToolContext& c = s.tool_context;
    c.mesh = &active_mesh_of(s);
    c.inference = &s.inference;
    c.history = &s.history;
    c.document = &s.document;
    c.material = s.current_material;
    c.shift = shift;
    // Move can also be switched to copying by tapping Ctrl; the toggle then counts as Ctrl held,
    // with no key down.
    c.ctrl = copy || (s.active_tool_kind == kToolMove && g_input.copy_toggle != 0);
    c.alt = alt;
    c.has_hover = pick.face >= 0;
    c.hover_face = pick.face;
    c.hover_edge = -1;
    if (s.active_tool_kind == kToolMeasure && pick.face >= 0) {
        const std::uint32_t e = c.mesh->find_edge_at(point, pick_radius_at(point));
        // The search answers with the largest unsigned value when no edge is near; the context
        // uses -1 for that. Only the Measure tool over a face of the edited mesh needs the search,
        // so other tools are spared its cost.
        c.hover_edge = e == 0xFFFFFFFFu ? -1 : static_cast<std::int32_t>(e);
    }
    c.exact_point = snapped;
    c.pick_radius = pick_radius_at(point);
    const std::vector<SceneNode*> nodes = selected_nodes(app());
    c.first_selected_node = nodes.empty() ? nullptr : nodes.front();
    c.selected_nodes = nodes;
    c.selected_curves = s.selected_curve_ids;
}

// The tool click at press_point (Algorithms 2 of the mouse road).
void tool_click(WindowId window, WPARAM wparam) {
    AppState& s = app();
    // Without a tool the press still captures the mouse, so that its release arrives here.
    if (!s.active_tool) {
        capture(window);
        s.scene_dirty = true;
        return;
    }
    // Works from press_point, which left_down has just set, and puts the point on the tool's own
    // plane before comparing it with the snap.
    const ScreenPick pick = pick_at_screen(s.press_point[0], s.press_point[1]);
    Vec3 point = tool_plane_point(s.press_point[0], s.press_point[1], pick.point);
    // The snapped position is used only if the tool takes snaps, a snap is showing, and it lies
    // within the pick radius of the clicked point. A snap left over from elsewhere on screen thus
    // cannot pull the click away. The context carries the outcome as exact_point.
    bool snapped = false;
    if (tool_has_hover_inference(s.active_tool_kind) && s.hover_snap.kind != 0 && g_input.hover_valid &&
        length(s.hover_snap.position - point) <= pick_radius_at(point)) {
        point = s.hover_snap.position;
        snapped = true;
    }
    const bool shift = shift_from(wparam);
    const bool copy = (wparam & MK_CONTROL) != 0 || ctrl_down();
    const bool alt = key_held(VK_MENU);
    // With faces selected and no modifier held, one click of the Eraser removes the whole
    // selection as a single command, wherever the click lands in the view. With a modifier the
    // click goes to the tool as usual.
    if (s.active_tool_kind == kToolErase && !s.selected_faces.empty() && !shift && !copy && !alt) {
        std::vector<std::uint32_t> faces = s.selected_faces;
        run_command(std::make_unique<EraseFacesCommand>(&active_mesh_of(s), std::move(faces)));
        s.selected_faces.clear();
        refresh_inference();
        s.status_text = "Erased";
        return;
    }
    fill_tool_context(shift, copy, alt, pick, snapped, point);
    // The selection is handed over at the first click only. At the second click the move is under
    // way and must keep what it started with.
    if (s.active_tool_kind == kToolMove && !s.active_tool->is_busy()) {
        auto* mv = static_cast<MoveTool*>(s.active_tool.get());
        mv->sel_faces = s.selected_faces;
        mv->sel_edges = s.selected_edges;
    }
    const std::uint64_t stamp = s.history.stamp();
    s.active_tool->on_click(s.tool_context, point);
    // The tool may have changed the material during the click. It is read before the event fields
    // are cleared and becomes the current material further down.
    const std::int32_t material = s.tool_context.material;
    s.tool_context.clear_event_fields();
    if (s.active_tool_kind == kToolMove) static_cast<MoveTool*>(s.active_tool.get())->select_result(s.tool_context);
    s.current_material = material;
    // A typed radius or side count may still remake the ring just placed.
    if (s.history.stamp() != stamp && (s.active_tool_kind == kToolCircle || s.active_tool_kind == kToolPolygon))
        s.ring_commit_stamp = s.history.stamp();
    // The stamp from before the click lets these two calls tell whether the tool has committed
    // anything; many clicks only begin a shape.
    record_face_commit(stamp);
    note_history_change(stamp);
    refresh_inference();
    s.scene_dirty = true;
    sync_selection_from_select_tool();
    const std::string prompt = s.active_tool->prompt();
    // A tool without a prompt leaves the message already in the status line.
    if (!prompt.empty()) s.status_text = prompt;
    capture(window);
    s.scene_dirty = true;
    backend().invalidate(window);
}

// Offers the press to one taker after another, and the first that accepts ends it. The order is
// the rule: running sessions, upper chrome, prompts, camera modes, walking, lower chrome, and only
// then the tool. Moving a step changes who wins where two could take the same click.
void left_down(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    CtrlAtClickScope scope(wparam);
    // Ctrl held during a click is a modifier. Without this its release would count as a tap and
    // switch copying in Move or Rotate.
    shell().ctrl_tapped = false;
    const auto client = lparam_point(lparam);
    const auto p = client_to_view(client[0], client[1]);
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
        // The pick needs the camera as it is now, and the history entry the old orbit, so both
        // come before the eye is moved.
        const ScreenPick pick = pick_at_screen(p[0], p[1]);
        push_view_history();
        if (!g_input.walk_mode) g_input.walk_mode = true;
        update_camera_from_orbit();
        // The eye goes 1.68 units above the picked point. The target must then be rebuilt from it,
        // because camera_changed works the eye out from the orbit and would otherwise put it back
        // where it was.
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
        // Both corners start at the press, so a click without a drag leaves a box of no size
        // rather than one reaching back to an older corner.
        g_input.zoom_corner_a = g_input.zoom_corner_b = p;
        g_input.zoom_window_drag = true;
        s.left_drag = true;
        capture(window);
        return;
    }
    // The range test depends on the order in which NavMode lists its values. left_up closes the
    // change and records the starting view if the drag has moved it.
    if (mode >= NavMode::Orbit && mode <= NavMode::FieldOfView) begin_view_change();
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
    if (mode == NavMode::None && replace_component_at(p[0], p[1])) {
        backend().invalidate(window);
        return;
    }
    s.left_drag = true;
    // The press point stays fixed for the tool and for measuring how far the release is;
    // last_mouse moves on with each event and starts here so the first delta is right.
    s.press_point[0] = s.last_mouse[0] = p[0];
    s.press_point[1] = s.last_mouse[1] = p[1];
    // In a camera mode the press only starts the drag; the work is done by navigate_move.
    if (mode != NavMode::None) {
        capture(window);
        return;
    }
    ViewCameraScope camera_scope;
    switch (s.active_tool_kind) {
        case kToolSelect:
            if (s.active_tool) {
                // Selecting waits for the release, because only then is it known whether this was
                // a click, a box or a lasso. The other tools act at the press.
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
        default: tool_click(window, wparam); return;
    }
}

// A drag of the view (middle button, or the left button in a navigation mode).
void navigate_move(WindowId window, WPARAM wparam, std::array<std::int32_t, 2> p, int dx, int dy) {
    // Applies one mouse step of a view drag. DX and DY are pixels since the previous event, with
    // DY growing downwards. Walking and looking around are tested first because they reuse the
    // left drag in their own way.
    AppState& s = app();
    const NavMode mode = s.nav_mode;
    // Without storing the position the next event would measure its step from the old one and
    // apply this movement again.
    auto done = [&] {
        s.last_mouse[0] = p[0];
        s.last_mouse[1] = p[1];
        invalidate_viewport(window);
    };
    if (g_input.walk_drag && s.left_drag) {
        if (dx != 0 || dy != 0) {
            // Dragging up has a negative DY and walks forward: 10 pixels give 10 * 0.12 * 0.4 =
            // 0.48 units. Moving sideways turns the heading instead of stepping aside.
            walk_step(-static_cast<float>(dy) * 0.12f, 0.0f, 1.0f);
            s.orbit_yaw += static_cast<float>(dx) * kOrbitStep;
            camera_changed();
        }
        done();
        return;
    }
    if (g_input.look_around && s.left_drag && mode == NavMode::Orbit && !g_input.walk_mode) {
        if (dx != 0 || dy != 0) {
            // Turns the head with the eye fixed. The eye must be current before the angles change,
            // and the target is then placed anew in front of it; leaving out either step would
            // swing the eye around the old target.
            update_camera_from_orbit();
            s.orbit_yaw += static_cast<float>(dx) * kOrbitStep;
            s.orbit_pitch = std::clamp(s.orbit_pitch + static_cast<float>(dy) * kOrbitStep, -kPitchLimit, kPitchLimit);
            orbit_target_from_eye();
            camera_changed();
        }
        done();
        return;
    }
    // The middle button either pans or orbits, as chosen at its press. In Zoom mode Shift changes
    // the left drag from distance to field of view, so the two conditions exclude each other.
    const bool pans = (s.middle_drag && s.middle_drag_pans) || (s.left_drag && mode == NavMode::Pan);
    const bool orbits = (s.middle_drag && !s.middle_drag_pans) || (s.left_drag && mode == NavMode::Orbit);
    const bool zooms = s.left_drag && mode == NavMode::Zoom && !shift_from(wparam);
    const bool fov = s.left_drag && (mode == NavMode::FieldOfView || (mode == NavMode::Zoom && shift_from(wparam)));
    if (orbits) {
        if (dx != 0 || dy != 0) {
            // A purely sideways turn keeps the line of sight level and may stay in two-point
            // perspective; a vertical part ends it.
            if (dy != 0) g_input.two_point_perspective = false;
            s.orbit_yaw += static_cast<float>(dx) * kOrbitStep;
            s.orbit_pitch = std::clamp(s.orbit_pitch + static_cast<float>(dy) * kOrbitStep, -kPitchLimit, kPitchLimit);
            camera_changed();
        }
    } else if (zooms) {
        if (dy != 0) {
            // One percent per pixel, multiplied up: 70 pixels down doubles the distance and 70 up
            // halves it. The effect feels the same near and far, and the distance cannot reach
            // zero.
            s.orbit_distance = std::clamp(s.orbit_distance * std::pow(1.01f, static_cast<float>(dy)), 0.01f, 200.0f);
            camera_changed();
        }
    } else if (fov) {
        if (dy != 0) {
            // Degrees, 0.15 per pixel: dragging 100 pixels down widens the view by 15, within 5 to
            // 120. The orbit is not involved, so only the scene is marked dirty.
            s.view_camera.fov = std::clamp(s.view_camera.fov + static_cast<float>(dy) * 0.15f, 5.0f, 120.0f);
            update_fov_typing_status();
            s.scene_dirty = true;
        }
    } else if (pans) {
        if (dx != 0 || dy != 0) {
            update_camera_from_orbit();
            // Right and up are taken from the line of sight, so the pan stays in the picture
            // plane. The target moves against the drag, which makes the model follow the cursor:
            // 100 pixels to the right at 0.01 units per pixel move the target 1 unit to the left.
            const Vec3 f = normalize(s.view_camera.target - s.view_camera.eye);
            const Vec3 r = normalize(cross(f, s.view_camera.up));
            const Vec3 u = normalize(cross(r, f));
            const float k = view_units_per_pixel();
            const Vec3 move = -(static_cast<float>(dx) * k) * r + (static_cast<float>(dy) * k) * u;
            s.orbit_target = s.orbit_target + move;
            camera_changed();
        }
    }
    done();
}

// Sessions and chrome come first, then the zoom box, then view drags, and what is left is
// hovering. last_mouse is written on each path that goes on measuring, at its end, because the
// step and the erase path both need the previous position.
void mouse_move(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    const auto client = lparam_point(lparam);
    const auto p = client_to_view(client[0], client[1]);
    if (session_move(window, p)) return;
    if (chrome_mouse_move(window, wparam, client[0], client[1])) return;
    // Opened after sessions and chrome have declined, so it covers the rest of the function,
    // including its early returns.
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
    // A walk drag runs without a navigation mode, so it has to be named here besides
    // is_navigating.
    const bool navigating = is_navigating(s) || (g_input.walk_drag && s.left_drag);
    if (navigating) {
        navigate_move(window, wparam, p, dx, dy);
        return;
    }
    const ScreenPick pick = pick_at_screen(p[0], p[1]);
    const Vec3 hover = tool_plane_point(p[0], p[1], pick.point);
    // Kept for keys that act where the cursor last was: typed values and the arrow locks use this
    // point, and hover_valid tells them that one exists.
    g_input.hover_point = hover;
    g_input.hover_valid = true;
    s.hovered_face = pick.face;
    if (s.active_tool) {
        ToolContext& c = s.tool_context;
        c.pick_radius = pick_radius_at(hover);
        if (tool_draws_on_plane(s.active_tool_kind)) {
            c.has_hover = pick.face >= 0;
            c.hover_face = pick.face;
        }
        s.active_tool->on_move(c, hover);
        // The hovered face is lent to the tool for this call only. Cleared at once, it cannot be
        // mistaken for the face of a later event.
        c.has_hover = false;
        c.hover_face = -1;
    }
    const bool moved = dx != 0 || dy != 0;
    if (g_input.marquee_active && s.left_drag && s.active_tool_kind == kToolSelect) {
        g_input.marquee_current = p;
        if (g_input.lasso_mode) {
            const auto& last = g_input.lasso_points.empty() ? p : g_input.lasso_points.back();
            // A lasso point is added after at least 3 pixels of movement, counted as horizontal
            // plus vertical, which keeps the outline short while the hand rests.
            if (g_input.lasso_points.empty() || std::abs(p[0] - last[0]) + std::abs(p[1] - last[1]) >= 3) {
                g_input.lasso_points.push_back(p);
                backend().invalidate(window);
            }
            g_input.marquee_dragged = false;
        } else {
            // More than 4 pixels on either axis turn the click into a box: 4 is still a click, 5
            // is not. The flag is not taken back, so returning to the start does not make it a
            // click again.
            if (std::abs(p[0] - g_input.marquee_start[0]) > 4 || std::abs(p[1] - g_input.marquee_start[1]) > 4)
                g_input.marquee_dragged = true;
            if (g_input.marquee_dragged) invalidate_viewport(window);
        }
    } else if (tool_has_hover_inference(s.active_tool_kind)) {
        const SnapKind previous = s.hover_snap.kind;
        const std::string before = s.status_text;
        // Catches a Shift released while the window did not see the key-up: neither the mouse
        // message nor the key table reports it any longer, so the lock it held is let go.
        if (shell().shift_lock_held && !shift_from(wparam)) release_shift_lock(window);
        if (s.active_tool) {
            const std::string prompt = s.active_tool->prompt();
            if (!prompt.empty()) s.status_text = prompt;
        }
        if (s.status_text != before || s.hover_snap.kind != previous || s.hover_snap.kind != 0 || moved)
            invalidate_viewport(window);
    } else if (s.active_tool_kind == kToolErase && s.active_tool && (s.left_drag || (wparam & MK_LBUTTON))) {
        // The erase drag samples the whole path of a fast move every 4 pixels at most.
        auto* erase = static_cast<EraseTool*>(s.active_tool.get());
        // A jump of 40 by 12 pixels is walked in 10 steps of at most 4 pixels each, so edges
        // between two mouse events are erased too. At least one step is made.
        const int n = std::max(1, std::max(std::abs(dx), std::abs(dy)) / 4);
        const std::uint64_t stamp = s.history.stamp();
        bool erased = false;
        for (int i = 1; i <= n; ++i) {
            // Multiplying before dividing makes the last step, i = n, land exactly on the cursor.
            const int x = s.last_mouse[0] + i * dx / n;
            const int y = s.last_mouse[1] + i * dy / n;
            const ScreenPick sp = pick_at_screen(x, y);
            fill_tool_context(false, false, false, sp, false, sp.point);
            // The call stands before the || on purpose. The other way round, the first success
            // would stop all later samples from erasing.
            erased = erase->erase_linework(s.tool_context, sp.point) || erased;
            s.tool_context.clear_event_fields();
        }
        // One stamp and one rebuild serve the whole path, however many samples erased something.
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
        // The current tool takes no snaps, so a marker left by the previous tool is removed and
        // painted over.
        s.hover_snap = SnapResult{};
        invalidate_viewport(window);
    } else if (moved) {
        invalidate_viewport(window);
    }
    s.last_mouse[0] = p[0];
    s.last_mouse[1] = p[1];
}

// A double click on a face armed the third click: everything attached to the face.
bool third_click(WindowId window, std::array<std::int32_t, 2> p) {
    AppState& s = app();
    // Disarmed before any test, so a click that fails one of them does not leave the third click
    // waiting.
    g_input.second_click_armed = false;
    const Point size = backend().double_click_size();
    const std::uint64_t now = shell_tick_ms();
    // All three conditions of a system double click are asked of the third click too: soon enough,
    // near enough on both axes, and on a live face of the edited mesh.
    if (now - g_input.armed_time > backend().double_click_time_ms()) return false;
    if (std::abs(p[0] - g_input.armed_point[0]) > size.x || std::abs(p[1] - g_input.armed_point[1]) > size.y)
        return false;
    const ScreenPick pick = pick_at_screen(p[0], p[1]);
    Mesh& m = active_mesh_of(s);
    if (pick.face < 0 || !m.face_alive(static_cast<std::uint32_t>(pick.face))) return false;
    std::vector<std::uint32_t> faces;
    {
        PhaseTimer t("connected");
        // Faces count as attached when their corners lie at the same place within 1e-5, even if
        // they do not share vertices.
        faces = m.connected_faces_by_position(static_cast<std::uint32_t>(pick.face), 1e-5f);
    }
    std::vector<std::uint32_t> edges;
    {
        PhaseTimer t("edges");
        edges = face_set_edges(m, faces);
    }
    const std::size_t nf = faces.size(), ne = edges.size();
    {
        PhaseTimer t("bind");
        set_selection(std::move(faces), std::move(edges));
    }
    // Must be cleared before the capture is released. Otherwise capture_changed would find a
    // marquee still open and apply a plain click over the selection just made.
    g_input.marquee_active = false;
    // From 20000 faces and edges together the counts are left pending instead of being worked out
    // with this click.
    if (nf + ne >= 20000) shell().counts_pending = true;
    char buf[160];
    std::snprintf(buf, sizeof buf, "Selected everything attached: %zu faces, %zu edges", nf, ne);
    s.status_text = buf;
    release();
    backend().invalidate(window);
    return true;
}

void apply_marquee_selection(WPARAM wparam);

// Ends whatever the press began, in a fixed order: sessions, the view change, walking, the zoom
// box, chrome, a drawn shape, and last the selection. Each branch that finishes a drag also clears
// left_drag and lets go of the capture.
void left_up(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    CtrlAtClickScope scope(wparam);
    const auto client = lparam_point(lparam);
    const auto p = client_to_view(client[0], client[1]);
    if (session_release(window, p)) return;
    end_view_change();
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
        backend().invalidate(window);
        return;
    }
    if (chrome_left_up(window)) return;
    ViewCameraScope camera_scope;
    // Click-drag-release drawing: a release far from the press completes the shape as a
    // second click would.
    if (s.active_tool && s.left_drag && s.nav_mode == NavMode::None) {
        // Horizontal plus vertical pixels from the press. A small tremble during a click stays
        // under the threshold of 4 scaled pixels, and the tool then waits for a second click.
        // Freehand finishes instead when it has more than 3 samples.
        const int far = std::abs(p[0] - s.press_point[0]) + std::abs(p[1] - s.press_point[1]);
        const bool freehand_done = s.active_tool_kind == kToolFreehand &&
                                   static_cast<FreehandTool*>(s.active_tool.get())->drawing &&
                                   static_cast<FreehandTool*>(s.active_tool.get())->samples.size() > 3;
        if ((s.active_tool->is_busy() && far > ui_scaled(4)) || freehand_done) {
            // The release message has lost the button, so a press is put together with the
            // modifiers held now and sent through the window procedure. It takes the same road as
            // a real second click at the release point.
            WPARAM w = MK_LBUTTON;
            if (shift_from(wparam)) w |= MK_SHIFT;
            if (ctrl_down()) w |= MK_CONTROL;
            traced_window_proc(window, WM_LBUTTONDOWN, w, lparam);
            // The press just sent has set left_drag again and captured the mouse, although the
            // button is really up, so both are undone here.
            s.left_drag = false;
            release();
            backend().invalidate(window);
            return;
        }
    }
    s.left_drag = false;
    if (g_input.marquee_active) {
        // Only a plain click can be the third one; a box or lasso started right after a double
        // click is treated as what it is.
        if (g_input.second_click_armed && !g_input.marquee_dragged && !g_input.lasso_mode) {
            if (third_click(window, p)) return;
        }
        apply_marquee_selection(wparam);
        // Closed before the capture goes, because releasing it brings WM_CAPTURECHANGED, which
        // applies a marquee that is still open while the button is up. The selection would be made
        // twice.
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
    if (g_input.lasso_mode) {
        select_in_lasso(s, g_input.lasso_points, shift, ctrl);
        return;
    }
    if (g_input.marquee_dragged) {
        select_in_marquee(s, g_input.marquee_start, g_input.marquee_current, shift, ctrl);
        return;
    }
    // A plain click: the Select tool picks what is under the press.
    if (!s.active_tool || s.active_tool_kind != kToolSelect) return;
    // The press decides what is picked, not the release, so the few pixels a click may drift do
    // not change the result.
    const ScreenPick pick = pick_at_screen(s.press_point[0], s.press_point[1]);
    fill_tool_context(shift, ctrl_down(), false, pick, false, pick.point);
    s.active_tool->on_click(s.tool_context, pick.point);
    s.tool_context.clear_event_fields();
    sync_selection_from_select_tool();
    const std::string prompt = s.active_tool->prompt();
    if (!prompt.empty()) s.status_text = prompt;
}

void left_double(WindowId window, WPARAM, LPARAM lparam) {
    AppState& s = app();
    const auto client = lparam_point(lparam);
    const auto p = client_to_view(client[0], client[1]);
    if (session_double_click(window, p)) return;
    if (chrome_double_click(window, client[0], client[1])) return;
    if (!inside_viewport(p) || s.active_tool_kind != kToolSelect) return;
    const ScreenPick pick = pick_at_screen(p[0], p[1]);
    // On a container the double click opens it for editing and no faces are selected. The one
    // already open is not opened again.
    if (pick.node) {
        if (pick.node != s.open_node) open_container_node(s, const_cast<SceneNode*>(pick.node));
        backend().invalidate(window);
        return;
    }
    Mesh& m = active_mesh_of(s);
    if (pick.face < 0 || !m.face_alive(static_cast<std::uint32_t>(pick.face))) return;
    const std::uint32_t face = static_cast<std::uint32_t>(pick.face);
    std::vector<std::uint32_t> faces = m.surface_faces(face, false, 0.999f);
    // The surface search may come back empty; the clicked face is then selected alone.
    if (faces.empty()) faces.push_back(face);
    std::vector<std::uint32_t> edges;
    // Soft and seam edges are left out. Edges between two of the faces are listed by both, so the
    // list is sorted and made unique before it is counted.
    const auto& records = m.edges();
    for (std::uint32_t f : faces)
        for (std::uint32_t e : m.face_edges(f))
            if (e < records.size() && !records[e].soft && !records[e].seam) edges.push_back(e);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const std::size_t ne = edges.size();
    set_selection(std::move(faces), std::move(edges));
    // The release that follows this double click, or a further click, is checked against this time
    // and place by third_click.
    g_input.second_click_armed = true;
    g_input.armed_time = shell_tick_ms();
    g_input.armed_point = p;
    char buf[160];
    std::snprintf(buf, sizeof buf, "Face and %zu edges selected. Click again to select everything attached.", ne);
    s.status_text = buf;
    backend().invalidate(window);
}

void capture_changed(WindowId window) {
    AppState& s = app();
    if (g_input.marquee_active) {
        // Lost with the button still down the box is dropped; with it up (the release
        // went elsewhere) it is applied as the release would have.
        if (!key_held(VK_LBUTTON)) {
            // WM_CAPTURECHANGED carries no modifiers, so they are rebuilt from the key table in
            // the form the release would have had.
            WPARAM held = 0;
            if (key_held(VK_SHIFT)) held |= MK_SHIFT;
            if (key_held(VK_CONTROL)) held |= MK_CONTROL;
            apply_marquee_selection(held);
        }
        // Cleared even when nothing was applied, so that a box interrupted by another window does
        // not go on when the mouse returns.
        g_input.marquee_active = false;
        g_input.marquee_dragged = false;
    }
    s.left_drag = false;
    backend().invalidate(window);
}

// Starts a view drag. Whether it pans or orbits is fixed here by Shift and does not change if
// Shift is let go during the drag. BEGIN is false for the press that belongs to a double click,
// which opens no history entry.
void middle_down(WindowId window, WPARAM wparam, LPARAM lparam, bool begin) {
    AppState& s = app();
    const auto client = lparam_point(lparam);
    const auto p = client_to_view(client[0], client[1]);
    if (!inside_viewport(p)) return;  // toolbars, palette, status bar, tray
    if (begin) begin_view_change();
    s.middle_drag = true;
    s.middle_drag_pans = shift_from(wparam);
    s.last_mouse[0] = p[0];
    s.last_mouse[1] = p[1];
    capture(window);
    backend().invalidate(window);
}

void middle_double(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    const auto client = lparam_point(lparam);
    const auto p = client_to_view(client[0], client[1]);
    if (p[1] < 0 || p[1] >= s.view_height || p[0] >= s.view_width) return;
    if (inside_viewport(p)) {
        const ScreenPick pick = pick_at_screen(p[0], p[1]);
        // Only real geometry re-centres the view; a point on the ground or in the air does not.
        // Yaw, pitch and distance stay, so the eye moves along with the target.
        if (pick.hit) {
            s.orbit_target = pick.point;
            camera_changed();
            s.status_text = "View re-centered on the point clicked";
        } else {
            s.status_text = "Re-center: nothing under the cursor";
        }
    }
    middle_down(window, wparam, lparam, false);
}

void wheel(WindowId window, WPARAM wparam, LPARAM lparam) {
    AppState& s = app();
    // The turn is the signed high word, 120 for one notch away from the user. Without the 16-bit
    // signed cast, turning back would read as a large positive number.
    const int delta = static_cast<std::int16_t>(hiword(static_cast<std::uint64_t>(wparam)));
    // Unlike the other mouse messages the wheel reports its position in screen coordinates.
    const Point c = backend().screen_to_client(window, {get_x_lparam(lparam), get_y_lparam(lparam)});
    const auto p = client_to_view(c.x, c.y);
    if (p[0] < 0 || p[1] < 0 || p[1] >= s.view_height || p[0] >= s.view_width) return;
    if (delta == 0) return;
    UiStateWatch watch(window);
    if (g_input.walk_mode) {
        // Walking looks only at the direction: each wheel message moves 1.5 * 0.4 = 0.6 units.
        walk_step(delta > 0 ? 1.5f : -1.5f, 0.0f, 1.0f);
    } else {
        // One notch forward gives 1.15 to the power -1, about 0.87, and comes closer; one back
        // gives 1.15. Fine wheels that send part of a notch zoom by the matching part.
        const float factor = std::pow(1.15f, static_cast<float>(delta) / -120.0f);
        const std::uint64_t now = shell_tick_ms();
        // Turns less than 700 ms apart belong together and share one history entry, so Previous
        // View leaps over the whole zoom. The flag covers the first turn, when there is no earlier
        // time to compare with.
        if (!g_input.wheel_seen || now - g_input.last_wheel_tick >= 700) push_view_history();
        g_input.wheel_seen = true;
        g_input.last_wheel_tick = now;
        zoom_about_cursor(p[0], p[1], factor);
    }
    invalidate_viewport(window);
}

}  // namespace

// Used when a typed value drives the tool. No pick takes place, so the context gets an empty one
// and the last hover point. The result is the shared context itself, not a copy.
ToolContext& fill_tool_context_for_typing(bool copy) {
    fill_tool_context(false, copy, key_held(VK_MENU), ScreenPick{}, false, g_input.hover_point);
    return app().tool_context;
}

}  // namespace zelkor

namespace zelkor {

using namespace gui;

namespace {

// How a key press ends: Handled repaints the window, Consumed swallows the key quietly, Passed
// leaves it to the system, which also lets it arrive as a character.
enum class KeyEnd { Handled, Consumed, Passed };

LRESULT finish_key(WindowId window, KeyEnd end, std::uint32_t message, WPARAM key, LPARAM lparam) {
    switch (end) {
        case KeyEnd::Handled: backend().invalidate(window); return 0;
        case KeyEnd::Consumed: return 0;
        case KeyEnd::Passed: return backend().def_window_proc(window, message, key, lparam);
    }
    return 0;
}

// Bit 30 of a key message says the key was down before, which marks the repeats sent while it is
// held.
bool is_repeat(LPARAM lparam) { return (static_cast<std::uint64_t>(lparam) >> 30) & 1; }

// The key's cell of a table, run; false when the cell is a dash or its handler has not landed.
bool run_cell(WindowId window, const KeyCell& cell) {
    // Cells marked "rule" belong to key_rule. False tells the caller that nothing ran, which
    // sys_key_down uses to fall back to default handling.
    if (cell.empty() || cell.handler == "rule") return false;
    const CommandHandler* h = find_handler(cell.handler);
    if (!h) return false;
    (*h)(window, cell.argument);
    return true;
}

// Circle and Pie share one count from 3 to 999, the arcs another from 2 to 999. The new number is
// stored for later shapes and also given to the active tool, so a shape being drawn changes at
// once.
void set_segments(int delta) {
    AppState& s = app();
    Tool* t = s.active_tool.get();
    const bool circle = s.active_tool_kind == kToolCircle || s.active_tool_kind == kToolPie;
    char buf[64];
    if (circle) {
        s.shape_segments = std::clamp(s.shape_segments + delta, 3, 999);
        if (s.active_tool_kind == kToolCircle && t) static_cast<RingTool*>(t)->sides = s.shape_segments;
        if (s.active_tool_kind == kToolPie && t) static_cast<CentreArcBase*>(t)->segment_count = s.shape_segments;
        std::snprintf(buf, sizeof buf, "Segments: %d", s.shape_segments);
    } else {
        s.arc_segments = std::clamp(s.arc_segments + delta, 2, 999);
        // The tool gets at least 3, even when the stored count is 2.
        const std::int32_t n = std::max(3, s.arc_segments);
        if (t && s.active_tool_kind == kToolCenterArc) static_cast<CentreArcBase*>(t)->segment_count = n;
        // The casts below each depend on the tool kind tested with them; a new round tool needs
        // its own line here and its kind in the list of key_down.
        if (t && (s.active_tool_kind == kToolTwoPointArc || s.active_tool_kind == kToolThreePointArc))
            static_cast<EndPointArcBase*>(t)->segment_count = n;
        std::snprintf(buf, sizeof buf, "Arc sides: %d", s.arc_segments);
    }
    s.status_text = buf;
}

// Esc: the first thing that can be left is left.
void escape_key() {
    AppState& s = app();
    // The hover is dropped on each Esc, whatever else the key ends up leaving. After that the
    // steps run from the innermost state outwards, and each one that applies returns, so one press
    // undoes one thing.
    s.inference.clear_hover();
    if (cancel_stairs_placement()) return;
    if (escape_joined_push_pull()) return;
    // A first Esc clears typed text only; the next resets the tool.
    const bool typed = any_typed_value_pending();
    clear_typed_values();
    if (!typed && s.active_tool && s.active_tool->is_busy()) {
        s.active_tool->reset();
        // The lock and the anchor belong to the shape being drawn; kept, they would constrain the
        // next one.
        release_inference_lock();
        s.inference.anchor.reset();
        s.status_text = s.active_tool->prompt();
        return;
    }
    if (release_inference_lock()) {
        s.status_text = "Inference lock released";
        return;
    }
    if (g_input.walk_mode) {
        g_input.walk_mode = false;
        set_nav_mode(NavMode::None);
        s.status_text = "Walk ended.";
        return;
    }
    if (s.nav_mode != NavMode::None) {
        set_nav_mode(NavMode::None);
        g_input.look_around = false;
        s.status_text = "Camera tool cancelled";
        return;
    }
    if (cancel_component_replacement()) return;
    // Last of all, and only with the Select tool, Esc closes the opened container.
    if (s.active_tool_kind == kToolSelect && s.open_node) close_open_container(s);
}

// Enter: the Text tool's text is placed; any other tool applies the measurement box.
void enter_key() {
    AppState& s = app();
    if (s.active_tool_kind == kToolText) {
        commit_text_tool();
        return;
    }
    // Placed before the commit, so that note_history_change can tell whether the typed value has
    // made an undo step.
    const std::uint64_t stamp = s.history.stamp();
    commit_typed_value();
    note_history_change(stamp);
}

// What an arrow does depends on the tool: plane-drawing tools lock their plane, others lock a
// direction, and with the rest Left goes back one view.
void arrow_key(WindowId window, std::uint32_t key) {
    AppState& s = app();
    const ToolKind k = s.active_tool_kind;
    if (tool_draws_on_plane(k)) {
        ToolContext& c = s.tool_context;
        Vec3 n;
        // Stays null for Down, which is how Down comes to unlock below.
        const char* name = nullptr;
        if (key == VK_RIGHT) n = {1, 0, 0}, name = "red (vertical, facing X)";
        if (key == VK_LEFT) n = {0, 1, 0}, name = "green (vertical, facing Y)";
        if (key == VK_UP) n = {0, 0, 1}, name = "blue (level)";
        const bool protractor = k == kToolProtractor;
        // The same arrow pressed twice unlocks. The lock is compared by direction, so its length
        // does not matter.
        if (!name || (c.plane_locked() && dot(normalize(c.plane_lock), n) > 0.99f)) {
            c.plane_lock = Vec3{};
            s.status_text = protractor ? "Rotation plane unlocked" : "Drawing plane unlocked — shapes follow the face you click";
        } else {
            c.plane_lock = n;
            s.status_text = std::string(protractor ? "Rotation plane locked to " : "Drawing plane locked to ") + name +
                            ". Press the same arrow or Down to unlock it.";
        }
        // Lets the preview follow the new plane at once, without waiting for the mouse to move. It
        // needs a hover point from an earlier move.
        if (s.active_tool && g_input.hover_valid) s.active_tool->on_move(c, g_input.hover_point);
        return;
    }
    if (tool_takes_arrow_locks(k) || k == kToolRotate) {
        // From now on the lock belongs to the arrows, so letting go of Shift must not release it.
        shell().shift_lock_held = false;
        if (key == VK_DOWN) {
            if (k == kToolRotate && !tool_takes_arrow_locks(k)) {
                s.inference.locked_dir.reset();
                return;
            }
            if (s.inference.locked_dir) {
                set_inference_lock(std::nullopt);
                return;
            }
            bool perpendicular = false;
            // Down looks for a direction in two places: first one parallel or perpendicular to an
            // edge, then the direction of the current snap. With neither there is nothing to lock
            // and the user is told so.
            if (auto d = s.inference.inference_direction(g_input.hover_point, perpendicular)) {
                s.inference.locked_dir = *d;
                s.inference.lock_label = perpendicular ? "Perpendicular to Edge" : "Parallel to Edge";
                s.status_text = "Locked " + s.inference.lock_label + ". Press Down again to release it.";
            } else if (length_squared(s.hover_snap.direction) > 1e-12f) {
                set_inference_lock(s.hover_snap.direction);
            } else {
                s.status_text = "Nothing to lock yet — draw out a direction first, then press Down";
            }
            return;
        }
        const int axis = key == VK_RIGHT ? 1 : key == VK_LEFT ? 2 : 3;
        // Right, Left and Up mean axes 1, 2 and 3; 0 frees the lock. Pressing the arrow of the
        // axis already locked therefore unlocks it.
        set_axis_lock(s.inference.locked_axis() == axis ? 0 : axis);
        return;
    }
    if (key == VK_LEFT) do_previous_view();
    (void)window;
}

LRESULT sys_key_down(WindowId window, WPARAM key, LPARAM lparam);

// The key's own rules of the plain table; false when nothing happens.
bool key_rule(WindowId window, std::uint32_t key, bool shift, bool ctrl) {
    AppState& s = app();
    switch (key) {
        case VK_ESCAPE: escape_key(); return true;
        case VK_DELETE: delete_key(); return true;
        case VK_OEM_4: case VK_OEM_6:
            if (s.active_tool_kind != kToolPlaceComponent) return false;
            step_place_definition(key == VK_OEM_6 ? 1 : -1);
            return true;
        case VK_RETURN: enter_key(); return true;
        case VK_SPACE:
            activate_tool(kToolSelect);
            // Space alone leaves the lasso and Shift+Space enters it, so the flag is written in
            // both cases.
            g_input.lasso_mode = shift;
            g_input.lasso_points.clear();
            if (shift)
                s.status_text = "Drag a loop around what you want to select. Shift = Add/Subtract. Ctrl = Add.";
            return true;
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
            if (shift || ctrl) return false;
            // While stairs are being placed the arrows turn them, and only otherwise do they reach
            // the locks.
            if (turn_stairs_placement(key)) return true;
            arrow_key(window, key);
            return true;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            // Shift+digit types the soften angle while no tool takes typed values.
            if (!ctrl && shift && !tool_takes_typed_value()) type_soften_angle_digit(static_cast<char>(key));
            return true;
        case 'K':
            s.back_edges = !s.back_edges;
            s.status_text = toggle_text(s.back_edges, "Back Edges — hidden edges drawn dashed", "Back Edges off");
            s.scene_dirty = true;
            return true;
        case 'T':
            s.selected_faces.clear();
            // Only faces are dropped and the selected edges stay. The Select tool is given the
            // same result so that it agrees with the state.
            if (s.active_tool && s.active_tool_kind == kToolSelect)
                static_cast<SelectTool*>(s.active_tool.get())->set_selection({}, s.selected_edges);
            s.status_text = "Selection cleared";
            return true;
        case 'W':
            set_nav_mode(NavMode::ZoomWindow);
            s.status_text = "Zoom Window: drag a box around what you want to fill the view";
            return true;
        case 'Y':
            choose_door_or_window(shift ? 1 : 0);
            activate_tool(kToolPlaceComponent);
            return true;
        case VK_F1:
            // Posted as a command, so the key and the menu entry run the same code.
            backend().post_message(window, WM_COMMAND, 1018, 0);
            return true;
        case VK_F1 + 1:
            activate_tool(kToolSplitEdge);
            return true;
        case VK_OEM_PERIOD:
            if (!(shift && ctrl)) return false;
            // Steps through 0.5, 1, 1.5 and 2 and back to 0.5. The limits lie midway between the
            // steps, so a value in between, such as 1.2, counts as the nearest step and goes on to
            // 1.5.
            if (s.exposure < 0.75f) {
                s.exposure = 1.0f;
                s.status_text = "Exposure 1× (Ctrl+Shift+.) — beauty/path-trace";
            } else if (s.exposure < 1.25f) {
                s.exposure = 1.5f;
                s.status_text = "Exposure 1.5× (Ctrl+Shift+.) — beauty/path-trace";
            } else if (s.exposure < 1.75f) {
                s.exposure = 2.0f;
                s.status_text = "Exposure 2× (Ctrl+Shift+.) — beauty/path-trace";
            } else {
                s.exposure = 0.5f;
                s.status_text = "Exposure 0.5× (Ctrl+Shift+.) — beauty/path-trace";
            }
            s.scene_dirty = true;
            return true;
        default: return false;
    }
}

// The numbered steps are tried in order and the first that takes the key ends the search, so a
// shortcut works only when no session, text entry or modifier rule wants the key. note_key has
// already run, so the modifier states include this key.
LRESULT key_down(WindowId window, WPARAM wkey, LPARAM lparam) {
    AppState& s = app();
    ShellState& sh = shell();
    const std::uint32_t key = static_cast<std::uint32_t>(wkey);
    ViewCameraScope camera_scope;
    const bool ctrl = key_held(VK_CONTROL);
    const bool shift = key_held(VK_SHIFT);
    const bool alt = key_held(VK_MENU);
    const bool repeat = is_repeat(lparam);
    // 1. Any other key while Ctrl is held spoils the tap.
    if (key != VK_CONTROL && ctrl) sh.ctrl_tapped = false;
    // 2-6. The running sessions.
    switch (session_key_down(window, key, ctrl, alt, repeat)) {
        case SessionKeyEnd::Handled: return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
        case SessionKeyEnd::Consumed: return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
        case SessionKeyEnd::Passed: return finish_key(window, KeyEnd::Passed, WM_KEYDOWN, wkey, lparam);
        case SessionKeyEnd::None: break;
    }
    // 7. Keys that type into the Text tool or the measurement box arrive as characters.
    if (!ctrl && !alt && key_types_text(key))
        return finish_key(window, KeyEnd::Passed, WM_KEYDOWN, wkey, lparam);
    // 8. The quick-rotate prompt's axis keys.
    if (!ctrl && !alt && quick_rotate_key(key)) return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
    // 9. Ctrl itself.
    if (key == VK_CONTROL) {
        // Holding Ctrl sends repeats. They must not count as new taps or flip the rectangle's
        // centre mode back and forth.
        if (repeat) return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
        // Only a candidate so far: another key or a mouse press clears it, and key_up acts on it
        // if it survives.
        sh.ctrl_tapped = true;
        if (tool_ctrl_down()) return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
        // Ctrl changes the rectangle only while one is being drawn; before the first corner there
        // is nothing to switch.
        if (s.active_tool_kind == kToolRectangle && s.active_tool && s.active_tool->is_busy()) {
            auto* r = static_cast<RectangleTool*>(s.active_tool.get());
            r->from_centre = !r->from_centre;
            update_rectangle_typing_status();
            return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
        }
        return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
    }
    // 10. Shift itself: the Scale tool's modifier, else the direction lock while it is held.
    if (key == VK_SHIFT && s.active_tool_kind == kToolScale)
        return finish_key(window, !repeat && scale_shift_changed(true) ? KeyEnd::Handled : KeyEnd::Consumed, WM_KEYDOWN,
                          wkey, lparam);
    if (key == VK_SHIFT) {
        if (!repeat && tool_uses_inference_lock(s.active_tool_kind) && !sh.shift_lock_held) {
            // A lock set earlier by an arrow is left alone, and shift_lock_held stays false, so
            // releasing Shift will not remove it.
            if (s.inference.locked_dir) {
                s.status_text = "Already locked — press the arrow that set it (or ↓) to free it";
            } else if (length_squared(s.hover_snap.direction) > 1e-12f) {
                set_inference_lock(s.hover_snap.direction);
                sh.shift_lock_held = true;
            } else {
                s.status_text = "Nothing to lock yet — draw out a direction first, then hold Shift";
            }
            return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
        }
        return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
    }
    // 11. Ctrl+Alt keys are the system table's.
    if (ctrl && alt) {
        sys_key_down(window, wkey, lparam);
        return 0;
    }
    // 12. Segment counts of the round tools.
    if (ctrl && !alt &&
        (key == VK_OEM_PLUS || key == VK_ADD || key == VK_OEM_MINUS || key == VK_SUBTRACT) &&
        (s.active_tool_kind == kToolCircle || s.active_tool_kind == kToolPie || s.active_tool_kind == kToolCenterArc ||
         s.active_tool_kind == kToolTwoPointArc || s.active_tool_kind == kToolThreePointArc)) {
        set_segments(key == VK_OEM_PLUS || key == VK_ADD ? 1 : -1);
        return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
    }
    // 13. Walking keys.
    if (g_input.walk_mode && !shift && !alt && (key == 'W' || key == 'S' || key == 'D' || key == 'A') &&
        !(ctrl && key == 'S')) {
        // Running is three times as far per key message: 1.2 units instead of 0.4. Repeats are not
        // filtered out, so holding the key keeps walking.
        const float speed = ctrl ? 3.0f : 1.0f;
        walk_step(key == 'W' ? 1.0f : key == 'S' ? -1.0f : 0.0f, key == 'D' ? 1.0f : key == 'A' ? -1.0f : 0.0f, speed);
        s.status_text = ctrl ? "Running. Esc ends Walk." : "W A S D move you; hold Ctrl to run. Esc ends Walk.";
        return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
    }
    // 14. A unit letter after a typed number.
    if (!ctrl && !alt && key_is_typed_unit(key)) return finish_key(window, KeyEnd::Consumed, WM_KEYDOWN, wkey, lparam);
    // 15. The shortcut table; every key that reaches it invalidates.
    const int column = (shift ? 1 : 0) + (ctrl ? 2 : 0);
    const KeyCell cell = shortcut_cell(key, column);
    if (cell.handler == "rule")
        key_rule(window, key, shift, ctrl);
    else if (cell.handler == "do_new_document" && confirm_save_changes(window))
        run_cell(window, cell);
    else if (cell.handler != "do_new_document")
        run_cell(window, cell);
    return finish_key(window, KeyEnd::Handled, WM_KEYDOWN, wkey, lparam);
}

// Serves Alt keys and, called from key_down, Ctrl+Alt keys. Its table has columns of its own: 0
// for Alt, 1 with Ctrl, 2 with Ctrl and Shift.
LRESULT sys_key_down(WindowId window, WPARAM wkey, LPARAM lparam) {
    const std::uint32_t key = static_cast<std::uint32_t>(wkey);
    const bool ctrl = key_held(VK_CONTROL);
    const bool shift = key_held(VK_SHIFT);
    const int column = ctrl ? (shift ? 2 : 1) : 0;
    // Alt+Left and Alt+Right go through the history only with Shift up.
    if (column == 0 && shift && (key == VK_LEFT || key == VK_RIGHT))
        return backend().def_window_proc(window, WM_SYSKEYDOWN, wkey, lparam);
    const KeyCell cell = system_key_cell(key, column);
    // Keys without a cell go on to the system, which is how combinations such as Alt+F4 keep
    // working.
    if (!run_cell(window, cell)) return backend().def_window_proc(window, WM_SYSKEYDOWN, wkey, lparam);
    if (column == 0 && key == VK_F1) return 0;
    backend().invalidate(window);
    return 0;
}

LRESULT key_up(WindowId window, WPARAM wkey, LPARAM) {
    AppState& s = app();
    ShellState& sh = shell();
    const std::uint32_t key = static_cast<std::uint32_t>(wkey);
    if (key == VK_CONTROL) {
        // Still true only if nothing else was pressed while Ctrl was down. A prompt for quick
        // rotation may use the tap first, and then the tools do not see it.
        const bool tapped = sh.ctrl_tapped;
        if (tapped) {
            if (quick_rotate_ctrl_tap()) {
                sh.ctrl_tapped = false;
                backend().invalidate(window);
                return 0;
            }
            if (s.active_tool_kind == kToolMove) {
                // Move steps through 0, 1, 2 and back to 0; fill_tool_context treats both nonzero
                // values as copying. Rotate has just off and on.
                g_input.copy_toggle = (g_input.copy_toggle + 1) % 3;
                update_move_typing_status();
                backend().invalidate(window);
            } else if (s.active_tool_kind == kToolRotate) {
                g_input.copy_toggle = g_input.copy_toggle == 0 ? 1 : 0;
                update_rotate_typing_status();
                backend().invalidate(window);
            }
        }
        sh.ctrl_tapped = false;
        if (s.active_tool_kind == kToolScale) {
            // Scale is told of each release of Ctrl, with the word whether it was a tap, because
            // the modifier also matters to it while held.
            scale_ctrl_released(tapped);
            backend().invalidate(window);
        }
        return 0;
    }
    if (key == VK_SHIFT) {
        release_shift_lock(window);
        if (scale_shift_changed(false)) backend().invalidate(window);
        return 0;
    }
    return 0;
}

// Runs before the key's handler, so that key_held already reflects this message. Codes outside the
// table are ignored.
void note_key(std::uint32_t message, WPARAM key) {
    if (key >= 256) return;
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    g_input.keys_down[key] = down;
}

// Receives the characters of the keys that key_down passed on. One character goes to one reader
// only: a session first, then Backspace to a session's text unless the Text tool is typing, else
// the typed value.
LRESULT on_char(WindowId window, WPARAM wch) {
    ViewCameraScope camera_scope;
    const char32_t ch = static_cast<char32_t>(wch & 0xFFFF);
    // Import Image and Match Photo first; then the Text tool and the measurement box, a
    // Backspace going to a DivoDavu or Kelvo Scale text before the measurement box.
    if (!session_char(ch) && (text_tool_typing() || ch != VK_BACK || !session_backspace()))
        typed_character(static_cast<std::uint32_t>(ch));
    backend().invalidate(window);
    return 0;
}

}  // namespace

// The window procedure's way in. A value means the message was dealt with and is the answer to
// return; an empty result leaves it to the caller.
std::optional<LRESULT> window_input_proc(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            g_input.keys_down[VK_LBUTTON] = true;
            left_down(window, wparam, lparam);
            return 0;
        case WM_LBUTTONUP:
            // Cleared before left_up runs, since releasing the capture there leads to
            // capture_changed, which reads this very state to tell an interrupted drag from a
            // finished one.
            g_input.keys_down[VK_LBUTTON] = false;
            left_up(window, wparam, lparam);
            return 0;
        case WM_LBUTTONDBLCLK:
            // A double click arrives in place of the second press, so the button is marked down
            // here as well.
            g_input.keys_down[VK_LBUTTON] = true;
            left_double(window, wparam, lparam);
            return 0;
        case WM_MOUSEMOVE: mouse_move(window, wparam, lparam); return 0;
        case WM_RBUTTONDOWN: {
            const auto client = lparam_point(lparam);
            const auto p = client_to_view(client[0], client[1]);
            app().last_mouse[0] = p[0];
            app().last_mouse[1] = p[1];
            return 0;
        }
        case WM_RBUTTONUP: right_button_up(window, lparam_point(lparam)); return 0;
        case WM_CAPTURECHANGED: capture_changed(window); return 0;
        case WM_MBUTTONDOWN: middle_down(window, wparam, lparam, true); return 0;
        case WM_MBUTTONUP:
            // Closes the change that middle_down began, while the final orbit is in place, and
            // records the starting view if it differs.
            end_view_change();
            app().middle_drag = false;
            backend().release_capture();
            backend().invalidate(window);
            return 0;
        case WM_MBUTTONDBLCLK: middle_double(window, wparam, lparam); return 0;
        case WM_MOUSEWHEEL: wheel(window, wparam, lparam); return 0;
        case WM_KEYDOWN:
            note_key(message, wparam);
            return key_down(window, wparam, lparam);
        case WM_SYSKEYDOWN:
            note_key(message, wparam);
            return sys_key_down(window, wparam, lparam);
        case WM_KEYUP:
            note_key(message, wparam);
            return key_up(window, wparam, lparam);
        case WM_SYSKEYUP:
            note_key(message, wparam);
            // While Alt is held the release of Shift comes as a system key, so the lock has to be
            // let go here too.
            if (wparam == VK_SHIFT) release_shift_lock(window);
            if (wparam == VK_MENU) g_input.keys_down[VK_MENU] = false;
            return backend().def_window_proc(window, message, wparam, lparam);
        case WM_CHAR: return on_char(window, wparam);
        case WM_COMMAND: return on_command(window, static_cast<CommandId>(loword(static_cast<std::uint64_t>(wparam))));
        case WM_KILLFOCUS:
            // Keys released in another window are not reported here. Without clearing the table, a
            // Ctrl or Shift held while switching away would count as held on return. The empty
            // result lets the caller handle the message as well.
            g_input.keys_down.fill(false);
            return std::nullopt;
        default: return std::nullopt;
    }
}

}  // namespace zelkor
