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

}  // namespace zelkor
