// Face offset: the destructive offset of one face into side quads and a cap, the offset outline
// of one face or of its whole flat surface, and the outer boundary loop of a face set. Linear in
// the ring (or the face set's ring lengths).
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {
constexpr float kOffsetMinCos = 1e-6f;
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
    std::vector<std::uint32_t> fresh(n);
    for (std::size_t i = 0; i < n; ++i) fresh[i] = add_vertex(moved[i]);
    const Face source = faces_[face];

    std::vector<std::uint32_t> added;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        if (const auto q = add_quad(ring[i], ring[j], fresh[j], fresh[i])) added.push_back(*q);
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
    const std::optional<std::uint32_t> cap =
        n == 4 ? add_quad(fresh[0], fresh[1], fresh[2], fresh[3]) : add_ngon(fresh);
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
