// The programs a test starts (the window program, the console program) are instrumented
// too in a sanitizer build, and a report there ends that program, not the test. These
// helpers give such an end a status of its own and find the report it left, so that the
// test that started the program fails with it.
#pragma once
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif

// The status a started program ends with after a sanitizer report: the thread sanitizer's
// own default, and what the address build asks of its children. The address and
// undefined-behaviour sanitizers would end with 1, the console program's own failure status,
// which a test that expects a refusal would take for one.
inline constexpr int kSanitizerReportExit = 66;

// The environment entries (NAME=value) that give a started program's address, leak and
// undefined-behaviour reports kSanitizerReportExit, the caller's options kept before it (the
// last value of a flag wins); none outside the address build. The undefined-behaviour
// runtime reads only its own variable.
inline std::vector<std::string> sanitizer_exit_env() {
    std::vector<std::string> env;
#if defined(__SANITIZE_ADDRESS__)
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* given = std::getenv(name);
        std::string entry = std::string(name) + "=";
        if (given && *given) entry += std::string(given) + " ";
        env.push_back(entry + "exitcode=" + std::to_string(kSanitizerReportExit));
    }
#endif
    return env;
}

// The value of FLAG in a sanitizer option string (flags apart by spaces, colons or commas;
// the last one wins), or an empty text.
inline std::string sanitizer_flag(std::string_view options, std::string_view flag) {
    std::string value;
    std::size_t i = 0;
    while (i < options.size()) {
        const std::size_t end = std::min(options.find_first_of(" :,\t\n", i), options.size());
        const std::string_view token = options.substr(i, end - i);
        if (token.size() > flag.size() && token.substr(0, flag.size()) == flag && token[flag.size()] == '=')
            value = std::string(token.substr(flag.size() + 1));
        i = end + 1;
    }
    return value;
}

// The report the started program PID left: the files the caller's log_path names for it
// (PATH.PID, or PATH.NAME.PID with log_exe_name), quoted and left where they are, or a note
// that it went to the program's standard error (where no log_path is given, and always for
// the undefined-behaviour runtime of GCC's build, which prints there).
inline std::string sanitizer_report_of(pid_t pid) {
    std::string text;
    std::vector<std::string> seen;
    for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* options = std::getenv(name);
        const std::string prefix = options ? sanitizer_flag(options, "log_path") : "";
        if (prefix.empty() || prefix == "stderr" || prefix == "stdout") continue;
        const std::filesystem::path base(prefix);
        const std::string stem = base.filename().string() + ".";
        const std::string tail = "." + std::to_string(pid);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(
                 base.has_parent_path() ? base.parent_path() : std::filesystem::path("."), ec)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(stem, 0) != 0 || file.size() < tail.size() ||
                file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            const std::string path = entry.path().string();
            bool again = false;
            for (const std::string& s : seen) again = again || s == path;
            if (again) continue;
            seen.push_back(path);
            std::ifstream in(path, std::ios::binary);
            text += "--- " + path + " ---\n" +
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return text.empty() ? "(its report is on the program's standard error)" : text;
}

}  // namespace zelkor::test
