// The viewport's place in the main window as the chrome lays it out. The chrome's layout sits
// above the view and the actions, so it hands its answers down through this source: the top
// of the viewport (the toolbar band and the scene tab band above it), the repaint of the
// status row, and the viewport fitted to the client area again after the bands changed. Set
// once where the application object is defined, so every program and test that has one reads
// the chrome's own answers; without a source the top is 0 and the calls do nothing. UI thread
// only; O(1).
#pragma once
#include <cstdint>

#include "platform/gui/messages.h"

namespace zelkor {

struct ViewportPlacementSource {
    std::int32_t (*top)() = nullptr;
    void (*invalidate_status_row)(gui::WindowId window) = nullptr;
    void (*fit_to_client)(gui::WindowId window) = nullptr;
};
void set_viewport_placement_source(const ViewportPlacementSource& source);

// The viewport's top edge in client pixels: the height of the toolbar area.
std::int32_t viewport_top();
// Marks WINDOW's status row for repainting.
void invalidate_viewport_status_row(gui::WindowId window);
// Fits the viewport to WINDOW's client area again and marks the window for repainting (the
// scene tab band can have appeared or gone).
void refit_viewport(gui::WindowId window);

}  // namespace zelkor
