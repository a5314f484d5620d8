// Linking twins. Dense strategy: counting-sort buckets by from vertex, linear in candidates
// plus vertices; in parallel, when nothing watches the arrays, a direct-write fast path
// whose partners come from a table of vertex pairs, linear in the candidates alone (no
// per-vertex arrays, so the dead vertex slots a weld leaves cost nothing), the buckets
// serving only when that table cannot. Sparse strategy: one sorted key list, O(c log c)
// in the candidates. All pick the same pairs. Temporaries are grown unwritten
// (RecordVector, OverwriteGrowth): each is written whole before it is read.
#include "core/mesh/link_twins.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>
#include <unordered_map>

#include "core/foundation/background.h"
#include "core/mesh/parallel_ranges.h"
#include "core/mesh/record_storage.h"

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
constexpr std::uint64_t kVertexChunk = 65536;
constexpr std::uint64_t kParallelFrom = 65536;  // listed edges (dense) or candidates (sparse)
constexpr std::uint64_t kParallelSortFrom = 65536;

using Candidates = std::span<const TwinCandidate>;

// Grows V to N records left unwritten: every caller writes each record before reading it,
// so clearing them first would only add a serial pass over the whole array.
template <class T>
void grow_unwritten(RecordVector<T>& v, std::uint64_t n) {
    OverwriteGrowth unwritten;
    v.resize(n);
}

// Sorts on the thread pool from 65536 entries, or serially after a safe point on a
// background worker. The orders used here are total, so the result is the same either way.
template <class Array, class Less>
void sort_entries(Array& v, Less less) {
    if (v.size() >= kParallelSortFrom) {
        if (background::is_worker()) {
            background::checkpoint();
            std::sort(v.begin(), v.end(), less);
        } else {
            parallel_sort(v.begin(), v.end(), less);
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

// The candidates of the edges edge_at(i), i < N, that listed(i) names and the filter
// passes, in order of i; LISTED_COUNT receives how many listed(i) named.
template <class EdgeAt, class Listed>
RecordVector<TwinCandidate> build_candidates(const Mesh& mesh, std::uint64_t n, bool parallel,
                                             EdgeAt&& edge_at, Listed&& listed,
                                             std::uint64_t& listed_count) {
    RecordVector<TwinCandidate> out;
    if (!parallel) {
        out.reserve(n);
        TwinCandidate c;
        listed_count = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            if (!listed(i)) continue;
            ++listed_count;
            if (make_candidate(mesh, edge_at(i), c)) out.push_back(c);
        }
        return out;
    }
    // Each chunk packs its candidates at the start of its own range; when fewer than N
    // passed, the ranges are joined in order afterwards.
    const std::uint64_t chunks = (n + kChunk - 1) / kChunk;
    grow_unwritten(out, n);
    std::vector<std::uint64_t> kept(chunks + 1, 0);
    std::vector<std::uint64_t> named(chunks, 0);
    parallel_chunks_yielding(n, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 std::uint64_t at = first;
                                 std::uint64_t names = 0;
                                 for (std::uint64_t i = first; i < last; ++i) {
                                     if (!listed(i)) continue;
                                     ++names;
                                     if (make_candidate(mesh, edge_at(i), out[at])) ++at;
                                 }
                                 kept[k + 1] = at - first;
                                 named[k] = names;
                             });
    listed_count = 0;
    for (std::uint64_t k = 0; k < chunks; ++k) {
        kept[k + 1] += kept[k];
        listed_count += named[k];
    }
    if (kept[chunks] == n) return out;
    RecordVector<TwinCandidate> joined;
    grow_unwritten(joined, kept[chunks]);
    parallel_chunks_yielding(n, kChunk,
                             [&](std::uint64_t first, std::uint64_t, std::uint64_t k) {
                                 std::copy_n(out.data() + first, kept[k + 1] - kept[k],
                                             joined.data() + kept[k]);
                             });
    return joined;
}

// Canonical index of each candidate: the first candidate carrying the same half-edge.
// Returns true when some half-edge carries two candidates.
bool canonical_indices(Candidates cands, RecordVector<std::uint32_t>& canon, bool always_sort,
                       std::uint64_t half_edge_count) {
    grow_unwritten(canon, cands.size());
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
    // (half-edge, candidate index) packed in one key: sorting it orders by both.
    RecordVector<std::uint64_t> pairs;
    grow_unwritten(pairs, cands.size());
    for (std::size_t i = 0; i < cands.size(); ++i) {
        pairs[i] = (std::uint64_t(cands[i].half_edge) << 32) | i;
    }
    sort_entries(pairs, std::less<>());
    bool repeated = false;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        if (pairs[i] >> 32 == pairs[i - 1] >> 32) {
            canon[std::uint32_t(pairs[i])] = canon[std::uint32_t(pairs[i - 1])];
            repeated = true;
        }
    }
    return repeated;
}

