// The chunked parallel loop: runs a body over 0..n-1 in fixed-size chunks on
// the system thread pool (standard parallel algorithms, backed by oneTBB), and
// the parallel for-each and sort that the bulk loops use. In a ThreadSanitizer
// build the same loops run on std::thread workers, which the sanitizer sees.
// An exception a body throws (exhausted memory above all) reaches the caller: the
// first one is kept, the chunks not yet begun are skipped, and it is thrown again
// once every running chunk has returned.
// Cost: one allocation of 8 bytes per chunk; a single chunk runs inline.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <execution>
#include <functional>
#include <iterator>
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

namespace detail {
// The first exception that a worker of a parallel loop threw. An exception that
// escaped into the standard parallel algorithms (or out of a thread's function)
// would end the process, so every worker's call runs through run(): after a
// failure the calls not yet begun are skipped, and the caller throws the kept
// exception again (rethrow) once the loop has returned.
class LoopFailure {
  public:
    template <class F>
    void run(F&& f) noexcept {
        if (stop_.load(std::memory_order_relaxed)) return;
        try {
            f();
        } catch (...) {
            // Only the first failure is kept; the loop's end orders this write
            // before the caller's read.
            if (!claimed_.exchange(true)) failure_ = std::current_exception();
            stop_.store(true, std::memory_order_relaxed);
        }
    }
    bool failed() const { return stop_.load(std::memory_order_relaxed); }
    void rethrow() const {
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> claimed_{false};
    std::exception_ptr failure_;
};
}  // namespace detail

#if defined(ZELKOR_THREAD_SANITIZER)
namespace detail {
// ThreadSanitizer cannot see the synchronisation inside the (uninstrumented)
// oneTBB library, so in such builds the loops never enter it: run(k) runs for
// every k in 0..chunks-1 on std::thread workers, as many as
// parallel_thread_count() says (the calling thread being the first), each
// taking every workers-th chunk. Returns when all have run; the first exception
// a chunk throws is rethrown after every worker is joined (chunks not yet begun
// are then skipped).
void run_chunks_on_threads(std::uint64_t chunks, const std::function<void(std::uint64_t)>& run);
}  // namespace detail
#endif

// The threads the loops may use now: the smallest ParallelThreadLimit in force,
// else the pool's own size. In a ThreadSanitizer build the pool's size is
// ZELKOR_PARALLEL_THREADS (1 to 256) when set, else the machine's hardware
// threads, at least 2.
std::size_t parallel_thread_count();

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
    detail::run_chunks_on_threads(chunks, [&](std::uint64_t k) {
        const std::uint64_t first = k * c;
        body(first, std::min(first + c, n), k);
    });
#else
    std::vector<std::uint64_t> numbers(chunks);
    std::iota(numbers.begin(), numbers.end(), std::uint64_t{0});
    detail::LoopFailure failure;
    std::for_each(std::execution::par, numbers.begin(), numbers.end(), [&](std::uint64_t k) {
        failure.run([&] {
            const std::uint64_t first = k * c;
            body(first, std::min(first + c, n), k);
        });
    });
    failure.rethrow();
#endif
}

// f(item) for every item of [first, last) (random access), in no defined order
// and possibly on several threads at once.
template <class It, class F>
void parallel_for_each(It first, It last, F&& f) {
#if defined(ZELKOR_THREAD_SANITIZER)
    parallel_chunks(static_cast<std::uint64_t>(last - first), 1,
                    [&](std::uint64_t i, std::uint64_t, std::uint64_t) { f(first[i]); });
#else
    detail::LoopFailure failure;
    std::for_each(std::execution::par, first, last,
                  [&](auto&& item) { failure.run([&] { f(item); }); });
    failure.rethrow();
#endif
}

// Sorts [first, last) (random access) by less on several threads. Like
// std::sort, the order of items that compare equal is not defined: callers that
// need one order break ties in less.
template <class It, class Less>
void parallel_sort(It first, It last, Less less) {
#if defined(ZELKOR_THREAD_SANITIZER)
    // Sorted runs, one per thread, then merged pairwise, each round's merges in
    // parallel.
    const std::uint64_t n = static_cast<std::uint64_t>(last - first);
    const std::uint64_t parts = std::min<std::uint64_t>(parallel_thread_count(), n);
    if (parts <= 1) {
        std::sort(first, last, less);
        return;
    }
    const std::uint64_t run = (n + parts - 1) / parts;
    parallel_chunks(n, run, [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
        std::sort(first + a, first + b, less);
    });
    for (std::uint64_t width = run; width < n; width *= 2) {
        const std::uint64_t pairs = (n + 2 * width - 1) / (2 * width);
        parallel_chunks(pairs, 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
            const std::uint64_t a = 2 * width * k;
            const std::uint64_t mid = std::min(a + width, n);
            const std::uint64_t b = std::min(a + 2 * width, n);
            if (mid < b) std::inplace_merge(first + a, first + mid, first + b, less);
        });
    }
#else
    std::sort(std::execution::par, first, last, less);
#endif
}

// Caps the threads that the parallel loops use, process-wide, while the object
// lives (1 forces every loop onto the calling thread). Nested limits: the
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
