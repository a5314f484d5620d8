// Vertex splitting and selective weld, both through face records and one rebuild of the faces
// (the welded edge split is in welded_split.cpp).
#include "core/edit/vertex_split.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/edit/local_topology.h"
#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"

namespace zelkor {

std::vector<std::uint32_t> faces_around_vertex(const Mesh& mesh, std::uint32_t vertex) {
    return mesh.faces_using_vertices({vertex});
}

// Walks the faces in id order with the same filter Mesh::face_records applies, because
// apply_vertex_copies pairs the two lists by position. A change to the filter or the order here
// would rewrite the wrong faces.
std::vector<std::uint32_t> ring_snapshot_face_ids(const Mesh& mesh) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint32_t> ring;
    for (std::uint64_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        if (ring.size() >= 3) out.push_back(static_cast<std::uint32_t>(f));
    }
    return out;
}

// Adds the copies, maps each grouped face to its copy, then edits the face records and rebuilds
// once. It does not check the vertex or the groups itself; split_vertex and unweld_vertex do that
// before calling.
SplitVertexResult apply_vertex_copies(Mesh& mesh, std::uint32_t vertex,
                                      const std::vector<std::vector<std::uint32_t>>& groups) {
    SplitVertexResult r;
    r.vertex = vertex;
    r.naked_before = r.naked_after = mesh.naked_edge_count();
    // Taken by value before add_vertex appends to the vertices, so every copy gets the same
    // position.
    const Vec3 at = mesh.vertices()[vertex].position();
    std::unordered_map<std::uint32_t, std::uint32_t> copy_of_face;
    for (const std::vector<std::uint32_t>& group : groups) {
        const std::uint32_t copy = mesh.add_vertex(at);
        r.copies.push_back(copy);
        // try_emplace leaves an existing entry alone, which is what makes the first group win when
        // a face is listed twice.
        for (const std::uint32_t f : group) copy_of_face.try_emplace(f, copy);
    }
    const std::vector<std::uint32_t> ids = ring_snapshot_face_ids(mesh);
    std::vector<FaceRecord> records = mesh.face_records();
    // ids[i] must name the face that records[i] describes; with unequal lengths that pairing
    // cannot be relied on, so no ring is rewritten.
    if (ids.size() != records.size()) {
        r.message = "ring snapshot is inconsistent";
        return r;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto mapped = copy_of_face.find(ids[i]);
        if (mapped == copy_of_face.end()) continue;
        FaceRecord& rec = records[i];
        bool changed = false;
        // A ring may hold the vertex more than once: every occurrence goes to the same copy, and
        // the face still counts once in faces_rewritten.
        for (std::uint32_t& v : rec.ring) {
            if (v == vertex) {
                v = mapped->second;
                changed = true;
            }
        }
        rec.edges.clear();
        if (changed) ++r.faces_rewritten;
    }
    // Face ids are renumbered here, so the ids in the groups and in copy_of_face are stale from
    // this point on.
    mesh.rebuild_faces(records);
    r.naked_after = mesh.naked_edge_count();
    r.ok = true;
    return r;
}

namespace {

// A refused split: nothing done, the message says why.
SplitVertexResult split_refused(const Mesh& mesh, std::uint32_t vertex, const char* message) {
    SplitVertexResult r;
    r.vertex = vertex;
    r.naked_before = r.naked_after = mesh.naked_edge_count();
    r.message = message;
    return r;
}

}  // namespace

SplitVertexResult split_vertex(Mesh& mesh, std::uint32_t vertex,
                               const std::vector<std::uint32_t>& faces) {
    if (!mesh.vertex_alive(vertex)) {
        return split_refused(mesh, vertex, "vertex is out of range or dead");
    }
    const std::vector<std::uint32_t> fan = faces_around_vertex(mesh, vertex);
    if (fan.empty()) return split_refused(mesh, vertex, "no alive face names this vertex");
    // Sorted and stripped of repeats so that sizes can be compared below. With a fan of {5, 8}, a
    // request of {5, 5} would otherwise count as two faces and pass for the whole fan.
    std::vector<std::uint32_t> group = faces;
    std::sort(group.begin(), group.end());
    group.erase(std::unique(group.begin(), group.end()), group.end());
    if (group.empty()) return split_refused(mesh, vertex, "the group is empty");
    for (const std::uint32_t f : group) {
        // The binary search relies on faces_around_vertex returning ascending ids.
        if (!std::binary_search(fan.begin(), fan.end(), f)) {
            return split_refused(mesh, vertex, "a face in the group does not touch this vertex");
        }
    }
    // The group is now a subset of the fan without repeats, so equal sizes mean equal sets. At
    // least one face therefore keeps the original vertex.
    if (group.size() == fan.size()) {
        return split_refused(mesh, vertex,
                             "the group is the whole fan -- that is a rename, not a split");
    }
    return apply_vertex_copies(mesh, vertex, {group});
}

