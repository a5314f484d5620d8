// One sweep of the split-edge repairs over a fresh (or given) topology index: neighbours from
// the pairs of faces and edge records together, the valid faces round each vertex, and a mark
// per face rebuilt in the sweep so no face is worked on from stale index data.
#include "generators/split_vertex_sweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Removes vertices that merely split a straight edge, and rebuilds the faces round them without
// that vertex. The sweep works from a topology index taken once at the start and not updated, so
// it marks the faces it has rebuilt and leaves their other vertices alone. For a candidate, the
// checks all come before the first change to the mesh; then faces and edge records are erased, the
// faces added again and their attributes put back. An edge split at two points on one face
// therefore loses one point per call, and a further call needs a fresh index.
constexpr float kStraightSine = 1e-4f;
// An absolute distance in model units, whereas kStraightSine bounds an angle whatever the lengths.
constexpr float kLineDistance = 1e-4f;

float vlen(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
float vdot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 vcross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// L lies on the straight path e - L - d, going on past L, within the tolerances.
bool straight_through(Vec3 e, Vec3 l, Vec3 d) {
    const Vec3 a = l - e;
    const Vec3 b = d - l;
    // A positive dot product rules out a path that folds back at L, a half of zero length and NaN.
    if (!(vdot(a, b) > 0.0f)) return false;
    // The cross product's length is |a| |b| times the sine of the turn, so the turn may be at most
    // about 0.0057 degrees.
    if (!(vlen(vcross(a, b)) <= vlen(a) * kStraightSine * vlen(b))) return false;
    const Vec3 c = d - e;
    const float cc = vdot(c, c);
    if (!(cc >= 1e-12f)) return false;
    const float t = vdot(a, c) / cc;
    const Vec3 foot = e + c * t;
    // Needed beside the angle for long halves: two halves of 10 turning by a sine of 0.00008 pass
    // the angle test, yet L lies about 0.0004 off the line and is refused.
    return vlen(l - foot) <= kLineDistance;
}

// What a rebuilt face keeps of the face it replaces.
struct NotedFace {
    std::vector<std::uint32_t> ring;  // without the retired vertex
    std::int32_t material = 0;
    std::int32_t layer = 0;
    std::uint8_t visible = 1;
    FaceExtras extras;
};

// Soft: some record of the pair is soft; visible: every record is (none: neither).
struct PairFlags {
    bool soft = false;
    bool visible = false;
    bool operator==(const PairFlags&) const = default;
};

}  // namespace

