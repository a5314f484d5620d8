// Push-pull: extrudes one face along its unit normal into an island of side quads and a top
// face, softening the vertical seams of smooth profiles. Linear in the ring length, plus the
// mesh's neighbour query for the base face.
#include "core/edit/push_pull.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The edge ids around a face in ring order (empty for a dead face or a broken ring).
std::vector<std::uint32_t> face_edge_ids(const Mesh& mesh, std::uint32_t face) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t h : mesh.face_half_edges(face)) out.push_back(mesh.half_edges()[h].edge);
    return out;
}

// Links the faces appended from FIRST_FACE on, through their corners, as twins to the faces
// around them.
void relink_appended(Mesh& mesh, std::uint64_t first_face) {
    std::vector<std::uint32_t> corners;
    const std::uint64_t end = mesh.faces().size();
    for (std::uint64_t f = first_face; f < end; ++f) {
        for (std::uint32_t v : mesh.face_vertices(static_cast<std::uint32_t>(f))) {
            corners.push_back(v);
        }
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    mesh.relink_edges_near_vertices(corners);
}

bool alive_face(const Mesh& mesh, std::uint32_t face) {
    return face < mesh.faces().size() && mesh.faces()[face].alive;
}

std::string number_text(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// How far a side wall may lean from square to the face and still count as one.
constexpr float kSquareWall = 1e-3f;

enum class PrismPush : std::uint8_t { kNotPrism, kMoved, kThrough };

// A push of FACE by DEPTH_MOVED (> 0) into the solid, when the face caps a prism: the face
// moves down its side walls. Refused (nothing moved) when the walls are no deeper than the
// push.
PrismPush push_prism_cap(Mesh& mesh, std::uint32_t face, float depth_moved, std::string* refusal) {
    mesh.update_face_normal(face);
    const Vec3 normal = mesh.faces()[face].normal;
    const std::optional<float> depth = mesh.prism_cap_depth(face, kSquareWall);
    if (!depth) return PrismPush::kNotPrism;
    if (depth_moved >= *depth - kMinPushPullDistance) {
        if (refusal != nullptr) {
            *refusal = "a push of " + number_text(depth_moved) +
                       " would go through the solid, which is " + number_text(*depth) +
                       " deep behind face " + std::to_string(face);
        }
        return PrismPush::kThrough;
    }
    mesh.translate_faces({face}, normal * -depth_moved);
    return PrismPush::kMoved;
}

}  // namespace

bool push_slides_prism_cap(Mesh& mesh, std::uint32_t face, float distance) {
    return distance < 0.0f && std::isfinite(distance) && alive_face(mesh, face) &&
           mesh.face_has_edge_neighbour(face) && mesh.prism_cap_depth(face, kSquareWall).has_value();
}

std::optional<std::uint32_t> push_pull_joined(Mesh& mesh, std::uint32_t face, float distance,
                                              bool keep_base, std::string* refusal) {
    const bool erase_base = !keep_base && alive_face(mesh, face) && mesh.face_has_edge_neighbour(face);
    if (erase_base && distance < 0.0f && std::isfinite(distance)) {
        const PrismPush pushed = push_prism_cap(mesh, face, -distance, refusal);
        if (pushed == PrismPush::kMoved) return face;
        if (pushed == PrismPush::kThrough) return std::nullopt;
    }
    const std::uint64_t first = mesh.faces().size();
    const std::optional<std::uint32_t> top = mesh.push_pull(face, distance);
    if (!top) return top;
    if (erase_base) mesh.erase_face(face);
    relink_appended(mesh, first);
    return top;
}

std::optional<std::uint32_t> extrude_face_joined(Mesh& mesh, std::uint32_t face, Vec3 vector,
                                                 std::string* refusal) {
    if (!alive_face(mesh, face)) return std::nullopt;
    const bool joined = mesh.face_has_edge_neighbour(face);
    if (joined) {
        // Straight into the solid: the same shortening as a push.
        mesh.update_face_normal(face);
        const Vec3 n = mesh.faces()[face].normal;
        const float along = dot(n, vector);
        const float across = length(vector - n * along);
        if (along < 0.0f && std::isfinite(along) && across <= kSquareWall * -along) {
            const PrismPush pushed = push_prism_cap(mesh, face, -along, refusal);
            if (pushed == PrismPush::kMoved) return face;
            if (pushed == PrismPush::kThrough) return std::nullopt;
        }
    }
    const std::uint64_t first = mesh.faces().size();
    const std::optional<std::uint32_t> cap = mesh.extrude_face_along_vector(face, vector);
    if (!cap) return cap;
    // The extrusion leaves the base as it was, its sides facing out for a vector on the
    // face's side and in for one behind it, and the cap facing along the vector.
    const bool behind = dot(mesh.faces()[face].normal, vector) < 0.0f;
    const std::uint64_t end = mesh.faces().size();
    if (joined) {
        mesh.erase_face(face);
        // The pocket's floor faces the way the face did.
        if (behind) {
            for (std::uint64_t f = *cap; f < end; ++f) mesh.reverse_face(static_cast<std::uint32_t>(f));
        }
    } else if (behind) {
        // A box behind the face: the sides are turned out of it.
        for (std::uint64_t f = first; f < *cap; ++f) mesh.reverse_face(static_cast<std::uint32_t>(f));
    } else {
        mesh.reverse_face(face);
    }
    relink_appended(mesh, first);
    return cap;
}

std::uint32_t add_face_or_triangles(Mesh& mesh, const std::vector<std::uint32_t>& ring) {
    if (auto id = mesh.add_ngon(ring)) return *id;
    std::vector<Vec3> pts;
    for (std::uint32_t v : ring) {
        if (v >= mesh.vertices().size()) return kNoId;
        pts.push_back(mesh.vertices()[v].position());
    }
    std::uint32_t first = kNoId;
    for (const TriangleIndices& t : triangulate_or_fan(pts)) {
        const auto id = mesh.add_triangle(ring[t.a], ring[t.b], ring[t.c]);
        if (id && first == kNoId) first = *id;
    }
    return first;
}

bool push_pull_distance_usable(float distance) {
    return std::isfinite(distance) && std::fabs(distance) > kMinPushPullDistance;
}

namespace {

// The push of Mesh::push_pull; SEARCH_NEIGHBOURS false takes the base face as sharing no side
// with another face, which the caller knows of a face made on new corners.
std::optional<std::uint32_t> push_face(Mesh& mesh, std::uint32_t face, float distance,
                                       bool search_neighbours) {
    const auto& faces = mesh.faces();
    const auto& vertices = mesh.vertices();
    if (face >= faces.size() || !faces[face].alive) return std::nullopt;
    mesh.update_face_normal(face);
    const Vec3 normal = faces[face].normal;
    if (length_squared(normal) < 1e-12f) return std::nullopt;
    const std::vector<std::uint32_t> base = mesh.face_vertices(face);
    const std::size_t n = base.size();
    if (n < 3) return std::nullopt;
    for (std::uint32_t v : base) {
        if (v >= vertices.size()) return std::nullopt;
    }
    const bool has_neighbour = search_neighbours && mesh.face_has_edge_neighbour(face);

    std::vector<std::uint32_t> top(n);
    for (std::size_t i = 0; i < n; ++i) {
        top[i] = mesh.add_vertex(vertices[base[i]].position() + normal * distance);
    }
    const bool flipped = !has_neighbour && distance < 0.0f;

    std::vector<std::uint32_t> sides(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const auto quad = flipped ? mesh.add_quad(base[j], base[i], top[i], top[j])
                                  : mesh.add_quad(base[i], base[j], top[j], top[i]);
        sides[i] = *quad;  // fresh top vertices make every side quad buildable
    }

    // Seams of smooth profiles: corner i joins side quads i - 1 and i along base[i]-top[i]
    // (a quad is built with the normal of its ring).
    std::vector<float> dots(n), angles(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t before = sides[(i + n - 1) % n];
        dots[i] = dot(faces[before].normal, faces[sides[i]].normal);
        angles[i] = std::acos(std::clamp(dots[i], -1.0f, 1.0f)) * 57.29578f;
    }
    for (std::size_t i = 0; i < n; ++i) {
        bool soften = dots[i] >= 0.9396926f;
        if (!soften && n >= 12 && angles[i] < 40.0f) {
            const float mean = (angles[(i + n - 2) % n] + angles[(i + n - 1) % n] + angles[i] +
                                angles[(i + 1) % n] + angles[(i + 2) % n]) /
                               5.0f;
            soften = mean < 20.0f;
        }
        if (!soften) continue;
        const std::uint64_t lo = std::min(base[i], top[i]);
        const std::uint64_t hi = std::max(base[i], top[i]);
        for (std::uint32_t quad : {sides[(i + n - 1) % n], sides[i]}) {
            for (std::uint32_t e : face_edge_ids(mesh, quad)) {
                std::uint32_t a = kNoId, b = kNoId;
                if (!mesh.edge_endpoints(e, a, b)) continue;
                if (std::min(a, b) == lo && std::max(a, b) == hi) mesh.set_edge_soft(e, 1);
            }
        }
    }

    if (!has_neighbour && !flipped) mesh.reverse_face(face);

    std::vector<std::uint32_t> ring(n);
    if (!flipped) {
        ring = top;
    } else if (n == 4) {
        ring = {top[0], top[3], top[2], top[1]};
    } else {
        for (std::size_t i = 0; i < n; ++i) ring[i] = top[n - 1 - i];
    }
    if (n == 4) return mesh.add_quad(ring[0], ring[1], ring[2], ring[3]);
    const std::uint32_t top_face = add_face_or_triangles(mesh, ring);
    if (top_face == kNoId) return std::nullopt;
    return top_face;
}

}  // namespace

std::optional<std::uint32_t> Mesh::push_pull(std::uint32_t face, float distance) {
    return push_face(*this, face, distance, true);
}

std::optional<std::uint32_t> Mesh::push_pull_fresh_face(std::uint32_t face, float distance) {
    return push_face(*this, face, distance, false);
}

}  // namespace zelkor
