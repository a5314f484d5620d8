// Splitting a region with holes into simple polygons: triangulate, then merge neighbouring
// pieces along shared edges while no piece would repeat an index. The written scan restarts
// after every merge and so always merges the first mergeable pair in (j, k) order; here the
// mergeable pairs wait in a heap, smallest pair first, a merge looks only at the edges it
// brings in, and each piece's indices are a row of bits (hash sets merged small into large
// where the indices are many), which gives the same merges in the same order at close to
// n log n (the merged piece's list is still copied once per merge). The pieces share one
// array kept by the thread, so a small region costs no allocation but its result's.
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "core/foundation/hash_mix.h"
#include "core/geometry/polygon2d.h"
#include "core/geometry/scratch_lease.h"

namespace zelkor {
namespace {

uint64_t directed_key(uint32_t from, uint32_t to) {
    return (static_cast<uint64_t>(from) << 32) | static_cast<uint64_t>(to);
}

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The indices each piece holds: a bit per index where the indices are few (a merge ors the
// words), otherwise a hash set per piece, merged small into large.
class PieceIndexSets {
  public:
    void reset(size_t pieces, uint32_t index_bound) {
        words_ = (static_cast<size_t>(index_bound) + 63) / 64;
        use_bits_ = words_ <= kBitWords;
        sets_.clear();
        if (use_bits_) {
            bits_.assign(pieces * words_, 0);
        } else {
            bits_.clear();
            sets_.resize(pieces);
        }
    }
    void add(uint32_t p, uint32_t id) {
        if (use_bits_) {
            bits_[p * words_ + id / 64] |= uint64_t{1} << (id % 64);
        } else {
            sets_[p].insert(id);
        }
    }
    bool contains(uint32_t p, uint32_t id) const {
        if (use_bits_) return (bits_[p * words_ + id / 64] >> (id % 64)) & 1;
        return sets_[p].count(id) != 0;
    }
    // j takes every index of k, which is left with none.
    void absorb(uint32_t j, uint32_t k) {
        if (use_bits_) {
            for (size_t w = 0; w < words_; ++w) {
                bits_[j * words_ + w] |= bits_[k * words_ + w];
                bits_[k * words_ + w] = 0;
            }
            return;
        }
        if (sets_[j].size() < sets_[k].size()) sets_[j].swap(sets_[k]);
        sets_[j].insert(sets_[k].begin(), sets_[k].end());
        sets_[k].clear();
    }

  private:
    static constexpr size_t kBitWords = 16;
    size_t words_ = 0;
    bool use_bits_ = true;
    std::vector<uint64_t> bits_;
    std::vector<std::unordered_set<uint32_t>> sets_;
};

// The pieces that hold each directed edge. The edges are those of the first pieces (a merge
// hands edges on but makes none), so every key gets its slot of an open-addressed table up
// front; a slot lists its owners through a pool of entries. Only whether a piece is among the
// owners, and how often, is ever asked, so the order of a list does not matter.
class EdgeOwners {
  public:
    void reset(size_t keys) {
        size_t capacity = 16;
        while (capacity < 2 * keys) capacity *= 2;
        slots_.assign(capacity, Slot{});
        entries_.clear();
        free_ = kNone;
    }
    // The slot of the key, made where it has none.
    uint32_t slot_for(uint64_t key) {
        const size_t mask = slots_.size() - 1;
        size_t i = mix64(key) & mask;
        while (slots_[i].used && slots_[i].key != key) i = (i + 1) & mask;
        if (!slots_[i].used) {
            slots_[i].used = 1;
            slots_[i].key = key;
        }
        return static_cast<uint32_t>(i);
    }
    uint32_t find(uint64_t key) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = mix64(key) & mask;; i = (i + 1) & mask) {
            if (!slots_[i].used) return kNone;
            if (slots_[i].key == key) return static_cast<uint32_t>(i);
        }
    }
    void add(uint32_t slot, uint32_t piece) {
        uint32_t e = free_;
        if (e != kNone) {
            free_ = entries_[e].next;
        } else {
            e = static_cast<uint32_t>(entries_.size());
            entries_.emplace_back();
        }
        entries_[e] = Entry{piece, slots_[slot].head};
        slots_[slot].head = e;
    }
    void add(uint64_t key, uint32_t piece) { add(find(key), piece); }
    bool owns(uint64_t key, uint32_t piece) const {
        const uint32_t slot = find(key);
        if (slot == kNone) return false;
        for (uint32_t e = slots_[slot].head; e != kNone; e = entries_[e].next) {
            if (entries_[e].piece == piece) return true;
        }
        return false;
    }
    // Takes the piece once off the key's owners.
    void disown(uint64_t key, uint32_t piece) {
        const uint32_t slot = find(key);
        if (slot == kNone) return;
        uint32_t* link = &slots_[slot].head;
        while (*link != kNone && entries_[*link].piece != piece) link = &entries_[*link].next;
        if (*link == kNone) return;
        const uint32_t e = *link;
        *link = entries_[e].next;
        entries_[e].next = free_;
        free_ = e;
    }
    template <class Visit>
    void for_each_owner(uint64_t key, Visit&& visit) const {
        const uint32_t slot = find(key);
        if (slot == kNone) return;
        for (uint32_t e = slots_[slot].head; e != kNone; e = entries_[e].next) {
            visit(entries_[e].piece);
        }
    }

