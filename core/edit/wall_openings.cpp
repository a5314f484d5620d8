// Door and window openings: a rectangle cut into a wall face (planar), or through the wall
// to its far face with four jamb faces between the two holes. A cut rebuilds the one face
// it replaces and, where the rectangle sits on the outline, the faces sharing that side;
// finding those faces and the far face scans the face array once.
#include "core/edit/vertex_splice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "core/edit/opening.h"
#include "core/mesh/face_sets.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2.0f * kPi;
// Thicknesses at or below this mean "no depth".
constexpr float kMinThickness = 1e-6f;

bool all_finite(std::initializer_list<float> values) {
    for (float v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// |a - b| wrapped into [-pi, pi].
float angular_distance(float a, float b) {
    float d = a - b;
    while (d > kPi) d -= kTwoPi;
    while (d < -kPi) d += kTwoPi;
    return std::fabs(d);
}

// The rectangle corner whose direction from the centre is angularly nearest to (x, y);
// ties keep the lower corner.
int nearest_corner(float x, float y, const std::array<float, 4>& corner_angles) {
    const float angle = std::atan2(y, x);
    int best = 0;
    float best_distance = angular_distance(angle, corner_angles[0]);
    if (!(best_distance < 1e30f)) best_distance = 1e30f;
    for (int k = 1; k < 4; ++k) {
        const float d = angular_distance(angle, corner_angles[k]);
        if (d < best_distance) {
            best_distance = d;
            best = k;
        }
    }
    return best;
}

// Whether a point lies on the segment (a, b) within 1e-4, a little past its ends allowed.
bool point_on_segment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = length_squared(ab);
    if (len2 < 1e-12f) return length(p - a) <= 1e-4f;
    const float t = dot(p - a, ab) / len2;
    if (t < -1e-4f || t > 1.0001f) return false;
    return length(p - (a + ab * t)) <= 1e-4f;
}

}  // namespace

// ---------------- placing by sill ----------------

bool Mesh::cut_door_opening_through(std::uint32_t face, float width, float height, float sill,
                                    float thickness) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    if (!all_finite({width, height, sill})) return false;
    Vec3 centre;
    if (!opening_center_on_face(face, height, sill, centre)) return false;
    return cut_opening_through(face, centre, width, height, thickness);
}

bool Mesh::cut_window_opening_through(std::uint32_t face, float width, float height, float sill,
                                      float thickness) {
    return cut_door_opening_through(face, width, height, sill, thickness);
}

bool Mesh::cut_wall_opening(std::uint32_t face, float width, float height, float sill) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    if (!all_finite({width, height, sill})) return false;
    Vec3 centre;
    if (!opening_center_on_face(face, height, sill, centre)) return false;
    return cut_rectangular_opening(face, centre, width, height);
}

// ---------------- planar and through cuts ----------------

bool Mesh::cut_rectangular_opening(std::uint32_t face, Vec3 centre, float width, float height) {
    if (!all_finite({centre.x, centre.y, centre.z, width, height})) return false;
    update_face_normal(face);
    OpeningFrame frame;
    if (!opening_frame_on_face(face, centre, width, height, frame)) return false;
    std::vector<SegmentSplice> splits;
    if (!cut_rectangle_in_face(face, frame, nullptr, splits)) return false;
    for (const SegmentSplice& split : splits) splice_vertices_into_faces(split);
    return true;
}

