// The shell's search, icon export and solid cache: find_nodes_by_query over
// 100,000 nodes (flat and 100,000 deep), the icon export of the 85 real icons
// at 128 and 1024 pixels, and cached_solid_info on a hit and on a miss.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "app/chrome/icon_export.h"
#include "app/chrome/solid_cache.h"
#include "core/document/name_search.h"
#include "tests/support/box_mesh.h"

using namespace zelkor;

namespace {

// Every 97th node gets the "Cửa sổ__" prefix, starting at 0, so n = 10,000 yields 104 of them (0,
// 97, ... 9991) and the rest are "Tường 1.a" and so on.
void build_flat(Document& d, int n) {
    for (int i = 0; i < n; ++i)
        d.create_group(d.root(), (i % 97 == 0 ? "Cửa sổ__" : "Tường ") + std::to_string(i) + ".a");
}

void BM_FindNodesFlat(benchmark::State& state) {
    Document d;
    build_flat(d, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The query holds two patterns joined by a semicolon, both cased differently from the
        // stored names, so matching them takes case folding of non-ASCII letters.
        auto found = find_nodes_by_query(*d.root(), "CỬA SỔ; tường 4", false);
        benchmark::DoNotOptimize(found.data());
    }
    // Counting nodes as items makes the reported rate nodes per second, comparable between the two
    // sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindNodesFlat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindNodesDeep(benchmark::State& state) {
    Document d;
    SceneNode* n = d.root();
    // Each group becomes the parent of the next, a single chain. A walk that recursed once per
    // level would need as many stack frames as there are nodes.
    for (int i = 0; i < state.range(0); ++i) n = d.create_group(n, "Nhóm " + std::to_string(i));
    for (auto _ : state) {
        auto found = find_nodes_by_query(*d.root(), "99", true);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindNodesDeep)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IconExport(benchmark::State& state) {
    // mkdtemp writes the generated name over the trailing X characters, so this must be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/zelkor-icons-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const IconPainters painters;
    for (auto _ : state) benchmark::DoNotOptimize(dump_tool_icons(dir, static_cast<int>(state.range(0)), painters));
    std::filesystem::remove_all(dir);
}
// Real time counts the wall clock, including waits on the disk, which the default CPU time of the
// main thread would leave out.
BENCHMARK(BM_IconExport)->Arg(32)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SolidCacheHit(benchmark::State& state) {
    Mesh m;
    // Boxes start 2 apart and are 1 wide, so a gap of 1 keeps them 600 separate solids: box 3
    // spans x from 6 to 7.
    for (int i = 0; i < 600; ++i) zelkor::test::add_box(m, {2.0f * i, 0, 0}, {2.0f * i + 1, 1, 1});
    SolidInfoCache cache;
    SolidAnalysisJob job;
    // This starter refuses the work and never runs the function it is given, so no worker thread
    // takes part in the measurement.
    const SolidWorkerStarter none = [](std::function<void()>) { return false; };
    // The untimed first call fills the cache. Mesh, cache and job then stay unchanged, which is
    // what makes the calls in the loop hits.
    cached_solid_info(cache, job, m, none);
    for (auto _ : state) benchmark::DoNotOptimize(cached_solid_info(cache, job, m, none));
}
BENCHMARK(BM_SolidCacheHit);

void BM_SolidCacheMiss(benchmark::State& state) {
    Mesh m;
    for (int i = 0; i < 600; ++i) zelkor::test::add_box(m, {2.0f * i, 0, 0}, {2.0f * i + 1, 1, 1});
    SolidInfoCache cache;
    SolidAnalysisJob job;
    const SolidWorkerStarter none = [](std::function<void()>) { return false; };
    for (auto _ : state) {
        cache = SolidInfoCache{};  // every call analyses the 3,600 faces
        benchmark::DoNotOptimize(cached_solid_info(cache, job, m, none));
    }
}
BENCHMARK(BM_SolidCacheMiss)->Unit(benchmark::kMicrosecond);

}  // namespace
