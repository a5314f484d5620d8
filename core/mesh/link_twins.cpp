// Linking twins. Dense strategy: counting-sort buckets by from vertex, linear in candidates
// plus vertices, with a parallel direct-write fast path when nothing watches the arrays;
// sparse strategy: one sorted key list, O(c log c) in the candidates. Both pick the same pairs.
#include "core/mesh/link_twins.h"

#include <algorithm>
#include <atomic>
#include <execution>
#include <memory>
#include <unordered_map>

#include "core/foundation/background.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {

void link_twin_pair(Mesh& mesh, std::uint32_t e, std::uint32_t h) {
    auto& hs = mesh.half_edges();
    auto& es = mesh.edges();
    const std::uint32_t te = hs[e].twin;
    const std::uint32_t th = hs[h].twin;
    const std::uint32_t ee = hs[e].edge;
    const std::uint32_t eh = hs[h].edge;
    hs.write(e).twin = h;
    hs.write(h).twin = e;
    if (te < hs.size()) hs.write(te).alive = 0;
    if (th < hs.size()) hs.write(th).alive = 0;
    hs.write(h).edge = ee;
    if (ee < es.size()) {
        const std::uint32_t keep = es[ee].half_edge;
        if (!(keep < hs.size() && hs[keep].alive)) es.write(ee).half_edge = e;
    }
    // The same record on both sides (malformed input) must not be killed as the loser.
    if (ee < es.size() && eh < es.size() && ee != eh) {
        const Edge other = es[eh];
        Edge& kept = es.write(ee);
        kept.soft = (kept.soft || other.soft) ? 1 : 0;
        kept.seam = (kept.seam || other.seam) ? 1 : 0;
        es.write(eh).alive = 0;
    }
}

namespace {

constexpr std::uint64_t kChunk = 8192;
constexpr std::uint64_t kParallelFrom = 65536;  // listed edges (dense) or candidates (sparse)
constexpr std::uint64_t kParallelSortFrom = 65536;

// Sorts on the thread pool from 65536 entries, or serially after a safe point on a
// background worker. The orders used here are total, so the result is the same either way.
template <class T, class Less>
void sort_entries(std::vector<T>& v, Less less) {
    if (v.size() >= kParallelSortFrom) {
        if (background::is_worker()) {
            background::checkpoint();
            std::sort(v.begin(), v.end(), less);
        } else {
            std::sort(std::execution::par, v.begin(), v.end(), less);
        }
        return;
    }
    std::sort(v.begin(), v.end(), less);
}

// The candidate filter, the same in every strategy.
bool make_candidate(const Mesh& mesh, std::uint32_t e, TwinCandidate& out) {
    const auto& es = mesh.edges();
    const auto& hs = mesh.half_edges();
    const std::uint64_t nv = mesh.vertices().size();
    if (e >= es.size()) return false;
    const std::uint32_t h = es[e].half_edge;
    if (h >= hs.size() || !hs[h].alive) return false;
    const std::uint32_t t = hs[h].twin;
    if (t >= hs.size() || !hs[t].alive) return false;
    const bool face_h = mesh.half_edge_has_face(h);
    const bool face_t = mesh.half_edge_has_face(t);
    if (face_h == face_t) return false;
    const std::uint32_t c = face_h ? h : t;
    const std::uint32_t n = hs[c].next;
    if (n >= hs.size() || !hs[n].alive) return false;
    const std::uint32_t from = hs[c].vertex;
    const std::uint32_t to = hs[n].vertex;
    if (from >= nv || to >= nv || from == to) return false;
    out = TwinCandidate{c, from, to};
    return true;
}

std::vector<TwinCandidate> build_candidates(const Mesh& mesh,
                                            const std::vector<std::uint32_t>& list, bool parallel) {
    std::vector<TwinCandidate> out;
    if (!parallel) {
        out.reserve(list.size());
        TwinCandidate c;
        for (std::uint32_t e : list) {
            if (make_candidate(mesh, e, c)) out.push_back(c);
        }
        return out;
    }
    // One slot per listed edge; a slot the filter refuses keeps half_edge kNoId. Compacted
    // in place, keeping the list order.
    out.resize(list.size());
    parallel_chunks_yielding(list.size(), kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                 for (std::uint64_t i = first; i < last; ++i) {
                                     if (!make_candidate(mesh, list[i], out[i]))
                                         out[i].half_edge = kNoId;
                                 }
                             });
    std::size_t kept = 0;
    while (kept < out.size() && out[kept].half_edge != kNoId) ++kept;
    for (std::size_t i = kept; i < out.size(); ++i) {
        if (out[i].half_edge != kNoId) out[kept++] = out[i];
    }
    out.resize(kept);
    return out;
}

