// Hostile files through the real console program, one process per iteration: 32,000 copies of
// one triangle (a 256 KB OBJ), the 200,000-corner polygon (one OBJ face, about 7 MB), and the
// few-hundred-byte files whose placements or node paths would multiply without bound (a DXF
// 3000 x 3000 INSERT array, a glTF graph of 3000 nodes each naming the next twice). Figures
// are wall time of the process (manual time), its CPU time and its peak resident memory, and
// that memory beyond an import of one triangle (the program's own), in all and per byte of
// input. A 1000 x 1000 and a 1999 x 1999 array (154 bytes) are within the placement budget and
// build their instances up to the instance budget (500,000): the peak stays under a gigabyte.
// Block copies of millions of triangles have their preview counted, and skipped, before a copy
// is drawn.
// The machine is shared with other builds: compare ratios from one sitting.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "tests/support/block_copies_dxf.h"

extern char** environ;

namespace zelkor {
namespace {

namespace fs = std::filesystem;

struct ProcessRun {
    int code = -1;
    double seconds = 0.0;      // wall
    double cpu_seconds = 0.0;  // user + system
    double peak_kb = 0.0;      // resident
};

// Runs zelkor_cli ARGS in the scratch folder with its output thrown away.
ProcessRun run_cli(const std::vector<std::string>& args) {
    std::vector<std::string> all = {ZELKOR_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string dir = bench::scratch_folder().string();
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    ProcessRun r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) std::abort();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.cpu_seconds = double(usage.ru_utime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec) +
                    double(usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_stime.tv_usec);
    r.peak_kb = double(usage.ru_maxrss);
    return r;
}

std::uintmax_t write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(bench::scratch_folder() / name, std::ios::binary) << bytes;
    return bytes.size();
}

std::string copies_obj(int copies) {
    std::string s = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < copies; ++i) s += "f 1 2 3\n";
    return s;
}

std::string ring_obj(int corners) {
    std::string s;
    char line[96];
    for (int i = 0; i < corners; ++i) {
        const double a = 6.283185307179586 * i / corners;
        std::snprintf(line, sizeof line, "v %.9f %.9f 0\n", 10.0 * std::cos(a), 10.0 * std::sin(a));
        s += line;
    }
    s += "f";
    for (int i = 1; i <= corners; ++i) s += " " + std::to_string(i);
    return s + "\n";
}

// A SIDE x SIDE INSERT array of a block holding one line.
std::string array_dxf(int side) {
    const std::string n = std::to_string(side);
    return "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n30\n0\n"
           "0\nLINE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\nENDBLK\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB\n10\n0\n20\n0\n30\n0\n70\n" +
           n + "\n71\n" + n + "\n44\n1\n45\n1\n0\nENDSEC\n0\nEOF\n";
}

// A block holding a SIDE x SIDE array of an octagon, placed once in model space: the nested
// copies are charged to the point budget, 8 points each.
std::string nested_array_dxf(int side) {
    const std::string n = std::to_string(side);
    std::string octagon = "0\nLWPOLYLINE\n90\n8\n70\n1\n";
    for (int k = 0; k < 8; ++k) {
        octagon += "10\n" + std::to_string(std::cos(k * 0.785398) * 0.4) + "\n20\n" +
                   std::to_string(std::sin(k * 0.785398) * 0.4) + "\n";
    }
    return "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nO\n10\n0\n20\n0\n30\n0\n" + octagon +
           "0\nENDBLK\n0\nBLOCK\n2\nG\n10\n0\n20\n0\n30\n0\n0\nINSERT\n2\nO\n10\n0\n20\n0\n"
           "30\n0\n70\n" + n + "\n71\n" + n + "\n44\n1\n45\n1\n0\nENDBLK\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nG\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
}

std::string doubling_gltf(int nodes) {
    std::string list = "[";
    for (int i = 0; i < nodes; ++i) {
        list += i > 0 ? "," : "";
        list += i + 1 < nodes ? "{\"mesh\":0,\"children\":[" + std::to_string(i + 1) + "," +
                                    std::to_string(i + 1) + "]}"
                              : "{\"mesh\":0}";
    }
    // One triangle, (0,0,0) (1,0,0) (0,1,0), as a base64 data URI.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":)" + list +
           R"(],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
           R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
           R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)"
           R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}]})";
}

