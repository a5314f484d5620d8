/*
 * Appends preview geometry that accumulates across calls until a failure clears it; adding more
 * afterwards leaves ok false and the message standing.
 */
#include "core/view/tool_preview.h"

#include <utility>

namespace zelkor {

void ToolPreview::set_failed(std::string text) {
    segments.clear();
    triangles.clear();
    markers.clear();
    ok = false;
    message = std::move(text);
}

void ToolPreview::add_polyline(const std::vector<Vec3>& points, bool closed) {
    const std::size_t n = points.size();
    if (n < 2) return;
    segments.reserve(segments.size() + n);
    for (std::size_t i = 1; i < n; ++i) segments.push_back({points[i - 1], points[i]});
    // Two points are left open, since closing would retrace their one segment; three closed points
    // give 0-1, 1-2 and 2-0.
    if (closed && n > 2) segments.push_back({points[n - 1], points[0]});
}

void ToolPreview::add_marker(Vec3 point, std::int32_t kind) { markers.push_back({point, kind}); }

}  // namespace zelkor
