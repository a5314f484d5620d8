// Intersecting faces: for every pair of non-parallel polygons, the stretches of their common
// line inside both are cut with the knife. All polygons are taken before the first cut. Pairs
// whose boxes, grown by 0.001, do not meet cannot share a stretch and are passed over without
// the line clipping; the pairs stay quadratic in the listed faces, each cheap.
#include "core/edit/intersect_faces.h"

#include <algorithm>
#include <cmath>

#include "core/edit/knife.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Compared with the squared length of the cross product of the two normals. For unit normals that
// is the squared sine of the angle, so planes within about 0.0001 radians count as parallel.
constexpr float kParallel = 1e-8f;
// Compared with side length times the sine between side and line, since the clipped direction has
// unit length in the plane.
constexpr float kSideParallel = 1e-9f;
constexpr float kIntersectMerge = 1e-5f;
// Serves both as the shortest stretch worth cutting and as the growth of the boxes, so a change
// moves both tests.
constexpr float kMinStretch = 0.001f;

struct Polygon {
    FacePolygon shape;
    Aabb box;
};

// A refused ring leaves out untouched. The box is reset because the loop only widens it.
bool make_polygon(const std::vector<Vec3>& points, Polygon& out) {
    if (!FacePolygon::from_points(points, out.shape)) return false;
    out.box = Aabb{};
    for (const Vec3& p : points) {
        out.box.min = {std::min(out.box.min.x, p.x), std::min(out.box.min.y, p.y),
                       std::min(out.box.min.z, p.z)};
        out.box.max = {std::max(out.box.max.x, p.x), std::max(out.box.max.y, p.y),
                       std::max(out.box.max.z, p.z)};
    }
    return true;
}

bool boxes_meet_grown(const Aabb& a, const Aabb& b) {
    // Both boxes grow, so a gap of up to about 0.002 per axis still passes: a.max.x = 1 and
    // b.min.x = 1.0015 compare as 1.0005 <= 1.001.
    const float g = kMinStretch;
    return a.min.x - g <= b.max.x + g && b.min.x - g <= a.max.x + g && a.min.y - g <= b.max.y + g &&
           b.min.y - g <= a.max.y + g && a.min.z - g <= b.max.z + g && b.min.z - g <= a.max.z + g;
}

// The common stretches of two polygons: the line's point P0, unit direction u and the
// parameter intervals (metres along u). Empty for parallel planes or no overlap.
std::vector<LineInterval> common_stretches(const FacePolygon& a, const FacePolygon& b, Vec3& p0,
                                           Vec3& u) {
    const Vec3 na = a.frame.normal, nb = b.frame.normal;
    const Vec3 d = cross(na, nb);
    const float dd = dot(d, d);
    // Coplanar faces leave here too, so overlapping faces in one plane don't cut each other. p0
    // and u stay unwritten.
    if (dd < kParallel) return {};
    // The point on both planes that is nearest the world origin. Planes z = 2 and x = 3 give d =
    // (0, 1, 0) and p0 = (3, 0, 2).
    p0 = (cross(nb, d) * dot(na, a.frame.origin) + cross(d, na) * dot(nb, b.frame.origin)) *
         (1.0f / dd);
    u = normalize(d);
    // Both polygons are clipped with the same p0 and u, so their intervals share one parameter and
    // can be compared directly.
    auto inside = [&](const FacePolygon& poly) {
        const Vec2 l0 = poly.frame.to_local(p0);
        const Vec2 l1 = poly.frame.to_local(p0 + u);
        return clip_line_to_ring(poly.ring, l0, Vec2{l1.x - l0.x, l1.y - l0.y});
    };
    const std::vector<LineInterval> in_a = inside(a);
    if (in_a.empty()) return {};
    const std::vector<LineInterval> in_b = inside(b);
    if (in_b.empty()) return {};
    return overlap_intervals(in_a, in_b, kMinStretch);
}

IntersectResult cut_pairs(Mesh& mesh, const std::vector<Polygon>& left,
                          const std::vector<Polygon>& right, bool same_list) {
    IntersectResult result;
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Within one list, starting at i + 1 takes each pair once and never pairs an entry with
        // itself.
        for (std::size_t j = same_list ? i + 1 : 0; j < right.size(); ++j) {
            // Without the boxes meeting no stretch can lie in both polygons.
            if (!boxes_meet_grown(left[i].box, right[j].box)) continue;
            Vec3 p0, u;
            bool crossed = false;
            // The call fills p0 and u before the body first reads them.
            for (const LineInterval& s : common_stretches(left[i].shape, right[j].shape, p0, u)) {
                // The knife finds faces by position, so pieces left by earlier cuts are cut again
                // correctly from the stored shapes, and faces outside the list that lie along the
                // stretch can be split too.
                const KnifeResult k = mesh.knife_path({p0 + u * s.t0, p0 + u * s.t1});
                if (k.ok) {
                    result.faces_split += k.faces_split;
                    crossed = true;
                }
            }
            // Counts pairs, not stretches. A cut that only added T-vertices also counts, so
            // crossings can exceed faces_split.
            if (crossed) ++result.crossings;
        }
    }
    result.ok = result.crossings > 0 ? 1 : 0;
    return result;
}

