// Shared by the tests of the installed layout and of the installer: the test
// build installed into a scratch prefix (cmake --install), installers made from
// such a tree by scripts/package.sh, and shell commands run with a clean
// environment whose HOME is a scratch folder.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_runner.h"

namespace zelkor::testing {

namespace fs = std::filesystem;
using zelkor::test::sh;
using zelkor::test::slurp;

// PATH in single quotes for the shell.
inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
inline std::string quoted(const fs::path& p) { return quoted(p.string()); }

inline fs::path make_scratch(const char* stem) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return fs::path(::mkdtemp(tmpl.data()));
}

inline void write_text(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// cmake --install of this build into PREFIX; the command's output on failure.
inline ::testing::AssertionResult install_build(const fs::path& prefix) {
    const auto r = sh("cmake --install " + quoted(std::string(ZELKOR_BUILD_DIR)) + " --prefix " + quoted(prefix));
    if (r.code != 0) return ::testing::AssertionFailure() << r.out;
    return ::testing::AssertionSuccess();
}

// scripts/package.sh VERSION --stage STAGE --out OUT; the installer's path ("" on failure).
inline fs::path package_stage(const fs::path& stage, const std::string& version, const fs::path& out) {
    const auto r = sh("bash " + quoted(std::string(ZELKOR_SOURCE_DIR) + "/scripts/package.sh") + " " +
                      quoted(version) + " --stage " + quoted(stage) + " --out " + quoted(out));
    EXPECT_EQ(r.code, 0) << r.out;
    const fs::path installer = out / ("zelkor-" + version + "-setup.run");
    return r.code == 0 && fs::is_regular_file(installer) ? installer : fs::path();
}

// The start of a command line that runs with only PATH and HOME (and EXTRA) set.
inline std::string clean_env(const fs::path& home, const std::string& extra = "") {
    return "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + quoted(home) + (extra.empty() ? "" : " " + extra) + " ";
}

// Width and height of a PNG file (0, 0 when it is not one).
inline std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& p) {
    const std::string b = slurp(p);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
    };
    return {be32(16), be32(20)};
}

// The line of TEXT that starts with KEY ("" when there is none).
inline std::string line_starting(const std::string& text, const std::string& key) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, key.size(), key) == 0) return text.substr(at, end - at);
        at = end + 1;
    }
    return {};
}

#ifdef ZELKOR_TEST_WINDOW
// Whether this build has the window program (and so installs it, its desktop entry and icons).
inline constexpr bool kBuiltWithWindow = ZELKOR_TEST_WINDOW != 0;
#endif

}  // namespace zelkor::testing
