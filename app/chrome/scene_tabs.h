// The scene tab band under the toolbars: one tab per scene that fits, the current one
// raised, and the record of where each tab was drawn, which the window's hover, clicks
// and tab menu read until the next paint. Painting measures the labels up to the first
// tab that does not fit. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gui/paint_surface.h"

namespace zelkor {

struct SceneTabHit {
    gui::Rect rect;
    std::uint64_t scene = 0;
};
// The tabs as last painted (emptied by every paint, also one that paints nothing).
const std::vector<SceneTabHit>& scene_tab_hits();

// Paints the band (nothing while it is hidden or the document has no scene).
void paint_scene_tabs(gui::PaintSurface& dc);

}  // namespace zelkor