// The serial pass. visit(i, f) calls f(j) for the partner entries of candidate i in
// (reversed key, candidate index) order until f returns true.
template <class Visit>
std::uint64_t serial_pass(Mesh& mesh, Candidates cands, const RecordVector<std::uint32_t>& canon,
                          Visit&& visit) {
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
    RecordVector<std::uint32_t> offsets;  // vertex count + 1
    RecordVector<BucketEntry> entries;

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

// Bucket sizes counted into CURSOR (cleared here), turned into offsets, CURSOR left at
// each bucket's start. In parallel the counts go through atomic increments and the
// running sums through two passes over vertex chunks, so no pass over the vertex ids is
// serial (after a weld most of them are dead and their buckets empty).
void bucket_offsets(Candidates cands, std::uint64_t vertex_count, bool parallel,
                    RecordVector<std::uint32_t>& cursor, RecordVector<std::uint32_t>& offsets) {
    grow_unwritten(cursor, vertex_count);
    grow_unwritten(offsets, vertex_count + 1);
    offsets[0] = 0;
    if (!parallel) {
        std::fill(cursor.begin(), cursor.end(), 0u);
        for (const TwinCandidate& c : cands) ++cursor[c.from];
        std::uint32_t at = 0;
        for (std::uint64_t v = 0; v < vertex_count; ++v) {
            const std::uint32_t n = cursor[v];
            cursor[v] = at;
            at += n;
            offsets[v + 1] = at;
        }
        return;
    }
    parallel_chunks_yielding(vertex_count, kVertexChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                 std::fill(cursor.data() + first, cursor.data() + last, 0u);
                             });
    parallel_chunks_yielding(cands.size(), kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                 for (std::uint64_t i = first; i < last; ++i) {
                                     std::atomic_ref<std::uint32_t>(cursor[cands[i].from])
                                         .fetch_add(1, std::memory_order_relaxed);
                                 }
                             });
    const std::uint64_t chunks = (vertex_count + kVertexChunk - 1) / kVertexChunk;
    std::vector<std::uint32_t> base(chunks + 1, 0);
    parallel_chunks_yielding(vertex_count, kVertexChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 std::uint32_t sum = 0;
                                 for (std::uint64_t v = first; v < last; ++v) sum += cursor[v];
                                 base[k + 1] = sum;
                             });
    for (std::uint64_t k = 0; k < chunks; ++k) base[k + 1] += base[k];
    parallel_chunks_yielding(vertex_count, kVertexChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 std::uint32_t at = base[k];
                                 for (std::uint64_t v = first; v < last; ++v) {
                                     const std::uint32_t n = cursor[v];
                                     cursor[v] = at;
                                     at += n;
                                     offsets[v + 1] = at;
                                 }
                             });
}

Buckets build_buckets(Candidates cands, std::uint64_t vertex_count, bool parallel) {
    Buckets b;
    RecordVector<std::uint32_t> cursor;
    bucket_offsets(cands, vertex_count, parallel, cursor, b.offsets);
    grow_unwritten(b.entries, cands.size());
    if (parallel) {
        // Scattered through atomic cursors: the order inside a bucket depends on the
        // threads until the bucket is sorted below, and the sort's order is total
        // (candidate indices differ), so the buckets equal the serial ones.
        parallel_chunks_yielding(
            cands.size(), kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                for (std::uint64_t i = first; i < last; ++i) {
                    const std::uint32_t at = std::atomic_ref<std::uint32_t>(cursor[cands[i].from])
                                                 .fetch_add(1, std::memory_order_relaxed);
                    b.entries[at] = {cands[i].to, static_cast<std::uint32_t>(i)};
                }
            });
    } else {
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
        parallel_chunks_yielding(vertex_count, kVertexChunk, sort_range);
    } else {
        sort_range(0, vertex_count, 0);
    }
    return b;
}

// Raises the byte of block i / 64; other chunks may raise the same byte.
inline void mark_block(std::unique_ptr<std::atomic<std::uint8_t>[]>& marks, std::uint64_t i) {
    marks[i / kBlockSize].store(1, std::memory_order_relaxed);
}

