// The load of a native model of one million faces (a 1000 x 1000 grid of quads, 61 MB of
// text) on truly fresh memory: every load runs in a child process of its own, forked
// before any thread pool starts, so no heap, block cache or mapping of an earlier load is
// there to reuse (the first open of a session). The reload variant loads the same text a
// second time in that child, after the first model is gone. Each reports the wall time of
// the load alone (the text copy and the model's destruction are not timed), MB/s of text
// on that wall time, the page faults taken during the load and the wall time of the block
// reader's steps.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "core/persist/mesh_block.h"
#include "core/persist/native_file.h"
#include "core/persist/native_format.h"
#include "bench/support/once.h"
#include "native_grid.h"
#include "scratch_folder.h"

namespace {

using namespace zelkor;

const std::uint32_t kSide = bench::scene_size(1000u, 250u);

// What a child reports of one timed load.
struct LoadFigures {
    double seconds = 0;
    double faults = 0;
    MeshBlockReadTimes steps;
    bool ok = false;
};

// Runs BODY in a child process and returns what it wrote into the figures.
template <class Body>
LoadFigures in_child(Body&& body) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(fds[0]);
        LoadFigures f;
        body(f);
        const auto* p = reinterpret_cast<const char*>(&f);
        std::size_t left = sizeof f;
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    LoadFigures f;
    auto* p = reinterpret_cast<char*>(&f);
    std::size_t got = 0;
    while (got < sizeof f) {
        const ssize_t n = ::read(fds[0], p + got, sizeof f - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != sizeof f) f.ok = false;
    return f;
}

// The model text, written once by a child (the writer uses the thread pool, which the
// parent must not start before it forks) and read back here.
const std::string& model_text() {
    static const std::string text = [] {
        const std::string path = bench::scratch_folder().string() + "/grid.zelk";
        in_child([&path](LoadFigures& f) {
            const Mesh m = bench::native_grid(kSide);
            Document document;
            MaterialLibrary materials;
            std::string t;
            write_native_sections(t, document, materials);
            append_model_mesh_block(t, m);
            f.ok = write_file_safely(path, t);
        });
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}

long minor_faults() {
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// One timed load of TEXT into fresh objects; the copy before and the destruction after
// are not timed.
void timed_load(const std::string& text, LoadFigures& f) {
    std::string copy = text;
    Document document;
    MaterialLibrary materials;
    Mesh mesh;
    f.steps = {};
    attach_mesh_block_read_times(&f.steps);
    const long faults = minor_faults();
    const auto start = std::chrono::steady_clock::now();
    f.ok = parse_native_model(std::move(copy), kNativeReadWindow, document, materials, mesh, false);
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.faults = static_cast<double>(minor_faults() - faults);
    attach_mesh_block_read_times(nullptr);
}

// Starts the pool's threads, touching next to no memory, so the load does not time them.
void start_pool() {
    std::atomic<std::uint64_t> sum{0};
    parallel_chunks(std::uint64_t{1} << 16, 64,
                    [&](std::uint64_t a, std::uint64_t b, std::uint64_t) {
                        sum.fetch_add(b - a, std::memory_order_relaxed);
                    });
}

void report(benchmark::State& state, const LoadFigures& f, std::uint64_t bytes) {
    if (!f.ok) state.SkipWithError("load failed");
    state.SetIterationTime(f.seconds);
    state.counters["MB_per_s"] = static_cast<double>(bytes) / 1e6 / f.seconds;
    state.counters["faults"] = f.faults;
    const MeshBlockReadTimes& s = f.steps;
    state.counters["vertices_ms"] = 1e3 * s.vertices;
    state.counters["face_lines_ms"] = 1e3 * s.face_lines;
    state.counters["build_ms"] = 1e3 * s.build;
    state.counters["link_ms"] = 1e3 * s.link;
    // The header, the document sections, the text screen and the attribute sections.
    state.counters["other_ms"] = 1e3 * (f.seconds - s.vertices - s.face_lines - s.build - s.link);
}

void BM_FirstLoadFreshProcess(benchmark::State& state) {
    const std::string& text = model_text();
    for (auto _ : state) {
        const LoadFigures f = in_child([&text](LoadFigures& out) {
            start_pool();
            timed_load(text, out);
        });
        report(state, f, text.size());
    }
}
BENCHMARK(BM_FirstLoadFreshProcess)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(zelkor::bench::repeats(5));

void BM_ReloadSameProcess(benchmark::State& state) {
    const std::string& text = model_text();
    for (auto _ : state) {
        const LoadFigures f = in_child([&text](LoadFigures& out) {
            start_pool();
            timed_load(text, out);
            timed_load(text, out);
        });
        report(state, f, text.size());
    }
}
BENCHMARK(BM_ReloadSameProcess)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(zelkor::bench::repeats(5));

}  // namespace
