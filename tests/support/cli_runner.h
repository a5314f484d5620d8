// Runs the real zelkor_cli binary (ZELKOR_CLI_PATH) in a folder and captures
// its exit code and both streams, for the console tests.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "support/sanitizer_children.h"

namespace zelkor::test {

struct Run {
    int code = -1;    // the exit code, or -1 when a signal ended the program
    int signal = 0;   // that signal
    std::string out;
    std::string err;
    // The frame's closing note that a changing command given no --out saved nothing is
    // taken off the end of standard error into this marker, so that the tables compare the
    // command's own lines; the note itself has tests of its own.
    bool unsaved_note = false;
};

// The reader's reason for a model file that is not there, as the load failures print it.
#define ZELKOR_NOT_OPENED "The file could not be opened (it may have been moved, or be in use)."

// The file writer's reasons at the end of a failed write's line: a file where the folder of
// PATH should be, and a folder where the file PATH should be.
inline std::string no_folder_reason(const std::string& path) {
    return ": cannot create a temporary file beside '" + path + "': Not a directory";
}
inline std::string folder_in_the_way_reason(const std::string& path) {
    return ": '" + path + "' is a folder, not a regular file, so it is not replaced";
}

inline constexpr std::string_view kUnsavedNote = "zelkor_cli: no --out given, so nothing was saved\n";

inline std::string joined_args(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    return text;
}

// Takes the closing note off the end of R's standard error into its marker.
inline void take_unsaved_note(Run& r) {
    if (r.err.size() >= kUnsavedNote.size() &&
        r.err.compare(r.err.size() - kUnsavedNote.size(), kUnsavedNote.size(), kUnsavedNote) == 0) {
        r.err.resize(r.err.size() - kUnsavedNote.size());
        r.unsaved_note = true;
    }
}

// A shell command line's exit code and its standard output and error together, for the
// tests that drive outside programs.
struct Shell {
    int code = -1;
    std::string out;
};

// The line's programs (the console program among them) get the sanitizer entries of
// sanitizer_exit_env(), so that a report in one ends the line with kSanitizerReportExit when it
// is the line's last program; that status fails the test whatever status it expects.
inline Shell sh(const std::string& command) {
    std::string line;
    for (const std::string& entry : sanitizer_exit_env()) {
        const std::size_t eq = entry.find('=');
        std::string value;
        for (const char c : entry.substr(eq + 1)) value += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "export " + entry.substr(0, eq) + "='" + value + "'; ";
    }
    Shell r;
    FILE* p = ::popen((line + command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (kSanitizerBuild && r.code == kSanitizerReportExit)
        ADD_FAILURE() << "`" << command << "` ended on a sanitizer report (status " << kSanitizerReportExit
                      << "); its output:\n" << r.out;
    return r;
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether MADE holds the bytes of WANTED; a failure names the sizes and the first byte that
// differs with a little of each side around it, instead of printing two files that can be
// many megabytes long.
inline ::testing::AssertionResult same_bytes(std::string_view made, std::string_view wanted) {
    if (made == wanted) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < made.size() && at < wanted.size() && made[at] == wanted[at]) ++at;
    const std::size_t from = at < 16 ? 0 : at - 16;
    const auto around = [&](std::string_view bytes) {
        std::string shown;
        for (std::size_t i = from; i < bytes.size() && i < at + 16; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (std::isprint(c) != 0) {
                shown += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                shown += hex;
            }
        }
        return shown;
    };
    return ::testing::AssertionFailure()
           << made.size() << " bytes made, " << wanted.size()
           << " wanted; first difference at byte " << at << ": made \"" << around(made)
           << "\", wanted \"" << around(wanted) << "\"";
}

// The native model files under DIR with their change times and sizes.
using ModelStamps = std::map<std::filesystem::path,
                             std::pair<std::filesystem::file_time_type, std::uintmax_t>>;
inline ModelStamps model_stamps(const std::filesystem::path& dir) {
    ModelStamps stamps;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe) || it->path().extension() != ".zelk") continue;
        stamps[it->path()] = {it->last_write_time(fe), it->file_size(fe)};
    }
    return stamps;
}

// The first real number in the model text that is not finite or lies beyond 1e12 m (the
// largest coordinate a model keeps), or an empty text. Reals are the tokens with a ".", an
// exponent or a NaN or infinity word; integers (ids, counts) are left alone.
inline std::string first_unusable_number(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        const std::string token = text.substr(i, j - i);
        i = j;
        if (token == "nan" || token == "-nan" || token == "inf" || token == "-inf") return token;
        if (token.find_first_of(".eE") == std::string::npos) continue;
        if (token.find_first_not_of("0123456789.eE+-") != std::string::npos) continue;
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size()) continue;
        // The model's bound, and the few float steps past it that the rounding of a move near
        // it leaves (kModelBoundWithRounding).
        if (!std::isfinite(v) || std::fabs(v) > 1e12 * (1.0 + 1.0 / 1048576.0)) return token;
    }
    return {};
}

// Every model file a run wrote or changed holds only usable numbers: no command may save a
// NaN, an infinity or a coordinate beyond the model limit.
inline void expect_written_models_usable(const std::filesystem::path& dir,
                                         const ModelStamps& before,
                                         const std::vector<std::string>& args) {
    for (const auto& [path, stamp] : model_stamps(dir)) {
        const auto old = before.find(path);
        if (old != before.end() && old->second == stamp) continue;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        const std::string bad = first_unusable_number(s.str());
        if (!bad.empty()) {
            std::string command;
            for (const std::string& a : args) command += a + " ";
            ADD_FAILURE() << "zelkor_cli " << command << "wrote " << path << " holding " << bad;
        }
    }
}

// Runs zelkor_cli with ARGS inside DIR (its working folder), standard output
// going to OUT_PATH and standard error captured in DIR/.stderr; SETUP runs in
// the child just before the program starts (limits, signals, a user).
inline Run run_cli_with(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        const std::string& out_path, const std::function<void()>& setup) {
    const std::string err_path = (dir / ".stderr").string();
    const ModelStamps before = model_stamps(dir);
    // The command line is made before the fork: tests run several of these from threads at
    // once, and the child of a threaded process should do no more than it must before exec.
    std::string program = ZELKOR_CLI_PATH;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{program.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> report_env = sanitizer_exit_env();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        for (std::string& e : report_env) putenv(e.data());
        setup();
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Run r;
    // A failed fork must not wait for "any child" (waitpid(-1)): that would take the exit of
    // a program another thread started.
    if (pid < 0) {
        r.err = std::string("fork failed: ") + std::strerror(errno);
        return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.err = slurp(err_path);
    // A sanitizer report in the program fails the test that ran it, whatever status the
    // test expects.
    if (kSanitizerBuild && r.code == kSanitizerReportExit)
        ADD_FAILURE() << "zelkor_cli " << joined_args(args) << "ended on a sanitizer report: "
                      << sanitizer_report_of(pid) << "\n--- its standard error ---\n" << r.err;
    take_unsaved_note(r);
    expect_written_models_usable(dir, before, args);
    return r;
}

// Runs zelkor_cli with ARGS inside DIR (its working folder); ENV entries
// ("NAME=value") are added to its environment. The streams are captured in
// DIR/.stdout and DIR/.stderr.
inline Run run_cli_in(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}) {
    const std::string out_path = (dir / ".stdout").string();
    Run r = run_cli_with(dir, args, out_path, [&env] {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    });
    r.out = slurp(out_path);
    return r;
}

}  // namespace zelkor::test
