/*
 * Adds single lights and changes or deletes the document's whole set, ending each request in a
 * status sentence. An addition runs one command and reports the index that command received. A
 * batch opens a history group, runs one command per light by index and closes the group, so its
 * refusals return before the group is opened. Completed requests mark the scene dirty; refused or
 * failed ones leave that flag alone.
 */
#include "app/actions/light_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/app_state.h"
#include "app/document/run_command.h"
#include "core/commands/scene_commands.h"

namespace zelkor {

namespace {

constexpr const char* kNoLights = "No lights in this document";

// Fills the fields that both kinds share, so a caller changes only what differs. The size and the
// cone angles are set whatever the kind.
Light new_light(const char* name, std::int32_t kind, Vec3 position, float intensity) {
    Light light;
    light.name = name;
    light.kind = kind;
    light.position = position;
    // Straight down, with an up vector at right angles to it so that the two span a proper
    // orientation.
    light.direction = {0.0f, 0.0f, -1.0f};
    light.up = {0.0f, 1.0f, 0.0f};
    light.size = {1.0f, 1.0f};
    light.colour = {1.0f, 1.0f, 1.0f};
    light.intensity = intensity;
    light.enabled = true;
    light.cone_inner = 20.0f;
    light.cone_outer = 35.0f;
    return light;
}

// Runs one AddLightCommand; the new light's index, or -1.
std::int32_t add_light(const Light& light) {
    AppState& s = app();
    // The result is read as the command type just passed in; a null pointer and a command that did
    // not execute both end as -1.
    auto* cmd = static_cast<AddLightCommand*>(run_command(s, std::make_unique<AddLightCommand>(&s.document, light)));
    return cmd && cmd->executed ? cmd->index : -1;
}

}  // namespace

void do_add_ceiling_panel_light() {
    AppState& s = app();
    Light light = new_light("Ceiling Panel", kLightRect, {0.0f, 0.0f, 2.5f}, 5.0f);
    Aabb box;
    // An empty model keeps the defaults from new_light: a 1 x 1 m panel at a height of 2.5 m.
    if (s.document.world_bounds(box) && !box.is_empty()) {
        // The panel hangs centred, 0.1 m below the top of the box, and takes about a third of each
        // side within 0.3 to 4 m. A model 6 x 15 m and 3 m high gives a panel of 1.98 x 4.0 m at z
        // 2.9, since 4.95 is cut to 4.
        light.position = {0.5f * (box.min.x + box.max.x), 0.5f * (box.min.y + box.max.y), box.max.z - 0.1f};
        light.size = {std::clamp((box.max.x - box.min.x) * 0.33f, 0.3f, 4.0f),
                      std::clamp((box.max.y - box.min.y) * 0.33f, 0.3f, 4.0f)};
    }
    const std::int32_t index = add_light(light);
    if (index < 0) {
        s.status_text = "Add light failed";
        return;
    }
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "Added rect light %d (%.1f x %.1f m at z=%.2f m) \xe2\x80\x94 visible in the F6 still", index,
                  static_cast<double>(light.size[0]), static_cast<double>(light.size[1]),
                  static_cast<double>(light.position.z));
    s.status_text = buf;
    s.scene_dirty = true;
}

void do_add_point_light_at_camera() {
    AppState& s = app();
    const std::int32_t index = add_light(new_light("Point Light", kLightPoint, s.view_camera.eye, 8.0f));
    if (index < 0) {
        s.status_text = "Add light failed";
        return;
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "Added point light %d at the camera \xe2\x80\x94 visible in the F6 still", index);
    s.status_text = buf;
    s.scene_dirty = true;
}

void do_toggle_all_lights() {
    AppState& s = app();
    auto& lights = s.document.lights;
    if (lights.empty()) {
        s.status_text = kNoLights;
        return;
    }
    // One lit light is enough to turn the whole set off. With one of three lit, the first call
    // darkens all three and the next lights all three.
    const bool any = std::any_of(lights.begin(), lights.end(), [](const Light& l) { return l.enabled; });
    s.history.begin_group(any ? "Lights Off" : "Lights On");
    const std::size_t count = lights.size();
    for (std::size_t i = 0; i < count; ++i)
        run_command(s, std::make_unique<SetLightEnabledCommand>(&s.document, static_cast<std::int32_t>(i), !any));
    s.history.end_group();
    char buf[96];
    std::snprintf(buf, sizeof buf, "%zu light(s) turned %s", count, any ? "off" : "on");
    s.status_text = buf;
    s.scene_dirty = true;
}

void set_all_light_brightness(float brightness) {
    AppState& s = app();
    auto& lights = s.document.lights;
    if (lights.empty()) {
        s.status_text = "No lights in this document \xe2\x80\x94 add one first (Draw \xe2\x96\xb8 Lights)";
        return;
    }
    // isfinite turns away NaN and both infinities; the comparison turns away zero and negative
    // values.
    if (!std::isfinite(brightness) || !(brightness > 0.0f)) {
        s.status_text = "Brightness must be a positive number";
        return;
    }
    const std::size_t count = lights.size();
    // The range starts from the first light, which exists because the empty list has already
    // returned.
    float lowest = lights.front().intensity, highest = lights.front().intensity;
    s.history.begin_group("Light Brightness");
    for (std::size_t i = 0; i < count; ++i) {
        // The old intensity must be read from the copy before it is overwritten, or the reported
        // range would show the new value. Lights of 2, 5 and 8 set to 4 report "was 2–8".
        Light copy = lights[i];
        lowest = std::min(lowest, copy.intensity);
        highest = std::max(highest, copy.intensity);
        copy.intensity = brightness;
        run_command(s, std::make_unique<UpdateLightCommand>(&s.document, static_cast<std::int32_t>(i), copy));
    }
    s.history.end_group();
    s.scene_dirty = true;
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "Brightness %.3g \xc2\xb7 %zu light(s) | was %.3g\xe2\x80\x93%.3g \xc2\xb7 Ctrl+Z undoes all of them",
                  static_cast<double>(brightness), count, static_cast<double>(lowest), static_cast<double>(highest));
    s.status_text = buf;
}

void do_delete_all_lights() {
    AppState& s = app();
    // Taken before the loop, because the list shrinks with each deletion and the message needs the
    // original number.
    const std::size_t count = s.document.lights.size();
    if (count == 0) {
        s.status_text = kNoLights;
        return;
    }
    s.history.begin_group("Delete Lights");
    // Last first, so that every index stays valid.
    for (std::size_t i = count; i-- > 0;)
        run_command(s, std::make_unique<DeleteLightCommand>(&s.document, static_cast<std::int32_t>(i)));
    s.history.end_group();
    char buf[64];
    std::snprintf(buf, sizeof buf, "Deleted %zu light(s)", count);
    s.status_text = buf;
    s.scene_dirty = true;
}

}  // namespace zelkor
