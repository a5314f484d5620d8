// One tools/call of zelkor_run ["stats"] on the built-in model through a
// running `zelkor_cli mcp` server, against a direct run of `zelkor_cli stats`
// (spawn, drain both streams, wait). The difference is what the server adds
// to a command: parsing, the child start through the process service, the
// reply text. Both time whole processes, so wall-clock time is reported.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/once.h"
#include "cli/mcp/mcp_tools.h"
#include "platform/process.h"
#include "scratch_folder.h"

namespace {

using namespace zelkor;

const std::string& scratch() {
    static const std::string dir = bench::scratch_folder().string();
    return dir;
}

// One running server with its input and output on pipes.
class Server {
  public:
    Server() {
        platform::SpawnOptions o;
        o.program = ZELKOR_CLI_PATH;
        o.argv = {ZELKOR_CLI_PATH, "mcp"};
        o.working_dir = scratch();
        o.in = platform::ChildStream::kPipe;
        o.err = platform::ChildStream::kNull;
        platform::SpawnResult s = platform::process_service().spawn(o);
        if (!s.child) throw std::runtime_error("server did not start");
        child_ = std::move(s.child);
        in_ = child_->take_stdin();
        out_ = child_->take_stdout();
    }
    ~Server() {
        in_->close();
        child_->wait();
    }

    // Sends the stats call and reads its reply; false when it did not succeed.
    bool call_stats() {
        static const std::string request =
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":"
            "\"zelkor_run\",\"arguments\":{\"args\":[\"stats\"]}}}\n";
        if (!in_->write_all(request)) return false;
        reply_.clear();
        char chunk[65536];
        while (reply_.empty() || reply_.back() != '\n') {
            const std::ptrdiff_t n = out_->read(chunk, sizeof chunk);
            if (n <= 0) return false;
            reply_.append(chunk, static_cast<std::size_t>(n));
        }
        return reply_.find("exit code: 0") != std::string::npos;
    }

  private:
    std::unique_ptr<platform::ChildProcess> child_;
    std::unique_ptr<platform::PipeWriter> in_;
    std::unique_ptr<platform::PipeReader> out_;
    std::string reply_;
};

bool direct_stats() {
    const CliRunResult r =
        run_child(platform::process_service(), ZELKOR_CLI_PATH, {"stats"}, scratch(), 60000);
    return r.exit_code == 0 && !r.out.empty();
}

void BM_DirectStats(benchmark::State& state) {
    for (auto _ : state) {
        if (!direct_stats()) state.SkipWithError("stats failed");
    }
}

void BM_McpRoundTrip(benchmark::State& state) {
    Server server;
    for (auto _ : state) {
        if (!server.call_stats()) state.SkipWithError("stats through the server failed");
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Both paths in turn within each iteration, so the load of a shared machine
// weighs on them alike; the counters give the median of each path and of the
// per-pair difference, in milliseconds.
void BM_PairedDirectAndServer(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Server server;
    std::vector<double> direct;
    std::vector<double> through;
    std::vector<double> added;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        if (!direct_stats()) state.SkipWithError("stats failed");
        const Clock::time_point t1 = Clock::now();
        if (!server.call_stats()) state.SkipWithError("stats through the server failed");
        const Clock::time_point t2 = Clock::now();
        direct.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        through.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        added.push_back(through.back() - direct.back());
    }
    state.counters["direct_ms"] = median(direct);
    state.counters["server_ms"] = median(through);
    state.counters["added_ms"] = median(added);
}

BENCHMARK(BM_DirectStats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(zelkor::bench::rounds(20))
    ->Repetitions(zelkor::bench::repeats(7));
BENCHMARK(BM_McpRoundTrip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(zelkor::bench::rounds(20))
    ->Repetitions(zelkor::bench::repeats(7));

BENCHMARK(BM_PairedDirectAndServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(zelkor::bench::rounds(60));

}  // namespace
