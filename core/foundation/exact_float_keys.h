// Sharing of exactly equal float tuples (vertex keys of the glTF writer, UV pairs of the OBJ
// writer, the positions a weld joins first): an open-addressing table of indices into the caller's
// own key list. Two keys match when all their floats compare equal with ==, so +0 and -0 are one
// key and a key holding NaN matches nothing; the hash treats both zeros alike. Cost: O(1) expected
// per lookup, the table at most half full. number_by_first_appearance numbers a whole list of keys
// the way a loop of lookups would, grouping large lists by hash on several threads.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/foundation/group_places.h"
#include "core/foundation/parallel.h"
#include "core/foundation/reserve_large.h"

namespace zelkor {

template <int N>
class ExactFloatKeyIndex {
  public:
    explicit ExactFloatKeyIndex(std::size_t expected) { rebuild_empty(capacity_for(expected)); }

    // The index of an earlier key equal to KEY, else NEXT, recorded for KEY. KEY_AT(i) gives
    // the N floats of the key recorded under index i (used to compare and to grow).
    template <class KeyAt>
    std::uint32_t find_or_add(const float* key, std::uint32_t next, KeyAt&& key_at) {
        return find_or_add(key, hash(key), next, key_at);
    }
    // The same, with KEY's hash H given.
    template <class KeyAt>
    std::uint32_t find_or_add(const float* key, std::uint64_t h, std::uint32_t next,
                              KeyAt&& key_at) {
        for (int k = 0; k < N; ++k) {
            if (std::isnan(key[k])) return next;
        }
        if (2 * (used_ + 1) > slots_.size()) grow(key_at);
        const std::uint64_t tag = tag_of(h);
        std::size_t s = h & mask_;
        for (;;) {
            const std::uint64_t held = slots_[s];
            if (held == kEmptySlot) {
                slots_[s] = tag | next;
                ++used_;
                return next;
            }
            // Only a key whose hash shares the tag is read back: most probes end in the slot.
            const auto id = static_cast<std::uint32_t>(held);
            if ((held & kTagMask) == tag && equal(key, key_at(id))) return id;
            s = (s + 1) & mask_;
        }
    }

    // Fetches the slot where a key of hash H is first looked for (a hint only).
    void prefetch(std::uint64_t h) const { __builtin_prefetch(slots_.data() + (h & mask_)); }

    // Equal keys (by the rule above) hash alike.
    static std::uint64_t hash(const float* key) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (int k = 0; k < N; ++k) {
            // Adding +0 turns -0 into +0 and leaves every other float as it is: one addition
            // where a compare and a select were.
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(key[k] + 0.0f);
            h = (h ^ bits) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        return h;
    }

  private:
    // A slot holds a key's index in its low half and the high half of its hash in its high
    // half (the slot's place comes from the low bits), so that telling keys apart rarely
    // reads the caller's list, which lies elsewhere in memory. No index is 0xFFFFFFFF.
    static constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};
    static constexpr std::uint64_t kTagMask = ~std::uint64_t{0} << 32;
    static std::uint64_t tag_of(std::uint64_t h) { return h & kTagMask; }

    static std::size_t capacity_for(std::size_t expected) {
        std::size_t c = 16;
        while (c < 2 * expected) c *= 2;
        return c;
    }

    static bool equal(const float* a, const float* b) {
        for (int k = 0; k < N; ++k) {
            if (!(a[k] == b[k])) return false;
        }
        return true;
    }

    void rebuild_empty(std::size_t capacity) {
        reserve_large(slots_, capacity);
        slots_.assign(capacity, kEmptySlot);
        mask_ = capacity - 1;
        used_ = 0;
    }

