// The path-trace preview's samples step and its ready line.
#include "app/actions/path_trace_samples.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"

namespace zelkor {

namespace {

constexpr std::array<std::int32_t, 6> kSampleSteps = {1, 2, 4, 8, 16, 32};

// The index of the step nearest to SAMPLES. The distance to 1 starts capped at 999, so a
// value far above 32 counts as 1; later steps win only when strictly nearer.
std::size_t nearest_sample_step(std::int32_t samples) {
    std::size_t best = 0;
    std::int64_t best_distance = std::min<std::int64_t>(std::llabs(std::int64_t{samples} - 1), 999);
    for (std::size_t i = 1; i < kSampleSteps.size(); ++i) {
        const std::int64_t d = std::llabs(std::int64_t{samples} - kSampleSteps[i]);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

void show_path_trace_ready() {
    char text[160];
    std::snprintf(text, sizeof text, "Path-trace ready · %d spp · [ ] adjust · Ctrl+Shift+P bump · F6 export · Esc exit",
                  app().pathtrace_samples);
    app().status_text = text;
}

void step_path_trace_samples(std::int32_t direction) {
    AppState& s = app();
    const std::size_t at = nearest_sample_step(s.pathtrace_samples);
    const std::size_t last = kSampleSteps.size() - 1;
    const std::size_t next = direction >= 0 ? (at == last ? 0 : at + 1) : (at == 0 ? last : at - 1);
    s.pathtrace_samples = kSampleSteps[next];
    s.path_trace_mode = true;
    show_path_trace_ready();
}

}  // namespace zelkor
