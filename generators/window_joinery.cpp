// Joinery emitters and the window joinery builder. Every member is a closed island of its own
// vertices; the builder checks the whole spec before its first face, then emits the frame,
// dividers, lights and sill in that order.
#include "generators/window_joinery.h"

#include <algorithm>
#include <cmath>

namespace zelkor {
namespace {

// Returns 1 or 0 so that the emitters can add up the faces the mesh really made; a face it
// declines lowers the count without stopping the member.
std::uint64_t paint_if_made(Mesh& mesh, std::optional<std::uint32_t> face, std::uint32_t material) {
    if (!face) return 0;
    mesh.set_face_material(*face, static_cast<std::int32_t>(material));
    return 1;
}

// A NaN or infinite length fails the comparison, so such an axis counts as not unit.
bool axis_is_unit(Vec3 a) {
    return std::fabs(length(a) - 1.0f) < 0.001f;
}

// Spans of the lights along one axis: entry i is (start, end) of light i, or nothing when it
// is too thin to be made. Listing them once keeps the light loop to the lights made.
struct Span {
    float start;
    float end;
};
std::vector<std::pair<std::int32_t, Span>> light_spans(float first, float pitch, std::int32_t count,
                                                       float divider) {
    std::vector<std::pair<std::int32_t, Span>> out;
    // A pitch this thin leaves every light too thin, and the count may be huge.
    if (!(pitch > 1e-5f)) return out;
    for (std::int32_t k = 0; k < count; ++k) {
        float a = first + static_cast<float>(k) * pitch;
        float b = first + static_cast<float>(k + 1) * pitch;
        // Half a divider comes off only where a divider stands; the outer sides of the first and
        // last light end at the frame member.
        if (k >= 1) a += divider / 2.0f;
        if (k < count - 1) b -= divider / 2.0f;
        if (b - a > 1e-5f) out.push_back({k, Span{a, b}});
    }
    return out;
}

// Returns null when the inputs pass. Finiteness comes first because the builder's later "less
// than" tests are false for NaN and would let it through. Checks that need derived sizes, such as
// the aperture and the pitch, stay in build_window_joinery.
const char* check_spec(const PanelFrame& frame, float w, float h, const WindowJoinerySpec& s) {
    for (const float x : {w, h, s.frame_width, s.frame_depth, s.mullion, s.transom, s.glass,
                          s.inset, s.leaf, s.sill_thickness, s.sill_nose, s.sill_overhang}) {
        if (!std::isfinite(x)) return "a window joinery spec value is not finite";
    }
    if (!frame.is_valid()) return "the panel frame is degenerate";
    if (!(w > 1e-4f) || !(h > 1e-4f)) return "width and height must be positive";
    if (s.rows < 1 || s.cols < 1) return "rows and columns must be at least 1";
    // The grid is bounded so that the mesh stays bounded: 100 x 100 lights
    // make at most about 60,000 faces.
    if (s.rows > kMaxJoineryLightsPerSide || s.cols > kMaxJoineryLightsPerSide) {
        return "rows and columns must be at most 100";
    }
    if (!(s.frame_width > 1e-5f) || !(s.frame_depth > 1e-5f)) {
        return "frame width and depth must be positive";
    }
    return nullptr;
}

// Where the frame starts above the sill: the frame overlaps a sill by 2 mm.
float frame_bottom(const WindowJoinerySpec& s) {
    // A 30 mm sill starts the frame at 0.028; a sill of 2 mm or less starts it at 0. The 1e-5
    // threshold matches the one that decides whether the builder emits the sill, so the frame is
    // not raised over a sill that is not made.
    if (!s.sill) return 0.0f;
    const float st = std::max(s.sill_thickness, 0.0f);
    return st > 1e-5f ? std::max(st - 0.002f, 0.0f) : 0.0f;
}

}  // namespace

// Unit axes with u x v equal to n also make u and v perpendicular and the frame right-handed. The
// panel emitters depend on that: in a mirrored frame the windings of extrude_panel_polygon would
// face inwards.
bool PanelFrame::is_valid() const {
    return axis_is_unit(u) && axis_is_unit(v) && axis_is_unit(n) &&
           length(cross(u, v) - n) < 0.001f;
}

// Takes three edge vectors from one corner, in any handedness, and makes a closed box with eight
// vertices of its own. A vector shorter than about 1e-7 returns 0 before any vertex is added.
std::uint64_t emit_box(Mesh& mesh, Vec3 corner, Vec3 a, Vec3 b, Vec3 c, std::uint32_t material) {
    if (length_squared(a) < 1e-14f || length_squared(b) < 1e-14f || length_squared(c) < 1e-14f) {
        return 0;
    }
    // The quad table assumes a, b, c are right-handed. With a = (0,1,0), b = (1,0,0) and c =
    // (0,0,1) the triple product is -1; swapping a and b describes the same box and turns the
    // faces outwards.
    if (dot(cross(a, b), c) < 0.0f) std::swap(a, b);
    const Vec3 p[8] = {corner,     corner + a,     corner + b,     corner + a + b,
                       corner + c, corner + a + c, corner + b + c, corner + a + b + c};
    std::uint32_t v[8];
    for (int k = 0; k < 8; ++k) v[k] = mesh.add_vertex(p[k]);
    // Corner numbers are bit sums: 1 for a, 2 for b, 4 for c, so corner 5 is corner + a + c. The
    // quads wind counter-clockwise seen from outside, and neighbours run along their shared edge
    // in opposite directions; a reordered entry would break both.
    static constexpr int kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::uint64_t made = 0;
    for (const auto& q : kQuads) {
        made += paint_if_made(mesh, mesh.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]), material);
    }
    return made;
}