// The peak of importing one triangle: what the program needs whatever the file.
double baseline_kb() {
    static const double kb = [] {
        write_file("one.obj", copies_obj(1));
        return run_cli({"import-obj", "--in", "one.obj", "--out", "one"}).peak_kb;
    }();
    return kb;
}

void run_import(benchmark::State& state, const std::string& command, const std::string& file,
                std::uintmax_t bytes, int expected_code) {
    const double base = baseline_kb();
    ProcessRun last;
    for (auto _ : state) {
        last = run_cli({command, "--in", file, "--out", "out_" + file});
        if (last.code != expected_code) {
            state.SkipWithError("unexpected exit code");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["cpu_s"] = last.cpu_seconds;
    state.counters["peak_MB"] = last.peak_kb / 1024.0;
    state.counters["input_KB"] = double(bytes) / 1024.0;
    state.counters["extra_MB"] = (last.peak_kb - base) / 1024.0;
    // Page-sized noise dominates this for files of a few hundred bytes.
    state.counters["B_per_input_B"] = (last.peak_kb - base) * 1024.0 / double(bytes);
}

void BM_ImportTriangleCopies(benchmark::State& state) {
    const int copies = int(state.range(0));
    const std::string file = "copies" + std::to_string(copies) + ".obj";
    run_import(state, "import-obj", file, write_file(file, copies_obj(copies)), 0);
}
BENCHMARK(BM_ImportTriangleCopies)->Arg(8000)->Arg(32000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportBigPolygon(benchmark::State& state) {
    const int corners = int(state.range(0));
    const std::string file = "ring" + std::to_string(corners) + ".obj";
    run_import(state, "import-obj", file, write_file(file, ring_obj(corners)), 0);
}
BENCHMARK(BM_ImportBigPolygon)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ImportDxfInsertArray(benchmark::State& state) {
    const int side = int(state.range(0));
    const std::string file = "array" + std::to_string(side) + ".dxf";
    // Up to 500,000 component instances the block is placed; past it (and past 4,000,000
    // placements) the file is refused before anything is built.
    const int code = std::int64_t(side) * side > 500000 ? 1 : 0;
    run_import(state, "import-dxf", file, write_file(file, array_dxf(side)), code);
}
BENCHMARK(BM_ImportDxfInsertArray)
    ->Arg(100)
    ->Arg(700)
    ->Arg(1000)
    ->Arg(1999)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ImportDxfNestedArray(benchmark::State& state) {
    const int side = int(state.range(0));
    const std::string file = "nested" + std::to_string(side) + ".dxf";
    // Within the point budget (16,777,216; the nested copies and the block's copy in the
    // model, 16 points an octagon) the drawing is placed; past it, refused before a copy.
    const int code = 16 * std::int64_t(side) * side > 16777216 ? 1 : 0;
    run_import(state, "import-dxf", file, write_file(file, nested_array_dxf(side)), code);
}
BENCHMARK(BM_ImportDxfNestedArray)
    ->Arg(300)
    ->Arg(1500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Block copies whose preview is counted before a copy is drawn: 0, 3,000 copies of a block of
// 50 x 50 closed squares (15,000,000 triangles, picture skipped); 1, 1,700 copies of a closed
// 10,000-point ring (16,996,600 triangles, skipped); 2, 380 copies of the squares (1,900,000
// triangles, 1,895,000 beyond the block's own, within the limit: the picture is drawn).
void BM_ImportDxfBlockCopies(benchmark::State& state) {
    const int kind = int(state.range(0));
    const std::string body =
        kind == 1 ? test::ring_entity(10000) : test::square_grid_entities(50, 50);
    const int copies = kind == 0 ? 3000 : kind == 1 ? 1700 : 380;
    const std::string file = "copies_kind" + std::to_string(kind) + ".dxf";
    run_import(state, "import-dxf", file,
               write_file(file, test::block_copies_dxf(body, copies, kind == 1 ? 25.0 : 60.0)), 0);
}
BENCHMARK(BM_ImportDxfBlockCopies)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ImportGltfDoublingGraph(benchmark::State& state) {
    const std::string file = "doubling.gltf";
    run_import(state, "import-gltf", file, write_file(file, doubling_gltf(int(state.range(0)))), 1);
}
BENCHMARK(BM_ImportGltfDoublingGraph)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