// Whether candidates E and H (half-edges of faces) can be linked by direct writes: each has
// its own live twin and its own edge record, which names it or its twin.
bool direct_link_allowed(const Mesh& mesh, std::uint32_t e, std::uint32_t h) {
    const auto& hs = mesh.half_edges();
    const auto& es = mesh.edges();
    const std::uint64_t nh = hs.size();
    const std::uint64_t ne = es.size();
    const std::uint32_t te = hs[e].twin;
    const std::uint32_t th = hs[h].twin;
    const std::uint32_t ee = hs[e].edge;
    const std::uint32_t eh = hs[h].edge;
    return h != e && te < nh && th < nh && hs[te].twin == e && hs[th].twin == h && ee < ne &&
           eh < ne && ee != eh && (es[ee].half_edge == e || es[ee].half_edge == te) &&
           (es[eh].half_edge == h || es[eh].half_edge == th) && te != h && th != e;
}

// How the search for every candidate's single partner ended.
enum class PartnerSearch {
    found,        // every direction once, at most one reverse, records fit direct writes
    refused,      // a direction repeats or a record does not fit: only the serial pass
    table_full,   // the pair table ran out of room near some vertex: the buckets may do
};

// Partners through the buckets: PARTNER[i] is the candidate running the other way along
// candidate i's side, kNoId when none.
PartnerSearch bucket_partners(const Mesh& mesh, Candidates cands, const Buckets& buckets,
                              RecordVector<std::uint32_t>& partner) {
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
                if (partners == 0) {
                    partner[i] = kNoId;
                    continue;
                }
                const std::uint32_t j = rev.first->candidate;
                if (!direct_link_allowed(mesh, c.half_edge, cands[j].half_edge)) {
                    ok.store(false, std::memory_order_relaxed);
                    return;
                }
                partner[i] = j;
            }
        });
    return ok.load() ? PartnerSearch::found : PartnerSearch::refused;
}

// Partners without per-vertex arrays: a table of vertex pairs, each slot holding the (at
// most two) candidates along one pair. A slot's home follows its lower vertex id, scaled to
// the table, so candidates listed in vertex order fill the table nearly in order and stay
// in cache. Refused when a third candidate or a second one in the same direction meets a
// pair; full when a run of slots is longer than kPairProbes.
constexpr std::uint64_t kPairProbes = 64;

// Candidate index + 1 of the first and second candidate on a pair; 0 while free.
struct PairSlot {
    std::uint32_t first;
    std::uint32_t second;
};

