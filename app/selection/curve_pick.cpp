/*
 * Finds the curve of the edited mesh nearest a pixel by projecting its points and measuring the
 * distance to each segment in pixels. One pass keeps the best curve so far, and the search starts
 * from the largest distance allowed.
 */
#include "app/selection/curve_pick.h"

#include <cmath>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/view/view_frame.h"

namespace zelkor {

namespace {

// Distance from P to the segment A-B in pixels.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    // T is the foot of the perpendicular, clamped to the segment. For P (5, 3), A (0, 0), B (10,
    // 0) it is 0.5 and the distance 3; for P (13, 4) it clamps to 1 and the distance is 5.
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

}  // namespace

std::optional<std::uint64_t> pick_curve_at_screen(std::int32_t x, std::int32_t y, bool arcs_only) {
    AppState& s = app();
    const Mesh& mesh = active_mesh(s);
    Mat4 world;
    if (!active_camera && s.open_node && !s.document.node_world_transform(s.open_node, world))
        world = Mat4{};
    const ViewFrame view;
    // The comparison below is strict, so a curve at exactly 7 pixels is missed and the lower index
    // wins a tie.
    double best = 7.0;
    std::optional<std::uint64_t> found;
    const auto& curves = mesh.curves();
    for (std::uint64_t i = 0; i < curves.size(); ++i) {
        const Curve& c = curves[static_cast<std::size_t>(i)];
        if (!c.alive || c.bound || (arcs_only && !c.arc) || c.points.size() < 2) continue;
        bool have_previous = false;
        int px = 0, py = 0;
        for (const Vec3& p : c.points) {
            int cx = 0, cy = 0;
            const bool projected = view.project(world.transform_point(p), cx, cy);
            if (projected && have_previous) {
                const double d = segment_distance(x, y, px, py, cx, cy);
                if (d < best) {
                    best = d;
                    found = i;
                }
            }
            // A point that does not project drops both segments that touch it.
            have_previous = projected;
            px = cx;
            py = cy;
        }
    }
    return found;
}

}  // namespace zelkor
