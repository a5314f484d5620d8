// The replaced global allocation functions of the interactive program:
// requests below 512 KiB go to the C heap, larger ones to big blocks. Linked
// only by programs that link this library; a delete tests the pointer's low
// bits and the header in front of it, so heap pointers never reach the cache.
#include <cstdlib>
#include <new>

#include "core/alloc/big_block.h"

namespace {

void* heap_new(std::size_t n) {
    if (n == 0) n = 1;
    for (;;) {
        if (void* p = std::malloc(n)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void heap_or_block_delete(void* p) noexcept {
    if (!p) return;
    if (zelkor::is_big_block_pointer(p)) {
        zelkor::big_block_release(reinterpret_cast<zelkor::BigBlockHeader*>(
            static_cast<char*>(p) - zelkor::kBigBlockHeaderSpace));
        return;
    }
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    if (n < zelkor::kBigBlockThreshold) return heap_new(n);
    // Big requests do not consult the new-handler.
    if (void* p = zelkor::big_block_alloc(n)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t n) {
    return ::operator new(n);
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(n);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return ::operator new(n, std::nothrow);
}

void operator delete(void* p) noexcept {
    heap_or_block_delete(p);
}
void operator delete[](void* p) noexcept {
    heap_or_block_delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    heap_or_block_delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    heap_or_block_delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    heap_or_block_delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    heap_or_block_delete(p);
}
