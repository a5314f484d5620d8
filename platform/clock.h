// Monotonic time for timeouts, idle checks and timing logs.
#pragma once
#include <cstdint>

namespace zelkor::platform {

// Milliseconds of a monotonic clock (steady_clock); only differences mean anything.
std::uint64_t tick_ms();

// Seconds since the first call in this process, for timing log lines.
double seconds_since_start();

}  // namespace zelkor::platform