SplitVertexResult unweld_vertex(Mesh& mesh, std::uint32_t vertex) {
    if (!mesh.vertex_alive(vertex)) {
        return split_refused(mesh, vertex, "vertex is out of range or dead");
    }
    const std::vector<std::uint32_t> fan = faces_around_vertex(mesh, vertex);
    if (fan.size() < 2) {
        return split_refused(mesh, vertex, "fewer than two faces meet here -- nothing to separate");
    }
    std::vector<std::vector<std::uint32_t>> groups;
    // Starts at 1 so the first face keeps the original: a fan of {3, 8, 12} gives the groups {8}
    // and {12}, hence two copies.
    for (std::size_t i = 1; i < fan.size(); ++i) groups.push_back({fan[i]});
    return apply_vertex_copies(mesh, vertex, groups);
}

namespace {

// The greedy clustering: absorbed[k] is the list index of the representative that took
// list[k] (or kNoId). For each representative in ascending order every later, unabsorbed
// listed vertex within the tolerance (float distance) joins it; that set does not depend on
// the order the candidates are met, so the grid gives the scan's clusters exactly.
std::vector<std::uint32_t> cluster_listed(const std::vector<Vec3>& p, float tolerance) {
    const std::size_t n = p.size();
    std::vector<std::uint32_t> absorbed(n, kNoId);
    // A negative or NaN tolerance takes nothing.
    if (!(tolerance >= 0.0f)) return absorbed;
    auto within = [&](std::size_t i, std::size_t j) { return distance(p[i], p[j]) <= tolerance; };
    // Largest finite coordinate magnitude, used below to bound the cell numbers; an infinite or
    // NaN coordinate is left out so it cannot spoil the cell size.
    double extent = 0.0;
    for (const Vec3& q : p) {
        for (const float c : {q.x, q.y, q.z}) {
            if (std::isfinite(c)) extent = std::max(extent, std::fabs(double(c)));
        }
    }
    // Short lists are compared pair by pair. An infinite tolerance must also come this way, since
    // it would give an infinite cell size.
    if (n < 64 || !std::isfinite(tolerance)) {
        for (std::size_t i = 0; i < n; ++i) {
            // An absorbed vertex never absorbs others, so clusters do not chain. With x at 0, 0.9
            // and 1.8 and a tolerance of 1, the first takes the second, while the third stays on
            // its own.
            if (absorbed[i] != kNoId) continue;
            for (std::size_t j = i + 1; j < n; ++j) {
                if (absorbed[j] == kNoId && within(i, j))
                    absorbed[j] = static_cast<std::uint32_t>(i);
            }
        }
        return absorbed;
    }
    // Cells a little wider than the tolerance (so a float distance within it never spans
    // more than one cell step), and never so small that cell numbers overflow.
    const double cell = std::max(double(tolerance) * 1.001, extent * 1e-6 + 1e-30);
    // Packs three cell numbers into 21 bits each. The mask keeps negatives distinct: -1 becomes
    // 0x1FFFFF, and the signed range of -1048576 to 1048575 leaves room for the one-cell steps of
    // the search.
    auto key_of = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
        return (std::uint64_t(x & 0x1FFFFF) << 42) | (std::uint64_t(y & 0x1FFFFF) << 21) |
               std::uint64_t(z & 0x1FFFFF);
    };
    std::vector<std::int64_t> cx(n), cy(n), cz(n);
    std::vector<std::uint8_t> gridded(n, 0);
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    for (std::size_t i = 0; i < n; ++i) {
        // A vertex with a coordinate that is not finite is never within a finite tolerance
        // of anything.
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || !std::isfinite(p[i].z)) continue;
        // floor rather than truncation keeps the cells equally wide across zero: with a cell of
        // 0.01, x = -0.005 falls in cell -1, not 0.
        cx[i] = static_cast<std::int64_t>(std::floor(double(p[i].x) / cell));
        cy[i] = static_cast<std::int64_t>(std::floor(double(p[i].y) / cell));
        cz[i] = static_cast<std::int64_t>(std::floor(double(p[i].z) / cell));
        gridded[i] = 1;
        cells[key_of(cx[i], cy[i], cz[i])].push_back(static_cast<std::uint32_t>(i));
    }
    // Ascending order matters, as in the pairwise scan: an earlier vertex must take its neighbours
    // before a later one can claim them.
    for (std::size_t i = 0; i < n; ++i) {
        if (absorbed[i] != kNoId || !gridded[i]) continue;
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const auto found = cells.find(key_of(cx[i] + dx, cy[i] + dy, cz[i] + dz));
                    if (found == cells.end()) continue;
                    for (const std::uint32_t j : found->second) {
                        // The cells also hold i itself and earlier vertices; j > i skips both, so
                        // a representative always has the lowest index in its cluster.
                        if (j > i && absorbed[j] == kNoId && within(i, j)) {
                            absorbed[j] = static_cast<std::uint32_t>(i);
                        }
                    }
                }
            }
        }
    }
    return absorbed;
}

}  // namespace

