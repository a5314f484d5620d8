// The repair passes on stray edges, stray curves and coplanar face pairs. The stray passes are
// one index build and one sorted sweep each. The merge keeps the pairs of the index and its
// sorted candidates up to date for the faces and edges each dissolve erased and made (found
// through the blocks the dissolve stamped), so every merge costs the dissolve plus the changed
// blocks, not a rebuild and rescan of the whole mesh; the order and the results are those of
// restarting the sorted scan on a fresh index after every merge.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/edit/planar_region.h"
#include "core/mesh/mesh.h"
#include "generators/fixit_repair.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kMergeLimit = 200000;

template <class Map>
std::vector<VertexPair> sorted_keys(const Map& map) {
    std::vector<VertexPair> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::uint64_t segment_count(const Curve& curve) {
    const std::uint64_t n = curve.points.size();
    if (n < 2) return 0;
    return (curve.closed && n >= 3) ? n : n - 1;
}

bool any_seam(const Mesh& mesh, const std::vector<std::uint32_t>* edges) {
    if (!edges) return false;
    for (const std::uint32_t e : *edges) {
        if (e < mesh.edges().size() && mesh.edges()[e].seam) return true;
    }
    return false;
}

// The mergeable test on two valid faces (a the lower id) and the edge records of their pair.
bool rings_mergeable(const Mesh& mesh, std::uint32_t face_a, std::span<const std::uint32_t> ring_a,
                     std::uint32_t face_b, std::span<const std::uint32_t> ring_b,
                     const std::vector<std::uint32_t>* pair_edges) {
    if (any_seam(mesh, pair_edges)) return false;
    const Face& a = mesh.faces()[face_a];
    const Face& b = mesh.faces()[face_b];
    if (a.material != b.material || a.extras.back_material != b.extras.back_material) return false;
    const RingPlane pa = ring_newell_plane(mesh, ring_a);
    const RingPlane pb = ring_newell_plane(mesh, ring_b);
    if (!pa.ok || !pb.ok) return false;
    const auto& n = pa.normal;
    if (!(n[0] * pb.normal[0] + n[1] * pb.normal[1] + n[2] * pb.normal[2] >= 0.99999)) return false;
    const auto& verts = mesh.vertices();
    for (const auto ring : {ring_a, ring_b}) {
        for (const std::uint32_t v : ring) {
            const Vec3 p = verts[v].position();
            const double d = n[0] * (double(p.x) - pa.centroid[0]) +
                             n[1] * (double(p.y) - pa.centroid[1]) +
                             n[2] * (double(p.z) - pa.centroid[2]);
            if (!(std::fabs(d) <= 1e-4)) return false;
        }
    }
    return true;
}

}  // namespace

void remove_stray_edges(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                        const VertexPairSet& merged_pairs, const MeshTopologyIndex* given) {
    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    for (const VertexPair& pair : sorted_keys(index.pair_edges)) {
        const auto faces = index.pair_faces.find(pair);
        if (faces != index.pair_faces.end() && !faces->second.empty()) continue;
        if (!scope.has_pair(pair)) continue;
        if (contains_pair(index.degenerate_pairs, pair)) continue;
        for (const std::uint32_t edge : index.pair_edges.at(pair)) mesh.erase_edge(edge);
        if (!contains_pair(merged_pairs, pair)) ++counts.edges_removed;
        changed = true;
    }
}

void remove_stray_curves(Mesh& mesh, const FixItScope& scope, FixItCounts& counts, bool& changed,
                         const MeshTopologyIndex* given) {
    const auto loose = [](const Curve& c) { return c.alive && !c.bound; };
    if (std::none_of(mesh.curves().begin(), mesh.curves().end(), loose)) return;
    MeshTopologyIndex own;
    const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
    VertexGrid grid;
    grid.build(mesh, index);
    for (std::uint64_t c = 0; c < mesh.curves().size(); ++c) {
        const Curve& curve = mesh.curves()[c];
        if (!loose(curve) || !scope.has_curve(c)) continue;
        if (curve_touches_faces(curve, grid, index)) continue;
        counts.edges_removed += segment_count(curve);
        mesh.erase_curve(c);
        changed = true;
    }
}

