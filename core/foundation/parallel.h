// The chunked parallel loop: runs a body over 0..n-1 in fixed-size chunks on
// the system thread pool (standard parallel algorithms, backed by oneTBB).
// Cost: one allocation of 8 bytes per chunk; a single chunk runs inline.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <execution>
#include <memory>
#include <numeric>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define ZELKOR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZELKOR_THREAD_SANITIZER 1
#endif
#endif

namespace zelkor {

#if defined(ZELKOR_THREAD_SANITIZER)
namespace detail {
// ThreadSanitizer cannot see the synchronisation inside the (uninstrumented)
// oneTBB library and reports its hand-offs as races; in such builds the pool is
// capped at one thread for the whole process, so the sanitizer checks the
// project's own threads only.
void cap_pool_for_thread_sanitizer();
}  // namespace detail
#endif

// Calls body(first, last, chunk) for every chunk [k*c, min((k+1)*c, n)) of the
// items 0..n-1, each exactly once, in no defined order and possibly on several
// threads at once; returns when all have run. A lone chunk runs on the calling
// thread without a pool round trip. The body must write only its own range's or
// chunk's outputs; the loop adds no locks. A chunk size of 0 (never meant) is
// read as one chunk of all items rather than a division by zero.
template <class Body>
void parallel_chunks(std::uint64_t n, std::uint64_t c, Body&& body) {
    if (n == 0) return;
    if (c == 0) c = n;
    const std::uint64_t chunks = n / c + (n % c != 0 ? 1 : 0);
    if (chunks == 1) {
        body(std::uint64_t{0}, n, std::uint64_t{0});
        return;
    }
#if defined(ZELKOR_THREAD_SANITIZER)
    detail::cap_pool_for_thread_sanitizer();
#endif
    std::vector<std::uint64_t> numbers(chunks);
    std::iota(numbers.begin(), numbers.end(), std::uint64_t{0});
    std::for_each(std::execution::par, numbers.begin(), numbers.end(), [&](std::uint64_t k) {
        const std::uint64_t first = k * c;
        body(first, std::min(first + c, n), k);
    });
}

// Caps the threads that the parallel algorithms use, process-wide, while the
// object lives (1 forces every loop onto the calling thread). Nested limits: the
// smallest one in force holds. For tests and benchmarks that compare thread
// counts; results of the loops must not depend on it.
class ParallelThreadLimit {
  public:
    explicit ParallelThreadLimit(std::size_t max_threads);
    ~ParallelThreadLimit();
    ParallelThreadLimit(const ParallelThreadLimit&) = delete;
    ParallelThreadLimit& operator=(const ParallelThreadLimit&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelkor
