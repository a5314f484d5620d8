// How much longer the bounded waits on a real program under test (its window, its socket, a
// capture request, a status line) may run in a sanitizer build, whose instrumented programs
// run several times slower than the Release build's. A wait ends as soon as its condition
// holds, so a passing test takes no longer for it; only the budget after which a wait gives
// up (and fails its test) grows.
#pragma once

namespace zelkor::testing {

#if defined(__SANITIZE_THREAD__)
inline constexpr int kWaitScale = 5;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kWaitScale = 2;
#else
inline constexpr int kWaitScale = 1;
#endif

// A wait's budget of MS milliseconds (or a count of tries) in the Release build, for this build.
constexpr int scaled_wait(int ms) {
    return ms * kWaitScale;
}

}  // namespace zelkor::testing
