// The first index of every key, found from several threads at once: a fixed open-addressing
// table whose slots each hold the smallest index added under one key, beside 32 bits of the
// key's hash, in one 64-bit word changed only by compare-and-swap. Keys are not stored: the
// caller compares its key with the one of an index already held (its own list; an entry
// written before its index is added is seen by every thread that meets the index). Once placed, a key keeps its slot, so the slot numbers the
// distinct keys the same way on any thread count, and the first index of each key is that of
// a loop in index order. Cost: O(1) expected per add, the table at most half full.
#pragma once
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/foundation/parallel.h"

namespace zelkor {

class ConcurrentFirstIndex {
  public:
    // Room for up to MOST_INDICES adds (each index below 2^32 - 1).
    // The table's pages are first touched by the threads that clear it.
    explicit ConcurrentFirstIndex(std::size_t most_indices)
        : capacity_(std::bit_ceil(std::max<std::size_t>(2 * most_indices, 16))),
          mask_(capacity_ - 1),
          slots_(std::make_unique_for_overwrite<std::uint64_t[]>(capacity_)) {
        parallel_chunks(capacity_, std::uint64_t{1} << 16,
                        [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                            std::fill(slots_.get() + a, slots_.get() + b, kEmpty);
                        });
    }

    // Adds INDEX under the key whose hash is HASH; HOLDS_SAME_KEY(held) says whether the key
    // of an index already in the table equals INDEX's. Returns the key's slot and whether
    // this add placed the key (exactly one add of each key does). Safe to call from several
    // threads at once.
    template <class SameKey>
    std::pair<std::size_t, bool> add(std::uint64_t hash, std::uint32_t index, SameKey&& holds_same_key) {
        const std::uint64_t tag = hash >> 32;
        const std::uint64_t mine = (tag << 32) | index;
        for (std::size_t s = static_cast<std::size_t>(hash) & mask_;; s = (s + 1) & mask_) {
            std::atomic_ref<std::uint64_t> slot(slots_[s]);
            std::uint64_t held = slot.load(std::memory_order_acquire);
            if (held == kEmpty) {
                if (slot.compare_exchange_strong(held, mine, std::memory_order_acq_rel,
                                                 std::memory_order_acquire))
                    return {s, true};
            }
            if ((held >> 32) != tag || !holds_same_key(static_cast<std::uint32_t>(held))) continue;
            // The slot's key never changes; only a smaller index of it replaces the held one.
            while (static_cast<std::uint32_t>(held) > index &&
                   !slot.compare_exchange_weak(held, mine, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
            }
            return {s, false};
        }
    }

    // The smallest index added under the key of SLOT (read after every add has returned).
    std::uint32_t first_at(std::size_t slot) const { return static_cast<std::uint32_t>(slots_[slot]); }
    std::size_t capacity() const { return capacity_; }

  private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    std::size_t capacity_;
    std::size_t mask_;
    std::unique_ptr<std::uint64_t[]> slots_;
};

}  // namespace zelkor
