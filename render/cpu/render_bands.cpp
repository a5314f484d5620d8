// Row bands on their own threads, with the test override of the band count.
#include "render/cpu/render_bands.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "core/foundation/parallel.h"

namespace zelkor {

namespace {

std::atomic<std::int32_t> g_thread_override{0};

}  // namespace

std::int32_t render_thread_count() {
    const std::int32_t forced = g_thread_override.load(std::memory_order_relaxed);
    std::int64_t n = forced > 0 ? forced : static_cast<std::int64_t>(std::thread::hardware_concurrency());
    if (n == 0) n = 4;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 1, 16));
}

void set_render_thread_override(std::int32_t threads) {
    g_thread_override.store(threads > 0 ? threads : 0, std::memory_order_relaxed);
}

bool frame_is_threaded(std::int64_t width, std::int64_t height) {
    return height >= 2 && width >= 1 && width * height >= 4096;
}

std::int32_t run_row_bands(std::int32_t rows, bool threaded,
                           const std::function<void(std::int32_t, std::int32_t)>& band) {
    if (rows < 1) return 0;
    const std::int32_t n = render_thread_count();
    if (!threaded || n <= 1) {
        band(0, rows);
        return 1;
    }
    const std::int32_t size = (rows + n - 1) / n;
    struct Band {
        std::int32_t first;
        std::int32_t end;
    };
    std::vector<Band> bands;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int64_t first = static_cast<std::int64_t>(k) * size;
        if (first >= rows) break;
        bands.push_back(Band{static_cast<std::int32_t>(first),
                             static_cast<std::int32_t>(std::min<std::int64_t>(first + size, rows))});
    }
    // A band that throws (exhausted memory) must not end the process from its thread: the
    // first exception is thrown again here once every band has stopped.
    detail::LoopFailure failure;
    std::vector<std::thread> threads;
    threads.reserve(bands.size());
    std::size_t started = 0;
    try {
        for (; started < bands.size(); ++started) {
            const Band b = bands[started];
            threads.emplace_back(
                [&band, &failure, b] { failure.run([&] { band(b.first, b.end); }); });
        }
    } catch (const std::system_error&) {
        // Out of threads: the rest of the bands run here, after the started ones are joined.
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t k = started; k < bands.size(); ++k) {
        failure.run([&] { band(bands[k].first, bands[k].end); });
    }
    failure.rethrow();
    return static_cast<std::int32_t>(bands.size());
}

void run_row_groups(std::int32_t rows, bool threaded, std::int32_t group,
                    const std::function<void(std::int32_t, std::int32_t)>& band) {
    if (rows < 1) return;
    const std::int32_t n = render_thread_count();
    if (!threaded || n <= 1) {
        band(0, rows);
        return;
    }
    group = std::max<std::int32_t>(1, group);
    std::atomic<std::int32_t> next{0};
    detail::LoopFailure failure;
    const auto take_groups = [&] {
        while (!failure.failed()) {
            const std::int32_t first = next.fetch_add(group, std::memory_order_relaxed);
            if (first >= rows) return;
            failure.run([&] { band(first, std::min(first + group, rows)); });
        }
    };
    const std::int32_t groups = (rows + group - 1) / group;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(std::min(n, groups)));
    try {
        for (std::int32_t k = 1; k < std::min(n, groups); ++k) threads.emplace_back(take_groups);
    } catch (const std::system_error&) {
        // Out of threads: the started ones and this one take every group between them.
    }
    take_groups();
    for (std::thread& t : threads) t.join();
    failure.rethrow();
}

}  // namespace zelkor
