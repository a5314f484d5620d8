// Edge grid division: planning with its refusals, then the cuts one r-th of the rest at a time.
#include "generators/edge_grid.h"

#include <algorithm>
#include <cmath>

#include "core/edit/welded_split.h"
#include "core/mesh/mesh.h"
#include "generators/float_resolution.h"

namespace zelkor {
namespace {

// Division runs in two passes over the listed edges: the first only reads the mesh and turns each
// edge into a PlanEntry or a refusal, the second makes the cuts. Refusals therefore return with
// the mesh unchanged, while trouble during the cuts is counted in the result instead. An entry
// names its edge by the two end vertices, since the edge still to be cut is looked up afresh by
// its ends before every cut.
struct PlanEntry {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint64_t pieces = 0;
};

Vec3 position(const Mesh& mesh, std::uint32_t v) {
    const Vertex& x = mesh.vertices()[v];
    return {x.x, x.y, x.z};
}

float distance3(Vec3 a, Vec3 b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

EdgeGridDivideResult divide_edges_on_grid(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                          float grid, std::uint64_t max_pieces) {
    EdgeGridDivideResult r;
    if (edges.empty()) {
        r.message = "no edges";
        return r;
    }
    if (!std::isfinite(grid) || !(grid > 0.0f)) {
        r.message = "grid size must be finite and positive";
        return r;
    }
    if (max_pieces < 2) {
        r.message = "max pieces per edge must be at least two";
        return r;
    }
    std::vector<PlanEntry> plan;
    std::uint64_t planned_splits = 0;
    for (const std::uint32_t edge : edges) {
        std::uint32_t a = 0, b = 0;
        if (!mesh.edge_endpoints(edge, a, b)) {
            r.message = "an edge id is invalid or dead";
            return r;
        }
        if (mesh.edge_faces(edge).empty()) {
            r.message = "an edge bounds no alive face";
            return r;
        }
        const Vec3 pa = position(mesh, a), pb = position(mesh, b);
        const float length = distance3(pa, pb);
        if (!std::isfinite(length)) {
            r.message = "an edge has a non-finite length";
            return r;
        }
        // The count is rounded up after taking off a millionth, so rounding noise does not add a
        // piece: a ratio of 4.000001 still gives 4 pieces, while 4.1 gives 5. A zero length gives
        // no more than one piece and is counted as shorter than the grid.
        const double u = static_cast<double>(length) / static_cast<double>(grid);
        // Compared in double: on a tiny grid the count can exceed every integer type.
        const double pieces = std::ceil(u - std::max(u, 1.0) * 1e-6);
        if (pieces <= 1.0) {
            ++r.shorter_than_grid;
            continue;
        }
        if (pieces > static_cast<double>(max_pieces)) {
            r.message = "an edge needs more pieces than the limit allows";
            return r;
        }
        const std::uint64_t n = static_cast<std::uint64_t>(pieces);
        // One float step per axis, from the larger coordinate of the two ends and the span between
        // them. An axis whose step is zero is left out of the test below; for the others a piece
        // of 0.5 against a step of 0.3 is only 1.67 steps long and refuses the call.
        const double steps[3] = {
            2.0 * half_float_step(std::max(std::fabs(pa.x), std::fabs(pb.x)),
                                  static_cast<double>(pa.x) - pb.x),
            2.0 * half_float_step(std::max(std::fabs(pa.y), std::fabs(pb.y)),
                                  static_cast<double>(pa.y) - pb.y),
            2.0 * half_float_step(std::max(std::fabs(pa.z), std::fabs(pb.z)),
                                  static_cast<double>(pa.z) - pb.z)};
        const double piece = static_cast<double>(length) / static_cast<double>(n);
        for (const double s : steps) {
            if (std::fabs(s) > 0.0 && piece / std::fabs(s) < 2.0) {
                r.message = "an edge's pieces are below float resolution at these coordinates: "
                            "the pieces would span under two float steps and come out unequal -- "
                            "model it nearer the origin, or use a coarser grid";
                return r;
            }
        }
        // Cutting into n pieces takes n - 1 splits. The sum runs over all edges and is checked
        // before the entry is stored, so the budget also bounds the plan.
        planned_splits += n - 1;
        if (planned_splits > kEdgeGridSplitBudget) {
            r.message = "the edges need more splits than one division may make";
            return r;
        }
        plan.push_back({a, b, n});
    }

    r.considered = edges.size();
    r.naked_before = mesh.kept_naked_edge_count();
    // Edges that all fit within the grid are a success with zero splits, not a refusal;
    // EdgeGridDivideCommand then treats the run as a no-op.
    if (plan.empty()) {
        r.naked_after = r.naked_before;
        r.ok = true;
        return r;
    }
    r.piece_min = 1e30f;
    std::vector<std::uint32_t> ends;
    ends.reserve(plan.size() * 2);
    for (const PlanEntry& entry : plan) ends.insert(ends.end(), {entry.first, entry.second});
    // Splits in place: each cut costs the faces on its edge, not the mesh.
    WeldedEdgeSplitter splitter(mesh, ends);
    std::vector<std::uint32_t> chain;
    for (const PlanEntry& entry : plan) {
        std::uint32_t w = entry.first;
        const std::uint32_t e = entry.second;
        std::uint64_t rest = entry.pieces;
        chain.assign(1, w);
        bool lost = false;
        while (rest > 1) {
            // No edge may be left between these ends, for instance when an earlier entry has
            // already divided the same edge; the entry then counts as vanished and the others go
            // on.
            const std::uint32_t found = splitter.edge_between(w, e);
            std::uint32_t first_end = 0, second_end = 0;
            if (found == kNoId || !mesh.edge_endpoints(found, first_end, second_end)) {
                lost = true;
                break;
            }
            // Cutting one r-th of what remains makes equal pieces: a length of 12 in 4 pieces is
            // cut at 1/4 of 12, 1/3 of 9 and 1/2 of 6, each time taking 3.
            const float share = 1.0f / static_cast<float>(rest);
            // The parameter runs from the edge's first end, which need not be w; when the edge is
            // stored the other way round, the share is measured from the far end.
            const float t = first_end == w ? share : 1.0f - share;
            const SplitEdgeWeldedResult cut = splitter.split(found, t);
            if (!cut.ok) {
                lost = true;
                break;
            }
            w = cut.new_vertex;
            chain.push_back(w);
            ++r.vertices_added;
            ++r.splits;
            --rest;
        }
        // Cuts made before the loss stay in the mesh and in the split and vertex counts, but the
        // edge is not counted as divided and its pieces are not measured.
        if (lost) {
            ++r.vanished;
            continue;
        }
        chain.push_back(e);
        ++r.divided;
        for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
            const float piece = distance3(position(mesh, chain[k]), position(mesh, chain[k + 1]));
            r.piece_min = std::min(r.piece_min, piece);
            r.piece_max = std::max(r.piece_max, piece);
        }
    }
    // Without a divided edge the large starting value would otherwise be reported as the shortest
    // piece.
    if (r.divided == 0) r.piece_min = 0.0f;
    r.naked_after = mesh.kept_naked_edge_count();
    r.ok = true;
    return r;
}

}  // namespace zelkor
