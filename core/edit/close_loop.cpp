// A drawn closed loop becomes faces: a simple loop one face on reused or new vertices; a loop
// that crosses or touches itself is cut into its regions (planar face rebuild), each region
// into simple pieces, and the pieces of one region are joined by seams so it reads as one
// face. Cost: the rebuild's (near n log n) plus, per piece corner, a scan of the input points
// for the one it came from.
#include "core/edit/close_loop.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/polygon2d.h"
#include "core/math/finite.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// The loop's normal; the near-collinear fallback takes the widest triangle on p(0).
Vec3 loop_normal(const std::vector<Vec3>& p) {
    // The cross products taken about the centroid add up to twice the loop's area vector, so its
    // length measures how open the loop is and its direction follows the drawn winding. Dividing
    // by n needs at least one point; close_loop_into_faces calls it with three or more.
    const std::size_t n = p.size();
    Vec3 c;
    for (const Vec3& q : p) c += q;
    c = c * (1.0f / static_cast<float>(n));
    Vec3 sum;
    float perimeter = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& a = p[i];
        const Vec3& b = p[(i + 1) % n];
        sum += cross(a - c, b - c);
        perimeter += length(b - a);
    }
    // A unit square gives 2 against 0.001 * 16 = 0.016 and returns here. A 1 by 0.001 sliver gives
    // 0.002 against about 0.004 and goes on, as does a figure eight whose lobes cancel. A sum that
    // is not a number also returns here, and the caller's length test then refuses it.
    if (!(length(sum) < 0.001f * perimeter * perimeter)) return sum;
    std::size_t far = 0;
    float far_d = -1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float d = length_squared(p[i] - p[0]);
        if (d > far_d) {
            far_d = d;
            far = i;
        }
    }
    Vec3 best;
    float best_len = -1.0f;
    // The longest spoke from p[0] is crossed with every other spoke, and the largest product wins,
    // so lobes that cancel in the sum still give a plane.
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3 w = cross(p[far] - p[0], p[k] - p[0]);
        const float len = length_squared(w);
        if (len > best_len) {
            best_len = len;
            best = w;
        }
    }
    // This product carries no winding of the whole loop, so the sign is chosen by z instead: the
    // normal never points down.
    return best.z < 0.0f ? -best : best;
}

bool has_directed_side(const std::vector<std::uint32_t>& ring, std::uint32_t a,
                       std::uint32_t b) {
    // The modulo makes the last corner lead back to the first. An empty ring skips the loop, so
    // the modulo by zero is not reached.
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (ring[i] == a && ring[(i + 1) % ring.size()] == b) return true;
    }
    return false;
}

}  // namespace

bool orient_loop_upward(std::vector<Vec3>& points) {
    if (points.size() <= 2) return false;
    const float z0 = points[0].z;
    for (const Vec3& p : points) {
        // Written as a negated "within" so that a z that is not a number also counts as not level
        // and the loop stays as drawn.
        if (!(std::fabs(p.z - z0) <= 1e-5f)) return false;
    }
    double area = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3& a = points[i];
        const Vec3& b = points[(i + 1) % points.size()];
        // Shoelace sum, twice the signed area. The corners (0,0), (0,1), (1,1), (1,0) add 0, -1,
        // -1 and 0, giving -2, which is clockwise and gets reversed. Doubles keep the small
        // differences of large products.
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    if (!(area < 0.0)) return false;
    std::reverse(points.begin(), points.end());
    return true;
}

std::optional<std::uint32_t> Mesh::add_face_from_points(const std::vector<Vec3>& points,
                                                        float tolerance,
                                                        float plane_tolerance) {
    if (points.size() <= 2) return std::nullopt;
    // Points that are not numbers would become vertices that are not numbers.
    if (!all_finite(points)) return std::nullopt;
    std::vector<std::uint32_t> ids;
    ids.reserve(points.size());
    for (const Vec3& p : points) {
        const std::uint32_t id = find_or_add_vertex(p, tolerance);
        // Neighbouring points that weld to one vertex would give a side of no length, so only a
        // change of id is kept. Ids 4 4 7 9 4 become 4 7 9 4 here, and the next step drops the
        // closing 4.
        if (ids.empty() || ids.back() != id) ids.push_back(id);
    }
    if (ids.size() >= 2 && ids.back() == ids.front()) ids.pop_back();
    if (ids.size() < 3) return std::nullopt;
    const std::optional<std::uint32_t> face = add_ngon(ids);
    if (!face) return std::nullopt;
    // Flatness is tested on the finished face rather than on the input, because welding may have
    // moved a corner onto an existing vertex off the plane. A bent face is erased again, so the
    // caller gets a flat face or none.
    if (is_face_planar(*face, plane_tolerance)) return face;
    erase_face(*face);
    return std::nullopt;
}