bool faces_mergeable(const Mesh& mesh, const MeshTopologyIndex& index, VertexPair pair,
                     std::uint64_t position_a, std::uint64_t position_b) {
    if (position_a >= index.faces.size() || position_b >= index.faces.size()) return false;
    const auto edges = index.pair_edges.find(pair);
    return rings_mergeable(mesh, index.faces[position_a], index.rings[position_a],
                           index.faces[position_b], index.rings[position_b],
                           edges == index.pair_edges.end() ? nullptr : &edges->second);
}

namespace {

// The parts of the topology index the merge reads, by face and edge id, kept current across
// dissolves: the ring of every valid face, the valid faces on each pair (ascending id), the
// edge records on each pair, and the candidate pairs (two faces, not rejected, in scope) in
// pair order. A candidate list may hold pairs that stopped being candidates; they are checked
// when taken, and every pair that becomes a candidate again is put back.
class MergeIndex {
  public:
    MergeIndex(Mesh& mesh, const FixItScope& scope, const VertexPairSet& rejected)
        : mesh_(mesh), scope_(scope), rejected_(rejected) {
        MeshTopologyIndex index;
        index.build(mesh);
        ring_of_.resize(mesh.faces().size());
        valid_.assign(mesh.faces().size(), 0);
        for (std::size_t p = 0; p < index.faces.size(); ++p) {
            valid_[index.faces[p]] = 1;
            ring_of_[index.faces[p]] = std::move(index.rings[p]);
        }
        pair_faces_.max_load_factor(1.0f);
        pair_faces_.reserve(index.pair_faces.size());
        for (auto& [pair, positions] : index.pair_faces) {
            std::vector<std::uint32_t>& ids = pair_faces_[pair];
            ids.reserve(positions.size());
            for (const std::uint64_t p : positions) ids.push_back(index.faces[p]);
        }
        edge_pair_.assign(mesh.edges().size(), kNoPair);
        for (auto& [pair, ids] : index.pair_edges) {
            for (const std::uint32_t e : ids) edge_pair_[e] = pair;
        }
        pair_edges_ = std::move(index.pair_edges);
        for (const auto& [pair, ids] : pair_faces_) {
            if (is_candidate(pair)) base_.push_back(pair);
        }
        std::sort(base_.begin(), base_.end());
    }

    // The smallest candidate pair, or false when none is left.
    bool next(VertexPair& out) {
        while (true) {
            const bool have_base = cursor_ < base_.size();
            const bool have_extra = !extra_.empty();
            if (!have_base && !have_extra) return false;
            VertexPair pair;
            if (have_extra && (!have_base || *extra_.begin() < base_[cursor_])) {
                pair = *extra_.begin();
                extra_.erase(extra_.begin());
            } else {
                pair = base_[cursor_++];
            }
            if (is_candidate(pair)) {
                out = pair;
                return true;
            }
        }
    }

    const std::vector<std::uint32_t>& faces_on(VertexPair pair) const {
        return pair_faces_.at(pair);
    }
    const std::vector<std::uint32_t>& ring(std::uint32_t face) const { return ring_of_[face]; }
    const std::vector<std::uint32_t>* edges_on(VertexPair pair) const {
        const auto it = pair_edges_.find(pair);
        return it == pair_edges_.end() ? nullptr : &it->second;
    }

    // Brings the index up to date after an edit that began at `epoch` with the given counts.
    void refresh(std::uint32_t epoch, std::uint64_t face_count, std::uint64_t half_edge_count,
                 std::uint64_t edge_count) {
        std::vector<std::uint32_t> faces, edges;
        collect_changed(mesh_.faces(), epoch, face_count,
                        [&](std::uint64_t f) { faces.push_back(static_cast<std::uint32_t>(f)); });
        collect_changed(mesh_.edges(), epoch, edge_count,
                        [&](std::uint64_t e) { edges.push_back(static_cast<std::uint32_t>(e)); });
        // A relinked half-edge can change a ring or an edge's ends without writing either.
        const auto& half_edges = mesh_.half_edges();
        collect_changed(half_edges, epoch, half_edge_count, [&](std::uint64_t h) {
            if (half_edges[h].face != kNoId) faces.push_back(half_edges[h].face);
            if (half_edges[h].edge != kNoId) edges.push_back(half_edges[h].edge);
        });
        sort_unique(faces);
        sort_unique(edges);
        if (ring_of_.size() < mesh_.faces().size()) {
            ring_of_.resize(mesh_.faces().size());
            valid_.resize(mesh_.faces().size(), 0);
        }
        if (edge_pair_.size() < mesh_.edges().size())
            edge_pair_.resize(mesh_.edges().size(), kNoPair);
        for (const std::uint32_t f : faces) refresh_face(f);
        for (const std::uint32_t e : edges) refresh_edge(e);
    }