PartnerSearch table_partners(const Mesh& mesh, Candidates cands,
                             RecordVector<std::uint32_t>& partner) {
    const std::uint64_t n = cands.size();
    const std::uint64_t homes = n + n / 4;
    if (homes + kPairProbes >= (std::uint64_t(1) << 32)) return PartnerSearch::table_full;
    // The homes spread over the candidates' own vertex range (a block read into a large
    // mesh uses only the ids at its end): home = (lower vertex - lowest) * homes / range,
    // as one multiplication and a shift.
    const std::uint64_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<std::uint32_t> lows(chunks), highs(chunks);
    parallel_chunks_yielding(n, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 std::uint32_t lo = kNoId, hi = 0;
                                 for (std::uint64_t i = first; i < last; ++i) {
                                     lo = std::min(lo, std::min(cands[i].from, cands[i].to));
                                     hi = std::max(hi, std::min(cands[i].from, cands[i].to));
                                 }
                                 lows[k] = lo;
                                 highs[k] = hi;
                             });
    const std::uint32_t lowest = *std::min_element(lows.begin(), lows.end());
    const std::uint64_t range = *std::max_element(highs.begin(), highs.end()) - lowest + 1;
    const std::uint64_t scale = (homes << 32) / range;
    RecordVector<PairSlot> table;
    grow_unwritten(table, homes + kPairProbes);
    parallel_chunks_yielding(table.size(), kVertexChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                 std::fill(table.data() + first, table.data() + last,
                                           PairSlot{0, 0});
                             });
    auto same_pair = [](const TwinCandidate& a, const TwinCandidate& b) {
        return (a.from == b.from && a.to == b.to) || (a.from == b.to && a.to == b.from);
    };
    // Pass 1: each candidate joins its pair's slot, the first free or matching one from its
    // home on (slots are never freed, so all candidates of a pair meet in one slot); the
    // slot's position goes to PARTNER until pass 2 puts the partner there. The last
    // kPairProbes slots are the overflow of the highest homes: no wrap-around.
    std::atomic<int> outcome{int(PartnerSearch::found)};
    parallel_chunks_yielding(
        n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            for (std::uint64_t i = first; i < last; ++i) {
                if (outcome.load(std::memory_order_relaxed) != int(PartnerSearch::found)) return;
                const TwinCandidate& c = cands[i];
                const std::uint32_t self = static_cast<std::uint32_t>(i + 1);
                std::uint64_t s = (std::uint64_t(std::min(c.from, c.to) - lowest) * scale) >> 32;
                const std::uint64_t end = s + kPairProbes;
                for (; s < end; ++s) {
                    std::uint32_t f = 0;
                    if (std::atomic_ref<std::uint32_t>(table[s].first)
                            .compare_exchange_strong(f, self, std::memory_order_relaxed)) {
                        break;
                    }
                    const TwinCandidate& o = cands[f - 1];
                    if (!same_pair(o, c)) continue;
                    std::uint32_t none = 0;
                    if (o.from == c.from ||
                        !std::atomic_ref<std::uint32_t>(table[s].second)
                             .compare_exchange_strong(none, self, std::memory_order_relaxed)) {
                        outcome.store(int(PartnerSearch::refused), std::memory_order_relaxed);
                        return;
                    }
                    break;
                }
                if (s == end) {
                    int expected = int(PartnerSearch::found);
                    outcome.compare_exchange_strong(expected, int(PartnerSearch::table_full),
                                                    std::memory_order_relaxed);
                    return;
                }
                partner[i] = static_cast<std::uint32_t>(s);
            }
        });
    if (outcome.load() != int(PartnerSearch::found)) return PartnerSearch(outcome.load());
    // Pass 2: the other candidate of the slot (kNoId when alone), if the records allow.
    std::atomic<bool> ok{true};
    parallel_chunks_yielding(
        n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            for (std::uint64_t i = first; i < last; ++i) {
                if (!ok.load(std::memory_order_relaxed)) return;
                const PairSlot slot = table[partner[i]];
                const std::uint32_t j = slot.first == i + 1 ? slot.second - 1 : slot.first - 1;
                if (j != kNoId && !direct_link_allowed(mesh, cands[i].half_edge, cands[j].half_edge)) {
                    ok.store(false, std::memory_order_relaxed);
                    return;
                }
                partner[i] = j;
            }
        });
    return ok.load() ? PartnerSearch::found : PartnerSearch::refused;
}

// Links every candidate with its partner by direct writes, in parallel, stamping the
// blocks written. Returns the pairs linked.
std::uint64_t link_partners_direct(Mesh& mesh, Candidates cands,
                                   const RecordVector<std::uint32_t>& partner) {
    const std::uint64_t nh = mesh.half_edges().size();
    const std::uint64_t ne = mesh.edges().size();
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
                    array.stamp_block(k, s);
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
    return linked.load();
}

