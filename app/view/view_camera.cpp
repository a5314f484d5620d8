/*
 * Moves the view by editing an orbit (yaw, pitch, distance and target) and deriving the camera's
 * eye and target from it in update_camera_from_orbit. In walk mode the roles turn round: the eye
 * is what moves, and the camera target follows it. Most commands change the orbit, bring the
 * camera up to date and set scene_dirty. The input state holds the walk flag and two stacks of
 * earlier and later orbits, and an orbit has to be pushed before it is changed.
 */
#include "app/view/view_camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/selection/screen_picking.h"
#include "app/selection/window_selection.h"
#include "app/view/view_frame.h"
#include "app/document/wide_texts.h"
#include "app/services/window_input_state.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "core/mesh/bounds_transformed.h"
#include "core/view/scene_pick.h"

namespace zelkor {

namespace {

constexpr float kDegrees = 3.1415927f / 180.0f;

bool walking() {
    return input_state().walk_mode;
}

// Clears the camera override for a pick through a screen point and puts it back after.
class OverrideCleared {
  public:
    // Restoring in the destructor covers early returns too, such as the one in do_recenter_view
    // when nothing is under the cursor. Copying is disabled because each copy would restore the
    // override again.
    OverrideCleared() : saved_(active_camera) { active_camera = nullptr; }
    ~OverrideCleared() { active_camera = saved_; }
    OverrideCleared(const OverrideCleared&) = delete;
    OverrideCleared& operator=(const OverrideCleared&) = delete;

