// Deform: the frame, the point map (single-precision trigonometry), the vertex and face moves,
// the fitted frame and the preview.
#include "generators/deform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/math/finite.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

bool is_radial(DeformKind kind) {
    return kind == kDeformRadialTwist || kind == kDeformRadialBend;
}

bool is_bend(DeformKind kind) {
    return kind == kDeformBend || kind == kDeformRadialBend;
}

Vec3 world_axis(int index) {
    Vec3 v;
    (index == 0 ? v.x : index == 1 ? v.y : v.z) = 1.0f;
    return v;
}

float coordinate(Vec3 v, int index) {
    return index == 0 ? v.x : index == 1 ? v.y : v.z;
}

}  // namespace

std::string_view deform_kind_name(DeformKind kind) {
    switch (kind) {
        case kDeformBend:
            return "Bend";
        case kDeformTaper:
            return "Taper";
        case kDeformTwist:
            return "Twist";
        case kDeformShear:
            return "Shear";
        case kDeformRadialTwist:
            return "Radial Twist";
        case kDeformRadialBend:
            return "Radial Bend";
        default:
            return "Deform";
    }
}

// Builds perpendicular unit vectors axis, up and side. The valid flag is set only at the end, so
// every early return hands back a frame that deform_point treats as no change.
DeformFrame resolve_deform_frame(const DeformSpec& spec) {
    DeformFrame frame;
    frame.origin = spec.origin;
    frame.extent = spec.extent;
    // A NaN anywhere would pass the squared-length tests below and write NaN positions.
    if (!is_finite(spec.origin) || !is_finite(spec.axis) || !is_finite(spec.up)) return frame;
    if (!(spec.extent > 1e-9f) || !std::isfinite(spec.extent)) return frame;
    frame.axis = normalize(spec.axis);
    // A normalised axis has length 1, so anything under 0.5 means the given axis had no usable
    // direction.
    if (length_squared(frame.axis) < 0.5f) return frame;
    // Removes the part of up that runs along the axis. If nothing is left, as when both are +Z, a
    // world direction well away from the axis takes its place: +X for a nearly vertical axis,
    // otherwise +Z.
    Vec3 up = spec.up - frame.axis * dot(spec.up, frame.axis);
    if (length_squared(up) < 1e-12f) {
        const Vec3 fallback = std::fabs(frame.axis.z) >= 0.9f ? Vec3{1.0f, 0.0f, 0.0f}
                                                              : Vec3{0.0f, 0.0f, 1.0f};
        up = fallback - frame.axis * dot(fallback, frame.axis);
        if (length_squared(up) < 1e-12f) return frame;
    }
    frame.up = normalize(up);
    frame.side = cross(frame.axis, frame.up);
    frame.valid = true;
    return frame;
}

