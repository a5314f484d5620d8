// Imprint target detection. Every question is a few spatial-index queries through a lazily
// filled edge-face map; only the walks over a solid visit each of its faces once.
#include "core/solid/imprint_targets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"
#include "core/solid/edge_face_map.h"
#include "core/solid/face_probes.h"

namespace zelkor {

namespace {

// Handed to each map here except the one in through_thickness, which passes the largest integer so
// that its map is never built whole.
constexpr std::uint64_t kLookupThreshold = 512;
// A walk that hits this limit gives thickness 0 rather than a value measured over part of a solid.
constexpr std::uint64_t kThicknessWalkLimit = 20000;

// Fills positions and n for the caller, who may use them only after a true result. The length test
// tells a unit normal from the near-zero one of a collapsed ring, and being written as >= it also
// turns away NaN.
bool usable_face(const Mesh& mesh, std::uint32_t face, std::vector<Vec3>& positions, Vec3& n) {
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return false;
    positions = face_positions(mesh, face);
    if (positions.size() < 3) return false;
    n = ring_unit_normal(positions);
    return length(n) >= 0.5f;
}

// Binary search, so the list must be ascending. The results of collect_connected_faces are passed
// in as they come and rely on that order.
bool contains(const std::vector<std::uint32_t>& sorted, std::uint32_t face) {
    return std::binary_search(sorted.begin(), sorted.end(), face);
}

// The thickness below c over the closed solid of the face, or 0 (the conditions shared by a
// pushed-through face and a pushed-through patch): the push reaches the far side.
bool solid_pushed_through(Mesh& mesh, const std::vector<std::uint32_t>& faces, Vec3 n, Vec3 c,
                          float distance) {
    // Asked first because it needs no walk, while the steps below visit the whole solid.
    if (!reaches_through(mesh, n, c, distance)) return false;
    EdgeFaceMap map(mesh, {}, kLookupThreshold);
    // The walk starts at the first face, so the list must not be empty. The loop below then
    // demands that the other faces belong to this same solid.
    const std::vector<std::uint32_t> solid = collect_connected_faces(mesh, faces[0], map, 0);
    if (!faces_closed_in(mesh, solid, map)) return false;
    for (std::uint32_t f : faces) {
        if (!contains(solid, f)) return false;
    }
    // The test for t > 0 is needed because a missing far side gives 0, which any push would
    // satisfy. The slack of 0.001 forgives rounding: with t = 2, a distance of -1.9995 passes and
    // -1.99 does not.
    const float t = thickness_over_faces(mesh, solid, n, c);
    return t > 0.0f && -distance >= t - 0.001f;
}

}  // namespace

std::int32_t locate_host_face(Mesh& mesh, std::uint32_t shape, EdgeFaceMap& map,
                              std::uint64_t component_limit) {
    std::vector<Vec3> sp;
    Vec3 n;
    if (!usable_face(mesh, shape, sp, n)) return -1;
    if (!face_is_loose(mesh, shape, map)) return -1;
    Vec3 c{};
    for (const Vec3& p : sp) c = c + p;
    c = c * (1.0f / float(sp.size()));

    std::int64_t winner = -1;
    float winner_area = 0.0f;
    // A box of zero size at the mean point keeps the query to faces near it; the tests below then
    // decide exactly.
    for (std::uint32_t f : mesh.faces_touching_aabb(Aabb{c, c})) {
        if (f == shape || f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        const std::vector<Vec3> p = face_positions(mesh, f);
        if (p.size() < 3) continue;
        const Vec3 m = ring_unit_normal(p);
        // The absolute value lets the shape face either way relative to its host, so a caller that
        // needs the outward direction must take the host's normal, as through_thickness does.
        if (!(std::fabs(dot(m, n)) >= 0.9999f)) continue;
        if (!(std::fabs(dot(sp[0] - p[0], m)) <= 0.001f)) continue;
        if (!point_on_face(mesh, f, c, 0.001f, 0.001f)) continue;
        const float area = ring_area(p);
        // Of stacked candidates the smallest wins: with areas 4 and 1 under the point, the face of
        // area 1 is the host. On equal areas the first one found stays.
        if (winner < 0 || area < winner_area) {
            winner = f;
            winner_area = area;
        }
    }
    if (winner < 0) return -1;
    const auto host = static_cast<std::uint32_t>(winner);

    bool truncated = false;
    const std::vector<std::uint32_t> solid =
        collect_connected_faces(mesh, host, map, component_limit, &truncated);
    // A cut-short walk cannot show that the solid is closed, and a shape reached by the walk is
    // part of the solid instead of lying on it.
    if (truncated || contains(solid, shape) || !faces_closed_in(mesh, solid, map)) return -1;

    // The shape may spread over several faces of one flat side, such as the two triangles of a
    // split quad, so each corner may lie on any solid face in the host's plane.
    std::vector<std::uint32_t> plane_faces;
    for (std::uint32_t f : solid) {
        if (f == host || faces_coplanar_same_facing(mesh, host, f)) plane_faces.push_back(f);
    }
    for (const Vec3& p : sp) {
        bool on = false;
        for (std::uint32_t f : plane_faces) {
            if (point_on_face(mesh, f, p, 0.001f, 0.001f)) {
                on = true;
                break;
            }
        }
        if (!on) return -1;
    }
    return static_cast<std::int32_t>(host);
}

std::int32_t find_host_face(Mesh& mesh, std::uint32_t shape) {
    EdgeFaceMap map(mesh, {}, kLookupThreshold);
    return locate_host_face(mesh, shape, map, 0);
}

std::int32_t find_extension_host(Mesh& mesh, std::uint32_t face) {
    std::vector<Vec3> sp;
    Vec3 n;
    if (!usable_face(mesh, face, sp, n)) return -1;
    // Closedness is judged without the shape, whose own side would otherwise add a third face to
    // the solid's edge.
    EdgeFaceMap without_shape(mesh, {face}, kLookupThreshold);
    EdgeFaceMap all(mesh, {}, kLookupThreshold);
    const Vec3 c = interior_point(sp);
    for (std::size_t i = 0; i < sp.size(); ++i) {
        const Vec3 a = sp[i], b = sp[(i + 1) % sp.size()];
        const std::vector<std::uint32_t>* on = all.faces_on(a, b);
        if (!on) continue;
        const std::vector<std::uint32_t> candidates = *on;  // later lookups may move the entry
        for (std::uint32_t r : candidates) {
            if (r == face) continue;
            const std::vector<Vec3> rp = face_positions(mesh, r);
            if (rp.size() < 3) continue;
            // No absolute value here, unlike in locate_host_face: a neighbour facing the other way
            // is no extension host.
            if (!(dot(ring_unit_normal(rp), n) >= 0.999f)) continue;
            if (!(std::fabs(dot(rp[0] - sp[0], n)) <= 0.0001f)) continue;
            // With the shape left out, a side on a closed solid still has exactly two faces, the
            // candidate and its neighbour around the edge.
            const std::vector<std::uint32_t>* side = without_shape.faces_on(a, b);
            if (!side || side->size() != 2) continue;
            const std::vector<std::uint32_t> solid =
                collect_connected_faces(mesh, r, without_shape, 0);
            if (!faces_closed_in(mesh, solid, without_shape)) continue;
            bool shape_inside = false;
            for (std::uint32_t g : solid) {
                // An interior point of the shape on one of the solid's faces means the shape lies
                // on the solid, not beside it, so this candidate is dropped.
                if (point_on_face(mesh, g, c, 0.0001f, 0.0f)) {
                    shape_inside = true;
                    break;
                }
            }
            if (!shape_inside) return static_cast<std::int32_t>(r);
        }
    }
    return -1;
}

bool is_face_pushed_through(Mesh& mesh, std::uint32_t face, float distance) {
    if (!(distance < 0.0f)) return false;
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return false;
    const std::vector<Vec3> p = face_positions(mesh, face);
    if (p.size() < 3) return false;
    {
        // A loose face has no solid to be pushed through. The block frees this map before
        // solid_pushed_through builds its own.
        EdgeFaceMap map(mesh, {}, kLookupThreshold);
        if (face_is_loose(mesh, face, map)) return false;
    }
    return solid_pushed_through(mesh, {face}, ring_unit_normal(p), interior_point(p), distance);
}

bool can_imprint_push_pull(Mesh& mesh, const std::vector<std::uint32_t>& faces, float distance) {
    if (faces.empty()) return false;
    if (faces.size() == 1) {
        if (!(std::fabs(distance) > 0.00001f)) return false;
        // A shape on a host may be pushed either way; the other two cases need a negative
        // distance.
        return find_host_face(mesh, faces[0]) >= 0 ||
               is_face_pushed_through(mesh, faces[0], distance) ||
               (distance < 0.0f && find_extension_host(mesh, faces[0]) >= 0);
    }
    if (!(distance < 0.0f)) return false;
    // Checked before patch_outline and the normal of faces[0] read the faces.
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) return false;
    }
    const std::vector<Vec3> outline = patch_outline(mesh, faces);
    if (outline.size() < 3) return false;
    const Vec3 n = ring_unit_normal(face_positions(mesh, faces[0]));
    return solid_pushed_through(mesh, faces, n, interior_point(outline), distance);
}

