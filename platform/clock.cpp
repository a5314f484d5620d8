/*
 * Turns steady clock readings into whole milliseconds or fractional seconds.
 */
#include "platform/clock.h"

#include <chrono>

namespace zelkor::platform {

std::uint64_t tick_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double seconds_since_start() {
    using namespace std::chrono;
    // Initialised once, even when threads race here; the first call returns about zero.
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

}  // namespace zelkor::platform