  private:
    const Camera* saved_;
};

// The box's extents and centre, with the flag that it is inverted.
struct BoxFigures {
    float extents[3];
    float centre[3];
    float largest;
    double volume;
};

BoxFigures box_figures(const Aabb& b) {
    BoxFigures f{};
    const Vec3 e = b.max - b.min;
    const Vec3 c = 0.5f * (b.min + b.max);
    f.extents[0] = e.x, f.extents[1] = e.y, f.extents[2] = e.z;
    f.centre[0] = c.x, f.centre[1] = c.y, f.centre[2] = c.z;
    f.largest = std::max({e.x, e.y, e.z});
    // An empty box runs from +1e30 to -1e30, so its extents are negative and their product
    // meaningless; it reports 0. The first factor is cast so that the whole product is computed in
    // double.
    f.volume = b.is_empty() ? 0.0 : static_cast<double>(e.x) * e.y * e.z;
    return f;
}

std::string ortho_part(const AppState& s) {
    return s.view_camera.ortho ? "ortho " + wide_length_text(s.view_camera.ortho_height) + " · "
                               : std::string();
}

}  // namespace

// Unit vector from the target towards the eye, which is the opposite of the viewing direction. Yaw
// 0 and pitch 0 give (1, 0, 0): the eye is on the +X side and looks along -X.
Vec3 orbit_direction(const AppState& s) {
    const float cy = std::cos(s.orbit_yaw), sy = std::sin(s.orbit_yaw);
    const float cp = std::cos(s.orbit_pitch), sp = std::sin(s.orbit_pitch);
    return {cy * cp, sy * cp, sp};
}

void update_camera_from_orbit() {
    AppState& s = app();
    const Vec3 dir = orbit_direction(s);
    Camera& c = s.view_camera;
    // Reset to +Z on each call; a held up vector replaces it below only while the orbit is exactly
    // where it was when held.
    c.up = {0.0f, 0.0f, 1.0f};
    if (walking()) {
        // In walk mode the eye stays put and the target is set one unit ahead of it. The orbit
        // target and distance are not read, and a held up vector is not applied.
        c.target = c.eye - dir;
        return;
    }
    c.target = s.orbit_target;
    c.eye = s.orbit_target + dir * s.orbit_distance;
    AppState::HeldUp& h = s.held_up;
    if (!h.held) return;
    // The angles and the distance are plain copies, so exact comparison works while nobody touches
    // them. Any change drops the hold for good: returning to the same angles later does not bring
    // the vector back.
    if (s.orbit_yaw == h.yaw && s.orbit_pitch == h.pitch && s.orbit_distance == h.distance &&
        length(s.orbit_target - h.target) <= 1e-6f)
        c.up = h.up;
    else
        h.held = false;
}

// The hold is tied to the orbit at the time of the call, so set the orbit first. It shows at the
// next update_camera_from_orbit.
void hold_up_vector(Vec3 up) {
    AppState& s = app();
    const Vec3 u = normalize(up);
    // Refuses a vector that did not normalise to unit length, and one that is already +Z, where
    // the default gives the same view.
    if (length_squared(u) < 0.5f || std::fabs(u.z - 1.0f) < 1e-6f) {
        s.held_up.held = false;
        return;
    }
    s.held_up = {true, u, s.orbit_yaw, s.orbit_pitch, s.orbit_distance, s.orbit_target};
}

void fit_view_to_box(const Aabb& box) {
    AppState& s = app();
    s.orbit_target = 0.5f * (box.min + box.max);
    // In double, so that a huge box keeps a finite radius.
    const double dx = static_cast<double>(box.max.x) - box.min.x,
                 dy = static_cast<double>(box.max.y) - box.min.y,
                 dz = static_cast<double>(box.max.z) - box.min.z;
    // Half the diagonal, the radius of the sphere around the box; an empty box counts as a point.
    const float r =
        box.is_empty() ? 0.0f : static_cast<float>(0.5 * std::sqrt(dx * dx + dy * dy + dz * dz));
    if (s.view_camera.ortho) {
        // The sphere's diameter plus 15 percent: radius 2 gives a height of 4.6. The orbit
        // distance is left as it was.
        s.view_camera.ortho_height = std::max(2.3f * r, 1.0f);
    } else {
        const float t = std::tan(s.view_camera.fov * 0.5f * kDegrees);
        // With a field of view of 90 degrees the tangent is 1, so radius 2 gives 2 and, after the
        // 15 percent margin, 2.3. A box with almost no size would put the eye on top of it, so 3
        // is used instead, which becomes 3.45.
        float d = r > 1e-4f && t > 1e-6f ? r / t : 3.0f;
        d = std::clamp(d * 1.15f, 0.01f, 200.0f);
        s.orbit_distance = d;
    }
    // While walking, update_camera_from_orbit does not move the eye, so it has to be placed here
    // before the call.
    if (walking()) s.view_camera.eye = s.orbit_target + orbit_direction(s) * s.orbit_distance;
    update_camera_from_orbit();
}

void zoom_extents() {
    AppState& s = app();
    Aabb box;  // min +1e30, max -1e30
    bool found = false;
    std::vector<VisibleMesh> items;
    s.document.collect_visible_meshes(items, s.root_mesh);
    bool root_seen = false;
    const Mat4 identity;
    for (const VisibleMesh& item : items) {
        if (!item.mesh) continue;
        if (extend_bounds_transformed(*item.mesh, item.world, box)) found = true;
        // Notes whether the root mesh was already among the items, untransformed. The comparison
        // is by bytes, so -0.0 counts as different from 0.0; the only effect is that the mesh is
        // measured again below, which cannot change the box.
        if (item.mesh == s.root_mesh &&
            std::memcmp(item.world.m, identity.m, sizeof identity.m) == 0)
            root_seen = true;
    }
    if (!root_seen && s.root_mesh && extend_bounds_transformed(*s.root_mesh, identity, box))
        found = true;
    if (s.root_mesh) {
        for (const Curve& c : s.root_mesh->curves()) {
            // Curves are measured separately from the meshes, so a model made only of free curves
            // can still be fitted.
            if (!c.alive || c.bound) continue;
            for (const Vec3& p : c.points) {
                box.include_point(p);
                found = true;
            }
        }
    }
    if (!found) {
        s.status_text = "Zoom Extents: the model is empty.";
        return;
    }
    // Done only once there is something to fit, so an empty model leaves no history entry, and
    // before the fit, so the entry holds the old orbit.
    push_view_history();
    fit_view_to_box(box);
    s.scene_dirty = true;
    if (!s.developer_info) {
        s.status_text = "Zoom Extents.";
        return;
    }
    const BoxFigures f = box_figures(box);
    const LengthUnit unit = static_cast<LengthUnit>(s.document.length_unit);
    s.status_text =
        "Fit view · " + ortho_part(s) + "size " + format_length_list(f.extents, unit) + " · max " +
        format_length_approx(f.largest, unit) + " · vol " + format_fixed(f.volume, 1) + " · area " +
        format_area_m2(s.document.shown_face_area()) + " · c " + format_length_list(f.centre, unit);
}

void do_zoom_selection() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Fit selection: no faces selected";
        return;
    }
    Aabb box;
    if (!s.root_mesh || !s.root_mesh->compute_aabb_of_faces(faces, box)) {
        s.status_text = "Nothing selected to zoom to.";
        return;
    }
    fit_view_to_box(box);
    s.scene_dirty = true;
    s.status_text = "Zoomed to " + std::to_string(faces.size()) + " selected face(s).";
    if (!s.developer_info) return;
    const BoxFigures f = box_figures(box);
    const LengthUnit unit = static_cast<LengthUnit>(s.document.length_unit);
    s.status_text += "  " + ortho_part(s) + "size " + format_length_list(f.extents, unit) +
                     " · max " + wide_length_text(f.largest) + " · vol " +
                     format_fixed(f.volume, 1) + " · c " + format_length_list(f.centre, unit);
}

