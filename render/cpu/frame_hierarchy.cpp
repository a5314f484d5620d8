// Build of the frame hierarchy: Morton codes of the box centres, one parallel sort, later
// copies dropped within runs of one code, then a split at the highest code bit that differs
// (the middle of a run of one code), top levels on the calling thread and the subtrees below
// them on all threads, each subtree's boxes gathered on the way back up.
#include "render/cpu/frame_hierarchy.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "core/foundation/group_places.h"
#include "core/foundation/parallel.h"
#include "core/geometry/morton_code.h"
#include "core/mesh/record_storage.h"

namespace zelkor {

void BlockStorage::operator()(void* p) const noexcept {
    if (p == nullptr) return;
    if (size == 0) {
        ::operator delete(p);
    } else {
        detail::give_record_block_of_size(p, size);
    }
}

namespace {

// Every field of the two triangles equal, coordinates as bit patterns (so -0 and 0 differ).
bool same_triangle(const RenderTriangle& a, const RenderTriangle& b) {
    const Vec3 pa[3] = {a.p0, a.p1, a.p2};
    const Vec3 pb[3] = {b.p0, b.p1, b.p2};
    for (int k = 0; k < 3; ++k) {
        if (std::bit_cast<std::uint32_t>(pa[k].x) != std::bit_cast<std::uint32_t>(pb[k].x) ||
            std::bit_cast<std::uint32_t>(pa[k].y) != std::bit_cast<std::uint32_t>(pb[k].y) ||
            std::bit_cast<std::uint32_t>(pa[k].z) != std::bit_cast<std::uint32_t>(pb[k].z)) {
            return false;
        }
    }
    return a.material == b.material && a.highlight == b.highlight && a.ghost == b.ghost;
}

// A code and the triangle it belongs to; ordered by both, so all pairs differ. The tag is
// made from the triangle's coordinates (triangle_tag) and rides along in what would be
// padding: two triangles with different tags are not the same triangle.
struct Keyed {
    std::uint64_t code;
    std::uint32_t id;
    std::uint32_t tag;
    bool operator<(const Keyed& o) const { return code < o.code || (code == o.code && id < o.id); }
};

// The coordinates' bit patterns folded into one word: equal triangles (same_triangle) always
// have equal tags, so where the tags differ the triangles do, and the search for later copies
// need not fetch them. The two triangles of a quad, whose boxes (and so codes) are often
// equal, have different tags but for a rare coincidence of bits.
inline std::uint32_t triangle_tag(const RenderTriangle& t) {
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    return bits(t.p0.x) ^ std::rotl(bits(t.p0.y), 3) ^ std::rotl(bits(t.p0.z), 6) ^
           std::rotl(bits(t.p1.x), 9) ^ std::rotl(bits(t.p1.y), 12) ^ std::rotl(bits(t.p1.z), 15) ^
           std::rotl(bits(t.p2.x), 18) ^ std::rotl(bits(t.p2.y), 21) ^ std::rotl(bits(t.p2.z), 24);
}

template <class T>
using RawArray = std::unique_ptr<T[], BlockStorage>;

// Room for COUNT records (aggregates, made by the writes that fill them), not written here, so
// that the threads writing the parts take their pages themselves. From 1 MiB on it is a block
// of the element-array cache: one that a large import or an earlier frame released, already
// committed (a fresh page costs about as much as writing it several times over: the system
// clears it first), or else a fresh one on huge pages where the system gives them (a fault
// every 4 KiB costs more than the build of a large frame).
template <class T>
RawArray<T> uninitialised(std::size_t count) {
    const std::size_t bytes = std::max<std::size_t>(1, count) * sizeof(T);
    if (bytes < detail::kRecordBlockMinBytes) {
        return RawArray<T>(static_cast<T*>(::operator new(bytes)), BlockStorage{0});
    }
    std::uint64_t size = 0;
    void* p = detail::take_record_block_at_least(bytes, size);
    return RawArray<T>(static_cast<T*>(p), BlockStorage{size});
}

// Sorts the pairs [FIRST, LAST) by (code, id): dealt once more, by the leading bits of their
// code's offset from the least (about as many groups as pairs, so most groups hold one or two),
// then each group sorted in place, by insertion when it is small. A sort by comparisons of a
// bucket's few thousand pairs costs several times that one pass.
void sort_dealt_bucket(Keyed* first, Keyed* last) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n < 2) return;
    std::uint64_t lo = first->code;
    std::uint64_t hi = first->code;
    for (const Keyed* k = first + 1; k != last; ++k) {
        lo = std::min(lo, k->code);
        hi = std::max(hi, k->code);
    }
    if (lo == hi) {
        std::sort(first, last, std::less<>());
        return;
    }
    const int range_bits = std::bit_width(hi - lo);
    const int group_bits = std::min(12, std::max(1, int(std::bit_width(n))));
    const int shift = std::max(0, range_bits - group_bits);
    const std::size_t groups = ((hi - lo) >> shift) + 1;
    std::vector<std::uint32_t> at(groups + 1, 0);
    for (const Keyed* k = first; k != last; ++k) ++at[((k->code - lo) >> shift) + 1];
    for (std::size_t g = 1; g <= groups; ++g) at[g] += at[g - 1];
    std::vector<Keyed> dealt(n);
    std::vector<std::uint32_t> next(at.begin(), at.end() - 1);
    for (const Keyed* k = first; k != last; ++k) dealt[next[(k->code - lo) >> shift]++] = *k;
    constexpr std::uint32_t kFewest = 16;
    for (std::size_t g = 0; g < groups; ++g) {
        Keyed* const b = dealt.data() + at[g];
        Keyed* const e = dealt.data() + at[g + 1];
        if (e - b < 2) continue;
        if (e - b > kFewest) {
            std::sort(b, e, std::less<>());
            continue;
        }
        for (Keyed* k = b + 1; k != e; ++k) {
            const Keyed x = *k;
            Keyed* j = k;
            for (; j != b && x < *(j - 1); --j) *j = *(j - 1);
            *j = x;
        }
    }
    std::copy(dealt.begin(), dealt.end(), first);
}

