/*
 * Copies view state in both directions between the application state and a scene record. Capturing
 * fills a fresh props block; applying it is split in two, so that the projection can be set apart
 * from styles, sections, shadows and tags. Applying a camera derives the orbit values from eye and
 * target and resets the projection to perspective, so mode 1 of the props must come after it.
 */
#include "app/actions/scene_view.h"

#include <algorithm>
#include <cmath>

#include "app/actions/tag_actions.h"
#include "app/document/run_command.h"
#include "app/view/view_camera.h"
#include "app/app_state.h"
#include "app/actions/display_toggles.h"
#include "app/services/gui_services.h"
#include "app/view/matched_photo.h"

namespace zelkor {

namespace {

constexpr std::uint32_t kStyleFlagCount = 14;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void capture_scene_props(SceneProps& out) {
    AppState& s = app();
    // Starting from a blank record drops hidden tags left by an earlier capture, as the loop below
    // only appends.
    out = SceneProps{};
    out.saved = true;
    out.ortho = s.view_camera.ortho;
    out.ortho_height = s.view_camera.ortho_height;
    out.style_flags = 0;
    // Bit i holds flag i, so flags 0 and 3 alone give 9. An index without a flag leaves its bit at
    // 0.
    for (std::uint32_t i = 0; i < kStyleFlagCount; ++i)
        if (const bool* flag = display_flag(s, i); flag && *flag) out.style_flags |= 1u << i;
    out.fog = s.fog;
    out.active_section = -1;
    for (std::size_t i = 0; i < s.document.sections.size(); ++i)
        if (s.document.sections[i].active) out.active_section = static_cast<std::int32_t>(i);
    out.section_cuts = s.section_cut_on && out.active_section >= 0;
    out.shadows_on = s.shadows_on;
    out.shadow_time = s.shadow_minute;
    out.shadow_day = s.shadow_day;
    for (const Tag& t : s.document.tags)
        if (!t.visible) out.hidden_tags.push_back(t.name);
}

void SceneProps::apply(std::uint8_t mode) const {
    // Props that were never captured leave the view alone instead of resetting it to defaults.
    if (!saved) return;
    AppState& s = app();
    if (mode == 1) {
        s.view_camera.ortho = ortho;
        // A height from a damaged file that is not a number keeps the previous one.
        if (ortho && ortho_height > 0.001f && std::isfinite(ortho_height)) s.view_camera.ortho_height = ortho_height;
        s.scene_dirty = true;
        return;
    }
    for (std::uint32_t i = 0; i < kStyleFlagCount; ++i)
        if (bool* flag = display_flag(s, i)) *flag = (style_flags >> i) & 1u;
    if (std::isfinite(fog)) s.fog = fog;
    auto& planes = s.document.sections;
    // An index of -1, or one past the planes, matches none and so switches every plane off.
    for (std::size_t i = 0; i < planes.size(); ++i)
        planes[i].active = static_cast<std::int64_t>(i) == active_section;
    const bool in_range = active_section >= 0 && static_cast<std::size_t>(active_section) < planes.size();
    s.section_cut_on = section_cuts && in_range;
    if (s.section_cut_on) s.last_active_section = active_section;
    s.shadows_on = shadows_on;
    s.shadow_minute = shadow_time;
    s.shadow_day = shadow_day;
    for (Tag& t : s.document.tags)
        t.visible = std::find(hidden_tags.begin(), hidden_tags.end(), t.name) == hidden_tags.end();
    sync_face_layers_to_tags();
    // A selected node whose tag the scene hides is no longer shown, so no longer selected.
    drop_stale_nodes(s);
    s.scene_dirty = true;
}

void Scene::apply_camera() const {
    AppState& s = app();
    // A camera that is not finite (a damaged file) leaves the view where it is.
    if (!finite(eye) || !finite(target) || !finite(up) || !std::isfinite(fov)) return;
    s.orbit_target = target;
    const Vec3 v = eye - target;
    float d = length(v);
    // With eye and target together there is no direction, so a distance of 3 stands in; it also
    // keeps the division below away from zero.
    if (d < 1e-4f) d = 3.0f;
    s.orbit_distance = std::max(std::min(d, 200.0f), 0.01f);
    // The inner clamp keeps rounding from pushing asin out of its domain. The outer one stops at
    // about 89 degrees, just short of straight up or down.
    s.orbit_pitch = std::clamp(std::asin(std::clamp(v.z / d, -1.0f, 1.0f)), -1.5533f, 1.5533f);
    s.orbit_yaw = std::atan2(v.y, v.x);
    Camera& c = s.view_camera;
    c.eye = eye;
    c.target = target;
    c.up = up;
    c.fov = fov;
    c.ortho = false;
    c.ortho_height = 20.0f;
    s.held_up.held = false;
    const float l2 = length_squared(up);
    const Vec3 n = l2 > 1e-12f ? up * (1.0f / std::sqrt(l2)) : Vec3{0.0f, 0.0f, 1.0f};
    // Only an up vector that leans more than about a quarter of a degree from +z is held, along
    // with the orbit values just derived.
    if (n.z < 0.99999f) s.held_up = {true, n, s.orbit_yaw, s.orbit_pitch, s.orbit_distance, target};
    update_camera_from_orbit();
    if (!photo.empty()) apply_scene_match_photo(*this);
    s.scene_dirty = true;
}

}  // namespace zelkor
