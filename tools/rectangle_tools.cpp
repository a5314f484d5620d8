// Rectangle and Rotated rectangle: corners from clicks, typed sizes and the rebuild of the
// last rectangle.
#include "tools/rectangle_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

const char* const kRectangleLabel = "Rectangle";

// Scans from the end, so the first alive face met has the highest index; -1 if no face is alive.
std::int32_t highest_alive_face(const Mesh& mesh) {
    for (std::size_t f = mesh.faces().size(); f > 0; --f) {
        if (mesh.face_alive(std::uint32_t(f - 1))) return std::int32_t(f - 1);
    }
    return -1;
}

bool finite_size(float v) {
    return std::isfinite(v) && std::fabs(v) > 1e-4f;
}

}  // namespace

// Corners in loop order, wound counter-clockwise about u x v whatever the signs. With a = -1 and c
// = 2 the plain order runs clockwise, so it is reversed; with both negative it is already right.
// After a reversal the first corner is no longer base.
std::array<Vec3, 4> rectangle_corners(const DrawingPlane& plane, Vec3 base, float a, float c) {
    std::array<Vec3, 4> out{base, base + plane.u * a, base + plane.u * a + plane.v * c,
                            base + plane.v * c};
    if (a * c < 0.0f) std::reverse(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------- rectangle

void RectangleTool::plane_coordinates(Vec3 p, float& a, float& c) const {
    Vec3 d = p - corner;
    if (plane.custom) {
        d -= plane.normal * dot(d, plane.normal);
        a = dot(d, plane.u);
        c = dot(d, plane.v);
    } else {
        a = d.x;
        c = d.y;
    }
}

// Both values are stored even when they are refused; size_armed alone says whether the next first
// click may use them.
void RectangleTool::arm_size(float width, float depth) {
    armed_width = width;
    armed_depth = depth;
    size_armed = width > 1e-4f && depth > 1e-4f && std::isfinite(width) && std::isfinite(depth);
}

// Keeps what redraw_last needs to repeat the rectangle at another size. Of the sizes only the
// directions are stored, so callers may pass plain signs; zero counts as positive.
void RectangleTool::remember_last(float size_u, float size_v) {
    has_last = true;
    last_corner = corner;
    last_plane = plane;
    last_from_centre = from_centre;
    last_sign_u = size_u < 0.0f ? -1.0f : 1.0f;
    last_sign_v = size_v < 0.0f ? -1.0f : 1.0f;
}

// On a custom plane base, a and c define the shape; otherwise lower_left, width and depth do, and
// the other set is ignored. The mesh and the history must not be null, which the callers check.
void RectangleTool::build(ToolContext& context, const DrawingPlane& on, Vec3 base, float a,
                          float c, Vec3 lower_left, float width, float depth) {
    Mesh& mesh = *context.mesh;
    if (on.custom) {
        const std::array<Vec3, 4> corners = rectangle_corners(on, base, a, c);
        auto command = make_loop_face_command(
            mesh, std::vector<Vec3>(corners.begin(), corners.end()), {}, kRectangleLabel);
        // The pointer is taken before the command moves into the history. Reading the face through
        // it afterwards relies on the history keeping the command alive.
        auto* raw = command.get();
        context.history->execute(std::move(command));
        last_face = raw->face;
    } else {
        context.history->execute(std::make_unique<CreateRectangleCommand>(
            &mesh, lower_left, width, depth, lower_left.z));
        last_face = highest_alive_face(mesh);
    }
}

// Builds from a typed or armed size. The size gives the lengths and the pointer's side of the
// corner gives the directions. If a length is refused, the corner stays placed and the stored
// sizes are untouched.
bool RectangleTool::build_from_corner(ToolContext& context, float width, float depth) {
    float su = 1.0f;
    float sv = 1.0f;
    if (has_hover_point) {
        float a = 0.0f;
        float c = 0.0f;
        plane_coordinates(hover_point, a, c);
        // Within 1e-5 of the corner the pointer shows no clear side, so the rectangle goes the
        // positive way.
        su = a < -1e-5f ? -1.0f : 1.0f;
        sv = c < -1e-5f ? -1.0f : 1.0f;
    }
    // A negative size flips the pointer's direction: with the pointer left of the corner, a width
    // of -3 builds 3 units to the right.
    if (width < 0.0f) {
        su = -su;
        width = -width;
    }
    if (depth < 0.0f) {
        sv = -sv;
        depth = -depth;
    }
    if (!finite_size(width) || !finite_size(depth)) return false;
    armed_width = width;
    armed_depth = depth;
    remember_last(su, sv);
    // The rectangle hangs from the corner whatever the mode, so a rebuild must not centre it.
    last_from_centre = false;
    // The lower left corner moves back by a full side for each negative direction: corner (5,5),
    // width 3 to the left and depth 2 upwards give (2,5).
    Vec3 lower_left = corner;
    if (su < 0.0f) lower_left.x -= width;
    if (sv < 0.0f) lower_left.y -= depth;
    build(context, plane, corner, su * width, sv * depth, lower_left, width, depth);
    if (context.inference != nullptr) finish_tool_edit(context);
    has_corner = false;
    size_armed = false;
    return true;
}

void RectangleTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr || context.history == nullptr || context.inference == nullptr) {
        return;
    }
    const Vec3 p = snap_cursor(context, point, false);
    if (!has_corner) {
        corner = p;
        has_corner = true;
        from_centre = context.ctrl;
        // The corner and its plane must be set before the armed size is built, as
        // build_from_corner reads both.
        plane = drawing_plane_from_context(context);
        context.inference->anchor = corner;
        if (size_armed) build_from_corner(context, armed_width, armed_depth);
        return;
    }
    plane.follow_context(context, {corner});
    if (plane.custom) {
        float a = 0.0f;
        float c = 0.0f;
        plane_coordinates(p, a, c);
        Vec3 base = corner;
        // The first click is the center here. A click at a = 2 and c = 1 moves the base back to
        // -2, -1 and doubles the size to 4 by 2, so the clicked point is still a corner.
        if (from_centre) {
            base = corner - plane.u * a - plane.v * c;
            a *= 2.0f;
            c *= 2.0f;
        }
        if (std::fabs(a) > 1e-6f && std::fabs(c) > 1e-6f) {
            refused = false;
            remember_last(a, c);
            // Width and depth are passed as zero because build does not read them on a custom
            // plane.
            build(context, plane, base, a, c, base, 0.0f, 0.0f);
            finish_tool_edit(context);
            has_corner = false;
            return;
        }
    } else {
        // A snap onto the corner's own x or y, with the pointer elsewhere, keeps the pointer's.
        float x = p.x;
        float y = p.y;
        if (std::fabs(x - corner.x) <= 1e-6f && std::fabs(point.x - corner.x) > 1e-6f) x = point.x;
        if (std::fabs(y - corner.y) <= 1e-6f && std::fabs(point.y - corner.y) > 1e-6f) y = point.y;
        float dx = x - corner.x;
        float dy = y - corner.y;
        Vec3 lower_left{std::min(x, corner.x), std::min(y, corner.y), corner.z};
        float width = std::fabs(dx);
        float depth = std::fabs(dy);
        if (from_centre) {
            lower_left = Vec3{corner.x - width, corner.y - depth, corner.z};
            width *= 2.0f;
            depth *= 2.0f;
            dx *= 2.0f;
            dy *= 2.0f;
        }
        if (std::fabs(dx) > 1e-6f && std::fabs(dy) > 1e-6f) {
            refused = false;
            // dx and dy still carry their signs here, and those are all remember_last takes from
            // them; width and depth are already absolute.
            remember_last(dx, dy);
            build(context, plane, corner, dx, dy, lower_left, width, depth);
            finish_tool_edit(context);
            has_corner = false;
            return;
        }
    }
    // Reached when a side is zero. The corner stays placed, so the next click tries again from the
    // same one, and prompt says why nothing was drawn.
    refused = true;
}

