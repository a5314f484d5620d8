#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/files.h"

namespace fs = std::filesystem;
using zelkor::platform::AtomicFileWriter;
using zelkor::platform::FileKind;
using zelkor::platform::ReadableFile;
using zelkor::platform::ReadFailure;
using zelkor::platform::ReadProblem;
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

std::string file_text(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(read_file(p, s, 1 << 30));
    return s;
}

size_t entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The file kinds other than a regular file, each made in the test's folder: a
// folder, a FIFO, a listening socket and a device stand-in (a character node
// with device number 0:0, which names no device; skipped where nodes cannot be
// made). Every one of them is refused before it is opened.
struct OddTarget {
    fs::path path;
    FileKind kind;
};

std::vector<OddTarget> make_odd_targets(const fs::path& dir, int& socket_fd) {
    std::vector<OddTarget> out;
    fs::create_directory(dir / "folder");
    out.push_back({dir / "folder", FileKind::folder});
    EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    out.push_back({dir / "fifo", FileKind::pipe});
    socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = (dir / "sock").string();
    if (socket_fd >= 0 && sock.size() < sizeof addr.sun_path) {
        std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
        if (::bind(socket_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            out.push_back({dir / "sock", FileKind::socket});
        }
    }
    if (::mknod((dir / "device").c_str(), S_IFCHR | 0666, makedev(0, 0)) == 0) {
        out.push_back({dir / "device", FileKind::device});
    }
    return out;
}

mode_t mode_of(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
}

}  // namespace

TEST(AtomicWrite, CreatesAndReplacesLeavingNoTemporaryFiles) {
    TempDir d;
    fs::path f = d.path / "model.zelk";
    ASSERT_TRUE(write_file_atomic(f, "first\r\n"));
    EXPECT_EQ(file_text(f), "first\r\n");
    ASSERT_TRUE(write_file_atomic(f, std::string(3 << 20, 'x')));  // larger than the buffer
    EXPECT_EQ(file_text(f).size(), size_t(3 << 20));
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
    EXPECT_EQ(file_text(f), "the only good copy");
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

// A writer that fails leaves its sentence for callers that only learn true or false; the
// sentence is taken once, and a writer that succeeds or is given up unharmed leaves none.
TEST(AtomicWrite, AFailedWriterLeavesItsReasonToBeTaken) {
    TempDir d;
    (void)take_write_failure();
    fs::create_directory(d.path / "adir");
    const auto failed = write_file_atomic(d.path / "adir", "x");
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(take_write_failure(), failed.error);
    EXPECT_EQ(take_write_failure(), "");
    {
        AtomicFileWriter given_up(d.path / "missing" / "f.txt");
        EXPECT_FALSE(given_up.good());
    }
    EXPECT_NE(take_write_failure().find("temporary"), std::string::npos);
    ASSERT_TRUE(write_file_atomic(d.path / "a.txt", "ok"));
    {
        AtomicFileWriter unharmed(d.path / "b.txt");
        unharmed.write("never committed");
    }
    EXPECT_EQ(take_write_failure(), "");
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
    EXPECT_EQ(file_text(target), "old");
    EXPECT_EQ(entries(d.path), 1u);
}

// A writer synced ahead commits the same bytes; one that failed before its sync fails the
// sync and then the commit with the same sentence, and the old file stays whole; one synced
// and then given up leaves the old file and no temporary file.
TEST(AtomicWrite, SyncAheadOfTheCommit) {
    TempDir d;
    const fs::path f = d.path / "a.txt";
    ASSERT_TRUE(write_file_atomic(f, "old"));
    {
        AtomicFileWriter w(f);
        ASSERT_TRUE(w.write("new text"));
        EXPECT_TRUE(w.sync());
        EXPECT_EQ(file_text(f), "old");
        EXPECT_TRUE(w.write(" and more"));
        EXPECT_TRUE(w.commit());
        EXPECT_FALSE(w.sync());  // nothing left to sync once committed
    }
    EXPECT_EQ(file_text(f), "new text and more");
    {
        AtomicFileWriter given_up(f);
        given_up.write("never committed");
        EXPECT_TRUE(given_up.sync());
    }
    EXPECT_EQ(file_text(f), "new text and more");
    EXPECT_EQ(entries(d.path), 1u);
    fs::create_directory(d.path / "adir");
    AtomicFileWriter refused(d.path / "adir");
    refused.write("x");
    EXPECT_FALSE(refused.sync());
    const auto r = refused.commit();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, refused.error());
    EXPECT_EQ(r.error, write_file_atomic(d.path / "adir", "x").error);
    EXPECT_TRUE(fs::is_directory(d.path / "adir"));
}

