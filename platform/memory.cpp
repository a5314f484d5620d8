#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace zelkor::platform {

void advise_huge_pages(void* p, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = std::uintptr_t(1) << 21;
    if (p == nullptr || bytes < 2 * kHuge) return;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHuge - 1);
    if (last <= first) return;
#ifdef MADV_HUGEPAGE
    // EINVAL on kernels without transparent huge pages: the advice is simply not taken.
    static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
#endif
}

}  // namespace zelkor::platform
