// Running the outside readers and writers of the peer tests: a program with its arguments, its
// output captured; where the npm peers live; and the clear failure when a peer is missing
// (the test command installs every peer, so a missing one is a set-up fault, never a skip).
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/foundation/json.h"
#include "exchange/exchange_fixtures.h"

namespace zelkor::test {

struct PeerRun {
    int code = -1;
    std::string out;
    std::string err;
};

// The number after "NAME :" on a line of admesh's report (the first column of two); -1 when
// the report has no such line.
inline double admesh_number(const std::string& report, const std::string& name) {
    const auto at = report.find(name);
    if (at == std::string::npos) return -1;
    std::stringstream rest(report.substr(report.find(':', at) + 1));
    double value = -1;
    rest >> value;
    return value;
}

// Runs ARGV (the program is looked up on PATH) with its output in scratch files.
inline PeerRun run_peer(const std::vector<std::string>& argv) {
    ScratchDir dir;
    const std::string out_path = dir.file("stdout");
    const std::string err_path = dir.file("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<std::string> copy = argv;
        std::vector<char*> args;
        for (std::string& a : copy) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    PeerRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_bytes(out_path);
    r.err = read_bytes(err_path);
    return r;
}

inline bool program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

inline std::string peers_dir() {
    return std::string(ZELKOR_SOURCE_DIR) + "/tests/exchange/peers";
}

inline bool npm_peer_installed(const std::string& package) {
    return std::filesystem::exists(std::string(ZELKOR_SOURCE_DIR) + "/tests/node_modules/" +
                                   package + "/package.json");
}

// The lines of TEXT that start with PREFIX, each parsed as JSON after it.
inline std::vector<JsonValue> json_lines(const std::string& text, const std::string& prefix) {
    std::vector<JsonValue> out;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        JsonValue v;
        if (json_parse(line.substr(prefix.size()), v)) out.push_back(std::move(v));
    }
    return out;
}

}  // namespace zelkor::test

// Fails the test at once when a peer is missing: "scripts/test.sh" installs them all.
#define ZELKOR_REQUIRE_PROGRAM(name)                                                        \
    do {                                                                                    \
        if (!::zelkor::test::program_on_path(name))                                         \
            FAIL() << "peer program '" << (name)                                            \
                   << "' is not installed; the test command (scripts/test.sh) installs it"; \
    } while (0)
#define ZELKOR_REQUIRE_NPM(package)                                                         \
    do {                                                                                    \
        ZELKOR_REQUIRE_PROGRAM("node");                                                     \
        if (!::zelkor::test::npm_peer_installed(package))                                   \
            FAIL() << "npm peer '" << (package)                                             \
                   << "' is not in tests/node_modules; the test command (scripts/test.sh) " \
                      "installs it";                                                        \
    } while (0)
