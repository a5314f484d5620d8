// The console support library's bulk paths, each beside a baseline that touches the same data
// once (figures are CPU time on a machine shared with other builds):
// - the four elevations of a 1,000,000-face wall (1000 x 1000 quads facing the front viewer)
//   against one pass that fetches every ring, and one that also writes a line per ring edge;
// - the welded statistics of the same mesh against the same ring pass;
// - the plan DXF of 1,000,000 lines against a plain safe write of the file's own bytes;
// - a contact sheet of 64 frames of 640 x 360 against copying the frames' bytes once;
// - the 1280 x 720 preview of a 100,000-face model at factor 2 against a plain render of the
//   2560 x 1440 frame it filters down.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "cli/commands/image_writers.h"
#include "cli/commands/ortho_set.h"
#include "cli/commands/plan_dxf.h"
#include "cli/commands/weld_stats.h"
#include "platform/files.h"
#include "render/cpu/raycast.h"
#include "tools/plan.h"

namespace zelkor {
namespace {

// The shared quad grid stood up into the plane y = 0, where its quads face -y.
Mesh wall_grid(std::uint32_t cols, std::uint32_t rows) {
    Mesh m = bench::island_quad_grid(cols, rows);
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v) {
        Vertex& p = m.vertices().write(v);
        p.z = p.y;
        p.y = 0.0f;
    }
    return m;
}

const Mesh& million_faces() {
    // (A hundredth of it in the single checking run, as the lines, boxes and pictures below.)
    static const Mesh mesh = wall_grid(bench::scene_size(1000u, 100u), bench::scene_size(1000u, 100u));
    return mesh;
}

void BM_OrthoSetMillionFaces(benchmark::State& state) {
    const Mesh& mesh = million_faces();
    OrthoSetOptions options;
    options.include_plan = false;
    for (auto _ : state) {
        const OrthoSet set = build_ortho_set(mesh, options);
        benchmark::DoNotOptimize(set.sheets[0].lines.size());
    }
}
BENCHMARK(BM_OrthoSetMillionFaces)->Unit(benchmark::kMillisecond);

// One pass over the rings: what any drawing of the faces must read.
void BM_RingPassMillionFaces(benchmark::State& state) {
    const Mesh& mesh = million_faces();
    std::vector<std::uint32_t> ring;
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            mesh.face_vertices_into(f, ring);
            for (const std::uint32_t v : ring) sum += mesh.vertices()[v].x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RingPassMillionFaces)->Unit(benchmark::kMillisecond);

// The same pass writing one projected line per ring edge into a fresh list: the least any
// drawing of these faces costs, page faults of its output included.
void BM_RingPassWritingLines(benchmark::State& state) {
    const Mesh& mesh = million_faces();
    std::vector<std::uint32_t> ring;
    for (auto _ : state) {
        std::vector<OrthoLine> lines;
        lines.reserve(mesh.half_edges().size());
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            mesh.face_vertices_into(f, ring);
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const Vertex& a = mesh.vertices()[ring[i]];
                const Vertex& b = mesh.vertices()[ring[(i + 1) % ring.size()]];
                lines.push_back({a.x, a.z, b.x, b.z, a.y, b.y, f});
            }
        }
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_RingPassWritingLines)->Unit(benchmark::kMillisecond);

void BM_WeldStatsMillionFaces(benchmark::State& state) {
    const Mesh& mesh = million_faces();
    for (auto _ : state) benchmark::DoNotOptimize(mesh_weld_stats(mesh).edges);
}
BENCHMARK(BM_WeldStatsMillionFaces)->Unit(benchmark::kMillisecond);

std::vector<PlanLine> million_lines() {
    std::vector<PlanLine> lines(bench::scene_size(1000000, 10000));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PlanLine& l = lines[i];
        l.x0 = 512000.0f + float(i % 1000) * 0.37f;
        l.y0 = 1234.5678f + float(i / 1000) * 0.41f;
        l.x1 = l.x0 + 0.25f;
        l.y1 = l.y0 + 0.125f;
        l.kind = static_cast<std::uint8_t>(i % 3);
    }
    return lines;
}

