// Big blocks of the global allocator: 64 KiB-aligned anonymous mappings with a
// header, the process-wide cache in front of them, idle trimming, pre-warming
// and the start-up budget. System calls happen outside the cache's lock.
#include "core/alloc/big_block.h"

#include <sys/mman.h>

#include <limits>

#include "core/foundation/assets.h"
#include "core/foundation/background.h"
#include "platform/clock.h"
#include "platform/env.h"

namespace zelkor {

namespace {

constinit BigBlockCache g_cache;

// The system's mappings start on page boundaries only, so a block is mapped
// with one granule to spare and the unaligned head and the tail are unmapped.
// Pages are committed on first touch.
void* system_block(std::uint64_t size) {
    if (size > std::numeric_limits<std::size_t>::max() - kBigBlockGranularity) return nullptr;
    const std::size_t span = static_cast<std::size_t>(size + kBigBlockGranularity);
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kBigBlockGranularity - 1) & ~(kBigBlockGranularity - 1);
    const std::size_t head = aligned - start;
    const std::size_t tail = span - head - static_cast<std::size_t>(size);
    if (head != 0) ::munmap(raw, head);
    if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    return reinterpret_cast<void*>(aligned);
}

void return_to_system(std::uintptr_t base, std::uint64_t size) {
    ::munmap(reinterpret_cast<void*>(base), static_cast<std::size_t>(size));
}

void return_all(const BigBlockList& list) {
    for (int i = 0; i < list.count; ++i) return_to_system(list.blocks[i].base, list.blocks[i].size);
}

// The 32-bit wrapping millisecond tick of the cache's slots.
std::uint32_t tick32() {
    return static_cast<std::uint32_t>(platform::tick_ms());
}

}  // namespace

std::uint64_t big_block_size(std::uint64_t n) {
    constexpr std::uint64_t kRound = kBigBlockHeaderSpace + kBigBlockGranularity - 1;
    if (n > std::numeric_limits<std::uint64_t>::max() - kRound) return 0;
    return (n + kRound) & ~(kBigBlockGranularity - 1);
}

bool is_big_block_pointer(const void* p) {
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    if (addr == 0 || (addr & 0xFFFF) != kBigBlockHeaderSpace) return false;
    // The header space lies in the same page as P, so reading it is safe for
    // any pointer with these low bits.
    const auto* header = reinterpret_cast<const BigBlockHeader*>(addr - kBigBlockHeaderSpace);
    return header->magic == kBigBlockMagic && header->self == addr - kBigBlockHeaderSpace;
}

BigBlockCache& big_block_cache() {
    return g_cache;
}

void* big_block_alloc(std::size_t n) {
    const std::uint64_t size = big_block_size(n);
    if (size == 0) return nullptr;
    BigBlockSlot block = g_cache.take(size);
    if (block.base == 0) {
        void* fresh = system_block(size);
        if (!fresh) return nullptr;
        block = BigBlockSlot{reinterpret_cast<std::uintptr_t>(fresh), size, 0};
    }
    auto* header = reinterpret_cast<BigBlockHeader*>(block.base);
    header->magic = kBigBlockMagic;
    header->self = block.base;
    header->size = block.size;
    return reinterpret_cast<char*>(block.base) + kBigBlockHeaderSpace;
}

void big_block_release(BigBlockHeader* header) {
    const std::uintptr_t base = static_cast<std::uintptr_t>(header->self);
    const std::uint64_t size = header->size;
    header->magic = 0;
    BigBlockList evicted;
    if (!g_cache.put(base, size, tick32(), evicted)) {
        return_to_system(base, size);
        return;
    }
    return_all(evicted);
}

void set_big_block_budget(std::uint64_t bytes) {
    g_cache.set_budget(bytes);
}

std::uint64_t trim_big_blocks(std::uint32_t idle_ms) {
    const std::uint32_t now = tick32();
    BigBlockList removed;
    const std::uint64_t released = g_cache.trim(now, idle_ms, removed);
    return_all(removed);
    return released;
}

void prewarm_big_blocks(const std::uint64_t* sizes, std::size_t count) {
    constexpr std::uint64_t kPage = 4096;
    constexpr std::uint64_t kSafePointMask = (1u << 20) - 1;  // every 1 MiB
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t request = sizes[i];
        if (request < kBigBlockThreshold) continue;
        if (request > std::numeric_limits<std::size_t>::max()) continue;
        void* p = big_block_alloc(static_cast<std::size_t>(request));
        if (!p) continue;
        auto* header =
            reinterpret_cast<BigBlockHeader*>(static_cast<char*>(p) - kBigBlockHeaderSpace);
        volatile char* base = reinterpret_cast<volatile char*>(header);
        try {
            for (std::uint64_t off = kBigBlockHeaderSpace; off < header->size; off += kPage) {
                if ((off & kSafePointMask) == kBigBlockHeaderSpace && background::is_worker())
                    background::checkpoint();
                base[off] = 0;
            }
        } catch (...) {
            big_block_release(header);
            throw;
        }
        big_block_release(header);
    }
}

bool init_big_block_budget() {
    const auto value = platform::get_env("ZELKOR_BIGMEM");
    if (value && !value->empty() && value->front() == '0' && utf16_length(*value) <= 7)
        return false;
    set_big_block_budget(kDefaultBigBlockBudget);
    return true;
}

}  // namespace zelkor