std::vector<Polygon> face_polygons(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    std::vector<Polygon> out;
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        std::vector<Vec3> points;
        bool readable = true;
        for (std::uint32_t v : mesh.face_vertices(f)) {
            if (v >= mesh.vertices().size()) {
                readable = false;
                break;
            }
            points.push_back(mesh.vertices()[v].position());
        }
        Polygon p;
        if (readable && make_polygon(points, p)) out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

bool FacePolygon::from_points(const std::vector<Vec3>& points, FacePolygon& out) {
    if (points.size() < 3) return false;
    for (const Vec3& p : points) {
        // Refused before the frame is built, so no NaN or infinity reaches the clipping.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    const PlaneFrame frame = PlaneFrame::from_ring(points);
    if (!frame.has_normal()) return false;
    out.frame = frame;
    out.ring.clear();
    for (const Vec3& p : points) out.ring.push_back(frame.to_local(p));
    return true;
}

// A concave ring can give several intervals. Crossings with the sides are sorted, near-equal ones
// merged, and each gap between neighbours is tested on its own.
std::vector<LineInterval> clip_line_to_ring(const std::vector<Vec2>& ring, Vec2 o, Vec2 dir) {
    std::vector<float> ts;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = ring[i], q = ring[(i + 1) % n];
        const float ex = q.x - p.x, ey = q.y - p.y;
        const float f = ex * dir.y - ey * dir.x;
        // A side along the line adds no crossing; its neighbours supply the crossings at its ends.
        if (std::fabs(f) < kSideParallel) continue;
        // Solves p + e * s = o + dir * t. With o = (-1, 2), dir = (1, 0) and the side (4, 0) to
        // (4, 4), f = -4, s = 0.5 and t = 5.
        const float s = ((p.y - o.y) * dir.x - (p.x - o.x) * dir.y) / f;
        // The slack lets a corner hit register on both its sides, and the merge below drops the
        // repeat. The negated form also rejects a NaN.
        if (!(s >= -1e-6f && s <= 1.000001f)) continue;
        ts.push_back((ex * (p.y - o.y) - ey * (p.x - o.x)) / f);
    }
    std::vector<LineInterval> out;
    if (ts.size() < 2) return out;
    std::sort(ts.begin(), ts.end());
    std::vector<float> kept;
    for (float t : ts) {
        if (kept.empty() || !(t - kept.back() < kIntersectMerge)) kept.push_back(t);
    }
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        // Pairing crossings by parity would fail where the line touches a corner, so the midpoint
        // decides. Neighbouring inside gaps stay separate intervals.
        const float mid = (kept[i] + kept[i + 1]) * 0.5f;
        if (ring_contains_point(Vec2{o.x + dir.x * mid, o.y + dir.y * mid}, ring)) {
            out.push_back({kept[i], kept[i + 1]});
        }
    }
    return out;
}

std::vector<LineInterval> overlap_intervals(const std::vector<LineInterval>& a,
                                            const std::vector<LineInterval>& b,
                                            float min_length) {
    std::vector<LineInterval> out;
    for (const LineInterval& x : a) {
        for (const LineInterval& y : b) {
            const float lo = std::max(x.t0, y.t0), hi = std::min(x.t1, y.t1);
            // [1, 5] and [3, 8] give [3, 5]; intervals that merely touch or lie apart give a
            // length of zero or less and drop out.
            if (hi - lo > min_length) out.push_back({lo, hi});
        }
    }
    return out;
}

IntersectResult Mesh::intersect_faces(const std::vector<std::uint32_t>& faces) {
    const std::vector<Polygon> polygons = face_polygons(*this, faces);
    return cut_pairs(*this, polygons, polygons, true);
}

IntersectResult Mesh::intersect_faces_with_polygons(const std::vector<std::uint32_t>& faces,
                                                    const std::vector<std::vector<Vec3>>& rings) {
    const std::vector<Polygon> polygons = face_polygons(*this, faces);
    std::vector<Polygon> outside;
    for (const std::vector<Vec3>& ring : rings) {
        Polygon p;
        if (make_polygon(ring, p)) outside.push_back(std::move(p));
    }
    // Rings are paired with the listed faces only, never with each other, and unusable rings have
    // been passed over.
    return cut_pairs(*this, polygons, outside, false);
}

}  // namespace zelkor