bool do_recenter_view(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    if (walking()) return false;
    // The ray is cast from the camera, so the camera has to match the orbit first.
    update_camera_from_orbit();
    OverrideCleared cleared;
    const Ray ray = screen_ray(x, y);
    const DocumentFaceHit hit = pick_shown_face(ray, s.root_mesh);
    Vec3 point;
    if (hit.found) {
        point = hit.point;
    } else {
        // With no face hit, the ray is cut with the plane z = 0: from height 10 with a downward
        // part of -0.5, t is 20. A level ray gets 0 and is refused below.
        const float t = std::fabs(ray.direction.z) > 1e-6f ? -ray.origin.z / ray.direction.z : 0.0f;
        // Written as a negated comparison so that NaN is refused as well as points behind or at
        // the origin.
        if (!(t > 1e-4f)) {
            s.status_text = "Re-center: nothing under the cursor";
            return false;
        }
        point = ray.origin + t * ray.direction;
    }
    push_view_history();
    const Vec3 forward = normalize(s.view_camera.target - s.view_camera.eye);
    s.orbit_target = point;
    if (!s.view_camera.ortho) {
        // The new distance is the point's depth along the old viewing direction. The eye therefore
        // slides only sideways and keeps its depth, which leaves the apparent size of things at
        // the point unchanged.
        const float d = dot(point - s.view_camera.eye, forward);
        if (d > 0.001f) s.orbit_distance = d;
    }
    update_camera_from_orbit();
    s.scene_dirty = true;
    s.status_text = "View re-centered on the point clicked";
    return true;
}

void zoom_at_cursor(std::int32_t x, std::int32_t y, float factor) {
    AppState& s = app();
    if (s.view_width <= 0 || s.view_height <= 0) return;
    update_camera_from_orbit();
    Vec3 anchor;
    {
        OverrideCleared cleared;
        const Ray ray = screen_ray(x, y);
        const DocumentFaceHit hit = pick_shown_face(ray, s.root_mesh);
        if (hit.found) {
            anchor = hit.point;
        } else {
            // With no face hit, the anchor is where the ray meets the plane through the orbit
            // target, square to the view. If that cannot be found, the target itself is used and
            // the zoom is about the centre. An orthographic view accepts a negative t, while
            // perspective needs the point in front of the eye.
            anchor = s.orbit_target;
            const Vec3 forward = normalize(s.view_camera.target - s.view_camera.eye);
            const float along = dot(ray.direction, forward);
            if (std::fabs(along) > 1e-6f) {
                const float t = dot(s.orbit_target - ray.origin, forward) / along;
                if (s.view_camera.ortho || t > 1e-4f) anchor = ray.origin + t * ray.direction;
            }
        }
    }
    // A reference, so one calculation serves both projections: the ortho height or the orbit
    // distance.
    float& value = s.view_camera.ortho ? s.view_camera.ortho_height : s.orbit_distance;
    const float lo = s.view_camera.ortho ? 0.5f : 0.01f, hi = s.view_camera.ortho ? 500.0f : 200.0f;
    const float old_value = value;
    const float new_value = std::clamp(old_value * factor, lo, hi);
    // A NaN factor passes through the clamp and is stopped here, before anything has been changed.
    if (!std::isfinite(new_value)) return;
    // Moving the target by the same share as the distance shrinks keeps the anchor under the
    // cursor. From distance 10 with factor 0.5 the new one is 5, r is 0.5 and the target goes
    // halfway to the anchor. The clamped value is used on purpose: at 200 with factor 2 the
    // distance stays, r is 0 and the view does not drift.
    const float r = old_value > 1e-6f ? 1.0f - new_value / old_value : 1.0f - factor;
    value = new_value;
    if (std::isfinite(r)) s.orbit_target = s.orbit_target + (anchor - s.orbit_target) * r;
    update_camera_from_orbit();
    s.scene_dirty = true;
}

// Only the angles change; target and distance are kept. The camera's eye and target follow at the
// next update_camera_from_orbit.
void set_view_angles(float yaw, float pitch, const char* name) {
    AppState& s = app();
    push_view_history();
    s.orbit_yaw = yaw;
    s.orbit_pitch = pitch;
    input_state().walk_mode = false;
    s.status_text = std::string("View: ") + name;
    s.scene_dirty = true;
}

void orbit_target_from_eye() {
    AppState& s = app();
    s.orbit_distance = std::clamp(s.orbit_distance, 0.01f, 200.0f);
    // The reverse of the eye calculation in update_camera_from_orbit, so leaving a walk puts the
    // eye back at the same spot. The distance is clamped first because the target depends on it.
    s.orbit_target = s.view_camera.eye - orbit_direction(s) * s.orbit_distance;
}

