// The curve under a pixel and the curve marquee, over the projected points of the edited
// mesh's curves.
#include "app/selection/curve_picking.h"

#include <algorithm>
#include <cmath>

#include "app/actions/chrome_queries.h"
#include "app/app_state.h"
#include "app/document/run_command.h"
#include "app/view/view_frame.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// The open node's world transform while a node is open and no override camera is installed
// (the view camera then looks at the world); otherwise the identity.
Mat4 curve_world_transform(const AppState& s) {
    Mat4 world;
    if (!s.open_node || active_camera) return world;
    if (!s.document.node_world_transform(s.open_node, world)) return Mat4{};
    return world;
}

// Distance from P to the segment A-B in pixels.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

bool project_point(const ViewFrame& frame, const Mat4& world, Vec3 p, Vec2& out) {
    int column = 0, row = 0;
    if (!frame.project(world.transform_point(p), column, row)) return false;
    out = {static_cast<float>(column), static_cast<float>(row)};
    return true;
}

}  // namespace

std::optional<std::uint64_t> pick_curve_at_screen(std::int32_t x, std::int32_t y, bool arcs_only) {
    AppState& s = app();
    const Mesh& mesh = active_mesh(s);
    const Mat4 world = curve_world_transform(s);
    const ViewFrame view;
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
            have_previous = projected;
            px = cx;
            py = cy;
        }
    }
    return found;
}

bool curve_screen_points(const Mesh& mesh, std::uint64_t curve, std::vector<Vec2>& out) {
    out.clear();
    if (curve >= mesh.curves().size()) return false;
    const Mat4 world = curve_world_transform(app());
    const ViewFrame frame;
    for (const Vec3& p : mesh.curves()[curve].points) {
        Vec2 q;
        if (!project_point(frame, world, p, q)) return false;
        out.push_back(q);
    }
    return true;
}

std::vector<std::uint64_t> curves_in_marquee(std::int32_t left, std::int32_t top,
                                             std::int32_t right, std::int32_t bottom,
                                             int crossing) {
    Mesh& mesh = active_mesh(app());
    std::vector<std::uint64_t> out;
    std::vector<Vec2> points;
    for (std::uint64_t i = 0; i < mesh.curves().size(); ++i) {
        if (!mesh.curve_selectable(i) || !curve_screen_points(mesh, i, points)) continue;
        if (polyline_meets_rect(crossing != 0, left, top, right, bottom, points,
                                mesh.curves()[i].closed != 0))
            out.push_back(i);
    }
    return out;
}

}  // namespace zelkor