// Small pieces gather in the writer's buffer and large ones go to the file as they are: in
// any mix the file is the pieces in the order written.
TEST(AtomicWrite, PiecesOfAnySizeKeepTheirOrder) {
    const std::vector<std::vector<std::size_t>> mixes = {
        {10, 70000, 5},
        {65535, 65536, 1, 65537},
        {(1u << 20) - 1, 2, (1u << 20) + 3, 7, 3u << 20},
        {1, 1, 1},
        {200000},
    };
    TempDir d;
    const fs::path f = d.path / "pieces.bin";
    for (const auto& mix : mixes) {
        std::string expected;
        AtomicFileWriter w(f);
        for (std::size_t k = 0; k < mix.size(); ++k) {
            std::string piece(mix[k], static_cast<char>('a' + k));
            for (std::size_t i = 0; i < piece.size(); i += 4093) {
                piece[i] = static_cast<char>('0' + i % 10);
            }
            ASSERT_TRUE(w.write(piece));
            expected += piece;
        }
        ASSERT_TRUE(w.commit());
        EXPECT_EQ(file_text(f), expected) << mix.size() << " pieces, the first of " << mix[0];
    }
    EXPECT_EQ(entries(d.path), 1u);
}

// A long file is committed to disk piece by piece on a thread of the writer's while it is
// written: whether it is synced part way and written on, committed, or given up, the file holds
// exactly the pieces in order (or the old file stays whole), no temporary file is left, and no
// thread of the writer outlives it.
TEST(AtomicWrite, ALongFileSyncedWhileWrittenKeepsItsBytes) {
    struct Case {
        const char* what;
        std::vector<std::size_t> pieces;
        std::size_t sync_after;  // pieces written before a sync() (none when past the end)
        bool commit;
    };
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const Case cases[] = {
        {"large pieces past several steps", {3 * kMiB, 9 * kMiB, 7 * kMiB, 5, 4 * kMiB}, 9, true},
        {"small pieces through the buffer", std::vector<std::size_t>(400, 60000), 400, true},
        {"synced part way and written on", {9 * kMiB, 100, 9 * kMiB, 70000}, 2, true},
        {"synced part way, then given up", {17 * kMiB, 3, 2 * kMiB}, 1, false},
        {"given up while it syncs", {9 * kMiB, 9 * kMiB, 9 * kMiB}, 9, false},
    };
    const auto threads = [] { return entries("/proc/self/task"); };
    for (const Case& c : cases) {
        TempDir d;
        const fs::path f = d.path / "long.bin";
        ASSERT_TRUE(write_file_atomic(f, "old"));
        const std::size_t threads_before = threads();
        std::string expected;
        {
            AtomicFileWriter w(f);
            for (std::size_t k = 0; k < c.pieces.size(); ++k) {
                std::string piece(c.pieces[k], static_cast<char>('a' + k % 26));
                for (std::size_t i = 0; i < piece.size(); i += 4099) {
                    piece[i] = static_cast<char>('0' + (i / 4099 + k) % 10);
                }
                ASSERT_TRUE(w.write(piece)) << c.what;
                expected += piece;
                if (k + 1 == c.sync_after) {
                    EXPECT_TRUE(w.sync()) << c.what;
                }
            }
            if (c.commit) {
                EXPECT_TRUE(w.commit().ok) << c.what;
            }
        }
        EXPECT_EQ(threads(), threads_before) << c.what;
        const std::string text = file_text(f);
        if (c.commit) {
            EXPECT_EQ(text.size(), expected.size()) << c.what;
            EXPECT_TRUE(text == expected) << c.what;
        } else {
            EXPECT_EQ(text, "old") << c.what;
        }
        EXPECT_EQ(entries(d.path), 1u) << c.what;
    }
}

// A commit over no file, a small one, a large one (whose blocks are given back on the
// releaser's thread) or one that became a folder after the writer was made (the commit fails
// and the folder stays): no temporary file is left, and once the writer is gone and the
// releases settled no descriptor is held, of the replaced file or any other.
TEST(AtomicWrite, TheReplacedFileIsLetGoOfWhateverItsSize) {
    struct Case {
        const char* what;
        std::size_t old_bytes;  // 0: no old file
        bool becomes_folder;
    };
    const Case cases[] = {
        {"no old file", 0, false},
        {"a small old file", 100, false},
        {"a large old file", 6u << 20, false},
        {"a large old file that became a folder", 6u << 20, true},
    };
    const auto open_descriptors = [] { return entries("/proc/self/fd"); };
    for (const Case& c : cases) {
        TempDir d;
        const fs::path f = d.path / "model.zelk";
        if (c.old_bytes > 0) {
            ASSERT_TRUE(write_file_atomic(f, std::string(c.old_bytes, 'o')));
        }
        settle_replaced_files();
        const std::size_t before = open_descriptors();
        {
            AtomicFileWriter w(f);
            ASSERT_TRUE(w.write("the new model"));
            if (c.becomes_folder) {
                fs::remove(f);
                fs::create_directory(f);
                std::ofstream(f / "inside") << "x";
            }
            EXPECT_EQ(w.commit().ok, !c.becomes_folder) << c.what;
        }
        settle_replaced_files();
        EXPECT_EQ(open_descriptors(), before) << c.what;
        if (c.becomes_folder) {
            EXPECT_TRUE(fs::is_directory(f)) << c.what;
        } else {
            EXPECT_EQ(file_text(f), "the new model") << c.what;
        }
        EXPECT_EQ(entries(d.path), 1u) << c.what;
    }
}

// Large files replaced one after another, by writers of the same target and of several, are
// all let go of: each commit leaves exactly its own bytes under the name at once (the freeing
// of its predecessor may still be under way), and once settled no descriptor is left.
TEST(AtomicWrite, LargeFilesReplacedInTurnAreAllLetGoOf) {
    TempDir d;
    const std::vector<fs::path> targets = {d.path / "a.zelk", d.path / "b.bmp"};
    const auto open_descriptors = [] { return entries("/proc/self/fd"); };
    for (const fs::path& f : targets) ASSERT_TRUE(write_file_atomic(f, std::string(2u << 20, 'o')));
    settle_replaced_files();
    const std::size_t before = open_descriptors();
    for (int round = 0; round < 4; ++round) {
        for (std::size_t t = 0; t < targets.size(); ++t) {
            const std::string bytes(std::size_t{2u << 20} + round * 4096 + t,
                                    static_cast<char>('a' + round));
            {
                AtomicFileWriter w(targets[t]);
                ASSERT_TRUE(w.write(bytes));
                ASSERT_TRUE(w.commit().ok) << "round " << round;
            }
            EXPECT_EQ(file_text(targets[t]), bytes) << "round " << round << ", target " << t;
        }
    }
    settle_replaced_files();
    settle_replaced_files();  // nothing left to wait for: returns at once
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(entries(d.path), targets.size());
}

