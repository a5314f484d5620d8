// Face offset: the destructive offset of one face into side quads and a cap, the offset outline
// of one face or of its whole flat surface, and the outer boundary loop of a face set. Linear in
// the ring (or the face set's ring lengths); an outward offset also reads every face once.
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "core/geometry/plan_predicates.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {
constexpr float kOffsetMinCos = 1e-6f;
// How far a point may stand off a plane and still lie in it, and the dead band of the
// overlap test in that plane.
constexpr float kInPlane = 1e-4f;

// Whether the ring between the face's outline POINTS and the grown outline MOVED (outside it)
// lies on faces of the mesh: the face borders others (the ring would stand off a solid as a
// sheet of no thickness, or lie over a coplanar neighbour), or one of its quads overlaps
// another face lying in the face's plane. One pass over the faces.
bool grown_ring_on_faces(Mesh& mesh, std::uint32_t face, const std::vector<Vec3>& points,
                         const std::vector<Vec3>& moved) {
    if (mesh.face_has_edge_neighbour(face)) return true;
    const Vec3 n = mesh.faces()[face].normal;
    const PlaneFrame frame = PlaneFrame::from_plane(points.front(), n);
    std::vector<std::vector<Vec2>> quads;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t j = (i + 1) % points.size();
        quads.push_back({frame.to_local(points[i]), frame.to_local(points[j]),
                         frame.to_local(moved[j]), frame.to_local(moved[i])});
    }
    std::vector<std::uint32_t> ring;
    std::vector<Vec2> flat;
    const std::uint64_t nv = mesh.vertices().size();
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (f == face || !mesh.faces()[f].alive ||
            !(std::fabs(dot(mesh.faces()[f].normal, n)) > 0.999f))
            continue;
        mesh.face_vertices_into(f, ring);
        flat.clear();
        bool in_plane = ring.size() >= 3;
        for (std::size_t k = 0; k < ring.size() && in_plane; ++k) {
            in_plane = ring[k] < nv;
            if (!in_plane) break;
            const Vec3 p = mesh.vertices()[ring[k]].position();
            in_plane = std::fabs(frame.signed_distance(p)) <= kInPlane;
            flat.push_back(frame.to_local(p));
        }
        if (!in_plane) continue;
        for (const std::vector<Vec2>& quad : quads)
            if (rings_overlap_2d(quad, flat, kInPlane)) return true;
    }
    return false;
}
}  // namespace

bool Mesh::offset_grows_onto_faces(std::uint32_t face, float distance) {
    if (!(distance < 0.0f)) return false;
    std::vector<Vec3> moved;
    if (!offset_face_outline(face, distance, moved)) return false;
    std::vector<Vec3> points;
    for (const std::uint32_t v : face_vertices(face)) points.push_back(vertices_[v].position());
    return grown_ring_on_faces(*this, face, points, moved);
}

std::optional<std::uint32_t> Mesh::offset_face(std::uint32_t face, float distance) {
    // A distance that is not a number would add vertices that are not numbers.
    if (!face_alive(face) || !std::isfinite(distance)) return std::nullopt;
    update_face_normal(face);
    const std::vector<std::uint32_t> ring = face_vertices(face);
    const std::size_t n = ring.size();
    if (n < 3) return std::nullopt;
    std::vector<Vec3> points;
    points.reserve(n);
    for (const std::uint32_t v : ring) {
        if (v >= vertices_.size()) return std::nullopt;
        points.push_back(vertices_[v].position());
    }
    std::vector<Vec3> moved;
    if (!bisector_offset_ring(points, faces_[face].normal, distance, kOffsetMinCos, moved)) {
        return std::nullopt;
    }
    // Outward, the ring lies outside the face: it must not land on other faces (a cap on the
    // grown outline would lie on the ring itself, so the cap takes the face's own outline).
    const bool outward = distance < 0.0f;
    if (outward && grown_ring_on_faces(*this, face, points, moved)) return std::nullopt;
    std::vector<std::uint32_t> fresh(n);
    for (std::size_t i = 0; i < n; ++i) fresh[i] = add_vertex(moved[i]);
    const Face source = faces_[face];

    // Each quad runs along the outer of its two sides, so it faces the way the face did.
    std::vector<std::uint32_t> added;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const auto q = outward ? add_quad(fresh[i], fresh[j], ring[j], ring[i])
                               : add_quad(ring[i], ring[j], fresh[j], fresh[i]);
        if (q) added.push_back(*q);
    }
    // The connectors (ring[j], fresh[j]) are soft seams, so the side ring reads as one surface.
    std::vector<std::uint64_t> connectors(n);
    for (std::size_t j = 0; j < n; ++j) connectors[j] = edge_key(ring[j], fresh[j]);
    std::sort(connectors.begin(), connectors.end());
    for (const std::uint32_t q : added) {
        for (const std::uint32_t h : face_half_edges(q)) {
            const HalfEdge& he = half_edges_[h];
            const std::uint64_t key = edge_key(he.vertex, half_edges_[he.next].vertex);
            if (!std::binary_search(connectors.begin(), connectors.end(), key)) continue;
            Edge& e = edges_.write(he.edge);
            e.soft = 1;
            e.seam = 1;
        }
    }
    erase_face(face);
    const std::vector<std::uint32_t>& inner = outward ? ring : fresh;
    const std::optional<std::uint32_t> cap =
        n == 4 ? add_quad(inner[0], inner[1], inner[2], inner[3]) : add_ngon(inner);
    if (!cap) return std::nullopt;
    added.push_back(*cap);
    for (const std::uint32_t f : added) {
        Face& rec = faces_.write(f);
        rec.material = source.material;
        rec.layer = source.layer;
        rec.visible = source.visible;
        rec.extras = source.extras;
    }
    grow_layer_bits(source.layer);
    touch(kDirtyAll);
    return cap;
}