// The raw pointer position is kept without snapping; build_from_corner only needs to know on which
// side of the corner it lies.
void RectangleTool::on_move(ToolContext& context, const Vec3& point) {
    hover_point = point;
    has_hover_point = true;
    if (has_corner) plane.follow_context(context, {corner});
}

// Needs a placed corner but works without inference. Negative sizes are allowed and turn the
// direction around in build_from_corner.
bool RectangleTool::apply_typed_size(ToolContext& context, float width, float depth) {
    if (context.mesh == nullptr || context.history == nullptr || !has_corner) return false;
    if (!std::isfinite(width) || !std::isfinite(depth)) return false;
    if (!build_from_corner(context, width, depth)) return false;
    return true;
}

// Builds the last rectangle again at a new size, from the stored corner, plane, directions and
// centering. Sizes must be positive here, since the directions come from the stored signs. The
// stored values are not changed, so it can be called repeatedly; the earlier rectangle is not
// removed here.
bool RectangleTool::redraw_last(ToolContext& context, float width, float depth) {
    if (!has_last || context.mesh == nullptr || context.history == nullptr) return false;
    if (!(width > 1e-4f) || !(depth > 1e-4f) || !std::isfinite(width) || !std::isfinite(depth)) {
        return false;
    }
    const float a = width * last_sign_u;
    const float c = depth * last_sign_v;
    Vec3 base = last_corner;
    Vec3 lower_left = last_corner;
    if (last_plane.custom) {
        // Centered, the stored corner is the middle, so the base goes back by half of each signed
        // side.
        if (last_from_centre) base = last_corner - last_plane.u * (a / 2) - last_plane.v * (c / 2);
    } else if (last_from_centre) {
        lower_left = last_corner - Vec3{width / 2, depth / 2, 0.0f};
    } else {
        if (a < 0.0f) lower_left.x -= width;
        if (c < 0.0f) lower_left.y -= depth;
    }
    build(context, last_plane, base, a, c, lower_left, width, depth);
    armed_width = width;
    armed_depth = depth;
    if (context.inference != nullptr) rebuild_inference_with_index(*context.inference, *context.mesh);
    return last_face != -1;
}