// A child forked once the releaser's thread runs has the thread's record but not the thread:
// its commits close their replaced files themselves, and its exit (which destroys the
// releaser) neither waits for the parent's thread nor hangs.
TEST(AtomicWrite, AForkedChildLetsGoOfReplacedFilesItself) {
    TempDir d;
    const fs::path f = d.path / "model.zelk";
    ASSERT_TRUE(write_file_atomic(f, std::string(2u << 20, 'o')));
    ASSERT_TRUE(write_file_atomic(f, std::string(2u << 20, 'p')));  // the thread is running
    const std::string bytes(3u << 20, 'c');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(30);  // a hang ends the child instead of the test run
        const std::size_t before = entries("/proc/self/fd");
        const bool ok = write_file_atomic(f, bytes).ok;
        settle_replaced_files();  // returns at once: nothing was handed over here
        const bool let_go = entries("/proc/self/fd") == before;
        std::exit(ok && let_go ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not exit (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_text(f), bytes);
    settle_replaced_files();
}

// A save stopped by a termination signal leaves no temporary file beside its target, and the
// old file whole; the process still ends by the signal, as it would have without the handler.
TEST(AtomicWrite, ASaveEndedByATerminationSignalRemovesItsTemporaryFile) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir d;
        const fs::path f = d.path / "model.zelk";
        ASSERT_TRUE(write_file_atomic(f, "old"));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(30);  // a hang ends the child instead of the test run
            zelkor::platform::remove_temporaries_on_termination_signals();
            AtomicFileWriter w(f);
            w.write(std::string(1u << 20, 'n'));
            // A second write under way at once: every temporary goes.
            AtomicFileWriter other(d.path / "other.zelk");
            other.write("x");
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(entries(d.path), 3u) << "the old file and the two temporaries";
        ASSERT_EQ(::kill(child, sig), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << sig;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(entries(d.path), 1u) << "signal " << sig;
        EXPECT_EQ(file_text(f), "old");
    }
}

TEST(AtomicWrite, DiscardedWriterRemovesItsTemporaryFile) {
    TempDir d;
    fs::path f = d.path / "a.txt";
    ASSERT_TRUE(write_file_atomic(f, "old"));
    {
        AtomicFileWriter w(f);
        w.write("new");
    }
    EXPECT_EQ(file_text(f), "old");
    EXPECT_EQ(entries(d.path), 1u);
}

