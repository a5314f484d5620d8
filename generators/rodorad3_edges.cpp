// The edge passes of RodorAd3: split edges (sweeps until one retires nothing, at most 10,000),
// stray edges and loose curves, faces to layer 0, and smoothing by the angle between faces.
// Each is one index build (the split edges one per sweep) and one sorted pass.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/rodorad3_passes.h"
#include "generators/split_vertex_sweep.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kSweepLimit = 10000;

}  // namespace

// The scope is reached by reference through the rule, so the rules must not outlive this call. The
// result sums what the sweeps removed. A sweep that removes nothing leaves the loop before the
// relinking, so an untouched mesh is neither relinked nor marked dirty.
std::uint64_t rodorad3_repair_split_edges(Mesh& mesh, const Rodorad3MeshScope& scope) {
    SplitVertexRules rules;
    rules.in_scope = [&](VertexPair p) { return scope.contains_pair(p); };
    rules.need_face = true;
    rules.flags_agree = true;
    std::uint64_t total = 0;
    for (std::uint64_t sweeps = 0; sweeps < kSweepLimit;) {
        const std::uint64_t removed = retire_split_vertices(mesh, rules);
        if (removed == 0) break;
        total += removed;
        mesh.link_shared_edges();
        ++sweeps;
    }
    if (total != 0) mesh.touch(kDirtyAll);
    return total;
}

std::uint64_t rodorad3_erase_stray_edges(Mesh& mesh, const Rodorad3MeshScope& scope) {
    std::uint64_t count = 0;
    {
        MeshTopologyIndex index;
        index.build(mesh);
        // Sorted keys fix the order of erasing, so it does not hang on the order in which the map
        // holds its pairs.
        for (const VertexPair& pair : sorted_pair_keys(index.pair_edges)) {
            const auto faces = index.pair_faces.find(pair);
            if (faces != index.pair_faces.end() && !faces->second.empty()) continue;
            if (!scope.contains_pair(pair) || contains_pair(index.degenerate_pairs, pair)) continue;
            // Every record on the pair goes but the pair counts once: two edges drawn over the
            // same two vertices add 1, not 2.
            for (const std::uint32_t e : index.pair_edges.at(pair)) mesh.erase_edge(e);
            ++count;
        }
    }
    const auto loose = [](const Curve& c) { return c.alive && !c.bound; };
    if (std::none_of(mesh.curves().begin(), mesh.curves().end(), loose)) return count;
    // Built afresh because the edges erased above are still listed in the first index. The early
    // return spares this second build when no loose curve exists.
    MeshTopologyIndex index;
    index.build(mesh);
    // Only the vertices that end a pair of a face are gridded.
    std::vector<std::uint32_t> ends;
    // Each pair gives two ends, so a vertex comes up once per pair it ends: a lone triangle gives
    // 6 entries, and the sort and unique leave 3.
    ends.reserve(index.pair_faces.size() * 2);
    for (const auto& entry : index.pair_faces) {
        ends.push_back(entry.first.first);
        ends.push_back(entry.first.second);
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    VertexGrid grid;
    grid.reset(mesh);
    for (const std::uint32_t v : ends) grid.add_vertex(v);
    for (std::uint64_t c = 0; c < mesh.curves().size(); ++c) {
        const Curve& curve = mesh.curves()[c];
        if (!loose(curve) || !scope.contains_curve(c)) continue;
        if (curve_touches_faces(curve, grid, index)) continue;
        // Read before the erase, because the reference points at the mesh's own record of the
        // curve. The count grows by segments, so a curve of 12 segments adds 12.
        const std::uint64_t segments = curve_segment_count(curve);
        mesh.erase_curve(c);
        count += segments;
    }
    return count;
}

std::pair<std::uint64_t, std::uint64_t> rodorad3_layer0_and_smooth(Mesh& mesh, bool to_layer0,
                                                                   double angle,
                                                                   const Rodorad3MeshScope& scope,
                                                                   const Rodorad3Context& context) {
    std::uint64_t moved = 0;
    std::uint64_t softened = 0;
    if (to_layer0) {
        for (const std::uint32_t f : mesh.alive_faces()) {
            if (mesh.faces()[f].layer == 0) continue;
            if (scope.limited && !scope.contains_face(mesh.face_vertices(f))) continue;
            // A face on a hidden layer or tag stays hidden on layer 0.
            if (rodorad3_face_hidden(mesh, f, context)) mesh.set_face_visible(f, 0);
            // The layer changes only after the hidden test, which reads the face's current layer;
            // the other way round it would judge layer 0 and the face could come into view.
            mesh.set_face_layer(f, 0);
            ++moved;
        }
    }
    if (angle > 0.0) {
        MeshTopologyIndex index;
        index.build(mesh);
        // The slack, in degrees, lets a pair lying on the limit pass despite rounding: with an
        // angle of 30, a bend of 30.00005 is smoothed and one of 30.001 is not.
        const double limit = angle + 1e-4;
        for (const VertexPair& pair : sorted_pair_keys(index.pair_faces)) {
            const auto& faces = index.pair_faces.at(pair);
            if (faces.size() != 2 || !scope.contains_pair(pair)) continue;
            // The normals follow the ring order, so two flat neighbours wound in opposite
            // directions measure 180 degrees, not 0, and stay sharp at ordinary limits.
            const RingPlane a = ring_newell_plane(mesh, index.rings[faces[0]]);
            const RingPlane b = ring_newell_plane(mesh, index.rings[faces[1]]);
            if (!a.ok || !b.ok) continue;
            // Rounding can push the product slightly outside -1 to 1, where acos gives NaN. NaN is
            // not greater than the limit, so without the clamp even faces folded right back could
            // be smoothed.
            const double d = std::clamp(
                a.normal[0] * b.normal[0] + a.normal[1] * b.normal[1] + a.normal[2] * b.normal[2],
                -1.0, 1.0);
            if (std::acos(d) * 180.0 / std::numbers::pi > limit) continue;
            const auto records = index.pair_edges.find(pair);
            if (records == index.pair_edges.end()) continue;
            bool any = false;
            for (const std::uint32_t e : records->second) {
                // Edges already soft do not count, so a pair adds at most 1 and running again with
                // the same angle adds nothing for it.
                if (mesh.edges()[e].soft) continue;
                mesh.set_edge_soft(e, 1);
                any = true;
            }
            if (any) ++softened;
        }
    }
    if (moved != 0 || softened != 0) mesh.touch(kDirtyAll);
    return {moved, softened};
}

}  // namespace zelkor