  private:
    struct Slot {
        uint64_t key = 0;
        uint32_t head = kNone;
        uint32_t used = 0;
    };
    struct Entry {
        uint32_t piece = 0;
        uint32_t next = kNone;
    };
    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    uint32_t free_ = kNone;
};

// A piece's indices: a run of the arena.
struct PieceSpan {
    uint32_t start = 0;
    uint32_t size = 0;
};

// Everything the split works in, kept by the thread between calls.
struct SplitScratch {
    // the rings' corners and the points on their straight sides
    std::vector<char> corner;
    std::vector<Vec2> reduced_outer;
    std::vector<std::vector<Vec2>> reduced_holes;
    std::vector<Vec2> points;        // reduced_outer, then each reduced hole
    std::vector<uint32_t> original;  // reduced index -> index into outer + holes
    // per index into outer + holes, for a corner with points on its side up to the next
    // corner: that corner's index and where the points lie in side_points
    std::vector<uint32_t> side_to, side_start, side_count;
    std::vector<uint32_t> side_points;
    // the pieces and their merging
    std::vector<uint32_t> arena, spare_arena;
    std::vector<PieceSpan> pieces;
    std::vector<char> alive;
    PieceIndexSets sets;
    EdgeOwners owners;
    std::vector<uint64_t> queue;  // a min-heap of (j << 32) | k
    std::vector<uint32_t> candidate;
    std::vector<uint64_t> gained;
};

// Merges the pieces held in the scratch's arena and spans.
class PieceMerger {
  public:
    PieceMerger(SplitScratch& s, uint32_t index_bound) : s_(s) {
        const uint32_t count = static_cast<uint32_t>(s_.pieces.size());
        s_.alive.assign(count, 1);
        s_.sets.reset(count, index_bound);
        s_.queue.clear();
        s_.owners.reset(s_.arena.size());
        for (uint32_t p = 0; p < count; ++p) {
            const uint32_t* poly = piece(p);
            for (size_t i = 0; i < size(p); ++i) s_.sets.add(p, poly[i]);
            for (size_t i = 0; i < size(p); ++i) s_.owners.add(s_.owners.slot_for(edge_of(p, i)), p);
        }
        for (uint32_t p = 0; p < count; ++p) {
            for (size_t i = 0; i < size(p); ++i) queue_partner(p, reversed(edge_of(p, i)));
        }
        live_ = s_.arena.size();
    }

