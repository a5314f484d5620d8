// A save gives a new file 0644 less the file mode creation mask without ever setting the mask:
// saves run on worker threads, and a mask set to 0 even for a moment would give files that
// another thread creates meanwhile the wrong permissions. This program stands in for the
// system's umask (passing every call on) to count the calls a save makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "platform/files.h"

namespace {

std::atomic<int> umask_calls{0};

}  // namespace

extern "C" mode_t umask(mode_t mask) noexcept {
    umask_calls.fetch_add(1);
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

namespace fs = std::filesystem;

TEST(CreationMask, ANewFileTakesTheMaskWithoutTheMaskBeingSet) {
    std::string tmpl = (fs::temp_directory_path() / "zelkor-mask-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    const mode_t mask = static_cast<mode_t>(::syscall(SYS_umask, 022));
    ::syscall(SYS_umask, mask);
    umask_calls = 0;
    ASSERT_TRUE(zelkor::platform::write_file_atomic(dir / "new.zelk", "text"));
    EXPECT_EQ(umask_calls.load(), 0) << "the save set the process's mask";
    struct stat st{};
    ASSERT_EQ(::stat((dir / "new.zelk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
    fs::remove_all(dir);
}

}  // namespace