bool Mesh::cut_opening_through(std::uint32_t face, Vec3 centre, float width, float height,
                               float thickness) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    // A non-finite depth would put the jambs at infinity (or nowhere).
    if (!all_finite({centre.x, centre.y, centre.z, width, height, thickness})) return false;
    update_face_normal(face);

    // The far face of the wall: found and taken as the depth when none is given, otherwise
    // used only when it lies near the given depth.
    float found_distance = 0.0f;
    std::uint32_t far = find_parallel_far_face(face, &found_distance);
    if (thickness <= kMinThickness) {
        thickness = far == kNoId ? 0.0f : found_distance;
    } else if (far != kNoId && std::fabs(found_distance - thickness) < 0.1f * thickness + 0.05f) {
        thickness = found_distance;
    } else {
        far = kNoId;
    }
    if (thickness <= kMinThickness) return cut_rectangular_opening(face, centre, width, height);

    OpeningFrame near_frame;
    if (!opening_frame_on_face(face, centre, width, height, near_frame)) return false;
    OpeningFrame far_frame;
    if (far != kNoId && far < faces_.size() && faces_[far].alive) {
        update_face_normal(far);
        const std::vector<std::uint32_t> far_ring = face_vertices(far);
        if (far_ring.empty() || far_ring[0] >= vertices_.size()) return false;
        far_frame = near_frame;
        far_frame.normal = faces_[far].normal;
        const Vec3 p0 = vertices_[far_ring[0]].position();
        far_frame.centre =
            near_frame.centre - far_frame.normal * dot(near_frame.centre - p0, far_frame.normal);
        if (!rectangle_fits_face(far, far_frame)) return false;
    } else {
        far = kNoId;
    }

    // Nothing has changed up to here.
    const std::int32_t material = faces_[face].material;
    const Vec3 near_normal = faces_[face].normal;
    std::vector<SegmentSplice> splits;
    std::vector<std::uint32_t> near_corners;
    if (!cut_rectangle_in_face(face, near_frame, &near_corners, splits)) return false;
    std::vector<std::uint32_t> far_corners;
    if (far != kNoId) {
        if (!cut_rectangle_in_face(far, far_frame, &far_corners, splits)) return false;
    } else {
        for (std::uint32_t a : near_corners) {
            far_corners.push_back(add_vertex(vertices_[a].position() - near_normal * thickness));
        }
    }
    if (near_corners.size() != 4 || far_corners.size() != 4) return false;

    // Jambs: each runs along one rectangle side and back along the far one.
    const std::vector<std::uint32_t>& a = near_corners;
    const std::vector<std::uint32_t>& b = far_corners;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t k1 = (k + 1) % 4;
        const std::optional<std::uint32_t> jamb = add_quad(a[k], a[k1], b[k1], b[k]);
        if (jamb) set_face_material(*jamb, material);
    }
    // Short of the far face the opening is a recess: its back closes the jambs, so the solid
    // stays closed.
    if (far == kNoId) {
        const std::optional<std::uint32_t> back = add_quad(b[0], b[1], b[2], b[3]);
        if (back) set_face_material(*back, material);
    }
    for (const SegmentSplice& split : splits) splice_vertices_into_faces(split);
    return true;
}

// ---------------- replacing one face around the rectangle ----------------

