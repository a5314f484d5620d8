// The candidate loop of the coplanar merges: the smallest candidate pair (two valid faces, not
// rejected, in scope) of the mesh as it is now, tried in pair order until none is left. After
// the first merge the pairs of the index and its sorted candidates are kept up to date for the
// faces and edges each dissolve erased and made (found through the blocks the dissolve
// stamped), so every merge costs the dissolve plus the changed blocks, not a rebuild and
// rescan of the whole mesh; the order and the results are those of restarting the sorted scan
// on a fresh index after every merge. The dissolve asks for the faces near the merged pair
// through a corner lookup kept up in the same way, so the mesh's spatial index is not rebuilt
// after every merge.
#include "generators/face_merge_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/edit/corner_lookup.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// The parts of the topology index the merge reads, by face and edge id, kept current across
// dissolves: the ring of every valid face, the valid faces on each pair (ascending id), the
// edge records on each pair, and the candidate pairs (two faces, not rejected, in scope) in
// pair order. A candidate list may hold pairs that stopped being candidates; they are checked
// when taken, and every pair that becomes a candidate again is put back.
class MergeIndex {
  public:
    MergeIndex(Mesh& mesh, const FaceMergeSweep::InScope& in_scope, const VertexPairSet& rejected)
        : mesh_(mesh), in_scope_(in_scope), rejected_(rejected) {
        MeshTopologyIndex index;
        index.build(mesh);
        ring_of_.resize(mesh.faces().size());
        distinct_of_.resize(mesh.faces().size());
        valid_.assign(mesh.faces().size(), 0);
        for (std::size_t p = 0; p < index.faces.size(); ++p) {
            valid_[index.faces[p]] = 1;
            ring_of_[index.faces[p]] = std::move(index.rings[p]);
        }
        // Every alive face has corners, valid or not.
        corners_.rebuild(mesh);
        for (std::uint64_t f = 0; f < mesh.faces().size(); ++f) {
            if (!mesh.faces()[f].alive) continue;
            if (!valid_[f]) mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring_of_[f]);
            distinct_of(ring_of_[f], distinct_of_[f]);
            corners_.add(static_cast<std::uint32_t>(f), distinct_of_[f]);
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
    void refresh(std::uint32_t epoch, std::uint64_t vertex_count, std::uint64_t face_count,
                 std::uint64_t half_edge_count, std::uint64_t edge_count) {
        std::vector<std::uint32_t> vertices;
        for_each_record_changed_since(mesh_.vertices(), epoch, vertex_count, [&](std::uint64_t v) {
            vertices.push_back(static_cast<std::uint32_t>(v));
        });
        corners_.vertices_changed(mesh_, vertices);
        if (ring_of_.size() < mesh_.faces().size()) {
            ring_of_.resize(mesh_.faces().size());
            distinct_of_.resize(mesh_.faces().size());
            valid_.resize(mesh_.faces().size(), 0);
        }
        if (edge_pair_.size() < mesh_.edges().size())
            edge_pair_.resize(mesh_.edges().size(), kNoPair);
        // Ids past the arrays name no record the index holds.
        faces_.start(ring_of_.size());
        edges_.start(edge_pair_.size());
        for_each_record_changed_since(mesh_.faces(), epoch, face_count,
                                      [&](std::uint64_t f) { faces_.add(f); });
        for_each_record_changed_since(mesh_.edges(), epoch, edge_count,
                                      [&](std::uint64_t e) { edges_.add(e); });
        // A relinked half-edge can change a ring or an edge's ends without writing either.
        const auto& half_edges = mesh_.half_edges();
        for_each_record_changed_since(half_edges, epoch, half_edge_count, [&](std::uint64_t h) {
            faces_.add(half_edges[h].face);
            edges_.add(half_edges[h].edge);
        });
        for (const std::uint32_t f : faces_.sorted()) refresh_face(f);
        for (const std::uint32_t e : edges_.sorted()) refresh_edge(e);
    }

    const CornerLookup& corners() const { return corners_; }

  private:
    static constexpr VertexPair kNoPair{0xFFFFFFFFu, 0xFFFFFFFFu};

    static void distinct_of(const std::vector<std::uint32_t>& ring,
                            std::vector<std::uint32_t>& out) {
        out = ring;
        sort_unique(out);
    }

    bool is_candidate(VertexPair pair) const {
        const auto it = pair_faces_.find(pair);
        return it != pair_faces_.end() && it->second.size() == 2 &&
               !contains_pair(rejected_, pair) && in_scope_(pair);
    }

    static void sort_unique(std::vector<std::uint32_t>& ids) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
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

    // ring_of_ holds the ring of every alive face (empty for a dead one) and distinct_of_ its
    // vertices sorted without repeats; the pairs list the valid ones only.
    void refresh_face(std::uint32_t f) {
        if (f >= ring_of_.size()) return;
        // Most faces a refresh visits only share a block with a changed record: the ring is
        // read into a kept buffer and compared before anything is allocated.
        std::vector<std::uint32_t>& ring = ring_buffer_;
        ring.clear();
        if (mesh_.faces()[f].alive) mesh_.face_vertices_into(f, ring);
        const bool same_ring = ring == ring_of_[f];
        std::vector<std::uint32_t> sorted;
        if (!same_ring) distinct_of(ring, sorted);
        const std::size_t distinct = same_ring ? distinct_of_[f].size() : sorted.size();
        const bool valid = ring.size() >= 3 && distinct == ring.size();
        if (bool(valid_[f]) == valid && same_ring) return;
        if (!same_ring) {
            corners_.remove(f, distinct_of_[f]);
            corners_.add(f, sorted);
            distinct_of_[f] = std::move(sorted);
        }
        if (valid_[f]) {
            for_each_step(ring_of_[f], [&](VertexPair p) {
                auto it = pair_faces_.find(p);
                if (it == pair_faces_.end()) return;
                erase_sorted(it->second, f);
                if (it->second.empty()) {
                    pair_faces_.erase(it);
                } else {
                    put_back(p, it->second);
                }
            });
            valid_[f] = 0;
        }
        if (valid) {
            for_each_step(ring, [&](VertexPair p) {
                std::vector<std::uint32_t>& on_pair = pair_faces_[p];
                insert_sorted(on_pair, f);
                put_back(p, on_pair);
            });
            valid_[f] = 1;
        }
        ring_of_[f].swap(ring);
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

    // Puts P back when it is a candidate; ON_PAIR is its list of faces.
    void put_back(VertexPair p, const std::vector<std::uint32_t>& on_pair) {
        if (on_pair.size() == 2 && !contains_pair(rejected_, p) && in_scope_(p)) extra_.insert(p);
    }

    // Ids met during one refresh, each once: a stamp per id instead of sorting the repeats
    // (every half-edge of a rebuilt ring names its face).
    class IdSet {
      public:
        void start(std::uint64_t bound) {
            if (stamp_.size() < bound) stamp_.resize(bound, 0);
            bound_ = bound;
            ids_.clear();
            if (++round_ == 0) {
                std::fill(stamp_.begin(), stamp_.end(), 0);
                round_ = 1;
            }
        }
        void add(std::uint64_t id) {
            if (id >= bound_ || stamp_[id] == round_) return;
            stamp_[id] = round_;
            ids_.push_back(static_cast<std::uint32_t>(id));
        }
        const std::vector<std::uint32_t>& sorted() {
            std::sort(ids_.begin(), ids_.end());
            return ids_;
        }

      private:
        std::vector<std::uint32_t> stamp_;
        std::vector<std::uint32_t> ids_;
        std::uint64_t bound_ = 0;
        std::uint32_t round_ = 0;
    };

    Mesh& mesh_;
    IdSet faces_;
    IdSet edges_;
    CornerLookup corners_;
    const FaceMergeSweep::InScope& in_scope_;
    const VertexPairSet& rejected_;
    std::vector<std::vector<std::uint32_t>> ring_of_;
    std::vector<std::vector<std::uint32_t>> distinct_of_;
    std::vector<std::uint32_t> ring_buffer_;
    std::vector<std::uint8_t> valid_;
    std::unordered_map<VertexPair, std::vector<std::uint32_t>, VertexPairHash> pair_faces_;
    MeshTopologyIndex::PairEdges pair_edges_;
    std::vector<VertexPair> edge_pair_;
    std::vector<VertexPair> base_;
    std::size_t cursor_ = 0;
    std::set<VertexPair> extra_;
};

}  // namespace

class FaceMergeSweep::Live : public MergeIndex {
  public:
    using MergeIndex::MergeIndex;
};

std::vector<std::uint32_t> FaceMergeSweep::region(std::uint32_t face_a, std::uint32_t face_b,
                                                  bool* b_in_first) {
    std::vector<std::uint32_t> out = mesh_.flat_surface_faces(face_a);
    // The flat surface comes in ascending id order.
    const bool inside = std::binary_search(out.begin(), out.end(), face_b);
    if (b_in_first) *b_in_first = inside;
    if (inside) return out;
    const std::size_t from_a = out.size();
    for (const std::uint32_t f : mesh_.flat_surface_faces(face_b)) {
        if (!std::binary_search(out.begin(), out.begin() + from_a, f)) out.push_back(f);
    }
    return out;
}

PlanarRegionResult FaceMergeSweep::dissolve(const std::vector<std::uint32_t>& faces,
                                            VertexPair pair) {
    const std::uint64_t vertex_count = mesh_.vertices().size();
    const std::uint64_t face_count = mesh_.faces().size();
    const std::uint64_t half_edge_count = mesh_.half_edges().size();
    const std::uint64_t edge_count = mesh_.edges().size();
    const std::uint32_t epoch = open_block_epoch();
    const FacesNearBox near_box = [&](const Aabb& box, std::vector<std::uint32_t>& out) {
        live_->corners().query(box, out);
    };
    std::optional<FacesNearBoxScope> near_scope;
    if (live_) near_scope.emplace(mesh_, near_box);
    PlanarRegionResult result = mesh_.dissolve_edges(faces, pair.first, pair.second);
    near_scope.reset();
    if (live_) live_->refresh(epoch, vertex_count, face_count, half_edge_count, edge_count);
    return result;
}

std::uint64_t FaceMergeSweep::run(Mesh& mesh, const InScope& in_scope, VertexPairSet& rejected,
                                  std::uint64_t limit, const MeshTopologyIndex* given,
                                  const Attempt& attempt) {
    FaceMergeSweep sweep(mesh);
    std::uint64_t merges = 0;
    // Until the first merge the mesh is as the index describes it: scan its sorted pairs.
    {
        MeshTopologyIndex own;
        const MeshTopologyIndex& index = given ? *given : (own.build(mesh), own);
        std::vector<VertexPair> pairs;
        for (const auto& [pair, positions] : index.pair_faces) {
            if (positions.size() == 2) pairs.push_back(pair);
        }
        std::sort(pairs.begin(), pairs.end());
        for (const VertexPair& pair : pairs) {
            if (contains_pair(rejected, pair) || !in_scope(pair)) continue;
            const auto& on_pair = index.pair_faces.at(pair);
            const auto edges = index.pair_edges.find(pair);
            const MergeCandidate candidate{
                pair,
                index.faces[on_pair[0]],
                index.rings[on_pair[0]],
                index.faces[on_pair[1]],
                index.rings[on_pair[1]],
                edges == index.pair_edges.end() ? nullptr : &edges->second};
            if (attempt(candidate, sweep)) {
                ++merges;
                break;
            }
        }
        if (merges == 0) return 0;
    }
    // After each merge: the smallest candidate of the index as it is now, kept up to date.
    Live index(mesh, in_scope, rejected);
    sweep.live_ = &index;
    VertexPair pair;
    while (merges < limit && index.next(pair)) {
        const std::vector<std::uint32_t> on_pair = index.faces_on(pair);
        const MergeCandidate candidate{pair,
                                       on_pair[0],
                                       index.ring(on_pair[0]),
                                       on_pair[1],
                                       index.ring(on_pair[1]),
                                       index.edges_on(pair)};
        if (attempt(candidate, sweep)) ++merges;
    }
    return merges;
}

}  // namespace zelkor