// Canonical index of each candidate: the first candidate carrying the same half-edge.
// Returns true when some half-edge carries two candidates.
bool canonical_indices(const std::vector<TwinCandidate>& cands, std::vector<std::uint32_t>& canon,
                       bool always_sort, std::uint64_t half_edge_count) {
    canon.resize(cands.size());
    for (std::size_t i = 0; i < cands.size(); ++i) canon[i] = static_cast<std::uint32_t>(i);
    if (!always_sort) {
        std::vector<std::uint8_t> seen(half_edge_count, 0);
        bool repeated = false;
        for (const TwinCandidate& c : cands) {
            if (seen[c.half_edge]) {
                repeated = true;
                break;
            }
            seen[c.half_edge] = 1;
        }
        if (!repeated) return false;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(cands.size());
    for (std::size_t i = 0; i < cands.size(); ++i) {
        pairs[i] = {cands[i].half_edge, static_cast<std::uint32_t>(i)};
    }
    sort_entries(pairs, std::less<>());
    bool repeated = false;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        if (pairs[i].first == pairs[i - 1].first) {
            canon[pairs[i].second] = canon[pairs[i - 1].second];
            repeated = true;
        }
    }
    return repeated;
}


// The serial pass. visit(i, f) calls f(j) for the partner entries of candidate i in
// (reversed key, candidate index) order until f returns true.
template <class Visit>
std::uint64_t serial_pass(Mesh& mesh, const std::vector<TwinCandidate>& cands,
                          const std::vector<std::uint32_t>& canon, Visit&& visit) {
    std::vector<std::uint8_t> used(cands.size(), 0);
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < cands.size(); ++i) {
        // A repeated half-edge counts as used once any of its candidates was linked.
        if (used[canon[i]]) continue;
        const std::uint32_t e = cands[i].half_edge;
        const std::uint32_t face = mesh.half_edges()[e].face;
        visit(i, [&](std::uint32_t j) {
            const std::uint32_t h = cands[j].half_edge;
            if (h == e || used[canon[j]]) return false;
            if (mesh.half_edges()[h].face == face) return false;
            link_twin_pair(mesh, e, h);
            used[canon[i]] = 1;
            used[canon[j]] = 1;
            ++count;
            return true;
        });
    }
    return count;
}

struct BucketEntry {
    std::uint32_t to;
    std::uint32_t candidate;
    bool operator<(const BucketEntry& o) const {
        return to != o.to ? to < o.to : candidate < o.candidate;
    }
};

// Candidates bucketed by from vertex, each bucket sorted by (to vertex, candidate index).
struct Buckets {
    std::vector<std::uint32_t> offsets;  // vertex count + 1
    std::vector<BucketEntry> entries;

    // The entries of the bucket of `from` whose to vertex is `to`.
    std::pair<const BucketEntry*, const BucketEntry*> range(std::uint32_t from,
                                                            std::uint32_t to) const {
        const BucketEntry* b = entries.data() + offsets[from];
        const BucketEntry* e = entries.data() + offsets[from + 1];
        const BucketEntry* lo = std::lower_bound(
            b, e, to, [](const BucketEntry& x, std::uint32_t v) { return x.to < v; });
        const BucketEntry* hi = lo;
        while (hi != e && hi->to == to) ++hi;
        return {lo, hi};
    }
};

