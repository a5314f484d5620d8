// Wall runs: corners, curved walls, the build and the band preview.
#include "tools/wall_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/commands/history.h"
#include "core/mesh/mesh.h"
#include "generators/wall_bands.h"
#include "generators/wall_commands.h"
#include "tools/inference.h"
#include "tools/snap_cursor.h"

namespace zelkor {

namespace {

// Serves both as the smallest spacing between a new corner and the last one, and as the distance
// at which a point counts as the first corner and closes the run.
constexpr float kCornerReach = 0.1f;

float plan_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

void set_anchor(ToolContext& context, Vec3 p) {
    if (context.inference != nullptr) context.inference->anchor = p;
}

}  // namespace

// Returns the points that follow a along the arc through b, ending at c, all at the height of a.
// The start is left out because the caller already holds it. When no arc fits the three points the
// result is c alone, a straight wall.
std::vector<Vec3> wall_arc_points(Vec3 a, Vec3 b, Vec3 c, float step_degrees, float min_length) {
    b.z = a.z;
    c.z = a.z;
    ArcDef arc;
    if (!arc_through_three_points(a, b, c, &arc)) return {c};
    const float theta = arc.sweep;
    const float r = arc.radius;
    const float step = std::max(step_degrees, 1.0f) * 3.1415927f / 180.0f;
    // The angle step asks for at least 12 chords. A sweep of 200 degrees at 15 per step gives
    // 13.3, rounded up to 14.
    const double by_angle = std::max(12.0, std::ceil(double(theta) / double(step)));
    double n = by_angle;
    if (min_length > 0.0f) {
        // The length limit can go below those 12 so that tight arcs do not break into tiny walls.
        // With radius 0.5 the same 200 degrees is about 1.745 long, and 1.745 / 0.15 rounds down
        // to 11 chords.
        n = std::min(by_angle, std::max(2.0, std::floor(double(r) * double(theta) / double(min_length))));
    }
    const std::int64_t count = std::int64_t(std::clamp(n, 2.0, 100000.0));
    const float a0 = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
    std::vector<Vec3> out;
    out.reserve(std::size_t(count) + 1);
    for (std::int64_t i = 0; i <= count; ++i) {
        const float t = a0 + theta * float(i) / float(count);
        out.push_back({arc.centre.x + r * std::cos(t), arc.centre.y + r * std::sin(t), a.z});
    }
    // The arc's own start may be either end of the wall, so the end nearer to a is brought to the
    // front before the first point is dropped.
    if (plan_distance(out.front(), a) > plan_distance(out.back(), a)) {
        std::reverse(out.begin(), out.end());
    }
    out.erase(out.begin());
    // Replaces the computed end with the exact one, so rounding in the sine and cosine leaves no
    // gap to the next wall.
    out.back() = c;
    return out;
}

void WallTool::reset() {
    points.clear();
    last_result = WallRunResult{};
    arc_pending = false;
}

// A style without layers selects the plain build, which uses only the thickness. The library is
// held by pointer and read when the run is built, so it must live until then.
void WallTool::set_style(const WallStyle& chosen, const MaterialLibrary* library) {
    style = chosen;
    materials = library;
    has_style = !chosen.layers.empty();
    thickness = chosen.total_thickness();
}

void WallTool::on_click(ToolContext& context, const Vec3& point) {
    if (points.empty()) {
        points.push_back(point);
        set_anchor(context, point);
        return;
    }
    // The first click sets the height of the run and later points are flattened to it. In curved
    // mode clicks alternate: one sets the far end, the next the point the arc passes through.
    const Vec3 q{point.x, point.y, points.front().z};
    if (curved && arc_pending) {
        commit_arc(context, q);
    } else {
        add_point(context, q);
    }
}

void WallTool::add_point(ToolContext& context, Vec3 q) {
    // Closing is tested before the spacing check and needs three corners. After (0,0), (4,0),
    // (4,3), a click at (0.05,0) adds no corner but builds the room with a last wall from (4,3) to
    // (0,0).
    if (!curved && points.size() >= 3 && distance(q, points.front()) <= kCornerReach) {
        build_run(context, true);
        return;
    }
    if (distance(q, points.back()) < kCornerReach) return;
    if (curved) {
        // Two points are enough here because the arc adds corners of its own. The end is set to
        // exactly the first corner, which is how commit_arc recognises a closing arc.
        if (points.size() >= 2 && distance(q, points.front()) <= kCornerReach) q = points.front();
        arc_end = q;
        arc_pending = true;
        return;
    }
    points.push_back(q);
    set_anchor(context, q);
}

void WallTool::commit_arc(ToolContext& context, Vec3 through) {
    arc_pending = false;
    const bool closing = points.size() >= 2 && distance(arc_end, points.front()) < 1e-6f;
    std::vector<Vec3> arc = wall_arc_points(points.back(), through, arc_end, 15.0f, 0.15f);
    if (closing) {
        // The arc's last point equals the first corner and is left out; build_run adds the closing
        // segment itself, and a repeated corner would give it zero length.
        points.insert(points.end(), arc.begin(), arc.end() - 1);
        build_run(context, true);
        return;
    }
    points.insert(points.end(), arc.begin(), arc.end());
    set_anchor(context, points.back());
}

bool WallTool::build_run(ToolContext& context, bool closed) {
    last_result = WallRunResult{};
    arc_pending = false;
    if (context.inference != nullptr) context.inference->anchor.reset();
    // A missing mesh keeps the placed points, while too few points, or a build that ran, clears
    // them whether or not it succeeded.
    if (context.mesh == nullptr) {
        last_result.message = "no mesh";
        return false;
    }
    if (points.size() < 2 || (closed && points.size() < 3)) {
        last_result.message = "a wall run needs at least two points";
        points.clear();
        return false;
    }
    std::vector<WallSegment> segments;
    for (std::size_t i = 1; i < points.size(); ++i) segments.push_back({points[i - 1], points[i]});
    if (closed) segments.push_back({points.back(), points.front()});
    WallRunOptions options;
    options.material = std::uint32_t(std::max(context.material, 0));
    options.layer = 0;
    options.relink_edges = true;
    options.mitre_limit = 8.0f;
    Mesh& mesh = *context.mesh;
    if (context.history != nullptr) {
        std::unique_ptr<BuildWallRunCommand> command =
            has_style ? std::make_unique<BuildWallRunCommand>(mesh, std::move(segments), height, style,
                                                              justification, materials, options)
                      : std::make_unique<BuildWallRunCommand>(mesh, std::move(segments), height,
                                                              thickness, justification, options);
        // The result exists only after execute has run the command, which by then belongs to the
        // history.
        auto* raw = command.get();
        context.history->execute(std::move(command));
        last_result = raw->result();
    } else if (has_style) {
        last_result = build_layered_wall_run(mesh, segments, style, height, justification,
                                             materials, options);
    } else {
        last_result = build_wall_run(mesh, segments, height, thickness, justification, options);
    }
    points.clear();
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, mesh);
    return last_result.ok;
}

