#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace fs = std::filesystem;
using zelkor::platform::AtomicFileWriter;
using zelkor::platform::read_file;
using zelkor::platform::write_file_atomic;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "zelkor-files-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(read_file(p, s, 1 << 30));
    return s;
}

size_t entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(AtomicWrite, CreatesAndReplacesLeavingNoTemporaryFiles) {
    TempDir d;
    fs::path f = d.path / "model.zelk";
    ASSERT_TRUE(write_file_atomic(f, "first\r\n"));
    EXPECT_EQ(slurp(f), "first\r\n");
    ASSERT_TRUE(write_file_atomic(f, std::string(3 << 20, 'x')));  // larger than the buffer
    EXPECT_EQ(slurp(f).size(), size_t(3 << 20));
    EXPECT_EQ(entries(d.path), 1u);
}

TEST(AtomicWrite, KeepsThePermissionsOfTheReplacedFile) {
    TempDir d;
    fs::path f = d.path / "settings.json";
    ASSERT_TRUE(write_file_atomic(f, "{}"));
    ::chmod(f.c_str(), 0600);
    ASSERT_TRUE(write_file_atomic(f, "{\"a\":1}"));
    struct stat st{};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicWrite, FailedWriteLeavesTheOldFileWhole) {
    TempDir d;
    fs::path f = d.path / "model.zelk";
    ASSERT_TRUE(write_file_atomic(f, "the only good copy"));

    // Tests run as root, so permissions cannot stop a write: a file-size limit can.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto r = write_file_atomic(f, std::string(1 << 16, 'y'));
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot write"), std::string::npos) << r.error;
    EXPECT_EQ(slurp(f), "the only good copy");
    EXPECT_EQ(entries(d.path), 1u) << "temporary file left behind";
}

TEST(AtomicWrite, ReportsFailureWhenTheTargetCannotBeReplaced) {
    TempDir d;
    fs::create_directory(d.path / "adir");
    auto r = write_file_atomic(d.path / "adir", "x");  // a folder is never replaced
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(fs::is_directory(d.path / "adir"));
    EXPECT_EQ(entries(d.path), 1u);

    auto r2 = write_file_atomic(d.path / "missing" / "f.txt", "x");
    EXPECT_FALSE(r2.ok);
    EXPECT_NE(r2.error.find("temporary"), std::string::npos) << r2.error;
}

// Replacing goes through a rename that the folder allows, so the target's own permission
// has to be asked first: a read-only file stays as it is. Root may write anything, so the
// check runs in a child that has given up root.
TEST(AtomicWrite, ReadOnlyTargetIsRefusedAndKept) {
    TempDir d;
    ASSERT_EQ(::chmod(d.path.c_str(), 0777), 0);
    const fs::path target = d.path / "model.zelk";
    { std::ofstream(target) << "old"; }
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        if (::access(target.c_str(), W_OK) == 0) ::_exit(4);  // cannot drop the right: skip
        const auto r = write_file_atomic(target, "new");
        ::_exit(!r.ok && r.error.find("not writable") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4) GTEST_SKIP() << "cannot drop root";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(target), "old");
    EXPECT_EQ(entries(d.path), 1u);
}

TEST(AtomicWrite, DiscardedWriterRemovesItsTemporaryFile) {
    TempDir d;
    fs::path f = d.path / "a.txt";
    ASSERT_TRUE(write_file_atomic(f, "old"));
    {
        AtomicFileWriter w(f);
        w.write("new");
    }
    EXPECT_EQ(slurp(f), "old");
    EXPECT_EQ(entries(d.path), 1u);
}

TEST(ReadFile, RefusesLargeAndNonRegularFiles) {
    TempDir d;
    fs::path f = d.path / "big.bin";
    ASSERT_TRUE(write_file_atomic(f, std::string(100, 'z')));
    std::string out, err;
    EXPECT_FALSE(read_file(f, out, 99, &err));
    EXPECT_NE(err.find("larger"), std::string::npos);
    EXPECT_TRUE(read_file(f, out, 100, &err));
    EXPECT_FALSE(read_file(d.path, out, 100, &err));
    EXPECT_FALSE(read_file(d.path / "none", out, 100, &err));
}