Buckets build_buckets(const std::vector<TwinCandidate>& cands, std::uint64_t vertex_count,
                      bool parallel) {
    Buckets b;
    b.offsets.assign(vertex_count + 1, 0);
    b.entries.resize(cands.size());
    if (parallel) {
        // Counted and scattered through atomic cursors: the order inside a bucket depends
        // on the threads until the bucket is sorted below, and the sort's order is total
        // (candidate indices differ), so the buckets equal the serial ones.
        std::vector<std::atomic<std::uint32_t>> cursor(vertex_count);
        parallel_chunks_yielding(cands.size(), kChunk,
                                 [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                     for (std::uint64_t i = first; i < last; ++i) {
                                         cursor[cands[i].from].fetch_add(
                                             1, std::memory_order_relaxed);
                                     }
                                 });
        for (std::uint64_t v = 0; v < vertex_count; ++v) {
            b.offsets[v + 1] = b.offsets[v] + cursor[v].load(std::memory_order_relaxed);
            cursor[v].store(b.offsets[v], std::memory_order_relaxed);
        }
        parallel_chunks_yielding(
            cands.size(), kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                for (std::uint64_t i = first; i < last; ++i) {
                    const std::uint32_t at =
                        cursor[cands[i].from].fetch_add(1, std::memory_order_relaxed);
                    b.entries[at] = {cands[i].to, static_cast<std::uint32_t>(i)};
                }
            });
    } else {
        for (const TwinCandidate& c : cands) ++b.offsets[c.from + 1];
        for (std::uint64_t v = 0; v < vertex_count; ++v) b.offsets[v + 1] += b.offsets[v];
        std::vector<std::uint32_t> cursor(b.offsets.begin(), b.offsets.end() - 1);
        for (std::size_t i = 0; i < cands.size(); ++i) {
            b.entries[cursor[cands[i].from]++] = {cands[i].to, static_cast<std::uint32_t>(i)};
        }
    }
    auto sort_range = [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t v = first; v < last; ++v) {
            if (b.offsets[v + 1] - b.offsets[v] > 1) {
                std::sort(b.entries.begin() + b.offsets[v], b.entries.begin() + b.offsets[v + 1]);
            }
        }
    };
    if (parallel) {
        parallel_chunks_yielding(vertex_count, kChunk, sort_range);
    } else {
        sort_range(0, vertex_count, 0);
    }
    return b;
}

// Raises the byte of block i / 64; other chunks may raise the same byte.
inline void mark_block(std::unique_ptr<std::atomic<std::uint8_t>[]>& marks, std::uint64_t i) {
    marks[i / kBlockSize].store(1, std::memory_order_relaxed);
}

// The fast path: pairs found and linked in parallel with direct writes. False, with nothing
// written, when any candidate has a second candidate in its direction, a second partner or an
// inconsistent record.
bool fast_path(Mesh& mesh, const std::vector<TwinCandidate>& cands, const Buckets& buckets,
               std::uint64_t& count) {
    const auto& hs = mesh.half_edges();
    const auto& es = mesh.edges();
    const std::uint64_t nh = hs.size();
    const std::uint64_t ne = es.size();
    std::vector<std::uint32_t> partner(cands.size(), kNoId);
    std::atomic<bool> ok{true};
    parallel_chunks_yielding(
        cands.size(), kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            for (std::uint64_t i = first; i < last; ++i) {
                if (!ok.load(std::memory_order_relaxed)) return;
                const TwinCandidate& c = cands[i];
                const auto own = buckets.range(c.from, c.to);
                const auto rev = buckets.range(c.to, c.from);
                const std::ptrdiff_t partners = rev.second - rev.first;
                if (own.second - own.first != 1 || partners > 1) {
                    ok.store(false, std::memory_order_relaxed);
                    return;
                }
                if (partners == 0) continue;
                const std::uint32_t j = rev.first->candidate;
                const std::uint32_t e = c.half_edge;
                const std::uint32_t h = cands[j].half_edge;
                const std::uint32_t te = hs[e].twin;
                const std::uint32_t th = hs[h].twin;
                const std::uint32_t ee = hs[e].edge;
                const std::uint32_t eh = hs[h].edge;
                const bool consistent = h != e && te < nh && th < nh && hs[te].twin == e &&
                                        hs[th].twin == h && ee < ne && eh < ne && ee != eh &&
                                        (es[ee].half_edge == e || es[ee].half_edge == te) &&
                                        (es[eh].half_edge == h || es[eh].half_edge == th) &&
                                        te != h && th != e;
                if (!consistent) {
                    ok.store(false, std::memory_order_relaxed);
                    return;
                }
                partner[i] = j;
            }
        });
    if (!ok.load()) return false;

    HalfEdge* hr = mesh.half_edges().raw_data();
    Edge* er = mesh.edges().raw_data();
    const std::uint64_t hb = block_count_for(nh);
    const std::uint64_t eb = block_count_for(ne);
    auto he_marks = std::make_unique<std::atomic<std::uint8_t>[]>(hb);
    auto edge_marks = std::make_unique<std::atomic<std::uint8_t>[]>(eb);
    for (std::uint64_t k = 0; k < hb; ++k) he_marks[k].store(0, std::memory_order_relaxed);
    for (std::uint64_t k = 0; k < eb; ++k) edge_marks[k].store(0, std::memory_order_relaxed);
    std::atomic<std::uint64_t> linked{0};
    // Stamps every block written; also when a safe point cancels a background caller half
    // way, so that the caches still see the blocks that changed.
    auto settle = [&] {
        const std::uint32_t s = current_block_stamp();
        auto restamp = [s](auto& array, std::unique_ptr<std::atomic<std::uint8_t>[]>& marks,
                           std::uint64_t blocks) {
            bool any = false;
            for (std::uint64_t k = 0; k < blocks; ++k) {
                if (marks[k].load(std::memory_order_relaxed)) {
                    array.raw_stamps()[k] = s;
                    any = true;
                }
            }
            if (any) array.set_array_stamp(s);
        };
        restamp(mesh.half_edges(), he_marks, hb);
        restamp(mesh.edges(), edge_marks, eb);
    };
    try {
        parallel_chunks_yielding(cands.size(), kChunk,
                                 [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                     std::uint64_t local = 0;
                                     for (std::uint64_t i = first; i < last; ++i) {
                                         const std::uint32_t j = partner[i];
                                         if (j == kNoId || j < i) continue;
                                         const std::uint32_t e = cands[i].half_edge;
                                         const std::uint32_t h = cands[j].half_edge;
                                         if (hr[e].face == hr[h].face) continue;
                                         const std::uint32_t te = hr[e].twin;
                                         const std::uint32_t th = hr[h].twin;
                                         const std::uint32_t ee = hr[e].edge;
                                         const std::uint32_t eh = hr[h].edge;
                                         hr[e].twin = h;
                                         hr[h].twin = e;
                                         hr[te].alive = 0;
                                         hr[th].alive = 0;
                                         hr[h].edge = ee;
                                         const std::uint32_t keep = er[ee].half_edge;
                                         if (!(keep < nh && hr[keep].alive)) er[ee].half_edge = e;
                                         er[ee].soft = (er[ee].soft || er[eh].soft) ? 1 : 0;
                                         er[ee].seam = (er[ee].seam || er[eh].seam) ? 1 : 0;
                                         er[eh].alive = 0;
                                         mark_block(he_marks, e);
                                         mark_block(he_marks, h);
                                         mark_block(he_marks, te);
                                         mark_block(he_marks, th);
                                         mark_block(edge_marks, ee);
                                         mark_block(edge_marks, eh);
                                         ++local;
                                     }
                                     linked.fetch_add(local, std::memory_order_relaxed);
                                 });
    } catch (...) {
        settle();
        if (linked.load() != 0) mesh.touch(kDirtyAll);
        throw;
    }
    settle();
    count = linked.load();
    return true;
}

std::uint64_t link_dense(Mesh& mesh, const std::vector<TwinCandidate>& cands, bool parallel,
                         bool& fast) {
    if (cands.empty()) return 0;
    const Buckets buckets = build_buckets(cands, mesh.vertices().size(), parallel);
    std::uint64_t count = 0;
    const bool watched = mesh.half_edges().has_snapshots() || mesh.half_edges().has_logs() ||
                         mesh.edges().has_snapshots() || mesh.edges().has_logs();
    // Two candidates on one half-edge share their direction, which the fast path refuses:
    // the repeats matter only to the serial pass.
    if (parallel && !watched && fast_path(mesh, cands, buckets, count)) {
        fast = true;
    } else {
        std::vector<std::uint32_t> canon;
        canonical_indices(cands, canon, false, mesh.half_edges().size());
        count = serial_pass(mesh, cands, canon, [&](std::size_t i, auto&& take) {
            const auto r = buckets.range(cands[i].to, cands[i].from);
            for (const BucketEntry* p = r.first; p != r.second; ++p) {
                if (take(p->candidate)) return;
            }
        });
    }
    if (count != 0) mesh.touch(kDirtyAll);
    return count;
}

std::uint64_t link_sparse(Mesh& mesh, const std::vector<TwinCandidate>& cands) {
    if (cands.empty()) return 0;
    std::vector<TwinKey> keys(cands.size());
    for (std::size_t i = 0; i < cands.size(); ++i) {
        keys[i] = TwinKey{cands[i].key(), static_cast<std::uint32_t>(i)};
    }
    sort_entries(keys, [](const TwinKey& a, const TwinKey& b) {
        return a.key != b.key ? a.key < b.key : a.candidate < b.candidate;
    });
    std::vector<std::uint32_t> canon;
    canonical_indices(cands, canon, true, 0);
    std::vector<std::uint64_t> positions(cands.size());
    if (cands.size() >= kParallelFrom) {
        parallel_ranges_yielding(range_starts(cands.size(), kTwinSearchStep),
                                 [&](std::uint64_t first) {
                                     find_twin_key_positions_chunk(cands, keys, first, positions);
                                 });
    } else {
        for (std::uint64_t first = 0; first < cands.size(); first += kTwinSearchStep) {
            find_twin_key_positions_chunk(cands, keys, first, positions);
        }
    }
    const std::uint64_t count = serial_pass(mesh, cands, canon, [&](std::size_t i, auto&& take) {
        const std::uint64_t want = cands[i].reversed_key();
        for (std::uint64_t p = positions[i]; p < keys.size() && keys[p].key == want; ++p) {
            if (take(keys[p].candidate)) return;
        }
    });
    if (count != 0) mesh.touch(kDirtyAll);
    return count;
}

// The strategy automatic stands for, for a list of LISTED edges.
TwinLinkStrategy resolve_strategy(const Mesh& mesh, std::uint64_t listed) {
    if (16 * listed < mesh.vertices().size()) return TwinLinkStrategy::sparse;
    return listed >= kParallelFrom ? TwinLinkStrategy::dense_parallel
                                   : TwinLinkStrategy::dense_serial;
}

std::uint64_t link_candidates(Mesh& mesh, const std::vector<TwinCandidate>& cands,
                              TwinLinkStrategy strategy, TwinLinkReport* report) {
    if (report != nullptr) report->candidates = cands.size();
    bool fast = false;
    std::uint64_t count = 0;
    switch (strategy) {
        case TwinLinkStrategy::sparse:
            count = link_sparse(mesh, cands);
            break;
        case TwinLinkStrategy::dense_parallel:
            count = link_dense(mesh, cands, true, fast);
            break;
        default:
            count = link_dense(mesh, cands, false, fast);
            break;
    }
    if (report != nullptr) report->fast_path = fast;
    return count;
}

}  // namespace

std::uint64_t link_naked_edges_with(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                    TwinLinkStrategy strategy, TwinLinkReport* report) {
    if (report != nullptr) *report = TwinLinkReport{};
    if (strategy == TwinLinkStrategy::automatic) strategy = resolve_strategy(mesh, edges.size());
    const std::vector<TwinCandidate> cands =
        build_candidates(mesh, edges, strategy == TwinLinkStrategy::dense_parallel);
    return link_candidates(mesh, cands, strategy, report);
}

std::uint64_t link_known_candidates(Mesh& mesh, const std::vector<TwinCandidate>& cands,
                                    std::uint64_t listed) {
    return link_candidates(mesh, cands, resolve_strategy(mesh, listed), nullptr);
}

std::uint64_t Mesh::link_naked_edges(const std::vector<std::uint32_t>& edges) {
    return link_naked_edges_with(*this, edges, TwinLinkStrategy::automatic);
}

std::uint64_t Mesh::link_shared_edges() {
    return link_naked_edges(naked_edges());
}

std::uint64_t Mesh::link_face_boundary_edges(const std::vector<std::uint32_t>& faces) {
    const std::uint64_t nh = half_edges_.size();
    const std::uint64_t nf = faces_.size();
    const std::uint64_t nv = vertices_.size();
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (f >= nf || !faces_[f].alive) continue;
        const std::uint32_t start = faces_[f].first_half_edge;
        if (start >= nh || !half_edges_[start].alive) continue;
        std::uint32_t h = start;
        std::uint64_t steps = 0;
        do {
            ring.push_back(h);
            h = half_edges_[h].next;
            ++steps;
        } while (h != start && h < nh && steps <= nh);
    }
    std::vector<TwinCandidate> cands;
    std::unordered_map<std::uint64_t, std::uint32_t> by_key;
    std::unordered_map<std::uint32_t, std::uint32_t> by_half_edge;
    by_key.reserve(ring.size());
    by_half_edge.reserve(ring.size());
    for (std::uint32_t h : ring) {
        if (!half_edge_has_face(h)) continue;
        const std::uint32_t t = half_edges_[h].twin;
        if (t >= nh || !half_edges_[t].alive || half_edge_has_face(t)) continue;
        const std::uint32_t n = half_edges_[h].next;
        if (n >= nh || !half_edges_[n].alive) continue;
        const std::uint32_t from = half_edges_[h].vertex;
        const std::uint32_t to = half_edges_[n].vertex;
        if (from >= nv || to >= nv || from == to) continue;
        const TwinCandidate c{h, from, to};
        by_key.emplace(c.key(), h);
        by_half_edge.emplace(h, static_cast<std::uint32_t>(cands.size()));
        cands.push_back(c);
    }
    std::vector<std::uint8_t> used(cands.size(), 0);
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < cands.size(); ++i) {
        if (used[i]) continue;
        const auto k = by_key.find(cands[i].reversed_key());
        if (k == by_key.end() || k->second == cands[i].half_edge) continue;
        const auto c = by_half_edge.find(k->second);
        if (c == by_half_edge.end() || used[c->second]) continue;
        const std::uint32_t e = cands[i].half_edge;
        const std::uint32_t h = k->second;
        if (half_edges_[e].face == half_edges_[h].face) continue;
        link_twin_pair(*this, e, h);
        used[i] = 1;
        used[c->second] = 1;
        ++count;
    }
    if (count != 0) touch(kDirtyAll);
    return count;
}

}  // namespace zelkor
