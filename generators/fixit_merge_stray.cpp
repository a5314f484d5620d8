// The repair passes on stray edges, stray curves and coplanar face pairs. The stray passes are
// one index build and one sorted sweep each; the merge runs on the kept-up candidate loop of
// face_merge_sweep.h, so each merge costs its dissolve plus the blocks it changed.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/face_merge_batch.h"
#include "generators/face_merge_sweep.h"
#include "generators/fixit_repair.h"

namespace zelkor {

namespace {

// One budget for both stages of the merge: if the batch makes 150000 merges, the sweep may make
// 50000 more.
constexpr std::uint64_t kMergeLimit = 200000;

// A null list means no edge records on the pair, hence no seam. Ids beyond the edge array are
// skipped.
bool any_seam(const Mesh& mesh, const std::vector<std::uint32_t>* edges) {
    if (!edges) return false;
    for (const std::uint32_t e : *edges) {
        if (e < mesh.edges().size() && mesh.edges()[e].seam) return true;
    }
    return false;
}

// The mergeable test on a candidate's two valid faces (a the lower id) and the edge records
// of their pair.
bool rings_mergeable(const Mesh& mesh, const MergeCandidate& c) {
    // The cheap tests come first: seams and materials reject a pair before any ring is read for a
    // plane. Both the front and the back material must match.
    if (any_seam(mesh, c.edges)) return false;
    const Face& a = mesh.faces()[c.face_a];
    const Face& b = mesh.faces()[c.face_b];
    if (a.material != b.material || a.extras.back_material != b.extras.back_material) return false;
    const RingPlane pa = c.newell_a(mesh);
    const RingPlane pb = c.newell_b(mesh);
    if (!pa.ok || !pb.ok) return false;
    const auto& n = pa.normal;
    // The dot product is signed, so faces lying back to back fail. For unit normals 0.99999 allows
    // about 0.26 degrees, and the negated >= also turns away a NaN.
    if (!(n[0] * pb.normal[0] + n[1] * pb.normal[1] + n[2] * pb.normal[2] >= 0.99999)) return false;
    // Both rings are measured against A's plane. The normals alone would accept two parallel faces
    // at different heights; the 1e-4 distance rules them out.
    return ring_within_plane(mesh, c.ring_a, pa, 1e-4) &&
           c.b_within_plane(mesh, pa, 1e-4);
}

}  // namespace

void remove_stray_edges(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                        const VertexPairSet& merged_pairs, const MeshTopologyIndex* given) {
    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    // The loop runs over a sorted list of the pairs, so edges are erased in an order that doesn't
    // depend on the hash map.
    for (const VertexPair& pair : sorted_pair_keys(index.pair_edges)) {
        const auto faces = index.pair_faces.find(pair);
        // A pair with any valid face on it isn't stray, and its edges stay.
        if (faces != index.pair_faces.end() && !faces->second.empty()) continue;
        if (!scope.has_pair(pair)) continue;
        // Pairs the index lists as degenerate keep their edges, even with no face on them.
        if (contains_pair(index.degenerate_pairs, pair)) continue;
        for (const std::uint32_t edge : index.pair_edges.at(pair)) mesh.erase_edge(edge);
        // The merge pass already counted one removed edge for each pair it merged. Such a pair's
        // edges are still erased here, but not counted a second time.
        if (!contains_pair(merged_pairs, pair)) ++counts.edges_removed;
        changed = true;
    }
}

void remove_stray_curves(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                         const MeshTopologyIndex* given) {
    const auto loose = [](const Curve& c) { return c.alive && !c.bound; };
    // Without a live, unbound curve there is nothing to do, and the cost of the index and the grid
    // is saved.
    if (std::none_of(mesh.curves().begin(), mesh.curves().end(), loose)) return;
    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    VertexGrid grid;
    grid.build(mesh, index);
    for (std::uint64_t c = 0; c < mesh.curves().size(); ++c) {
        const Curve& curve = mesh.curves()[c];
        if (!loose(curve) || !scope.has_curve(c)) continue;
        if (curve_touches_faces(curve, grid, index)) continue;
        // The segments are counted before the erase, while the curve still holds its points. A
        // curve adds its number of segments to the edge count, not one.
        counts.edges_removed += curve_segment_count(curve);
        mesh.erase_curve(c);
        changed = true;
    }
}

bool faces_mergeable(const Mesh& mesh, const MeshTopologyIndex& index, VertexPair pair,
                     std::uint64_t position_a, std::uint64_t position_b) {
    // Positions refer to the index's face list, not to face ids; one out of range answers false.
    // The candidate built below carries no known planes or level, so the test computes both planes
    // from the rings.
    if (position_a >= index.faces.size() || position_b >= index.faces.size()) return false;
    const auto edges = index.pair_edges.find(pair);
    return rings_mergeable(mesh, MergeCandidate{pair, index.faces[position_a],
                                                index.rings[position_a], index.faces[position_b],
                                                index.rings[position_b],
                                                edges == index.pair_edges.end() ? nullptr
                                                                                : &edges->second});
}

// Two stages share one test: the batch merges what it can, and the sweep takes the rest one
// candidate at a time. Both use the same rejected set, so a pair refused in the first isn't
// offered again in the second.
void merge_coplanar_face_pairs(Mesh& mesh, const FixItScope& scope, FixItCounts& counts,
                               bool& changed, VertexPairSet& merged_pairs,
                               VertexPairSet& rejected_pairs, const MeshTopologyIndex* given) {
    const auto attempt = [&](const MergeCandidate& c, FaceMergeSweep& sweep) {
        if (!rings_mergeable(mesh, c)) {
            // Each failure must record its pair. The sweep offers the smallest pair not yet
            // rejected, so without this the same candidate would come back after every refusal.
            insert_pair(rejected_pairs, c.pair);
            return false;
        }
        bool b_in_first = false;
        const std::vector<std::uint32_t> region = sweep.region(c.face_a, c.face_b, &b_in_first);
        // B already belongs to A's flat surface here, so the pair is rejected instead of being
        // dissolved.
        if (b_in_first) {
            insert_pair(rejected_pairs, c.pair);
            return false;
        }
        // The test passed: the Newell normals face the same way.
        if (!sweep.dissolve(region, c.pair, true).ok) {
            insert_pair(rejected_pairs, c.pair);
            return false;
        }
        // A merge takes away one face and the edge between the two, so both counts rise by one;
        // the batch's merges are added the same way below.
        ++counts.faces_merged;
        ++counts.edges_removed;
        insert_pair(merged_pairs, c.pair);
        changed = true;
        return true;
    };
    const FaceMergeSweep::InScope in_scope = [&](VertexPair p) { return scope.has_pair(p); };
    const ExactMergeTest exact = [&](const MergeCandidate& c) { return rings_mergeable(mesh, c); };
    const BatchMergeOutcome batch =
        batch_merge_faces(mesh, in_scope, rejected_pairs, merged_pairs, kMergeLimit, given,
                          BatchMergeRules{}, exact, [](std::uint32_t) { return false; });
    counts.faces_merged += batch.merges;
    counts.edges_removed += batch.merges;
    if (batch.merges != 0) changed = true;
    // When the batch reports that it finished, the sweep is skipped; otherwise the sweep goes on
    // with what is left of the limit.
    if (batch.finished) return;
    // The caller's index still describes the mesh when the batch made no merge.
    FaceMergeSweep::run(mesh, in_scope, rejected_pairs, kMergeLimit - batch.merges,
                        batch.merges == 0 ? given : nullptr, attempt);
}

}  // namespace zelkor
