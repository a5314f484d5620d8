// Pie, Arc, 2 Point Arc and 3 Point Arc: their clicks, typed values, commits and previews.
#include "tools/arc_tools.h"

#include <algorithm>
#include <cmath>

#include "core/commands/curve_commands.h"
#include "core/commands/cut_commands.h"
#include "core/commands/history.h"
#include "core/commands/shape_commands.h"
#include "core/edit/close_run.h"
#include "core/edit/polyline_split.h"
#include "core/foundation/units.h"
#include "core/mesh/mesh.h"
#include "tools/arc_points.h"
#include "tools/drawn_run.h"
#include "tools/inference.h"
#include "tools/prompt_text.h"
#include "tools/snap_cursor.h"

namespace zelkor {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kArcPi = 3.1415927f;

// A context without inference is left as it is, so callers need no check of their own.
void set_anchor(ToolContext& context, Vec3 p) {
    if (context.inference != nullptr) context.inference->anchor = p;
}

// The result lies between -pi and pi, so the difference of two of them can be negative;
// click_sweep wraps it. Only x and y count, which is why the tools pass plane coordinates rather
// than world points.
float angle_of(Vec3 from, Vec3 to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

// The curve arcs' commit: the arc curve (with the face split and ring closing of its group
// when there is a history), then the drawn-run closing.
void commit_curve_arc(ToolContext& context, const std::vector<Vec3>& points,
                      std::uint64_t& last_curve, bool& last_open) {
    Mesh& mesh = *context.mesh;
    if (context.history != nullptr) {
        auto curve = std::make_unique<AddCurveCommand>(&mesh, std::vector<Vec3>(points), false,
                                                       std::string("Arc"));
        curve->arc = true;
        // The pointer is taken before the command moves into the group, because curve_index is
        // read after execute. That read relies on the history still owning the command at that
        // moment.
        AddCurveCommand* raw = curve.get();
        context.history->execute(arc_command_group(mesh, std::move(curve), points, "Arc"));
        last_curve = raw->curve_index;
    } else {
        last_curve = mesh.add_curve(points, false);
        mesh.curves()[last_curve].arc = 1;
    }
    // Runs on both paths and after the curve is in the mesh, since it is handed the new curve's
    // index. A run that closes leaves last_open false.
    last_open = !try_close_drawn_run(context, points, {last_curve}, "Arc");
}

// Accepts any tool with a to_world method, so both base classes can share it although one measures
// from the centre and the other from the start.
std::vector<Vec3> to_world_points(const std::vector<Vec3>& local, const auto& tool) {
    std::vector<Vec3> out;
    out.reserve(local.size());
    for (const Vec3& p : local) out.push_back(tool.to_world(p));
    return out;
}

// On a tilted plane the arcs are worked out in (u, v) about an origin; on the level plane
// in world coordinates.
Vec3 plane_local(const DrawingPlane& plane, Vec3 origin, Vec3 p) {
    // On a tilted plane the height of p above the plane is lost here, because only the u and v
    // parts are kept. plane_world cannot bring it back, so clicks are dropped onto the plane
    // before they are stored.
    if (!plane.custom) return p;
    const Vec3 d = p - origin;
    return {dot(d, plane.u), dot(d, plane.v), 0.0f};
}

// Undoes plane_local for a point on the plane, provided both calls get the same origin and u and v
// are perpendicular unit vectors.
Vec3 plane_world(const DrawingPlane& plane, Vec3 origin, Vec3 local) {
    if (!plane.custom) return local;
    return origin + plane.u * local.x + plane.v * local.y;
}

bool finite(float v) {
    return std::isfinite(v);
}

}  // namespace

std::unique_ptr<CompoundCommand> arc_command_group(Mesh& mesh,
                                                   std::unique_ptr<AddCurveCommand> curve,
                                                   const std::vector<Vec3>& points,
                                                   const std::string& label) {
    auto group = std::make_unique<CompoundCommand>(label);
    group->add(std::move(curve));
    group->add(std::make_unique<SplitFacesAlongPolylineCommand>(&mesh, std::vector<Vec3>(points)));
    // Both probes look at the mesh before the group has run, so the new curve is not in it yet.
    // Each DryRunScope sits in its own block and so ends before the next step, and the second
    // probe is skipped when the first succeeds. The group is returned unexecuted.
    bool divides = false;
    {
        DryRunScope dry(mesh);
        divides = face_new_edges(mesh, points).ok;
    }
    if (!divides) {
        bool closes = false;
        {
            DryRunScope dry(mesh);
            closes = close_run_into_face(mesh, points).ok;
        }
        if (closes) {
            group->add(std::make_unique<CloseRingThroughEdgesCommand>(&mesh, std::vector<Vec3>(points)));
        }
    }
    return group;
}

// The cross product over the chord length gives the distance to the endless line through a and b,
// not to the chord itself. With a (0, 0), b (4, 0) and q (1, 2) it is (2 * 4 - 1 * 0) / 4 = 2; q
// (1, -2) gives -2. Heights are ignored, so on a tilted plane the points must be plane
// coordinates.
float signed_chord_offset(Vec3 a, Vec3 b, Vec3 q) {
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    if (len < 1e-6f) return 0.0f;
    return ((q.y - a.y) * (b.x - a.x) - (q.x - a.x) * (b.y - a.y)) / len;
}

// A start at 170 degrees and an end at -170 differ by -340, which wraps to 20. Equal directions
// give 0 and so become a full turn. Adding one turn is enough because the angles come from atan2.
float click_sweep(float start_angle, float end_angle) {
    float sweep = end_angle - start_angle;
    if (sweep <= 1e-4f) sweep += kTwoPi;
    return std::min(sweep, kTwoPi);
}

// ---------------------------------------------------------------- Pie and Arc

Vec3 CentreArcBase::to_plane_local(Vec3 p) const {
    // The centre is the origin, so on a tilted plane it maps to (0, 0, 0). ArcTool::place depends
    // on this when it takes the angle of the local start directly.
    return plane_local(plane, centre, p);
}

Vec3 CentreArcBase::to_world(Vec3 local) const {
    return plane_world(plane, centre, local);
}

// A typed radius carries no direction, so the start goes along the plane's u axis, or along world
// x on the level plane. The centre and plane must be set first.
void CentreArcBase::place_start(ToolContext& context, float radius) {
    start = plane.custom ? centre + plane.u * radius : centre + Vec3{radius, 0.0f, 0.0f};
    has_start = true;
    set_anchor(context, start);
}

// The first click fixes the plane and centre, the second the start, and the third goes to the
// subclass's place as a sweep. An armed radius supplies the start with the first click, so the
// next click already ends the arc.
void CentreArcBase::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Vec3 p = snap_cursor(context, point, true);
    if (!has_centre) {
        plane = drawing_plane_from_context(context);
        has_centre = true;
        centre = p;
        set_anchor(context, centre);
        // One centre uses up the arming; the arc after it asks for a start again.
        if (radius_armed && armed_radius > 1e-4f) {
            radius_armed = false;
            place_start(context, armed_radius);
        }
        return;
    }
    plane.follow_context(context, {centre});
    // Moves the click along the normal onto the tilted plane. Otherwise the distance from centre
    // to start would include a height that the plane coordinates drop, and the two radii would
    // disagree.
    if (plane.custom) p -= plane.normal * dot(p - centre, plane.normal);
    if (!has_start) {
        start = p;
        has_start = true;
        // The clicked radius is remembered without setting radius_armed. A start on top of the
        // centre is still stored; the preview then reports a zero radius and place resets the
        // tool.
        const float r = distance(centre, start);
        if (r > 1e-4f) armed_radius = r;
        set_anchor(context, start);
        return;
    }
    const Vec3 c = to_plane_local(centre);
    place(context, click_sweep(angle_of(c, to_plane_local(start)), angle_of(c, to_plane_local(p))));
}

// The cursor is not kept, as preview receives its own. The move just lets the plane follow the
// context as long as the centre allows it.
void CentreArcBase::on_move(ToolContext& context, const Vec3&) {
    if (has_centre) plane.follow_context(context, {centre});
}

// The arming outlives reset, which clears just the centre and start. It ends when a first click
// uses it, when set_typed_radius succeeds, or when this is called with a radius that is not finite
// or not above 1e-4.
void CentreArcBase::arm_radius(float radius) {
    armed_radius = radius;
    radius_armed = radius > 1e-4f && finite(radius);
}

// Also accepted once a start is placed: the start is then replaced, and its clicked direction
// gives way to the axis that place_start uses.
bool CentreArcBase::set_typed_radius(ToolContext& context, float radius) {
    if (context.mesh == nullptr || !has_centre || !(radius > 1e-4f) || !finite(radius)) return false;
    armed_radius = radius;
    radius_armed = false;
    place_start(context, radius);
    return true;
}

// Converts degrees to radians, so 90 becomes about 1.5708. The sign is kept: a negative angle
// sweeps the other way round, which an end click cannot do because click_sweep does not return
// negative values.
bool CentreArcBase::place_typed_angle(ToolContext& context, float degrees) {
    return place(context, degrees * 0.017453292f);
}

// The false result lets place return this call directly. Without the reset the tool would keep a
// start that no end click could turn into an arc.
bool CentreArcBase::radius_refused(ToolContext& context) {
    reset();
    if (context.inference != nullptr) context.inference->anchor.reset();
    return false;
}

std::vector<Vec3> CentreArcBase::arc_world_points(float sweep) const {
    // The count is passed as given, so it is not scaled down for a partial sweep: with 12 segments
    // a quarter arc also gets 12, not 3.
    return to_world_points(
        sample_arc_points(to_plane_local(centre), to_plane_local(start), sweep, segment_count, true),
        *this);
}

std::optional<Vec3> CentreArcBase::plane_point() const {
    if (has_centre) return centre;
    return std::nullopt;
}

std::optional<Vec3> CentreArcBase::plane_normal() const {
    if (has_centre) return plane.normal;
    return std::nullopt;
}

ToolPreview CentreArcBase::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!has_centre) return out;
    out.add_marker(centre, 2);
    if (!has_start) {
        out.segments.push_back({centre, cursor});
        out.add_marker(cursor, 0);
        return out;
    }
    if (!(distance(centre, start) > 1e-4f)) {
        out.set_failed("Arc: radius is zero");
        return out;
    }
    // Uses the same sweep calculation as the third click, so the arc drawn is the one a click at
    // this cursor asks for.
    const Vec3 c = to_plane_local(centre);
    const float sweep = click_sweep(angle_of(c, to_plane_local(start)), angle_of(c, to_plane_local(cursor)));
    out.segments.push_back({centre, start});
    out.add_marker(start, 0);
    const std::vector<Vec3> arc = arc_world_points(sweep);
    if (arc.empty()) return out;
    out.add_polyline(arc, false);
    // The line from centre to start is drawn for both tools, but the closing edge back to the
    // centre belongs to the pie alone.
    if (pie_) out.segments.push_back({arc.back(), centre});
    out.add_marker(arc.back(), 0);
    return out;
}

bool ArcTool::place(ToolContext& context, float sweep) {
    if (context.mesh == nullptr || !has_centre || !has_start) return false;
    Mesh& mesh = *context.mesh;
    const float r = distance(centre, start);
    if (!(r > 1e-4f)) return radius_refused(context);
    if (!(std::fabs(sweep) > 1e-4f)) return false;
    // Limits a typed angle to one turn either way: 400 degrees becomes 360. The full-turn test
    // below relies on this.
    sweep = std::clamp(sweep, -kTwoPi, kTwoPi);
    std::int32_t face = -1;
    if (!plane.custom) {
        if (context.history != nullptr) {
            auto command = std::make_unique<CreateArcCommand>(&mesh, centre, start, sweep,
                                                              segment_count, true);
            auto* raw = command.get();
            context.history->execute(std::move(command));
            face = raw->face;
        } else {
            const std::uint32_t f = mesh.create_arc_xy(centre, start, sweep, segment_count, true);
            face = f == kNoId ? -1 : std::int32_t(f);
        }
    } else {
        // The tilted case builds its own outline in plane coordinates, with at least 2 segments,
        // and maps it back to world points.
        const std::int32_t n = std::max<std::int32_t>(2, segment_count);
        const Vec3 s = to_plane_local(start);
        const float a0 = std::atan2(s.y, s.x);
        // A full turn is the whole disc, as on a level plane: no centre, no repeated point.
        const bool full_turn = std::fabs(std::fabs(sweep) - kTwoPi) < 1e-4f;
        // With 12 segments a partial sweep has the centre plus 13 arc points, 14 corners in all. A
        // full turn leaves the centre out and drops the 13th point, which would repeat the first,
        // leaving 12.
        std::vector<Vec3> outline;
        if (!full_turn) outline.push_back(centre);
        for (std::int32_t i = 0; i <= n; ++i) {
            const float t = a0 + sweep * float(i) / float(n);
            outline.push_back(to_world({r * std::cos(t), r * std::sin(t), 0.0f}));
        }
        if (full_turn) outline.pop_back();
        // A negative sweep winds the outline the other way round. Reversing it keeps the face
        // pointing along the plane's normal whichever way the sweep went.
        if (dot(newell_sum(outline.data(), outline.size()), plane.normal) < 0.0f) {
            std::reverse(outline.begin(), outline.end());
        }
        if (context.history != nullptr) {
            auto command = make_loop_face_command(mesh, std::move(outline), {}, "Pie");
            auto* raw = command.get();
            context.history->execute(std::move(command));
            face = raw->face;
        } else if (const auto f = mesh.add_face_from_points(outline, 1e-4f, 1e-4f)) {
            face = std::int32_t(*f);
        }
    }
    // A failed creation stores the no-face value instead of keeping the previous face, while the
    // early returns above leave last_face untouched. On failure the centre and start also stay, so
    // another end can be tried.
    last_face = face < 0 ? 0xFFFFFFFFu : std::uint32_t(face);
    if (face < 0) return false;
    finish_tool_edit(context);
    reset();
    return true;
}

