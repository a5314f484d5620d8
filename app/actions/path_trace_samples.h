// The samples per pixel of the path-trace preview, stepped by the keys through 1, 2, 4,
// 8, 16 and 32, and the preview's ready line in the status. UI thread only; constant cost.
#pragma once
#include <cstdint>

namespace zelkor {

// The status "Path-trace ready · N spp · ..." with the current samples per pixel.
void show_path_trace_ready();

// Snaps the samples per pixel to the nearest of 1, 2, 4, 8, 16, 32 (a tie goes to the
// smaller; the distance to 1 counts as at most 999), moves one place up (DIRECTION zero or
// positive) or down, wrapping at both ends, turns the path-trace mode on and shows the
// ready line.
void step_path_trace_samples(std::int32_t direction);

}  // namespace zelkor