bool Mesh::cut_rectangle_in_face(std::uint32_t face, const OpeningFrame& frame,
                                 std::vector<std::uint32_t>* out_corners,
                                 std::vector<SegmentSplice>& out_splits) {
    std::vector<std::uint32_t> ring;
    std::vector<float> xs, ys;
    if (!face_ring_in_frame(face, frame, ring, xs, ys)) return false;
    const float twice_area = shoelace_sum(xs, ys);
    if (!(std::fabs(twice_area) >= 1e-9f)) return false;
    const int w = twice_area > 0.0f ? 1 : -1;

    // Every outline vertex belongs to the rectangle corner it faces; the outline must go
    // round the rectangle exactly once.
    const float hw = frame.half_width;
    const float hh = frame.half_height;
    const std::array<float, 4> corner_angles{std::atan2(-hh, -hw), std::atan2(-hh, hw),
                                             std::atan2(hh, hw), std::atan2(hh, -hw)};
    const std::size_t n = ring.size();
    std::vector<int> k(n);
    for (std::size_t i = 0; i < n; ++i) k[i] = nearest_corner(xs[i], ys[i], corner_angles);
    int turns = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int step = w * (k[(i + 1) % n] - k[i]);
        turns += ((step % 4) + 4) % 4;
    }
    if (turns != 4) return false;

    touch(kDirtyAll);
    const std::array<Vec3, 4> corner_positions = opening_corners(frame);
    std::array<std::uint32_t, 4> r{};
    for (int c = 0; c < 4; ++c) r[c] = add_vertex(corner_positions[c]);
    const std::uint64_t first_new_edge = edges_.size();

    const std::int32_t material = faces_[face].material;
    const std::vector<FaceEdgeSegment> segments = face_edge_segments(face);
    erase_face(face);

    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // The region between this outline side and the rectangle: forward along the side,
        // back along the rectangle from the corner of its end to the corner of its start.
        std::vector<std::uint32_t> region{ring[i], ring[j]};
        int c = k[j];
        region.push_back(r[c]);
        while (c != k[i] && region.size() < 6) {
            c = ((c - w) % 4 + 4) % 4;
            region.push_back(r[c]);
        }
        const Vec3 p0 = vertices_[region[0]].position();
        Vec3 area;
        for (std::size_t m = 1; m + 1 < region.size(); ++m) {
            area += cross(vertices_[region[m]].position() - p0,
                          vertices_[region[m + 1]].position() - p0);
        }
        if (length(area) * 0.5f > 1e-9f) {
            const std::optional<std::uint32_t> built = add_ngon(region);
            if (built && faces_[*built].alive) {
                set_face_material(*built, material);
                restore_edge_flags(*built, segments);
            }
            continue;
        }
        // The rectangle lies on this side: its faces' neighbours take the corners instead.
        SegmentSplice split;
        split.first = vertices_[ring[i]].position();
        split.second = vertices_[ring[j]].position();
        const Vec3 along = split.second - split.first;
        split.vertices.assign(region.begin() + 2, region.end());
        std::stable_sort(split.vertices.begin(), split.vertices.end(),
                         [&](std::uint32_t x, std::uint32_t y) {
                             return dot(vertices_[x].position() - split.first, along) <
                                    dot(vertices_[y].position() - split.first, along);
                         });
        out_splits.push_back(std::move(split));
    }

    // The sides that bridge from the old outline to the rectangle inside the face are soft
    // seams; the rectangle's own sides stay hard, and so does a bridge that runs along the
    // old outline (a rectangle on the outline), where the face meets its neighbours.
    std::vector<std::uint32_t> sorted_ring = ring;
    std::sort(sorted_ring.begin(), sorted_ring.end());
    const auto on_ring = [&](std::uint32_t v) {
        return std::binary_search(sorted_ring.begin(), sorted_ring.end(), v);
    };
    const auto is_corner = [&](std::uint32_t v) {
        return v == r[0] || v == r[1] || v == r[2] || v == r[3];
    };
    for (std::uint64_t e = first_new_edge; e < edges_.size(); ++e) {
        std::uint32_t va = kNoId, vb = kNoId;
        if (!edge_endpoints(static_cast<std::uint32_t>(e), va, vb)) continue;
        if ((is_corner(va) && on_ring(vb)) || (is_corner(vb) && on_ring(va))) {
            const Vec3 pa = vertices_[va].position();
            const Vec3 pb = vertices_[vb].position();
            const bool on_outline = std::any_of(
                segments.begin(), segments.end(), [&](const FaceEdgeSegment& s) {
                    return point_on_segment(pa, s.start, s.end) &&
                           point_on_segment(pb, s.start, s.end);
                });
            if (on_outline) continue;
            Edge& rec = edges_.write(e);
            rec.soft = 1;
            rec.seam = 1;
        }
    }
    if (out_corners) out_corners->assign(r.begin(), r.end());
    return true;
}

void Mesh::restore_edge_flags(std::uint32_t face, const std::vector<FaceEdgeSegment>& segments) {
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t nv = vertices_.size();
    for (std::uint32_t h : face_half_edges(face)) {
        const std::uint32_t next = half_edges_[h].next;
        const std::uint32_t e = half_edges_[h].edge;
        if (next >= nh || e >= edges_.size()) continue;
        const std::uint32_t va = half_edges_[h].vertex;
        const std::uint32_t vb = half_edges_[next].vertex;
        if (va >= nv || vb >= nv) continue;
        const Vec3 p = vertices_[va].position();
        const Vec3 q = vertices_[vb].position();
        for (const FaceEdgeSegment& s : segments) {
            if (!point_on_segment(p, s.start, s.end) || !point_on_segment(q, s.start, s.end)) {
                continue;
            }
            touch(kDirtyEdges);
            Edge& rec = edges_.write(e);
            rec.soft = s.soft;
            rec.visible = s.visible;
            rec.seam = s.seam;
            break;
        }
    }
}

}  // namespace zelkor
