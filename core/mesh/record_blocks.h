// The cache of released element-array blocks behind RecordAllocator (record_storage.h).
// Arrays of 1 MiB and more are served in size classes (a sixteenth of their power of two);
// a released block waits, up to a byte budget and at most 32 at a time, for the next array
// of its class, so that loading or rebuilding a large model reuses memory the system has
// already committed and zeroed. Every operation holds one lock for a scan of 32 slots and
// never allocates under it; blocks go back to the system outside the lock.
#pragma once
#include <cstdint>

namespace zelkor {

// Enough for the element arrays of one model of a million quads as a load reserves them, with
// room for edits (597 MiB in their size classes: half-edges 432, faces 72, edges 62, vertices
// 31), so that a second load of such a model reuses them all instead of committing fresh pages.
inline constexpr std::uint64_t kDefaultRecordBlockBudget = std::uint64_t(640) << 20;
// A block cached longer than this goes back to the system at the next release into the cache.
inline constexpr std::uint32_t kRecordBlockIdleMs = 300000;

// The bytes a request of BYTES is served with: rounded up to a sixteenth of its highest
// power of two, and to at least 64 KiB; 0 when that passes the 64-bit range.
std::uint64_t record_block_size(std::uint64_t bytes);

// The most bytes the cache may hold; 0 turns it off. Lowering it releases the oldest blocks
// at once. Address-sanitized builds start at 0, so that use after release is still caught.
void set_record_block_budget(std::uint64_t bytes);
std::uint64_t record_block_budget();

// Bytes held by the cache now.
std::uint64_t cached_record_block_bytes();

// Gives every block cached at least IDLE_MS ago back to the system (0: every block);
// returns the bytes released. A failed fresh allocation releases every block too.
std::uint64_t trim_record_blocks(std::uint32_t idle_ms);

}  // namespace zelkor