// The states are tested from the latest to the earliest, because has_centre is still true once
// has_start is.
std::string ArcTool::prompt() const {
    if (has_start) {
        return "Pie \xe2\x80\x94 click where it ends \xe2\x80\x94 or type a sweep angle and press Enter";
    }
    if (has_centre) {
        return "Pie \xe2\x80\x94 click where it starts \xe2\x80\x94 or type a radius and press Enter";
    }
    if (radius_armed) {
        return cut_prompt("Pie r " + format_length_approx(armed_radius, unit) +
                              " armed. Click a center to start it.",
                          127);
    }
    return "Click the center of the pie, or type a radius and press Enter.";
}

// The two refusals differ: a zero radius resets the tool, while a sweep that is too small keeps
// the centre and start for another end.
bool CenterArcTool::place(ToolContext& context, float sweep) {
    if (context.mesh == nullptr || !has_centre || !has_start) return false;
    if (!(distance(start, centre) > 1e-4f)) return radius_refused(context);
    if (!(std::fabs(sweep) > 1e-4f)) return false;
    const std::vector<Vec3> points = arc_world_points(std::clamp(sweep, -kTwoPi, kTwoPi));
    if (points.size() < 2) return false;
    commit_curve_arc(context, points, last_curve, last_open);
    finish_tool_edit(context);
    reset();
    return true;
}

std::string CenterArcTool::prompt() const {
    if (has_start) {
        return "Click where the arc ends \xe2\x80\x94 or type a sweep angle and press Enter";
    }
    if (has_centre) return "Click where the arc starts \xe2\x80\x94 or type a radius and press Enter";
    if (radius_armed) {
        return cut_prompt("Arc r " + format_length_approx(armed_radius, unit) +
                              " armed \xe2\x80\x94 click a center to start it",
                          127);
    }
    return "Click the center \xe2\x80\x94 or type a radius and press Enter";
}

// ---------------------------------------------------------------- 2 and 3 Point Arcs

Vec3 EndPointArcBase::to_plane_local(Vec3 p) const {
    return plane_local(plane, start, p);
}

Vec3 EndPointArcBase::to_world(Vec3 local) const {
    return plane_world(plane, start, local);
}

std::optional<Vec3> EndPointArcBase::plane_point() const {
    if (has_start) return start;
    return std::nullopt;
}

std::optional<Vec3> EndPointArcBase::plane_normal() const {
    if (has_start) return plane.normal;
    return std::nullopt;
}

// other is ignored unless two_points is true, so callers may pass a second point that has not been
// placed yet.
void EndPointArcBase::follow(ToolContext& context, bool two_points, Vec3 other) {
    if (two_points) {
        plane.follow_context(context, {start, other});
    } else {
        plane.follow_context(context, {start});
    }
}