// A typed number stands in for a click and the cursor supplies only the direction. The negated
// comparison also turns away NaN.
bool WallTool::apply_typed_length(ToolContext& context, float value, Vec3 cursor) {
    if (points.empty() || !(value > 0.0f) || !std::isfinite(value)) return false;
    const Vec3 last = points.back();
    if (curved && arc_pending) {
        const float cx = arc_end.x - last.x;
        const float cy = arc_end.y - last.y;
        const float len = std::hypot(cx, cy);
        if (len < 1e-5f) return false;
        float nx = -cy / len;
        float ny = cx / len;
        // The value is the bulge, measured from the middle of the chord towards the cursor's side.
        // For a chord from (0,0) to (4,0), a value of 1 and the cursor at (2,-3), the normal (0,1)
        // flips to (0,-1) and the arc passes through (2,-1).
        if ((cursor.x - last.x) * nx + (cursor.y - last.y) * ny < 0.0f) {
            nx = -nx;
            ny = -ny;
        }
        const Vec3 through{(last.x + arc_end.x) * 0.5f + value * nx,
                           (last.y + arc_end.y) * 0.5f + value * ny, last.z};
        commit_arc(context, through);
        return true;
    }
    const float dx = cursor.x - last.x;
    const float dy = cursor.y - last.y;
    const float len = std::hypot(dx, dy);
    if (len < 1e-5f) return false;
    const std::size_t count = points.size();
    const bool pending = arc_pending;
    // From (1,1) with the cursor at (4,5) the direction is (3,4) / 5, so a value of 10 lands on
    // (7,9).
    add_point(context, Vec3{last.x + value * dx / len, last.y + value * dy / len, last.z});
    // add_point may ignore the point, as with a length of 0.05 back from the last corner, so
    // success is read from what changed: a new corner, a pending arc, or a run that was built and
    // emptied the list.
    return points.size() != count || arc_pending != pending || points.empty();
}

