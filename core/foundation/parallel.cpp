// The thread cap of the parallel loops, on oneTBB's global control (which the
// standard parallel algorithms' TBB backend obeys).
#include "core/foundation/parallel.h"

#include <tbb/global_control.h>

namespace zelkor {

struct ParallelThreadLimit::Impl {
    tbb::global_control control;
    explicit Impl(std::size_t n)
        : control(tbb::global_control::max_allowed_parallelism, n == 0 ? 1 : n) {}
};

ParallelThreadLimit::ParallelThreadLimit(std::size_t max_threads)
    : impl_(std::make_unique<Impl>(max_threads)) {}

ParallelThreadLimit::~ParallelThreadLimit() = default;

#if defined(ZELKOR_THREAD_SANITIZER)
namespace {
// Never destroyed: the cap must outlive every loop, including those run by
// other objects' destructors at exit.
void hold_cap() {
    static const tbb::global_control* cap =
        new tbb::global_control(tbb::global_control::max_allowed_parallelism, 1);
    static_cast<void>(cap);
}
// Set at start-up when this file is linked, before any loop of the program.
const bool g_capped_at_start = (hold_cap(), true);
}  // namespace

void detail::cap_pool_for_thread_sanitizer() {
    hold_cap();
}
#endif

}  // namespace zelkor
