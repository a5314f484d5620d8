// The tray's input: a left click inside the tray becomes the scrollbar's action (thumb
// grab or page step), the action of the first hit area of the last paint under the point,
// or a click on the Outliner's lines. Each action changes a view or document setting, runs
// a menu service or an undoable command, and nearly every one writes one status sentence.
// The wheel over the tray's column scrolls it. UI thread only.
#pragma once
#include <cstdint>

#include "app/chrome/tray_frame.h"
#include "platform/gui/backend.h"

namespace zelkor {

// False outside the tray; true otherwise, also when nothing happens (the header, empty space).
bool on_tray_click(gui::WindowId window, std::int32_t x, std::int32_t y);
// The action of one hit area (its argument checked against the kind's range); X is the
// click's x (the shadow sliders take their value from it).
void tray_hit_action(gui::WindowId window, const TrayHitArea& area, std::int32_t x);
// The Solid Check panel's Fix: one class (0 to 7) of the defects in the model's own mesh,
// naked edges through Repair Mesh, the others through the solid repair as one undo step; the
// inspection is refreshed and the status says how many went and how many remain.
void fix_defect_class(std::int32_t defect_class);
// The wheel over the tray: the offset moves by -(DELTA x 60 dip) / 120, truncated towards
// zero, and is clamped.
void scroll_tray_by_wheel(std::int32_t delta);

}  // namespace zelkor
