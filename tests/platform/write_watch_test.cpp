// The write watch of the atomic writer: what it is told at each step of a write, with the
// new file's device and inode, and a refusal at either of its first two steps failing the
// write with the old file whole and no temporary file left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

namespace fs = std::filesystem;
using zelkor::platform::read_file;
using zelkor::platform::write_file_atomic;

namespace write_watch {
namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "zelkor-write-watch-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string file_text(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(read_file(p, s, 1 << 20));
    return s;
}

size_t entries(const fs::path& dir) {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

std::vector<std::string> g_watched;
std::string g_refuse_at;
std::string watch_temporary(const fs::path& target) {
    g_watched.push_back("temporary " + target.filename().string());
    return g_refuse_at == "temporary" ? "no temporary here" : "";
}
std::string watch_replacing(const fs::path& target, std::uint64_t device, std::uint64_t inode) {
    g_watched.push_back("replacing " + target.filename().string() + " " + std::to_string(device) +
                        " " + std::to_string(inode));
    return g_refuse_at == "replacing" ? "no rename here" : "";
}
void watch_replaced(const fs::path& target) {
    g_watched.push_back("replaced " + target.filename().string());
}

}  // namespace

// The target before the temporary file is made, and the new file's device and inode before
// the rename and once more after it; a refusal at either of the first two fails the write
// with its sentence.
TEST(AtomicWrite, AWriteWatchIsToldEachStepAndMayRefuseIt) {
    TempDir d;
    const fs::path f = d.path / "model.zelk";
    ASSERT_TRUE(write_file_atomic(f, "old\n"));
    zelkor::platform::WriteWatch watch;
    watch.making_temporary = watch_temporary;
    watch.replacing = watch_replacing;
    watch.replaced = watch_replaced;
    zelkor::platform::set_write_watch(watch);
    for (const std::string refuse : {"", "temporary", "replacing"}) {
        SCOPED_TRACE(refuse);
        g_watched.clear();
        g_refuse_at = refuse;
        const zelkor::platform::WriteResult r = write_file_atomic(f, "new\n");
        struct stat st{};
        ASSERT_EQ(::lstat(f.c_str(), &st), 0);
        const std::string file = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
        if (refuse.empty()) {
            EXPECT_TRUE(r.ok) << r.error;
            EXPECT_EQ(g_watched, (std::vector<std::string>{"temporary model.zelk",
                                                           "replacing model.zelk " + file,
                                                           "replaced model.zelk"}));
            EXPECT_EQ(file_text(f), "new\n");
            ASSERT_TRUE(write_file_atomic(f, "old\n"));
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, refuse == "temporary" ? "no temporary here" : "no rename here");
            EXPECT_EQ(g_watched.size(), refuse == "temporary" ? 1u : 2u);
            EXPECT_EQ(file_text(f), "old\n");
        }
        EXPECT_EQ(entries(d.path), 1u);
    }
    zelkor::platform::set_write_watch(zelkor::platform::WriteWatch{});
}

}  // namespace write_watch
