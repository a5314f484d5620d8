// The last repair passes: split edges (sweeps of one index build and one pass over the used
// vertices each), split curves (curve ends matched through a cell hash and a list of curves
// still worth testing, so a join costs the curves near it, not a rescan of all of them) and
// faces to the default tag (one pass).
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/mesh/mesh.h"
#include "generators/fixit_repair.h"
#include "generators/split_vertex_sweep.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kSweepLimit = 10000;
constexpr std::uint64_t kScanLimit = 100000;
constexpr std::size_t kMaxCurveCandidates = 4000;
constexpr float kEndMatch = 1e-4f;
constexpr float kSnap = 2e-4f;

float vlen(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

void repair_split_edges(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                        const std::unordered_set<std::uint32_t>& merged_vertices,
                        const MeshTopologyIndex* given) {
    SplitVertexRules rules;
    rules.in_scope = [&](VertexPair p) { return scope.has_pair(p); };
    rules.on_retired = [&](std::uint32_t vertex) {
        if (merged_vertices.count(vertex) == 0) ++counts.split_edges_repaired;
        changed = true;
    };
    for (std::uint64_t sweep = 0; sweep < kSweepLimit; ++sweep) {
        // Only the first sweep sees the mesh as the caller's index describes it.
        const MeshTopologyIndex* index = sweep == 0 ? given : nullptr;
        if (retire_split_vertices(mesh, rules, index) == 0) return;
        mesh.link_shared_edges();
    }
}

namespace {

// The candidate curve ends by 1 mm cell (the vertex grid's cells): a point's matches within
// 1e-4 lie in its own cell or the 26 around it.
class CurveEnds {
  public:
    void add(std::uint64_t curve, int end, Vec3 point) {
        cells_[VertexGrid::cell_key(point)].push_back({curve, end});
    }
    void remove(std::uint64_t curve, Vec3 point) {
        auto it = cells_.find(VertexGrid::cell_key(point));
        if (it == cells_.end()) return;
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Entry& en) { return en.curve == curve; }),
                   list.end());
        if (list.empty()) cells_.erase(it);
    }
    // Calls visit(curve, end) for every stored end in the 27 cells round the point.
    template <class Visit>
    void near(Vec3 point, Visit visit) const {
        const std::int64_t c[3] = {VertexGrid::cell_coordinate(point.x),
                                   VertexGrid::cell_coordinate(point.y),
                                   VertexGrid::cell_coordinate(point.z)};
        auto step = [](std::int64_t v, int s) {
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) +
                                             static_cast<std::uint64_t>(s));
        };
        // Distinct keys only: the 21-bit wrap cannot fold two of the 27 cells together, but a
        // list is never visited twice either way.
        std::uint64_t keys[27];
        int count = 0;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k) {
                    const std::uint64_t key =
                        VertexGrid::cell_key(step(c[0], i), step(c[1], j), step(c[2], k));
                    if (std::find(keys, keys + count, key) == keys + count) keys[count++] = key;
                }
        for (int i = 0; i < count; ++i) {
            const auto it = cells_.find(keys[i]);
            if (it == cells_.end()) continue;
            for (const Entry& en : it->second) visit(en.curve, en.end);
        }
    }

  private:
    struct Entry {
        std::uint64_t curve;
        int end;
    };
    std::unordered_map<std::uint64_t, std::vector<Entry>> cells_;
};

bool is_split_candidate(const Curve& c, std::uint64_t index, const FixItScope& scope) {
    return c.alive && !c.bound && !c.closed && c.points.size() >= 2 && scope.has_curve(index);
}

bool within(Vec3 a, Vec3 b, float tolerance) {
    return vlen(a - b) <= tolerance;
}

Vec3 end_point(const Curve& c, int end) {
    return end == 0 ? c.points.front() : c.points.back();
}
// The point next to an end: the second point for the start, the second to last for the end.
Vec3 next_to_end(const Curve& c, int end) {
    return end == 0 ? c.points[1] : c.points[c.points.size() - 2];
}

}  // namespace

