// Face and ring probes: positions, unit normal, area, interior point, point on face, coplanar
// facing, thickness below a point and the in-plane ring offset. Linear in the rings (the
// thickness in the faces asked about).
#include "core/solid/face_probes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geometry/path_sampling.h"
#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

// Answers geometric questions about faces by first copying their corner positions into plain
// rings. Normals and areas come from the ring's Newell vector, while containment and offsetting
// move the ring into a 2D plane frame. thickness_over_faces meets each opposing plane and confirms
// the hit with point_on_face; ray_thickness first narrows the faces with the spatial index, and
// reaches_through compares its answer with a push. Input that cannot be measured gives a zero
// vector, 0, false or an empty ring, so callers must test for these.
std::vector<Vec3> face_positions(const Mesh& mesh, std::uint32_t face) {
    std::vector<Vec3> out;
    const auto& verts = mesh.vertices();
    for (std::uint32_t v : mesh.face_vertices(face)) {
        if (v < verts.size()) out.push_back(verts[v].position());
    }
    return out;
}

Vec3 ring_unit_normal(const std::vector<Vec3>& ring) {
    const Vec3 n = newell_vector(ring);
    const float len = length(n);
    // Written as a negated comparison so that a length that is not a number also gives the zero
    // vector.
    if (!(len > 1e-12f)) return {};
    return n * (1.0f / len);
}

float ring_area(const std::vector<Vec3>& ring) {
    // A unit square has a Newell vector of length 2, hence the half.
    return 0.5f * length(newell_vector(ring));
}

bool faces_coplanar_same_facing(const Mesh& mesh, std::uint32_t a, std::uint32_t b) {
    const std::vector<Vec3> pa = face_positions(mesh, a);
    const std::vector<Vec3> pb = face_positions(mesh, b);
    if (pa.size() < 3 || pb.size() < 3) return false;
    const Vec3 na = ring_unit_normal(pa);
    const Vec3 nb = ring_unit_normal(pb);
    // 0.9999 allows a tilt of about 0.8 degrees. A ring without area has a zero normal, so its dot
    // product is 0 and it never matches.
    return dot(nb, na) > 0.9999f && std::fabs(dot(pb[0] - pa[0], na)) < 0.001f;
}

Vec3 interior_point(const std::vector<Vec3>& ring) {
    // Starts below zero so that even a triangle of zero area is taken before the mean is used.
    float best = -1.0f;
    Vec3 out{};
    bool found = false;
    for (const TriangleIndices& t : triangulate_polygon3d(ring, {})) {
        if (t.a >= ring.size() || t.b >= ring.size() || t.c >= ring.size()) continue;
        const Vec3 a = ring[t.a], b = ring[t.b], c = ring[t.c];
        const float size = length(cross(b - a, c - a));
        if (size > best) {
            best = size;
            out = (a + b + c) * (1.0f / 3.0f);
            found = true;
        }
    }
    if (found) return out;
    // The mean can fall outside a concave ring: the L with corners (0,0), (4,0), (4,1), (1,1),
    // (1,4), (0,4) has its mean near (1.67, 1.67), in the notch. That is why it is only the
    // fallback.
    Vec3 sum{};
    for (const Vec3& p : ring) sum = sum + p;
    return sum * (1.0f / float(ring.size() < 2 ? 1 : ring.size()));
}

bool point_in_ring_2d(const std::vector<Vec2>& ring, Vec2 q, float tolerance) {
    const std::size_t n = ring.size();
    if (n < 3) return false;
    const float tol2 = tolerance * tolerance;
    for (std::size_t j = 0; j < n; ++j) {
        const Vec2 a = ring[j], b = ring[(j + 1) % n];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len2 = dx * dx + dy * dy;
        // A side of almost no length is treated as its start point, which avoids dividing by zero.
        float t = len2 > 1e-20f ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = a.x + t * dx - q.x, ey = a.y + t * dy - q.y;
        if (tol2 >= ex * ex + ey * ey) return true;
    }
    bool inside = false;
    for (std::size_t i = 0, k = n - 1; i < n; k = i++) {
        const Vec2 pi = ring[i], pk = ring[k];
        // Counting a side only when its ends fall on different sides of this test makes a shared
        // corner count once. For q.y = 1, a side from 0 to 1 is not crossed and the next from 1 to
        // 2 is. Level sides drop out, so the division below is never by zero.
        if ((q.y < pi.y) != (q.y < pk.y) &&
            q.x < (pk.x - pi.x) * (q.y - pi.y) / (pk.y - pi.y) + pi.x) {
            inside = !inside;
        }
    }
    return inside;
}