// Filters and sorts the list, clusters the positions, redirects the rings to the representatives,
// rebuilds the faces and finally kills the absorbed vertices. If nothing merges it returns early
// with ok false and the mesh unchanged.
WeldSelectedResult weld_selected_vertices(Mesh& mesh, const std::vector<std::uint32_t>& vertices,
                                          float tolerance) {
    WeldSelectedResult r;
    r.faces_before = r.faces_after = mesh.count_alive_faces();
    r.naked_before = r.naked_after = mesh.naked_edge_count();
    std::vector<std::uint32_t> list;
    for (const std::uint32_t v : vertices) {
        if (mesh.vertex_alive(v)) list.push_back(v);
    }
    // cluster_listed works on list indices, so sorting by id makes the lowest id of each cluster
    // the survivor; removing repeats stops a vertex from merging with itself.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    r.considered = list.size();
    if (list.size() < 2) return r;
    std::vector<Vec3> positions(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        positions[i] = mesh.vertices()[list[i]].position();
    const std::vector<std::uint32_t> absorbed = cluster_listed(positions, tolerance);

    std::unordered_map<std::uint32_t, std::uint32_t> representative;
    std::vector<std::uint64_t> taken(list.size(), 0);
    for (std::size_t j = 0; j < list.size(); ++j) {
        if (absorbed[j] == kNoId) continue;
        // Turns list indices back into vertex ids. One lookup is enough when rewriting rings,
        // because a representative is never absorbed itself.
        representative.emplace(list[j], list[absorbed[j]]);
        ++taken[absorbed[j]];
    }
    // For example, taken counts of 2, 0, 0, 1, 0 give two clusters and three merged vertices.
    for (const std::uint64_t k : taken) {
        if (k > 0) {
            ++r.clusters;
            r.merged += k;
        }
    }
    if (r.merged == 0) return r;

    std::vector<FaceRecord> records = mesh.face_records();
    std::vector<FaceRecord> kept;
    kept.reserve(records.size());
    for (FaceRecord& rec : records) {
        // Merging can repeat a corner: when 7 joins 4, the ring 4, 7, 9 becomes 4, 4, 9. That is
        // why each ring goes through clean_ring before it is kept.
        for (std::uint32_t& v : rec.ring) {
            const auto found = representative.find(v);
            if (found != representative.end()) v = found->second;
        }
        rec.edges.clear();
        if (clean_ring(rec.ring)) {
            kept.push_back(std::move(rec));
        } else {
            ++r.dropped;
        }
    }
    mesh.rebuild_faces(kept);
    mesh.touch(kDirtyVertices);
    // Done after the rebuild, when the new faces name only representatives; killing these vertices
    // earlier would leave the old faces pointing at dead ones.
    for (const auto& [v, rep] : representative) mesh.vertices().write(v).alive = 0;
    r.faces_after = mesh.count_alive_faces();
    r.naked_after = mesh.naked_edge_count();
    r.ok = true;
    return r;
}

}  // namespace zelkor
