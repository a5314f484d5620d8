// Horizontal bands of rows, one thread each, shared by the ray-caster and the path tracer:
// n = hardware threads (4 when unknown) clamped to [1, 16], ceil(rows / n) rows a band, the
// calling thread alone for small frames. Every band writes only its own rows, so results do
// not depend on n. Threads are joined in start order before run_row_bands returns. The
// ray-caster's rows go out in small groups on the same threads instead (run_row_groups).
#pragma once
#include <cstdint>
#include <functional>

namespace zelkor {

// The band count the renderers use: the test override when set, else the hardware threads
// (4 when reported as 0), clamped to [1, 16].
std::int32_t render_thread_count();

// Sets the band count for every later render (0 returns to the hardware count). Meant for
// tests that compare renders across thread counts; not for use while a render runs.
void set_render_thread_override(std::int32_t threads);

// Whether a frame is worth threads: at least two rows and 4096 pixels.
bool frame_is_threaded(std::int64_t width, std::int64_t height);

// Runs band(first, end) over rows [0, rows): on the calling thread when `threaded` is false or
// the band count is 1; else in bands of ceil(rows / n) rows, one thread each. A band whose
// thread cannot be started runs on the calling thread after the started ones, so the frame is
// complete either way. Returns the number of bands.
std::int32_t run_row_bands(std::int32_t rows, bool threaded,
                           const std::function<void(std::int32_t, std::int32_t)>& band);

// run_row_bands for work whose rows cost unevenly (a model in the middle of the sky): the
// same n threads, the calling thread among them, each taking the next GROUP rows as it comes
// free, so a thread that drew sky takes rows of the model instead of waiting. For work whose
// rows do not depend on which call draws them. On the calling thread as band(0, rows) when
// run_row_bands would be; a thread that cannot be started leaves its groups to the others.
void run_row_groups(std::int32_t rows, bool threaded, std::int32_t group,
                    const std::function<void(std::int32_t, std::int32_t)>& band);

}  // namespace zelkor
