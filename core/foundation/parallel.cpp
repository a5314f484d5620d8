// The thread cap of the parallel loops, on oneTBB's global control (which the
// standard parallel algorithms' TBB backend obeys); in a ThreadSanitizer build,
// the cap and the std::thread workers that run the loops there.
#include "core/foundation/parallel.h"

#if defined(ZELKOR_THREAD_SANITIZER)
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#else
#include <tbb/global_control.h>
#endif

namespace zelkor {

#if defined(ZELKOR_THREAD_SANITIZER)

namespace {

std::size_t pool_size() {
    static const std::size_t size = [] {
        if (const char* text = std::getenv("ZELKOR_PARALLEL_THREADS")) {
            std::size_t n = 0;
            const char* end = text + std::strlen(text);
            const auto [ptr, ec] = std::from_chars(text, end, n);
            if (ec == std::errc() && ptr == end && n >= 1 && n <= 256) return n;
        }
        return std::max<std::size_t>(2, std::thread::hardware_concurrency());
    }();
    return size;
}

struct Limits {
    std::mutex mutex;
    std::multiset<std::size_t> in_force;
};

// Never destroyed: loops may run from other objects' destructors at exit.
Limits& limits() {
    static Limits* all = new Limits;
    return *all;
}

}  // namespace

struct ParallelThreadLimit::Impl {
    std::multiset<std::size_t>::iterator entry;
    explicit Impl(std::size_t n) {
        Limits& l = limits();
        std::lock_guard<std::mutex> lock(l.mutex);
        entry = l.in_force.insert(n == 0 ? 1 : n);
    }
    ~Impl() {
        Limits& l = limits();
        std::lock_guard<std::mutex> lock(l.mutex);
        l.in_force.erase(entry);
    }
};

std::size_t parallel_thread_count() {
    Limits& l = limits();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.in_force.empty() ? pool_size() : *l.in_force.begin();
}

void detail::run_chunks_on_threads(std::uint64_t chunks,
                                   const std::function<void(std::uint64_t)>& run) {
    const std::uint64_t workers = std::min<std::uint64_t>(parallel_thread_count(), chunks);
    if (workers <= 1) {
        for (std::uint64_t k = 0; k < chunks; ++k) run(k);
        return;
    }
    // Worker t runs chunks t, t + workers, t + 2 workers, ...: every worker
    // runs its share whatever the timing, so a race between chunks of different
    // workers is always there for the sanitizer to see (a shared counter lets
    // the first thread take every chunk of a short loop before the others start).
    LoopFailure failure;
    auto work = [&](std::uint64_t t) {
        for (std::uint64_t k = t; k < chunks && !failure.failed(); k += workers) {
            failure.run([&] { run(k); });
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    std::uint64_t started = 1;
    for (; started < workers; ++started) {
        try {
            threads.emplace_back(work, started);
        } catch (const std::system_error&) {
            break;  // out of threads: this one runs the shares of those not started
        }
    }
    work(0);
    for (std::uint64_t t = started; t < workers; ++t) work(t);
    for (std::thread& th : threads) th.join();
    failure.rethrow();
}

#else

struct ParallelThreadLimit::Impl {
    tbb::global_control control;
    explicit Impl(std::size_t n)
        : control(tbb::global_control::max_allowed_parallelism, n == 0 ? 1 : n) {}
};

std::size_t parallel_thread_count() {
    return tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
}

#endif

ParallelThreadLimit::ParallelThreadLimit(std::size_t max_threads)
    : impl_(std::make_unique<Impl>(max_threads)) {}

ParallelThreadLimit::~ParallelThreadLimit() = default;

}  // namespace zelkor