  private:
    static constexpr VertexPair kNoPair{0xFFFFFFFFu, 0xFFFFFFFFu};

    bool is_candidate(VertexPair pair) const {
        const auto it = pair_faces_.find(pair);
        return it != pair_faces_.end() && it->second.size() == 2 &&
               !contains_pair(rejected_, pair) && scope_.has_pair(pair);
    }

    static void sort_unique(std::vector<std::uint32_t>& ids) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }

    // Every record below the old count in a block stamped since the epoch, and every record
    // appended after it.
    template <class T, class Visit>
    static void collect_changed(const StampedArray<T>& array, std::uint32_t epoch,
                                std::uint64_t old_count, Visit visit) {
        const auto& stamps = array.block_stamps();
        const std::uint64_t size = array.size();
        for (std::uint64_t k = 0; k < stamps.size() && k * kBlockSize < old_count; ++k) {
            if (stamps[k] < epoch) continue;
            const std::uint64_t end = std::min({(k + 1) * kBlockSize, old_count, size});
            for (std::uint64_t i = k * kBlockSize; i < end; ++i) visit(i);
        }
        for (std::uint64_t i = old_count; i < size; ++i) visit(i);
    }

    template <class V>
    static void insert_sorted(std::vector<V>& list, V value) {
        list.insert(std::lower_bound(list.begin(), list.end(), value), value);
    }
    template <class V>
    static void erase_sorted(std::vector<V>& list, V value) {
        const auto it = std::lower_bound(list.begin(), list.end(), value);
        if (it != list.end() && *it == value) list.erase(it);
    }

    template <class Visit>
    static void for_each_step(const std::vector<std::uint32_t>& ring, Visit visit) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) visit(VertexPair::of(ring[i], ring[(i + 1) % n]));
    }

    void refresh_face(std::uint32_t f) {
        if (f >= ring_of_.size()) return;
        std::vector<std::uint32_t> ring;
        bool valid = false;
        if (mesh_.faces()[f].alive) {
            mesh_.face_vertices_into(f, ring);
            std::vector<std::uint32_t> sorted = ring;
            std::sort(sorted.begin(), sorted.end());
            valid = ring.size() >= 3 &&
                    std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
        }
        if (valid_[f] && valid && ring == ring_of_[f]) return;
        if (valid_[f]) {
            for_each_step(ring_of_[f], [&](VertexPair p) {
                auto it = pair_faces_.find(p);
                if (it == pair_faces_.end()) return;
                erase_sorted(it->second, f);
                if (it->second.empty()) {
                    pair_faces_.erase(it);
                } else {
                    put_back(p);
                }
            });
            ring_of_[f].clear();
            valid_[f] = 0;
        }
        if (valid) {
            for_each_step(ring, [&](VertexPair p) {
                insert_sorted(pair_faces_[p], f);
                put_back(p);
            });
            ring_of_[f] = std::move(ring);
            valid_[f] = 1;
        }
    }

    void refresh_edge(std::uint32_t e) {
        if (e >= edge_pair_.size()) return;
        if (!(edge_pair_[e] == kNoPair)) {
            auto it = pair_edges_.find(edge_pair_[e]);
            if (it != pair_edges_.end()) {
                erase_sorted(it->second, e);
                if (it->second.empty()) pair_edges_.erase(it);
            }
            edge_pair_[e] = kNoPair;
        }
        std::uint32_t a = 0, b = 0;
        if (!mesh_.edges()[e].alive || !mesh_.edge_endpoints(e, a, b) || a == b) return;
        edge_pair_[e] = VertexPair::of(a, b);
        insert_sorted(pair_edges_[edge_pair_[e]], e);
    }

    void put_back(VertexPair p) {
        if (is_candidate(p)) extra_.insert(p);
    }

    Mesh& mesh_;
    const FixItScope& scope_;
    const VertexPairSet& rejected_;
    std::vector<std::vector<std::uint32_t>> ring_of_;
    std::vector<std::uint8_t> valid_;
    std::unordered_map<VertexPair, std::vector<std::uint32_t>, VertexPairHash> pair_faces_;
    MeshTopologyIndex::PairEdges pair_edges_;
    std::vector<VertexPair> edge_pair_;
    std::vector<VertexPair> base_;
    std::size_t cursor_ = 0;
    std::set<VertexPair> extra_;
};

}  // namespace

