// Sharing of exactly equal float tuples (vertex keys of the glTF writer, UV pairs of the OBJ
// writer): an open-addressing table of indices into the caller's own key list. Two keys match
// when all their floats compare equal with ==, so +0 and -0 are one key and a key holding NaN
// matches nothing; the hash treats both zeros alike. Cost: O(1) expected per lookup, the table
// at most half full.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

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
        for (int k = 0; k < N; ++k) {
            if (std::isnan(key[k])) return next;
        }
        if (2 * (used_ + 1) > slots_.size()) grow(key_at);
        std::size_t s = hash(key) & mask_;
        for (;;) {
            const std::uint32_t held = slots_[s];
            if (held == kEmpty) {
                slots_[s] = next;
                ++used_;
                return next;
            }
            if (equal(key, key_at(held))) return held;
            s = (s + 1) & mask_;
        }
    }

  private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    static std::size_t capacity_for(std::size_t expected) {
        std::size_t c = 16;
        while (c < 2 * expected) c *= 2;
        return c;
    }

    static std::uint64_t hash(const float* key) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (int k = 0; k < N; ++k) {
            const std::uint32_t bits = key[k] == 0.0f ? 0u : std::bit_cast<std::uint32_t>(key[k]);
            h = (h ^ bits) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        return h;
    }

    static bool equal(const float* a, const float* b) {
        for (int k = 0; k < N; ++k) {
            if (!(a[k] == b[k])) return false;
        }
        return true;
    }

    void rebuild_empty(std::size_t capacity) {
        reserve_large(slots_, capacity);
        slots_.assign(capacity, kEmpty);
        mask_ = capacity - 1;
        used_ = 0;
    }

    template <class KeyAt>
    void grow(KeyAt& key_at) {
        std::vector<std::uint32_t> old;
        old.swap(slots_);
        rebuild_empty(old.size() * 2);
        for (const std::uint32_t held : old) {
            if (held == kEmpty) continue;
            std::size_t s = hash(key_at(held)) & mask_;
            while (slots_[s] != kEmpty) s = (s + 1) & mask_;
            slots_[s] = held;
            ++used_;
        }
    }

    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

}  // namespace zelkor
