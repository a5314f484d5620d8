// Exact position keys: the bits of a float point (+0 and -0 made one), hashed, so that corners
// at one position are found as one point whatever vertex ids carry them.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "core/math/vec.h"

namespace zelkor {

using PositionKey = std::array<std::uint32_t, 3>;

inline PositionKey position_key(Vec3 p) {
    const float xyz[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    PositionKey key;
    std::memcpy(key.data(), xyz, sizeof xyz);
    return key;
}

struct PositionKeyHash {
    std::size_t operator()(const PositionKey& k) const {
        std::uint64_t h = k[0] * 0x9E3779B97F4A7C15ULL;
        h ^= (h >> 29) + k[1] * 0xBF58476D1CE4E5B9ULL;
        h ^= (h >> 31) + k[2] * 0x94D049BB133111EBULL;
        return std::size_t(h ^ (h >> 32));
    }
};

}  // namespace zelkor
