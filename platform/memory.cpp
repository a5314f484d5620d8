/*
 * Hands out large blocks on 2 MiB boundaries, advises the kernel to use huge pages for them, and
 * frees each block by the route it was taken.
 */
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace zelkor::platform {

void advise_huge_pages(void* p, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = std::uintptr_t(1) << 21;
    if (p == nullptr || bytes < 2 * kHuge) return;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    // Rounds the start up and the end down: 6 MiB starting at 1 MiB gives 2 to 6 MiB.
    const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHuge - 1);
    if (last <= first) return;
#ifdef MADV_HUGEPAGE
    // EINVAL on kernels without transparent huge pages: the advice is simply not taken.
    static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
#endif
}

namespace {
constexpr std::size_t kHugePage = std::size_t(1) << 21;
}  // namespace

void* take_huge_room(std::size_t bytes, bool& whole_pages) {
    whole_pages = bytes >= 2 * kHugePage;
    if (!whole_pages) return ::operator new(bytes == 0 ? 1 : bytes);
    // Keeps the rounding below from wrapping to a small size; 5 MiB becomes 6.
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePage) throw std::bad_alloc();
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* room = ::operator new(rounded, std::align_val_t{kHugePage});
    advise_huge_pages(room, rounded);
    return room;
}

void HugeRoomDeleter::operator()(void* p) const noexcept {
    // Memory from the aligned operator new must go back through the aligned delete.
    if (whole_pages_) {
        ::operator delete(p, std::align_val_t{kHugePage});
    } else {
        ::operator delete(p);
    }
}

}  // namespace zelkor::platform