    std::vector<std::vector<uint32_t>> run() {
        while (!s_.queue.empty()) {
            std::pop_heap(s_.queue.begin(), s_.queue.end(), std::greater<uint64_t>());
            const uint64_t pair = s_.queue.back();
            s_.queue.pop_back();
            const uint32_t j = static_cast<uint32_t>(pair >> 32);
            const uint32_t k = static_cast<uint32_t>(pair);
            // A pair stays mergeable until one of its pieces grows into a shared index or
            // goes; it never becomes mergeable again, so stale entries are simply dropped
            // (and a pair queued twice is looked at again only after it merged or was found
            // not to merge, with nothing changed between).
            if (!s_.alive[j] || !s_.alive[k] || !mergeable(j, k)) continue;
            merge(j, k);
        }
        std::vector<std::vector<uint32_t>> out;
        size_t alive = 0;
        for (char a : s_.alive) alive += a != 0;
        out.reserve(alive);
        for (uint32_t p = 0; p < s_.pieces.size(); ++p) {
            if (s_.alive[p]) out.emplace_back(piece(p), piece(p) + size(p));
        }
        return out;
    }

  private:
    const uint32_t* piece(uint32_t p) const { return s_.arena.data() + s_.pieces[p].start; }
    size_t size(uint32_t p) const { return s_.pieces[p].size; }
    uint64_t edge_of(uint32_t p, size_t i) const {
        const uint32_t* poly = piece(p);
        const size_t n = size(p);
        return directed_key(poly[i], poly[(i + 1) % n]);
    }
    static uint64_t reversed(uint64_t key) { return (key << 32) | (key >> 32); }

    // Two pieces without repeated indices that share an edge in opposite directions merge
    // without a repeat exactly when they share no index besides that edge's two ends.
    bool mergeable(uint32_t a, uint32_t b) const {
        const bool a_small = size(a) <= size(b);
        const uint32_t small = a_small ? a : b;
        const uint32_t large = a_small ? b : a;
        const uint32_t* ids = piece(small);
        size_t shared = 0;
        for (size_t i = 0; i < size(small); ++i) shared += s_.sets.contains(large, ids[i]);
        if (shared != 2) return false;
        for (size_t i = 0; i < size(b); ++i) {
            if (s_.owners.owns(reversed(edge_of(b, i)), a)) return true;
        }
        return false;
    }

    // Queues (p, q) for every live piece q that holds the edge key, when the two merge.
    void queue_partner(uint32_t p, uint64_t key) {
        s_.owners.for_each_owner(key, [&](uint32_t q) {
            if (q == p || !s_.alive[q] || !mergeable(p, q)) return;
            s_.queue.push_back((uint64_t{std::min(p, q)} << 32) | std::max(p, q));
            std::push_heap(s_.queue.begin(), s_.queue.end(), std::greater<uint64_t>());
        });
    }

    // Joins k into j along their shared edge: j's indices from h round to g, then k's beyond
    // the edge.
    void merge(uint32_t j, uint32_t k) {
        const uint32_t* pk = piece(k);
        const size_t nk = size(k);
        size_t l = 0;
        while (!s_.owners.owns(directed_key(pk[(l + 1) % nk], pk[l]), j)) ++l;
        const uint32_t h = pk[l], g = pk[(l + 1) % nk];
        const uint32_t* pj = piece(j);
        const size_t nj = size(j);
        const size_t i = static_cast<size_t>(std::find(pj, pj + nj, g) - pj);
        std::vector<uint32_t>& candidate = s_.candidate;
        candidate.clear();
        for (size_t s = 0; s < nj; ++s) candidate.push_back(pj[(i + 1 + s) % nj]);
        for (size_t s = 2; s < nk; ++s) candidate.push_back(pk[(l + s) % nk]);

        s_.owners.disown(directed_key(g, h), j);
        std::vector<uint64_t>& gained = s_.gained;
        gained.clear();
        for (size_t s = 0; s < nk; ++s) {
            const uint64_t key = edge_of(k, s);
            s_.owners.disown(key, k);
            if (s != l) gained.push_back(key);
        }
        for (uint64_t key : gained) s_.owners.add(key, j);
        s_.sets.absorb(j, k);
        s_.pieces[k].size = 0;
        s_.alive[k] = 0;
        place(j, candidate);
        live_ -= 2;
        for (uint64_t key : gained) queue_partner(j, reversed(key));
    }

    // Puts the piece's new indices into the arena: over its old run where that ends the
    // arena, else at the end; the arena is packed again once it is mostly runs of the dead.
    void place(uint32_t p, const std::vector<uint32_t>& ids) {
        PieceSpan& span = s_.pieces[p];
        if (span.start + span.size == s_.arena.size()) {
            s_.arena.resize(span.start);
        } else if (s_.arena.size() > 2 * live_ + 1024) {
            span.size = 0;
            pack();
        }
        span.start = static_cast<uint32_t>(s_.arena.size());
        span.size = static_cast<uint32_t>(ids.size());
        s_.arena.insert(s_.arena.end(), ids.begin(), ids.end());
    }

    void pack() {
        std::vector<uint32_t>& packed = s_.spare_arena;
        packed.clear();
        for (PieceSpan& span : s_.pieces) {
            const uint32_t start = static_cast<uint32_t>(packed.size());
            packed.insert(packed.end(), s_.arena.begin() + span.start,
                          s_.arena.begin() + span.start + span.size);
            span.start = start;
        }
        s_.arena.swap(packed);
    }

    SplitScratch& s_;
    size_t live_ = 0;  // the indices of the live pieces
};

// How far a ring point may lie off the line between its neighbours and still be no corner.
constexpr double kStraightPoint = 1e-5;

double distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double l2 = dx * dx + dy * dy;
    const double px = double(p.x) - a.x, py = double(p.y) - a.y;
    if (!(l2 > 0.0)) return std::sqrt(px * px + py * py);
    const double t = std::clamp((px * dx + py * dy) / l2, 0.0, 1.0);
    const double ex = px - t * dx, ey = py - t * dy;
    return std::sqrt(ex * ex + ey * ey);
}

// Per ring point: whether it is a corner (into corner). A point strictly between its two
// neighbours on the line through them is none, as long as every such run of points stays on
// the line between the corners around it; a ring with fewer than three corners keeps them all.
void ring_corners(const std::vector<Vec2>& ring, std::vector<char>& corner) {
    const size_t n = ring.size();
    corner.assign(n, 1);
    if (n <= 3) return;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[(i + n - 1) % n], p = ring[i], b = ring[(i + 1) % n];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double t = ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / (dx * dx + dy * dy);
        if (t > 0.0 && t < 1.0 && distance_to_segment(p, a, b) <= kStraightPoint) corner[i] = 0;
    }
    size_t corners = 0;
    for (char c : corner) corners += c != 0;
    if (corners < 3) {
        corner.assign(n, 1);
        return;
    }
    // Each run of points between two corners must lie on the segment joining them.
    size_t start = 0;
    while (!corner[start]) ++start;
    for (size_t k = 0; k < n;) {
        const size_t from = (start + k) % n;
        size_t m = 1;
        while (!corner[(from + m) % n]) ++m;
        const size_t to = (from + m) % n;
        bool straight = true;
        for (size_t j = 1; j < m; ++j)
            straight = straight && distance_to_segment(ring[(from + j) % n], ring[from], ring[to]) <=
                                       kStraightPoint;
        if (!straight)
            for (size_t j = 1; j < m; ++j) corner[(from + j) % n] = 1;
        k += m;
    }
}

// Inputs up to this many ring points work in the thread's kept arrays.
constexpr size_t kKeptSplitPoints = 256;

}  // namespace

std::vector<std::vector<uint32_t>> split_region_into_polygons(
    const std::vector<Vec2>& outer, const std::vector<std::vector<Vec2>>& holes) {
    if (holes.empty()) {
        std::vector<std::vector<uint32_t>> polygons;
        std::vector<uint32_t> all(outer.size());
        for (size_t i = 0; i < outer.size(); ++i) all[i] = static_cast<uint32_t>(i);
        polygons.push_back(std::move(all));
        return polygons;
    }
    size_t total = outer.size();
    for (const auto& hole : holes) total += hole.size();
    const ScratchLease<SplitScratch> lease(total <= kKeptSplitPoints);
    SplitScratch& s = *lease;
    // The cuts between the rings run from corner to corner: the points on the rings' straight
    // sides are left out of the triangulation and put back on the sides they lie on, so no
    // seam ends at a point that is no corner (and no sliver runs up to one).
    s.reduced_outer.clear();
    s.reduced_holes.resize(holes.size());
    s.original.clear();
    s.side_to.assign(total, kNone);
    s.side_start.resize(total);
    s.side_count.resize(total);
    s.side_points.clear();
    bool any_side_points = false;
    uint32_t base = 0;
    const auto reduce = [&](const std::vector<Vec2>& ring, std::vector<Vec2>& out) {
        out.clear();
        std::vector<char>& corner = s.corner;
        ring_corners(ring, corner);
        const size_t n = ring.size();
        size_t first = 0;
        while (first < n && !corner[first]) ++first;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (first + k) % n;
            if (!corner[i]) continue;
            out.push_back(ring[i]);
            const uint32_t from = base + static_cast<uint32_t>(i);
            s.original.push_back(from);
            const uint32_t start = static_cast<uint32_t>(s.side_points.size());
            size_t j = (i + 1) % n;
            for (; !corner[j]; j = (j + 1) % n) s.side_points.push_back(base + static_cast<uint32_t>(j));
            if (s.side_points.size() > start) {
                s.side_to[from] = base + static_cast<uint32_t>(j);
                s.side_start[from] = start;
                s.side_count[from] = static_cast<uint32_t>(s.side_points.size() - start);
                any_side_points = true;
            }
        }
        base += static_cast<uint32_t>(n);
    };
    reduce(outer, s.reduced_outer);
    for (size_t h = 0; h < holes.size(); ++h) reduce(holes[h], s.reduced_holes[h]);

    s.points.assign(s.reduced_outer.begin(), s.reduced_outer.end());
    for (const auto& hole : s.reduced_holes) s.points.insert(s.points.end(), hole.begin(), hole.end());
    s.arena.clear();
    s.pieces.clear();
    for (const TriangleIndices& t : triangulate_with_holes(s.reduced_outer, s.reduced_holes)) {
        if (!(std::fabs(triangle_signed_area_2d(s.points[t.a], s.points[t.b], s.points[t.c])) >
              1e-12f)) {
            continue;
        }
        const uint32_t corners[3] = {s.original[t.a], s.original[t.b], s.original[t.c]};
        const uint32_t start = static_cast<uint32_t>(s.arena.size());
        if (!any_side_points) {
            s.arena.insert(s.arena.end(), corners, corners + 3);
        } else {
            // A piece's side along a ring side takes that side's points back, in its own
            // direction.
            for (size_t i = 0; i < 3; ++i) {
                const uint32_t a = corners[i], b = corners[(i + 1) % 3];
                s.arena.push_back(a);
                if (s.side_to[a] == b) {
                    const uint32_t* on = s.side_points.data() + s.side_start[a];
                    s.arena.insert(s.arena.end(), on, on + s.side_count[a]);
                } else if (s.side_to[b] == a) {
                    const uint32_t* on = s.side_points.data() + s.side_start[b];
                    for (uint32_t m = s.side_count[b]; m-- > 0;) s.arena.push_back(on[m]);
                }
            }
        }
        s.pieces.push_back(PieceSpan{start, static_cast<uint32_t>(s.arena.size() - start)});
    }
    return PieceMerger(s, base).run();
}

}  // namespace zelkor
