// The application services the tray's panels show and its clicks run: the rows of the
// Styles "Show" list with their display flags, the fog and soften tables, the soften
// button's angle, and the scene, tag, layer, material and component actions the tray
// calls (each writes its own status line). UI thread only; each is O(1) apart from the
// commands it runs.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/backend.h"

namespace zelkor {

inline constexpr float kFogLevels[4] = {0.0f, 0.25f, 0.55f, 0.85f};
inline constexpr float kSoftenAngles[5] = {15.0f, 20.0f, 30.0f, 45.0f, 60.0f};

// "Edges", "Profiles", "Back faces", "Hidden geometry", "Axes", "Scale figure",
// "Beauty shading" (rows 0 to 6); null for another row.
const char* style_toggle_name(std::int32_t row);
// The display flag of a row (false for another row).
bool style_toggle_flag(std::int32_t row);
// Flips the flag of a row; false for another row.
bool flip_style_toggle(std::int32_t row);

// The number typed for the soften angle, clamped to 1..180, when that text starts with a
// number; else the current soften angle.
float typed_field_of_view();

// The current scene's index (set by go_to_scene).
std::int32_t current_scene_index();

// Services of the Entity Info and Solid Check panels, whose painters record these areas.
// The measured curve's radius (FIELD 0) or its sides or segments (1), asked for and remade.
void edit_curve(std::int32_t field);
// The first selected node's advanced attribute KEY (0 to 5), asked for and set.
void edit_attribute(std::int32_t key);
// The tag menus opened under the Entity Info tag box RECT: the target faces' layer, or the
// selected nodes' tag (its "Untagged" item removes the tag) in one undo step.
void face_tag_popup(const gui::Rect& rect);
void node_tag_popup(const gui::Rect& rect);
// The material menu at the cursor: the first 400 materials with swatches, after a "none"
// item with NONE_LABEL when given (checked while CURRENT is negative). The chosen index,
// -1 for the none item, -2 when dismissed.
std::int32_t material_popup(const char* none_label, std::int32_t current);

}  // namespace zelkor