// The size a click at this point would give; from the center the distance to the pointer is only
// half a side, hence the factor 2.
bool RectangleTool::current_size(Vec3 point, float& width, float& depth) const {
    if (!has_corner) return false;
    float a = 0.0f;
    float c = 0.0f;
    plane_coordinates(point, a, c);
    const float k = from_centre ? 2.0f : 1.0f;
    width = std::fabs(a * k);
    depth = std::fabs(c * k);
    return true;
}

std::optional<Vec3> RectangleTool::plane_point() const {
    if (has_corner) return corner;
    return std::nullopt;
}

std::optional<Vec3> RectangleTool::plane_normal() const {
    if (has_corner) return plane.normal;
    return std::nullopt;
}

// Repeats the geometry of on_click for the cursor, so the outline matches what a click there would
// build. Under 1e-4 on either side it is marked as failed.
ToolPreview RectangleTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!has_corner) return out;
    float a = 0.0f;
    float c = 0.0f;
    plane_coordinates(cursor, a, c);
    float width = 0.0f;
    float depth = 0.0f;
    if (plane.custom) {
        Vec3 base = corner;
        if (from_centre) {
            base = corner - plane.u * a - plane.v * c;
            a *= 2.0f;
            c *= 2.0f;
        }
        const std::array<Vec3, 4> q = rectangle_corners(plane, base, a, c);
        out.add_polyline(std::vector<Vec3>(q.begin(), q.end()), true);
        width = std::fabs(a);
        depth = std::fabs(c);
    } else {
        width = std::fabs(a);
        depth = std::fabs(c);
        Vec3 lo{std::min(cursor.x, corner.x), std::min(cursor.y, corner.y), corner.z};
        if (from_centre) {
            lo = Vec3{corner.x - width, corner.y - depth, corner.z};
            width *= 2.0f;
            depth *= 2.0f;
        }
        out.add_polyline({lo, lo + Vec3{width, 0, 0}, lo + Vec3{width, depth, 0},
                          lo + Vec3{0, depth, 0}},
                         true);
    }
    out.add_marker(corner, from_centre ? 2 : 1);
    out.add_marker(cursor, 0);
    if (!(width > 1e-4f) || !(depth > 1e-4f)) out.set_failed("Rectangle: one side is zero");
    return out;
}