std::uint64_t emit_panel_box(Mesh& mesh, const PanelFrame& frame, float s0, float s1, float t0,
                             float t1, float w0, float w1, std::uint32_t material) {
    // A reversed, empty or NaN extent yields no box and a count of 0, which is how a divider of
    // zero width drops out without a test in the builder.
    if (!(s1 - s0 > 1e-6f) || !(t1 - t0 > 1e-6f) || !(w1 - w0 > 1e-6f)) return 0;
    return emit_box(mesh, frame.at(s0, t0, w0), frame.u * (s1 - s0), frame.v * (t1 - t0),
                    frame.n * (w1 - w0), material);
}

// The polygon must run counter-clockwise in (s, t), and w0 is the lower end along n. The far cap
// keeps that order and faces +n, while the near cap is reversed to face -n. Too few points or too
// little depth return before any vertex is added.
std::uint64_t extrude_panel_polygon(Mesh& mesh, const PanelFrame& frame,
                                    const std::vector<Vec2>& polygon, float w0, float w1,
                                    std::uint32_t material) {
    const std::size_t n = polygon.size();
    if (n < 3 || !(w1 - w0 > 1e-6f)) return 0;
    std::vector<std::uint32_t> near(n), far(n);
    for (std::size_t i = 0; i < n; ++i) {
        near[i] = mesh.add_vertex(frame.at(polygon[i].x, polygon[i].y, w0));
        far[i] = mesh.add_vertex(frame.at(polygon[i].x, polygon[i].y, w1));
    }
    std::uint64_t made = paint_if_made(mesh, mesh.add_ngon(far), material);
    std::vector<std::uint32_t> reversed(near.rbegin(), near.rend());
    made += paint_if_made(mesh, mesh.add_ngon(reversed), material);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // For a bottom edge running along +u this winding gives the normal u x n = -v, away from
        // the polygon, and it meets both caps along opposite edge directions.
        made += paint_if_made(mesh, mesh.add_quad(near[i], near[j], far[j], far[i]), material);
    }
    return made;
}

