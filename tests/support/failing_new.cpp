// The replaced global allocation functions behind failing_new.h: malloc and free, plus a
// per-thread countdown that throws std::bad_alloc once when it reaches zero.
#include "support/failing_new.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::uint64_t t_countdown = 0;  // 0: not armed
// Grows only while the countdown is armed and includes the allocation that fails: armed at 3, it
// stops at 3, since the throw disarms the countdown.
thread_local std::uint64_t t_counted = 0;
thread_local bool t_thrown = false;

void* counted_new(std::size_t n) {
    if (t_countdown != 0) {
        ++t_counted;
        // Reaching zero also disarms the countdown, so unwinding, handlers and later code on this
        // thread can allocate again.
        if (--t_countdown == 0) {
            t_thrown = true;
            throw std::bad_alloc();
        }
    }
    // The test programs install no new-handler: a real shortage throws at once.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    // A real shortage leaves t_thrown alone, so that flag reports the armed failure only.
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return counted_new(n); }
void* operator new[](std::size_t n) { return counted_new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted_new(n);
    } catch (...) {
        // The armed failure is counted and used up here too, but the caller sees a null pointer,
        // not an exception.
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return ::operator new(n, std::nothrow);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zelkor::testing {

void fail_allocation_at(std::uint64_t n) {
    t_counted = 0;
    t_thrown = false;
    // Zero means "not armed", so a request for 0 is taken as 1.
    t_countdown = n == 0 ? 1 : n;
}

std::uint64_t stop_failing_allocations() {
    t_countdown = 0;
    return t_counted;
}

bool allocation_failure_thrown() { return t_thrown; }

std::uint64_t sweep_allocation_failures(const std::function<void()>& setup,
                                        const std::function<void()>& operation,
                                        const std::function<void(const AllocationSweepRun&)>& check,
                                        std::uint64_t stride) {
    if (stride == 0) stride = 1;
    // Tries 1 to 8 one by one, then strides: with a stride of 10 the run goes 7, 8, 18, 28.
    for (std::uint64_t n = 1;; n = n < 8 ? n + 1 : n + stride) {
        setup();
        AllocationSweepRun run;
        run.n = n;
        fail_allocation_at(n);
        try {
            operation();
        } catch (const std::bad_alloc&) {
            run.threw = true;
        }
        const std::uint64_t counted = stop_failing_allocations();
        // Asks the flag, not run.threw: the operation may swallow the exception or use nothrow
        // new, and the sweep must still go on.
        const bool met = allocation_failure_thrown();
        check(run);
        // An operation with 5 allocations fails at n = 1 to 5 when the stride is 1; at n = 6
        // nothing is thrown and 5 is returned.
        if (!met) return counted;
    }
}

std::uint64_t sweep_stride(std::uint64_t sampled) {
#if defined(__SANITIZE_ADDRESS__)
    (void)sampled;
    return 1;
#else
    return sampled;
#endif
}

}  // namespace zelkor::testing
