// The plan drawing and the section cut at 1M and 2M faces (near linear), the buried-span pass
// with 10,000 opposed segments on one line (sort-based), and the plan-view snap over 100,000
// plan lines (below 1 ms per pointer move).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/mesh/mesh.h"
#include "tools/plan.h"
#include "tools/section_cut.h"

namespace zelkor {
namespace {

// n x n closed boxes (six quads each) as islands, 0.6 wide on a 1.0 pitch, 3 high.
Mesh box_field(std::uint32_t n) {
    Mesh m;
    std::vector<std::uint32_t> ids, offsets{0};
    static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (std::uint32_t r = 0; r < n; ++r) {
        for (std::uint32_t c = 0; c < n; ++c) {
            std::uint32_t v[8];
            for (int i = 0; i < 8; ++i) {
                v[i] = m.add_vertex({float(c) + ((i & 1) ? 0.6f : 0.0f), float(r) + ((i & 2) ? 0.6f : 0.0f),
                                     (i & 4) ? 3.0f : 0.0f});
            }
            for (const auto& q : quads) {
                ids.insert(ids.end(), {v[q[0]], v[q[1]], v[q[2]], v[q[3]]});
                offsets.push_back(std::uint32_t(ids.size()));
            }
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(ids, offsets, faces);
    return m;
}

void BM_build_plan(benchmark::State& state) {
    const Mesh mesh = box_field(std::uint32_t(state.range(0)));
    PlanSettings s;
    for (auto _ : state) benchmark::DoNotOptimize(build_plan(mesh, s));
    state.counters["faces"] = double(mesh.faces().size());
}
// 41^2 x 6 = 10,086 faces, 408^2 x 6 = 1.0M faces, 577^2 x 6 = 2.0M faces.
BENCHMARK(BM_build_plan)->Arg(41)->Arg(408)->Arg(577)->Unit(benchmark::kMillisecond);

void BM_build_section_cut(benchmark::State& state) {
    const Mesh mesh = box_field(std::uint32_t(state.range(0)));
    const std::vector<std::pair<Mat4, const Mesh*>> list{{Mat4{}, &mesh}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(build_section_cut(list, Vec3{0, 0, 1.2f}, Vec3{0, 0, 1}, 1e-4f));
    }
    state.counters["faces"] = double(mesh.faces().size());
}
BENCHMARK(BM_build_section_cut)->Arg(41)->Arg(408)->Arg(577)->Unit(benchmark::kMillisecond);

// Two rows of wall slabs meeting back to back on the line y = 0: every slab's cut face there
// runs against the opposed slab's, offset by half a slab, so each span is buried twice.
void BM_build_plan_opposed_on_one_line(benchmark::State& state) {
    const std::uint32_t n = std::uint32_t(state.range(0));
    Mesh m;
    auto slab = [&](float x0, float x1, float y0, float y1) {
        std::uint32_t v[8];
        for (int i = 0; i < 8; ++i) {
            v[i] = m.add_vertex({(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? 3.0f : 0.0f});
        }
        static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                        {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads) m.add_quad(v[q[0]], v[q[1]], v[q[2]], v[q[3]]);
    };
    for (std::uint32_t i = 0; i < n / 2; ++i) {
        slab(float(i), float(i) + 1.0f, 0.0f, 1.0f);
        slab(float(i) + 0.5f, float(i) + 1.5f, -1.0f, 0.0f);
    }
    PlanSettings s;
    for (auto _ : state) benchmark::DoNotOptimize(build_plan(m, s));
    state.counters["opposed"] = double(n);
}
BENCHMARK(BM_build_plan_opposed_on_one_line)->Arg(10000)->Unit(benchmark::kMillisecond);

// n x n hollow boxes standing side by side, walls only (what a horizontal cut meets): the
// cut has n^2 loops and n^2 holes, each hole looking for its smallest enclosing loop.
Mesh hollow_field(std::uint32_t n) {
    Mesh m;
    std::vector<std::uint32_t> ids, offsets{0};
    const auto walls = [&](float x0, float y0, float x1, float y1, bool inward) {
        std::uint32_t v[8];
        for (int i = 0; i < 8; ++i) {
            v[i] = m.add_vertex({(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? 3.0f : 0.0f});
        }
        static const int quads[4][4] = {{0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads) {
            if (inward) {
                ids.insert(ids.end(), {v[q[3]], v[q[2]], v[q[1]], v[q[0]]});
            } else {
                ids.insert(ids.end(), {v[q[0]], v[q[1]], v[q[2]], v[q[3]]});
            }
            offsets.push_back(std::uint32_t(ids.size()));
        }
    };
    for (std::uint32_t r = 0; r < n; ++r) {
        for (std::uint32_t c = 0; c < n; ++c) {
            const float x = float(c) * 5.0f, y = float(r) * 5.0f;
            walls(x, y, x + 4.0f, y + 4.0f, false);
            walls(x + 1.0f, y + 1.0f, x + 3.0f, y + 3.0f, true);
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(ids, offsets, faces);
    return m;
}

void BM_build_section_cut_holes(benchmark::State& state) {
    const Mesh mesh = hollow_field(std::uint32_t(state.range(0)));
    const std::vector<std::pair<Mat4, const Mesh*>> list{{Mat4{}, &mesh}};
    SectionCut cut;
    for (auto _ : state) {
        cut = build_section_cut(list, Vec3{0, 0, 1.2f}, Vec3{0, 0, 1}, 1e-4f);
    }
    state.counters["holes"] = double(state.range(0) * state.range(0));
    state.counters["regions"] = double(cut.regions);
}
// 100^2 and 200^2 holes.
BENCHMARK(BM_build_section_cut_holes)->Arg(100)->Arg(141)->Arg(200)->Arg(283)->Unit(benchmark::kMillisecond);

void BM_build_plan_holes(benchmark::State& state) {
    const Mesh mesh = hollow_field(std::uint32_t(state.range(0)));
    PlanSettings s;
    PlanDrawing plan;
    for (auto _ : state) plan = build_plan(mesh, s);
    std::uint64_t holes = 0;
    for (const PocheRing& r : plan.poche_rings) holes += r.hole;
    state.counters["rings"] = double(plan.poche_rings.size());
    state.counters["holes"] = double(holes);
}
BENCHMARK(BM_build_plan_holes)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_plan_snap(benchmark::State& state) {
    std::vector<PlanLine> lines;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        const float x = float(i % 316) * 1.3f;
        const float y = float(i / 316) * 1.3f;
        lines.push_back(PlanLine{x, y, x + (i % 2 ? 1.0f : 0.0f), y + (i % 2 ? 0.0f : 1.0f), kPlanLineCut, i});
    }
    PlanSnapEngine e;
    e.sync(lines);
    float k = 0.0f;
    for (auto _ : state) {
        k += 0.37f;
        benchmark::DoNotOptimize(e.snap(std::fmod(k, 400.0f), std::fmod(k * 0.7f, 400.0f), 0.333f));
    }
    state.counters["lines"] = double(n);
}
BENCHMARK(BM_plan_snap)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