// The callers build the ArcDef from plane coordinates, so its centre and start go in unchanged and
// just the result is mapped to world.
std::vector<Vec3> EndPointArcBase::arc_world_points(const ArcDef& arc, std::int32_t minimum) const {
    return to_world_points(sample_arc_points(arc.centre, arc.start, arc.sweep,
                                             std::max(minimum, segment_count), true),
                           *this);
}

// The plane has to be taken here along with the start, since the plane coordinates of later points
// depend on both.
void EndPointArcBase::place_start(ToolContext& context, Vec3 p) {
    plane = drawing_plane_from_context(context);
    has_start = true;
    start = p;
    set_anchor(context, start);
}

// From a start at (1, 1) towards (4, 5) the direction is (3, 4) with length 5, so a length of 10
// gives (7, 9). out is written on success alone; callers pass their own end or second point and
// count on it staying unchanged after a refusal.
bool EndPointArcBase::point_towards(Vec3 towards, float length, Vec3& out) const {
    if (!(length > 1e-6f) || !finite(length)) return false;
    const Vec3 s = to_plane_local(start);
    const Vec3 c = to_plane_local(towards);
    const float dx = c.x - s.x;
    const float dy = c.y - s.y;
    const float len = std::hypot(dx, dy);
    if (len < 1e-6f) return false;
    out = to_world({s.x + dx / len * length, s.y + dy / len * length, s.z});
    return true;
}

// reset is virtual, so the subclass's second point is cleared as well. last_curve and last_open
// are not part of any reset here and still describe this arc afterwards.
bool EndPointArcBase::commit(ToolContext& context, const ArcDef& arc) {
    const std::vector<Vec3> points = arc_world_points(arc, 2);
    if (points.size() < 2) return false;
    commit_curve_arc(context, points, last_curve, last_open);
    reset();
    finish_tool_edit(context);
    return true;
}

// ---------------------------------------------------------------- 2 Point Arc

float TwoPointArcTool::bulge_of(Vec3 q) const {
    // Positive when q lies left of the direction from start to end in plane coordinates. The plane
    // must already be tilted to q, or a height above it goes uncounted.
    return signed_chord_offset(to_plane_local(start), to_plane_local(end), to_plane_local(q));
}

void TwoPointArcTool::tilt_plane_to(Vec3 q) {
    if (!has_start || !has_end) return;
    const Vec3 chord = end - start;
    const float len = length(chord);
    if (len < 1e-6f) return;
    const Vec3 n = plane.normal;
    // The tolerance grows with the chord but has a floor: a chord of 5 allows 0.0005, one of 0.2
    // still 0.0001. If the chord and q both lie within it, the plane is kept as it is.
    const float tol = std::max(len, 1.0f) * 1e-4f;
    const Vec3 off = q - start;
    if (std::fabs(dot(n, chord)) <= tol && std::fabs(dot(n, off)) <= tol) return;
    const Vec3 c = cross(chord, off);
    const float c_len = length(c);
    // The cross product's length is |chord| * |off| * the sine of their angle, so this rejects a q
    // in line with the chord, where no single plane is defined. The 0.001 floor also rejects a q
    // almost on the start, and the negated form rejects NaN.
    if (!(c_len >= std::max(length(off), 0.001f) * len * 1e-6f)) return;
    Vec3 normal = c * (1.0f / c_len);
    // Of the two possible normals, takes the one nearer the old normal. Otherwise the plane could
    // turn over between moves and swap the sign of the bulge.
    if (dot(normal, n) < 0.0f) normal = -normal;
    // u comes from a cross product with world z, which shrinks to nothing as the normal nears
    // vertical. Within about 2.6 degrees of it the default plane is used instead. For a normal of
    // (1, 0, 0), u is (0, 1, 0) and v is (0, 0, 1).
    if (std::fabs(normal.z) <= 0.999f) {
        plane.normal = normal;
        plane.u = normalize(cross(Vec3{0, 0, 1}, normal));
        plane.v = cross(normal, plane.u);
        plane.custom = true;
    } else {
        plane = DrawingPlane{};
    }
    plane.follow = true;
}

void TwoPointArcTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Vec3 p = snap_cursor(context, point, true);
    if (!has_start) {
        place_start(context, p);
        return;
    }
    follow(context, has_end, end);
    if (has_end) {
        // The bulge click is not dropped onto the plane as the end click is; the plane tilts to
        // meet it. This must come before bulge_of, which measures in the plane's coordinates.
        tilt_plane_to(p);
        place(context, bulge_of(p));
        return;
    }
    if (plane.custom) p -= plane.normal * dot(p - start, plane.normal);
    // A second click on the start is ignored, so the tool goes on waiting for an end with some
    // chord length.
    if (distance(start, p) < 1e-6f) return;
    end = p;
    has_end = true;
    set_anchor(context, end);
}

// The snapped cursor is stored because typed values need it: it gives a typed chord its direction
// and a typed bulge its side. Tilting comes last, after the plane has followed the context.
void TwoPointArcTool::on_move(ToolContext& context, const Vec3& point) {
    if (has_start) follow(context, has_end, end);
    cursor = snap_cursor(context, point, true);
    has_cursor = true;
    if (has_end) tilt_plane_to(cursor);
}

// When no arc comes of the bulge, both ends stay placed and another bulge can be clicked or typed.
bool TwoPointArcTool::place(ToolContext& context, float bulge) {
    if (context.mesh == nullptr || !has_start || !has_end || !finite(bulge)) return false;
    ArcDef arc;
    if (!arc_from_chord_and_bulge(to_plane_local(start), to_plane_local(end), bulge, &arc)) {
        return false;
    }
    return commit(context, arc);
}

bool TwoPointArcTool::place_typed_bulge(ToolContext& context, float bulge) {
    if (!has_start || !has_end) return false;
    if (has_cursor) {
        tilt_plane_to(cursor);
        // The cursor's side decides the sign and the typed sign is dropped: with the cursor right
        // of the chord, both 2 and -2 become -2. With no cursor seen yet, the typed sign stands.
        bulge = bulge_of(cursor) >= 0.0f ? std::fabs(bulge) : -std::fabs(bulge);
    }
    return place(context, bulge);
}

bool TwoPointArcTool::place_typed_chord(ToolContext& context, float chord) {
    // point_towards comes last in the chain because it writes to end directly; the checks before
    // it keep an end that is already placed from being overwritten.
    if (!has_start || has_end || !has_cursor || !point_towards(cursor, chord, end)) return false;
    has_end = true;
    set_anchor(context, end);
    return true;
}

ToolPreview TwoPointArcTool::preview(const ToolContext&, const Vec3& at) const {
    ToolPreview out;
    if (!has_start) return out;
    out.add_marker(start, 0);
    if (!has_end) {
        out.segments.push_back({start, at});
        out.add_marker(at, 0);
        return out;
    }
    out.add_marker(end, 0);
    ArcDef arc;
    // preview is const and cannot tilt the plane, so it relies on on_move having done that for the
    // same cursor. If no arc fits, the bare chord is drawn.
    if (arc_from_chord_and_bulge(to_plane_local(start), to_plane_local(end), bulge_of(at), &arc)) {
        out.add_polyline(arc_world_points(arc, 3), false);
    } else {
        out.segments.push_back({start, end});
    }
    return out;
}

std::string TwoPointArcTool::prompt() const {
    if (has_end) {
        return "Move to set how far it bulges \xe2\x80\x94 or type a bulge and press Enter";
    }
    if (has_start) {
        return "Click where the arc ends \xe2\x80\x94 or type a chord length and press Enter";
    }
    return "Click where the arc starts";
}

// ---------------------------------------------------------------- 3 Point Arc

void ThreePointArcTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Vec3 p = snap_cursor(context, point, true);
    if (!has_start) {
        place_start(context, p);
        has_second = false;
        return;
    }
    follow(context, has_second, second);
    // Later clicks are dropped onto the plane fixed by the start, the final one included; this
    // tool does not tilt its plane to reach a point.
    if (plane.custom) p -= plane.normal * dot(p - start, plane.normal);
    if (has_second) {
        place(context, p);
        return;
    }
    if (distance(start, p) < 1e-6f) return;
    second = p;
    has_second = true;
    set_anchor(context, second);
}

// No cursor is stored here, which is why the typed methods take one as an argument.
void ThreePointArcTool::on_move(ToolContext& context, const Vec3&) {
    if (has_start) follow(context, has_second, second);
}

