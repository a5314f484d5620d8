// The tool and command icons and the tool cursors: the 85 exported icons drawn cold through
// the bitmap cache (render at 4x and scale down) at 32 and 64 px against the same icons
// blitted warm, one cached blit, and the 16 cursors made at UI scale 1 and 2.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "app/chrome/tool_cursors.h"
#include "app/chrome/icon_cache.h"
#include "app/chrome/icon_export.h"
#include "app/services/shell_state.h"
#include "app/services/ui_scale.h"
#include "platform/gui/headless.h"

using namespace zelkor;

namespace {

// An offscreen 128 x 128 ARGB canvas. Members are initialised in declaration order, so the surface
// has to stay above the context made from it; the destructor releases them in reverse.
struct Target {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 128);
    cairo_t* cr = cairo_create(surface);
    ~Target() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// Draws each exported icon once, all over each other at the origin, since only the cost counts.
// The same size goes into the cache key and the rectangle, and the status is not read back.
void draw_all(Target& t, int size) {
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    const gui::Rect r{0, 0, size, size};
    for (const IconEntry& icon : exported_icons()) {
        if (icon.action)
            draw_cached_icon(t.cr, status, toolbar_icon_key(icon.id, size, kIconInk), r, ToolbarIcon{icon.id, kIconInk});
        else
            draw_cached_icon(t.cr, status, tool_icon_key(icon.id, size, kIconInk), r, ToolIcon{icon.id, kIconInk});
    }
}

void BM_IconsCold(benchmark::State& state) {
    Target t;
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Emptying the cache inside the timed loop forces each icon to be rendered again; the
        // clearing itself is part of the measured time.
        clear_icon_bitmap_cache();
        draw_all(t, size);
    }
    clear_icon_bitmap_cache();
    // Items are icons, so the literal 85 has to follow the length of exported_icons() for the rate
    // to hold.
    state.SetItemsProcessed(state.iterations() * 85);
}
BENCHMARK(BM_IconsCold)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_IconsWarm(benchmark::State& state) {
    Target t;
    const int size = static_cast<int>(state.range(0));
    clear_icon_bitmap_cache();
    // This untimed pass fills the cache, so the timed rounds find their bitmaps there.
    draw_all(t, size);
    for (auto _ : state) draw_all(t, size);
    clear_icon_bitmap_cache();
    state.SetItemsProcessed(state.iterations() * 85);
}
BENCHMARK(BM_IconsWarm)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_BlitIconHit(benchmark::State& state) {
    Target t;
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    const gui::Rect r{0, 0, 32, 32};
    // Built once outside the loop, so making the key is not timed here, unlike in draw_all.
    const IconKey key = tool_icon_key(kToolLine, 32, kToolIconInk);
    draw_cached_icon(t.cr, status, key, r, ToolIcon{kToolLine});
    for (auto _ : state) draw_cached_icon(t.cr, status, key, r, ToolIcon{kToolLine});
    clear_icon_bitmap_cache();
}
BENCHMARK(BM_BlitIconHit)->Unit(benchmark::kMicrosecond);

void BM_ToolCursors(benchmark::State& state) {
    gui::HeadlessBackend backend;
    ShellState shell_state;
    shell_state.backend = &backend;
    ScopedShellState scope(shell_state);
    g_ui_scale = static_cast<float>(state.range(0));
    for (auto _ : state) {
        clear_tool_cursors();
        for (int shape = 0; shape < kToolCursorCount; ++shape) benchmark::DoNotOptimize(tool_cursor(shape));
    }
    // Cleared while the backend and the shell scope are still alive; the scale is a global, so it
    // goes back to 1 for whatever runs next.
    clear_tool_cursors();
    g_ui_scale = 1.0f;
    state.SetItemsProcessed(state.iterations() * kToolCursorCount);
}
BENCHMARK(BM_ToolCursors)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
