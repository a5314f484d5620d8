// Storage of element records: a std::vector whose growth constructs new records by default
// initialisation (for the element records, every byte comes from a member initialiser,
// so this gives the bytes value initialisation gives, without clearing them first), and
// inside an OverwriteGrowth scope constructs nothing at all. The bulk builder writes every
// record it appends; constructing them first would write hundreds of megabytes twice,
// serially, before the parallel fill writes them again. Arrays of 1 MiB and more come from
// and go back to a bounded cache of released blocks (core/mesh/record_blocks.h): loading or
// rebuilding a large model reuses pages the system already committed instead of having them
// zeroed again.
#pragma once
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace zelkor {

namespace detail {
// Set by OverwriteGrowth on the thread that grows; read once per growth.
inline thread_local bool t_overwrite_growth = false;

// Arrays of at least this many bytes use the block cache.
inline constexpr std::size_t kRecordBlockMinBytes = std::size_t(1) << 20;

// A block of at least BYTES bytes, reused or fresh; throws std::bad_alloc as operator new
// does (every call asks operator new once, hit or miss).
void* take_record_block(std::size_t bytes);
// Takes back a block that take_record_block gave for BYTES bytes.
void give_record_block(void* p, std::size_t bytes) noexcept;

// Room of at least BYTES bytes for a scratch array that is written before it is read: the
// smallest cached block that holds them and is at most twice their block's size (so that the
// arrays a large model's import or build released serve the temporaries that come after it,
// of other sizes), else a fresh block of their size. SIZE receives the block's size, which
// give_record_block_of_size takes back.
void* take_record_block_at_least(std::size_t bytes, std::uint64_t& size);
// Takes back a block that take_record_block_at_least gave with SIZE.
void give_record_block_of_size(void* p, std::uint64_t size) noexcept;

template <class T>
constexpr bool uses_record_blocks(std::size_t n) {
    return n >= kRecordBlockMinBytes / sizeof(T) &&
           n <= std::numeric_limits<std::size_t>::max() / sizeof(T);
}
}  // namespace detail

// Records that may be left unconstructed until written: aggregates that are trivially
// copyable and destructible, whose objects the allocation itself brings into being.
template <class T>
inline constexpr bool kOverwritableRecord = std::is_aggregate_v<T> &&
                                            std::is_trivially_copyable_v<T> &&
                                            std::is_trivially_destructible_v<T>;

template <class T>
struct RecordAllocator {
    using value_type = T;

    RecordAllocator() noexcept = default;
    template <class U>
    RecordAllocator(const RecordAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (detail::uses_record_blocks<T>(n)) {
            return static_cast<T*>(detail::take_record_block(n * sizeof(T)));
        }
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (detail::uses_record_blocks<T>(n)) {
            detail::give_record_block(p, n * sizeof(T));
            return;
        }
        std::allocator<T>{}.deallocate(p, n);
    }

    // Only the argument-less construction differs from the default; copies and moves go
    // through std::construct_at as with std::allocator.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        if constexpr (kOverwritableRecord<U>) {
            if (detail::t_overwrite_growth) return;
        }
        ::new (static_cast<void*>(p)) U;
    }

    friend bool operator==(const RecordAllocator&, const RecordAllocator&) noexcept {
        return true;
    }
};

template <class T>
using RecordVector = std::vector<T, RecordAllocator<T>>;

// While alive, growths of RecordVectors of overwritable records on this thread leave the
// new records unconstructed: the caller writes every one of them before anything reads it.
class OverwriteGrowth {
  public:
    OverwriteGrowth() : saved_(detail::t_overwrite_growth) { detail::t_overwrite_growth = true; }
    ~OverwriteGrowth() { detail::t_overwrite_growth = saved_; }
    OverwriteGrowth(const OverwriteGrowth&) = delete;
    OverwriteGrowth& operator=(const OverwriteGrowth&) = delete;

  private:
    bool saved_;
};

}  // namespace zelkor