bool ThreePointArcTool::place(ToolContext& context, Vec3 end_point) {
    if (context.mesh == nullptr || !has_start || !has_second) return false;
    ArcDef arc;
    if (!arc_through_three_points(to_plane_local(start), to_plane_local(second),
                                  to_plane_local(end_point), &arc)) {
        return false;
    }
    return commit(context, arc);
}

bool ThreePointArcTool::place_typed_second(ToolContext& context, float distance_to,
                                           Vec3 cursor_point) {
    if (!has_start || has_second || !point_towards(cursor_point, distance_to, second)) return false;
    has_second = true;
    set_anchor(context, second);
    return true;
}

// Makes an arc of the given total angle with the second point at its middle. It works out the
// centre and the end, then hands the end to place, so the arc is committed as if that end had been
// clicked. The sign of degrees is ignored.
bool ThreePointArcTool::place_typed_angle(ToolContext& context, float degrees, Vec3 cursor_point) {
    if (!has_start || !has_second) return false;
    const float a = std::fabs(degrees) * kArcPi / 180.0f;
    if (!(a > 1e-4f && a < kTwoPi)) return false;
    const Vec3 s = to_plane_local(start);
    const Vec3 m = to_plane_local(second);
    const Vec3 c = to_plane_local(cursor_point);
    const float mx = m.x - s.x;
    const float my = m.y - s.y;
    const float d = std::hypot(mx, my);
    if (d < 1e-6f) return false;
    // The chord from start to second spans half the arc, so half that chord spans a quarter of it.
    // For 180 degrees and d = 2, r is 2 / (2 * sin 45) = 1.414 and h, the centre's distance from
    // the chord, is 1. The max keeps rounding from putting a negative number under the root near a
    // full turn.
    const float r = d / (2.0f * std::sin(a / 4.0f));
    const float h = std::sqrt(std::max(0.0f, r * r - d * d / 4.0f));
    float nx = -my / d;
    float ny = mx / d;
    // The centre goes on the cursor's side of the line through start and second. With start (0,
    // 0), second (2, 0) and the cursor above, the 180 degree arc has its centre at (1, 1).
    if ((c.x - s.x) * nx + (c.y - s.y) * ny < 0.0f) {
        nx = -nx;
        ny = -ny;
    }
    const float ox = (s.x + m.x) / 2.0f + h * nx;
    const float oy = (s.y + m.y) / 2.0f + h * ny;
    const float as = std::atan2(s.y - oy, s.x - ox);
    // Angles of 170 and -170 degrees differ by -340, which the loops turn into 20. Unwrapped, the
    // sign would send the end the wrong way round.
    float delta = std::atan2(m.y - oy, m.x - ox) - as;
    while (delta > kArcPi) delta -= kTwoPi;
    while (delta < -kArcPi) delta += kTwoPi;
    // The sign of delta tells which way round the second point lies, and the end continues that
    // way. In the example above, start is at -135 degrees and second at -45, so the end is at 45,
    // the point (2, 2).
    const float end_angle = delta >= 0.0f ? as + a : as - a;
    return place(context, to_world({ox + r * std::cos(end_angle), oy + r * std::sin(end_angle), s.z}));
}

ToolPreview ThreePointArcTool::preview(const ToolContext&, const Vec3& at) const {
    ToolPreview out;
    if (!has_start) return out;
    out.add_marker(start, 1);
    if (!has_second) {
        out.segments.push_back({start, at});
        out.add_marker(at, 0);
        // The same limit makes on_click ignore a second point this close to the start.
        if (distance(start, at) < 1e-6f) {
            out.set_failed("3 Point Arc: the second point must be away from the start");
        }
        return out;
    }
    out.add_marker(second, 1);
    ArcDef arc;
    if (!arc_through_three_points(to_plane_local(start), to_plane_local(second), to_plane_local(at),
                                  &arc)) {
        out.set_failed("3 Point Arc: that end is in line with the first two points \xe2\x80\x94 "
                       "move off it");
        return out;
    }
    out.add_polyline(arc_world_points(arc, 3),
                     false);
    out.add_marker(at, 0);
    return out;
}

std::string ThreePointArcTool::prompt() const {
    if (has_second) return "Click the end of the arc";
    if (has_start) return "Click a point the arc passes through";
    return "Click the start of the arc \xe2\x80\x94 then a point it passes through, then its end";
}

}  // namespace zelkor