ToolPreview WallTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (points.empty()) return out;
    const float z0 = points.front().z;
    out.add_polyline(points, false);
    out.add_marker(points.front(), 2);
    const Vec3 q{cursor.x, cursor.y, z0};
    std::vector<Vec3> tentative;
    if (curved && arc_pending) {
        tentative = wall_arc_points(points.back(), q, arc_end, 15.0f, 0.15f);
    } else if (distance(q, points.back()) > 1e-4f) {
        tentative.push_back(q);
    }
    Vec3 from = points.back();
    for (const Vec3& p : tentative) {
        out.segments.push_back({from, p});
        from = p;
    }
    if (arc_pending) out.add_marker(arc_end, 1);
    out.add_marker(q, 0);

    std::vector<Vec3> all = points;
    all.insert(all.end(), tentative.begin(), tentative.end());
    bool closed = false;
    // Four points including the cursor match the three placed corners a closing click needs. The
    // last one is dropped, since it stands for the first corner.
    if (all.size() >= 4 && distance(all.back(), all.front()) <= kCornerReach) {
        all.pop_back();
        closed = true;
    }
    std::vector<WallSegment> segments;
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (distance(all[i - 1], all[i]) > 0.001f) segments.push_back({all[i - 1], all[i]});
    }
    if (closed && all.size() > 2 && distance(all.back(), all.front()) > 0.001f) {
        segments.push_back({all.back(), all.front()});
    }
    if (segments.empty()) return out;
    const float t = thickness;
    float left = t * 0.5f;
    float right = -t * 0.5f;
    // Offsets are signed across the wall's direction. With thickness 0.2, justification 0 spans 0
    // to -0.2, 2 spans 0.2 to 0, and other values are centred from 0.1 to -0.1.
    if (justification == 0) {
        left = 0.0f;
        right = -t;
    } else if (justification == 2) {
        left = t;
        right = 0.0f;
    }
    // The limit of 8 is the mitre limit build_run passes, so previewed corners are cut by the same
    // bound. If no bands come out, the path and markers are still shown.
    const WallBandsResult bands = wall_bands(segments, left, right, 8.0f);
    if (!bands.ok) return out;
    for (const auto& outline : bands.outlines) {
        std::vector<Vec3> ring;
        ring.reserve(outline.size());
        for (const Vec2& p : outline) ring.push_back({p.x, p.y, z0});
        out.add_polyline(ring, true);
    }
    return out;
}

std::string WallTool::prompt() const {
    if (points.empty()) {
        return curved ? "Arc walls: click the wall's first corner. Tab switches to straight walls."
                      : "Click the wall's first corner. Tab switches to curved walls.";
    }
    if (curved && arc_pending) {
        return "Click a point the curved wall passes through, or type the bulge. Esc cancels.";
    }
    if (points.size() == 1) {
        return curved ? "Click the curved wall's far end, or type its chord. Tab: straight."
                      : "Click the next corner, or type a length. Tab: curved. Esc cancels.";
    }
    // Each chord of a curved wall counts as a segment here: a first corner followed by an arc of
    // 12 chords reads "12 segments".
    const std::size_t n = points.size() - 1;
    return std::to_string(n) + (n == 1 ? " segment" : " segments") +
           (curved ? ". Click the curved wall's far end" : ". Click the next corner or type a length") +
           ", click the first corner to close a room, or Enter to finish.";
}

}  // namespace zelkor