std::vector<std::uint32_t> Mesh::close_loop_into_faces(const std::vector<Vec3>& points,
                                                       float tolerance, float plane_tolerance) {
    std::vector<std::uint32_t> result;
    if (!all_finite(points) || !std::isfinite(tolerance) || !std::isfinite(plane_tolerance)) {
        return result;
    }
    std::vector<Vec3> p = points;
    // A loop drawn back to its start repeats the first point. The sides below wrap round by
    // themselves, so the repeat would add a side of almost no length.
    if (p.size() >= 2 && distance(p.back(), p.front()) <= tolerance) p.pop_back();
    if (p.size() < 3) return result;
    const std::size_t n = p.size();
    const Vec3 raw = loop_normal(p);
    // Keeps the division below away from zero: the vector must be at least 1e-8 long. Points that
    // all lie on one line end here with an empty result.
    if (!(length_squared(raw) >= 1e-16f)) return result;
    const Vec3 normal = raw * (1.0f / length(raw));
    for (const Vec3& q : p) {
        if (!(std::fabs(dot(q - p[0], normal)) <= plane_tolerance)) return result;
    }
    const PlaneFrame frame = PlaneFrame::from_plane(p[0], normal);
    std::vector<Vec2> local(n);
    for (std::size_t i = 0; i < n; ++i) local[i] = frame.to_local(p[i]);
    std::vector<PlanarSegment> segments(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Segment i runs from corner i to the next and carries i as its tag; the last one closes
        // the loop.
        segments[i] = PlanarSegment{local[i], local[(i + 1) % n], static_cast<std::uint32_t>(i)};
    }
    const PlanarFaceRebuild rebuilt = rebuild_planar_faces(segments, tolerance);
    // An unchanged point count with at most one face is taken as a simple loop. It is built from p
    // rather than from the rebuilt points, which keeps the drawn order and positions. A four-point
    // figure eight gains its crossing as a fifth point and goes on below.
    if (rebuilt.points.size() == n && rebuilt.faces.size() <= 1) {
        if (const std::optional<std::uint32_t> face =
                add_face_from_points(p, tolerance, plane_tolerance)) {
            result.push_back(*face);
        }
        return result;
    }
    const float tol2 = tolerance * tolerance;
    // Input points keep their exact positions; other corners are crossings.
    auto world_point = [&](Vec2 q) {
        for (std::size_t i = 0; i < n; ++i) {
            const float dx = local[i].x - q.x;
            const float dy = local[i].y - q.y;
            if (dx * dx + dy * dy <= tol2) return p[i];
        }
        return frame.to_world(q);
    };
    for (const PlanarFace& region : rebuilt.faces) {
        // The corners of the outer ring and then of each hole go into one flat list, which the
        // piece indices below look up. With four outer corners and a hole of three, index 5 is the
        // hole's second corner.
        std::vector<std::uint32_t> ids = region.outer;
        std::vector<Vec2> outer;
        for (std::uint32_t id : region.outer) outer.push_back(rebuilt.points[id]);
        std::vector<std::vector<Vec2>> holes;
        for (const std::vector<std::uint32_t>& hole : region.holes) {
            holes.emplace_back();
            for (std::uint32_t id : hole) {
                holes.back().push_back(rebuilt.points[id]);
                ids.push_back(id);
            }
        }
        std::vector<std::uint32_t> made;
        for (const std::vector<std::uint32_t>& polygon : split_region_into_polygons(outer, holes)) {
            std::vector<Vec3> corners;
            corners.reserve(polygon.size());
            for (std::uint32_t index : polygon) {
                if (index >= ids.size()) continue;
                corners.push_back(world_point(rebuilt.points[ids[index]]));
            }
            // A piece that collapses or is not flat is left out, and the other pieces of the
            // region are still made.
            if (const std::optional<std::uint32_t> face =
                    add_face_from_points(corners, tolerance, plane_tolerance)) {
                made.push_back(*face);
            }
        }
        // The pieces of one region read as one face.
        for (std::size_t i = 0; i < made.size(); ++i) {
            const std::vector<std::uint32_t> earlier = face_vertices(made[i]);
            for (std::size_t j = i + 1; j < made.size(); ++j) {
                const std::vector<std::uint32_t> later = face_vertices(made[j]);
                for (std::size_t k = 0; k < earlier.size(); ++k) {
                    const std::uint32_t a = earlier[k];
                    const std::uint32_t b = earlier[(k + 1) % earlier.size()];
                    // Pieces wound alike run a shared side in opposite directions: rings 1 2 3 and
                    // 1 3 4 share 3 to 1 in the first and 1 to 3 in the second. Only pieces in
                    // this region's list are compared, so a side between two regions gets no seam
                    // here.
                    if (has_directed_side(later, b, a)) set_seam_between(a, b, 1);
                }
            }
        }
        result.insert(result.end(), made.begin(), made.end());
    }
    return result;
}

}  // namespace zelkor
