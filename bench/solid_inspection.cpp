// Solid inspection of closed tori of quads: 500 x 500 (250,000 faces) and 1000 x 1000
// (1,000,000 faces), welded and linked. The cost should grow as length x log.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {
namespace {

Mesh torus(std::uint32_t n) {
    Mesh m;
    const float pi = 3.14159265358979f;
    std::vector<std::uint32_t> ids, offsets{0}, faces;
    for (std::uint32_t i = 0; i < n; ++i) {
        const float a = 2 * pi * float(i) / float(n);
        for (std::uint32_t j = 0; j < n; ++j) {
            const float b = 2 * pi * float(j) / float(n);
            const float r = 3.0f + std::cos(b);
            m.add_vertex({r * std::cos(a), r * std::sin(a), std::sin(b)});
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint32_t i1 = (i + 1) % n, j1 = (j + 1) % n;
            ids.insert(ids.end(), {i * n + j, i1 * n + j, i1 * n + j1, i * n + j1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    m.add_faces_from_rings(ids, offsets, faces);
    m.link_shared_edges();
    return m;
}

void BM_InspectTorus(benchmark::State& state) {
    const Mesh m = torus(static_cast<std::uint32_t>(state.range(0)));
    SolidInspectionReport r;
    for (auto _ : state) {
        r = inspect_solid(m, {1e-9f, 1e-4f});
        benchmark::DoNotOptimize(r.face_count);
    }
    state.counters["faces"] = double(r.face_count);
    state.counters["defects"] = double(r.total());
    state.counters["volume"] = r.signed_volume;
}
BENCHMARK(BM_InspectTorus)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace zelkor
