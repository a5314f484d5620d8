// Mixing of 64-bit hash values before they pick a table slot: keys that differ only in a few
// low or high bits (cell coordinates, packed id pairs, quantised numbers) land far apart.
#pragma once
#include <cstdint>

namespace zelkor {

// The full finaliser: every input bit reaches every output bit.
constexpr std::uint64_t mix64(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// Its first round alone: cheaper, and enough where the key has already been combined.
constexpr std::uint64_t mix64_half(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

}  // namespace zelkor
