// Reserving room in large arrays: the storage is advised onto huge pages before anything
// touches it, so that committing it does not cost a fault every 4 KiB.
#pragma once
#include <cstddef>

#include "platform/memory.h"

namespace zelkor {

// Room for n elements of V (a std::vector); no change when it already has the room.
template <class V>
void reserve_large(V& v, std::size_t n) {
    if (v.capacity() >= n) return;
    v.reserve(n);
    platform::advise_huge_pages(v.data(), v.capacity() * sizeof(typename V::value_type));
}

}  // namespace zelkor
