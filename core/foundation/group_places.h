// Places in a list grouped by a small number, for loops that deal items out chunk by chunk on
// several threads: each chunk counts its items of each group first, and this turns the counts
// into where each chunk writes, so that every chunk fills its share of every group straight
// into its place, in the order one pass over the chunks would. Linear in chunks x groups.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

// SLOT holds chunk c's count of items in group g at c * GROUPS + g; each becomes the place of
// that chunk's first item of that group in the list sorted by group (chunk by chunk within a
// group). FIRST (GROUPS + 1 entries) gets each group's first place, and the total at the end.
inline void group_places_from_counts(std::vector<std::uint64_t>& slot, std::uint64_t chunks,
                                     std::uint64_t groups, std::uint64_t* first) {
    std::uint64_t at = 0;
    for (std::uint64_t g = 0; g < groups; ++g) {
        first[g] = at;
        for (std::uint64_t c = 0; c < chunks; ++c) {
            const std::uint64_t count = slot[c * groups + g];
            slot[c * groups + g] = at;
            at += count;
        }
    }
    first[groups] = at;
}

}  // namespace zelkor