void BM_PlanDxfMillionLines(benchmark::State& state) {
    const std::vector<PlanLine> lines = million_lines();
    const std::string path = (bench::scratch_folder() / "plan.dxf").string();
    for (auto _ : state) benchmark::DoNotOptimize(io::export_plan_dxf(path, lines, {}));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_PlanDxfMillionLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteOfTheDxfBytes(benchmark::State& state) {
    const std::vector<PlanLine> lines = million_lines();
    const std::filesystem::path source = bench::scratch_folder() / "source.dxf";
    io::export_plan_dxf(source.string(), lines, {});
    std::string bytes;
    platform::read_file(source, bytes, std::size_t(1) << 30);
    const std::filesystem::path path = bench::scratch_folder() / "plain.dxf";
    for (auto _ : state) benchmark::DoNotOptimize(platform::write_file_atomic(path, bytes).ok);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainWriteOfTheDxfBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<Image> frames64() {
    std::vector<Image> frames(64);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].reset(640, 360);
        std::fill(frames[i].pixels.begin(), frames[i].pixels.end(), std::uint8_t(i));
    }
    return frames;
}

void BM_ContactSheet64Frames(benchmark::State& state) {
    const std::vector<Image> frames = frames64();
    for (auto _ : state) benchmark::DoNotOptimize(compose_contact_sheet(frames, 0).pixels.data());
}
BENCHMARK(BM_ContactSheet64Frames)->Unit(benchmark::kMillisecond);

void BM_CopyOf64Frames(benchmark::State& state) {
    const std::vector<Image> frames = frames64();
    for (auto _ : state) {
        std::vector<std::uint8_t> all(frames.size() * frames[0].pixels.size());
        std::size_t at = 0;
        for (const Image& f : frames) {
            std::copy(f.pixels.begin(), f.pixels.end(), all.begin() + at);
            at += f.pixels.size();
        }
        benchmark::DoNotOptimize(all.data());
    }
}
BENCHMARK(BM_CopyOf64Frames)->Unit(benchmark::kMillisecond);

// A 100 x 100 grid of boxes of ten faces' worth each: 100,000 faces in all.
const Document& hundred_thousand_faces() {
    static const Document doc = [] {
        Document d;
        Mesh& m = d.model_mesh();
        const int cells = bench::scene_size(100, 10);
        for (int i = 0; i < cells; ++i) {
            for (int j = 0; j < cells; ++j) {
                // Ten quads per cell: a strip standing on the cell's front edge.
                for (int k = 0; k < 10; ++k) {
                    const float x = float(i) * 0.3f + float(k) * 0.025f;
                    const float y = float(j) * 0.3f;
                    m.add_quad(m.add_vertex({x, y, 0}), m.add_vertex({x + 0.025f, y, 0}),
                               m.add_vertex({x + 0.025f, y, 0.2f + 0.01f * float(k)}),
                               m.add_vertex({x, y, 0.2f + 0.01f * float(k)}));
                }
            }
        }
        return d;
    }();
    return doc;
}

RaycastSettings preview_settings() {
    RaycastSettings s;
    s.camera.eye = {-10, -12, 14};
    s.camera.target = {15, 15, 0};
    s.beauty = true;
    return s;
}

void BM_RenderPreview100kFacesSsaa2(benchmark::State& state) {
    const Document& doc = hundred_thousand_faces();
    const RaycastSettings settings = preview_settings();
    Image out;
    for (auto _ : state) {
        raycast_image_supersampled(settings, out, doc, nullptr, bench::scene_size(1280, 128),
                                   bench::scene_size(720, 72), 2);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_RenderPreview100kFacesSsaa2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRender100kFaces2560x1440(benchmark::State& state) {
    const Document& doc = hundred_thousand_faces();
    const RaycastSettings settings = preview_settings();
    Image out;
    for (auto _ : state) {
        raycast_image(settings, out, doc, nullptr, bench::scene_size(2560, 256), bench::scene_size(1440, 144),
                      2.0f);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_PlainRender100kFaces2560x1440)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor
