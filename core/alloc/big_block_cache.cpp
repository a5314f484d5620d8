// The bounded cache of released big blocks: best-fit take, oldest-first
// eviction and idle trimming over at most 256 unordered slots, all under one
// exclusive lock. Pure bookkeeping: no system calls, no allocation.
#include "core/alloc/big_block.h"

namespace zelkor {

namespace {

// Slot A is older than slot B when the wrapping tick difference is negative.
bool older(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}

}  // namespace

void BigBlockCache::remove_slot(int index) {
    cached_bytes_ -= slots_[index].size;
    --count_;
    slots_[index] = slots_[count_];
    slots_[count_] = BigBlockSlot{};
}

BigBlockSlot BigBlockCache::take(std::uint64_t block_size) {
    std::lock_guard<std::mutex> guard(lock_);
    int best = -1;
    for (int i = 0; i < count_; ++i) {
        const std::uint64_t size = slots_[i].size;
        // S <= size <= 2·S, written so that 2·S cannot overflow.
        if (size < block_size || size - block_size > block_size) continue;
        if (best < 0 || size < slots_[best].size) best = i;
    }
    if (best < 0) return {};
    const BigBlockSlot chosen = slots_[best];
    remove_slot(best);
    return chosen;
}

bool BigBlockCache::put(std::uintptr_t base, std::uint64_t size, std::uint32_t now,
                        BigBlockList& evicted) {
    evicted.count = 0;
    std::lock_guard<std::mutex> guard(lock_);
    if (budget_ == 0 || size > budget_) return false;
    // Room for the block: cached bytes + size <= budget, and a free slot.
    while ((cached_bytes_ > budget_ - size || count_ == kSlots) && count_ > 0) {
        int oldest = 0;
        for (int i = 1; i < count_; ++i)
            if (older(slots_[i].tick, slots_[oldest].tick)) oldest = i;
        evicted.blocks[evicted.count++] = slots_[oldest];
        remove_slot(oldest);
    }
    slots_[count_++] = BigBlockSlot{base, size, now};
    cached_bytes_ += size;
    return true;
}

std::uint64_t BigBlockCache::trim(std::uint32_t now, std::uint32_t idle, BigBlockList& removed) {
    removed.count = 0;
    std::lock_guard<std::mutex> guard(lock_);
    std::uint64_t released = 0;
    int i = 0;
    while (i < count_) {
        const std::uint32_t age = now - slots_[i].tick;
        if (age > idle) {
            removed.blocks[removed.count++] = slots_[i];
            released += slots_[i].size;
            remove_slot(i);  // the moved-in slot is examined next
        } else {
            ++i;
        }
    }
    return released;
}

void BigBlockCache::set_budget(std::uint64_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    budget_ = bytes;
}

std::uint64_t BigBlockCache::budget() const {
    std::lock_guard<std::mutex> guard(lock_);
    return budget_;
}

std::uint64_t BigBlockCache::cached_bytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return cached_bytes_;
}

int BigBlockCache::count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

BigBlockSlot BigBlockCache::slot(int index) const {
    std::lock_guard<std::mutex> guard(lock_);
    return index >= 0 && index < count_ ? slots_[index] : BigBlockSlot{};
}

}  // namespace zelkor
