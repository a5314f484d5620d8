// The scene and view caches on the 1,000,000-face grid with 10,000 boxed groups: the section
// cut overlay on a hit and on a rebuild, the atlas test per frame after its first scan, the
// software frame's fingerprint over the 10,000 nodes, and one scene playback tick.
#include <benchmark/benchmark.h>

#include "app/actions/scene_playback.h"
#include "app/app_state.h"
#include "app/hud/section_cut_cache.h"
#include "app/view/material_atlas.h"
#include "app/view/scene_fingerprint.h"
#include "bench/grouped_grid_scene.h"

using namespace zelkor;

namespace {

struct BigScene {
    AppState state;
    ScopedAppState guard{state};
    BigScene() {
        bench::fill_grouped_grid(state);
        SectionPlane plane;
        plane.point = {500.0f, 500.0f, 0.0f};
        plane.normal = {0.0f, 1.0f, 0.0f};
        plane.active = true;
        state.document.sections.push_back(plane);
        state.document.tags = {{"Layer0", true}, {"Walls", true}};
    }
};

BigScene& scene() {
    static BigScene s;
    return s;
}

void BM_CutOverlayHit(benchmark::State& st) {
    BigScene& s = scene();
    const SectionPlane& plane = s.state.document.sections[0];
    plane.cut_overlay();
    for (auto _ : st) benchmark::DoNotOptimize(plane.cut_overlay().lines.size());
    st.counters["rebuilds"] = static_cast<double>(section_cut_cache().rebuilds.load());
}
BENCHMARK(BM_CutOverlayHit)->Unit(benchmark::kMicrosecond);

// Each round hides or shows a tag, so the whole visible model is cut again.
void BM_CutOverlayRebuild(benchmark::State& st) {
    BigScene& s = scene();
    const SectionPlane& plane = s.state.document.sections[0];
    for (auto _ : st) {
        s.state.document.tags[1].visible = !s.state.document.tags[1].visible;
        benchmark::DoNotOptimize(plane.cut_overlay().lines.size());
    }
}
BENCHMARK(BM_CutOverlayRebuild)->Unit(benchmark::kMillisecond);

// Per frame after the first full scan, with one face written between frames.
void BM_DocumentUsesAtlasPerFrame(benchmark::State& st) {
    BigScene& s = scene();
    texture_atlas().atlas_slot_of_material = {-1, 0};
    document_uses_atlas();
    std::uint32_t f = 0;
    for (auto _ : st) {
        s.state.root_mesh->faces().write(f).material = 0;
        f = (f + 4099) % static_cast<std::uint32_t>(s.state.root_mesh->faces().size());
        benchmark::DoNotOptimize(document_uses_atlas());
    }
}
BENCHMARK(BM_DocumentUsesAtlasPerFrame)->Unit(benchmark::kMicrosecond);

void BM_DocumentUsesAtlasFullScan(benchmark::State& st) {
    BigScene& s = scene();
    std::int32_t slot = 0;
    for (auto _ : st) {
        // A new slot table makes the next call scan everything.
        slot ^= 1;
        texture_atlas().atlas_slot_of_material = {-1, slot};
        benchmark::DoNotOptimize(document_uses_atlas());
    }
    (void)s;
}
BENCHMARK(BM_DocumentUsesAtlasFullScan)->Unit(benchmark::kMillisecond);

void BM_ViewFingerprint(benchmark::State& st) {
    BigScene& s = scene();
    for (auto _ : st) benchmark::DoNotOptimize(view_fingerprint(s.state.document));
}
BENCHMARK(BM_ViewFingerprint)->Unit(benchmark::kMicrosecond);

void BM_PlaybackTick(benchmark::State& st) {
    BigScene& s = scene();
    s.state.scene_transition_s = 1e9f;  // one endless transition
    for (int i = 0; i < 3; ++i) {
        Scene scene;
        scene.target = {static_cast<float>(i) * 100.0f, 0.0f, 0.0f};
        scene.eye = scene.target + Vec3{20.0f, -20.0f, 10.0f};
        s.state.document.scenes.push_back(scene);
    }
    start_scene_playback(0, 0, false);
    for (auto _ : st) {
        scene_playback_tick(0.033f);
        benchmark::DoNotOptimize(s.state.orbit_target);
    }
}
BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMicrosecond);

}  // namespace
