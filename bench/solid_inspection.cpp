// Solid inspection of closed tori of quads: 500 x 500 (250,000 faces) and 1000 x 1000
// (1,000,000 faces), welded and linked; and healing of the same tori given as loose
// triangles (every triangle on vertices of its own; 354 x 354 and 707 x 707 quads give
// about 250,000 and 1,000,000 triangles). Both should grow as length x log.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/solid/solid_healing.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {
namespace {

// Vertex (i, j) has index i * n + j: i goes round the main circle (radius 3), j round the tube
// (radius 1). That gives n * n vertices and as many quads, with the seam stored once.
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
            // The last row and column wrap to 0 (n = 500: i = 499 gives i1 = 0), which closes the
            // surface without repeated seam vertices. The corner order turns counter-clockwise
            // seen from outside.
            const std::uint32_t i1 = (i + 1) % n, j1 = (j + 1) % n;
            ids.insert(ids.end(), {i * n + j, i1 * n + j, i1 * n + j1, i * n + j1});
            // Ring f is ids[offsets[f]] up to ids[offsets[f + 1]], so the leading 0 is needed: the
            // second quad spans 4 to 8.
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    m.add_faces_from_rings(ids, offsets, faces);
    m.link_shared_edges();
    return m;
}

void BM_InspectTorus(benchmark::State& state) {
    const Mesh m = torus(static_cast<std::uint32_t>(state.range(0)));
    // Outlives the loop because the counters read the last round's report.
    SolidInspectionReport r;
    for (auto _ : state) {
        r = inspect_solid(m, {1e-9f, 1e-4f});
        benchmark::DoNotOptimize(r.face_count);
    }
    state.counters["faces"] = double(r.face_count);
    state.counters["defects"] = double(r.total());
    state.counters["volume"] = r.signed_volume;
}
BENCHMARK(BM_InspectTorus)->Arg(50)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The torus's quads as loose triangles.
Mesh torus_soup(std::uint32_t n) {
    const Mesh t = torus(n);
    Mesh soup;
    std::vector<Vec3> tri(3);
    for (std::uint32_t f : t.alive_faces()) {
        const std::vector<std::uint32_t> r = t.face_vertices(f);
        // A fan from corner 0 keeps the ring's winding: a quad gives (0, 1, 2) and (0, 2, 3), so n
        // = 354 makes 250,632 triangles.
        for (std::size_t k = 1; k + 1 < r.size(); ++k) {
            tri[0] = t.vertices()[r[0]].position();
            tri[1] = t.vertices()[r[k]].position();
            tri[2] = t.vertices()[r[k + 1]].position();
            add_polygon_triangles(soup, tri);
        }
    }
    return soup;
}

void BM_HealTorusSoup(benchmark::State& state) {
    const Mesh source = torus_soup(static_cast<std::uint32_t>(state.range(0)));
    Mesh m;
    for (auto _ : state) {
        state.PauseTiming();
        // Healing changes the mesh in place, so each round restarts from the loose triangles; the
        // copy stays off the clock.
        m = source;
        state.ResumeTiming();
        heal_solid(m);
    }
    state.counters["triangles"] = double(source.count_alive_faces());
    state.counters["vertices_after"] = double(m.count_alive_vertices());
    state.counters["naked_after"] = double(m.naked_edge_count());
}
BENCHMARK(BM_HealTorusSoup)->Arg(35)->Arg(354)->Arg(707)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace zelkor