std::uint64_t link_sparse(Mesh& mesh, Candidates cands) {
    if (cands.empty()) return 0;
    RecordVector<TwinKey> keys;
    grow_unwritten(keys, cands.size());
    for (std::size_t i = 0; i < cands.size(); ++i) {
        keys[i] = TwinKey{cands[i].key(), static_cast<std::uint32_t>(i)};
    }
    sort_entries(keys, [](const TwinKey& a, const TwinKey& b) {
        return a.key != b.key ? a.key < b.key : a.candidate < b.candidate;
    });
    RecordVector<std::uint32_t> canon;
    canonical_indices(cands, canon, true, 0);
    RecordVector<std::uint64_t> positions;
    grow_unwritten(positions, cands.size());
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

std::uint64_t link_dense(Mesh& mesh, Candidates cands, bool parallel, TwinLinkReport& report) {
    if (cands.empty()) return 0;
    std::uint64_t count = 0;
    const bool watched = mesh.half_edges().has_snapshots() || mesh.half_edges().has_logs() ||
                         mesh.edges().has_snapshots() || mesh.edges().has_logs();
    // Direct writes need every candidate's single partner. The pair table finds them without
    // per-vertex arrays; only when it runs full do the buckets try; when a direction
    // repeats, the serial pass over the buckets decides. Two candidates on one half-edge
    // share their direction, so the repeats of half-edges matter only to the serial pass.
    PartnerSearch search = PartnerSearch::refused;
    RecordVector<std::uint32_t> partner;
    if (parallel && !watched) {
        grow_unwritten(partner, cands.size());
        search = table_partners(mesh, cands, partner);
    }
    if (search == PartnerSearch::found) {
        count = link_partners_direct(mesh, cands, partner);
        report.fast_path = true;
        report.pair_table = true;
    } else if (parallel && search == PartnerSearch::refused &&
               16 * cands.size() < mesh.vertices().size()) {
        // Buckets for every vertex of a mesh this much larger than the list would cost more
        // than the candidates: the sorted keys give the same serial pass.
        return link_sparse(mesh, cands);
    } else {
        const Buckets buckets = build_buckets(cands, mesh.vertices().size(), parallel);
        if (search == PartnerSearch::table_full &&
            bucket_partners(mesh, cands, buckets, partner) == PartnerSearch::found) {
            count = link_partners_direct(mesh, cands, partner);
            report.fast_path = true;
        } else {
            RecordVector<std::uint32_t> canon;
            canonical_indices(cands, canon, false, mesh.half_edges().size());
            count = serial_pass(mesh, cands, canon, [&](std::size_t i, auto&& take) {
                const auto r = buckets.range(cands[i].to, cands[i].from);
                for (const BucketEntry* p = r.first; p != r.second; ++p) {
                    if (take(p->candidate)) return;
                }
            });
        }
    }
    if (count != 0) mesh.touch(kDirtyAll);
    return count;
}

// The strategy automatic stands for, for a list of LISTED edges.
TwinLinkStrategy resolve_strategy(const Mesh& mesh, std::uint64_t listed) {
    if (listed >= kParallelFrom) return TwinLinkStrategy::dense_parallel;
    return 16 * listed < mesh.vertices().size() ? TwinLinkStrategy::sparse
                                                : TwinLinkStrategy::dense_serial;
}

std::uint64_t link_candidates(Mesh& mesh, Candidates cands, TwinLinkStrategy strategy,
                              TwinLinkReport* report) {
    TwinLinkReport done;
    done.candidates = cands.size();
    std::uint64_t count = 0;
    switch (strategy) {
        case TwinLinkStrategy::sparse:
            count = link_sparse(mesh, cands);
            break;
        case TwinLinkStrategy::dense_parallel:
            count = link_dense(mesh, cands, true, done);
            break;
        default:
            count = link_dense(mesh, cands, false, done);
            break;
    }
    if (report != nullptr) *report = done;
    return count;
}

}  // namespace

std::uint64_t link_naked_edges_with(Mesh& mesh, const std::vector<std::uint32_t>& edges,
                                    TwinLinkStrategy strategy, TwinLinkReport* report) {
    if (report != nullptr) *report = TwinLinkReport{};
    if (strategy == TwinLinkStrategy::automatic) strategy = resolve_strategy(mesh, edges.size());
    std::uint64_t listed = 0;
    const RecordVector<TwinCandidate> cands = build_candidates(
        mesh, edges.size(), strategy == TwinLinkStrategy::dense_parallel,
        [&edges](std::uint64_t i) { return edges[i]; }, [](std::uint64_t) { return true; },
        listed);
    return link_candidates(mesh, cands, strategy, report);
}

std::uint64_t link_known_candidates(Mesh& mesh, std::span<const TwinCandidate> cands,
                                    std::uint64_t listed) {
    return link_candidates(mesh, cands, resolve_strategy(mesh, listed), nullptr);
}

std::uint64_t Mesh::link_naked_edges(const std::vector<std::uint32_t>& edges) {
    return link_naked_edges_with(*this, edges, TwinLinkStrategy::automatic);
}

std::uint64_t Mesh::link_naked_edges_from(std::uint64_t first_edge) {
    if (first_edge >= edges_.size()) return 0;
    std::vector<std::uint32_t> naked;
    gather_ids_parallel(edges_.size() - first_edge, naked, [this, first_edge](std::uint32_t i) {
        return is_naked_edge(static_cast<std::uint32_t>(first_edge + i));
    });
    for (std::uint32_t& e : naked) e += static_cast<std::uint32_t>(first_edge);
    return link_naked_edges(naked);
}

std::uint64_t Mesh::link_shared_edges() {
    // link_naked_edges(naked_edges()) in one pass over the edges: each naked edge's
    // candidate is taken while its records are at hand, without the list between.
    std::uint64_t naked = 0;
    const RecordVector<TwinCandidate> cands = build_candidates(
        *this, edges_.size(), edges_.size() >= kParallelFrom,
        [](std::uint64_t e) { return static_cast<std::uint32_t>(e); },
        [this](std::uint64_t e) { return is_naked_edge(static_cast<std::uint32_t>(e)); },
        naked);
    return link_candidates(*this, cands, resolve_strategy(*this, naked), nullptr);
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
