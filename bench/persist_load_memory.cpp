// Peak memory of a native model load per byte of the file, on a model of
// quads and on hostile files: one face line of a million corners, blank vertex
// lines, deeply nested groups, a header followed by NUL bytes. Each load runs
// in a child process of its own (fork before any thread pool starts), whose
// peak resident size less that of an idle child is the figure; the time is
// the child's whole run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/support/once.h"
#include "core/persist/native_file.h"
#include "scratch_folder.h"

namespace {

using namespace zelkor;

const std::string& scratch() {
    static const std::string dir = bench::scratch_folder().string();
    return dir;
}

// Writes TEXT (and then ZEROS NUL bytes) to a scratch file; its path.
std::string put(const std::string& name, const std::string& text, std::uint64_t zeros = 0) {
    const std::string path = scratch() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (zeros != 0) std::filesystem::resize_file(path, text.size() + zeros);
    return path;
}

// Text made with plain loops: the parent must not start the thread pool
// before it forks.
std::string grid_model(std::uint32_t side) {
    std::string t = "ZELKOR 0.1\nMESH\nVERTICES " + std::to_string((side + 1) * (side + 1)) + "\n";
    for (std::uint32_t y = 0; y <= side; ++y) {
        for (std::uint32_t x = 0; x <= side; ++x) {
            t += "1 " + std::to_string(x) + ".25 " + std::to_string(y) + ".5 0.125\n";
        }
    }
    t += "FACES " + std::to_string(side * side) + "\n";
    const std::uint32_t row = side + 1;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t a = y * row + x;
            t += "4 0 0 1 " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                 std::to_string(a + row + 1) + " " + std::to_string(a + row) + "\n";
        }
    }
    return t + "ENDMESH\nENDZELKOR\n";
}

std::string long_face_line(std::uint32_t corners) {
    std::string t = "ZELKOR 0.1\nMESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 1 0\nFACES 1\n" +
                    std::to_string(corners) + " 0";
    for (std::uint32_t i = 0; i < corners; ++i) t += i % 3 == 0 ? " 0" : i % 3 == 1 ? " 1" : " 2";
    return t + "\nENDMESH\nENDZELKOR\n";
}

std::string blank_vertex_lines(std::uint64_t lines) {
    return "ZELKOR 0.1\nMESH\nVERTICES " + std::to_string(lines) + "\n" + std::string(lines, '\n') +
           "FACES 0\nENDMESH\nENDZELKOR\n";
}

std::string nested_groups(std::uint32_t depth) {
    std::string t = "ZELKOR 0.1\nGROUPS 1\n";
    for (std::uint32_t i = 0; i < depth; ++i) t += "GROUP\tg\t0 0 0\n";
    for (std::uint32_t i = 0; i < depth; ++i) t += "ENDGROUP\n";
    return t + "ENDZELKOR\n";
}

// Peak resident kilobytes of a child that loads PATH (or does nothing when
// PATH is empty).
long child_peak_kb(const std::string& path) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (!path.empty()) {
            Document d;
            MaterialLibrary m;
            Mesh mesh;
            read_native_model_file(path, d, m, mesh, nullptr, false);
        }
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4");
    return usage.ru_maxrss;
}

void measure(benchmark::State& state, const std::string& path) {
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    long idle = 0, peak = 0;
    for (auto _ : state) {
        idle = child_peak_kb("");
        peak = child_peak_kb(path);
    }
    const double grown = 1024.0 * static_cast<double>(std::max(0L, peak - idle));
    state.counters["input_MB"] = bytes / 1e6;
    state.counters["peak_MB"] = grown / 1e6;
    state.counters["peak_per_input_byte"] = grown / bytes;
}

void BM_PeakQuadModel(benchmark::State& state) {
    static const std::string path = put("grid.zelk", grid_model(bench::scene_size(500u, 50u)));
    measure(state, path);
}
BENCHMARK(BM_PeakQuadModel)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakOneFaceLine(benchmark::State& state) {
    static const std::string path = put("face.zelk", long_face_line(bench::scene_size(1000000u, 10000u)));
    measure(state, path);
}
BENCHMARK(BM_PeakOneFaceLine)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakBlankVertexLines(benchmark::State& state) {
    static const std::string path = put("blank.zelk", blank_vertex_lines(bench::scene_size(8000000u, 80000u)));
    measure(state, path);
}
BENCHMARK(BM_PeakBlankVertexLines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakNestedGroups(benchmark::State& state) {
    static const std::string path = put("groups.zelk", nested_groups(bench::scene_size(100000u, 1000u)));
    measure(state, path);
}
BENCHMARK(BM_PeakNestedGroups)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakNulBytes(benchmark::State& state) {
    static const std::string path = put("nul.zelk", "ZELKOR 0.1\n", std::uint64_t{1} << 30);
    measure(state, path);
}
BENCHMARK(BM_PeakNulBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
