// Door and window openings: a rectangle cut into a wall face (planar), or through the wall
// to its far face with four jamb faces between the two holes. A cut rebuilds the face's flat
// surface round the rectangle (a notch stays one face, a hole makes two joined by soft
// seams) and, where the rectangle sits on the outline, the faces sharing that side; finding
// the far face and a face under a jamb scans the face array once each.
#include "core/edit/vertex_splice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "core/edit/opening.h"
#include "core/edit/planar_region.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/face_sets.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Thicknesses at or below this mean "no depth".
constexpr float kMinThickness = 1e-6f;
// A wall found behind an opening farther than this is another wall across a room, not the
// far side of this one.
constexpr float kMaxAutoThickness = 2.0f;

bool all_finite(std::initializer_list<float> values) {
    for (float v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Whether a point lies on the segment (a, b) within 1e-4, a little past its ends allowed.
// Inlined: the flag restore runs it for every side of a rebuilt face against every outline
// side.
[[gnu::always_inline]] inline bool point_on_segment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = length_squared(ab);
    if (len2 < 1e-12f) return length(p - a) <= 1e-4f;
    const float t = dot(p - a, ab) / len2;
    if (t < -1e-4f || t > 1.0001f) return false;
    return length(p - (a + ab * t)) <= 1e-4f;
}

// The length of F's ring as Mesh::face_vertices_into gives it (0 when it gives none) and,
// when not 0, its first vertex: the same bounded walk, read in place without a copy.
std::size_t ring_head(const Mesh& mesh, std::uint32_t f, std::uint32_t& first_vertex) {
    const std::size_t n = mesh.face_ring_length(f);
    if (n != 0) first_vertex = mesh.half_edges()[mesh.faces()[f].first_half_edge].vertex;
    return n;
}

// Cuts the jamb quad (vertex ids) out of an alive face lying in its plane and facing it, when
// one holds it; true when it did (the jamb is then not built).
bool open_onto_facing_face(Mesh& mesh, const std::vector<std::uint32_t>& quad) {
    std::vector<Vec3> corners;
    for (std::uint32_t v : quad) corners.push_back(mesh.vertices()[v].position());
    const Vec3 area = cross(corners[1] - corners[0], corners[2] - corners[0]) +
                      cross(corners[2] - corners[0], corners[3] - corners[0]);
    if (!(length(area) > 1e-9f)) return false;
    const Vec3 n = normalize(area);
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.faces()[f].alive || !(dot(mesh.faces()[f].normal, n) < -0.999f)) continue;
        std::uint32_t v0 = kNoId;
        if (ring_head(mesh, f, v0) < 3 || v0 >= mesh.vertices().size()) continue;
        const Vec3 p0 = mesh.vertices()[v0].position();
        bool in_plane = true;
        for (Vec3 c : corners) in_plane = in_plane && std::fabs(dot(c - p0, mesh.faces()[f].normal)) <= 1e-4f;
        if (!in_plane) continue;
        std::vector<std::uint32_t> surface = mesh.flat_surface_faces(f);
        if (surface.empty()) surface.push_back(f);
        if (!polygon_inside_faces(mesh, surface, corners)) continue;
        return cut_polygon_out_of_surface(mesh, f, corners, nullptr);
    }
    return false;
}

// Which alive edges have no face: loose linework the cut must keep. Flattened, as is the
// erase below: the per-edge face test is what these passes over every edge spend.
[[gnu::flatten]] std::vector<std::uint8_t> faceless_edges(const Mesh& mesh) {
    std::vector<std::uint8_t> out(mesh.edges().size(), 0);
    for (std::uint32_t e = 0; e < out.size(); ++e) out[e] = mesh.alive_edge_without_face(e) ? 1 : 0;
    return out;
}

// Erases the edges a cut left without a face (sides of the faces it rebuilt), keeping those
// that had none before it.
[[gnu::flatten]] void erase_orphaned_edges(Mesh& mesh, const std::vector<std::uint8_t>& before) {
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        if (e < before.size() && before[e]) continue;
        if (mesh.alive_edge_without_face(e)) mesh.erase_edge(e);
    }
}

}  // namespace

std::uint32_t far_face_behind(const Mesh& mesh, std::uint32_t face, Vec3 point, float max_distance,
                              float* out_distance) {
    if (out_distance != nullptr) *out_distance = 0.0f;
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return kNoId;
    const Vec3 n = mesh.faces()[face].normal;
    if (!(length_squared(n) > 0.5f)) return kNoId;
    const Vec3 back = n * -1.0f;
    float best = max_distance;
    std::uint32_t result = kNoId;
    std::vector<std::uint32_t> ring;  // one buffer for every face's ring
    std::vector<Vec2> flat;           // and its outline in the face's plane
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (f == face || !mesh.faces()[f].alive) continue;
        const Vec3 m = mesh.faces()[f].normal;
        if (!(dot(m, n) <= -0.85f)) continue;
        // The plane's distance from the ring's first corner, before the ring is copied.
        std::uint32_t v0 = kNoId;
        if (ring_head(mesh, f, v0) < 3 || v0 >= mesh.vertices().size()) continue;
        const Vec3 p0 = mesh.vertices()[v0].position();
        const float denom = dot(m, back);
        if (std::fabs(denom) < 1e-6f) continue;
        const float t = dot(p0 - point, m) / denom;
        if (!(t > 1e-4f) || !(t < best)) continue;
        mesh.face_vertices_into(f, ring);
        const PlaneFrame frame = PlaneFrame::from_plane(p0, m);
        flat.clear();
        bool ok = true;
        for (std::uint32_t v : ring) {
            if (v >= mesh.vertices().size()) {
                ok = false;
                break;
            }
            flat.push_back(frame.to_local(mesh.vertices()[v].position()));
        }
        if (!ok || !ring_contains_point(frame.to_local(point + back * t), flat)) continue;
        best = t;
        result = f;
    }
    if (result != kNoId && out_distance != nullptr) *out_distance = best;
    return result;
}

