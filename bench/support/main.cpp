// The main of every benchmark program: Google Benchmark's own steps, then the scenes the
// benchmarks made are ended before the program's statics (see scene.h). With the single
// argument --zelkor_first_of_each_family (bench/run_once.sh) the program runs the first
// registered benchmark of each family (the name before its first "/") once, in one process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/scene.h"

namespace zelkor::bench {
namespace {

std::vector<std::function<void()>>& ends() {
    static std::vector<std::function<void()>> list;
    return list;
}

// Google Benchmark's flags as given on a command line of PROGRAM and FLAGS.
void set_flags(char* program, std::vector<std::string> flags) {
    std::vector<char*> args{program};
    for (std::string& f : flags) args.push_back(f.data());
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
}

// The names NAMES lists (one a line), the first of each family kept, as one anchored regex.
std::string first_of_each_family(const std::string& names) {
    std::istringstream lines(names);
    std::set<std::string> families;
    std::string line, filter;
    while (std::getline(lines, line)) {
        if (line.empty() || !families.insert(line.substr(0, line.find('/'))).second) continue;
        if (!filter.empty()) filter += '|';
        for (const char c : line) {
            if (std::string_view("[]\\.^$*+?(){}|").find(c) != std::string_view::npos) filter += '\\';
            filter += c;
        }
    }
    return filter.empty() ? filter : "^(" + filter + ")$";
}

int run_first_of_each_family(char* program) {
    set_flags(program, {"--benchmark_list_tests=true"});
    std::ostringstream names;
    benchmark::ConsoleReporter lister;
    lister.SetOutputStream(&names);
    lister.SetErrorStream(&names);
    benchmark::RunSpecifiedBenchmarks(&lister);
    const std::string filter = first_of_each_family(names.str());
    if (filter.empty()) {
        std::fprintf(stderr, "%s lists no benchmarks\n", program);
        return 1;
    }
    set_flags(program, {"--benchmark_list_tests=false", "--benchmark_min_time=0"});
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(filter);
    benchmark::Shutdown();
    end_run();
    return ran == 0 ? 1 : 0;
}

}  // namespace

void at_end_of_run(std::function<void()> end) { ends().push_back(std::move(end)); }

void end_run() {
    auto& list = ends();
    while (!list.empty()) {
        std::function<void()> end = std::move(list.back());
        list.pop_back();
        end();
    }
}

}  // namespace zelkor::bench

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--zelkor_first_of_each_family") {
        return zelkor::bench::run_first_of_each_family(argv[0]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zelkor::bench::end_run();
    return 0;
}
