// Shared records of the mesh repair passes: target resolution, the topology index, the
// vertex cell grid and the ring helpers. The index and the grid are one pass over the mesh's
// faces, edges and used vertices each; the grid search looks at 27 cells and no more.
#include "generators/mesh_repair_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

bool contains_pair(const VertexPairSet& set, VertexPair pair) {
    return set.find(pair) != set.end();
}

// Returns true only when the pair was not in the set yet, so a caller can test and insert in one
// step.
bool insert_pair(VertexPairSet& set, VertexPair pair) {
    return set.insert(pair).second;
}

// A node wins over a definition id, and the plain mesh pointer is used only when neither is set.
// With a document, the node's mesh is obtained through mutable_node_mesh; without one, it is taken
// from the node directly. The result is null when a definition id is given but there is no
// document or no such definition, so check it before use.
Mesh* RepairTarget::resolve(Document* document) const {
    if (node) return document ? &document->mutable_node_mesh(node) : &node->mesh;
    if (definition_id.empty()) return mesh;
    if (!document) return nullptr;
    ComponentDefinition* definition = document->find_definition(definition_id);
    return definition ? &definition->mesh : nullptr;
}

// ---------------- topology index ----------------

MeshTopologyIndex::MeshTopologyIndex() {
    pair_faces.max_load_factor(1.0f);
    pair_edges.max_load_factor(1.0f);
    degenerate_pairs.max_load_factor(1.0f);
}

MeshTopologyIndex::~MeshTopologyIndex() = default;

namespace {

template <class Visit>
void for_each_ring_step(const std::vector<std::uint32_t>& ring, Visit&& visit) {
    // The modulo adds the closing step: the ring 4, 7, 9 visits the pairs 4-7, 7-9 and 9-4.
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) visit(VertexPair::of(ring[i], ring[(i + 1) % n]));
}

