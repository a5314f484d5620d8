// The block cache of large element arrays: a fixed table of 32 slots under one lock. A take
// of a cached block still asks operator new for one byte, so that a replaced global
// allocator that refuses (a memory policy, the tests' injected failures) refuses a reused
// block as it would a fresh one, and the number of allocations seen stays the same.
#include "core/mesh/record_blocks.h"

#include <bit>
#include <cstddef>
#include <limits>
#include <mutex>
#include <new>

#include "core/mesh/record_storage.h"
#include "platform/clock.h"
#include "platform/memory.h"

namespace zelkor {

namespace {

struct Slot {
    void* p = nullptr;
    std::uint64_t size = 0;
    std::uint64_t tick = 0;  // when it was cached
};

constexpr int kSlots = 32;

// Blocks taken out of the table under the lock, freed after it.
struct Released {
    void* p[kSlots + 1] = {};
    int count = 0;
    std::uint64_t bytes = 0;
    void add(const Slot& s) {
        p[count++] = s.p;
        bytes += s.size;
    }
    void free_all() const {
        for (int i = 0; i < count; ++i) ::operator delete(p[i]);
    }
};

struct Cache {
    std::mutex lock;
    Slot slots[kSlots];
    int count = 0;
    std::uint64_t bytes = 0;
#if defined(__SANITIZE_ADDRESS__)
    std::uint64_t budget = 0;
#else
    std::uint64_t budget = kDefaultRecordBlockBudget;
#endif

    void remove(int i, Released& out) {
        out.add(slots[i]);
        bytes -= slots[i].size;
        slots[i] = slots[--count];
    }
    int oldest() const {
        int o = 0;
        for (int i = 1; i < count; ++i) {
            if (slots[i].tick < slots[o].tick) o = i;
        }
        return o;
    }
    // Releases the oldest blocks until EXTRA more bytes and one more slot fit the budget.
    void make_room(std::uint64_t extra, Released& out) {
        while (count > 0 && (count == kSlots || bytes + extra > budget)) remove(oldest(), out);
    }
    void remove_idle(std::uint64_t now, std::uint64_t idle_ms, Released& out) {
        for (int i = count - 1; i >= 0; --i) {
            if (now - slots[i].tick >= idle_ms) remove(i, out);
        }
    }
};

// Never destroyed: arrays released during static destruction still find it.
Cache& cache() {
    alignas(Cache) static unsigned char storage[sizeof(Cache)];
    static Cache* const c = new (storage) Cache;
    return *c;
}

// Caches block P of SIZE bytes, or frees it when the budget cannot hold it.
void put_block(void* p, std::uint64_t size) noexcept {
    Cache& c = cache();
    Released out;
    {
        const std::uint64_t now = platform::tick_ms();
        const std::lock_guard<std::mutex> hold(c.lock);
        c.remove_idle(now, kRecordBlockIdleMs, out);
        if (size > c.budget) {
            out.p[out.count++] = p;
        } else {
            c.make_room(size, out);
            c.slots[c.count++] = Slot{p, size, now};
            c.bytes += size;
        }
    }
    out.free_all();
}

}  // namespace

std::uint64_t record_block_size(std::uint64_t bytes) {
    constexpr std::uint64_t kMinGranule = 65536;
    if (bytes == 0) return kMinGranule;
    const std::uint64_t top = std::bit_floor(bytes);
    const std::uint64_t granule = top / 16 > kMinGranule ? top / 16 : kMinGranule;
    if (bytes > std::numeric_limits<std::uint64_t>::max() - granule) return 0;
    return (bytes + granule - 1) / granule * granule;
}

void set_record_block_budget(std::uint64_t bytes) {
    Cache& c = cache();
    Released out;
    {
        const std::lock_guard<std::mutex> hold(c.lock);
        c.budget = bytes;
        while (c.count > 0 && c.bytes > c.budget) c.remove(c.oldest(), out);
    }
    out.free_all();
}

std::uint64_t record_block_budget() {
    Cache& c = cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    return c.budget;
}

std::uint64_t cached_record_block_bytes() {
    Cache& c = cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    return c.bytes;
}

std::uint64_t trim_record_blocks(std::uint32_t idle_ms) {
    Cache& c = cache();
    Released out;
    {
        const std::uint64_t now = platform::tick_ms();
        const std::lock_guard<std::mutex> hold(c.lock);
        c.remove_idle(now, idle_ms, out);
    }
    out.free_all();
    return out.bytes;
}

namespace detail {

namespace {

// The block size for a request of BYTES; throws std::bad_alloc when there is none.
std::uint64_t checked_block_size(std::size_t bytes) {
    const std::uint64_t size = record_block_size(bytes);
    if (size == 0 || size > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
    return size;
}

// Takes the smallest cached block of LEAST to MOST bytes out of the cache (the first of them
// on ties); nullptr when there is none. SIZE receives its size.
void* take_cached(std::uint64_t least, std::uint64_t most, std::uint64_t& size) {
    Cache& c = cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    int best = -1;
    for (int i = 0; i < c.count; ++i) {
        const std::uint64_t s = c.slots[i].size;
        if (s < least || s > most) continue;
        if (best < 0 || s < c.slots[best].size) best = i;
    }
    if (best < 0) return nullptr;
    void* hit = c.slots[best].p;
    size = c.slots[best].size;
    c.bytes -= size;
    c.slots[best] = c.slots[--c.count];
    return hit;
}

// Hands out the cached block HIT of SIZE bytes once operator new agreed to one more
// allocation; a refusal puts the block back and is passed on.
void* hand_out(void* hit, std::uint64_t size) {
    try {
        ::operator delete(::operator new(1));
    } catch (...) {
        put_block(hit, size);
        throw;
    }
    return hit;
}

void* fresh_block(std::uint64_t size) {
    try {
        void* fresh = ::operator new(static_cast<std::size_t>(size));
        // Committed 2 MiB at a time where the system grants huge pages: a fresh block of
        // tens of megabytes would otherwise take a fault every 4 KiB as it is first written.
        platform::advise_huge_pages(fresh, static_cast<std::size_t>(size));
        return fresh;
    } catch (const std::bad_alloc&) {
        // Short of memory: what the cache holds goes back before the failure is reported.
        trim_record_blocks(0);
        throw;
    }
}

}  // namespace

void* take_record_block(std::size_t bytes) {
    const std::uint64_t size = checked_block_size(bytes);
    std::uint64_t cached = 0;
    if (void* hit = take_cached(size, size, cached)) return hand_out(hit, cached);
    return fresh_block(size);
}

void give_record_block(void* p, std::size_t bytes) noexcept {
    put_block(p, record_block_size(bytes));
}

void* take_record_block_at_least(std::size_t bytes, std::uint64_t& size) {
    const std::uint64_t wanted = checked_block_size(bytes);
    const std::uint64_t most =
        wanted > std::numeric_limits<std::uint64_t>::max() / 2 ? wanted : 2 * wanted;
    if (void* hit = take_cached(wanted, most, size)) return hand_out(hit, size);
    size = wanted;
    return fresh_block(wanted);
}

void give_record_block_of_size(void* p, std::uint64_t size) noexcept {
    put_block(p, size);
}

}  // namespace detail

}  // namespace zelkor
