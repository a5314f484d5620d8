// Opening placement on a face: the centre at a sill height, the frame around a point, the fit
// test of the rectangle against the face's flat surface (the coplanar faces joined to it by
// soft seams, as an earlier cut leaves them), and the four corners. Linear in the surface's
// ring lengths (the side pairing sorts them).
#include "core/edit/opening.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

bool Mesh::face_ring_in_frame(std::uint32_t face, const OpeningFrame& frame,
                              std::vector<std::uint32_t>& out_ids, std::vector<float>& out_u,
                              std::vector<float>& out_v) {
    out_ids.clear();
    out_u.clear();
    out_v.clear();
    if (face >= faces_.size() || !faces_[face].alive) return false;
    std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return false;
    for (std::uint32_t v : ring) {
        if (v >= vertices_.size()) return false;
    }
    for (std::uint32_t v : ring) {
        const Vec3 d = vertices_[v].position() - frame.centre;
        out_u.push_back(dot(d, frame.U));
        out_v.push_back(dot(d, frame.V));
    }
    out_ids = std::move(ring);
    return true;
}

bool Mesh::rectangle_fits_face(std::uint32_t face, const OpeningFrame& frame) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    std::vector<std::uint32_t> surface = flat_surface_faces(face);
    if (surface.empty()) surface.push_back(face);
    const std::array<Vec3, 4> c = opening_corners(frame);
    return polygon_inside_faces(*this, surface, std::vector<Vec3>(c.begin(), c.end()));
}

bool polygon_inside_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                          const std::vector<Vec3>& polygon) {
    constexpr float kTolerance = 0.001f;  // a corner may stand 1 mm outside
    if (polygon.size() < 3 || faces.empty()) return false;
    const PlaneFrame frame = PlaneFrame::from_ring(polygon);
    if (!frame.has_normal()) return false;
    std::vector<Vec2> shape;
    for (Vec3 p : polygon) shape.push_back(frame.to_local(p));
    const float area = signed_area_2d(shape);
    if (!(std::fabs(area) >= 1e-9f)) return false;
    const float winding = area > 0.0f ? 1.0f : -1.0f;

    // The faces' rings in the polygon's plane, and their sides; a side that two of the faces
    // share (by position: cut faces are not linked) lies inside the union.
    struct Side {
        Vec2 a, b;
        bool outline = true;
    };
    std::vector<std::vector<Vec2>> rings;
    std::vector<Side> sides;
    const std::uint64_t nv = mesh.vertices().size();
    std::vector<std::uint32_t> ids;  // one buffer for every face's ring
    rings.reserve(faces.size());
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) return false;
        std::vector<Vec2> ring;
        mesh.face_vertices_into(f, ids);
        ring.reserve(ids.size());
        for (std::uint32_t v : ids) {
            if (v >= nv) return false;
            const Vec3 p = mesh.vertices()[v].position();
            if (std::fabs(frame.signed_distance(p)) > 1e-3f) return false;  // not in the plane
            ring.push_back(frame.to_local(p));
        }
        if (ring.size() < 3) continue;
        for (std::size_t i = 0; i < ring.size(); ++i)
            sides.push_back({ring[i], ring[(i + 1) % ring.size()], true});
        rings.push_back(std::move(ring));
    }
    const auto same = [](Vec2 p, Vec2 q) {
        return std::fabs(p.x - q.x) <= 1e-5f && std::fabs(p.y - q.y) <= 1e-5f;
    };
    std::vector<std::size_t> order(sides.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto low_x = [&](std::size_t i) { return std::min(sides[i].a.x, sides[i].b.x); };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t i, std::size_t j) { return low_x(i) < low_x(j); });
    for (std::size_t oi = 0; oi < order.size(); ++oi) {
        Side& s = sides[order[oi]];
        for (std::size_t oj = oi + 1; oj < order.size() && low_x(order[oj]) <= low_x(order[oi]) + 1e-5f;
             ++oj) {
            Side& t = sides[order[oj]];
            if (same(s.a, t.b) && same(s.b, t.a)) s.outline = t.outline = false;
        }
    }
    const auto distance_to_side = [](Vec2 p, Vec2 a, Vec2 b) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len2 = dx * dx + dy * dy;
        float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
        return std::sqrt(ex * ex + ey * ey);
    };
    // Every corner lies in one of the faces or on (within the tolerance of) a side.
    for (Vec2 p : shape) {
        bool inside = false;
        for (const std::vector<Vec2>& ring : rings) inside = inside || ring_contains_point(p, ring);
        for (std::size_t i = 0; !inside && i < sides.size(); ++i)
            inside = distance_to_side(p, sides[i].a, sides[i].b) <= kTolerance;
        if (!inside) return false;
    }
    // No outline side runs through the polygon shrunk by the tolerance (a side clipped by every
    // shrunk half-plane keeps nothing).
    const std::size_t n = shape.size();
    for (const Side& s : sides) {
        if (!s.outline) continue;
        float t0 = 0.0f, t1 = 1.0f;
        const Vec2 d{s.b.x - s.a.x, s.b.y - s.a.y};
        bool empty = false;
        for (std::size_t i = 0; i < n && !empty; ++i) {
            const Vec2 p = shape[i], q = shape[(i + 1) % n];
            const float ex = q.x - p.x, ey = q.y - p.y;
            const float len = std::sqrt(ex * ex + ey * ey);
            if (!(len >= 1e-6f)) continue;
            // Inward unit normal of this polygon side.
            const float nx = -ey * winding / len, ny = ex * winding / len;
            const float start = (s.a.x - p.x) * nx + (s.a.y - p.y) * ny - kTolerance;
            const float rate = d.x * nx + d.y * ny;
            if (std::fabs(rate) < 1e-12f) {
                empty = start <= 0.0f;
                continue;
            }
            const float t = -start / rate;
            if (rate > 0.0f) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            empty = t0 >= t1;
        }
        if (!empty) return false;
    }
    return true;
}