// Works on a copy, because the order of the ring carries its shape. In 3, 8, 3, 5 the repeat
// becomes adjacent once sorted to 3, 3, 5, 8. The caller passes the buffer in so that its memory
// is reused from face to face.
bool has_repeated_id(const std::vector<std::uint32_t>& ring, std::vector<std::uint32_t>& sorted) {
    sorted.assign(ring.begin(), ring.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

}  // namespace

// The index is a snapshot: it does not follow later edits of the mesh and must be built again
// after them. faces and rings run in parallel, entry p of both describing the same face.
void MeshTopologyIndex::build(const Mesh& mesh) {
    faces.clear();
    rings.clear();
    pair_faces.clear();
    pair_edges.clear();
    degenerate_pairs.clear();

    std::vector<std::uint32_t> ring;
    std::vector<std::uint32_t> sorted;
    for (const std::uint32_t face : mesh.alive_faces()) {
        mesh.face_vertices_into(face, ring);
        if (ring.size() < 2) continue;
        if (ring.size() >= 3 && !has_repeated_id(ring, sorted)) {
            faces.push_back(face);
            rings.push_back(ring);
        } else {
            // A ring of two vertices or with a repeated id is kept out of faces, rings and
            // pair_faces. Only its vertex pairs are recorded, so that they can still be
            // recognised.
            for_each_ring_step(ring, [&](VertexPair p) { degenerate_pairs.insert(p); });
        }
    }

    std::size_t steps = 0;
    for (const auto& r : rings) steps += r.size();
    // In a closed mesh each pair is shared by two faces, so half the steps is a good estimate: a
    // cube has 24 steps and 12 pairs. Open meshes have more pairs, and the map then grows.
    pair_faces.reserve(steps / 2 + 1);
    for (std::uint64_t p = 0; p < rings.size(); ++p) {
        // The stored value is the position p in faces and rings, not the face id; read faces[p] to
        // get the id.
        for_each_ring_step(rings[p], [&](VertexPair pair) { pair_faces[pair].push_back(p); });
    }

    const std::uint64_t edge_count = mesh.edges().size();
    pair_edges.reserve(edge_count);
    for (std::uint64_t e = 0; e < edge_count; ++e) {
        if (!mesh.edges()[e].alive) continue;
        std::uint32_t a = kNoId, b = kNoId;
        const auto id = static_cast<std::uint32_t>(e);
        // Edges without usable endpoints or with both ends at one vertex are left out. Several
        // live edges may join the same two vertices, and all of them are listed, in ascending id.
        if (!mesh.edge_endpoints(id, a, b) || a == b) continue;
        pair_edges[VertexPair::of(a, b)].push_back(id);
    }
}

// ---------------- vertex grid ----------------

std::int64_t VertexGrid::cell_coordinate(float coordinate) {
    // Rounds down rather than towards zero, so that the cells on both sides of the origin stay
    // distinct: half a cell below zero gives -1, not 0.
    const float c = std::floor(coordinate / kCellSize);
    // 2^63 is exact in float; every float below it in magnitude converts without overflow.
    constexpr float kLimit = 9223372036854775808.0f;
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so these cases
    // are settled before the cast.
    if (std::isnan(c)) return 0;
    if (c >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (c < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(c);
}

std::uint64_t VertexGrid::cell_key(std::int64_t cx, std::int64_t cy, std::int64_t cz) {
    // Keeps the low 21 bits of each axis, 63 bits in all; cell -1 becomes 21 set bits. Cells
    // 2097152 apart on an axis therefore share a key, so a bucket may hold distant vertices and
    // every search must check the real distance.
    constexpr std::uint64_t kMask = (std::uint64_t(1) << 21) - 1;
    return ((static_cast<std::uint64_t>(cx) & kMask) << 42) |
           ((static_cast<std::uint64_t>(cy) & kMask) << 21) |
           (static_cast<std::uint64_t>(cz) & kMask);
}

std::uint64_t VertexGrid::cell_key(Vec3 position) {
    return cell_key(cell_coordinate(position.x), cell_coordinate(position.y),
                    cell_coordinate(position.z));
}

void VertexGrid::reset(const Mesh& m) {
    // The grid keeps a pointer to the mesh, not a copy, so the mesh must outlive it. Positions are
    // read from the mesh at search time, but a vertex that has moved stays in its old cell.
    mesh = &m;
    cells.clear();
    cells.max_load_factor(1.0f);
}

void VertexGrid::add_vertex(std::uint32_t vertex) {
    // Calls before reset and ids beyond the vertex array are ignored without a report.
    if (!mesh || vertex >= mesh->vertices().size()) return;
    cells[cell_key(mesh->vertices()[vertex].position())].push_back(vertex);
}

// The index must come from the same mesh. Vertices used only by faces the index treats as
// degenerate are not in the grid, unless a live edge also ends at them.
void VertexGrid::build(const Mesh& m, const MeshTopologyIndex& index) {
    reset(m);
    // The used vertices as flags over the vertex array: one pass, visited in ascending id.
    const std::uint64_t vertex_count = m.vertices().size();
    std::vector<std::uint8_t> used(vertex_count, 0);
    std::uint64_t count = 0;
    auto mark = [&](std::uint32_t v) {
        if (v < vertex_count && !used[v]) {
            used[v] = 1;
            ++count;
        }
    };
    for (const auto& [pair, positions] : index.pair_faces) {
        mark(pair.first);
        mark(pair.second);
    }
    for (const auto& [pair, edge_ids] : index.pair_edges) {
        mark(pair.first);
        mark(pair.second);
    }
    cells.reserve(count);
    for (std::uint64_t v = 0; v < vertex_count; ++v) {
        if (used[v]) add_vertex(static_cast<std::uint32_t>(v));
    }
}

// The 27 cells around the point reach at least one kCellSize in each direction. The answer is the
// true nearest only while tolerance does not exceed that size; beyond it, a vertex within
// tolerance can be missed.
std::uint32_t VertexGrid::nearest_vertex(Vec3 point, float tolerance) const {
    if (!mesh) return kNone;
    const std::int64_t cx = cell_coordinate(point.x);
    const std::int64_t cy = cell_coordinate(point.y);
    const std::int64_t cz = cell_coordinate(point.z);
    // Neighbours are stepped in unsigned arithmetic: a saturated cell wraps instead of
    // overflowing, and only the low 21 bits count anyway.
    auto step = [](std::int64_t c, int d) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(c) +
                                         static_cast<std::uint64_t>(d));
    };
    const auto& verts = mesh->vertices();
    // Starting from the tolerance makes one comparison both the range check and the search for the
    // minimum. A vertex exactly at the tolerance is accepted, and of two at equal distance the one
    // visited later wins.
    float best = tolerance;
    std::uint32_t result = kNone;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            for (int k = -1; k <= 1; ++k) {
                const auto it = cells.find(cell_key(step(cx, i), step(cy, j), step(cz, k)));
                if (it == cells.end()) continue;
                for (const std::uint32_t v : it->second) {
                    if (v >= verts.size()) continue;
                    const Vec3 d = point - verts[v].position();
                    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                    // A NaN distance fails this test, so a non-finite vertex is never chosen.
                    if (best >= dist) {
                        best = dist;
                        result = v;
                    }
                }
            }
        }
    }
    return result;
}

// ---------------- ring helpers ----------------

