// Naked edges: alive edges with a side that has no live face. The scan is serial up to 65535 edges
// and runs in chunks of 16384 above, joined in chunk order, so both give the same ascending list.
#include <algorithm>

#include "core/mesh/chunk_steps.h"
#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {

std::vector<std::uint32_t> Mesh::naked_edges() const {
    constexpr std::uint64_t kSerialUpTo = 65535;
    constexpr std::uint64_t kChunk = 16384;
    const std::uint64_t n = edges_.size();
    std::vector<std::uint32_t> out;
    auto scan = [&](std::uint64_t first, std::uint64_t last, std::vector<std::uint32_t>& dst) {
        collect_naked_edges_in_range(*this, first, last, dst);
    };
    if (n <= kSerialUpTo) {
        scan(0, n, out);
        return out;
    }
    std::vector<std::vector<std::uint32_t>> lists((n + kChunk - 1) / kChunk);
    parallel_chunks_yielding(n, kChunk,
                             [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
                                 scan(first, last, lists[k]);
                             });
    std::uint64_t total = 0;
    for (const auto& l : lists) total += l.size();
    out.reserve(total);
    for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
    return out;
}

std::uint64_t Mesh::count_naked_edges() const {
    return naked_edges().size();
}

}  // namespace zelkor