float through_thickness(Mesh& mesh, std::uint32_t face) {
    std::vector<Vec3> p;
    Vec3 n;
    if (!usable_face(mesh, face, p, n)) return 0.0f;
    const Vec3 c = interior_point(p);
    // Two rays, since a drawn shape may face into or out of the solid. When neither finds a
    // thickness, the answer is 0 without any walk.
    if (!(ray_thickness(mesh, n, c) > 0.0f) && !(ray_thickness(mesh, n * -1.0f, c) > 0.0f)) {
        return 0.0f;
    }
    EdgeFaceMap map(mesh, {}, std::numeric_limits<std::uint64_t>::max());
    const std::int32_t host = locate_host_face(mesh, face, map, kThicknessWalkLimit);
    const std::uint32_t start = host >= 0 ? static_cast<std::uint32_t>(host) : face;
    // A loose face without a host has no solid. This also covers a host whose solid exceeded the
    // walk limit, as locate_host_face gives -1 for it.
    if (host < 0 && face_is_loose(mesh, face, map)) return 0.0f;
    bool truncated = false;
    const std::vector<std::uint32_t> solid =
        collect_connected_faces(mesh, start, map, kThicknessWalkLimit, &truncated);
    if (truncated) return 0.0f;
    // locate_host_face has already found this solid closed. Its face's normal is used because the
    // shape's may point the opposite way; the face's own solid below still needs the closed test.
    if (host >= 0) {
        return thickness_over_faces(mesh, solid, ring_unit_normal(face_positions(mesh, start)), c);
    }
    if (!faces_closed_in(mesh, solid, map)) return 0.0f;
    return thickness_over_faces(mesh, solid, n, c);
}

}  // namespace zelkor