// A writer killed in the middle of its save of TARGET (no destructor runs, as after kill -9):
// the temporary file it left behind.
fs::path killed_writer_leftover(const fs::path& target) {
    std::vector<fs::path> before;
    for (const auto& e : fs::directory_iterator(target.parent_path())) before.push_back(e.path());
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        auto* killed = new AtomicFileWriter(target);
        killed->write(std::string(1 << 20, 'k'));
        ::_exit(killed->good() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        if (std::find(before.begin(), before.end(), e.path()) == before.end()) return e.path();
    return {};
}

// The writer's temporary files carry a mark in their names: its prefix, six random characters
// and six characters hashed from the target's name and those, which any other name lacks. The
// writer's own names read back as their target's; a name of the same shape with another mark,
// another target's name or a character outside the set does not.
TEST(AtomicWrite, TemporaryNamesCarryTheWritersMark) {
    const std::string own = temporary_name("/m/model.zelk", "Ab12Cd");
    EXPECT_EQ(own.rfind(".model.zelk.tmp-Ab12Cd", 0), 0u) << own;
    ASSERT_EQ(own.size(), std::string(".model.zelk.tmp-").size() + 12);
    EXPECT_EQ(temporary_target_name(own), "model.zelk");
    EXPECT_EQ(temporary_target_name(temporary_name("a.tmp-b.zelk", "000000")), "a.tmp-b.zelk");
    // A long name keeps its first 237 bytes, so the whole name stays within 255.
    const std::string long_name(250, 'n');
    const std::string long_temp = temporary_name(long_name, "zzzzzz");
    EXPECT_EQ(long_temp.size(), 255u);
    EXPECT_EQ(temporary_target_name(long_temp), long_name.substr(0, 237));

    std::string other_mark = own;
    other_mark.back() = other_mark.back() == 'a' ? 'b' : 'a';
    std::string wrong_char = own;
    wrong_char[wrong_char.size() - 8] = '-';
    for (const std::string& name : {
             std::string(".model.zelk.tmp-ABCDEF"),        // the six characters of a plain name
             std::string(".model.zelk.tmp-ABCDEFABCDEF"),  // twelve, no mark
             other_mark, wrong_char,
             ".x" + own.substr(1),                               // another target, same mark
             own.substr(1),                                      // no leading dot
             std::string(".tmp-Ab12Cd") + own.substr(own.size() - 6),
             std::string(""),
         }) {
        EXPECT_EQ(temporary_target_name(name), "") << name;
    }
}

// A save removes what earlier saves of the same file left when they were killed: the files
// that carry the writer's mark for its target, in its own folder, that are regular files of
// this user and that no writer holds. A user's file named like a temporary file (the six
// characters of old, or twelve without the mark) stays, whatever it holds; so do a save
// being written (its lock held), another file's temporaries, links, folders, files of another
// user and files in other folders.
TEST(AtomicWrite, StaleTemporaryFilesOfTheTargetAreRemovedAndNothingElse) {
    TempDir d;
    const fs::path f = d.path / "model.zelk";
    ASSERT_TRUE(write_file_atomic(f, "old"));
    const fs::path killed = killed_writer_leftover(f);
    ASSERT_FALSE(killed.empty());
    EXPECT_EQ(temporary_target_name(killed.filename().string()), "model.zelk") << killed;

    const auto make = [&](const std::string& name, const std::string& text = "stale") {
        std::ofstream(d.path / name) << text;
        return d.path / name;
    };
    // Left by killed writes as well: an earlier one of the same file, and one named by hand as
    // the writer names them.
    const fs::path stale[] = {killed, make(temporary_name(f, "abc123"))};
    const fs::path kept[] = {
        make(".model.zelk.tmp-ABCDEF", "a user's notes"),
        make(".model.zelk.tmp-ABCDEFGHIJKL", "a user's notes"),
        make(temporary_name(d.path / "other.zelk", "abc123")),
        make(".model.zelk.tmp-ab"),
        make("model.zelk.tmp-abc123"),
        make(".model.zelk.old-abc123"),
    };
    fs::create_directory(d.path / temporary_name(f, "folder"));
    fs::create_symlink(kept[2], d.path / temporary_name(f, "linked"));
    fs::create_directory(d.path / "sub");
    const fs::path elsewhere = d.path / "sub" / temporary_name(d.path / "sub" / "model.zelk", "abc123");
    std::ofstream(elsewhere) << "elsewhere";
    // A save of the same file in progress holds its temporary file.
    AtomicFileWriter live(f);
    ASSERT_TRUE(live.good()) << live.error();
    live.write("live");
    fs::path others;
    if (::geteuid() == 0) {
        others = make(temporary_name(f, "nobody"));
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    }

    ASSERT_TRUE(write_file_atomic(f, "new"));
    EXPECT_EQ(file_text(f), "new");
    for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(file_text(kept[0]), "a user's notes");
    EXPECT_TRUE(fs::is_directory(d.path / temporary_name(f, "folder")));
    EXPECT_TRUE(fs::is_symlink(d.path / temporary_name(f, "linked")));
    EXPECT_TRUE(fs::exists(elsewhere));
    if (!others.empty()) {
        EXPECT_TRUE(fs::exists(others));
    }
    // The save that was being written still completes.
    ASSERT_TRUE(live.commit());
    EXPECT_EQ(file_text(f), "live");
}

// A folder's stale temporary files of every target go at once, by the same rule: killed
// writes of two files (one never made) and a marker's temporary file; the files themselves, a
// user's file named alike, a save under way and a subfolder's leftovers stay.
TEST(AtomicWrite, AFoldersStaleTemporaryFilesOfEveryTargetAreRemoved) {
    TempDir d;
    const fs::path a = d.path / "a.zelk", b = d.path / "b.zelk.owner";
    ASSERT_TRUE(write_file_atomic(a, "a"));
    const fs::path stale[] = {killed_writer_leftover(a), killed_writer_leftover(b),
                              killed_writer_leftover(d.path / "never-made.zelk")};
    for (const fs::path& p : stale) ASSERT_FALSE(p.empty());
    const fs::path notes = d.path / ".a.zelk.tmp-ABCDEF";
    std::ofstream(notes) << "a user's notes";
    fs::create_directory(d.path / "sub");
    const fs::path below = killed_writer_leftover(d.path / "sub" / "c.zelk");
    ASSERT_FALSE(below.empty());
    AtomicFileWriter live(d.path / "c.zelk");
    ASSERT_TRUE(live.good()) << live.error();

    EXPECT_EQ(remove_stale_temporaries_in(d.path), 3u);
    for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_EQ(file_text(a), "a");
    EXPECT_EQ(file_text(notes), "a user's notes");
    EXPECT_TRUE(fs::exists(below));
    ASSERT_TRUE(live.commit());
    EXPECT_EQ(remove_stale_temporaries_in(d.path / "missing"), 0u);
}

// Saving to a symbolic link replaces the file it points to, beside that file,
// and the link stays a link: relative and absolute links, a chain of two, and
// a link to a file not yet made.
TEST(AtomicWrite, ALinkIsFollowedAndStays) {
    TempDir d;
    fs::create_directory(d.path / "real");
    fs::create_directory(d.path / "links");
    const fs::path real = d.path / "real" / "model.zelk";
    ASSERT_TRUE(write_file_atomic(real, "old"));
    fs::create_symlink("../real/model.zelk", d.path / "links" / "relative.zelk");
    fs::create_symlink(real, d.path / "links" / "absolute.zelk");
    fs::create_symlink("relative.zelk", d.path / "links" / "chain.zelk");
    fs::create_symlink("../real/new.zelk", d.path / "links" / "dangling.zelk");

    const struct {
        const char* link;
        const char* bytes;
        const char* file;
    } cases[] = {
        {"relative.zelk", "via relative", "model.zelk"},
        {"absolute.zelk", "via absolute", "model.zelk"},
        {"chain.zelk", "via chain", "model.zelk"},
        {"dangling.zelk", "made through the link", "new.zelk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = d.path / "links" / c.link;
        const auto r = write_file_atomic(link, c.bytes);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(file_text(d.path / "real" / c.file), c.bytes);
        EXPECT_EQ(file_text(link), c.bytes);
    }
    EXPECT_EQ(entries(d.path / "links"), 4u) << "a link was replaced or a temporary file left";
    EXPECT_EQ(entries(d.path / "real"), 2u) << "temporary file left beside the target";
}

TEST(AtomicWrite, ALinkLoopIsRefused) {
    TempDir d;
    fs::create_symlink("b", d.path / "a");
    fs::create_symlink("a", d.path / "b");
    const auto r = write_file_atomic(d.path / "a", "x");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot follow the link"), std::string::npos) << r.error;
    EXPECT_TRUE(fs::is_symlink(d.path / "a"));
    EXPECT_EQ(entries(d.path), 2u);
}

// A folder, FIFO, socket or device is never turned into a regular file, and
// the refusal is a sentence that says what the target is.
TEST(AtomicWrite, ATargetThatIsNotARegularFileIsRefusedAndKept) {
    TempDir d;
    int sock = -1;
    const std::vector<OddTarget> targets = make_odd_targets(d.path, sock);
    const size_t before = entries(d.path);
    for (const OddTarget& t : targets) {
        SCOPED_TRACE(t.path.string());
        const mode_t type = mode_of(t.path) & S_IFMT;
        const auto r = write_file_atomic(t.path, "bytes");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "'" + t.path.string() + "' is " +
                               std::string(zelkor::platform::file_kind_text(t.kind)) +
                               ", not a regular file, so it is not replaced");
        EXPECT_EQ(mode_of(t.path) & S_IFMT, type);
        // Through a link the same.
        const fs::path link = d.path / ("link-to-" + t.path.filename().string());
        fs::create_symlink(t.path, link);
        EXPECT_FALSE(write_file_atomic(link, "bytes").ok);
        EXPECT_EQ(mode_of(t.path) & S_IFMT, type);
        fs::remove(link);
    }
    EXPECT_EQ(entries(d.path), before) << "temporary file left behind";
    if (sock >= 0) ::close(sock);
}

// As root the replaced file's owner and group stay; the set-user-id and
// set-group-id bits are never carried into the new file.
TEST(AtomicWrite, KeepsOwnerAndGroupButNeverSetIdBits) {
    TempDir d;
    const fs::path f = d.path / "tool.sh";
    ASSERT_TRUE(write_file_atomic(f, "old"));
    ASSERT_EQ(::chmod(f.c_str(), 06755), 0);
    ASSERT_TRUE(write_file_atomic(f, "new"));
    EXPECT_EQ(mode_of(f) & 07777, 0755u);

    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(f.c_str(), 06640), 0);
    ASSERT_TRUE(write_file_atomic(f, "newer"));
    struct stat st{};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(file_text(f), "newer");
}

