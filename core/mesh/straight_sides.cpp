/*
 * Works from a table of each vertex's alive edges, rebuilt by scanning the edge array, and one
 * geometric test shared by the listing and the removal. Removal runs in passes: it picks points
 * that do not disturb one another, refuses those whose loss would spoil a face or double an edge,
 * rewrites the rings through face records, then puts the flags on the joined edges and retires the
 * points. Tables of edges hold only until the faces are replaced, so each pass builds them again
 * before and after that step.
 */
#include "core/mesh/straight_sides.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Per vertex: its alive edges (the first two kept) and how many there are.
struct VertexSides {
    std::array<std::uint32_t, 2> edges{kNoId, kNoId};
    std::uint32_t count = 0;
};

bool face_alive(const Mesh& mesh, std::uint32_t face) {
    return face < mesh.faces().size() && mesh.faces()[face].alive;
}

// Whether a face runs along the edge.
bool edge_has_face(const Mesh& mesh, std::uint32_t edge) {
    // One live face on either half-edge is enough, so a side on an open border passes too.
    const std::uint32_t h = mesh.edges()[edge].half_edge;
    if (h >= mesh.half_edges().size()) return false;
    const HalfEdge& he = mesh.half_edges()[h];
    if (face_alive(mesh, he.face)) return true;
    return he.twin < mesh.half_edges().size() && face_alive(mesh, mesh.half_edges()[he.twin].face);
}

std::vector<VertexSides> vertex_sides(const Mesh& mesh) {
    std::vector<VertexSides> sides(mesh.vertices().size());
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        if (!mesh.edges()[e].alive) continue;
        std::uint32_t a = kNoId, b = kNoId;
        if (!mesh.edge_endpoints(e, a, b) || a >= sides.size() || b >= sides.size()) continue;
        for (const std::uint32_t v : {a, b}) {
            // A third edge raises the count but overwrites nothing, so both slots are filled
            // exactly when the count is at least 2.
            if (sides[v].count < 2) sides[v].edges[sides[v].count] = e;
            ++sides[v].count;
        }
    }
    return sides;
}

// The other end of EDGE from V; kNoId when V is not one of its ends.
std::uint32_t other_end(const Mesh& mesh, std::uint32_t edge, std::uint32_t v) {
    std::uint32_t a = kNoId, b = kNoId;
    if (!mesh.edge_endpoints(edge, a, b)) return kNoId;
    return a == v ? b : b == v ? a : kNoId;
}

// V lies strictly between A and B, within TOLERANCE of the line through them.
bool between_on_line(Vec3 p, Vec3 a, Vec3 b, float tolerance) {
    const Vec3 ab = b - a;
    const float l2 = length_squared(ab);
    // Written as a negated comparison so that a NaN length fails as well; it also keeps the
    // division below away from zero.
    if (!(l2 > tolerance * tolerance)) return false;
    // Position along AB as a fraction: with A at x = 0, B at x = 4 and P at x = 1, it is 4 / 16 =
    // 0.25.
    const float t = dot(p - a, ab) / l2;
    if (!(t > 0.0f && t < 1.0f)) return false;
    return length(p - (a + ab * t)) <= tolerance;
}

bool is_straight_side_point(const Mesh& mesh, const std::vector<VertexSides>& sides,
                            std::uint32_t v, float tolerance) {
    // The count test must come first: with fewer than two edges a slot still holds kNoId, which
    // edge_has_face would use as an index.
    if (!mesh.vertices()[v].alive || sides[v].count != 2) return false;
    const std::uint32_t e0 = sides[v].edges[0], e1 = sides[v].edges[1];
    if (!edge_has_face(mesh, e0) || !edge_has_face(mesh, e1)) return false;
    const std::uint32_t a = other_end(mesh, e0, v), b = other_end(mesh, e1, v);
    // Equal ends mean two edges to the same neighbour, or one edge from V to itself filed twice;
    // neither gives a line to test.
    if (a == kNoId || b == kNoId || a == b) return false;
    return between_on_line(mesh.vertices()[v].position(), mesh.vertices()[a].position(),
                           mesh.vertices()[b].position(), tolerance);
}

bool same_flags(const Edge& x, const Edge& y) {
    return x.soft == y.soft && x.seam == y.seam && x.visible == y.visible;
}

// The alive edges by their end pair (smaller id first), sorted.
using EndPairs = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// The same key for both directions: (7, 3) and (3, 7) both give 3 in the high half and 7 in the
// low half.
std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

EndPairs end_pairs(const Mesh& mesh) {
    EndPairs pairs;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t a = kNoId, b = kNoId;
        if (mesh.edges()[e].alive && mesh.edge_endpoints(e, a, b)) pairs.emplace_back(pair_key(a, b), e);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::uint32_t edge_joining(const EndPairs& pairs, std::uint32_t a, std::uint32_t b) {
    const std::uint64_t key = pair_key(a, b);
    // Searching with edge id 0 lands on the first entry of the key, so of several edges on one
    // pair the lowest id is returned.
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), std::pair{key, std::uint32_t(0)});
    return it != pairs.end() && it->first == key ? it->second : kNoId;
}

}  // namespace

// Flags, ring sizes and already joined neighbours are not looked at here, so the list can hold
// points that drop_points_on_straight_sides leaves in place.
std::vector<std::uint32_t> points_on_straight_sides(const Mesh& mesh, float tolerance) {
    const std::vector<VertexSides> sides = vertex_sides(mesh);
    std::vector<std::uint32_t> out;
    for (std::uint32_t v = 0; v < sides.size(); ++v)
        if (is_straight_side_point(mesh, sides, v, tolerance)) out.push_back(v);
    return out;
}

std::uint64_t drop_points_on_straight_sides(Mesh& mesh,
                                            const std::function<bool(std::uint32_t)>& keep,
                                            float tolerance) {
    std::uint64_t dropped = 0;
    // A chain of such points along one side goes one point in two per pass (a point's
    // neighbours are judged again once it is gone); a side rarely holds more than a few.
    for (int pass = 0; pass < 32; ++pass) {
        const std::vector<VertexSides> sides = vertex_sides(mesh);
        std::vector<std::uint8_t> blocked(sides.size(), 0);
        struct Drop {
            std::uint32_t v, a, b;
            // A copy, because the flags are read again after the faces, and with them the edges,
            // have been replaced.
            Edge flags;
        };
        std::vector<Drop> drops;
        for (std::uint32_t v = 0; v < sides.size(); ++v) {
            if (blocked[v] || !is_straight_side_point(mesh, sides, v, tolerance)) continue;
            // Asked only about points that passed the geometric test, and possibly again for the
            // same point in a later pass.
            if (keep && keep(v)) continue;
            const Edge& e0 = mesh.edges()[sides[v].edges[0]];
            const Edge& e1 = mesh.edges()[sides[v].edges[1]];
            if (!same_flags(e0, e1)) continue;
            const std::uint32_t a = other_end(mesh, sides[v].edges[0], v);
            const std::uint32_t b = other_end(mesh, sides[v].edges[1], v);
            // Both neighbours must stay put for this pass, as the new edge will join them. With
            // corners 0 and 5 and points 1 to 4 between them, 1 is taken and blocks 0 and 2, 3 is
            // passed over because 2 is blocked, and 4 is taken.
            if (blocked[a] || blocked[b]) continue;
            drops.push_back({v, a, b, e0});
            blocked[v] = blocked[a] = blocked[b] = 1;
        }
        if (drops.empty()) break;

        std::vector<std::uint8_t> dropping(sides.size(), 0);
        for (const Drop& d : drops) dropping[d.v] = 1;
        // The faces round the points, with their rings less the points.
        std::vector<std::uint32_t> faces;
        std::vector<FaceRecord> records;
        std::vector<std::uint8_t> refused(sides.size(), 0);
        std::vector<std::uint32_t> ring;
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            if (!mesh.faces()[f].alive) continue;
            mesh.face_vertices_into(f, ring);
            bool touched = false;
            std::size_t left = 0;
            for (const std::uint32_t v : ring) {
                touched = touched || (v < dropping.size() && dropping[v]);
                // Counts the corners left if every picked point went. Later refusals can only
                // leave more, so a face that passes here keeps at least three.
                left += !(v < dropping.size() && dropping[v]);
            }
            if (!touched) continue;
            // A point has to leave all its faces together, so one face that is too small refuses
            // it everywhere: a triangle with a picked corner would be left with 2.
            if (left < 3) {
                for (const std::uint32_t v : ring)
                    if (v < dropping.size() && dropping[v]) refused[v] = 1;
            }
            faces.push_back(f);
        }
        // Neighbours already joined by an edge would get a second edge.
        const EndPairs before = end_pairs(mesh);
        for (const Drop& d : drops)
            if (edge_joining(before, d.a, d.b) != kNoId) refused[d.v] = 1;
        std::erase_if(drops, [&](const Drop& d) { return refused[d.v] != 0; });
        // The mesh is still unchanged here, so another pass would pick and refuse the same points
        // again.
        if (drops.empty()) break;
        // Marked afresh from the surviving drops; otherwise refused points would be cut out of the
        // rings below.
        std::fill(dropping.begin(), dropping.end(), 0);
        for (const Drop& d : drops) dropping[d.v] = 1;
        std::vector<std::uint32_t> kept_faces;
        for (const std::uint32_t f : faces) {
            FaceRecord record;
            if (!face_record(mesh, f, record)) continue;
            const auto gone = [&](std::uint32_t v) { return v < dropping.size() && dropping[v]; };
            // A face collected earlier may have had all its points refused; it is then left
            // untouched.
            if (std::none_of(record.ring.begin(), record.ring.end(), gone)) continue;
            std::erase_if(record.ring, gone);
            record.edges.clear();
            // Corner UVs are filed by vertex, so those of a removed point must go along with its
            // place in the ring.
            std::erase_if(record.uvs, [&](const CornerUvRecord& uv) { return gone(uv.vertex); });
            // The two lists stay parallel: the record at an index belongs to the face id at the
            // same index.
            kept_faces.push_back(f);
            records.push_back(std::move(record));
        }
        replace_faces_in_place(mesh, kept_faces, records);
        const std::vector<VertexSides> after = vertex_sides(mesh);
        const EndPairs joined = end_pairs(mesh);
        for (const Drop& d : drops) {
            const std::uint32_t e = edge_joining(joined, d.a, d.b);
            if (e != kNoId) {
                // Only a set soft or seam flag and a cleared visible flag are written. Either old
                // side could supply them, since same_flags required both to agree.
                if (d.flags.soft) mesh.set_edge_soft(e, d.flags.soft);
                if (d.flags.seam) mesh.set_edge_seam(e, d.flags.seam);
                if (!d.flags.visible) mesh.set_edge_visible(e, 0);
            }
            // The point is retired only once no alive edge uses it. If a face was skipped because
            // its record could not be made, its edges still hold the point, which then stays alive
            // and uncounted.
            if (after[d.v].count == 0 && mesh.vertices()[d.v].alive) {
                mesh.touch(kDirtyVertices);
                clear_vertex_alive(mesh.vertices().write(d.v));
                ++dropped;
            }
        }
    }
    return dropped;
}

}  // namespace zelkor
