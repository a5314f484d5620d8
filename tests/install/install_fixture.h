// Shared by the tests of the installed layout and of the installer: the test
// build installed into a scratch prefix (cmake --install), installers made from
// such a tree by scripts/package.sh, and shell commands run with a clean
// environment whose HOME is a scratch folder.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/crypto.h"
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
inline fs::path make_package(const fs::path& stage, const std::string& version, const fs::path& out) {
    const auto r = sh("bash " + quoted(std::string(ZELKOR_SOURCE_DIR) + "/scripts/package.sh") + " " +
                      quoted(version) + " --stage " + quoted(stage) + " --out " + quoted(out));
    EXPECT_EQ(r.code, 0) << r.out;
    const fs::path installer = out / ("zelkor-" + version + "-setup.run");
    return r.code == 0 && fs::is_regular_file(installer) ? installer : fs::path();
}

// What decides what the installer that scripts/package.sh makes of STAGE installs: VERSION,
// every name in STAGE with its kind, mode and link target, the files' contents, and the scripts
// the installer is made of, as a SHA-256 in hex. Not the desktop entry's Exec line, which names
// the folder the tree was first installed to (the installer writes the installed entry's own),
// nor the files' times (a copied tree has new ones; nothing the installer does reads them).
// "" when STAGE cannot be read.
inline std::string package_inputs_digest(const fs::path& stage, const std::string& version) {
    auto neutral = [](const fs::path& file, std::string text) {
        if (file.extension() != ".desktop") return text;
        for (std::size_t at = text.find("Exec="); at != std::string::npos; at = text.find("Exec=", at + 5)) {
            if (at > 0 && text[at - 1] != '\n') continue;
            const std::size_t end = std::min(text.find('\n', at), text.size());
            text.erase(at + 5, end - (at + 5));
        }
        return text;
    };
    std::error_code ec;
    std::vector<std::pair<std::string, std::string>> items;  // relative path, what it holds
    for (auto it = fs::recursive_directory_iterator(stage, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) return {};
        std::string what = std::to_string(static_cast<int>(st.type())) + " " +
                           std::to_string(static_cast<unsigned>(st.permissions())) + " ";
        if (fs::is_symlink(st))
            what += fs::read_symlink(it->path(), ec).string();
        else if (fs::is_regular_file(st))
            what += neutral(it->path(), slurp(it->path()));
        items.emplace_back(fs::relative(it->path(), stage, ec).string(), std::move(what));
    }
    if (ec || items.empty()) return {};
    std::sort(items.begin(), items.end());
    zelkor::platform::Sha256 hash;
    auto feed = [&](const std::string& text) {
        const std::string size = std::to_string(text.size()) + ":";
        hash.update(size.data(), size.size());
        hash.update(text.data(), text.size());
    };
    feed(version);
    for (const auto& [name, what] : items) {
        feed(name);
        feed(what);
    }
    for (const char* script : {"/scripts/package.sh", "/scripts/installer.sh"})
        feed(slurp(std::string(ZELKOR_SOURCE_DIR) + script));
    zelkor::platform::Sha256Digest digest{};
    if (!hash.good() || !hash.finish(digest)) return {};
    std::string hex;
    for (std::uint8_t byte : digest) {
        static const char* digits = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// The installer scripts/package.sh makes of STAGE for VERSION, as OUT/zelkor-VERSION-setup.run
// ("" on failure). Packaging the build takes seconds and every test process of the installer
// needs the same few, so each is made once per build folder and kept there under the digest of
// its inputs (above); OUT gets a copy. The last few used are kept.
inline fs::path package_stage(const fs::path& stage, const std::string& version, const fs::path& out) {
    const std::string digest = package_inputs_digest(stage, version);
    if (digest.empty()) return make_package(stage, version, out);
    const fs::path cache = fs::path(ZELKOR_BUILD_DIR) / "tests" / "installer-cache";
    std::error_code ec;
    fs::create_directories(cache, ec);
    // One process at a time makes, copies or removes entries (ctest runs tests side by side).
    const int lock = ::open((cache / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        if (lock >= 0) ::close(lock);
        return make_package(stage, version, out);
    }
    const std::string name = "zelkor-" + version + "-setup.run";
    const fs::path entry = cache / digest;
    fs::path installer;
    if (!fs::is_regular_file(entry / name)) {
        fs::remove_all(entry, ec);
        const fs::path made = make_package(stage, version, cache / (digest + ".new"));
        if (!made.empty()) fs::rename(made.parent_path(), entry, ec);
        if (made.empty() || ec) fs::remove_all(cache / (digest + ".new"), ec);
    }
    if (fs::is_regular_file(entry / name)) {
        fs::create_directories(out, ec);
        fs::copy_file(entry / name, out / name, fs::copy_options::overwrite_existing, ec);
        if (!ec) installer = out / name;
        fs::last_write_time(entry, fs::file_time_type::clock::now(), ec);
    }
    // The least recently used go beyond the last eight (a build's tests use about six).
    std::vector<std::pair<fs::file_time_type, fs::path>> entries;
    for (const auto& e : fs::directory_iterator(cache, ec))
        if (e.is_directory()) entries.emplace_back(fs::last_write_time(e.path(), ec), e.path());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 8; i < entries.size(); ++i) fs::remove_all(entries[i].second, ec);
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return installer;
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