// Makes four trapezoids that meet on the corner diagonals, each a closed prism with its own
// vertices. Both spans must exceed 2e or the inner corners cross over; the builder's aperture
// check ensures that. The volume is added to what `volume` already holds, and null skips it.
std::uint64_t emit_mitred_frame(Mesh& mesh, const PanelFrame& frame, float s0, float t0, float s1,
                                float t1, float e, float w0, float w1, std::uint32_t material,
                                float* volume) {
    // Each list runs counter-clockwise, as extrude_panel_polygon requires, which is why the top
    // and left members begin with an inner corner as their second point.
    const std::vector<Vec2> members[4] = {
        {{s0, t0}, {s1, t0}, {s1 - e, t0 + e}, {s0 + e, t0 + e}},  // bottom
        {{s0, t1}, {s0 + e, t1 - e}, {s1 - e, t1 - e}, {s1, t1}},  // top
        {{s0, t0}, {s0 + e, t0 + e}, {s0 + e, t1 - e}, {s0, t1}},  // left
        {{s1, t0}, {s1, t1}, {s1 - e, t1 - e}, {s1 - e, t0 + e}},  // right
    };
    std::uint64_t made = 0;
    for (const std::vector<Vec2>& member : members) {
        made += extrude_panel_polygon(mesh, frame, member, w0, w1, material);
    }
    // This is the outer rectangle minus the opening, factored. For 1.2 x 1.0 with e = 0.05 it
    // gives (1.15 + 0.95) x 0.1 = 0.21, the same as 1.2 - 1.1 x 0.9, then times the depth.
    if (volume != nullptr) *volume += ((s1 - s0 - e) + (t1 - t0 - e)) * 2.0f * e * (w1 - w0);
    return made;
}