bool Mesh::offset_face_outline(std::uint32_t face, float distance, std::vector<Vec3>& out) {
    if (!face_alive(face) || !std::isfinite(distance)) return false;
    update_face_normal(face);
    const std::vector<std::uint32_t> ring = face_vertices(face);
    if (ring.size() < 3) return false;
    std::vector<Vec3> points;
    for (const std::uint32_t v : ring) {
        if (v >= vertices_.size()) return false;
        points.push_back(vertices_[v].position());
    }
    return bisector_offset_ring(points, faces_[face].normal, distance, kOffsetMinCos, out);
}

bool Mesh::offset_surface_outline(std::uint32_t face, float distance, std::vector<Vec3>& out) {
    out.clear();
    if (!face_alive(face) || !std::isfinite(distance)) return false;
    const std::vector<std::uint32_t> surface = flat_surface_faces(face);
    if (surface.size() < 2) return offset_face_outline(face, distance, out);
    const std::vector<Vec3> loop = outer_boundary_of_faces(surface);
    if (loop.size() < 3) return false;
    const PlaneFrame frame = PlaneFrame::from_ring(loop);
    if (!(length_squared(frame.normal) > 0.5f)) return false;
    std::vector<Vec2> flat;
    flat.reserve(loop.size());
    for (const Vec3& p : loop) flat.push_back(frame.to_local(p));
    const RingOffsetResult offset = offset_ring(flat, -distance, 8.0f);
    if (!offset.ok || offset.ring.size() < 3) return false;
    for (const Vec2& q : offset.ring) out.push_back(frame.to_world(q));
    return true;
}

std::vector<Vec3> Mesh::outer_boundary_of_faces(const std::vector<std::uint32_t>& faces) const {
    struct Directed {
        std::uint32_t a, b;
    };
    std::vector<Directed> directed;
    std::unordered_map<std::uint64_t, std::uint32_t> counts;
    std::vector<std::uint32_t> ring;
    for (const std::uint32_t f : faces) {
        if (!face_alive(f)) continue;
        face_vertices_into(f, ring);
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = ring[i];
            const std::uint32_t b = ring[(i + 1) % n];
            if (a == b) continue;
            directed.push_back({a, b});
            ++counts[edge_key(a, b)];
        }
    }
    // Successor lists keyed by vertex in ascending id, successors in recorded order, so the
    // loop chosen among equals is the same on every build and run.
    std::map<std::uint32_t, std::vector<std::uint32_t>> successors;
    for (const Directed& d : directed) {
        if (counts[edge_key(d.a, d.b)] == 1) successors[d.a].push_back(d.b);
    }
    std::map<std::uint32_t, std::size_t> cursor;
    const std::uint64_t limit = directed.size();
    const std::uint64_t nv = vertices_.size();
    std::vector<std::uint32_t> best;
    float best_score = 0.0f;
    for (const auto& [s, list] : successors) {
        while (cursor[s] < successors[s].size()) {
            std::vector<std::uint32_t> loop{s};
            std::uint32_t current = s;
            bool closed = false;
            for (std::uint64_t steps = 0; steps < limit; ++steps) {
                std::vector<std::uint32_t>& next_list = successors[current];
                std::size_t& at = cursor[current];
                if (at >= next_list.size()) break;
                const std::uint32_t w = next_list[at++];
                if (w == s) {
                    closed = true;
                    break;
                }
                const auto found = successors.find(w);
                if (found == successors.end() || cursor[w] >= found->second.size()) break;
                loop.push_back(w);
                current = w;
            }
            if (!closed || loop.size() < 3) continue;
            Vec3 sum{0, 0, 0};
            bool readable = true;
            for (std::size_t i = 0; i < loop.size() && readable; ++i) {
                const std::uint32_t p = loop[i];
                const std::uint32_t q = loop[(i + 1) % loop.size()];
                readable = p < nv && q < nv;
                if (readable) sum = sum + cross(vertices_[p].position(), vertices_[q].position());
            }
            if (!readable) continue;
            const float score = length(sum);
            if (score > best_score) {
                best_score = score;
                best = loop;
            }
        }
    }
    std::vector<Vec3> out;
    out.reserve(best.size());
    for (const std::uint32_t v : best) out.push_back(vertices_[v].position());
    return out;
}

}  // namespace zelkor