void merge_coplanar_face_pairs(Mesh& mesh, const FixItScope& scope, FixItCounts& counts,
                               bool& changed, VertexPairSet& merged_pairs,
                               VertexPairSet& rejected_pairs, const MeshTopologyIndex* given) {
    std::uint64_t merges = 0;
    // One try of a candidate pair (a the lower face id); `live` is kept up to date when given.
    auto attempt = [&](VertexPair pair, std::uint32_t a, std::span<const std::uint32_t> ring_a,
                       std::uint32_t b, std::span<const std::uint32_t> ring_b,
                       const std::vector<std::uint32_t>* edges, MergeIndex* live) {
        if (!rings_mergeable(mesh, a, ring_a, b, ring_b, edges)) {
            insert_pair(rejected_pairs, pair);
            return false;
        }
        std::vector<std::uint32_t> region = mesh.flat_surface_faces(a);
        if (std::binary_search(region.begin(), region.end(), b)) {
            insert_pair(rejected_pairs, pair);
            return false;
        }
        const std::size_t from_a = region.size();
        for (const std::uint32_t f : mesh.flat_surface_faces(b)) {
            // The flat surface comes in ascending id order.
            if (!std::binary_search(region.begin(), region.begin() + from_a, f)) {
                region.push_back(f);
            }
        }
        const std::uint64_t face_count = mesh.faces().size();
        const std::uint64_t half_edge_count = mesh.half_edges().size();
        const std::uint64_t edge_count = mesh.edges().size();
        const std::uint32_t epoch = open_block_epoch();
        const PlanarRegionResult result = mesh.dissolve_edges(region, pair.first, pair.second);
        if (live) live->refresh(epoch, face_count, half_edge_count, edge_count);
        if (!result.ok) {
            insert_pair(rejected_pairs, pair);
            return false;
        }
        ++counts.faces_merged;
        ++counts.edges_removed;
        insert_pair(merged_pairs, pair);
        changed = true;
        ++merges;
        return true;
    };

    // Until the first merge the mesh is as the index describes it: scan its sorted pairs.
    {
        MeshTopologyIndex own;
        const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
        std::vector<VertexPair> pairs;
        for (const auto& [pair, positions] : index.pair_faces) {
            if (positions.size() == 2) pairs.push_back(pair);
        }
        std::sort(pairs.begin(), pairs.end());
        bool merged = false;
        for (const VertexPair& pair : pairs) {
            if (contains_pair(rejected_pairs, pair) || !scope.has_pair(pair)) continue;
            const auto& on_pair = index.pair_faces.at(pair);
            const auto edges = index.pair_edges.find(pair);
            if (attempt(pair, index.faces[on_pair[0]], index.rings[on_pair[0]],
                        index.faces[on_pair[1]], index.rings[on_pair[1]],
                        edges == index.pair_edges.end() ? nullptr : &edges->second, nullptr)) {
                merged = true;
                break;
            }
        }
        if (!merged) return;
    }
    // After each merge: the smallest candidate of the index as it is now, kept up to date.
    MergeIndex index(mesh, scope, rejected_pairs);
    VertexPair pair;
    while (merges < kMergeLimit && index.next(pair)) {
        const std::vector<std::uint32_t> on_pair = index.faces_on(pair);
        attempt(pair, on_pair[0], index.ring(on_pair[0]), on_pair[1], index.ring(on_pair[1]),
                index.edges_on(pair), &index);
    }
}

}  // namespace zelkor
