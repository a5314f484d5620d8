// The process service: argument vectors reach the child whole, working
// folders, stream wiring, exit codes, process-group kills, waits, descriptor
// hygiene and pipe writes to a reader that has gone. /bin/sh serves as the
// child program of these fixtures.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace zelkor::platform;

namespace {

struct ProcessTempDir {
    fs::path path;
    ProcessTempDir() {
        std::string tmpl = (fs::temp_directory_path() / "zelkor-process-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~ProcessTempDir() { fs::remove_all(path); }
};

std::string read_all(PipeReader& pipe) {
    std::string out;
    char buf[4096];
    for (;;) {
        const std::ptrdiff_t n = pipe.read(buf, sizeof buf);
        if (n <= 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

struct ShellRun {
    std::uint32_t code = 0;
    std::string out;
    std::string err;
};

// Runs /bin/sh -c SCRIPT with the extra arguments as $1..., both streams on
// pipes, and waits for the end.
ShellRun run_shell(const std::string& script, const std::vector<std::string>& args = {},
                   const std::string& dir = "") {
    SpawnOptions o;
    o.program = "/bin/sh";
    o.argv = {"sh", "-c", script, "sh"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.working_dir = dir;
    SpawnResult s = process_service().spawn(o);
    EXPECT_TRUE(s.child) << s.error;
    ShellRun r;
    if (!s.child) return r;
    auto out = s.child->take_stdout();
    auto err = s.child->take_stderr();
    std::thread t([&] { r.err = read_all(*err); });
    r.out = read_all(*out);
    t.join();
    s.child->wait();
    r.code = s.child->exit_code();
    return r;
}

TEST(ProcessSpawn, ArgumentsReachTheChildWholeWithoutAShell) {
    // Spaces, quotes, shell syntax and empty items arrive as separate items,
    // unchanged: nothing is quoted or interpreted on the way.
    const std::vector<std::string> items = {"a b", "",         "\"q\"",      "$(echo hi); rm -rf x",
                                            "*",   "\xC3\xA9", "back\\slash"};
    const ShellRun r = run_shell("for a in \"$@\"; do printf '[%s]' \"$a\"; done", items);
    EXPECT_EQ(r.out, "[a b][][\"q\"][$(echo hi); rm -rf x][*][\xC3\xA9][back\\slash]");
    EXPECT_EQ(r.code, 0u);
}

TEST(ProcessSpawn, StreamsStaySeparate) {
    const ShellRun r = run_shell("printf out; printf err >&2; printf more");
    EXPECT_EQ(r.out, "outmore");
    EXPECT_EQ(r.err, "err");
}

TEST(ProcessSpawn, WorkingFolderIsSetInTheChild) {
    ProcessTempDir dir;
    const ShellRun r = run_shell("pwd -P", {}, dir.path.string());
    EXPECT_EQ(r.out, fs::canonical(dir.path).string() + "\n");
}

TEST(ProcessSpawn, StartFailuresCarryTheErrno) {
    SpawnOptions o;
    o.program = "/bin/sh";
    o.argv = {"sh", "-c", "exit 0"};
    o.working_dir = "/nonexistent/zelkor/folder";
    SpawnResult s = process_service().spawn(o);
    EXPECT_FALSE(s.child);
    EXPECT_EQ(s.failure, SpawnResult::Failure::kStart);
    EXPECT_EQ(s.error, ENOENT);

    o.working_dir.clear();
    o.program = "/nonexistent/zelkor/program";
    s = process_service().spawn(o);
    EXPECT_EQ(s.failure, SpawnResult::Failure::kStart);
    EXPECT_EQ(s.error, ENOENT);

    // A NUL would cut a text short and name something else: refused.
    for (int which = 0; which < 3; ++which) {
        SpawnOptions bad;
        bad.program = "/bin/sh";
        bad.argv = {"sh", "-c", "exit 0"};
        const std::string nul("/tmp\0/etc", 9);
        if (which == 0) bad.program = "/bin/sh" + std::string(1, '\0') + "x";
        if (which == 1) bad.working_dir = nul;
        if (which == 2) bad.argv.push_back(nul);
        s = process_service().spawn(bad);
        EXPECT_FALSE(s.child) << which;
        EXPECT_EQ(s.error, EINVAL) << which;
    }
}

TEST(ProcessSpawn, NoneServiceStartsNothing) {
    auto none = make_none_process_service();
    SpawnOptions o;
    o.program = "/bin/sh";
    o.argv = {"sh"};
    const SpawnResult s = none->spawn(o);
    EXPECT_FALSE(s.child);
    EXPECT_EQ(s.error, ENOSYS);
    Pipe p;
    int error = 0;
    EXPECT_FALSE(none->make_pipe(p, error));
    EXPECT_EQ(error, ENOSYS);
}

TEST(ProcessSpawn, StandardInputIsNullOrAPipe) {
    ShellRun r = run_shell("cat; echo end");
    EXPECT_EQ(r.out, "end\n");

    SpawnOptions o;
    o.program = "/bin/sh";
    o.argv = {"sh", "-c", "cat"};
    o.in = ChildStream::kPipe;
    o.err = ChildStream::kNull;
    SpawnResult s = process_service().spawn(o);
    ASSERT_TRUE(s.child);
    EXPECT_FALSE(s.child->take_stderr());
    auto in = s.child->take_stdin();
    auto out = s.child->take_stdout();
    ASSERT_TRUE(in && out);
    EXPECT_TRUE(in->write_all("line one\nline two\n"));
    in->close();
    EXPECT_EQ(read_all(*out), "line one\nline two\n");
    s.child->wait();
    EXPECT_EQ(s.child->exit_code(), 0u);
}

TEST(ProcessSpawn, OnlyTheStandardStreamsReachTheChild) {
    // A descriptor this process holds without close-on-exec stays behind.
    const int leaked = ::dup(0);
    ASSERT_GE(leaked, 3);
    const ShellRun r = run_shell("ls /proc/self/fd");
    ::close(leaked);
    // ls itself opens one descriptor for the folder it lists.
    std::string names = r.out;
    int count = 0;
    for (char c : names) count += c == '\n';
    EXPECT_EQ(count, 4) << names;
    EXPECT_EQ(names.substr(0, 6), "0\n1\n2\n");
}

// A descriptor passed to the child is its descriptor 3 (and nothing else of this process
// is), wherever it sits here: at 3 itself, higher up, and with 3 free here, where the
// start's own report pipe then sits.
TEST(ProcessSpawn, APassedDescriptorIsTheChildsDescriptorThree) {
    // Whatever this process holds at 3 is set aside for the test.
    const int saved = ::fcntl(3, F_DUPFD_CLOEXEC, 200);
    ::close(3);
    const struct {
        int at;
        bool three_free;  // nothing of this process at 3 when the child starts
    } cases[] = {{100, false}, {100, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + (c.three_free ? " with 3 free" : ""));
        int ends[2] = {-1, -1};
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const int read_end = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 300);
        const int write_end = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 300);
        ::close(ends[0]);
        ::close(ends[1]);
        ASSERT_EQ(::dup3(write_end, c.at, O_CLOEXEC), c.at);
        ::close(write_end);
        if (c.at != 3 && !c.three_free) {
            ASSERT_EQ(::dup3(read_end, 3, O_CLOEXEC), 3);
        }
        SpawnOptions o;
        o.program = "/bin/sh";
        o.argv = {"sh", "-c", "ls /proc/self/fd >&3; echo done >&3"};
        o.in = o.out = o.err = ChildStream::kNull;
        o.pass_fd = c.at;
        SpawnResult s = process_service().spawn(o);
        ASSERT_TRUE(s.child) << s.error;
        ::close(c.at);
        if (c.at != 3 && !c.three_free) ::close(3);
        s.child->wait();
        EXPECT_EQ(s.child->exit_code(), 0u);
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(read_end, buf, sizeof buf)) > 0)
            text.append(buf, static_cast<std::size_t>(n));
        ::close(read_end);
        // ls opens one descriptor of its own for the folder it lists.
        EXPECT_EQ(text.substr(0, 8), "0\n1\n2\n3\n") << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
        EXPECT_TRUE(text.ends_with("done\n")) << text;
    }
    if (saved >= 0) {
        ::dup3(saved, 3, O_CLOEXEC);
        ::close(saved);
    }
}

TEST(ProcessExit, ExitStatusOrSignalPlus128) {
    struct Case {
        const char* script;
        std::uint32_t code;
    };
    const Case cases[] = {{"exit 0", 0},   {"exit 2", 2},       {"exit 255", 255},
                          {"exit 256", 0}, {"kill -9 $$", 137}, {"kill -15 $$", 143}};
    for (const Case& c : cases) EXPECT_EQ(run_shell(c.script).code, c.code) << c.script;
}

TEST(ProcessExit, SigpipeIsAtItsDefaultInTheChild) {
    // Even when this process ignores SIGPIPE, a child writing into a closed
    // pipe ends by the signal, as programs expect.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    SpawnOptions o;
    o.program = "/bin/sh";
    o.argv = {"sh", "-c", "grep SigIgn /proc/self/status"};
    SpawnResult s = process_service().spawn(o);
    sigaction(SIGPIPE, &old, nullptr);
    ASSERT_TRUE(s.child);
    auto out = s.child->take_stdout();
    const std::string line = read_all(*out);
    s.child->wait();
    // SigIgn is a hex mask; SIGPIPE (13) is bit 12, the fourth hex digit from the right.
    ASSERT_GE(line.size(), 8u);
    const std::string mask = line.substr(line.find('\t') + 1, 16);
    const unsigned digit = std::stoul(mask.substr(mask.size() - 4, 1), nullptr, 16);
    EXPECT_EQ(digit & 0x1u, 0u) << line;
}

TEST(ProcessWait, TimeOutThenKillTheWholeGroup) {
    // The child starts a grandchild that holds the output pipe open; killing
    // the group ends both, so the pipe reaches its end.
    SpawnOptions o;
    o.program = "/bin/sh";
    o.argv = {"sh", "-c", "sleep 1000 & sleep 1000; echo never"};
    SpawnResult s = process_service().spawn(o);
    ASSERT_TRUE(s.child);
    auto out = s.child->take_stdout();
    EXPECT_FALSE(s.child->wait_for(0));
    s.child->kill_group();
    EXPECT_TRUE(s.child->wait_for(5000));
    EXPECT_EQ(s.child->exit_code(), 137u);
    EXPECT_EQ(read_all(*out), "");
    // Once reaped the child is not signalled again.
    s.child->kill_group();
    EXPECT_TRUE(s.child->wait_for(0));
}

TEST(ProcessWait, DestroyingARunningChildEndsIt) {
    SpawnOptions o;
    o.program = "/bin/sh";
    o.argv = {"sh", "-c", "sleep 1000"};
    o.out = ChildStream::kNull;
    o.err = ChildStream::kNull;
    SpawnResult s = process_service().spawn(o);
    ASSERT_TRUE(s.child);
    const int pid = s.child->id();
    s.child.reset();
    // The child has been killed and reaped: its id names no process of ours.
    EXPECT_EQ(::kill(pid, 0), -1);
}

// A child that asks to end with its starter is killed by the kernel when the thread
// that started it ends; one that did not ask runs on.
TEST(ProcessWait, AChildThatEndsWithItsParentEndsWithTheStartingThread) {
    for (const bool end_with_parent : {true, false}) {
        SpawnResult s;
        std::thread starter([&] {
            SpawnOptions o;
            o.program = "/bin/sh";
            o.argv = {"sh", "-c", "exec sleep 1000"};
            o.out = ChildStream::kNull;
            o.err = ChildStream::kNull;
            o.end_with_parent = end_with_parent;
            s = process_service().spawn(o);
        });
        starter.join();
        ASSERT_TRUE(s.child) << s.error;
        if (end_with_parent) {
            s.child->wait();
            EXPECT_EQ(s.child->exit_code(), 137u);
        } else {
            EXPECT_FALSE(s.child->wait_for(0));
            s.child->kill_group();
            s.child->wait();
        }
    }
}

// The signals this thread blocks (the MCP server blocks the ending signals for its watch)
// are not blocked in the child.
TEST(ProcessExit, TheChildStartsWithNoSignalBlocked) {
    sigset_t set;
    sigset_t old;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    const ShellRun r = run_shell("grep SigBlk /proc/self/status");
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(r.out, "SigBlk:\t0000000000000000\n");
}

TEST(ProcessPipes, WritingToAGoneReaderFailsWithoutASignal) {
    Pipe p;
    int error = 0;
    ASSERT_TRUE(process_service().make_pipe(p, error)) << error;
    p.reader.reset();
    // Without SIGPIPE blocked this would end the test program.
    EXPECT_FALSE(p.writer->write_all("lost"));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(ProcessPipes, ReaderSeesTheEndOnceTheWriterCloses) {
    Pipe p;
    int error = 0;
    ASSERT_TRUE(process_service().make_pipe(p, error));
    std::thread writer([&] {
        EXPECT_TRUE(p.writer->write_all(std::string(100000, 'x')));
        p.writer->close();
    });
    const std::string got = read_all(*p.reader);
    writer.join();
    EXPECT_EQ(got.size(), 100000u);
}

}  // namespace
