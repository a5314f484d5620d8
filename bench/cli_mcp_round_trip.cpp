// One tools/call of zelkor_run ["stats"] on the built-in model through a
// running `zelkor_cli mcp` server, against a direct run of `zelkor_cli stats`
// (spawn, drain both streams, wait). The difference is what the server adds
// to a command: parsing, the child start through the process service, the
// reply text. Both time whole processes, so wall-clock time is reported.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "cli/mcp/mcp_tools.h"
#include "platform/process.h"

namespace {

using namespace zelkor;

// A scratch folder for the runs, removed when the program ends.
struct Scratch {
    std::string dir;
    Scratch() {
        char tmpl[] = "/tmp/zelkor-bench-mcp-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
        dir = tmpl;
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

const std::string& scratch() {
    static const Scratch folder;
    return folder.dir;
}

void BM_DirectStats(benchmark::State& state) {
    for (auto _ : state) {
        const CliRunResult r =
            run_child(platform::process_service(), ZELKOR_CLI_PATH, {"stats"}, scratch(), 60000);
        if (r.exit_code != 0 || r.out.empty()) state.SkipWithError("stats failed");
        benchmark::DoNotOptimize(r.out.data());
    }
}

void BM_McpRoundTrip(benchmark::State& state) {
    platform::SpawnOptions o;
    o.program = ZELKOR_CLI_PATH;
    o.argv = {ZELKOR_CLI_PATH, "mcp"};
    o.working_dir = scratch();
    o.in = platform::ChildStream::kPipe;
    o.err = platform::ChildStream::kNull;
    platform::SpawnResult s = platform::process_service().spawn(o);
    if (!s.child) {
        state.SkipWithError("server did not start");
        return;
    }
    auto in = s.child->take_stdin();
    auto out = s.child->take_stdout();
    const std::string request =
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":"
        "\"zelkor_run\",\"arguments\":{\"args\":[\"stats\"]}}}\n";
    std::string reply;
    char chunk[65536];
    for (auto _ : state) {
        in->write_all(request);
        reply.clear();
        while (reply.empty() || reply.back() != '\n') {
            const std::ptrdiff_t n = out->read(chunk, sizeof chunk);
            if (n <= 0) {
                state.SkipWithError("server ended");
                return;
            }
            reply.append(chunk, static_cast<std::size_t>(n));
        }
        if (reply.find("exit code: 0") == std::string::npos) state.SkipWithError("stats failed");
    }
    in->close();
    s.child->wait();
}

BENCHMARK(BM_DirectStats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(7);
BENCHMARK(BM_McpRoundTrip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(7);

}  // namespace