bool point_on_face(const Mesh& mesh, std::uint32_t face, Vec3 point, float plane_tolerance,
                   float edge_tolerance) {
    const std::vector<Vec3> p = face_positions(mesh, face);
    if (p.size() < 3) return false;
    const Vec3 m = ring_unit_normal(p);
    // Written so that a point that is not a number is never on the face.
    if (!(std::fabs(dot(point - p[0], m)) <= plane_tolerance)) return false;
    const PlaneFrame frame = PlaneFrame::from_ring(p);
    // A zero normal makes the distance above 0, which passes the plane test, so a ring without a
    // plane has to be stopped here.
    if (!frame.has_normal()) return false;
    std::vector<Vec2> local;
    local.reserve(p.size());
    for (const Vec3& q : p) local.push_back(frame.to_local(q));
    return point_in_ring_2d(local, frame.to_local(point), edge_tolerance);
}

float thickness_over_faces(const Mesh& mesh, const std::vector<std::uint32_t>& faces, Vec3 n,
                           Vec3 c) {
    float best = 0.0f;
    bool any = false;
    for (std::uint32_t f : faces) {
        const std::vector<Vec3> p = face_positions(mesh, f);
        if (p.size() < 3) continue;
        const Vec3 m = ring_unit_normal(p);
        const float g = dot(m, n);
        if (!(g <= -0.9999f)) continue;  // only faces facing against n
        // Solves for the o that puts c - n * o on the face's plane. With n = (0, 0, 1), c at
        // height 2 and a face at height 0 facing down, this is -2 / -1 = 2.
        const float o = dot(c - p[0], m) / g;
        if (!(o > 0.0001f)) continue;
        // Drops faces that cannot be nearer before the costlier ring test; the order of the list
        // does not change the result.
        if (any && !(o < best)) continue;
        if (!point_on_face(mesh, f, c - n * o, 0.001f, 0.0001f)) continue;
        best = o;
        any = true;
    }
    return best;
}

float ray_thickness(Mesh& mesh, Vec3 n, Vec3 c) {
    const std::shared_ptr<MeshSpatialIndex> index = mesh.spatial_index();
    if (!index) return 0.0f;
    std::vector<FaceRayCandidate> hits;
    index->faces_on_ray(c, n * -1.0f, std::numeric_limits<float>::max(), hits);
    std::vector<std::uint32_t> faces;
    faces.reserve(hits.size());
    for (const FaceRayCandidate& h : hits) faces.push_back(h.face);
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return thickness_over_faces(mesh, faces, n, c);
}

bool reaches_through(Mesh& mesh, Vec3 n, Vec3 c, float distance) {
    const float t = ray_thickness(mesh, n, c);
    // The test for t above 0 matters: 0 means no far side was found, and without it any inward
    // push would count as going through. For t = 2, a distance of -1.9995 reaches through and
    // -1.99 does not.
    return t > 0.0f && -distance >= t - 0.001f;
}

std::vector<Vec3> offset_ring_3d(const std::vector<Vec3>& ring, float distance) {
    const PlaneFrame frame = PlaneFrame::from_ring(ring);
    if (!frame.has_normal()) return {};
    std::vector<Vec2> local;
    local.reserve(ring.size());
    for (const Vec3& p : ring) local.push_back(frame.to_local(p));
    const bool reversed = signed_area_2d(local) < 0.0f;
    // offset_ring gets the loop with no negative area, so a positive distance grows it whichever
    // way the ring ran; the second reverse restores the caller's direction.
    if (reversed) std::reverse(local.begin(), local.end());
    RingOffsetResult grown = offset_ring(local, distance, 8.0f);
    if (!grown.ok || grown.ring.size() < 3) return {};
    if (reversed) std::reverse(grown.ring.begin(), grown.ring.end());
    std::vector<Vec3> out;
    out.reserve(grown.ring.size());
    for (const Vec2& q : grown.ring) out.push_back(frame.to_world(q));
    return out;
}

}  // namespace zelkor
