// The heads-up display's costs: one pass of the 36 stages with every stage idle, a text
// extent from the cache against a fresh measurement, 2,000 hint labels and 2,000 boxed texts
// queued on the overlay canvas (measurements warm), and the device-context pass over a
// 1920 x 1080 frame with the marquee drawn.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/hud/hud_frame.h"
#include "app/hud/hud_labels.h"
#include "app/hud/text_caches.h"
#include "app/input/window_input.h"
#include "render/gl/overlay_canvas.h"
#include "hud_bench_font.h"

namespace zelkor {
namespace {

// Times heads-up display work in isolation: the stage pass, text measurement, label queueing and
// the paint onto an image surface. Each benchmark prepares its data before the timed loop; where a
// painter is needed for the canvas, it is constructed inside the loop, so its cost counts. The
// text caches, the hud_perf_enabled flag and the input state are shared beyond a single benchmark,
// so functions that depend on them set them first and those that change the flag or the marquee
// put them back.
void BM_HudPassIdle(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    // Both registered arguments run the same pass, 0 with the flag off and 1 with it on, so
    // comparing the two rows shows what the flag costs.
    hud_perf_enabled = state.range(0) != 0;
    OverlayCanvas canvas;
    canvas.begin_frame(Mat4{}, 1280, 720);
    for (auto _ : state) {
        GdiOverlay painter(canvas, overlay_measure_context(), hud_font());
        painter.draw_viewport_hud(false);
        benchmark::DoNotOptimize(hud_stage_timing().count);
    }
    hud_perf_enabled = false;
}
BENCHMARK(BM_HudPassIdle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TextExtentCacheHit(benchmark::State& state) {
    reset_text_caches_for_testing();
    TextSize size;
    // This untimed call puts the text in the cache, so that the first timed iteration is a hit as
    // well.
    measure_text_extent(hud_font(), u"Endpoint in Group", overlay_measure_context(), size);
    for (auto _ : state) {
        measure_text_extent(hud_font(), u"Endpoint in Group", overlay_measure_context(), size);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_TextExtentCacheHit)->Unit(benchmark::kMicrosecond);

void BM_TextExtentCacheMiss(benchmark::State& state) {
    reset_text_caches_for_testing();
    TextSize size;
    // A text comes round again only after 8,000 iterations, more than the 4,096 at which the cache
    // empties, so a repeat still misses. The last character runs from 0x4E00 to 0x6D3F, below the
    // surrogate range, so it is a complete character. Building the string is part of the time.
    std::uint32_t i = 0;
    for (auto _ : state) {
        // A new text every time (the cache empties itself every 4096).
        const std::u16string text = u"Endpoint " + std::u16string(1, char16_t(0x4E00 + (i++ % 8000)));
        measure_text_extent(hud_font(), text, overlay_measure_context(), size);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_TextExtentCacheMiss)->Unit(benchmark::kMicrosecond);

void BM_HintLabelsAndBoxedTexts(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    OverlayCanvas canvas;
    std::vector<std::u16string> labels;
    // i % 10 gives ten different texts, "Length 0.25 m" to "Length 9.25 m", shared by the 2,000
    // labels.
    for (int i = 0; i < 2000; ++i) labels.push_back(u"Length " + std::u16string(1, char16_t(u'0' + i % 10)) + u".25 m");
    for (auto _ : state) {
        canvas.begin_frame(Mat4{}, 1920, 1080);
        GdiOverlay painter(canvas, overlay_measure_context(), hud_font());
        GdiplusSurface surface(painter);
        for (int i = 0; i < 2000; ++i) {
            // The remainders keep anchors inside the 1920 x 1080 frame while scattering them: i =
            // 1950 puts the hint label at (50, 930) and the boxed text at (50, 970).
            draw_hint_label(surface, painter, float(i % 1900), float((i * 7) % 1060), labels[i], 1920, 1080);
            draw_boxed_text(painter, i % 1900, (i * 13) % 1060, labels[i], 0, 1920, 1080);
        }
        benchmark::DoNotOptimize(canvas.vertices.data());
    }
    state.counters["labels"] = 4000;
}
BENCHMARK(BM_HintLabelsAndBoxedTexts)->Unit(benchmark::kMillisecond);

void BM_DeviceContextPass1080p(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    gui::ImagePaintSurface surface(1920, 1080);
    input_state().marquee_active = true;
    // The drag runs from right to left and downwards, spanning 1740 x 960 pixels, so most of the
    // frame lies inside the marquee.
    input_state().marquee_start = {1800, 40};
    input_state().marquee_current = {60, 1000};
    for (auto _ : state) {
        draw_cpu_overlays(surface, 0, 0, 1920, 1080, false, hud_font());
        benchmark::DoNotOptimize(surface.pixel(60, 40));
    }
    input_state() = WindowInputState{};
}
BENCHMARK(BM_DeviceContextPass1080p)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
