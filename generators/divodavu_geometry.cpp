// DivoDavu's point mapping, bent part meshes and preview.
#include "generators/divodavu_geometry.h"

#include <algorithm>
#include <cmath>

namespace zelkor {
namespace {

// Step 4 of the mapping: the point at distance r from the axis and angle theta.
Vec3 on_arc(const BendFrame& frame, double f, double radius, double r, double theta, float z) {
    // The axis lies at y = min_y - f * radius, so a point with r = radius and theta = 0 lands
    // exactly on min_y: the middle of the bent edge stays where it was.
    return {static_cast<float>(frame.centre_x + r * std::sin(theta)),
            static_cast<float>(frame.min_y - f * radius + f * r * std::cos(theta)), z};
}

// Guards the divisions by the angle and by the radius; a NaN angle also fails the comparison and
// counts as no bend.
bool bends(const BendFrame& frame, const DivoDavuOptions& options) {
    return frame.valid && options.angle > 1e-12 && frame.length > 0.0f;
}

}  // namespace

Vec3 divodavu_point(const BendFrame& frame, const DivoDavuOptions& options, Vec3 p,
                    bool segmented) {
    if (!bends(frame, options)) return p;
    const double length = frame.length;
    // The edge keeps its length along the arc. With length 3 and angle 1.5 the radius is 2, and
    // the edge's ends, 1.5 either side of the centre, get theta -0.75 and 0.75.
    const double radius = length / options.angle;
    const double f = options.direction;
    double r = (static_cast<double>(p.y) - frame.min_y) * f + radius;
    const double theta = (static_cast<double>(p.x) - frame.centre_x) / radius;
    const std::int32_t s = options.segments;
    if (segmented && s > 1) {
        // The slice width comes from options.segments, so this must be the count the parts were
        // cut with, or the cut vertices would not fall on slice borders.
        const double w = length / s;
        const double q = (static_cast<double>(p.x) - frame.min_x) / w;
        double k = std::floor(q);
        const double t = std::max(1e-6 / w, 1e-4);
        const double within = q - k;
        // Points within the tolerance of a slice border stay on the arc, so the two slices that
        // share the border agree on them.
        if (q >= 0.0 && q <= s && within > t && within < 1.0 - t) {
            k = std::clamp(k, 0.0, static_cast<double>(s - 1));
            const double theta0 = (k * w + frame.min_x - frame.centre_x) / radius;
            const double half = w / (2.0 * radius);
            // A chord whose ends are at distance r passes the axis at r * cos(half), and further
            // out by 1 / cos of the angle from the slice's middle. With r = 2 and half = 0.1875
            // the middle comes in to about 1.965, while the ends stay at 2. The limit 1.4 keeps
            // the cosines away from zero at a quarter turn.
            if (half < 1.4) r = r * std::cos(half) / std::cos(theta - (theta0 + half));
        }
    }
    return on_arc(frame, f, radius, r, theta, p.z);
}

Mesh bend_part_mesh(const BendFrame& frame, const DivoDavuOptions& options,
                    const BendPart& part) {
    Mesh m(part.cut_mesh);
    m.touch(kDirtyVertices);
    auto& vs = m.vertices();
    for (std::uint64_t v = 0; v < vs.size(); ++v) {
        if (!vs[v].alive) continue;
        const Vec3 moved = divodavu_point(frame, options, vs[v].position(), options.segmented != 0);
        vs.write(v).set_position(moved);
    }
    // Curve points always lie on the arc.
    for (Curve& c : m.curves()) {
        for (Vec3& p : c.points) p = divodavu_point(frame, options, p, false);
    }
    if (options.soft_smooth || !options.segmented) {
        for (std::uint32_t e : part.cut_edges) m.set_edge_soft(e, 1);
    }
    // The mapping works in the target's frame, so the way back to the node's own coordinates comes
    // after it, and the normals below are taken from the final positions.
    if (!is_near_identity(part.from_frame)) m.transform_with_curves(part.from_frame);
    m.touch(kDirtyFaces);
    const auto& fs = m.faces();
    for (std::uint64_t f = 0; f < fs.size(); ++f) {
        if (fs[f].alive) m.update_face_normal(static_cast<std::uint32_t>(f));
    }
    return m;
}

ToolPreview divodavu_preview(const BendFrame& frame, const DivoDavuOptions& options,
                             const Mat4& world) {
    ToolPreview preview;
    if (!frame.has_parts || !(options.angle > 1e-9)) return preview;
    std::vector<Vec3> mapped;
    for (const BendPart& part : frame.parts) {
        const Mesh& m = part.cut_mesh;
        const auto& vs = m.vertices();
        // Indexed by vertex id, so dead vertices keep an unused slot and the edge ends can be
        // looked up directly.
        mapped.assign(vs.size(), Vec3{});
        for (std::uint64_t v = 0; v < vs.size(); ++v) {
            if (!vs[v].alive) continue;
            mapped[v] = world.transform_point(
                divodavu_point(frame, options, vs[v].position(), options.segmented != 0));
        }
        const auto& es = m.edges();
        for (std::uint64_t e = 0; e < es.size(); ++e) {
            std::uint32_t a = 0, b = 0;
            if (!es[e].alive || !m.edge_endpoints(static_cast<std::uint32_t>(e), a, b)) continue;
            preview.segments.push_back({mapped[a], mapped[b]});
        }
    }
    if (!bends(frame, options)) return preview;
    const double radius = frame.length / options.angle;
    const double f = options.direction;
    const std::int32_t n = frame.segments;
    Vec3 previous;
    // Both ends are included: 24 slices give 25 markers and 24 lines.
    for (std::int32_t i = 0; i <= n; ++i) {
        const float x = frame.min_x + static_cast<float>(i) * frame.length / static_cast<float>(n);
        const double r = radius;  // the edge lies at min_y
        const double theta = (static_cast<double>(x) - frame.centre_x) / radius;
        const Vec3 p = world.transform_point(on_arc(frame, f, radius, r, theta, frame.min_z));
        preview.add_marker(p, 0);
        if (i > 0) preview.segments.push_back({previous, p});
        previous = p;
    }
    return preview;
}

}  // namespace zelkor