// Sorts the N pairs of KEYED (all different) into one order on any threads, possibly into fresh
// storage that then replaces KEYED's: the pairs are dealt into buckets between splitters taken
// from an even sample, each chunk's deal counted first so that every chunk writes its share of
// each bucket straight into its place, and the buckets are then sorted each on one thread. One
// pass through memory and sorts that stay in a core's cache, where a merge sort of the whole
// array passes through it at every level.
void sort_distinct_pairs(RawArray<Keyed>& keyed, std::uint64_t n) {
    constexpr std::uint64_t kBuckets = 256;
    constexpr std::uint64_t kSamplesPerBucket = 16;
    constexpr std::uint64_t kSmall = std::uint64_t{1} << 16;
    Keyed* const src = keyed.get();
    if (n < kSmall) {
        std::sort(src, src + n, std::less<>());
        return;
    }
    std::vector<Keyed> sample(kBuckets * kSamplesPerBucket);
    for (std::uint64_t k = 0; k < sample.size(); ++k) sample[k] = src[k * n / sample.size()];
    std::sort(sample.begin(), sample.end(), std::less<>());
    // Bucket b holds the pairs from starts[b] up to starts[b + 1]; starts[0] is never compared.
    std::array<Keyed, kBuckets> starts{};
    for (std::uint64_t b = 1; b < kBuckets; ++b) starts[b] = sample[b * kSamplesPerBucket];
    const auto bucket_of = [&starts](const Keyed& x) {
        std::uint64_t b = 0;
        for (std::uint64_t step = kBuckets / 2; step > 0; step /= 2)
            b += x < starts[b + step] ? 0 : step;
        return b;
    };
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 15;
    const std::uint64_t chunks = (n + kChunk - 1) / kChunk;
    RawArray<std::uint8_t> bucket = uninitialised<std::uint8_t>(n);
    std::vector<std::uint64_t> at(chunks * kBuckets, 0);  // chunk c's count, then place, in b
    parallel_chunks(n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        std::uint64_t* count = &at[c * kBuckets];
        for (std::uint64_t i = first; i < last; ++i) {
            const std::uint64_t b = bucket_of(src[i]);
            bucket[i] = static_cast<std::uint8_t>(b);
            ++count[b];
        }
    });
    std::array<std::uint64_t, kBuckets + 1> bucket_first{};
    group_places_from_counts(at, chunks, kBuckets, bucket_first.data());
    RawArray<Keyed> dealt = uninitialised<Keyed>(n);
    Keyed* const dst = dealt.get();
    parallel_chunks(n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        std::uint64_t* next = &at[c * kBuckets];
        for (std::uint64_t i = first; i < last; ++i) dst[next[bucket[i]]++] = src[i];
    });
    parallel_chunks(kBuckets, 1, [&](std::uint64_t b, std::uint64_t, std::uint64_t) {
        sort_dealt_bucket(dst + bucket_first[b], dst + bucket_first[b + 1]);
    });
    keyed.swap(dealt);
}

