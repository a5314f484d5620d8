// Booleans of two UV spheres (radius 1, centres (0, 0, 0) and (0.5, 0.3, 0.2)) at 760 to
// 1,001,112 triangles each, two overlapping boxes, solids that touch or share a face (a sphere
// standing on a slab, spheres pole to pole, boxes face to face, a box standing on a grid
// plate of 400 to 6,400 quads), a 2,000-triangle sphere
// against a prism pushed into its top, the cut step of an imprint push-pull (a rectangle's
// prism out of a plate of 10,000 faces) and the whole push on plates of 5,000 to 20,000 faces.
// Each is timed on the path every caller takes (corefinement) and, where it finishes in
// reasonable time, on the BSP reference path (the spheres of 760 and 3,120 triangles by all
// three operations); CGAL's corefinement of the same operands runs in the same binary as the
// peer.
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/solid/csg.h"
#include "core/solid/imprint_push_pull.h"
#include "core/solid/solid_inspection.h"
#include "tests/core/solid/solid_fixtures.h"

namespace zelkor {
namespace {

using test::prism;
using test::uv_sphere;

const Vec3 kOtherCentre{0.5f, 0.3f, 0.2f};

// A k x k plate 0.5 thick whose top is k x k unit quads; its sides carry the top's grid
// points, so it is closed with k x k + 5 faces.
Mesh grid_plate(int k) {
    Mesh m;
    std::vector<std::uint32_t> top((k + 1) * (k + 1));
    for (int j = 0; j <= k; ++j) {
        for (int i = 0; i <= k; ++i) top[j * (k + 1) + i] = m.add_vertex({float(i), float(j), 0.5f});
    }
    auto t = [&](int i, int j) { return top[j * (k + 1) + i]; };
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < k; ++i) m.add_quad(t(i, j), t(i + 1, j), t(i + 1, j + 1), t(i, j + 1));
    }
    const std::uint32_t b[4] = {m.add_vertex({0, 0, 0}), m.add_vertex({float(k), 0, 0}),
                                m.add_vertex({float(k), float(k), 0}),
                                m.add_vertex({0, float(k), 0})};
    m.add_ngon({b[0], b[3], b[2], b[1]});
    std::vector<std::uint32_t> side;
    auto wall = [&](std::uint32_t lo0, std::uint32_t lo1, auto top_point) {
        side = {lo0, lo1};
        for (int s = k; s >= 0; --s) side.push_back(top_point(s));
        m.add_ngon(side);
    };
    wall(b[0], b[1], [&](int s) { return t(s, 0); });
    wall(b[1], b[2], [&](int s) { return t(k, s); });
    wall(b[2], b[3], [&](int s) { return t(k - s, k); });
    wall(b[3], b[0], [&](int s) { return t(0, k - s); });
    m.link_shared_edges();
    return m;
}

void count(benchmark::State& state, const Mesh& a, const Mesh& r) {
    state.counters["input_faces"] = double(a.count_alive_faces());
    state.counters["result_faces"] = double(r.count_alive_faces());
    state.counters["volume"] = r.signed_volume();
    const SolidInspectionReport rep = inspect_solid(r, {1e-9f, 1e-4f});
    state.counters["naked"] = double(rep.naked_edges.size());
    state.counters["non_manifold"] = double(rep.non_manifold_vertices.size());
    state.counters["defects"] = double(rep.total());
}

void run_ours(benchmark::State& state, const Mesh& a, const Mesh& b, CsgOp op, bool bsp) {
    Mesh r;
    bool fell_back = false;
    for (auto _ : state) {
        if (bsp) {
            r = csg_bsp_boolean(a, b, op);
        } else {
            CsgResult res = csg_boolean(a, b, op);
            fell_back = res.bsp_fallback;
            r = std::move(res.mesh);
        }
        benchmark::DoNotOptimize(r);
    }
    count(state, a, r);
    state.counters["bsp_fallback"] = fell_back ? 1 : 0;
}

// The two spheres of s stacks and s slices, by op on either path.
void run_spheres(benchmark::State& state, CsgOp op, bool bsp) {
    const int s = int(state.range(0));
    run_ours(state, uv_sphere({0, 0, 0}, 1, s, s), uv_sphere(kOtherCentre, 1, s, s), op, bsp);
}
void BM_SphereUnion(benchmark::State& state) {
    run_spheres(state, CsgOp::unite, false);
}
void BM_SphereSubtract(benchmark::State& state) {
    run_spheres(state, CsgOp::subtract, false);
}
void BM_SphereIntersect(benchmark::State& state) {
    run_spheres(state, CsgOp::intersect, false);
}
void BM_SphereUnionBsp(benchmark::State& state) {
    run_spheres(state, CsgOp::unite, true);
}
void BM_SphereSubtractBsp(benchmark::State& state) {
    run_spheres(state, CsgOp::subtract, true);
}
void BM_SphereIntersectBsp(benchmark::State& state) {
    run_spheres(state, CsgOp::intersect, true);
}
// 708 stacks and slices give 1,001,112 triangles a sphere: operands of a million faces.
BENCHMARK(BM_SphereUnion)->Arg(20)->Arg(40)->Arg(100)->Arg(200)->Arg(708)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SphereSubtract)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SphereIntersect)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SphereUnionBsp)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SphereSubtractBsp)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SphereIntersectBsp)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_TwoBoxes(benchmark::State& state) {
    run_ours(state, test::box_mesh({0, 0, 0}, {1, 1, 1}),
             test::box_mesh({0.3f, 0.2f, 0.1f}, {1.3f, 1.2f, 1.1f}), CsgOp::unite, false);
}
BENCHMARK(BM_TwoBoxes)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Contacts outside general position: a sphere of s stacks and slices standing by its pole on a
// 4 x 4 x 0.5 slab (slab and sphere, by op), two such spheres touching at their poles, and two
// unit boxes sharing a face, each on either path (second argument 1: BSP).
void run_slab_sphere(benchmark::State& state, CsgOp op) {
    const int s = int(state.range(0));
    run_ours(state, test::box_mesh({-2, -2, -0.5f}, {2, 2, 0}), uv_sphere({0, 0, 1}, 1, s, s), op,
             state.range(1) != 0);
}
void BM_SlabSphereUnion(benchmark::State& state) {
    run_slab_sphere(state, CsgOp::unite);
}
void BM_SlabSphereSubtract(benchmark::State& state) {
    run_slab_sphere(state, CsgOp::subtract);
}
void BM_SlabSphereIntersect(benchmark::State& state) {
    run_slab_sphere(state, CsgOp::intersect);
}
BENCHMARK(BM_SlabSphereUnion)->Args({60, 0})->Args({100, 0})->Args({60, 1})->Args({100, 1})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SlabSphereSubtract)->Args({60, 0})->Args({100, 0})->Args({60, 1})->Args({100, 1})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SlabSphereIntersect)->Args({60, 0})->Args({100, 0})->Args({60, 1})->Args({100, 1})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SpheresPoleToPole(benchmark::State& state) {
    const int s = int(state.range(0));
    run_ours(state, uv_sphere({0, 0, -1}, 1, s, s), uv_sphere({0, 0, 1}, 1, s, s),
             CsgOp(state.range(1)), state.range(2) != 0);
}
BENCHMARK(BM_SpheresPoleToPole)->Args({100, 0, 0})->Args({100, 1, 0})->Args({100, 2, 0})->Args({100, 0, 1})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_BoxesSharingAFace(benchmark::State& state) {
    run_ours(state, test::box_mesh({0, 0, 0}, {1, 1, 1}), test::box_mesh({1, 0, 0}, {2, 1, 1}),
             CsgOp(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_BoxesSharingAFace)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// A box standing on the top of a k x k grid plate, its walls off the grid lines: its bottom is
// cut by the sides of the (k - 1)^2 quads it covers and each piece is placed on one of them.
void BM_BoxOnGridPlate(benchmark::State& state) {
    const float k = float(state.range(0));
    run_ours(state, grid_plate(int(state.range(0))),
             test::box_mesh({0.5f, 0.5f, 0.5f}, {k - 0.5f, k - 0.5f, 1.5f}), CsgOp(state.range(1)),
             state.range(2) != 0);
}
BENCHMARK(BM_BoxOnGridPlate)->Args({20, 0, 0})->Args({40, 0, 0})->Args({80, 0, 0})->Args({40, 1, 0})->Args({20, 0, 1})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SphereMinusPrism(benchmark::State& state) {
    run_ours(state, uv_sphere({0, 0, 0}, 1, 25, 41), prism({0.1f, 0, 0.5f}, 0.3f, 1.0f, 11),
             CsgOp::subtract, state.range(0) != 0);
}
BENCHMARK(BM_SphereMinusPrism)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The cut step's boolean of an imprint push-pull: a rectangle's prism (its walls off the grid
// lines) out of the 10,005-face plate, on either path; and the whole push on the path every
// caller takes.
Mesh rectangle_prism() {
    Mesh m;
    test::add_box(m, {40.3f, 40.6f, 0.2f}, {60.7f, 55.4f, 0.51f});
    return m;
}
void BM_ImprintCutStep(benchmark::State& state) {
    run_ours(state, grid_plate(100), rectangle_prism(), CsgOp::subtract, state.range(0) != 0);
}
BENCHMARK(BM_ImprintCutStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The plate is k x k quads (k = 70, 100, 140: about 5,000, 10,000 and 20,000 faces), so the
// figures show how the whole push grows with the solid.
void BM_ImprintPushPullRectangle(benchmark::State& state) {
    Mesh base = grid_plate(int(state.range(0)));
    const std::uint32_t shape = *base.add_ngon(
        {base.add_vertex({40.3f, 40.6f, 0.5f}), base.add_vertex({60.7f, 40.6f, 0.5f}),
         base.add_vertex({60.7f, 55.4f, 0.5f}), base.add_vertex({40.3f, 55.4f, 0.5f})});
    bool ok = false;
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = base;
        state.ResumeTiming();
        ok = imprint_push_pull_face(m, shape, -0.3f).ok;
        benchmark::DoNotOptimize(m);
    }
    state.counters["ok"] = ok ? 1 : 0;
    state.counters["input_faces"] = double(base.count_alive_faces());
}
BENCHMARK(BM_ImprintPushPullRectangle)->Arg(70)->Arg(100)->Arg(140)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// ---- the CGAL peer on the same operands ----
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SM = CGAL::Surface_mesh<K::Point_3>;

SM to_sm(const Mesh& m) {
    SM sm;
    std::vector<SM::Vertex_index> v;
    for (std::uint64_t i = 0; i < m.vertices().size(); ++i) {
        const Vec3 p = m.vertices()[i].position();
        v.push_back(sm.add_vertex(K::Point_3(p.x, p.y, p.z)));
    }
    for (std::uint32_t f : m.alive_faces()) {
        std::vector<SM::Vertex_index> ring;
        for (std::uint32_t k : m.face_vertices(f)) ring.push_back(v[k]);
        sm.add_face(ring);
    }
    CGAL::Polygon_mesh_processing::triangulate_faces(sm);
    return sm;
}

void run_cgal(benchmark::State& state, const Mesh& ma, const Mesh& mb, CsgOp op) {
    const SM a = to_sm(ma), b = to_sm(mb);
    std::size_t faces = 0;
    for (auto _ : state) {
        SM x = a, y = b, out;
        bool ok = false;
        switch (op) {
            case CsgOp::unite:
                ok = CGAL::Polygon_mesh_processing::corefine_and_compute_union(x, y, out);
                break;
            case CsgOp::subtract:
                ok = CGAL::Polygon_mesh_processing::corefine_and_compute_difference(x, y, out);
                break;
            case CsgOp::intersect:
                ok = CGAL::Polygon_mesh_processing::corefine_and_compute_intersection(x, y, out);
                break;
        }
        benchmark::DoNotOptimize(ok);
        faces = out.number_of_faces();
    }
    state.counters["result_faces"] = double(faces);
}

void BM_CgalSphereUnion(benchmark::State& state) {
    const int s = int(state.range(0));
    run_cgal(state, uv_sphere({0, 0, 0}, 1, s, s), uv_sphere(kOtherCentre, 1, s, s), CsgOp::unite);
}
void BM_CgalSphereSubtract(benchmark::State& state) {
    const int s = int(state.range(0));
    run_cgal(state, uv_sphere({0, 0, 0}, 1, s, s), uv_sphere(kOtherCentre, 1, s, s),
             CsgOp::subtract);
}
void BM_CgalSphereIntersect(benchmark::State& state) {
    const int s = int(state.range(0));
    run_cgal(state, uv_sphere({0, 0, 0}, 1, s, s), uv_sphere(kOtherCentre, 1, s, s),
             CsgOp::intersect);
}
void BM_CgalTwoBoxes(benchmark::State& state) {
    run_cgal(state, test::box_mesh({0, 0, 0}, {1, 1, 1}),
             test::box_mesh({0.3f, 0.2f, 0.1f}, {1.3f, 1.2f, 1.1f}), CsgOp::unite);
}
void BM_CgalImprintCutStep(benchmark::State& state) {
    run_cgal(state, grid_plate(100), rectangle_prism(), CsgOp::subtract);
}
BENCHMARK(BM_CgalSphereUnion)->Arg(20)->Arg(40)->Arg(100)->Arg(200)->Arg(708)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CgalSphereSubtract)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CgalSphereIntersect)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CgalTwoBoxes)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CgalImprintCutStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace zelkor
