// Circle and Polygon: centre, rim, typed and retyped radii.
#include "tools/ring_tools.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/commands/history.h"
#include "core/commands/shape_commands.h"
#include "core/foundation/units.h"
#include "core/mesh/mesh.h"
#include "tools/drawn_run.h"
#include "tools/inference.h"
#include "tools/prompt_text.h"
#include "tools/snap_cursor.h"

namespace zelkor {

namespace {

// A full turn in radians, in single precision like the angles computed from it.
constexpr float kRingTwoPi = 6.2831855f;
constexpr std::uint32_t kNoFace = 0xFFFFFFFFu;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// The angle is i / count of a turn, so the last corner stops one step short of the first and the
// ring closes without a repeated point. With n = 4 and radius 2 the corners lie at +2u, +2v, -2u
// and -2v from the centre, up to rounding.
std::vector<Vec3> ring_points(const DrawingPlane& plane, Vec3 centre, float radius,
                              std::int32_t n) {
    const std::int32_t count = std::max<std::int32_t>(3, n);
    std::vector<Vec3> out;
    out.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const float t = kRingTwoPi * float(i) / float(count);
        out.push_back(centre + plane.u * (radius * std::cos(t)) + plane.v * (radius * std::sin(t)));
    }
    return out;
}

// Reads blanks, digits, blanks, one letter, blanks, and then requires the end of the text. "24s"
// and " 24 S " give 24, while "24", "s" and "24sx" give 0. "0s" also gives 0, so a caller cannot
// tell it from a mismatch.
std::int32_t parse_sides_suffix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t digits_from = i;
    std::int32_t value = 0;
    bool too_big = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Stop accumulating once above the limit: no overflow, however long the text.
        if (!too_big) {
            value = value * 10 + (text[i] - '0');
            // The value is at most 100000 before a step, so the largest result is 1000009, well
            // inside 32 bits. Later digits are still consumed, so that the suffix check looks at
            // the right character.
            too_big = value > 100000;
        }
    }
    if (i == digits_from) return 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i >= text.size() || (text[i] != 's' && text[i] != 'S')) return 0;
    ++i;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i != text.size() || too_big) return 0;
    return value;
}

std::vector<Vec3> RingTool::current_ring(float radius) const {
    return ring_points(plane.custom ? plane : DrawingPlane{}, centre, radius, sides);
}

// Leaves radius untouched when it returns false. On a custom plane the offset along the normal is
// removed first, which takes the normal to be of unit length: with the centre at the origin,
// normal (0, 0, 1) and point (3, 4, 2) the radius is 5, where the plain distance would be about
// 5.39.
bool RingTool::radius_to(Vec3 point, float& radius) const {
    if (!has_centre) return false;
    if (plane.custom) point -= plane.normal * dot(point - centre, plane.normal);
    radius = distance(centre, point);
    return true;
}

// A zero, negative, NaN or infinite radius disarms the tool. The value is stored either way, so
// radius_armed must be checked before armed_radius is used.
void RingTool::arm_radius(float radius) {
    armed_radius = radius;
    radius_armed = radius > 1e-4f && std::isfinite(radius);
}

// Builds the ring about the current centre, plane and sides, and is the common end of clicked,
// typed, armed and redrawn rings. It leaves has_centre alone, so the callers decide whether the
// centre survives a failure.
std::uint32_t RingTool::place(ToolContext& context, float radius) {
    // Written as !(radius > 1e-4f) so that NaN, which fails every ordering comparison, is refused
    // too.
    if (context.mesh == nullptr || !(radius > 1e-4f) || !std::isfinite(radius)) return kNoFace;
    Mesh& mesh = *context.mesh;
    std::int32_t made = -1;
    if (context.history != nullptr) {
        std::unique_ptr<DrawnFaceCommand> command;
        if (polygon_) {
            command = plane.custom ? std::make_unique<CreatePolygonCommand>(&mesh, centre, radius,
                                                                            sides, plane.u, plane.v)
                                   : std::make_unique<CreatePolygonCommand>(&mesh, centre, radius, sides);
        } else {
            command = plane.custom ? std::make_unique<CreateCircleCommand>(&mesh, centre, radius,
                                                                           sides, plane.u, plane.v)
                                   : std::make_unique<CreateCircleCommand>(&mesh, centre, radius, sides);
        }
        // The move hands ownership to the history, so a raw pointer is kept to read the face that
        // execute() produced. That read needs the command to be still alive after execute()
        // returns.
        DrawnFaceCommand* raw = command.get();
        context.history->execute(std::move(command));
        made = raw->face;
    } else if (!polygon_ && !plane.custom) {
        const std::uint32_t f = mesh.create_circle_xy(centre, radius, sides);
        made = f == kNoFace ? -1 : std::int32_t(f);
    } else {
        // Without a history, polygons and rings on a custom plane are built from their corners,
        // with the vertices added in ring order to keep the winding.
        std::vector<std::uint32_t> ring;
        for (const Vec3& p : current_ring(radius)) ring.push_back(mesh.add_vertex(p));
        if (const auto f = mesh.add_ngon(ring)) made = std::int32_t(*f);
    }
    last_id = made < 0 ? kNoFace : std::uint32_t(made);
    if (made < 0) return kNoFace;
    // The last_ fields change only after a successful build, so a refused ring leaves the previous
    // one available to redraw_last().
    has_last = true;
    last_centre = centre;
    last_plane = plane;
    last_radius = radius;
    finish_tool_edit(context);
    return last_id;
}

// On failure the centre is kept, so another radius can be typed without clicking again.
bool RingTool::commit_typed_radius(ToolContext& context, float radius) {
    if (context.mesh == nullptr || !has_centre || !(radius > 1e-4f)) return false;
    if (place(context, radius) == kNoFace) return false;
    has_centre = false;
    return true;
}

// Overwrites the current centre, plane and sides with those of the redraw and drops a centre that
// is waiting for its rim. The new sides count also stays in force for later rings.
bool RingTool::redraw_last(ToolContext& context, float radius, std::int32_t sides_count) {
    if (!has_last || context.mesh == nullptr || !(radius > 1e-4f)) return false;
    // A polygon count is clamped, so 2 becomes 3 and 300 becomes 256, whereas a circle with fewer
    // than 3 sides is refused.
    if (polygon_) {
        sides_count = std::clamp<std::int32_t>(sides_count, 3, 256);
    } else if (sides_count < 3) {
        return false;
    }
    centre = last_centre;
    plane = last_plane;
    sides = sides_count;
    has_centre = false;
    return place(context, radius) != kNoFace;
}

// The first click fixes the centre and plane, the second gives the rim. With a radius armed, the
// first click alone completes the ring.
void RingTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Vec3 p = snap_cursor(context, point, true);
    if (!has_centre) {
        centre = p;
        has_centre = true;
        plane = drawing_plane_from_context(context);
        if (context.inference != nullptr) context.inference->anchor = centre;
        if (radius_armed) {
            // An armed radius serves one click: it is disarmed before the build. If place() fails,
            // the centre stays and the next click is taken as the rim.
            radius_armed = false;
            if (armed_radius > 1e-4f && place(context, armed_radius) != kNoFace) has_centre = false;
        }
        return;
    }
    // The plane must be brought up to date before radius_to(), which projects the point onto it,
    // and before place(), which builds on it.
    plane.follow_context(context, {centre});
    float radius = 0.0f;
    radius_to(p, radius);
    // A rim click on top of the centre builds nothing, yet it still ends the ring, so the next
    // click starts a new centre.
    if (radius > 1e-4f) place(context, radius);
    has_centre = false;
    if (context.inference != nullptr) context.inference->anchor.reset();
}

// Makes the same plane update as the rim click, so the previewed ring lies on the plane that was
// last followed.
void RingTool::on_move(ToolContext& context, const Vec3&) {
    if (has_centre) plane.follow_context(context, {centre});
}

std::optional<Vec3> RingTool::plane_point() const {
    if (has_centre) return centre;
    return std::nullopt;
}

std::optional<Vec3> RingTool::plane_normal() const {
    if (has_centre) return plane.normal;
    return std::nullopt;
}

// Empty until there is a centre. It uses the same radius_to() and current_ring() as the tool
// itself, and a radius too small for place() is marked as failed while the line and markers are
// still shown.
ToolPreview RingTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    float r = 0.0f;
    if (!radius_to(cursor, r)) return out;
    out.add_polyline(current_ring(r), true);
    out.segments.push_back({centre, cursor});
    out.add_marker(centre, 2);
    out.add_marker(cursor, 0);
    if (!(r > 1e-4f)) {
        out.set_failed(polygon_ ? "Polygon: radius is zero" : "Circle: radius is zero");
    }
    return out;
}

// The armed text comes first, since an armed radius decides what the next centre click does. The
// escaped bytes are the UTF-8 form of a long dash.
std::string CircleTool::prompt() const {
    std::string text;
    if (radius_armed) {
        text = "Circle r " + format_length_approx(armed_radius, unit) +
               " armed \xe2\x80\x94 click a center to place it";
    } else if (has_centre) {
        text = "Click a point on the rim \xe2\x80\x94 or type the radius and press Enter";
    } else {
        text = "Click the center \xe2\x80\x94 or type a radius and press Enter";
    }
    return cut_prompt(std::move(text), 127);
}

std::string PolygonTool::prompt() const {
    // Stays null for counts without a name here, such as 7, and the prompt then reads "7-sided
    // polygon".
    const char* name = nullptr;
    switch (sides) {
        case 3: name = "triangle"; break;
        case 4: name = "square"; break;
        case 5: name = "pentagon"; break;
        case 6: name = "hexagon"; break;
        case 8: name = "octagon"; break;
        default: break;
    }
    const std::string count = std::to_string(sides);
    std::string text;
    if (radius_armed) {
        const std::string r = format_length_approx(armed_radius, unit);
        // The explicit std::string is needed because two character pointers cannot be joined with
        // +; in the other branch count is already a string.
        text = name != nullptr
                   ? std::string("Polygon \xe2\x80\x94 ") + name + ", r " + r +
                         " armed \xe2\x80\x94 click a center"
                   : "Polygon \xe2\x80\x94 " + count + " sides, r " + r +
                         " armed \xe2\x80\x94 click a center";
    } else if (has_centre) {
        text = "Click a corner \xe2\x80\x94 or type the radius and press Enter (" + count + " sides)";
    } else if (name != nullptr) {
        text = std::string("Click the center of a ") + name +
               " \xe2\x80\x94 or type a radius and press Enter";
    } else {
        text = "Click the center of a " + count +
               "-sided polygon \xe2\x80\x94 or type a radius, Enter";
    }
    return cut_prompt(std::move(text), 159);
}

}  // namespace zelkor
