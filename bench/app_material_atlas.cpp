// The material atlas of the 3-D view: the per-frame sync with nothing changed over a library
// of 1,000 materials (each with a relative texture path, so each is in the signature), and a
// rebuild of 64 tiles from 64 textures of 1024 x 1024 pixels (PNG files, decoded and reduced
// over the parallel loops into the reused 16 MiB buffer).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/view/material_atlas.h"
#include "bench/support/once.h"
#include "core/image/png.h"

namespace zelkor {
namespace {

void BM_AtlasSyncUnchanged(benchmark::State& state) {
    AppState s;
    ScopedAppState guard(s);
    s.materials.clear();
    for (int i = 0; i < 1000; ++i) {
        Material m;
        m.id = "mat_" + std::to_string(i);
        m.name = m.id;
        m.albedo_map = "materials/textures/bench_" + std::to_string(i) + ".png";
        s.materials.add(m);
    }
    TextureAtlasState& atlas = texture_atlas();
    atlas = TextureAtlasState{};
    sync_texture_atlas();
    atlas.changed = false;
    for (auto _ : state) sync_texture_atlas();
    state.counters["rebuilt"] = atlas.changed ? 1 : 0;
    state.counters["materials"] = 1000;
    atlas = TextureAtlasState{};
}
BENCHMARK(BM_AtlasSyncUnchanged)->Unit(benchmark::kMicrosecond);

void BM_AtlasRebuild64Tiles(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zelkor_bench_atlas_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    AppState s;
    ScopedAppState guard(s);
    s.materials.clear();
    const int kSide = bench::scene_size(1024, 128);  // (smaller textures in the checking run)
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
    for (int t = 0; t < 64; ++t) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                std::uint8_t* p = pixels.data() + (std::size_t(y) * kSide + x) * 4;
                p[0] = static_cast<std::uint8_t>(x ^ y ^ t);
                p[1] = static_cast<std::uint8_t>(x * 3 + t);
                p[2] = static_cast<std::uint8_t>(y * 5);
                p[3] = 255;
            }
        const std::string file = (dir / ("t" + std::to_string(t) + ".png")).string();
        if (!write_png(file, kSide, kSide, pixels)) {
            state.SkipWithError("cannot write the textures");
            return;
        }
        Material m;
        m.id = "dae:t" + std::to_string(t);
        m.name = m.id;
        m.albedo_map = file;
        s.materials.add(m);
    }
    TextureAtlasState& atlas = texture_atlas();
    atlas = TextureAtlasState{};
    sync_texture_atlas();  // the buffer exists from here on, as after the first rebuild
    for (auto _ : state) {
        atlas.signature.clear();  // as after an edit of the library
        sync_texture_atlas();
    }
    int tiles = 0;
    for (std::int32_t slot : atlas.atlas_slot_of_material) tiles += slot >= 0;
    state.counters["tiles"] = tiles;
    atlas = TextureAtlasState{};
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_AtlasRebuild64Tiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor
