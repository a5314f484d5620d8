// A 200 MiB installer downloaded over loopback HTTPS from the test server into
// the safe writer, then verified (size and SHA-256 through the descriptor):
// throughput and the growth of this process's peak resident memory (the
// transfer keeps one 64 KiB buffer plus the writer's buffer).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "app/update/update.h"
#include "app/update/update_download.h"
#include "bench/support/once.h"
#include "core/update/update_manifest.h"
#include "platform/http.h"
#include "scratch_folder.h"
#include "tests/support/https_server.h"

namespace {

// (2 MiB in the single checking run.)
const std::size_t kSize = zelkor::bench::scene_size(std::size_t(200) << 20, std::size_t(2) << 20);

// Peak resident set in KiB since the last reset.
long peak_kib() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_InstallerDownload200MiB(benchmark::State& state) {
    const std::filesystem::path www = zelkor::bench::scratch_folder() / "www";
    std::filesystem::create_directories(www);
    std::string body(kSize, '\0');
    std::mt19937_64 rng(7);
    for (std::size_t i = 0; i < body.size(); i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(body.data() + i, &v, 8);
    }
    std::ofstream(www / "zelkor-9.9.9-setup.run", std::ios::binary) << body;
    zelkor::update::Manifest m;
    m.version = "9.9.9";
    m.size = body.size();
    std::array<std::uint8_t, 32> d{};
    zelkor::sha256(body, d);
    m.sha256 = zelkor::hex_encode(d.data(), d.size());
    body.clear();
    body.shrink_to_fit();
    ::setenv("XDG_STATE_HOME", (zelkor::bench::scratch_folder() / "state").c_str(), 1);
    zelkor::test::HttpsTestServer server(www);
    zelkor::platform::set_http_ca_file_for_tests(zelkor::test::test_certificates().ca_file());
    m.url = server.url("/zelkor-9.9.9-setup.run");
    long growth = 0;
    for (auto _ : state) {
        reset_peak();
        const long before = peak_kib();
        std::unique_ptr<zelkor::DownloadResult> got;
        zelkor::update_download_thread(
            [&](std::unique_ptr<zelkor::DownloadResult> r) {
                got = std::move(r);
                return true;
            },
            {}, m, false);
        if (!got || !got->ok) state.SkipWithError(got ? got->error.c_str() : "no result");
        growth = std::max(growth, peak_kib() - before);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
    state.counters["peak_growth_KiB"] = static_cast<double>(growth);
}
BENCHMARK(BM_InstallerDownload200MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(zelkor::bench::rounds(3));

}  // namespace