bool end_walk() {
    if (!walking()) return false;
    orbit_target_from_eye();
    // Has to come before the update, which would otherwise take the walk branch and not apply the
    // orbit.
    input_state().walk_mode = false;
    update_camera_from_orbit();
    app().scene_dirty = true;
    return true;
}

void do_toggle_walk() {
    AppState& s = app();
    if (walking()) {
        orbit_target_from_eye();
        input_state().walk_mode = false;
        update_camera_from_orbit();
        s.status_text = "Walk ended.";
    } else {
        // Runs while the walk flag is still off, so the eye is placed from the orbit and the walk
        // starts there.
        update_camera_from_orbit();
        input_state().walk_mode = true;
        s.status_text =
            "Drag up or down to walk, left or right to turn. W A S D also move; Ctrl runs. Esc "
            "ends Walk.";
    }
    s.scene_dirty = true;
}

namespace {
// The camera follows the orbit and the view is drawn again.
void orbit_changed() {
    update_camera_from_orbit();
    app().scene_dirty = true;
}
}  // namespace

namespace {
ViewHistoryEntry current_orbit() {
    const AppState& s = app();
    return {s.orbit_yaw, s.orbit_pitch, s.orbit_distance, s.orbit_target};
}
void restore_orbit(const ViewHistoryEntry& o) {
    AppState& s = app();
    s.orbit_target = o.target;
    s.orbit_yaw = o.yaw;
    s.orbit_pitch = o.pitch;
    s.orbit_distance = o.distance;
    orbit_changed();
}
// Keeps the 32 latest entries, dropping the oldest at the front. A new change also empties the
// list of later views, since they no longer follow from the present one.
void push_previous(const ViewHistoryEntry& o) {
    input_state().previous_views.push_back(o);
    if (input_state().previous_views.size() > 32) input_state().previous_views.erase(input_state().previous_views.begin());
    input_state().next_views.clear();
}
}  // namespace

void push_view_history() { push_previous(current_orbit()); }

void remember_view_before_drag() {
    // Once a change is open, further calls are ignored, so the start stays that of the first call
    // however often a drag reports. Walking is not recorded.
    if (input_state().walk_mode || input_state().view_change_open) return;
    input_state().view_change_start = current_orbit();
    input_state().view_change_open = true;
}

void commit_view_history_entry() {
    if (!input_state().view_change_open) return;
    input_state().view_change_open = false;
    const ViewHistoryEntry& a = input_state().view_change_start;
    const ViewHistoryEntry b = current_orbit();
    // A drag that ends where it began adds no entry, and so does not clear the later views either.
    if (a.yaw == b.yaw && a.pitch == b.pitch && a.distance == b.distance && length(a.target - b.target) < 1e-6f)
        return;
    push_previous(a);
}

namespace {
// One step through the view history: the current view goes on the other stack, the taken
// one becomes the orbit camera, and walking ends (the view jumped away from the walk).
void step_view_history(std::vector<ViewHistoryEntry>& from, std::vector<ViewHistoryEntry>& to, const char* done,
                       const char* none) {
    AppState& s = app();
    if (from.empty()) {
        s.status_text = none;
        return;
    }
    // Copied before pop_back, which destroys the element.
    const ViewHistoryEntry taken = from.back();
    from.pop_back();
    // Pushed directly and not through push_previous, which would clear the later views and break
    // stepping forward more than once.
    to.push_back(current_orbit());
    // Cleared before restore_orbit, so that the camera is derived from the restored orbit and not
    // from the walking eye.
    input_state().walk_mode = false;
    restore_orbit(taken);
    s.status_text = done;
}
}  // namespace

void go_to_previous_view() {
    step_view_history(input_state().previous_views, input_state().next_views, "Previous view", "No previous view");
}

void go_to_next_view() {
    step_view_history(input_state().next_views, input_state().previous_views, "Next view", "No next view");
}

// Useful only in walk mode, because otherwise the final update recomputes the eye from the orbit.
// Positive forward goes along the view and positive sideways to its right: at yaw 0 and speed 1,
// one unit forward moves x by -0.4, and one unit sideways moves y by +0.4. The height never
// changes.
void walk_step(float forward, float sideways, float speed) {
    AppState& s = app();
    // The heading is level, from the yaw: the view direction without its height.
    float hx = -std::cos(s.orbit_yaw), hy = -std::sin(s.orbit_yaw);
    const float hl = std::sqrt(hx * hx + hy * hy);
    if (hl < 1e-6f) {
        hx = 1.0f, hy = 0.0f;
    } else {
        hx /= hl, hy /= hl;
    }
    const float step = 0.4f * speed;
    s.view_camera.eye.x += step * forward * hx + step * sideways * hy;
    s.view_camera.eye.y += step * forward * hy - step * sideways * hx;
    orbit_changed();
}

}  // namespace zelkor