bool Mesh::opening_frame_on_face(std::uint32_t face, Vec3 point, float width, float height,
                                 OpeningFrame& out_frame) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    if (!(width > 1e-4f) || !(height > 1e-4f)) return false;
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (ring[i] >= vertices_.size()) return false;
    }
    OpeningFrame frame;
    frame.normal = faces_[face].normal;
    const Vec3 n = frame.normal;
    const Vec3 p0 = vertices_[ring[0]].position();
    const Vec3 up_in_plane = Vec3{0.0f, 0.0f, 1.0f} - n * n.z;
    if (length_squared(up_in_plane) > 1e-6f) {
        // A wall or a slope: V is the world up in the plane and U runs to its right, so
        // that U x V is the face normal.
        frame.V = normalize(up_in_plane);
        frame.U = normalize(cross(frame.V, n));
    } else {
        // A floor or ceiling has no up: U follows the face's first side.
        const auto in_plane = [&](std::size_t i) {
            const Vec3 d = vertices_[ring[i]].position() - p0;
            return d - n * dot(d, n);
        };
        Vec3 u = in_plane(1);
        if (length_squared(u) < 1e-10f) u = in_plane(2);
        if (length_squared(u) < 1e-10f) return false;
        frame.U = normalize(u);
        frame.V = normalize(cross(n, frame.U));
    }
    if (length_squared(frame.U) < 1e-10f) return false;
    frame.centre = point - frame.normal * dot(point - p0, frame.normal);
    frame.half_width = width * 0.5f;
    frame.half_height = height * 0.5f;
    out_frame = frame;
    return rectangle_fits_face(face, frame);
}

bool Mesh::opening_center_on_face(std::uint32_t face, float height, float sill, Vec3& out_point) {
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.empty() || ring[0] >= vertices_.size()) return false;
    update_face_normal(face);
    const Vec3 n = faces_[face].normal;
    const Vec3 c = face_center(face);
    const Vec3 q = c - Vec3{0.0f, 0.0f, 1.0f} * (c.z - (sill + 0.5f * height));
    const Vec3 p0 = vertices_[ring[0]].position();
    out_point = q - n * dot(q - p0, n);
    return true;
}