// Apart from the closing test for zero faces, the refusals come before the first emitter call, so
// they leave the mesh untouched. Keep new checks above the frame for the same reason.
WindowJoineryResult build_window_joinery(Mesh& mesh, const PanelFrame& frame, float width,
                                         float height, const WindowJoinerySpec& spec) {
    WindowJoineryResult result;
    auto refuse = [&](const char* message) {
        result.ok = false;
        result.message = message;
        return result;
    };
    if (const char* message = check_spec(frame, width, height, spec)) return refuse(message);

    const float fw = spec.frame_width;
    const float depth = spec.frame_depth;
    const float b = frame_bottom(spec);
    if (height - b <= 2.0f * fw + 1e-5f || width <= 2.0f * fw + 1e-5f) {
        return refuse("the frame members leave no aperture");
    }
    // Only the infill in use is compared with the depth: the glass when glazed, otherwise the
    // leaf.
    if (spec.glazed && depth < spec.glass) return refuse("the glazing is thicker than the frame");
    if (!spec.glazed && depth < spec.leaf) return refuse("the leaf is thicker than the frame");
    const float cw = width - 2.0f * fw;
    const float ch = height - fw - (b + fw);
    const float col_pitch = cw / static_cast<float>(spec.cols);
    const float row_pitch = ch / static_cast<float>(spec.rows);
    // An inner light loses a whole mullion from its pitch and an end light half of one, so a
    // mullion narrower than the pitch leaves width for both. A single column has no mullion, so
    // its size is not looked at.
    if (spec.cols > 1 && spec.mullion >= col_pitch) return refuse("the mullions leave no light");
    if (spec.rows > 1 && spec.transom >= row_pitch) return refuse("the transoms leave no light");

    // Outer frame, then the dividers 4 mm into it at each end.
    result.frame_faces = emit_mitred_frame(mesh, frame, 0.0f, b, width, height, fw, 0.0f, depth,
                                           spec.frame_material, &result.frame_volume);
    // Starting at 1 places dividers on the inner grid lines only: three columns give two mullions.
    // The volume added is that of the box as emitted, including the 4 mm buried at each end.
    for (std::int32_t j = 1; j < spec.cols; ++j) {
        const float s = fw + static_cast<float>(j) * col_pitch;
        result.divider_faces +=
            emit_panel_box(mesh, frame, s - spec.mullion / 2.0f, s + spec.mullion / 2.0f,
                           b + fw - 0.004f, height - fw + 0.004f, 0.0f, depth, spec.frame_material);
        result.frame_volume += (ch + 0.008f) * spec.mullion * depth;
    }
    for (std::int32_t j = 1; j < spec.rows; ++j) {
        const float t = b + fw + static_cast<float>(j) * row_pitch;
        result.divider_faces +=
            emit_panel_box(mesh, frame, fw - 0.004f, width - fw + 0.004f, t - spec.transom / 2.0f,
                           t + spec.transom / 2.0f, 0.0f, depth, spec.frame_material);
        result.frame_volume += (cw + 0.008f) * spec.transom * depth;
    }

    // Lights, rows from the bottom, columns along +s.
    float setback = std::max(std::min(spec.inset, depth - spec.glass), 0.0f);
    // The inset is limited so that the pane stays within the depth, then raised to 5 mm where
    // there is room, which keeps its front off the frame's front plane. With depth 0.07 and glass
    // 0.024, an inset of 0 becomes 0.005 and the pane spans 0.041 to 0.065.
    if (setback < 0.005f && depth - spec.glass >= 0.005f) setback = 0.005f;
    const auto columns = light_spans(fw, col_pitch, spec.cols, spec.mullion);
    const auto rows = light_spans(b + fw, row_pitch, spec.rows, spec.transom);
    for (const auto& [j, t] : rows) {
        for (const auto& [k, s] : columns) {
            // The area is the clear opening between members, not the size of the pane or leaf
            // placed in it.
            result.light_area += (s.end - s.start) * (t.end - t.start);
            if (spec.glazed) {
                // The pane reaches 5 mm past the opening on each side, into the frame or divider,
                // so no gap shows around it.
                result.light_faces += emit_panel_box(
                    mesh, frame, s.start - 0.005f, s.end + 0.005f, t.start - 0.005f, t.end + 0.005f,
                    depth - setback - spec.glass, depth - setback, spec.glazing_material);
            } else {
                // The leaf sits midway in the depth and stays 3 mm clear of the members on each
                // side. An opening of 6 mm or less therefore gets no leaf faces, though its area
                // is still counted.
                const float w0 = (depth - spec.leaf) / 2.0f;
                result.light_faces +=
                    emit_panel_box(mesh, frame, s.start + 0.003f, s.end - 0.003f, t.start + 0.003f,
                                   t.end - 0.003f, w0, w0 + spec.leaf, spec.leaf_material);
            }
        }
    }

    const float st = spec.sill ? std::max(spec.sill_thickness, 0.0f) : 0.0f;
    const float nose = std::max(spec.sill_nose, 0.0f);
    if (spec.sill && st > 1e-5f) {
        const float overhang = std::max(spec.sill_overhang, 0.0f);
        // The sill starts at the back plane w = 0 like the frame and reaches past the frame's
        // front by the nose. Negative nose and overhang values were raised to 0, so it is never
        // narrower or shallower than the frame.
        result.sill_faces = emit_panel_box(mesh, frame, -overhang, width + overhang, 0.0f, st, 0.0f,
                                           depth + nose, spec.sill_material);
        result.frame_volume += (2.0f * overhang + width) * st * (depth + nose);
    }

    // Counts the grid cells of the spec, including lights too thin to be emitted.
    result.lights = static_cast<std::int32_t>(static_cast<std::int64_t>(spec.rows) * spec.cols);
    result.depth = spec.sill ? depth + nose : depth;
    result.total_faces =
        result.sill_faces + result.light_faces + result.divider_faces + result.frame_faces;
    if (result.total_faces == 0) return refuse("nothing was emitted");
    result.ok = true;
    result.message = "";
    return result;
}

}  // namespace zelkor
