// Programs started to outlive their starter: argument vector as given, the
// environment entries replaced, only the descriptor handed on inherited, and
// the errno of a start that failed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/detached_spawn.h"

using namespace zelkor::platform;
namespace fs = std::filesystem;

namespace {

struct Scratch {
    Scratch() {
        // mkdtemp writes the six X characters over in place, so the template has to be a mutable
        // string.
        std::string t = (fs::temp_directory_path() / "zelkor-spawn-XXXXXX").string();
        dir = ::mkdtemp(t.data());
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload reports a failure instead of throwing, which in a destructor
        // would end the whole test run.
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// A file that cannot be opened reads as "", so a program that never wrote its output shows up as a
// failed comparison.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads until the writing ends are all closed (bounded).
std::string read_all(int fd) {
    std::string out;
    char buf[256];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The 20 seconds bound each wait, not the whole read. A timeout returns what has arrived
        // so far, and a hang-up also wakes poll, after which read gives 0.
        if (::poll(&p, 1, 20000) <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace

TEST(DetachedSpawn, TheProgramGetsItsArgumentsEnvironmentAndOnlyTheHandedDescriptor) {
    Scratch s;
    int report[2], stray[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(stray), 0);  // not close-on-exec, yet not inherited
    ::setenv("ZELKOR_SPAWN_PROBE", "old", 1);
    DetachedSpawn spawn;
    spawn.program = "/bin/sh";
    spawn.argv = {"/bin/sh", "-c",
                  "printf '%s|%s|%s|' \"$1\" \"$ZELKOR_SPAWN_PROBE\" \"$(pwd)\" >&$FD; "
                  "if [ -e /proc/self/fd/" + std::to_string(stray[1]) + " ]; then printf leak >&$FD; fi",
                  "sh", "a b"};
    spawn.working_dir = s.dir.string();
    // The script writes to the descriptor by its number, so the kept descriptor must have the same
    // number in the new program.
    spawn.env = {"ZELKOR_SPAWN_PROBE=new", "FD=" + std::to_string(report[1])};
    spawn.keep_fd = report[1];
    int error = -1;
    ASSERT_TRUE(spawn_detached(spawn, &error));
    ::close(report[1]);
    ::close(stray[1]);
    // Our own copy of the writing end has to be closed by now, or read_all would see no end of
    // file and wait out its timeout. A leaked descriptor would add "leak" after the last bar.
    EXPECT_EQ(read_all(report[0]), "a b|new|" + fs::canonical(s.dir).string() + "|");
    ::close(report[0]);
    ::close(stray[0]);
    ::unsetenv("ZELKOR_SPAWN_PROBE");
}

TEST(DetachedSpawn, AnOpenExecutableRunsThroughItsDescriptorAndFailuresGiveTheErrno) {
    Scratch s;
    const fs::path script = s.dir / "installer.run";
    // The arguments are written beside and renamed into place, so "args" exists only whole.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s,' \"$@\" > '" << (s.dir / "args.part").string()
                          << "' && mv '" << (s.dir / "args.part").string() << "' '"
                          << (s.dir / "args").string() << "'\n";
    ::chmod(script.c_str(), 0700);
    const int fd = ::open(script.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The path now names something else: the opened bytes still run.
    fs::rename(script, s.dir / "moved.run");
    // This file has no execute bit and writes no "args", so a start by path could not pass for a
    // run of the opened script.
    std::ofstream(script) << "#!/bin/sh\nexit 3\n";
    DetachedSpawn spawn;
    spawn.program = script.string();
    spawn.exec_fd = fd;
    spawn.argv = {script.string(), "--silent", "--current-user"};
    int error = 0;
    ASSERT_TRUE(spawn_detached(spawn, &error));
    ::close(fd);
    // A detached program is not waited for here, so its result is polled for: 2000 turns of 10 ms,
    // about 20 seconds at most.
    for (int i = 0; i < 2000 && !fs::exists(s.dir / "args"); ++i) ::usleep(10000);
    EXPECT_EQ(slurp(s.dir / "args"), "--silent,--current-user,");

    struct Case {
        std::string program;
        std::vector<std::string> argv;
        int error;
    } cases[] = {
        {(s.dir / "missing").string(), {"missing"}, ENOENT},
        {(s.dir / "args").string(), {"args"}, EACCES},  // not executable
        {"/bin/true", {}, EINVAL},                      // no argument vector
        {"/bin/true", {std::string("a\0b", 3)}, EINVAL},
    };
    // The EACCES case relies on "args" left by the run above; without that file it would give
    // ENOENT.
    for (const Case& c : cases) {
        DetachedSpawn bad;
        bad.program = c.program;
        bad.argv = c.argv;
        int e = 0;
        EXPECT_FALSE(spawn_detached(bad, &e)) << c.program;
        EXPECT_EQ(e, c.error) << c.program;
    }
}
