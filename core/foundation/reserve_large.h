// Reserving room in large arrays: the storage is advised onto huge pages before anything
// touches it, so that committing it does not cost a fault every 4 KiB.
#pragma once
#include <cstddef>
#include <iterator>

#include "platform/memory.h"

namespace zelkor {

// Room for n elements of V (a std::vector); no change when it already has the room. The new
// storage is advised before the elements move into it, so the move commits huge pages too.
// On a failed allocation v is left as it was.
template <class V>
void reserve_large(V& v, std::size_t n) {
    if (v.capacity() >= n) return;
    V fresh;
    fresh.reserve(n);
    platform::advise_huge_pages(fresh.data(), fresh.capacity() * sizeof(typename V::value_type));
    fresh.insert(fresh.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(fresh);
}

}  // namespace zelkor
