// The global allocator's big blocks: requests of 512 KiB and more get a whole
// 64 KiB-aligned block of virtual memory with a 64-byte header space in front,
// and freed blocks wait in a bounded cache for a later request of similar size.
// Cache operations scan at most 256 slots under one lock and never allocate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace zelkor {

inline constexpr std::size_t kBigBlockThreshold = 524288;  // smaller requests use the heap
inline constexpr std::uint64_t kBigBlockGranularity = 65536;
inline constexpr std::size_t kBigBlockHeaderSpace = 64;  // the caller's pointer lies past it
inline constexpr std::uint64_t kBigBlockMagic = 0x6B636F6C42676942;  // "BigBlock"
inline constexpr std::uint64_t kDefaultBigBlockBudget = 201326592;   // 192 MiB
inline constexpr std::uint32_t kBigBlockIdleTrimMs = 300000;         // housekeeping's idle limit

// At the start of every big block; the header fills the first 24 bytes of the
// 64-byte header space.
struct BigBlockHeader {
    std::uint64_t magic;  // kBigBlockMagic while in use, 0 once released
    std::uint64_t self;   // the header's own address (the block start)
    std::uint64_t size;   // the whole block in bytes, a multiple of 65,536
};
static_assert(sizeof(BigBlockHeader) == 24);

// Block size for a request of N bytes: N + 64 rounded up to 64 KiB; 0 when that
// does not fit in 64 bits (such a request cannot be served).
std::uint64_t big_block_size(std::uint64_t n);

// True when P is the caller's pointer of a big block in use: its low 16 bits
// are 64 and the magic and self address stand 64 bytes before it.
bool is_big_block_pointer(const void* p);

// One cached block: start address, size in bytes, millisecond tick when cached.
struct BigBlockSlot {
    std::uintptr_t base = 0;
    std::uint64_t size = 0;
    std::uint32_t tick = 0;
};

// Blocks that left the cache under its lock and must go back to the system;
// put and trim start it empty.
struct BigBlockList {
    BigBlockSlot blocks[256];
    int count = 0;
};

// The bounded cache of released blocks. One per process serves the global
// allocator; every operation takes the one exclusive lock. The cache only keeps
// addresses: taking blocks from and giving them back to the system is the
// caller's work, outside the lock.
class BigBlockCache {
  public:
    static constexpr int kSlots = 256;

    constexpr BigBlockCache() = default;
    BigBlockCache(const BigBlockCache&) = delete;
    BigBlockCache& operator=(const BigBlockCache&) = delete;

    // Removes and returns the best-fitting block for a block size S: the
    // smallest of sizes S to 2·S, the lowest slot on equal sizes; base 0 when
    // none fits.
    BigBlockSlot take(std::uint64_t block_size);

    // Caches the block with tick NOW, first evicting the oldest blocks (into
    // EVICTED) while it would overfill the budget or the slots. False, with
    // nothing evicted, when the budget is 0 or smaller than the block.
    bool put(std::uintptr_t base, std::uint64_t size, std::uint32_t now, BigBlockList& evicted);

    // Removes every block whose age NOW − tick (unsigned 32-bit) exceeds IDLE
    // into REMOVED; returns their total size.
    std::uint64_t trim(std::uint32_t now, std::uint32_t idle, BigBlockList& removed);

    // The most bytes the cache may hold (0: caching off). Lowering it evicts
    // nothing until the next put.
    void set_budget(std::uint64_t bytes);

    // Inspection (each under the lock).
    std::uint64_t budget() const;
    std::uint64_t cached_bytes() const;
    int count() const;
    BigBlockSlot slot(int index) const;

  private:
    void remove_slot(int index);

    mutable std::mutex lock_;
    int count_ = 0;
    BigBlockSlot slots_[kSlots] = {};
    std::uint64_t cached_bytes_ = 0;
    std::uint64_t budget_ = 0;
};

// The process-wide cache behind the global allocator (budget 0 at start).
BigBlockCache& big_block_cache();

// A block of at least big_block_size(N) bytes, from the cache or the system,
// with its header written; returns the pointer 64 bytes past its start, or
// null when the system refuses the memory. Reused memory is not cleared.
void* big_block_alloc(std::size_t n);

// Gives a block back, to the cache when the budget allows, else to the system.
void big_block_release(BigBlockHeader* header);

// Sets the process-wide cache's budget.
void set_big_block_budget(std::uint64_t bytes);

// Gives cached blocks idle for more than IDLE_MS back to the system; returns
// the bytes released.
std::uint64_t trim_big_blocks(std::uint32_t idle_ms);

// Fills the cache with blocks for the given request sizes, touching every page
// of each. On a registered background worker it passes a safe point before the
// first page and every 1 MiB; background::Cancelled propagates after the block
// in hand has been given back.
void prewarm_big_blocks(const std::uint64_t* sizes, std::size_t count);

// Start-up: ZELKOR_BIGMEM holding at most seven UTF-16 characters and starting
// with '0' leaves the budget at 0 and returns false (no pre-warm); otherwise
// the budget becomes 192 MiB and the result is true.
bool init_big_block_budget();

}  // namespace zelkor