std::string RectangleTool::prompt() const {
    std::string text;
    if (refused) {
        // The refusal comes first, so it is shown even though the corner is still placed.
        text = "Rectangle \xe2\x80\x94 that corner gives it no area \xc2\xb7 click the opposite "
               "corner, or type a size";
    } else if (size_armed) {
        text = "Rectangle " + format_length_approx(armed_width, unit) + " x " +
               format_length_approx(armed_depth, unit) +
               " armed \xe2\x80\x94 click a corner to place it";
    } else if (has_corner) {
        text = std::string("Click the ") + (from_centre ? "corner" : "opposite corner") +
               " \xe2\x80\x94 or type 3" + separator +
               "2 and press Enter \xc2\xb7 Ctrl toggles from-center";
    } else {
        text = "Click the first corner";
    }
    // The limit counts bytes, and the dash alone takes three of them in UTF-8, so the text can be
    // cut earlier than its character count suggests.
    return cut_prompt(std::move(text), 127);
}

// ---------------------------------------------------------------- rotated rectangle

bool RotatedRectangleTool::side(Vec3& s) const {
    const Vec3 e = second - first;
    const float len = length(e);
    if (!(len >= 1e-6f)) return false;
    s = cross(plane.normal, e * (1.0f / len));
    return true;
}

// Positive on the side that the side vector points to, negative on the other. It is also 0 when
// there is no edge, so zero alone does not prove that the point lies on the edge.
float RotatedRectangleTool::signed_width(Vec3 point) const {
    Vec3 s;
    if (!has_edge || !side(s)) return 0.0f;
    return dot(s, point - first);
}

// Only the part of the point across the edge is used, so the corners stay square however far along
// the edge the pointer is. Zero width still returns true, and on_click and preview test for it
// themselves.
bool RotatedRectangleTool::corners_for(Vec3 point, std::array<Vec3, 4>& out) const {
    Vec3 s;
    if (!has_edge || !side(s)) return false;
    const Vec3 offset = s * signed_width(point);
    out = {first, second, second + offset, first + offset};
    return true;
}

bool RotatedRectangleTool::place(ToolContext& context, std::array<Vec3, 4> c) {
    if (context.mesh == nullptr) return false;
    Mesh& mesh = *context.mesh;
    // A negative width winds the loop against the plane normal. Swapping the second and fourth
    // corners turns it around while the first stays in place; c is a copy, so the caller's corners
    // are not affected.
    if (plane.custom && dot(cross(c[1] - c[0], c[3] - c[0]), plane.normal) < 0.0f) {
        std::swap(c[1], c[3]);
    }
    // Cleared first, so that a face index from an earlier rectangle cannot pass for success.
    last_face = -1;
    if (context.history != nullptr) {
        auto command = std::make_unique<CreateQuadCommand>(&mesh, c[0], c[1], c[2], c[3]);
        auto* raw = command.get();
        context.history->execute(std::move(command));
        last_face = raw->face;
    } else {
        std::uint32_t v[4];
        for (int i = 0; i < 4; ++i) v[i] = mesh.add_vertex(c[i]);
        if (const auto f = mesh.add_quad(v[0], v[1], v[2], v[3])) last_face = std::int32_t(*f);
    }
    // On failure reset is not called, so the clicked points remain and another width can be tried.
    if (last_face == -1) return false;
    reset();
    finish_tool_edit(context);
    return true;
}

void RotatedRectangleTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Vec3 p = snap_cursor(context, point, true);
    if (!has_first) {
        plane = drawing_plane_from_context(context);
        has_first = true;
        has_edge = false;
        first = p;
        if (context.inference != nullptr) context.inference->anchor = p;
        return;
    }
    // The snapped point may lie off the custom plane. It is projected onto the plane through the
    // first point, which keeps the edge in the plane and the side vector at unit length.
    if (plane.custom) p -= plane.normal * dot(p - first, plane.normal);
    if (has_edge) {
        std::array<Vec3, 4> c;
        // A click too close to the first edge does nothing and the edge stays, ready for another
        // click.
        if (corners_for(p, c) && std::fabs(signed_width(p)) >= 1e-4f) place(context, c);
        return;
    }
    if (distance(p, first) <= 1e-6f) return;
    has_edge = true;
    second = p;
    if (context.inference != nullptr) context.inference->anchor = p;
}

bool RotatedRectangleTool::place_with_side(ToolContext& context, Vec3 offset) {
    return place(context, {first, second, second + offset, first + offset});
}

// A negative width builds on the opposite side of the edge, since the offset is simply the side
// vector times the width.
bool RotatedRectangleTool::apply_typed_width(ToolContext& context, float width) {
    Vec3 s;
    if (!has_edge || context.mesh == nullptr || !std::isfinite(width) ||
        !(std::fabs(width) > 1e-4f) || !side(s)) {
        return false;
    }
    return place_with_side(context, s * width);
}

// Tilts the rectangle out of the plane about its first edge, keeping the width as typed.
bool RotatedRectangleTool::apply_typed_width_angle(ToolContext& context, float width,
                                                   float degrees) {
    Vec3 s;
    if (!has_edge || context.mesh == nullptr || !std::isfinite(width) ||
        !(std::fabs(width) > 1e-4f) || !std::isfinite(degrees) || !side(s)) {
        return false;
    }
    const float theta = degrees * 3.1415927f / 180.0f;
    // The sign of the width picks the side, but the rise uses its absolute value, so a positive
    // angle lifts towards the normal on both sides. A width of -2 at 30 degrees gives -1.73 along
    // the side and +1 along the normal, still 2 long.
    const Vec3 offset = s * (width * std::cos(theta)) + plane.normal * (std::fabs(width) * std::sin(theta));
    return place_with_side(context, offset);
}

ToolPreview RotatedRectangleTool::preview(const ToolContext&, const Vec3& cursor) const {
    ToolPreview out;
    if (!has_first) return out;
    out.add_marker(first, 1);
    if (has_edge) {
        out.add_marker(second, 1);
        std::array<Vec3, 4> c;
        if (!corners_for(cursor, c)) {
            out.set_failed("Rotated rectangle: the first edge has no length");
        } else if (!(std::fabs(signed_width(cursor)) >= 1e-4f)) {
            out.set_failed("Rotated rectangle: zero width \xe2\x80\x94 move off the first edge");
        } else {
            out.add_polyline(std::vector<Vec3>(c.begin(), c.end()), true);
            out.add_marker(c[2], 0);
        }
        return out;
    }
    out.segments.push_back({first, cursor});
    out.add_marker(cursor, 0);
    if (distance(cursor, first) <= 1e-6f) {
        out.set_failed("Rotated rectangle: the first edge needs two different points");
    }
    return out;
}

std::string RotatedRectangleTool::prompt() const {
    if (has_edge) {
        return "Click to set the width \xe2\x80\x94 or type one and press Enter \xc2\xb7 a negative "
               "width goes the other way";
    }
    if (has_first) return "Click the other end of the first edge";
    return "Click one end of the first edge \xe2\x80\x94 the rectangle need not follow the axes";
}

}  // namespace zelkor
