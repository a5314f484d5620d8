// The curve of the edited mesh under a viewport pixel, for clicks that pick arcs, circles,
// polygons and polylines. Linear in the points of the edited mesh's curves; UI thread only.
#pragma once
#include <cstdint>
#include <optional>

namespace zelkor {

// The alive, unbound curve (an arc curve only with ARCS_ONLY) of the edited mesh whose
// projected polyline passes nearest the pixel, measured to each segment between consecutive
// points (a closed curve's closing side is not tested), within 7 pixels; a segment must come
// strictly closer than the best so far. Points go through the open group's world transform
// unless a view-camera scope is installed.
std::optional<std::uint64_t> pick_curve_at_screen(std::int32_t x, std::int32_t y, bool arcs_only);

}  // namespace zelkor