void repair_split_curves(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                         const MeshTopologyIndex* given) {
    auto& curves = mesh.curves();
    std::size_t candidates = 0;
    for (std::uint64_t c = 0; c < curves.size(); ++c) {
        if (is_split_candidate(curves[c], c, scope)) ++candidates;
    }
    if (candidates < 2 || candidates > kMaxCurveCandidates) return;

    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    VertexGrid grid;
    grid.build(mesh, index);
    std::unordered_map<std::uint32_t, std::uint32_t> valence;
    for (const auto& entry : index.pair_faces) {
        ++valence[entry.first.first];
        ++valence[entry.first.second];
    }
    for (const auto& entry : index.pair_edges) {
        if (index.pair_faces.find(entry.first) != index.pair_faces.end()) continue;
        ++valence[entry.first.first];
        ++valence[entry.first.second];
    }
    auto valence_of = [&](std::uint32_t v) {
        const auto it = valence.find(v);
        return it == valence.end() ? 0u : it->second;
    };
    auto faces_on = [&](std::uint32_t a, std::uint32_t b) -> std::size_t {
        const auto it = index.pair_faces.find(VertexPair::of(a, b));
        return it == index.pair_faces.end() ? 0 : it->second.size();
    };

    CurveEnds ends;
    // The curves that a scan from the first curve would still test with a chance of a join;
    // a curve that fails leaves it until an end near one of its ends changes.
    std::set<std::uint64_t> pending;
    for (std::uint64_t c = 0; c < curves.size(); ++c) {
        if (!is_split_candidate(curves[c], c, scope)) continue;
        ends.add(c, 0, curves[c].points.front());
        ends.add(c, 1, curves[c].points.back());
        pending.insert(c);
    }
    auto wake_near = [&](Vec3 point) {
        ends.near(point, [&](std::uint64_t curve, int end) {
            if (within(end_point(curves[curve], end), point, kEndMatch)) pending.insert(curve);
        });
    };

    // Tests the end of d; on success joins and returns true.
    auto try_join = [&](std::uint64_t d, int end) {
        const Vec3 e_point = end_point(curves[d], end);
        std::size_t matches = 0;
        std::uint64_t k = 0;
        int k_end = 0;
        ends.near(e_point, [&](std::uint64_t curve, int other_end) {
            if (curve == d && other_end == end) return;
            if (!is_split_candidate(curves[curve], curve, scope)) return;
            if (!within(end_point(curves[curve], other_end), e_point, kEndMatch)) return;
            ++matches;
            k = curve;
            k_end = other_end;
        });
        if (matches != 1 || k == d) return false;
        const std::uint32_t w = grid.nearest_vertex(e_point, kSnap);
        if (w == VertexGrid::kNone || valence_of(w) != 2) return false;
        const std::uint32_t h = grid.nearest_vertex(next_to_end(curves[d], end), kSnap);
        const std::uint32_t f = grid.nearest_vertex(next_to_end(curves[k], k_end), kSnap);
        if (h == VertexGrid::kNone || f == VertexGrid::kNone) return false;
        if (faces_on(w, h) != faces_on(w, f)) return false;

        Curve& cd = curves[d];
        Curve& ck = curves[k];
        const Vec3 old_d[2] = {cd.points.front(), cd.points.back()};
        const Vec3 old_k[2] = {ck.points.front(), ck.points.back()};
        std::vector<Vec3> joined = cd.points;
        if (end == 0) std::reverse(joined.begin(), joined.end());
        std::vector<Vec3> tail = ck.points;
        if (k_end == 1) std::reverse(tail.begin(), tail.end());
        joined.insert(joined.end(), tail.begin() + 1, tail.end());
        bool closed = false;
        if (joined.size() >= 4 && within(joined.front(), joined.back(), kEndMatch)) {
            joined.pop_back();
            closed = true;
        }
        ends.remove(d, old_d[0]);
        ends.remove(d, old_d[1]);
        ends.remove(k, old_k[0]);
        ends.remove(k, old_k[1]);
        cd.points = std::move(joined);
        cd.closed = closed ? 1 : 0;
        cd.arc = (cd.arc && ck.arc && !closed) ? 1 : 0;
        mesh.erase_curve(k);
        if (is_split_candidate(curves[d], d, scope)) {
            ends.add(d, 0, curves[d].points.front());
            ends.add(d, 1, curves[d].points.back());
        }
        pending.erase(k);
        pending.insert(d);
        for (const Vec3& p : {old_d[0], old_d[1], old_k[0], old_k[1]}) wake_near(p);
        if (!curves[d].points.empty()) {
            wake_near(curves[d].points.front());
            wake_near(curves[d].points.back());
        }
        ++counts.split_curves_repaired;
        changed = true;
        return true;
    };

    // Each scan starts at the first curve and ends at the first join; the curves a scan skips
    // without testing are exactly those known to fail, so starting at the first pending curve
    // gives the same joins in the same order.
    for (std::uint64_t scan = 0; scan < kScanLimit; ++scan) {
        bool joined = false;
        while (!pending.empty() && !joined) {
            const std::uint64_t d = *pending.begin();
            pending.erase(pending.begin());
            if (!is_split_candidate(curves[d], d, scope)) continue;
            joined = try_join(d, 0) || try_join(d, 1);
        }
        if (!joined) return;
    }
}

void move_faces_to_layer0(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed) {
    std::vector<std::uint32_t> ring;
    for (const std::uint32_t face : mesh.alive_faces()) {
        if (mesh.faces()[face].layer == 0) continue;
        if (scope.restricted) {
            mesh.face_vertices_into(face, ring);
            if (ring.empty() || !scope.has_ring(ring)) continue;
        }
        mesh.set_face_layer(face, 0);
        ++counts.entities_moved_to_layer0;
        changed = true;
    }
}

}  // namespace zelkor
