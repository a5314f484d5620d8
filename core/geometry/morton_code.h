// Morton codes: the bits of an unsigned cell number spread to every third bit, so that three
// spread numbers shifted by 2, 1 and 0 and joined interleave into one code. Constant time.
#pragma once
#include <cstdint>

namespace zelkor {

// The low WIDTH bits of V (WIDTH from 1 to 21), bit i moved to bit 3i; the bits above WIDTH
// are dropped.
constexpr std::uint64_t spread_bits_to_thirds(std::uint64_t v, unsigned width) {
    v &= (std::uint64_t(1) << width) - 1;
    v = (v | (v << 32)) & 0x1f00000000ffffull;
    v = (v | (v << 16)) & 0x1f0000ff0000ffull;
    v = (v | (v << 8)) & 0x100f00f00f00f00full;
    v = (v | (v << 4)) & 0x10c30c30c30c30c3ull;
    v = (v | (v << 2)) & 0x1249249249249249ull;
    return v;
}

}  // namespace zelkor
