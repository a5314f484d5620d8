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
#include <bit>
#include <cmath>
#include <limits>
#include <cstring>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/edit/corner_lookup.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "core/mesh/newell_normals.h"
#include "generators/face_merge_batch.h"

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
        forward_.resize(mesh.faces().size());
        std::iota(forward_.begin(), forward_.end(), 0u);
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

    // The faces on the pair now, ascending.
    std::vector<std::uint32_t> faces_on(VertexPair pair) {
        std::vector<std::uint32_t> out = pair_faces_.at(pair);
        for (std::uint32_t& f : out) f = resolve(f);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The face a listed id stands for now: itself, or the face a merge built from it.
    std::uint32_t resolve(std::uint32_t f) {
        if (f >= forward_.size()) return f;
        while (forward_[f] != f) {
            forward_[f] = forward_[forward_[f]];
            f = forward_[f];
        }
        return f;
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
        grow();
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

    // Brings the index up to date after the merge of faces A and B into MADE, as
    // FaceMergeSweep::quick_dissolve makes it: the pairs of the sides
    // the merged face keeps name it through A's and B's ids, the shared pairs RUN lose both
    // faces, and of the edge records erased only those with a seam leave the lists (the rest,
    // and the merged face's own, have no seam, which is all the lists are asked about).
    // RING is taken (it is left holding a spare buffer).
    void merged(std::uint32_t a, std::uint32_t b, std::uint32_t made,
                std::vector<std::uint32_t>& ring, const std::vector<VertexPair>& run,
                const std::vector<std::uint32_t>& erased_seams) {
        grow();
        const std::uint32_t to = made;
        forward_[a] = to;
        forward_[b] = to;
        ring_of_[made].swap(ring);
        // The larger of the old rings' buffers is kept for the next merged ring.
        ring.swap(ring_of_[a].capacity() > ring_of_[b].capacity() ? ring_of_[a] : ring_of_[b]);
        for (const std::uint32_t f : {a, b}) {
            ring_of_[f].clear();
            valid_[f] = 0;
        }
        valid_[made] = 1;
        // A's and B's corners stay listed, standing for the merged face.
        for (const VertexPair p : run) {
            auto it = pair_faces_.find(p);
            if (it == pair_faces_.end()) continue;
            std::vector<std::uint32_t>& on_pair = it->second;
            on_pair.erase(std::remove_if(on_pair.begin(), on_pair.end(),
                                         [&](std::uint32_t f) { return resolve(f) == to; }),
                          on_pair.end());
            if (on_pair.empty()) {
                pair_faces_.erase(it);
            } else {
                put_back(p, on_pair);
            }
        }
        for (const std::uint32_t e : erased_seams) refresh_edge(e);
    }

    // The faces using a vertex inside the box, with repeats, as they are now.
    void faces_near(const Aabb& box, std::vector<std::uint32_t>& out) {
        const std::size_t from = out.size();
        corners_.query(box, out);
        for (std::size_t i = from; i < out.size(); ++i) out[i] = resolve(out[i]);
    }

  private:
    static constexpr VertexPair kNoPair{0xFFFFFFFFu, 0xFFFFFFFFu};

    static void distinct_of(const std::vector<std::uint32_t>& ring,
                            std::vector<std::uint32_t>& out) {
        out = ring;
        sort_unique(out);
    }

    void grow() {
        const std::size_t faces = mesh_.faces().size();
        if (ring_of_.size() < faces) {
            ring_of_.resize(faces);
            distinct_of_.resize(faces);
            valid_.resize(faces, 0);
        }
        const std::size_t old = forward_.size();
        if (old < faces) {
            forward_.resize(faces);
            std::iota(forward_.begin() + static_cast<std::ptrdiff_t>(old), forward_.end(),
                      static_cast<std::uint32_t>(old));
        }
        if (edge_pair_.size() < mesh_.edges().size())
            edge_pair_.resize(mesh_.edges().size(), kNoPair);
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
        // The same ring is the same validity.
        if (ring == ring_of_[f]) return;
        std::vector<std::uint32_t> sorted;
        distinct_of(ring, sorted);
        const bool valid = ring.size() >= 3 && sorted.size() == ring.size();
        corners_.remove(f, distinct_of_[f]);
        corners_.add(f, sorted);
        distinct_of_[f] = std::move(sorted);
        if (valid_[f]) {
            for_each_step(ring_of_[f], [&](VertexPair p) {
                auto it = pair_faces_.find(p);
                if (it == pair_faces_.end()) return;
                // The list may name the face through the ids of the faces merged into it.
                it->second.erase(std::remove_if(it->second.begin(), it->second.end(),
                                                [&](std::uint32_t g) { return resolve(g) == f; }),
                                 it->second.end());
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
                on_pair.push_back(f);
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
    // Per face id: the face it stands for now (itself unless a merge built a face from it).
    std::vector<std::uint32_t> forward_;
    // The valid faces on each pair, each named by its id or by that of a face merged into it.
    std::unordered_map<VertexPair, std::vector<std::uint32_t>, VertexPairHash> pair_faces_;
    MeshTopologyIndex::PairEdges pair_edges_;
    std::vector<VertexPair> edge_pair_;
    std::vector<VertexPair> base_;
    std::size_t cursor_ = 0;
    std::set<VertexPair> extra_;
};

thread_local bool t_quick_dissolves = true;

float coordinate_of(Vec3 p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

// Coordinates up to this size keep the dissolve's float plane coordinates well inside the
// margin between the sides' separation and its welding tolerance.
constexpr double kQuickMagnitude = 512.0;

}  // namespace

PlainFaceDissolves::PlainFaceDissolves() : previous_(t_quick_dissolves) {
    t_quick_dissolves = false;
}
PlainFaceDissolves::~PlainFaceDissolves() { t_quick_dissolves = previous_; }

class FaceMergeSweep::Live : public MergeIndex {
  public:
    using MergeIndex::MergeIndex;
};

std::vector<std::uint32_t> FaceMergeSweep::region(std::uint32_t face_a, std::uint32_t face_b,
                                                  bool* b_in_first) {
    // A flat surface reaches past a face only across its soft or seam sides: an island this
    // loop built with none (they never have seams) is its own.
    const auto flat_surface = [&](std::uint32_t f) {
        if (f < island_.size() && island_[f] && !soft_side_[f] && mesh_.faces()[f].alive)
            return std::vector<std::uint32_t>{f};
        return mesh_.flat_surface_faces(f);
    };
    std::vector<std::uint32_t> out = flat_surface(face_a);
    // The flat surface comes in ascending id order.
    const bool inside = std::binary_search(out.begin(), out.end(), face_b);
    if (b_in_first) *b_in_first = inside;
    if (inside) return out;
    const std::size_t from_a = out.size();
    for (const std::uint32_t f : flat_surface(face_b)) {
        if (!std::binary_search(out.begin(), out.begin() + from_a, f)) out.push_back(f);
    }
    return out;
}

PlanarRegionResult FaceMergeSweep::dissolve(const std::vector<std::uint32_t>& faces,
                                            VertexPair pair, bool same_facing) {
    const std::uint64_t vertex_count = mesh_.vertices().size();
    const std::uint64_t face_count = mesh_.faces().size();
    const std::uint64_t half_edge_count = mesh_.half_edges().size();
    const std::uint64_t edge_count = mesh_.edges().size();
    const std::uint32_t epoch = open_block_epoch();
    PlanarRegionResult result;
    const bool quick = same_facing && t_quick_dissolves && quick_dissolve(faces, pair, result);
    if (quick) ++merges_;
    if (quick && live_ && result.new_faces.size() == 1) {
        live_->merged(faces[0], faces[1], result.new_faces[0], ids_, quick_run_,
                      quick_erased_seams_);
        return result;
    }
    if (!quick) {
        const FacesNearBox near_box = [&](const Aabb& box, std::vector<std::uint32_t>& out) {
            live_->faces_near(box, out);
        };
        std::optional<FacesNearBoxScope> near_scope;
        if (live_) near_scope.emplace(mesh_, near_box);
        result = mesh_.dissolve_edges(faces, pair.first, pair.second);
        // The arrangement may weld, split and add points: the sides are asked again (when
        // enough merges have passed since the last time).
        if (result.ok) {
            apart_ = -1;
            ++merges_;
        }
    }
    if (live_) live_->refresh(epoch, vertex_count, face_count, half_edge_count, edge_count);
    return result;
}

bool FaceMergeSweep::sides_apart() {
    // The test reads the whole mesh: it waits for a few merges, and after a dissolve of the
    // mesh's own it is asked again only once merges as many as a sixty-fourth of the faces
    // have passed, so that it costs a few steps a merge, whatever the mix.
    if (apart_ < 0) {
        const std::uint64_t wait =
            checked_ ? std::max<std::uint64_t>(64, mesh_.faces().size() / 64) : 4;
        if (merges_ - checked_at_ < wait) return false;
        checked_ = true;
        checked_at_ = merges_;
        std::vector<VertexPair> sides;
        std::vector<std::uint32_t> ring, sorted;
        for (std::uint64_t f = 0; f < mesh_.faces().size(); ++f) {
            if (!mesh_.faces()[f].alive) continue;
            mesh_.face_vertices_into(static_cast<std::uint32_t>(f), ring);
            sorted = ring;
            std::sort(sorted.begin(), sorted.end());
            if (ring.size() < 3 || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
                continue;
            for (std::size_t i = 0; i < ring.size(); ++i)
                sides.push_back(VertexPair::of(ring[i], ring[(i + 1) % ring.size()]));
        }
        std::sort(sides.begin(), sides.end());
        sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
        apart_ = sides_keep_apart(mesh_, sides, kQuickMagnitude) ? 1 : 0;
    }
    return apart_ == 1;
}

FaceMergeSweep::SideFlags FaceMergeSweep::flags_of(std::uint32_t h) const {
    SideFlags f;
    const std::uint32_t e = mesh_.half_edges()[h].edge;
    if (e < mesh_.edges().size()) {
        f.soft = mesh_.edges()[e].soft != 0;
        f.visible = mesh_.edges()[e].visible != 0;
        f.seam = mesh_.edges()[e].seam != 0;
    }
    return f;
}

// A face this loop built from two rings: an island (no side shared with another face, SOFT
// when some side is soft), whose half-edges are listed by the vertex they leave.
void FaceMergeSweep::note_island(std::uint32_t face, const std::vector<std::uint32_t>& ring,
                                 bool soft) {
    if (island_.size() <= face) {
        island_.resize(std::size_t(face) + 1, 0);
        soft_side_.resize(std::size_t(face) + 1, 0);
    }
    island_[face] = 1;
    soft_side_[face] = soft ? 1 : 0;
    if (leaving_.size() < mesh_.vertices().size()) leaving_.resize(mesh_.vertices().size());
    for (const std::uint32_t h : ring) {
        const std::uint32_t v = mesh_.half_edges()[h].vertex;
        if (v < leaving_.size()) leaving_[v].push_back(h);
    }
}

// The Newell sum of a ring with what tells whether it is exact. Each term, (ya - yb)(za + zb)
// and its turns, is exact when its difference, sum and product are (each checked by its
// rounding error); a sum of exact terms that are all whole multiples of 2^low and whose
// absolute values add up to at most 2^(51 + low) is exact after every step, in any order, so
// it is the sum Mesh::ring_normal and ring_newell_plane take whichever corner the ring starts
// at, and the sum of a merged ring is that of its two parts (the shared sides' terms cancel).
FaceMergeSweep::ExactNewell FaceMergeSweep::exact_newell(
    const std::vector<std::uint32_t>& ring) const {
    ExactNewell out;
    out.low = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
               std::numeric_limits<int>::max()};
    const auto& verts = mesh_.vertices();
    const std::size_t n = ring.size();
    const auto exact_sum = [](double a, double b, double& s) {
        s = a + b;
        const double bb = s - a;
        return (a - (s - bb)) + (b - bb) == 0.0;
    };
    bool exact = n >= 3;
    for (std::size_t i = 0; i < n && exact; ++i) {
        if (ring[i] >= verts.size() || ring[(i + 1) % n] >= verts.size()) return out;
        const Vec3 a = verts[ring[i]].position();
        const Vec3 b = verts[ring[(i + 1) % n]].position();
        const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        for (int k = 0; k < 3 && exact; ++k) {
            // Component k: (p[k+1] difference) times (p[k+2] sum).
            const int u = (k + 1) % 3, w = (k + 2) % 3;
            double d = 0, t = 0;
            exact = exact_sum(pa[u], -pb[u], d) && exact_sum(pa[w], pb[w], t);
            const double term = d * t;
            exact = exact && std::isfinite(term) && std::fma(d, t, -term) == 0.0;
            if (!exact || term == 0.0) continue;
            int e = 0;
            const double m = std::frexp(term, &e);
            const auto bits = static_cast<std::uint64_t>(std::fabs(std::ldexp(m, 53)));
            out.low[k] = std::min(out.low[k], e - 53 + std::countr_zero(bits));
            out.sum[k] += term;
            out.magnitude[k] += std::fabs(term);
        }
    }
    for (int k = 0; k < 3 && exact; ++k) {
        exact = out.magnitude[k] == 0.0 ||
                (out.low[k] > -1000 && out.magnitude[k] <= std::ldexp(1.0, 51 + out.low[k]));
    }
    out.exact = exact;
    return out;
}

void FaceMergeSweep::note_plane(std::uint32_t face, const ExactNewell& sums) {
    if (sums_.size() <= face) {
        sums_.resize(std::size_t(face) + 1);
        planes_.resize(std::size_t(face) + 1);
    }
    sums_[face] = sums;
    RingPlane plane;
    if (sums.exact) {
        const double nx = sums.sum[0], ny = sums.sum[1], nz = sums.sum[2];
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len >= 1e-12 && std::isfinite(len)) {
            plane.ok = true;
            plane.normal = {nx / len, ny / len, nz / len};
        }
    }
    planes_[face] = plane;
}

void FaceMergeSweep::note_level(std::uint32_t face, const std::vector<std::uint32_t>& ring) {
    if (level_axis_.size() <= face) {
        level_axis_.resize(std::size_t(face) + 1, -1);
        level_.resize(std::size_t(face) + 1, 0.0f);
        ring_size_.resize(std::size_t(face) + 1, 0);
    }
    ring_size_[face] = static_cast<std::uint32_t>(ring.size());
    level_axis_[face] = -1;
    if (ring.empty()) return;
    const auto& verts = mesh_.vertices();
    for (int k = 0; k < 3; ++k) {
        const auto coordinate = [&](std::uint32_t v) { return coordinate_of(verts[v].position(), k); };
        const float c = coordinate(ring[0]);
        if (std::all_of(ring.begin(), ring.end(), [&](std::uint32_t v) { return coordinate(v) == c; })) {
            level_axis_[face] = static_cast<std::int8_t>(k);
            level_[face] = c;
            return;
        }
    }
}

int FaceMergeSweep::level_axis(std::uint32_t face, float& level) const {
    if (face >= level_axis_.size()) return -1;
    level = level_[face];
    return level_axis_[face];
}

const RingPlane* FaceMergeSweep::known_plane(std::uint32_t face) const {
    return face < sums_.size() && sums_[face].exact && planes_[face].ok ? &planes_[face]
                                                                         : nullptr;
}

// The half-edge of FACE that leaves V, among the listed ones (those of other faces, or of
// none any more, are dropped as they are met).
std::uint32_t FaceMergeSweep::leaving(std::uint32_t v, std::uint32_t face) {
    if (v >= leaving_.size()) return kNoId;
    std::vector<std::uint32_t>& list = leaving_[v];
    const auto& half_edges = mesh_.half_edges();
    for (std::size_t k = 0; k < list.size();) {
        const HalfEdge& he = half_edges[list[k]];
        if (!he.alive || he.vertex != v || he.face >= island_.size() || !island_[he.face] ||
            !mesh_.faces()[he.face].alive) {
            list[k] = list.back();
            list.pop_back();
            continue;
        }
        if (he.face == face) return list[k];
        ++k;
    }
    return kNoId;
}

// The end of a merge from two rings, as the dissolve ends: the old edge records no face uses
// any more are erased (those with a seam noted for the loop's index) and the leftover sides
// added as curves; the shared pairs are noted too.
void FaceMergeSweep::finish_merge(const std::vector<std::uint32_t>& old_edges,
                                  const RingMerge& plan, PlanarRegionResult& result) {
    const std::size_t m = ring_a_.size();
    quick_erased_seams_.clear();
    for (const std::uint32_t e : old_edges) {
        if (!mesh_.alive_edge_without_face(e)) continue;
        if (mesh_.edges()[e].seam) quick_erased_seams_.push_back(e);
        mesh_.erase_edge(e);
    }
    quick_run_.clear();
    for (std::size_t k = 0; k < plan.run; ++k) {
        const std::size_t i = (plan.first + k) % m;
        quick_run_.push_back(VertexPair::of(ring_a_[i], ring_a_[(i + 1) % m]));
    }
    for (const auto& [from, to] : plan.curves) {
        mesh_.add_curve({from, to}, false);
        ++result.curves_added;
    }
}

// The merge of A into the island B in place: B's half-edges and edges along the sides it keeps
// become the merged face's (the dissolve would make fresh records with the same ends and
// flags), A's kept sides get fresh ones, B's shared sides are erased. The merged face gets
// the id, ring, start corner, normal and attributes the dissolve gives it; the cost is A's
// ring, the shared run and one pass over B's kept half-edges to name the new face.
bool FaceMergeSweep::merge_into_island(std::uint32_t fa, std::uint32_t fb, const Face& face_a,
                                       VertexPair pair, PlanarRegionResult& result) {
    const std::size_t m = ring_a_.size();
    const auto& half_edges = mesh_.half_edges();
    const NextOnRing b_next = [&](std::uint32_t v) {
        const std::uint32_t h = leaving(v, fb);
        return h == kNoId ? kNoId : half_edges[half_edges[h].next].vertex;
    };
    RingMerge plan;
    if (!plan_ring_merge(mesh_, ring_a_, pair, b_next, plan)) return false;
    const std::size_t j1 = plan.first, j2 = (plan.first + plan.run) % m;
    for (std::size_t k = 0; k < plan.run; ++k) {
        const std::size_t i = (plan.first + k) % m;
        const SideFlags a_side = flags_of(half_a_[i]);
        const std::uint32_t hb = leaving(ring_a_[(i + 1) % m], fb);
        if (hb == kNoId) return false;
        const SideFlags b_side = flags_of(hb);
        if (a_side.soft || a_side.seam || b_side.soft || b_side.seam) return false;
    }
    // B's kept half-edges run from b_first (leaving the run's first vertex) to b_last (into
    // its last); its shared ones from b_run round to b_first.
    const std::uint32_t b_first = leaving(ring_a_[j1], fb);
    const std::uint32_t b_run = leaving(ring_a_[j2], fb);
    if (b_first == kNoId || b_run == kNoId) return false;
    const std::uint32_t b_last = half_edges[b_run].prev;
    std::vector<std::uint32_t> shared;
    for (std::uint32_t h = b_run; h != b_first && shared.size() <= plan.run; h = half_edges[h].next)
        shared.push_back(h);
    if (shared.size() != plan.run || b_last >= half_edges.size() ||
        half_edges[b_last].next != b_run)
        return false;
    const std::size_t kept = m - plan.run;  // A's sides j2 round to j1
    const ExactNewell a_sums = exact_newell(ring_a_);
    bool soft = false;
    for (std::size_t t = 0; t < kept; ++t) soft = soft || flags_of(half_a_[(j2 + t) % m]).soft;

    // From here on the mesh changes.
    mesh_.touch(kDirtyAll);
    std::vector<std::uint32_t> old_edges;
    old_edges.reserve(m);
    for (const std::uint32_t h : half_a_) old_edges.push_back(half_edges[h].edge);
    mesh_.erase_face(fa);
    auto& hs = mesh_.half_edges();
    auto& es = mesh_.edges();
    const auto made = static_cast<std::uint32_t>(mesh_.faces().size());
    const auto h0 = static_cast<std::uint32_t>(hs.size());
    const auto e0 = static_cast<std::uint32_t>(es.size());
    const auto side = [&](std::size_t t) { return h0 + 2 * static_cast<std::uint32_t>(t); };
    const auto twin_of = [&](std::uint32_t h) { return hs[h].twin; };
    for (std::size_t t = 0; t < kept; ++t) {
        const std::size_t i = (j2 + t) % m;
        const SideFlags flags = flags_of(half_a_[i]);
        HalfEdge in;
        in.vertex = ring_a_[i];
        in.twin = side(t) + 1;
        in.next = t + 1 < kept ? side(t + 1) : b_first;
        in.prev = t > 0 ? side(t - 1) : b_last;
        in.face = made;
        in.edge = e0 + static_cast<std::uint32_t>(t);
        HalfEdge out;
        out.vertex = ring_a_[(i + 1) % m];
        out.twin = side(t);
        out.edge = in.edge;
        // The face-less twins run the other way round.
        out.next = t > 0 ? side(t - 1) + 1 : twin_of(b_last);
        out.prev = t + 1 < kept ? side(t + 1) + 1 : twin_of(b_first);
        hs.push_back(in);
        hs.push_back(out);
        Edge edge;
        edge.half_edge = side(t);
        edge.soft = flags.soft ? 1 : 0;
        edge.visible = flags.visible ? 1 : 0;
        edge.seam = 0;
        es.push_back(edge);
    }
    {
        const std::uint32_t tb_first = twin_of(b_first), tb_last = twin_of(b_last);
        hs.write(b_first).prev = side(kept - 1);
        hs.write(b_last).next = side(0);
        hs.write(tb_first).next = side(kept - 1) + 1;
        hs.write(tb_last).prev = side(0) + 1;
    }
    // B's shared sides lose their face, its kept ones name the merged face (on the walk that
    // reads the merged ring).
    for (const std::uint32_t h : shared) hs.write(h).face = kNoId;
    clear_face_alive(mesh_.faces().write(fb));
    result.faces_removed = 2;
    const std::uint32_t first_half_edge =
        plan.start == j1 ? b_first : side((plan.start + m - j2) % m);
    const std::size_t length = m + ring_size_[fb] - 2 * plan.run;
    ids_.resize(length);
    {
        std::uint32_t h = first_half_edge;
        for (std::size_t k = 0; k < length; ++k) {
            if (h < h0) hs.write(h).face = made;
            ids_[k] = hs[h].vertex;
            h = hs[h].next;
        }
    }
    // The merged ring's Newell sum is A's and B's when both are exact and their sum is too;
    // else the ring is summed as the dissolve's face is.
    ExactNewell sums;
    if (fb < sums_.size() && sums_[fb].exact && a_sums.exact) {
        sums.exact = true;
        for (int k = 0; k < 3; ++k) {
            sums.sum[k] = a_sums.sum[k] + sums_[fb].sum[k];
            sums.magnitude[k] = a_sums.magnitude[k] + sums_[fb].magnitude[k];
            sums.low[k] = std::min(a_sums.low[k], sums_[fb].low[k]);
            sums.exact = sums.exact &&
                         (sums.magnitude[k] == 0.0 ||
                          (sums.low[k] > -1000 &&
                           sums.magnitude[k] <= std::ldexp(1.0, 51 + sums.low[k])));
        }
    }
    Face face;
    face.first_half_edge = first_half_edge;
    face.normal = sums.exact ? unit_newell(NewellSum{sums.sum[0], sums.sum[1], sums.sum[2]})
                             : mesh_.ring_normal(ids_);
    mesh_.faces().push_back(face);
    mesh_.set_face_material(made, face_a.material);
    mesh_.set_face_layer(made, face_a.layer);
    mesh_.set_face_visible(made, face_a.visible);
    mesh_.set_face_extras(made, face_a.extras);
    result.new_faces.push_back(made);
    for (const std::uint32_t h : shared) mesh_.erase_edge(mesh_.half_edges()[h].edge);
    finish_merge(old_edges, plan, result);
    std::vector<std::uint32_t> fresh(kept);
    for (std::size_t t = 0; t < kept; ++t) fresh[t] = side(t);
    note_island(made, fresh, soft || soft_side_[fb]);
    note_plane(made, sums.exact ? sums : exact_newell(ids_));
    // Level along B's axis when A is too.
    float level = 0.0f;
    const int axis = level_axis(fb, level);
    if (level_axis_.size() <= made) {
        level_axis_.resize(std::size_t(made) + 1, -1);
        level_.resize(std::size_t(made) + 1, 0.0f);
        ring_size_.resize(std::size_t(made) + 1, 0);
    }
    ring_size_[made] = static_cast<std::uint32_t>(length);
    level_axis_[made] = -1;
    if (axis >= 0 && std::all_of(ring_a_.begin(), ring_a_.end(), [&](std::uint32_t v) {
            return coordinate_of(mesh_.vertices()[v].position(), axis) == level;
        })) {
        level_axis_[made] = static_cast<std::int8_t>(axis);
        level_[made] = level;
    }
    result.ok = true;
    return true;
}

// What Mesh::dissolve_edges does with the two faces when plan_ring_merge vouches for them:
// the rings are read, the faces erased, the merged face added with the first face's
// attributes and the flags of the sides it keeps (no seams), the edge records no face uses
// any more erased and the leftover sides added as curves, in that order.
bool FaceMergeSweep::quick_dissolve(const std::vector<std::uint32_t>& faces, VertexPair pair,
                                    PlanarRegionResult& result) {
    if (faces.size() != 2) return false;
    const std::uint32_t fa = faces[0], fb = faces[1];
    const auto& all = mesh_.faces();
    if (fa >= all.size() || fb >= all.size() || fa == fb || !all[fa].alive || !all[fb].alive)
        return false;
    const Face face_a = all[fa], face_b = all[fb];
    // The merged face takes the attributes of the face holding the dissolve's test point.
    if (face_a.material != face_b.material || face_a.layer != face_b.layer ||
        face_a.visible != face_b.visible || !(face_a.extras == face_b.extras))
        return false;
    mesh_.face_vertices_into(fa, ring_a_);
    mesh_.face_half_edges_into(fa, half_a_);
    const std::size_t m = ring_a_.size();
    if (m < 3 || half_a_.size() != m) return false;
    if (!sides_apart()) return false;
    // The dissolve's frame is A's; a face whose kept normal faces against it is rebuilt
    // wound the other way.
    {
        std::vector<Vec3> points;
        points.reserve(m);
        for (const std::uint32_t v : ring_a_) points.push_back(mesh_.vertices()[v].position());
        const PlaneFrame frame = PlaneFrame::from_ring(points);
        if (!frame.has_normal() || !(dot(face_a.normal, frame.normal) > 0.5f) ||
            !(dot(face_b.normal, frame.normal) > 0.5f))
            return false;
    }
    if (fb < island_.size() && island_[fb] && fb < ring_size_.size())
        return merge_into_island(fa, fb, face_a, pair, result);
    mesh_.face_vertices_into(fb, ring_b_);
    mesh_.face_half_edges_into(fb, half_b_);
    const std::size_t nb = ring_b_.size();
    if (nb < 3 || half_b_.size() != nb) return false;
    const auto& half_edges = mesh_.half_edges();
    if (slot_.size() < mesh_.vertices().size()) slot_.resize(mesh_.vertices().size(), kNoId);
    std::size_t filled = 0;
    bool ok = true;
    for (; filled < nb && ok; ++filled) {
        const std::uint32_t v = ring_b_[filled];
        if (v >= slot_.size() || slot_[v] != kNoId) {
            ok = false;  // a repeated vertex: B is no valid face
            break;
        }
        slot_[v] = static_cast<std::uint32_t>(filled);
    }
    const NextOnRing b_next = [&](std::uint32_t v) {
        const std::uint32_t p = v < slot_.size() ? slot_[v] : kNoId;
        return p == kNoId ? kNoId : ring_b_[(p + 1) % nb];
    };
    RingMerge plan;
    std::vector<SideFlags> side_flags;
    if (ok) ok = plan_ring_merge(mesh_, ring_a_, pair, b_next, plan);
    if (ok) {
        // The shared sides are hard and no seam on both faces, so the dissolve keeps them as
        // leftover lines rather than passing over them as inner soft sides.
        for (std::size_t k = 0; k < plan.run && ok; ++k) {
            const std::size_t i = (plan.first + k) % m;
            const SideFlags fa_side = flags_of(half_a_[i]);
            const SideFlags fb_side = flags_of(half_b_[slot_[ring_a_[(i + 1) % m]]]);
            ok = !fa_side.soft && !fa_side.seam && !fb_side.soft && !fb_side.seam;
        }
    }
    if (ok) {
        const std::size_t j1 = plan.first, j2 = (plan.first + plan.run) % m;
        ids_.clear();
        side_flags.clear();
        std::size_t i = plan.start;
        do {
            ids_.push_back(ring_a_[i]);
            if (i == j1) {
                // B past the run, up to the run's last vertex.
                std::size_t p = slot_[ring_a_[j1]];
                side_flags.push_back(flags_of(half_b_[p]));
                for (p = (p + 1) % nb; ring_b_[p] != ring_a_[j2]; p = (p + 1) % nb) {
                    ids_.push_back(ring_b_[p]);
                    side_flags.push_back(flags_of(half_b_[p]));
                }
                i = j2;
            } else {
                side_flags.push_back(flags_of(half_a_[i]));
                i = (i + 1) % m;
            }
        } while (i != plan.start && ids_.size() <= m + nb);
        ok = ids_.size() == m + nb - 2 * plan.run && i == plan.start;
    }
    for (std::size_t p = 0; p < filled; ++p) slot_[ring_b_[p]] = kNoId;
    if (!ok) return false;

    // From here on the mesh changes, as the dissolve changes it.
    std::vector<std::uint32_t> old_edges;
    old_edges.reserve(m + nb);
    for (const std::uint32_t h : half_a_) old_edges.push_back(half_edges[h].edge);
    for (const std::uint32_t h : half_b_) old_edges.push_back(half_edges[h].edge);
    mesh_.erase_face(fa);
    mesh_.erase_face(fb);
    result.faces_removed = 2;
    if (const std::optional<std::uint32_t> made = mesh_.add_ngon(ids_)) {
        mesh_.set_face_material(*made, face_a.material);
        mesh_.set_face_layer(*made, face_a.layer);
        mesh_.set_face_visible(*made, face_a.visible);
        mesh_.set_face_extras(*made, face_a.extras);
        result.new_faces.push_back(*made);
        mesh_.face_half_edges_into(*made, half_a_);
        bool soft = false;
        for (const SideFlags& f : side_flags) soft = soft || f.soft;
        note_island(*made, half_a_, soft);
        note_plane(*made, exact_newell(ids_));
        note_level(*made, ids_);
        for (std::size_t k = 0; k < half_a_.size() && k < side_flags.size(); ++k) {
            const std::uint32_t h = half_a_[k];
            const std::uint32_t e = mesh_.half_edges()[h].edge;
            if (mesh_.half_edges()[h].next >= mesh_.half_edges().size() ||
                e >= mesh_.edges().size())
                continue;
            Edge& edge = mesh_.edges().write(e);
            edge.seam = 0;
            edge.soft = side_flags[k].soft ? 1 : 0;
            edge.visible = side_flags[k].visible ? 1 : 0;
            mesh_.touch(kDirtyEdges);
        }
    }
    finish_merge(old_edges, plan, result);
    result.ok = true;
    return true;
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
        MergeCandidate candidate{pair,
                                       on_pair[0],
                                       index.ring(on_pair[0]),
                                       on_pair[1],
                                       index.ring(on_pair[1]),
                                       index.edges_on(pair),
                                       nullptr,
                                       sweep.known_plane(on_pair[1])};
        candidate.level_axis_b = sweep.level_axis(on_pair[1], candidate.level_b);
        if (attempt(candidate, sweep)) ++merges;
    }
    return merges;
}

}  // namespace zelkor