// Where [b, e) of the sorted codes splits: at the first code with the highest differing bit
// set, or in the middle when all codes are equal. Both sides are never empty.
std::uint32_t split_of(const std::uint64_t* codes, std::uint32_t b, std::uint32_t e) {
    const std::uint64_t differ = codes[b] ^ codes[e - 1];
    if (differ == 0) return b + (e - b) / 2;
    const std::uint64_t bit = std::uint64_t{1} << (63 - std::countl_zero(differ));
    std::uint32_t lo = b;      // without the bit
    std::uint32_t hi = e - 1;  // with it
    while (lo + 1 < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        ((codes[mid] & bit) != 0 ? hi : lo) = mid;
    }
    return hi;
}

using Node = FrameHierarchy::Node;
using Item = FrameHierarchy::Item;

// The nodes of the subtree over items [b, e) that build_subtree writes.
std::size_t subtree_node_count(const std::uint64_t* codes, std::uint32_t b, std::uint32_t e) {
    if (e - b <= 4) return 1;
    const std::uint32_t s = split_of(codes, b, e);
    return 1 + subtree_node_count(codes, b, s) + subtree_node_count(codes, s, e);
}

// Where a subtree's nodes go: its root at ROOT, the node it numbers j (from 1, in the order
// they are made) at BASE + j - 1.
struct SubtreePlace {
    Node* nodes;
    std::uint32_t root;
    std::uint32_t base;
    std::uint32_t at(std::uint32_t j) const { return j == 0 ? root : base + j - 1; }
};

// Builds the subtree over items [b, e) into its node numbered SELF and those after NEXT (the
// next number to hand out); returns its box.
Aabb build_subtree(const SubtreePlace& place, std::uint32_t self, std::uint32_t& next,
                   const Item* items, const std::uint64_t* codes, std::uint32_t b,
                   std::uint32_t e) {
    if (e - b <= 4) {
        Aabb box = items[b].box;
        for (std::uint32_t i = b + 1; i < e; ++i) box.expand(items[i].box);
        place.nodes[place.at(self)] = Node{box, b, e - b};
        return box;
    }
    const std::uint32_t s = split_of(codes, b, e);
    const std::uint32_t child = next;
    next += 2;
    Aabb box = build_subtree(place, child, next, items, codes, b, s);
    box.expand(build_subtree(place, child + 1, next, items, codes, s, e));
    place.nodes[place.at(self)] = Node{box, place.at(child), 0};
    return box;
}

// Runs of at most this many items are built whole by one thread.
constexpr std::uint32_t kSubtreeGrain = 8192;

}  // namespace