bool opening_center_at(Mesh& mesh, std::uint32_t face, Vec3 point, float height, float sill,
                       Vec3& out_point) {
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return false;
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    if (ring.empty() || ring[0] >= mesh.vertices().size()) return false;
    mesh.update_face_normal(face);
    const Vec3 n = mesh.faces()[face].normal;
    const Vec3 q{point.x, point.y, sill + 0.5f * height};
    const Vec3 p0 = mesh.vertices()[ring[0]].position();
    out_point = q - n * dot(q - p0, n);
    return true;
}

bool Mesh::fit_opening_on_face(std::uint32_t face, float width, float height, float sill,
                               std::vector<Vec3>& out_corners) {
    out_corners.clear();
    if (face >= faces_.size() || !faces_[face].alive) return false;
    Vec3 centre;
    if (!opening_center_on_face(face, height, sill, centre)) return false;
    OpeningFrame frame;
    if (!opening_frame_on_face(face, centre, width, height, frame)) return false;
    const std::array<Vec3, 4> c = opening_corners(frame);
    out_corners.assign(c.begin(), c.end());
    return true;
}

std::array<Vec3, 4> opening_corners(const OpeningFrame& frame) {
    const Vec3 c = frame.centre;
    const Vec3 u = frame.U * frame.half_width;
    const Vec3 v = frame.V * frame.half_height;
    return {c - u - v, c + u - v, c + u + v, c - u + v};
}

namespace {

// One side of a ring in the plane's (u, v) coordinates, u along the wall, v up.
struct PlaneSide {
    Vec2 a, b;
};

// The rings of the plane's faces round the crossing point (at (0, 0)) and the sides on the
// plane's outline: those that only one of the faces has (two faces of one flat surface meet
// on a side both have, by position, since cut faces are not linked).
bool plane_outline(const Mesh& mesh, const std::vector<std::uint32_t>& faces, Vec3 origin, Vec3 u_axis,
                   Vec3 v_axis, std::vector<PlaneSide>& outline) {
    const auto key = [](Vec2 p) {
        return std::pair<long, long>{std::lround(p.x * 1000.0f), std::lround(p.y * 1000.0f)};
    };
    std::map<std::pair<std::pair<long, long>, std::pair<long, long>>, std::pair<int, PlaneSide>> sides;
    for (std::uint32_t f : faces) {
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        std::vector<Vec2> flat;
        for (std::uint32_t v : ring) {
            const Vec3 d = mesh.vertices()[v].position() - origin;
            flat.push_back({dot(d, u_axis), dot(d, v_axis)});
        }
        if (flat.size() < 3) continue;
        if (ring_contains_point({0.0f, 0.0f}, flat)) return false;
        for (std::size_t i = 0; i < flat.size(); ++i) {
            const Vec2 a = flat[i], b = flat[(i + 1) % flat.size()];
            auto ka = key(a), kb = key(b);
            if (ka == kb) continue;
            if (kb < ka) std::swap(ka, kb);
            auto& entry = sides[{ka, kb}];
            ++entry.first;
            entry.second = {a, b};
        }
    }
    outline.clear();
    for (const auto& [k, entry] : sides)
        if (entry.first == 1) outline.push_back(entry.second);
    return true;
}

// The gap round (0, 0) between the outline's sides: the nearest upright side on either
// side of the point that reaches its height, the nearest level side above (and below, when
// there is one) that reaches across it.
bool gap_round_origin(const std::vector<PlaneSide>& outline, float& left, float& right, float& bottom,
                      float& top) {
    constexpr float kStraight = 1e-4f;  // how far a side may lean and still count as upright or level
    constexpr float kInf = std::numeric_limits<float>::infinity();
    left = -kInf;
    right = kInf;
    top = kInf;
    bottom = -kInf;
    float left_low = -kInf, right_low = -kInf;
    for (const PlaneSide& s : outline) {
        const float du = s.b.x - s.a.x, dv = s.b.y - s.a.y;
        if (std::fabs(du) <= kStraight && std::fabs(dv) > kStraight) {
            const float lo = std::min(s.a.y, s.b.y), hi = std::max(s.a.y, s.b.y);
            if (!(lo <= 0.0f && hi >= 0.0f)) continue;
            const float u = 0.5f * (s.a.x + s.b.x);
            if (u < 0.0f && u > left) {
                left = u;
                left_low = lo;
            } else if (u > 0.0f && u < right) {
                right = u;
                right_low = lo;
            }
        } else if (std::fabs(dv) <= kStraight && std::fabs(du) > kStraight) {
            const float lo = std::min(s.a.x, s.b.x), hi = std::max(s.a.x, s.b.x);
            if (!(lo <= 0.0f && hi >= 0.0f)) continue;
            const float v = 0.5f * (s.a.y + s.b.y);
            if (v > 0.0f && v < top) top = v;
            if (v < 0.0f && v > bottom) bottom = v;
        }
    }
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top)) return false;
    // A notch open at the bottom ends where its sides do.
    if (!std::isfinite(bottom)) bottom = std::max(left_low, right_low);
    return std::isfinite(bottom) && bottom < 0.0f;
}

}  // namespace

bool opening_under_ray(const Mesh& mesh, const Ray& ray, float max_distance, WallOpening& out) {
    constexpr float kPlaneTolerance = 0.001f;
    constexpr float kSmallest = 0.05f;  // a narrower gap is a slit, not an opening
    const float length_of_direction = length(ray.direction);
    if (!(length_of_direction > 1e-9f)) return false;
    const Vec3 dir = ray.direction * (1.0f / length_of_direction);
    const auto& faces = mesh.faces();
    std::vector<char> examined(faces.size(), 0);
    float best = max_distance;
    bool found = false;
    std::vector<std::uint32_t> plane_faces;
    std::vector<PlaneSide> outline;
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive || examined[f]) continue;
        const Vec3 n = faces[f].normal;
        if (!(length_squared(n) > 0.5f) || !(std::fabs(n.z) <= 0.5f)) continue;
        const float facing = dot(n, dir);
        if (!(facing < -1e-3f)) continue;
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        if (ring.size() < 3) continue;
        const Vec3 p0 = mesh.vertices()[ring[0]].position();
        const float t = dot(p0 - ray.origin, n) / facing;
        if (!(t > 0.0f) || !(t < best + kPlaneTolerance)) continue;
        const Vec3 c = ray.origin + dir * t;
        const Vec3 v_axis = normalize(Vec3{0.0f, 0.0f, 1.0f} - n * n.z);
        const Vec3 u_axis = normalize(cross(v_axis, n));
        // Only a plane with a face whose box holds the crossing is looked at.
        float u_lo = std::numeric_limits<float>::infinity(), u_hi = -u_lo, v_lo = u_lo, v_hi = -u_lo;
        for (std::uint32_t v : ring) {
            const Vec3 d = mesh.vertices()[v].position() - c;
            u_lo = std::min(u_lo, dot(d, u_axis));
            u_hi = std::max(u_hi, dot(d, u_axis));
            v_lo = std::min(v_lo, dot(d, v_axis));
            v_hi = std::max(v_hi, dot(d, v_axis));
        }
        if (u_lo > kPlaneTolerance || u_hi < -kPlaneTolerance || v_lo > kPlaneTolerance || v_hi < -kPlaneTolerance)
            continue;
        plane_faces.clear();
        for (std::uint32_t g = 0; g < faces.size(); ++g) {
            if (!faces[g].alive || dot(faces[g].normal, n) < 0.999f) continue;
            const std::vector<std::uint32_t> other = mesh.face_vertices(g);
            if (other.size() < 3 ||
                std::fabs(dot(mesh.vertices()[other[0]].position() - p0, n)) > kPlaneTolerance)
                continue;
            plane_faces.push_back(g);
            examined[g] = 1;
        }
        if (!plane_outline(mesh, plane_faces, c, u_axis, v_axis, outline)) continue;
        float left = 0, right = 0, bottom = 0, top = 0;
        if (!gap_round_origin(outline, left, right, bottom, top)) continue;
        if (right - left < kSmallest || top - bottom < kSmallest) continue;
        best = t;
        found = true;
        out.normal = n;
        out.along = u_axis;
        out.width = right - left;
        out.height = top - bottom;
        out.bottom_centre = c + u_axis * (0.5f * (left + right)) + v_axis * bottom;
    }
    return found;
}

}  // namespace zelkor