// A read looks at the kind first: a FIFO with no writer is refused at once
// instead of blocking in the open, and so are a folder, a socket and a device.
TEST(ReadFile, RefusesEveryKindButARegularFileWithoutBlocking) {
    TempDir d;
    int sock = -1;
    const std::vector<OddTarget> targets = make_odd_targets(d.path, sock);
    ASSERT_GE(targets.size(), 3u);
    for (const OddTarget& t : targets) {
        SCOPED_TRACE(t.path.string());
        std::string out, err;
        ReadFailure why;
        EXPECT_FALSE(read_file(t.path, out, 100, &err, &why));
        EXPECT_EQ(why.problem, ReadProblem::not_a_file);
        EXPECT_EQ(why.kind, t.kind);
        EXPECT_EQ(zelkor::platform::file_kind(t.path), t.kind);
        EXPECT_NE(err.find(std::string(zelkor::platform::file_kind_text(t.kind))),
                  std::string::npos)
            << err;
        ReadableFile file;
        EXPECT_FALSE(file.open(t.path));
        EXPECT_EQ(file.fd(), -1);
    }
    if (sock >= 0) ::close(sock);
}

// Reads at an offset take the bytes from there, stop at the end of the file, and leave the
// offset that read() goes on from where it was.
TEST(ReadFile, ReadsAtAnOffsetLeaveTheFilesOffsetAlone) {
    TempDir d;
    const fs::path f = d.path / "data.bin";
    ASSERT_TRUE(write_file_atomic(f, "0123456789"));
    ReadableFile file;
    ASSERT_TRUE(file.open(f));
    char two[2];
    ASSERT_EQ(file.read(two, 2, f), 2);
    const struct {
        std::uint64_t offset;
        std::size_t size;
        const char* want;
    } cases[] = {{0, 4, "0123"}, {6, 4, "6789"}, {8, 4, "89"}, {10, 4, ""}, {99, 4, ""}};
    for (const auto& c : cases) {
        char buffer[4] = {};
        const std::int64_t n = file.read_at(buffer, c.size, c.offset);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<std::int64_t>(n, 0))),
                  c.want)
            << c.offset;
    }
    char rest[16];
    const std::int64_t n = file.read(rest, sizeof rest, f);
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(std::max<std::int64_t>(n, 0))),
              "23456789");
    ReadableFile closed;
    EXPECT_EQ(closed.read_at(two, 2, 0), -1);
}

