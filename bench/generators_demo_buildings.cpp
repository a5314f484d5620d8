// The demo buildings: the built-in townhouse that every console command given no input model
// builds (default materials, the shell document with its placed openings, the working copy
// and its link pass), and each shell and massing builder on its own.
#include <benchmark/benchmark.h>

#include "generators/demo_buildings.h"

namespace zelkor {
namespace {

const TownhouseSpec kBuiltIn{5.0f, 12.0f, 2, 3.3f, true, true, true};

// What the console's load does for an empty --in.
void BM_BuiltInTownhouse(benchmark::State& state) {
    for (auto _ : state) {
        MaterialLibrary materials = default_material_library();
        Document doc = BuildingGenerator::make_townhouse_document(kBuiltIn, &materials, true);
        Mesh mesh = doc.model_mesh();
        benchmark::DoNotOptimize(mesh.link_shared_edges());
        benchmark::DoNotOptimize(doc.definition_count());
    }
}
BENCHMARK(BM_BuiltInTownhouse)->Unit(benchmark::kMicrosecond);

void BM_TownhouseShell(benchmark::State& state) {
    for (auto _ : state) {
        Mesh mesh = make_townhouse_shell(kBuiltIn, 0.15f, nullptr);
        benchmark::DoNotOptimize(mesh.count_alive_faces());
    }
}
BENCHMARK(BM_TownhouseShell)->Unit(benchmark::kMicrosecond);

void BM_TownhouseMassing(benchmark::State& state) {
    TownhouseSpec spec = kBuiltIn;
    spec.hollow = false;
    for (auto _ : state) {
        Mesh mesh = make_townhouse_massing(spec, nullptr);
        benchmark::DoNotOptimize(mesh.count_alive_faces());
    }
}
BENCHMARK(BM_TownhouseMassing)->Unit(benchmark::kMicrosecond);

void BM_VillaDocument(benchmark::State& state) {
    VillaSpec spec;
    spec.pool = true;
    for (auto _ : state) {
        Document doc = BuildingGenerator::make_villa_document(spec, nullptr);
        benchmark::DoNotOptimize(doc.scenes.size());
    }
}
BENCHMARK(BM_VillaDocument)->Unit(benchmark::kMicrosecond);

// A tall townhouse: the cost as the storeys (walls, plates and faces to scan for openings)
// grow.
void BM_TownhouseShellStoreys(benchmark::State& state) {
    TownhouseSpec spec = kBuiltIn;
    spec.storeys = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        Mesh mesh = make_townhouse_shell(spec, 0.15f, nullptr);
        benchmark::DoNotOptimize(mesh.count_alive_faces());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TownhouseShellStoreys)
    ->RangeMultiplier(4)
    ->Range(2, 512)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