// Splits the point into distances along axis, up and side, changes those by kind, and rebuilds the
// point from the three directions. Both the mesh edit and the preview go through here, so they
// agree.
Vec3 deform_point(const DeformFrame& frame, const DeformSpec& spec, Vec3 point) {
    const float amount = spec.amount;
    // The limit on small amounts also protects the bend below, which divides by the amount.
    if (!frame.valid || !std::isfinite(amount) || std::fabs(amount) < 1e-7f) return point;
    const Vec3 d = point - frame.origin;
    float t = dot(d, frame.axis);
    float r = dot(d, frame.up);
    float o = dot(d, frame.side);
    Vec3 A = frame.axis;
    Vec3 U = frame.up;
    Vec3 S = frame.side;
    float u = t;
    if (is_radial(spec.kind)) {
        // Radial kinds are driven by the distance from the axis instead of the position along it.
        // The radial twist changes nothing else and still turns about the axis.
        u = std::sqrt(o * o + r * r);
        if (spec.kind == kDeformRadialBend) {
            // A point on the axis has no radial direction to bend in, so it stays where it is.
            if (u < 1e-9f) return point;
            // Bend in the plane of the radial direction and the axis.
            const Vec3 rho = (frame.up * r + frame.side * o) * (1.0f / u);
            const float height = t;
            // The radial bend reuses the plain bend formula in a new frame: the radius plays the
            // part of t, the height along the axis that of r, and the sideways part is zero by
            // construction.
            t = u;
            r = height;
            o = 0.0f;
            A = rho;
            U = frame.axis;
            S = cross(rho, frame.axis);
        }
    }
    float v = u;
    // With clamp set, the deformation builds up only between 0 and the extent, and u - v is the
    // overshoot past either end. Without it u - v is 0 and the same rate continues beyond both
    // ends.
    if (spec.clamp) v = u < 0.0f ? 0.0f : std::min(frame.extent, u);
    // Grows linearly from 0 at the origin to the full amount at the extent. It serves as an angle
    // in radians for bends and twists, as a change of scale for taper and as a length for shear.
    const float theta = amount * v / frame.extent;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    float t2 = t;
    float r2 = r;
    float o2 = o;
    switch (spec.kind) {
        case kDeformBend:
        case kDeformRadialBend: {
            const float radius = frame.extent / amount;
            // The line r = 0 becomes an arc of unchanged length, and the overshoot continues
            // straight along the arc's end tangent. With extent 2 and amount 1.5708 the radius is
            // about 1.273, so t = 2, r = 0 maps to (1.273, 1.273); with clamp set, t = 3 maps to
            // (1.273, 2.273).
            t2 = s * radius + c * (u - v) - s * r;
            r2 = (1.0f - c) * radius + s * (u - v) + c * r;
            break;
        }
        case kDeformTaper: {
            // Scales the cross-section about the axis. With extent 2 and amount -0.5, a point at t
            // = 1 has theta = -0.25 and keeps 0.75 of its distance; an amount of -1 shrinks the
            // section at the extent to a point.
            const float k = 1.0f + theta;
            r2 = k * r;
            o2 = k * o;
            break;
        }
        case kDeformShear:
            r2 = r + theta;
            break;
        case kDeformTwist:
        case kDeformRadialTwist:
            // A rotation by theta from up towards side, which is a positive turn about the axis
            // because side is axis cross up.
            r2 = c * r - s * o;
            o2 = c * o + s * r;
            break;
        default:
            break;
    }
    return frame.origin + A * t2 + U * r2 + S * o2;
}

namespace {

// Moves every flagged vertex (a flag per vertex id), in ascending id order: the flags take the
// place of sorting the ids, so a million-vertex selection costs passes, not a sort.
std::uint64_t deform_flagged(Mesh& mesh, const std::vector<std::uint8_t>& flags,
                             const DeformSpec& spec) {
    const DeformFrame frame = resolve_deform_frame(spec);
    if (!frame.valid || std::fabs(spec.amount) < 1e-7f) return 0;
    mesh.touch(kDirtyVertices);
    auto& vs = mesh.vertices();
    std::uint64_t moved = 0;
    const std::uint64_t n = std::min<std::uint64_t>(flags.size(), vs.size());
    for (std::uint64_t id = 0; id < n; ++id) {
        if (flags[id] == 0 || !vs[id].alive) continue;
        const Vec3 before = vs[id].position();
        const Vec3 after = deform_point(frame, spec, before);
        // Written as a negated comparison so that a NaN distance is skipped too and never reaches
        // the vertex.
        if (!(distance(after, before) > 1e-9f)) continue;
        vs.write(id).set_position(after);
        ++moved;
    }
    if (moved != 0) {
        // Moved vertices may also belong to faces outside the selection, so the normals of all
        // alive faces are refreshed, but only when something moved.
        const std::uint64_t nf = mesh.faces().size();
        for (std::uint64_t f = 0; f < nf; ++f)
            if (mesh.faces()[f].alive) mesh.update_face_normal(static_cast<std::uint32_t>(f));
    }
    return moved;
}

}  // namespace

std::uint64_t deform_vertices(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                              const DeformSpec& spec) {
    if (vertices.empty()) return 0;
    // Flags make repeated ids harmless: a vertex listed twice is still moved once, where a second
    // move would deform it again. Ids past the end of the vertex list are ignored.
    std::vector<std::uint8_t> flags(mesh.vertices().size(), 0);
    for (std::uint32_t v : vertices)
        if (v < flags.size()) flags[v] = 1;
    return deform_flagged(mesh, flags, spec);
}

std::uint64_t deform_faces(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                           const DeformSpec& spec) {
    std::vector<std::uint8_t> flags(mesh.vertices().size(), 0);
    bool any = false;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            if (v >= flags.size()) continue;
            // Neighbouring faces share corners, and the flag ensures that such a corner is moved
            // once.
            flags[v] = 1;
            any = true;
        }
    }
    if (!any) return 0;
    return deform_flagged(mesh, flags, spec);
}

// Sets axis, up, extent and origin from the selection's bounding box and leaves kind, amount and
// clamp alone. The two early failures leave spec untouched.
bool fit_deform_frame(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                      DeformSpec& spec) {
    Aabb box;
    if (!mesh.compute_aabb_of_faces(faces, box)) return false;
    const std::array<float, 3> extent = {box.max.x - box.min.x, box.max.y - box.min.y,
                                         box.max.z - box.min.z};
    if (extent[0] <= 1e-6f && extent[1] <= 1e-6f && extent[2] <= 1e-6f) return false;
    // Longest first; ties go to x before y and to x or y before z.
    std::array<int, 3> order = {0, 1, 2};
    // The sort must be stable for the tie rule to hold. A box of 4 by 1 by 2 gives the order x, z,
    // y, so the axis is x and up is z.
    std::stable_sort(order.begin(), order.end(),
                     [&](int p, int q) { return extent[static_cast<std::size_t>(p)] >
                                                extent[static_cast<std::size_t>(q)]; });
    const int along = order[0];
    const int up = order[1];
    const float longest = extent[static_cast<std::size_t>(along)];
    const float second = extent[static_cast<std::size_t>(up)];
    const Vec3 centre = (box.min + box.max) * 0.5f;
    spec.axis = world_axis(along);
    spec.up = world_axis(up);
    spec.extent = longest;
    // Centre of the box's low end along the axis, so the selection spans t = 0 to the extent.
    spec.origin = centre - spec.axis * (coordinate(centre, along) - coordinate(box.min, along));
    if (is_radial(spec.kind)) {
        // Radial kinds measure from the middle, so the origin moves to the centre and the extent
        // becomes half the second longest side, 1 for the 4 by 1 by 2 box. A selection with no
        // second side falls back to its longest.
        float radius = (second > 0.0f ? second : longest) / 2.0f;
        if (radius <= 1e-6f) radius = longest;
        spec.extent = radius;
        spec.origin = centre;
    }
    return spec.extent > 1e-6f;
}

ToolPreview preview_deform(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                           const DeformSpec& spec) {
    ToolPreview preview;
    if (faces.empty()) {
        preview.set_failed("Deform: nothing selected");
        return preview;
    }
    const DeformFrame frame = resolve_deform_frame(spec);
    if (!frame.valid) {
        preview.set_failed("Deform: degenerate frame (axis or extent is zero)");
        return preview;
    }
    std::uint64_t drawn = 0;
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> outline;
    const auto& vs = mesh.vertices();
    for (std::uint32_t f : faces) {
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        // A face with a dead or out-of-range corner is left out whole, since its outline could not
        // be drawn correctly.
        const bool whole = std::all_of(ring.begin(), ring.end(), [&](std::uint32_t v) {
            return v < vs.size() && vs[v].alive;
        });
        if (!whole) continue;
        outline.clear();
        for (std::uint32_t v : ring) outline.push_back(deform_point(frame, spec, vs[v].position()));
        preview.add_polyline(outline, true);
        ++drawn;
    }
    if (drawn == 0) {
        preview.set_failed("Deform: no drawable faces in the selection");
        return preview;
    }
    preview.add_marker(frame.origin, 1);
    // For the plain bend this is the centre of the arc, at the bend radius along up. The limit
    // matches the one in deform_point, below which nothing bends and the radius would grow without
    // bound.
    if (is_bend(spec.kind) && std::fabs(spec.amount) >= 1e-7f)
        preview.add_marker(frame.origin + frame.up * (frame.extent / spec.amount), 2);
    preview.message = std::string(deform_kind_name(spec.kind));
    return preview;
}

}  // namespace zelkor
