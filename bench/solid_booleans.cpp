// Booleans of two UV spheres (radius 1, centres 0.5 apart along x) at 760, 3,120 and
// 19,800 triangles each, and a 2,000-triangle sphere against a 40-triangle prism pushed
// into its top. CGAL's corefinement union of the same 19,800-triangle spheres is timed
// beside it in the same sitting.
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/solid/csg.h"
#include "core/solid/solid_inspection.h"
#include "tests/core/solid/solid_fixtures.h"

namespace zelkor {
namespace {

using test::uv_sphere;

// A closed prism over a regular polygon of `sides` corners: 4 x sides - 4 triangles.
Mesh prism(Vec3 base, float radius, float height, int sides) {
    Mesh m;
    std::vector<std::uint32_t> lo, hi;
    for (int j = 0; j < sides; ++j) {
        const float p = 2.0f * 3.14159265f * float(j) / float(sides);
        const Vec3 d{radius * std::cos(p), radius * std::sin(p), 0};
        lo.push_back(m.add_vertex(base + d));
        hi.push_back(m.add_vertex(base + d + Vec3{0, 0, height}));
    }
    for (int j = 1; j + 1 < sides; ++j) {
        m.add_triangle(lo[0], lo[j + 1], lo[j]);
        m.add_triangle(hi[0], hi[j], hi[j + 1]);
    }
    for (int j = 0; j < sides; ++j) {
        const int n = (j + 1) % sides;
        m.add_triangle(lo[j], lo[n], hi[n]);
        m.add_triangle(lo[j], hi[n], hi[j]);
    }
    m.link_shared_edges();
    return m;
}

template <class Op>
void run(benchmark::State& state, const Mesh& a, const Mesh& b, Op op) {
    std::uint64_t faces = 0;
    float volume = 0;
    for (auto _ : state) {
        const Mesh r = op(a, b);
        faces = r.count_alive_faces();
        volume = r.signed_volume();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["input_triangles"] = double(a.count_alive_faces());
    state.counters["result_faces"] = double(faces);
    state.counters["volume"] = volume;
    const Mesh last = op(a, b);
    state.counters["naked_links"] = double(last.naked_edge_count());
    state.counters["naked_pairs"] = double(inspect_solid(last, {1e-9f, 1e-4f}).naked_edges.size());
}

void BM_SphereUnion(benchmark::State& state) {
    const int s = int(state.range(0));
    run(state, uv_sphere({0, 0, 0}, 1, s, s), uv_sphere({0.5f, 0, 0}, 1, s, s), csg_union);
}
void BM_SphereSubtract(benchmark::State& state) {
    const int s = int(state.range(0));
    run(state, uv_sphere({0, 0, 0}, 1, s, s), uv_sphere({0.5f, 0, 0}, 1, s, s), csg_subtract);
}
void BM_SphereIntersect(benchmark::State& state) {
    const int s = int(state.range(0));
    run(state, uv_sphere({0, 0, 0}, 1, s, s), uv_sphere({0.5f, 0, 0}, 1, s, s), csg_intersect);
}
BENCHMARK(BM_SphereUnion)->Arg(20)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SphereSubtract)->Arg(20)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SphereIntersect)->Arg(20)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SphereMinusPrism(benchmark::State& state) {
    run(state, uv_sphere({0, 0, 0}, 1, 25, 41), prism({0.1f, 0, 0.5f}, 0.3f, 1.0f, 11),
        csg_subtract);
}
BENCHMARK(BM_SphereMinusPrism)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CgalCorefineUnion(benchmark::State& state) {
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SM = CGAL::Surface_mesh<K::Point_3>;
    const int s = int(state.range(0));
    auto to_sm = [](const Mesh& m) {
        SM sm;
        std::vector<SM::Vertex_index> v;
        for (std::uint64_t i = 0; i < m.vertices().size(); ++i) {
            const Vec3 p = m.vertices()[i].position();
            v.push_back(sm.add_vertex(K::Point_3(p.x, p.y, p.z)));
        }
        for (std::uint32_t f : m.alive_faces()) {
            const auto r = m.face_vertices(f);
            sm.add_face(v[r[0]], v[r[1]], v[r[2]]);
        }
        return sm;
    };
    const SM a = to_sm(uv_sphere({0, 0, 0}, 1, s, s));
    const SM b = to_sm(uv_sphere({0.5f, 0, 0}, 1, s, s));
    for (auto _ : state) {
        SM x = a, y = b, out;
        benchmark::DoNotOptimize(
            CGAL::Polygon_mesh_processing::corefine_and_compute_union(x, y, out));
    }
}
BENCHMARK(BM_CgalCorefineUnion)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace zelkor