    template <class KeyAt>
    void grow(KeyAt& key_at) {
        std::vector<std::uint64_t> old;
        old.swap(slots_);
        rebuild_empty(old.size() * 2);
        for (const std::uint64_t held : old) {
            if (held == kEmptySlot) continue;
            std::size_t s = hash(key_at(static_cast<std::uint32_t>(held))) & mask_;
            while (slots_[s] != kEmptySlot) s = (s + 1) & mask_;
            slots_[s] = held;
            ++used_;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

// FIRST[id] = the smallest position k with IDS[k] == id, kUnusedId for an id no position
// holds (ids from ID_COUNT on are left out). Parallel; the same result for any thread count.
inline constexpr std::uint32_t kUnusedId = 0xFFFFFFFFu;
inline void first_positions(const std::vector<std::uint32_t>& ids, std::uint64_t id_count,
                            std::vector<std::uint32_t>& first) {
    first.clear();
    reserve_large(first, id_count);
    first.assign(id_count, kUnusedId);
    parallel_chunks(
        ids.size(), std::uint64_t{1} << 16, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
            for (std::uint64_t k = a; k < b; ++k) {
                if (ids[k] >= id_count) continue;
                std::atomic_ref<std::uint32_t> slot(first[ids[k]]);
                const auto position = static_cast<std::uint32_t>(k);
                std::uint32_t held = slot.load(std::memory_order_relaxed);
                while (position < held &&
                       !slot.compare_exchange_weak(held, position, std::memory_order_relaxed)) {
                }
            }
        });
}

// Below this many keys, or with fewer threads to run on, the numbering runs as one loop of
// lookups on the calling thread (on one thread the loop takes about two thirds of the
// grouping's time). The loop keeps up to kRecentKeys of the keys it saw last in a table of 256 KiB.
inline constexpr std::uint64_t kParallelNumberingKeys = std::uint64_t{1} << 18;
inline constexpr std::size_t kParallelNumberingThreads = 2;
inline constexpr std::uint64_t kRecentKeys = std::uint64_t{1} << 14;

// Every key may match its equals (a key holding NaN matches nothing all the same).
struct AnyKeyMatches {
    template <class Key>
    bool operator()(const Key&) const {
        return true;
    }
};

// Numbers the keys 0..N_KEYS-1 (KEY_OF(k) gives key k as std::array<float, N>) by first
// appearance under ExactFloatKeyIndex's equality, a key for which MATCHABLE(key) is false
// matching nothing (a key equal to a matchable one must be matchable, so that a key found
// equal to one seen before needs no test of its own): INDEX[k] is the number of key k, numbers
// counting the distinct keys in the order they first appear, and FIRSTS[i] is the position
// where the key numbered i first appears. The result is exactly the one loop's over
// find_or_add; from PARALLEL_FROM keys on, with several threads, it is found by grouping the
// keys by hash in parallel, each group keeping its first occurrences, then numbering those in
// list order.
template <int N, class KeyOf, class Matchable = AnyKeyMatches>
void number_by_first_appearance(std::uint64_t n_keys, KeyOf&& key_of,
                                std::vector<std::uint32_t>& index,
                                std::vector<std::uint32_t>& firsts,
                                std::uint64_t parallel_from = kParallelNumberingKeys,
                                Matchable&& matchable = {}) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    index.clear();
    firsts.clear();
    reserve_large(index, n_keys);
    if (n_keys < parallel_from || n_keys < 2 ||
        parallel_thread_count() < kParallelNumberingThreads) {
        // A model's copies of a key mostly come close together in the list (the corners of
        // neighbouring faces), so the keys seen lately are kept in a small table that stays
        // in cache, each at one slot picked by its hash: a key found there has the number the
        // full table would give, and only the others look in the full table, whose slots are
        // fetched ahead for a batch of keys at a time so that the fetches overlap. The small
        // table holds matchable keys only, so a key found there is matchable too.
        constexpr std::uint64_t kBatch = 64;
        struct Recent {
            std::array<float, N> key;
            std::uint32_t number;
        };
        std::uint64_t recent_size = 64;
        while (recent_size < kRecentKeys && recent_size < n_keys) recent_size *= 2;
        const std::uint64_t recent_mask = recent_size - 1;
        const std::unique_ptr<Recent[]> recent =
            std::make_unique_for_overwrite<Recent[]>(recent_size);
        for (std::uint64_t i = 0; i < recent_size; ++i) {
            recent[i].key.fill(kNaN);  // matches no key
            recent[i].number = 0;
        }
        const auto same = [](const std::array<float, N>& a, const std::array<float, N>& b) {
            for (int k = 0; k < N; ++k) {
                if (!(a[k] == b[k])) return false;
            }
            return true;
        };
        Recent* const recent_slots = recent.get();
        const auto recent_of = [&](std::uint64_t h) -> Recent& {
            return recent_slots[(h >> 32) & recent_mask];
        };
        // Room for every key to be new, as address space only: the distinct keys commit
        // their pages once, on huge pages where the system grants them, instead of being
        // copied into fresh pages at every doubling.
        std::vector<std::array<float, N>> keys;
        reserve_large(keys, n_keys);
        reserve_large(firsts, n_keys);
        ExactFloatKeyIndex<N> shared(n_keys / 8);
        auto key_at = [&](std::uint32_t i) { return keys[i].data(); };
        // Numbers are stored straight into the list, filled first: a push a key was a fifth
        // of the loop's instructions.
        index.resize(n_keys);
        std::uint32_t* const out = index.data();
        std::array<float, N> batch[kBatch];
        std::uint64_t hashes[kBatch];
        std::uint32_t known[kBatch];
        constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
        for (std::uint64_t start = 0; start < n_keys; start += kBatch) {
            const std::uint64_t count = std::min(kBatch, n_keys - start);
            // A number found here is final (numbers never change), whatever the batch's
            // earlier keys later write over the small table.
            for (std::uint64_t i = 0; i < count; ++i) {
                batch[i] = key_of(start + i);
                hashes[i] = ExactFloatKeyIndex<N>::hash(batch[i].data());
                const Recent& r = recent_of(hashes[i]);
                known[i] = same(r.key, batch[i]) ? r.number : kUnknown;
                if (known[i] == kUnknown) shared.prefetch(hashes[i]);
            }
            for (std::uint64_t i = 0; i < count; ++i) {
                if (known[i] != kUnknown) {
                    out[start + i] = known[i];
                    continue;
                }
                Recent& r = recent_of(hashes[i]);
                if (same(r.key, batch[i])) {
                    out[start + i] = r.number;
                    continue;
                }
                const auto next = static_cast<std::uint32_t>(keys.size());
                const bool may_match = matchable(batch[i]);
                const std::uint32_t number =
                    may_match ? shared.find_or_add(batch[i].data(), hashes[i], next, key_at) : next;
                if (number == next) {
                    keys.push_back(batch[i]);
                    firsts.push_back(static_cast<std::uint32_t>(start + i));
                }
                if (may_match) r = {batch[i], number};
                out[start + i] = number;
            }
        }
        return;
    }
    // 1. Keys go to one of 1024 groups by the top bits of their hash (equal keys share a
    //    group), listed group by group in increasing position. A key that matches nothing
    //    is listed as NaN, which matches nothing in the groups' tables.
    const auto matchable_key = [&](std::uint64_t k) {
        std::array<float, N> key = key_of(k);
        if (!matchable(key)) key.fill(kNaN);
        return key;
    };
    constexpr unsigned kGroupBits = 10;
    constexpr std::uint64_t kGroups = std::uint64_t{1} << kGroupBits;
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 16;
    const std::uint64_t chunks = (n_keys + kChunk - 1) / kChunk;
    auto group_of = [&](std::uint64_t k) {
        const std::array<float, N> key = matchable_key(k);
        return ExactFloatKeyIndex<N>::hash(key.data()) >> (64 - kGroupBits);
    };
    std::vector<std::uint64_t> slot(chunks * kGroups, 0);
    parallel_chunks(n_keys, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        std::uint64_t* counts = slot.data() + c * kGroups;
        for (std::uint64_t k = first; k < last; ++k) ++counts[group_of(k)];
    });
    std::vector<std::uint64_t> group_start(kGroups + 1);
    group_places_from_counts(slot, chunks, kGroups, group_start.data());
    // Each key is listed with its position, so the groups read their keys in order rather
    // than gathering them from all over the caller's list.
    struct Listed {
        std::array<float, N> key;
        std::uint32_t position;
    };
    // The two lists below are written whole by the parallel passes (each key lands in one
    // place of its group), so they are not cleared first: a serial clearing pass over a
    // hundred megabytes was what several threads waited for.
    std::unique_ptr<Listed[]> listed = std::make_unique_for_overwrite<Listed[]>(n_keys);
    platform::advise_huge_pages(listed.get(), n_keys * sizeof(Listed));
    parallel_chunks(n_keys, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        std::uint64_t* cursor = slot.data() + c * kGroups;
        for (std::uint64_t k = first; k < last; ++k) {
            const std::array<float, N> key = matchable_key(k);
            const std::uint64_t g = ExactFloatKeyIndex<N>::hash(key.data()) >> (64 - kGroupBits);
            listed[cursor[g]++] = {key, static_cast<std::uint32_t>(k)};
        }
    });
    // 2. Within each group the first occurrence of every key is found; every key points at it.
    const std::unique_ptr<std::uint32_t[]> first_of =
        std::make_unique_for_overwrite<std::uint32_t[]>(n_keys);
    platform::advise_huge_pages(first_of.get(), n_keys * sizeof(std::uint32_t));
    parallel_chunks(kGroups, 1, [&](std::uint64_t g, std::uint64_t, std::uint64_t) {
        const std::uint64_t begin = group_start[g], end = group_start[g + 1];
        if (begin == end) return;
        std::vector<std::uint32_t> firsts_here;  // indices into listed of the group's first keys
        ExactFloatKeyIndex<N> shared(end - begin);
        auto key_at = [&](std::uint32_t i) { return listed[firsts_here[i]].key.data(); };
        for (std::uint64_t j = begin; j < end; ++j) {
            const Listed& item = listed[j];
            const auto next = static_cast<std::uint32_t>(firsts_here.size());
            const std::uint32_t local = shared.find_or_add(item.key.data(), next, key_at);
            if (local == next) firsts_here.push_back(static_cast<std::uint32_t>(j));
            first_of[item.position] = listed[firsts_here[local]].position;
        }
    });
    listed.reset();
    // 3. First occurrences are numbered in list order.
    std::vector<std::uint64_t> base(chunks + 1, 0);
    parallel_chunks(n_keys, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        std::uint64_t count = 0;
        for (std::uint64_t k = first; k < last; ++k) count += first_of[k] == k;
        base[c + 1] = count;
    });
    for (std::uint64_t c = 0; c < chunks; ++c) base[c + 1] += base[c];
    reserve_large(firsts, base[chunks]);
    firsts.resize(base[chunks]);
    index.resize(n_keys);
    // 4. A first occurrence takes its number, then every later one its first's number.
    parallel_chunks(n_keys, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        std::uint64_t number = base[c];
        for (std::uint64_t k = first; k < last; ++k) {
            if (first_of[k] != k) continue;
            firsts[number] = static_cast<std::uint32_t>(k);
            index[k] = static_cast<std::uint32_t>(number++);
        }
    });
    parallel_chunks(n_keys, kChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t k = first; k < last; ++k) {
            const std::uint32_t f = first_of[k];
            if (f != k) index[k] = index[f];
        }
    });
}

}  // namespace zelkor
