// Merging building masses: weld, retire party walls, link, and report partial overlaps.
#include "generators/merge_buildings.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/geometry/plan_predicates.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Faces can be skipped, so a position in the result is not a face id; use the face field to get
// back to the mesh. The points are copies, and later changes to the mesh do not reach them.
std::vector<FacePlane> collect_face_planes(const Mesh& mesh) {
    std::vector<FacePlane> out;
    const auto& faces = mesh.faces();
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        if (ring.size() < 3) continue;
        FacePlane rec;
        rec.face = f;
        rec.points.reserve(ring.size());
        for (const std::uint32_t v : ring) rec.points.push_back(mesh.vertices()[v].position());
        const Plane plane = newell_plane(rec.points.data(), rec.points.size());
        // A unit normal has a squared length of 1 and a zero normal has 0, so 0.5 separates the
        // two. The negated comparison also drops a NaN normal.
        if (!(dot(plane.normal, plane.normal) > 0.5f)) continue;
        rec.origin = plane.point;
        rec.normal = plane.normal;
        Vec3 sum{0.0f, 0.0f, 0.0f};
        // The box starts from the first point, not from zero, which would wrongly stretch the box
        // of a face far from the origin.
        rec.min = rec.max = rec.points[0];
        for (const Vec3& p : rec.points) {
            sum = sum + p;
            rec.min = {std::min(rec.min.x, p.x), std::min(rec.min.y, p.y), std::min(rec.min.z, p.z)};
            rec.max = {std::max(rec.max.x, p.x), std::max(rec.max.y, p.y), std::max(rec.max.z, p.z)};
        }
        const float inv = 1.0f / static_cast<float>(rec.points.size());
        // This is the mean of the corner points, not the centre of area.
        rec.centroid = {sum.x * inv, sum.y * inv, sum.z * inv};
        out.push_back(std::move(rec));
    }
    return out;
}

// min_cos is the cosine of the largest allowed tilt: 1 degree gives about 0.99985. Faces that look
// down have a negative z and are not counted for such small angles.
std::uint64_t count_top_faces(const Mesh& mesh, float min_cos) {
    std::uint64_t n = 0;
    for (const FacePlane& p : collect_face_planes(mesh)) {
        if (p.normal.z >= min_cos) ++n;
    }
    return n;
}

namespace {

// Opposite coplanar faces whose projected outlines overlap without matching. Candidate pairs
// come from a grid of the plan boxes, each grown by half the tolerance; the Part's own tests
// then decide, so the pairs found are those of a search over every pair.
void find_partial_overlaps(const std::vector<FacePlane>& planes, float e, MergeBuildingsResult& r) {
    std::vector<std::pair<Vec2, Vec2>> boxes(planes.size());
    float scale = 0.0f;
    for (std::size_t k = 0; k < planes.size(); ++k) {
        boxes[k] = {Vec2{planes[k].min.x, planes[k].min.y}, Vec2{planes[k].max.x, planes[k].max.y}};
        scale = std::max({scale, std::fabs(planes[k].min.x), std::fabs(planes[k].min.y),
                          std::fabs(planes[k].max.x), std::fabs(planes[k].max.y)});
    }
    // Half the tolerance on each box lets two boxes a full tolerance apart still meet. The factor
    // 1.001 and the term in scale absorb float rounding, which grows with the coordinates: for e
    // 1e-4 and coordinates up to 1000 the margin is about 0.00105.
    const float margin = e * 0.5f * 1.001f + scale * 1e-6f;
    // The set keeps each face once and in ascending order, as overlap_faces promises. A face that
    // overlaps two others adds 2 to partial_overlaps but only three faces here.
    std::set<std::uint32_t> faces;
    for_close_segment_pairs(boxes, margin, [&](std::size_t k, std::size_t i) {
        const FacePlane& a = planes[k];
        const FacePlane& b = planes[i];
        if (a.min.x - e > b.max.x || b.min.x - e > a.max.x || a.min.y - e > b.max.y ||
            b.min.y - e > a.max.y || a.min.z - e > b.max.z || b.min.z - e > a.max.z) {
            return false;
        }
        // A cosine of -0.999 lets the normals be up to about 2.6 degrees away from exactly
        // opposite.
        if (dot(a.normal, b.normal) > -0.999f) return false;
        for (const Vec3& p : b.points) {
            if (std::fabs(dot(p - a.origin, a.normal)) > e) return false;
        }
        // Both outlines are projected into the frame of a, so their 2D coordinates can be
        // compared. A separate frame for b would have its own axes.
        const PlaneFrame frame = PlaneFrame::from_plane(a.origin, a.normal);
        if (!(dot(frame.normal, frame.normal) > 0.5f)) return false;
        std::vector<Vec2> ra, rb;
        ra.reserve(a.points.size());
        rb.reserve(b.points.size());
        for (const Vec3& p : a.points) ra.push_back(frame.to_local(p));
        for (const Vec3& p : b.points) rb.push_back(frame.to_local(p));
        if (rings_overlap_2d(ra, rb, e)) {
            ++r.partial_overlaps;
            faces.insert(a.face);
            faces.insert(b.face);
        }
        return false;
    });
    r.overlap_faces.assign(faces.begin(), faces.end());
}

}  // namespace

// All options are checked before the mesh is touched, so a failed call leaves it unchanged. The
// tests for finite values matter because NaN would pass the comparison with zero.
MergeBuildingsResult merge_solid_buildings(Mesh& mesh, const MergeBuildingsOptions& o) {
    MergeBuildingsResult r;
    if (!std::isfinite(o.weld_tolerance) || o.weld_tolerance < 0.0f) {
        r.message = "weld tolerance must be finite and non-negative";
        return r;
    }
    if (!std::isfinite(o.coplanar_tolerance) || o.coplanar_tolerance < 0.0f) {
        r.message = "coplanar tolerance must be finite and non-negative";
        return r;
    }
    if (!std::isfinite(o.top_face_angle) || o.top_face_angle < 0.0f) {
        r.message = "top face angle must be finite and non-negative";
        return r;
    }
    if (mesh.count_alive_faces() == 0) {
        r.message = "mesh has no alive faces";
        return r;
    }
    // The factor is pi / 180, from degrees to radians.
    const float min_cos = std::cos(o.top_face_angle * 0.017453292f);
    // The counts and volume before the merge must be taken ahead of the weld, or they would not
    // show what the steps below changed.
    r.top_faces_before = count_top_faces(mesh, min_cos);
    r.volume_before = mesh.signed_volume();
    if (o.weld) r.welded_vertices = mesh.weld_vertices(o.weld_tolerance);
    r.retired_faces = mesh.remove_coincident_face_pairs();
    // Linking comes after the party walls are retired, because their removal leaves the faces
    // around them with open edges that can then be joined.
    r.linked_pairs = mesh.link_shared_edges();
    r.top_faces_after = count_top_faces(mesh, min_cos);
    r.volume_after = mesh.signed_volume();
    // The planes are collected again from the merged mesh, so retired walls are not reported and
    // the face ids are those of the result.
    if (o.report_overlaps) find_partial_overlaps(collect_face_planes(mesh), o.coplanar_tolerance, r);
    r.ok = true;
    return r;
}

}  // namespace zelkor
