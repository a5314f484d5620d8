// COLLADA import: a 708 x 708 quad grid of 1,002,528 triangles over 502,681 shared positions
// (about 25 MB, one "triangles" primitive), and one 10,000-triangle geometry placed by 100,000
// nodes. The geometry builder's stage times are reported as counters (seconds per import).
// The peer rows time assimp's own reader on the same grid file, raw and post-processed, as a
// process (wall time). Files live in a fresh scratch folder.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <string>

#include "bench/scratch_folder.h"
#include "bench/support/once.h"
#include "exchange/dae_import.h"

namespace zelkor {
namespace {

void append_number(std::string& s, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
    s.push_back(' ');
}

// A "geometry" element "g" of COLS x ROWS quads split in triangles (one "triangles" primitive),
// STEP apart, with a small height pattern.
std::string grid_geometry(int cols, int rows, double step) {
    const int positions = (cols + 1) * (rows + 1);
    std::string s = "<geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"" +
                    std::to_string(3 * positions) + "\">";
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= cols; ++c) {
            append_number(s, c * step);
            append_number(s, r * step);
            append_number(s, ((r * 7 + c * 3) % 11) * 0.01);
        }
    }
    s += "</float_array><technique_common><accessor source=\"#pa\" count=\"" +
         std::to_string(positions) +
         "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" "
         "type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor>"
         "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" "
         "source=\"#p\"/></vertices><triangles count=\"" +
         std::to_string(2 * cols * rows) +
         "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
            s += std::to_string(a) + ' ' + std::to_string(b) + ' ' + std::to_string(e) + ' ' +
                 std::to_string(a) + ' ' + std::to_string(e) + ' ' + std::to_string(d) + ' ';
        }
    }
    return s + "</p></triangles></mesh></geometry>";
}

// Writes a Z-up file of the grid geometry placed by NODES (the visual scene's children) once.
std::string dae_file(const std::string& name, const std::string& geometry,
                     const std::string& nodes) {
    const std::string path = (bench::scratch_folder() / name).string();
    if (std::filesystem::exists(path)) return path;
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><asset><unit meter=\"1\"/>"
           "<up_axis>Z_UP</up_axis></asset><library_geometries>"
        << geometry << "</library_geometries><library_visual_scenes><visual_scene id=\"vs\">"
        << nodes
        << "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/>"
           "</scene></COLLADA>\n";
    return path;
}

std::string grid_file() {
    // (A tenth of the side in the single checking run, and a hundredth of the nodes below.)
    const int side = bench::scene_size(708, 71);
    return dae_file("grid.dae", grid_geometry(side, side, 0.25),
                    "<node id=\"n\" name=\"grid\"><instance_geometry url=\"#g\"/></node>");
}

std::string instanced_file() {
    std::string nodes;
    for (int i = 0, n = bench::scene_size(100000, 1000); i < n; ++i) {
        nodes += "<node id=\"n" + std::to_string(i) + "\"><translate>" + std::to_string(i % 316) +
                 " " + std::to_string(i / 316) +
                 " 0</translate><instance_geometry url=\"#g\"/></node>";
    }
    return dae_file("instanced.dae", grid_geometry(50, 100, 0.01), nodes);  // 10,000 triangles
}

// Imports PATH on each iteration and reports the last report's COUNTER and the stage times.
void time_import(benchmark::State& state, const std::string& path, const char* counter,
                 std::uint64_t DaeImportReport::*field) {
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::uint64_t value = 0;
    for (auto _ : state) {
        Document doc;
        MaterialLibrary lib;
        DaeImportReport report;
        benchmark::DoNotOptimize(import_dae(path, doc, lib, &report));
        value = report.*field;
    }
    state.counters[counter] = static_cast<double>(value);
    const DaeProfileTimes& t = dae_profile_times();
    state.counters["s_leaf_build"] = t.leaf_build;
    state.counters["s_parse"] = t.parse;
    state.counters["s_clean"] = t.clean;
    state.counters["s_faces"] = t.faces;
    state.counters["s_link"] = t.link;
    state.counters["s_flags"] = t.flags;
}

void BM_ImportDaeGrid(benchmark::State& state) {
    time_import(state, grid_file(), "faces", &DaeImportReport::faces_stored);
}
BENCHMARK(BM_ImportDaeGrid)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3))->UseRealTime();

void BM_ImportDaeInstanced(benchmark::State& state) {
    time_import(state, instanced_file(), "instances", &DaeImportReport::instances);
}
BENCHMARK(BM_ImportDaeInstanced)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3))->UseRealTime();

// assimp's reader on the same grid: Arg 0 post-processed ("assimp info FILE"), 1 raw ("-r").
void BM_AssimpInfoGrid(benchmark::State& state) {
    const std::string path = grid_file();
    const bool raw = state.range(0) == 1;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            if (raw) {
                execlp("assimp", "assimp", "info", path.c_str(), "-r", static_cast<char*>(nullptr));
            } else {
                execlp("assimp", "assimp", "info", path.c_str(), static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("assimp info failed (scripts/test.sh installs assimp-utils)");
            break;
        }
    }
}
BENCHMARK(BM_AssimpInfoGrid)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zelkor::bench::rounds(3))
    ->UseRealTime();

}  // namespace
}  // namespace zelkor