void FrameHierarchy::build(const RenderTriangleList& triangles, const Aabb* centre_bounds) {
    nodes_.reset();
    node_count_ = 0;
    items_.reset();
    item_count_ = 0;
    const std::uint64_t n = triangles.size();
    if (n == 0) return;
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 15;
    const std::uint64_t chunks = (n + kChunk - 1) / kChunk;

    // The bounds of the box centres; codes are cut from the cube over their largest extent,
    // so a flat model spends no high bits on its thin axis.
    Aabb bounds;
    if (centre_bounds != nullptr) {
        bounds = *centre_bounds;
    } else {
        std::vector<Aabb> chunk_bounds(chunks);
        parallel_chunks(n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
            Aabb b;
            for (std::uint64_t i = first; i < last; ++i)
                b.include_point(render_triangle_centre(triangles[i]));
            chunk_bounds[c] = b;
        });
        for (const Aabb& b : chunk_bounds) bounds.expand(b);
    }
    const double extent =
        std::max({double(bounds.max.x) - bounds.min.x, double(bounds.max.y) - bounds.min.y,
                  double(bounds.max.z) - bounds.min.z});
    constexpr double kCells = double((1u << 21) - 1);
    const double scale = extent > 0.0 && std::isfinite(extent) ? kCells / extent : 0.0;
    const auto cell = [scale](float v, float lo) -> std::uint64_t {
        const double q = (double(v) - double(lo)) * scale;
        if (!(q > 0.0)) return 0;  // also a coordinate that is not a number
        return q < kCells ? static_cast<std::uint64_t>(q) : static_cast<std::uint64_t>(kCells);
    };
    RawArray<Keyed> keyed = uninitialised<Keyed>(n);
    RawArray<std::uint8_t> keep = uninitialised<std::uint8_t>(n);
    parallel_chunks(n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        // Held in locals: the byte stores to KEEP may alias anything, which would otherwise
        // make every triangle load the bounds and the arrays' places again.
        const Vec3 lo = bounds.min;
        const RenderTriangle* const from = triangles.data();
        Keyed* const to = keyed.get();
        std::uint8_t* const kept = keep.get();
        for (std::uint64_t i = first; i < last; ++i) {
            const Vec3 c = render_triangle_centre(from[i]);
            const std::uint64_t code = (spread_bits_to_thirds(cell(c.x, lo.x), 21) << 2) |
                                       (spread_bits_to_thirds(cell(c.y, lo.y), 21) << 1) |
                                       spread_bits_to_thirds(cell(c.z, lo.z), 21);
            to[i] = {code, static_cast<std::uint32_t>(i), triangle_tag(from[i])};
            kept[i] = 1;
        }
    });
    // The pairs are all different (the index breaks every tie): one order, on any threads.
    sort_distinct_pairs(keyed, n);

    // Equal triangles have equal boxes and so equal codes: within each run of one code (by
    // index ascending) a triangle is held against the first few kept ones, fetched only where
    // the tags agree. A run of many different triangles keeps them all, which only costs time.
    parallel_chunks(n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        // Runs are taken by the chunk holding their first pair.
        std::uint64_t run = first;
        if (run > 0) {
            while (run < last && keyed[run].code == keyed[run - 1].code) ++run;
        }
        while (run < last) {
            std::uint64_t end = run + 1;
            while (end < n && keyed[end].code == keyed[run].code) ++end;
            if (end - run > 1) {
                constexpr std::size_t kCompared = 8;
                std::array<const Keyed*, kCompared> kept{};
                std::size_t kept_count = 0;
                for (std::uint64_t k = run; k < end; ++k) {
                    const Keyed& x = keyed[k];
                    bool found = false;
                    for (std::size_t q = 0; q < kept_count && !found; ++q) {
                        found = kept[q]->tag == x.tag &&
                                same_triangle(triangles[kept[q]->id], triangles[x.id]);
                    }
                    if (found) {
                        keep[k] = 0;
                    } else if (kept_count < kCompared) {
                        kept[kept_count++] = &x;
                    }
                }
            }
            run = end;
        }
    });

    // The kept items in code order, with their boxes and codes.
    std::vector<std::uint64_t> kept_before(chunks + 1, 0);
    parallel_chunks(n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        std::uint64_t count = 0;
        for (std::uint64_t k = first; k < last; ++k) count += keep[k];
        kept_before[c + 1] = count;
    });
    for (std::uint64_t c = 0; c < chunks; ++c) kept_before[c + 1] += kept_before[c];
    const auto m = static_cast<std::uint32_t>(kept_before[chunks]);
    items_ = uninitialised<Item>(m);
    item_count_ = m;
    RawArray<std::uint64_t> codes_store = uninitialised<std::uint64_t>(m);
    const std::uint64_t* codes = codes_store.get();
    // The triangles are read in code order, all over the list: each is asked for this many
    // pairs ahead, so that its box is made from the cache.
    constexpr std::uint64_t kAhead = 16;
    parallel_chunks(n, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        std::uint64_t at = kept_before[c];
        for (std::uint64_t k = first; k < last; ++k) {
            if (k + kAhead < n) __builtin_prefetch(&triangles[keyed[k + kAhead].id]);
            if (!keep[k]) continue;
            const std::uint32_t id = keyed[k].id;
            items_[at] = Item{render_triangle_box(triangles[id]), id};
            codes_store[at] = keyed[k].code;
            ++at;
        }
    });
    keyed.reset();
    keep.reset();

    // The top levels, split here until every run is small enough for one thread.
    struct Run {
        std::uint32_t node;
        std::uint32_t b;
        std::uint32_t e;
    };
    std::vector<Node> top(1);
    std::vector<Run> pending{{0, 0, m}};
    std::vector<Run> subtrees;
    std::vector<std::uint32_t> split_nodes;
    while (!pending.empty()) {
        const Run r = pending.back();
        pending.pop_back();
        if (r.e - r.b <= kSubtreeGrain) {
            subtrees.push_back(r);
            continue;
        }
        const std::uint32_t s = split_of(codes, r.b, r.e);
        const auto child = static_cast<std::uint32_t>(top.size());
        top.resize(top.size() + 2);
        top[r.node] = Node{Aabb{}, child, 0};
        split_nodes.push_back(r.node);
        pending.push_back({child + 1, s, r.e});
        pending.push_back({child, r.b, s});
    }
    // Each subtree's count of nodes first, so that every subtree is built straight into its
    // place: its root among the top nodes, the rest after them, subtree by subtree.
    std::vector<std::size_t> counts(subtrees.size());
    parallel_chunks(subtrees.size(), 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
        counts[k] = subtree_node_count(codes, subtrees[k].b, subtrees[k].e);
    });
    std::vector<std::uint32_t> offset(subtrees.size());
    std::size_t total = top.size();
    for (std::size_t k = 0; k < subtrees.size(); ++k) {
        offset[k] = static_cast<std::uint32_t>(total);
        total += counts[k] - 1;
    }
    nodes_ = uninitialised<Node>(total);
    node_count_ = total;
    std::copy(top.begin(), top.end(), nodes_.get());
    parallel_chunks(subtrees.size(), 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
        const SubtreePlace place{nodes_.get(), subtrees[k].node, offset[k]};
        std::uint32_t next = 1;
        build_subtree(place, 0, next, items_.get(), codes, subtrees[k].b, subtrees[k].e);
    });
    // The split top nodes' boxes, children first (each was split before its children).
    for (auto it = split_nodes.rbegin(); it != split_nodes.rend(); ++it) {
        Node& node = nodes_[*it];
        Aabb box = nodes_[node.first].box;
        box.expand(nodes_[node.first + 1].box);
        node.box = box;
    }
}

}  // namespace zelkor