bool curve_touches_faces(const Curve& curve, const VertexGrid& grid,
                         const MeshTopologyIndex& index) {
    constexpr float kSnap = 2e-4f;
    const std::size_t n = curve.points.size();
    if (n <= 1) return false;
    // A closed curve of two points has one segment, not the same one twice. curve_segment_count
    // follows the same rule.
    const std::size_t segments = (curve.closed && n > 2) ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const std::uint32_t a = grid.nearest_vertex(curve.points[i], kSnap);
        const std::uint32_t b = grid.nearest_vertex(curve.points[(i + 1) % n], kSnap);
        // A segment whose ends snap to the same vertex is too short to name a pair, so it is
        // passed over; the other segments can still match.
        if (a == VertexGrid::kNone || b == VertexGrid::kNone || a == b) continue;
        // pair_faces holds only faces with three or more distinct vertices, so a segment along a
        // degenerate face does not count as touching.
        const auto it = index.pair_faces.find(VertexPair::of(a, b));
        if (it != index.pair_faces.end() && !it->second.empty()) return true;
    }
    return false;
}

RingPlane ring_newell_plane(const Mesh& mesh, std::span<const std::uint32_t> ring) {
    RingPlane out;
    const std::size_t n = ring.size();
    if (n < 3) return out;
    const auto& verts = mesh.vertices();
    for (const std::uint32_t v : ring) {
        if (v >= verts.size()) return out;
    }
    // Summed in double to keep small faces far from the origin precise. Before scaling, the
    // normal's length is twice the enclosed area: a unit square in the xy plane, counter-clockwise
    // from above, gives z = 2.
    double nx = 0.0, ny = 0.0, nz = 0.0;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 a = verts[ring[i]].position();
        const Vec3 b = verts[ring[(i + 1) % n]].position();
        const double xa = a.x, ya = a.y, za = a.z;
        const double xb = b.x, yb = b.y, zb = b.z;
        nx += (ya - yb) * (za + zb);
        ny += (za - zb) * (xa + xb);
        nz += (xa - xb) * (ya + yb);
        sx += xa;
        sy += ya;
        sz += za;
    }
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written so that a NaN length fails too.
    if (!(len >= 1e-12) || !std::isfinite(len)) return out;
    out.ok = true;
    out.normal = {nx / len, ny / len, nz / len};
    const double count = static_cast<double>(n);
    out.centroid = {sx / count, sy / count, sz / count};
    return out;
}

// Rings that differ only in their starting point give the same result, so it can serve as a key.
// The direction is kept: 1, 2, 3 stays as it is, while 3, 2, 1 becomes 1, 3, 2.
std::vector<std::uint32_t> canonical_ring(std::span<const std::uint32_t> ring) {
    const std::size_t n = ring.size();
    if (n == 0) return {};
    // Least rotation by the two-candidate scan: each comparison retires at least one start,
    // so repeated ids cost linear time, not quadratic. The least rotation starts at the
    // smallest id, so it is the least of the rotations starting there.
    std::size_t i = 0, j = 1, k = 0;
    // i and j are the two candidate starts and k is how many ids they have in common so far. For
    // 5, 2, 9, 2, 3 the starts 1 and 3 tie on 2, then 3 beats 9, so start 3 wins and the result is
    // 2, 3, 5, 2, 9. If k reaches n, both starts give the same ring.
    while (i < n && j < n && k < n) {
        const std::uint32_t a = ring[(i + k) % n];
        const std::uint32_t b = ring[(j + k) % n];
        if (a == b) {
            ++k;
            continue;
        }
        if (a > b) {
            // The loser skips k + 1 places, because each start it passes over is beaten by the
            // matching start of the other candidate.
            i += k + 1;
        } else {
            j += k + 1;
        }
        // The candidates must differ, or the ring would be compared with itself and agree to the
        // end.
        if (i == j) ++j;
        k = 0;
    }
    // A candidate that ran past the end is out, so the smaller index is the winner.
    const std::size_t start = std::min(i, j);
    std::vector<std::uint32_t> out;
    out.reserve(n);
    for (std::size_t t = 0; t < n; ++t) out.push_back(ring[(start + t) % n]);
    return out;
}

// Four points give 4 segments when closed and 3 when open; a single point or none gives 0.
std::uint64_t curve_segment_count(const Curve& curve) {
    const std::uint64_t n = curve.points.size();
    if (n < 2) return 0;
    return (curve.closed && n >= 3) ? n : n - 1;
}

bool ring_within_plane(const Mesh& mesh, std::span<const std::uint32_t> ring,
                       const RingPlane& plane, double tolerance) {
    // The distance is in model units only if the normal has unit length, as ring_newell_plane
    // makes it. plane.ok is not looked at here, so callers must check it first. An empty ring
    // counts as within the plane.
    const auto& n = plane.normal;
    const auto& c = plane.centroid;
    const auto& verts = mesh.vertices();
    for (const std::uint32_t v : ring) {
        if (v >= verts.size()) return false;
        const Vec3 p = verts[v].position();
        const double d = n[0] * (double(p.x) - c[0]) + n[1] * (double(p.y) - c[1]) +
                         n[2] * (double(p.z) - c[2]);
        // The negated comparison makes a NaN distance fail instead of passing.
        if (!(std::fabs(d) <= tolerance)) return false;
    }
    return true;
}

}  // namespace zelkor