// Returns the number of vertices retired. A given index must describe the mesh as it is now, since
// its ids are used directly to read and erase faces and edges.
std::uint64_t retire_split_vertices(Mesh& mesh, const SplitVertexRules& rules,
                                    const MeshTopologyIndex* given) {
    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    const std::uint64_t vertex_count = mesh.vertices().size();
    // Neighbours from the pairs of faces and edge records together: the count and the first
    // two (a vertex of interest has exactly two).
    std::vector<std::uint32_t> neighbour_count(vertex_count, 0);
    std::vector<std::array<std::uint32_t, 2>> neighbours(vertex_count, {kNoId, kNoId});
    auto add_neighbour = [&](std::uint32_t v, std::uint32_t w) {
        if (v >= vertex_count) return;
        // The count runs on past the two stored entries, so a vertex with three neighbours shows 3
        // and is not mistaken for one with two.
        const std::uint32_t k = neighbour_count[v]++;
        if (k < 2) neighbours[v][k] = w;
    };
    auto add_pair = [&](VertexPair p) {
        add_neighbour(p.first, p.second);
        add_neighbour(p.second, p.first);
    };
    for (const auto& entry : index.pair_faces) add_pair(entry.first);
    for (const auto& entry : index.pair_edges) {
        // A pair with both faces and edge records was added above; adding it again would count its
        // neighbour twice.
        if (index.pair_faces.find(entry.first) == index.pair_faces.end()) add_pair(entry.first);
    }
    // The positions of the valid faces round each vertex (ascending), as offsets into one list.
    std::vector<std::uint64_t> face_start(vertex_count + 1, 0);
    // Counts go one slot ahead, so after the running sum the faces of v lie in around from
    // face_start[v] up to face_start[v + 1].
    for (const auto& ring : index.rings) {
        for (const std::uint32_t v : ring) ++face_start[v + 1];
    }
    for (std::uint64_t v = 0; v < vertex_count; ++v) face_start[v + 1] += face_start[v];
    std::vector<std::uint64_t> around(face_start[vertex_count]);
    {
        std::vector<std::uint64_t> fill(face_start.begin(), face_start.end() - 1);
        for (std::uint64_t p = 0; p < index.rings.size(); ++p) {
            for (const std::uint32_t v : index.rings[p]) around[fill[v]++] = p;
        }
    }
    // Indexed by position in the index, not by face id; index.faces turns a position into the id.
    std::vector<std::uint8_t> touched(index.faces.size(), 0);
    const auto& verts = mesh.vertices();
    const auto records_of = [&](VertexPair p) -> const std::vector<std::uint32_t>* {
        const auto it = index.pair_edges.find(p);
        return it == index.pair_edges.end() ? nullptr : &it->second;
    };
    auto seam_on = [&](VertexPair p) {
        const auto* records = records_of(p);
        if (!records) return false;
        for (const std::uint32_t e : *records) {
            if (mesh.edges()[e].seam) return true;
        }
        return false;
    };
    auto flags_of = [&](VertexPair p) {
        PairFlags flags;
        const auto* records = records_of(p);
        if (!records || records->empty()) return flags;
        flags.visible = true;
        for (const std::uint32_t e : *records) {
            if (mesh.edges()[e].soft) flags.soft = true;
            if (!mesh.edges()[e].visible) flags.visible = false;
        }
        return flags;
    };

    std::uint64_t removed = 0;
    std::vector<NotedFace> noted;
    std::vector<std::uint32_t> joined;
    for (std::uint64_t vl = 0; vl < vertex_count; ++vl) {
        if (neighbour_count[vl] != 2) continue;
        const auto l = static_cast<std::uint32_t>(vl);
        const std::uint32_t e = neighbours[l][0];
        const std::uint32_t d = neighbours[l][1];
        if (e == d || e >= vertex_count || d >= vertex_count) continue;
        const VertexPair le = VertexPair::of(l, e);
        const VertexPair ld = VertexPair::of(l, d);
        if (!rules.in_scope(le) || !rules.in_scope(ld)) continue;
        if (!straight_through(verts[e].position(), verts[l].position(), verts[d].position()))
            continue;
        if (seam_on(le) || seam_on(ld)) continue;
        const PairFlags flags = flags_of(le);
        // Halves that differ in softness or visibility have no common state to hand to the joined
        // edge.
        if (rules.flags_agree && !(flags == flags_of(ld))) continue;
        const std::uint64_t first = face_start[l], last = face_start[l + 1];
        if (rules.need_face && first == last) continue;
        // A face rebuilt earlier in this sweep no longer matches its indexed ring, and a triangle
        // would be left with two corners, so either one refuses the vertex. A quad keeps three and
        // passes.
        bool ok = true;
        for (std::uint64_t i = first; i < last && ok; ++i) {
            const std::uint64_t p = around[i];
            if (touched[p]) ok = false;
            const auto& ring = index.rings[p];
            const auto keep =
                static_cast<std::size_t>(ring.size() - std::count(ring.begin(), ring.end(), l));
            if (keep < 3) ok = false;
        }
        if (!ok) continue;

        noted.clear();
        for (std::uint64_t i = first; i < last; ++i) {
            const std::uint64_t p = around[i];
            // The attributes are copied now because the face is erased before its replacement
            // exists. Dropping l from the ring keeps the order of the rest, and with it the
            // winding.
            const Face& face = mesh.faces()[index.faces[p]];
            NotedFace n;
            for (const std::uint32_t v : index.rings[p]) {
                if (v != l) n.ring.push_back(v);
            }
            n.material = face.material;
            n.layer = face.layer;
            n.visible = face.visible;
            n.extras = face.extras;
            noted.push_back(std::move(n));
            touched[p] = 1;
        }
        for (std::uint64_t i = first; i < last; ++i) mesh.erase_face(index.faces[around[i]]);
        for (const VertexPair p : {le, ld}) {
            const auto* records = records_of(p);
            if (!records) continue;
            for (const std::uint32_t edge : *records) mesh.erase_edge(edge);
        }
        mesh.touch(kDirtyVertices);
        // The vertex is marked dead in place, so the ids held by the index and the other faces do
        // not shift.
        mesh.vertices().write(l).alive = 0;
        joined.clear();
        for (const NotedFace& n : noted) {
            const std::optional<std::uint32_t> made = mesh.add_ngon(n.ring);
            if (!made) continue;
            mesh.set_face_material(*made, n.material);
            mesh.set_face_layer(*made, n.layer);
            mesh.touch(kDirtyFaces);
            mesh.faces().write(*made).visible = n.visible;
            mesh.set_face_extras(*made, n.extras);
            for (const std::uint32_t h : mesh.face_half_edges(*made)) {
                const std::uint32_t edge = mesh.half_edges()[h].edge;
                if (edge != kNoId) joined.push_back(edge);
            }
        }
        // The joined edge between e and d takes the halves' soft or hidden state.
        if (rules.flags_agree && (flags.soft || !flags.visible)) {
            if (const auto* records = records_of(VertexPair::of(e, d))) {
                joined.insert(joined.end(), records->begin(), records->end());
            }
            // The faces on both sides of the joined edge list the same edge, hence the removal of
            // repeats.
            std::sort(joined.begin(), joined.end());
            joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
            for (const std::uint32_t edge : joined) {
                std::uint32_t x = 0, y = 0;
                // The list holds the whole outline of the rebuilt faces; edges that do not run
                // between e and d keep their own state.
                if (!mesh.edge_endpoints(edge, x, y) ||
                    VertexPair::of(x, y) != VertexPair::of(e, d))
                    continue;
                mesh.set_edge_soft(edge, flags.soft ? 1 : 0);
                mesh.set_edge_visible(edge, flags.visible ? 1 : 0);
            }
        }
        // Called after the rebuild, so the callback sees the mesh with the vertex already gone
        // from its faces.
        if (rules.on_retired) rules.on_retired(l);
        ++removed;
    }
    return removed;
}

}  // namespace zelkor
