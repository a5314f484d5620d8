// DXF import and export at scale: a million LINEs, 100k bulged LWPOLYLINEs, 10k blocks with
// 100k nested references, the polyline builder on 10k circles plus a 100k-point outline, and
// the export of a mesh of about a million edges on all threads and on one. The test command's
// single run uses a fiftieth of each count (a 100 x 100 grid for the export).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/support/once.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "exchange/cad_build.h"
#include "exchange/cad_drawing.h"
#include "exchange/dxf_reader.h"
#include "exchange/dxf_writer.h"

namespace zelkor {
namespace {

// Each drawing's counts are divided by this in the test command's single run.
const int kShrink = bench::scene_size(1, 50);

std::string number(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

// Appends one DXF group: the code on its own line, then the value on the next. Readers take the
// lines in twos, so a line break inside a value would shift every later group.
void pair(std::string& out, const char* code, const std::string& value) {
    out += code;
    out += '\n';
    out += value;
    out += '\n';
}

// Each LINE ends 1 to the right of its start and 0.25 up: i = 1500 runs from (15, 250) to (16,
// 250.25). Every seventh line goes on layer 0, the others on Walls.
std::string million_lines() {
    std::string t = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 1000000 / kShrink; ++i) {
        pair(t, "0", "LINE");
        pair(t, "8", (i % 7) ? "Walls" : "0");
        pair(t, "10", number(i * 0.01));
        pair(t, "20", number((i % 1000) * 0.5));
        pair(t, "30", "0");
        pair(t, "11", number(i * 0.01 + 1.0));
        pair(t, "21", number((i % 1000) * 0.5 + 0.25));
        pair(t, "31", "0");
    }
    return t + "0\nENDSEC\n0\nEOF\n";
}

std::string bulged_polylines() {
    std::string t = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 100000 / kShrink; ++i) {
        // Squares of side 2 stand 3 apart in rows of 300, so i = 301 has its first corner at (3,
        // 3).
        const double x = (i % 300) * 3.0, y = (i / 300) * 3.0;
        pair(t, "0", "LWPOLYLINE");
        pair(t, "70", "1");
        pair(t, "38", "0.5");
        const double corners[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        for (const auto& c : corners) {
            pair(t, "10", number(x + c[0]));
            pair(t, "20", number(y + c[1]));
            // A bulge belongs to the vertex written before it and is the tangent of a quarter of
            // the arc's angle: 0.41421356 is tan 22.5 degrees, so each side, the closing one
            // included, is a quarter circle.
            pair(t, "42", "0.41421356");
        }
    }
    return t + "0\nENDSEC\n0\nEOF\n";
}

// 10,000 blocks: 9,000 leaves of one square each and 1,000 groups that each insert 100 leaves
// (turned and moved), 100,000 nested references; model space places every group once.
std::string nested_blocks() {
    std::string t = "0\nSECTION\n2\nBLOCKS\n";
    for (int k = 0; k < 9000 / kShrink; ++k) {
        pair(t, "0", "BLOCK");
        pair(t, "2", "L" + std::to_string(k));
        pair(t, "10", "0");
        pair(t, "20", "0");
        pair(t, "0", "LWPOLYLINE");
        pair(t, "70", "1");
        // Each string is one corner, x digit then y digit: "10" gives x = 1, y = 0.
        for (const char* xy : {"00", "10", "11", "01"}) {
            pair(t, "10", std::string(1, xy[0]));
            pair(t, "20", std::string(1, xy[1]));
        }
        pair(t, "0", "ENDBLK");
    }
    for (int g = 0; g < 1000 / kShrink; ++g) {
        pair(t, "0", "BLOCK");
        pair(t, "2", "G" + std::to_string(g));
        for (int j = 0; j < 100; ++j) {
            pair(t, "0", "INSERT");
            // The remainder keeps each name among the leaves written above and lets groups share
            // them: in the full run g = 90, j = 0 gives 9000 % 9000, so L0 again.
            pair(t, "2", "L" + std::to_string((g * 100 + j) % (9000 / kShrink)));
            pair(t, "10", number((j % 10) * 1.5));
            pair(t, "20", number((j / 10) * 1.5));
            pair(t, "50", number(j * 3.0));
        }
        pair(t, "0", "ENDBLK");
    }
    pair(t, "0", "ENDSEC");
    pair(t, "0", "SECTION");
    pair(t, "2", "ENTITIES");
    for (int g = 0; g < 1000 / kShrink; ++g) {
        pair(t, "0", "INSERT");
        pair(t, "2", "G" + std::to_string(g));
        // Groups stand 20 apart, 40 to a row; a group with its turned leaves spans less than 17,
        // so neighbours do not overlap.
        pair(t, "10", number((g % 40) * 20.0));
        pair(t, "20", number((g / 40) * 20.0));
    }
    return t + "0\nENDSEC\n0\nEOF\n";
}

// Reading uses up the stream and the build fills the mesh, so both are made anew on each
// iteration, inside the timed span. The counters are set in the loop because mesh and drawing end
// with it; the last iteration's values stay.
void import_text(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        Mesh mesh;
        CadDrawing drawing;
        std::istringstream in(text);
        read_dxf_drawing(in, drawing);
        const bool ok = build_cad_drawing(drawing, mesh, nullptr);
        benchmark::DoNotOptimize(ok);
        state.counters["faces"] = double(mesh.count_alive_faces());
        state.counters["curves"] = double(mesh.count_alive_curves());
        state.counters["placed"] = double(drawing.inserts_placed);
        state.counters["refused"] = double(drawing.inserts_refused);
    }
    state.counters["MB"] = double(text.size()) / 1e6;
}

void BM_ImportMillionLines(benchmark::State& state) {
    // Built once, on the first call and ahead of the timed loop; a further call reuses it.
    static const std::string text = million_lines();
    import_text(state, text);
}
BENCHMARK(BM_ImportMillionLines)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

// The same drawing from a file through import_dxf.
void BM_ImportMillionLinesFile(benchmark::State& state) {
    const std::string path = "/tmp/zelkor_bench_lines_" + std::to_string(::getpid()) + ".dxf";
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before the first import opens it.
    std::ofstream(path, std::ios::binary) << million_lines();
    for (auto _ : state) {
        Mesh mesh;
        DxfImportReport report;
        benchmark::DoNotOptimize(import_dxf(path, mesh, nullptr, &report));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ImportMillionLinesFile)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

void BM_ImportBulgedPolylines(benchmark::State& state) {
    static const std::string text = bulged_polylines();
    import_text(state, text);
}
BENCHMARK(BM_ImportBulgedPolylines)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

void BM_ImportNestedBlocks(benchmark::State& state) {
    static const std::string text = nested_blocks();
    import_text(state, text);
}
BENCHMARK(BM_ImportNestedBlocks)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

void BM_AddCadPolylines(benchmark::State& state) {
    std::vector<CadPolyline> list;
    for (int i = 0; i < 10000 / kShrink; ++i) {
        CadPolyline p;
        p.closed = 1;
        const float cx = float(i % 100) * 3.0f, cy = float(i / 100) * 3.0f;
        for (int k = 0; k < 24; ++k) {
            // k stops at 23, so the first point is not repeated; the closed flag joins the last
            // point to it.
            const double t = 6.283185307179586 * k / 24;
            p.points.push_back({cx + float(std::cos(t)), cy + float(std::sin(t)), 0.0f});
        }
        list.push_back(std::move(p));
    }
    CadPolyline outline;
    outline.closed = 1;
    const int outline_points = 100000 / kShrink;
    for (int k = 0; k < outline_points; ++k) {
        const double t = 6.283185307179586 * k / outline_points;
        // The radius waves between 480 and 520, with 37 whole waves a turn so that the ends meet
        // smoothly. The farthest circle centre is about 420 from the origin, so all the circles
        // lie inside this outline.
        const double r = 500.0 + 20.0 * std::sin(t * 37.0);
        outline.points.push_back({float(r * std::cos(t)), float(r * std::sin(t)), 0.0f});
    }
    list.push_back(std::move(outline));
    for (auto _ : state) {
        Mesh mesh;
        benchmark::DoNotOptimize(add_cad_polylines(mesh, list));
        state.counters["faces"] = double(mesh.count_alive_faces());
    }
}
BENCHMARK(BM_AddCadPolylines)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2));

