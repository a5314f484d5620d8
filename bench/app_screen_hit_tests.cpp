// The screen-space tests on a model of 1,000,000 faces: the shared vertex projection (built
// and reused), the box and the lasso over it against the scan that projected every face's
// corners again, the curve snap data with 10,000 curves in 100 groups, and 2,400 visibility
// samples against the million faces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/app_state.h"
#include "app/selection/curve_snap_data.h"
#include "app/selection/screen_hit_tests.h"
#include "app/selection/vertex_projection.h"
#include "bench/grid_fixture.h"
#include "core/foundation/parallel.h"
#include "core/view/camera.h"
#include "tools/select_tool.h"

using namespace zelkor;

namespace {

// One scene serves the benchmarks that call grid(). The guard is declared after the state it
// refers to, so it is built second and destroyed first. What a benchmark changes in the state,
// such as the camera, stays changed for the next one.
struct BigGrid {
    AppState state;
    ScopedAppState guard{state};
    BigGrid() {
        *state.root_mesh = bench::island_quad_grid_or_middle(1000, 1000, 100);
        state.root_mesh->link_shared_edges();
        state.view_width = 1280;
        state.view_height = 720;
        state.view_camera.eye = {500, -300, 700};
        state.view_camera.target = {500, 500, 0};
        state.view_camera.up = {0, 0, 1};
        state.root_mesh->face_rings();
        state.root_mesh->edge_vertex_pairs();
    }
};

// Built on the first call, so a run filtered down to other benchmarks does not pay for the million
// faces. The guard inside then stays alive until the program ends.
BigGrid& grid() {
    static BigGrid g;
    return g;
}

// Centred in the 1280 by 720 view: (300 + 980) / 2 = 640 and (150 + 570) / 2 = 360.
const MarqueeRect kBox{300, 150, 980, 570};

// The scan the box ran before the shared projection: every face's corners projected again
// with the float projection, the box tested in float pixels.
std::vector<std::uint32_t> rescan_faces(Mesh& mesh, const MarqueeRect& r, bool crossing,
                                        const std::vector<Vec2>* lasso) {
    // The camera and the view size come from the current state, not from the mesh, so the caller
    // has to pass a mesh that belongs to that state.
    const AppState& s = app();
    const ScreenProjection sp = make_screen_projection(s.view_camera, s.view_width, s.view_height);
    std::vector<std::uint32_t> out, ring;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
        if (!mesh.is_face_visible(f)) continue;
        mesh.face_vertices_into(f, ring);
        // Starts as an inside-out box, so the first projected corner sets all four sides. lowest()
        // is needed because min() of a float is the smallest positive value, not the most negative
        // one.
        float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
        bool any = false;
        for (std::uint32_t v : ring) {
            float x = 0, y = 0, depth = 0;
            // A corner that cannot be projected is left out, and the face is judged by the box of
            // the corners that remain.
            if (!sp.project(mesh.vertices()[v].position(), x, y, depth)) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
            any = true;
        }
        // Without this, a face with no projected corner would pass the window test: its untouched
        // x0 is the largest float, so >= r.left, its x1 the lowest, so <= r.right, and the same
        // holds for y.
        if (!any) continue;
        // A lasso, when given, replaces the rectangle. Otherwise crossing accepts an overlap,
        // touching sides included, while the window mode wants the whole box inside. With kBox, a
        // face box of x 290 to 310 and y 200 to 220 is caught by crossing (310 >= 300) but not by
        // the window (290 < 300).
        const bool caught =
            lasso ? lasso_box_test(crossing, *lasso, x0, y0, x1, y1)
                  : (crossing ? x1 >= r.left && x0 <= r.right && y1 >= r.top && y0 <= r.bottom
                              : x0 >= r.left && x1 <= r.right && y0 >= r.top && y1 <= r.bottom);
        if (caught) out.push_back(f);
    }
    return out;
}

std::vector<Vec2> star_lasso() {
    std::vector<Vec2> p;
    for (int i = 0; i < 200; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 200.0f;
        // Odd points lie at 330 and even ones at 200, which gives 100 spikes. With y scaled by 0.6
        // the star stays within x 310 to 970 and y 162 to 558, inside the view. The first point is
        // not repeated at the end.
        const float r = (i % 2 ? 330.0f : 200.0f);
        p.push_back({640.0f + r * std::cos(a), 360.0f + r * 0.6f * std::sin(a)});
    }
    return p;
}

void BM_ProjectMeshVerticesBuild(benchmark::State& st) {
    BigGrid& g = grid();
    float nudge = 0.0f;
    for (auto _ : st) {
        // The eye moves on by 0.001 in each pass, so the projection kept from the pass before no
        // longer fits the camera. Floats near 500 are about 0.00003 apart, so the step is not
        // rounded away.
        g.state.view_camera.eye.x = 500.0f + (nudge += 1e-3f);
        benchmark::DoNotOptimize(project_mesh_vertices(*g.state.root_mesh).x.data());
    }
    st.counters["vertices"] = static_cast<double>(g.state.root_mesh->vertices().size());
}
BENCHMARK(BM_ProjectMeshVerticesBuild)->Unit(benchmark::kMillisecond);

void BM_ProjectMeshVerticesHit(benchmark::State& st) {
    BigGrid& g = grid();
    // Fills the shared projection before timing. The camera then stands still, so the loop
    // measures the reuse.
    project_mesh_vertices(*g.state.root_mesh);
    for (auto _ : st) benchmark::DoNotOptimize(project_mesh_vertices(*g.state.root_mesh).x.data());
}
BENCHMARK(BM_ProjectMeshVerticesHit)->Unit(benchmark::kMicrosecond);

void BM_BoxFacesAndEdges(benchmark::State& st) {
    BigGrid& g = grid();
    Mesh& mesh = *g.state.root_mesh;
    const bool crossing = st.range(0) != 0;
    std::size_t n = 0;
    for (auto _ : st) {
        const VertexScreenProjection& p = project_mesh_vertices(mesh);
        n = marquee_select_faces(mesh, p, kBox, crossing).size();
        benchmark::DoNotOptimize(marquee_select_edges(mesh, p, kBox, crossing).size());
    }
    st.counters["faces"] = static_cast<double>(n);
}
BENCHMARK(BM_BoxFacesAndEdges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Faces alone, the same work as the old scan below, on 1 thread and on the whole pool.
void BM_BoxFaces(benchmark::State& st) {
    BigGrid& g = grid();
    Mesh& mesh = *g.state.root_mesh;
    // The argument picks the threads here, not the crossing mode as in the benchmarks around it: 1
    // gives one thread, 0 a limit of 4096. The limit object has to live until the loop is done.
    const ParallelThreadLimit limit(st.range(0) == 1 ? 1 : 4096);
    std::size_t n = 0;
    for (auto _ : st) n = marquee_select_faces(mesh, project_mesh_vertices(mesh), kBox, false).size();
    st.counters["faces"] = static_cast<double>(n);
}
BENCHMARK(BM_BoxFaces)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BoxFacesOldScan(benchmark::State& st) {
    BigGrid& g = grid();
    const bool crossing = st.range(0) != 0;
    std::size_t n = 0;
    for (auto _ : st) n = rescan_faces(*g.state.root_mesh, kBox, crossing, nullptr).size();
    st.counters["faces"] = static_cast<double>(n);
}
BENCHMARK(BM_BoxFacesOldScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LassoFaces(benchmark::State& st) {
    BigGrid& g = grid();
    const std::vector<Vec2> lasso = star_lasso();
    std::size_t n = 0;
    for (auto _ : st)
        n = lasso_select_faces(*g.state.root_mesh, project_mesh_vertices(*g.state.root_mesh), lasso, false).size();
    st.counters["faces"] = static_cast<double>(n);
}
BENCHMARK(BM_LassoFaces)->Unit(benchmark::kMillisecond);

// Long lassos (the old scan tests each side for each face): a smooth loop round the middle
// of the screen, its points closer together than the window records them.
std::vector<Vec2> smooth_lasso(int points) {
    std::vector<Vec2> p;
    for (int i = 0; i < points; ++i) {
        // Dividing by the count keeps the loop at one turn for whatever number of points. A float
        // holds whole numbers exactly up to 16,777,216, so the index of a 1,000,000-point lasso
        // loses nothing in the cast.
        const float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(points);
        // The radius swings between 220 and 300 in nine lobes, so the loop stays within x 340 to
        // 940 and y 180 to 540.
        const float r = 260.0f + 40.0f * std::sin(a * 9.0f);
        p.push_back({640.0f + r * std::cos(a), 360.0f + r * 0.6f * std::sin(a)});
    }
    return p;
}

void BM_LassoFacesLong(benchmark::State& st) {
    BigGrid& g = grid();
    const std::vector<Vec2> lasso = smooth_lasso(static_cast<int>(st.range(0)));
    std::size_t n = 0;
    for (auto _ : st)
        n = lasso_select_faces(*g.state.root_mesh, project_mesh_vertices(*g.state.root_mesh), lasso,
                               false)
                .size();
    st.counters["faces"] = static_cast<double>(n);
}
BENCHMARK(BM_LassoFacesLong)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LassoFacesOldScan(benchmark::State& st) {
    BigGrid& g = grid();
    const std::vector<Vec2> lasso = star_lasso();
    std::size_t n = 0;
    // kBox only fills the parameter: with a lasso given, the scan does not read the rectangle.
    for (auto _ : st) n = rescan_faces(*g.state.root_mesh, kBox, false, &lasso).size();
    st.counters["faces"] = static_cast<double>(n);
}
BENCHMARK(BM_LassoFacesOldScan)->Unit(benchmark::kMillisecond);

void BM_RefreshCurveSnapData(benchmark::State& st) {
    AppState state;
    ScopedAppState guard{state};
    for (int g = 0; g < 100; ++g) {
        SceneNode* node = state.document.create_group(state.document.root(), "Curves");
        node->transform = Mat4::translation({static_cast<float>(g) * 20.0f, 0, 0});
        for (int c = 0; c < 100; ++c) {
            std::vector<Vec3> arc;
            // 13 points make 12 segments over 2.4 radians, so 100 groups of 100 such curves hold
            // 120,000 segments.
            for (int i = 0; i <= 12; ++i) {
                const float a = static_cast<float>(i) * 0.2f;
                arc.push_back({std::cos(a) * 3.0f, std::sin(a) * 3.0f, static_cast<float>(c) * 0.1f});
            }
            node->mesh.add_curve(arc, false);
            // Marks the curve just added, which relies on add_curve placing it last in the list.
            node->mesh.curves().back().arc = 1;
        }
    }
    for (auto _ : st) refresh_curve_snap_data(state);
    st.counters["segments"] = static_cast<double>(state.curve_segments.size());
    st.counters["centres"] = static_cast<double>(state.inference.scene_centres.size());
}
BENCHMARK(BM_RefreshCurveSnapData)->Unit(benchmark::kMillisecond);

void BM_VisibilitySamples2400(benchmark::State& st) {
    BigGrid& g = grid();
    // A roof of one quad over part of the grid, so that runs change along the lines.
    Mesh roof;
    const std::uint32_t a = roof.add_vertex({300, 300, 20}), b = roof.add_vertex({700, 300, 20});
    const std::uint32_t c = roof.add_vertex({700, 700, 20}), d = roof.add_vertex({300, 700, 20});
    roof.add_quad(a, b, c, d);
    // The entries hold plain pointers, so the roof and the grid's mesh must outlive this list.
    const std::vector<VisibleMesh> meshes{{Mat4{}, g.state.root_mesh, nullptr, -1}, {Mat4{}, &roof, nullptr, -1}};
    const Vec3 dir = normalize(g.state.view_camera.target - g.state.view_camera.eye);
    std::vector<SectionRun> runs;
    std::uint64_t warm = 1;  // builds the spatial indexes before timing
    split_segment_by_visibility({0, 0, 5}, {1, 1, 5}, dir, meshes, nullptr, warm, runs);
    std::uint64_t samples = 0;
    for (auto _ : st) {
        std::uint64_t budget = 2400;
        runs.clear();
        // The calls draw on one budget, refilled for each pass, and the loop ends once it is
        // spent. The bound of 1000 lines ends it even if some budget is left.
        for (int i = 0; budget > 0 && i < 1000; ++i) {
            const float y = 50.0f + static_cast<float>(i) * 9.0f;
            split_segment_by_visibility({100, y, 5}, {900, y + 20, 5}, dir, meshes, nullptr, budget, runs);
        }
        samples = 2400 - budget;
    }
    st.counters["samples"] = static_cast<double>(samples);
    // The list is cleared at the start of each pass, so this is the count of the last pass, not a
    // sum.
    st.counters["runs"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_VisibilitySamples2400)->Unit(benchmark::kMillisecond);

}  // namespace
