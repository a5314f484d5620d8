// SHA-256 of a 200 MiB installer: the update service's sha256_file (64 KiB
// blocks through OpenSSL) beside the sha256sum program on the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "bench/support/once.h"
#include "core/update/update_manifest.h"
#include "scratch_folder.h"

namespace {

// (2 MiB in the single checking run.)
const std::size_t kSize = zelkor::bench::scene_size(std::size_t(200) << 20, std::size_t(2) << 20);

// Both benchmarks share one file: the static is filled on the first call, and later calls just
// return the path, so the cost of writing falls outside the timed loops.
const std::string& installer() {
    static const std::string path = [] {
        const std::string p = (zelkor::bench::scratch_folder() / "zelkor-9.9.9-setup.run").string();
        std::ofstream out(p, std::ios::binary);
        // A fixed seed gives the same bytes in every run.
        std::mt19937_64 rng(42);
        std::string block(1 << 20, '\0');
        // Whole blocks are written, so kSize has to be a multiple of 1 MiB (200 blocks for 200
        // MiB) for the file to match the byte count reported below.
        for (std::size_t done = 0; done < kSize; done += block.size()) {
            for (std::size_t i = 0; i < block.size(); i += 8) {
                const std::uint64_t v = rng();
                std::memcpy(block.data() + i, &v, 8);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        // The stream is closed and flushed as the lambda ends, before a caller can open the path.
        return p;
    }();
    return path;
}

void BM_Sha256File(benchmark::State& state) {
    const std::string& path = installer();
    std::string hex;
    for (auto _ : state) {
        if (!zelkor::sha256_file(path, hex)) state.SkipWithError("sha256_file failed");
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Sha256File)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sumProgram(benchmark::State& state) {
    const std::string command = "sha256sum '" + installer() + "'";
    for (auto _ : state) {
        // The timing includes starting a shell and the program. Its line is printed once the whole
        // file is hashed, so waiting for that line covers all the work.
        FILE* p = ::popen(command.c_str(), "r");
        char line[256] = {};
        if (p == nullptr || std::fgets(line, sizeof line, p) == nullptr) state.SkipWithError("sha256sum failed");
        if (p != nullptr) ::pclose(p);
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
// The hashing runs in a child process, so this process's CPU time would miss it; wall time counts
// it.
BENCHMARK(BM_Sha256sumProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