Mesh grid_mesh() {
    // 710 x 710 quads, linked: about a million edges.
    Mesh mesh;
    const int nx = kShrink == 1 ? 710 : 100, ny = nx;
    for (int y = 0; y <= ny; ++y) {
        // Vertices go in row by row, so (x, y) has index y * (nx + 1) + x, which the quads below
        // rely on.
        for (int x = 0; x <= nx; ++x) mesh.add_vertex({x * 0.25f, y * 0.5f, float((x * y) % 7)});
    }
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            const std::uint32_t i = std::uint32_t(y * (nx + 1) + x);
            // With nx = 100, the quad at x = 0, y = 1 takes the corners 101, 102, 203, 202,
            // counter-clockwise seen from +z.
            mesh.add_quad(i, i + 1, i + nx + 2, i + nx + 1);
        }
    }
    mesh.link_shared_edges();
    return mesh;
}

void BM_ExportDxf(benchmark::State& state) {
    static const Mesh mesh = grid_mesh();
    const std::string path = "/tmp/zelkor_bench_export_" + std::to_string(::getpid()) + ".dxf";
    std::unique_ptr<ParallelThreadLimit> limit;
    // The limit lasts to the end of the function, so with Arg 1 it covers every export; with Arg 0
    // the pointer stays empty and the thread count is left alone.
    if (state.range(0) == 1) limit = std::make_unique<ParallelThreadLimit>(1);
    for (auto _ : state) benchmark::DoNotOptimize(export_dxf(path, mesh));
    state.counters["edges"] = double(mesh.count_alive_edges());
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportDxf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

}  // namespace
}  // namespace zelkor
