// Test support: the global allocation functions of the test programs that link
// failing_new.cpp count the allocations made on the arming thread and throw
// std::bad_alloc at the N-th one, once. Other threads and unarmed code allocate
// normally, so a sweep over N is deterministic for single-threaded edits.
#pragma once
#include <cstdint>
#include <functional>

namespace zelkor::testing {

// Arms the counter: the n-th allocation from now on this thread throws (n >= 1).
void fail_allocation_at(std::uint64_t n);
// Disarms it; returns how many allocations were counted since arming.
std::uint64_t stop_failing_allocations();
// True once the armed failure has been thrown.
bool allocation_failure_thrown();

struct AllocationSweepRun {
    std::uint64_t n = 0;   // the allocation that was made to fail
    bool threw = false;    // the operation ended by std::bad_alloc
};

// Runs `setup` (unarmed), then `operation` with the n-th allocation failing, then `check`
// (unarmed) with the run's outcome, for n = 1, 2, ... until the operation runs through
// without meeting its failure. With `stride` above 1 only every stride-th n is tried
// (plus the first few), for sweeps that are long. Returns the allocations of the
// unfailed run.
std::uint64_t sweep_allocation_failures(const std::function<void()>& setup,
                                        const std::function<void()>& operation,
                                        const std::function<void(const AllocationSweepRun&)>& check,
                                        std::uint64_t stride = 1);

// The stride for a sweep whose full form is long: 1 in the address-sanitizer build (where
// the full sweep runs), `sampled` elsewhere.
std::uint64_t sweep_stride(std::uint64_t sampled);

}  // namespace zelkor::testing
