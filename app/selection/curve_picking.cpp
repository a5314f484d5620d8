// The curve under a pixel and the curve marquee, over the projected points of the edited
// mesh's curves.
#include "app/selection/curve_picking.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/document/run_command.h"
#include "app/selection/screen_hit_tests.h"
#include "app/selection/screen_picking.h"
#include "app/view/view_frame.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// The open node's world transform while a node is open and no override camera is installed
// (the view camera then looks at the world); otherwise the identity.
Mat4 curve_world_transform(const AppState& s) {
    Mat4 world;
    if (!s.open_node || active_camera) return world;
    // Returns a fresh identity, so nothing the failed call may have left in WORLD is used.
    if (!s.document.node_world_transform(s.open_node, world)) return Mat4{};
    return world;
}

// Distance from P to the segment A-B in pixels.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // Projected points are whole pixels, so neighbours often fall on the same one. The length is
    // then 0, and T = 0 measures to that point instead of dividing by zero.
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

// OUT is written only when the point projects.
bool project_point(const ViewFrame& frame, const Mat4& world, Vec3 p, Vec2& out) {
    int column = 0, row = 0;
    if (!frame.project(world.transform_point(p), column, row)) return false;
    out = {static_cast<float>(column), static_cast<float>(row)};
    return true;
}

}  // namespace

// Walks each curve once, remembering the previous point's pixel, whether it projected and whether
// the section cut it away, so that each segment is judged from its two ends.
std::optional<std::uint64_t> pick_curve_at_screen(std::int32_t x, std::int32_t y, bool arcs_only) {
    AppState& s = app();
    const Mesh& mesh = active_mesh(s);
    const Mat4 world = curve_world_transform(s);
    const ViewFrame view;
    // The cut is in the edited mesh's own frame, so it is tested against the raw points, while
    // projection needs them in world space.
    const std::optional<CutAwayPlane> cut = section_cut_in_edited_mesh(s);
    // Both the pick radius and the best distance so far: each nearer curve shrinks it, and an
    // equal distance leaves the earlier curve in place.
    double best = 7.0;
    std::optional<std::uint64_t> found;
    const auto& curves = mesh.curves();
    for (std::uint64_t i = 0; i < curves.size(); ++i) {
        const Curve& c = curves[static_cast<std::size_t>(i)];
        if (!c.alive || c.bound || (arcs_only && !c.arc) || c.points.size() < 2) continue;
        bool have_previous = false;
        bool previous_cut = false;
        int px = 0, py = 0;
        for (const Vec3& p : c.points) {
            int cx = 0, cy = 0;
            const bool projected = view.project(world.transform_point(p), cx, cy);
            const bool point_cut = cut && cut->cuts_away(p);
            // A piece the section takes away whole shows nothing to pick.
            const bool piece_cut = point_cut && previous_cut;
            previous_cut = point_cut;
            // A segment with just one end cut away can still be picked.
            if (projected && have_previous && !piece_cut) {
                const double d = segment_distance(x, y, px, py, cx, cy);
                if (d < best) {
                    best = d;
                    found = i;
                }
            }
            // Recorded even when the projection failed, so the next segment does not start from a
            // meaningless pixel.
            have_previous = projected;
            px = cx;
            py = cy;
        }
    }
    return found;
}

// OUT is cleared first, so a caller can reuse one buffer. An index past the end gives false with
// OUT empty; a curve without points gives true with OUT empty.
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

// Any nonzero CROSSING selects crossing mode. In both modes a curve with even one point that does
// not project is left out, because its outline on screen would be incomplete.
std::vector<std::uint64_t> curves_in_marquee(std::int32_t left, std::int32_t top,
                                             std::int32_t right, std::int32_t bottom,
                                             int crossing) {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    const std::optional<CutAwayPlane> cut = section_cut_in_edited_mesh(s);
    std::vector<std::uint64_t> out;
    std::vector<Vec2> points;
    for (std::uint64_t i = 0; i < mesh.curves().size(); ++i) {
        // The selectable test comes first and spares the projection of curves that can't be
        // picked. POINTS is refilled for each curve that passes it.
        if (!mesh.curve_selectable(i) || !curve_screen_points(mesh, i, points)) continue;
        if (cut && curve_cut_away(mesh.curves()[i], *cut)) continue;
        if (polyline_meets_rect(crossing != 0, left, top, right, bottom, points,
                                mesh.curves()[i].closed != 0))
            out.push_back(i);
    }
    return out;
}

// The borders must be in order: with LEFT beyond RIGHT or TOP beyond BOTTOM, neither mode catches
// anything.
bool polyline_meets_rect(bool crossing, int left, int top, int right, int bottom, const std::vector<Vec2>& points,
                         bool closed) {
    if (points.size() < 2) return false;
    const float l = static_cast<float>(left), t = static_cast<float>(top), r = static_cast<float>(right),
                b = static_cast<float>(bottom);
    if (!crossing) {
        return std::all_of(points.begin(), points.end(),
                           [&](const Vec2& p) { return p.x >= l && p.x <= r && p.y >= t && p.y <= b; });
    }
    // Liang-Barsky: the segment's parameter range [0, 1] clipped against the four borders.
    const auto meets = [&](Vec2 p, Vec2 q) {
        const float dx = q.x - p.x, dy = q.y - p.y;
        // For the left, right, top and bottom borders in turn, the segment crosses at u = qk / pk.
        // A negative pk means it is entering there, a positive one that it is leaving.
        const float pk[4] = {-dx, dx, -dy, dy};
        const float qk[4] = {p.x - l, r - p.x, p.y - t, b - p.y};
        float u0 = 0.0f, u1 = 1.0f;
        for (int k = 0; k < 4; ++k) {
            // The segment runs parallel to this border, or is a single point. It can't cross, so
            // only its side matters, and the division below is avoided.
            if (pk[k] == 0.0f) {
                if (qk[k] < 0.0f) return false;  // parallel and outside this border
                continue;
            }
            // For a rectangle from 0 to 10 and a segment from (-5, 5) to (15, 5), the left border
            // raises u0 to 5/20 = 0.25 and the right lowers u1 to 15/20 = 0.75. The range is not
            // empty, so the segment meets the rectangle though both ends lie outside.
            const float u = qk[k] / pk[k];
            if (pk[k] < 0.0f)
                u0 = std::max(u0, u);
            else
                u1 = std::min(u1, u);
            // Equal values pass: a segment that only touches a corner still counts.
            if (u0 > u1) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if (meets(points[i], points[i + 1])) return true;
    // With two points the closing side would only retrace the single segment already tested.
    return closed && points.size() >= 3 && meets(points.back(), points.front());
}

}  // namespace zelkor