TEST(ReadFile, SaysWhyAFileCouldNotBeRead) {
    TempDir d;
    std::string out, err;
    ReadFailure why;
    EXPECT_FALSE(read_file(d.path / "none", out, 100, &err, &why));
    EXPECT_EQ(why.problem, ReadProblem::missing);
    EXPECT_FALSE(read_file(d.path / "none" / "deeper", out, 100, &err, &why));
    EXPECT_EQ(why.problem, ReadProblem::missing);

    const fs::path f = d.path / "data.bin";
    ASSERT_TRUE(write_file_atomic(f, "0123456789"));
    EXPECT_FALSE(read_file(f, out, 9, &err, &why));
    EXPECT_EQ(why.problem, ReadProblem::too_large);
    ASSERT_TRUE(read_file(f, out, 10, &err, &why));
    EXPECT_EQ(why.problem, ReadProblem::none);
    EXPECT_EQ(out, "0123456789");
    ReadableFile file;
    ASSERT_TRUE(file.open(f));
    EXPECT_EQ(file.size(), 10u);
    EXPECT_GE(file.fd(), 0);
    ReadableFile moved = std::move(file);
    EXPECT_EQ(file.fd(), -1);
    EXPECT_GE(moved.fd(), 0);

    // Permission is asked of a user that is not root, in a child.
    ASSERT_EQ(::chmod(d.path.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        if (::access(f.c_str(), R_OK) == 0) ::_exit(4);
        std::string o;
        ReadFailure w;
        const bool ok = read_file(f, o, 100, nullptr, &w);
        ::_exit(!ok && w.problem == ReadProblem::permission ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4) GTEST_SKIP() << "cannot drop root";
    EXPECT_EQ(WEXITSTATUS(status), 0);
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

// Paths resolved as the system walks them: links followed wherever they stand (a dangling
// one to the name it points to), "." and ".." taken out after each link, a missing tail
// kept as written.
TEST(ResolvePath, FollowsLinksAndKeepsAMissingTail) {
    TempDir d;
    const fs::path root = fs::canonical(d.path);
    fs::create_directories(root / "a" / "b");
    fs::create_directories(root / "far");
    fs::create_symlink(root / "far", root / "a" / "abs-link");
    fs::create_symlink("../far", root / "a" / "rel-link");
    fs::create_symlink(root / "far" / "not-yet", root / "a" / "dangling");
    fs::create_symlink("loop2", root / "loop1");
    fs::create_symlink("loop1", root / "loop2");
    const struct {
        std::string path;
        std::string want;  // relative to the scratch folder
    } cases[] = {
        {"a/b", "a/b"},
        {"a/./b/../b/", "a/b"},
        {"a/abs-link/x.zelk", "far/x.zelk"},
        {"a/rel-link/../a", "a"},  // ".." after a link leaves the link's target
        {"a/dangling", "far/not-yet"},
        {"a/new/../../far/y", "far/y"},
        {"a/b/missing/deeper/z", "a/b/missing/deeper/z"},
        {"../" + root.filename().string() + "/a", "a"},
    };
    for (const auto& c : cases) {
        fs::path out;
        int err = 0;
        ASSERT_TRUE(zelkor::platform::resolve_path(root, c.path, out, err)) << c.path;
        EXPECT_EQ(out, root / c.want) << c.path;
    }
    fs::path out;
    int err = 0;
    ASSERT_TRUE(zelkor::platform::resolve_path(root, root / "a" / "abs-link", out, err));
    EXPECT_EQ(out, root / "far");
    ASSERT_TRUE(zelkor::platform::resolve_path(root, "/..", out, err));
    EXPECT_EQ(out, fs::path("/"));
    EXPECT_FALSE(zelkor::platform::resolve_path(root, "loop1/x", out, err));
    EXPECT_EQ(err, ELOOP);
}

TEST(ResolvePath, InsideComparesWholeParts) {
    const struct {
        const char* folder;
        const char* path;
        bool inside;
    } cases[] = {
        {"/w", "/w", true},      {"/w", "/w/x", true},  {"/w", "/wx", false},
        {"/w/x", "/w", false},   {"/", "/any", true},   {"/w", "/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zelkor::platform::path_is_inside(c.folder, c.path), c.inside) << c.folder << " " << c.path;
    }
}