bool cut_polygon_out_of_surface(Mesh& mesh, std::uint32_t face, const std::vector<Vec3>& polygon,
                                std::vector<std::uint32_t>* out_corners) {
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive || polygon.size() < 3) return false;
    mesh.update_face_normal(face);
    std::vector<std::uint32_t> surface = mesh.flat_surface_faces(face);
    if (surface.empty()) surface.push_back(face);
    if (!polygon_inside_faces(mesh, surface, polygon)) return false;
    // The surface's outline sides with their flags (a side two of its faces share lies
    // inside it), given back to the rebuilt faces' sides that run along them.
    std::vector<FaceEdgeSegment> outline;
    for (std::uint32_t f : surface) {
        const std::vector<FaceEdgeSegment> sides = mesh.face_edge_segments(f);
        outline.insert(outline.end(), sides.begin(), sides.end());
    }
    {
        const auto near = [](Vec3 p, Vec3 q) { return length(p - q) <= 1e-5f; };
        std::vector<std::uint8_t> inner(outline.size(), 0);
        for (std::size_t i = 0; i < outline.size(); ++i)
            for (std::size_t j = i + 1; j < outline.size(); ++j)
                if (near(outline[i].start, outline[j].end) && near(outline[i].end, outline[j].start))
                    inner[i] = inner[j] = 1;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < outline.size(); ++i)
            if (!inner[i]) outline[kept++] = outline[i];
        outline.resize(kept);
    }
    const PlanarRegionResult rebuilt = mesh.rebuild_faces_in_outline(surface, polygon);
    if (!rebuilt.ok) return false;
    for (std::uint32_t f : rebuilt.new_faces)
        if (mesh.faces()[f].alive) mesh.restore_edge_flags(f, outline);
    // The corners' vertices, found among the new faces' rings before the inside goes.
    std::vector<std::uint32_t> corners(polygon.size(), kNoId);
    std::vector<std::uint32_t> ring;  // one buffer for every face's ring
    for (std::uint32_t f : rebuilt.new_faces) {
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            for (std::size_t k = 0; k < polygon.size(); ++k) {
                if (corners[k] == kNoId && length(mesh.vertices()[v].position() - polygon[k]) <= 1e-4f)
                    corners[k] = v;
            }
        }
    }
    std::vector<std::uint32_t> edges;
    for (std::uint32_t f : rebuilt.inside_faces) {
        mesh.face_half_edges_into(f, ring);
        for (std::uint32_t h : ring) edges.push_back(mesh.half_edges()[h].edge);
        mesh.erase_face(f);
    }
    // Sides of the inside that bordered nothing else (a door's sill on the wall's edge).
    for (std::uint32_t e : edges) {
        if (mesh.alive_edge_without_face(e)) mesh.erase_edge(e);
    }
    if (out_corners != nullptr) out_corners->assign(corners.begin(), corners.end());
    return std::none_of(corners.begin(), corners.end(), [](std::uint32_t v) { return v == kNoId; });
}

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

    // The far face of the wall: the face straight behind the opening's centre (else the
    // nearest parallel face round the face's centre). With no depth given it is taken with
    // its distance as the depth; a given depth near its distance takes that distance.
    float found_distance = 0.0f;
    std::uint32_t far = far_face_behind(*this, face, centre, kMaxAutoThickness, &found_distance);
    if (far == kNoId) far = find_parallel_far_face(face, &found_distance);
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
    const std::vector<std::uint8_t> loose = faceless_edges(*this);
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

    // Jambs: each runs along one rectangle side and back along the far one. Where a jamb
    // would lie on a face that faces it (a door's threshold on the wall's underside), that
    // face loses the jamb's rectangle instead, so no sheet of no thickness is left.
    const std::vector<std::uint32_t>& a = near_corners;
    const std::vector<std::uint32_t>& b = far_corners;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t k1 = (k + 1) % 4;
        const std::vector<std::uint32_t> quad{a[k], a[k1], b[k1], b[k]};
        if (far != kNoId && open_onto_facing_face(*this, quad)) continue;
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
    erase_orphaned_edges(*this, loose);
    return true;
}

// ---------------- cutting a polygon out of a flat surface ----------------

bool Mesh::cut_rectangle_in_face(std::uint32_t face, const OpeningFrame& frame,
                                 std::vector<std::uint32_t>* out_corners,
                                 std::vector<SegmentSplice>& /*out_splits*/) {
    const std::array<Vec3, 4> c = opening_corners(frame);
    return cut_polygon_out_of_surface(*this, face, std::vector<Vec3>(c.begin(), c.end()), out_corners);
}

void Mesh::restore_edge_flags(std::uint32_t face, const std::vector<FaceEdgeSegment>& segments) {
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t nv = vertices_.size();
    // One buffer for every face's ring: the cuts restore the flags face by face. Nothing
    // below walks a ring, so the list is not overwritten while it is read.
    thread_local std::vector<std::uint32_t> ring;
    face_half_edges_into(face, ring);
    for (std::uint32_t h : ring) {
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
