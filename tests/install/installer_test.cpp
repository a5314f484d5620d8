// The installer that scripts/package.sh makes from an installed tree: a first
// install and an update for the current user in a scratch HOME (after which the
// console reports the new release), an install for all users below DESTDIR, the
// restart, and what it refuses: bad arguments, a
// damaged payload, a target it cannot write, a step that fails half-way, and a
// second installer running at the same time.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "install_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace zelkor::testing;
using zelkor::test::Shell;

class Installer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = make_scratch("zelkor-installer");
        stage_ = root_ / "stage";
        if (!install_build(stage_)) return;
        first_ = package_stage(stage_, "1.0.0", root_ / "out");
        second_ = package_stage(stage_, "1.1.0", root_ / "out");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void SetUp() override {
        ASSERT_FALSE(first_.empty());
        ASSERT_FALSE(second_.empty());
        // A blank in every path the installer writes.
        home_ = root_ / ("home " + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(home_);
        base_ = home_ / ".local/share/zelkor";
    }
    // Runs INSTALLER with ARGS for the scratch HOME's user; an install for all users
    // only ever goes below a DESTDIR in HOME.
    Shell run(const fs::path& installer, std::string args, std::string env = "") {
        if (args.find("--all-users") == std::string::npos)
            args += " --current-user";
        else if (env.find("DESTDIR=") == std::string::npos)
            env += " DESTDIR=" + quoted(home_ / "dest");
        return sh(clean_env(home_, env) + quoted(installer) + " " + args);
    }
    // The release folder "current" names, "" when there is no link.
    std::string current() const {
        std::error_code ec;
        return fs::read_symlink(base_ / "current", ec).string();
    }
    // Every name in the installation's folder.
    std::set<std::string> names() const {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(base_, ec)) out.insert(e.path().filename().string());
        return out;
    }
    // Files left under HOME by an unfinished step (temporaries beside their targets).
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(home_, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string n = it->path().filename().string();
            if (n.find(".new-") != std::string::npos || (n.rfind(".install.", 0) == 0 && n != ".install.lock"))
                out.push_back(it->path().string());
        }
        return out;
    }

    static fs::path root_, stage_, first_, second_;
    fs::path home_, base_;
};

fs::path Installer::root_, Installer::stage_, Installer::first_, Installer::second_;

}  // namespace

TEST_F(Installer, InstallsForTheCurrentUserWithLinksEntryAndFileType) {
    const fs::path log = home_ / "install.log";
    const auto r = run(first_, "--silent --no-restart --current-user --log=" + quoted(log));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");  // silent
    EXPECT_NE(slurp(log).find("installed Zelkor 1.0.0 in " + (base_ / "1.0.0").string()), std::string::npos)
        << slurp(log);
    EXPECT_EQ(current(), "1.0.0");
    EXPECT_EQ(names(), (std::set<std::string>{".install.lock", "1.0.0", "current"}));
    EXPECT_EQ(fs::status(base_).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(slurp(base_ / "1.0.0/.zelkor-release"), "1.0.0\n");
    EXPECT_EQ(fs::read_symlink(home_ / ".local/bin/zelkor_cli"), base_ / "current/bin/zelkor_cli");
    EXPECT_TRUE(fs::is_regular_file(home_ / ".local/share/mime/packages/zelkor.xml"));
    EXPECT_TRUE(fs::is_regular_file(home_ / ".local/share/mime/mime.cache"));  // the database was updated
    const auto listed = sh(clean_env(home_) + quoted(home_ / ".local/bin/zelkor_cli") + " list-profiles");
    EXPECT_EQ(listed.code, 0) << listed.out;
    EXPECT_NE(listed.out.find("5 of 5 profile(s)"), std::string::npos) << listed.out;
    if (!kBuiltWithWindow) return;
    EXPECT_EQ(fs::read_symlink(home_ / ".local/bin/zelkor_win32"), base_ / "current/bin/zelkor_win32");
    const fs::path entry = home_ / ".local/share/applications/zelkor.desktop";
    // Quoted for its blank.
    EXPECT_EQ(line_starting(slurp(entry), "Exec="),
              "Exec=\"" + (base_ / "current/bin/zelkor_win32").string() + "\" %f");
    const auto valid = sh("desktop-file-validate " + quoted(entry));
    EXPECT_EQ(valid.code, 0) << valid.out;
    for (const char* size : {"48x48", "128x128", "256x256"})
        EXPECT_TRUE(fs::is_regular_file(home_ / ".local/share/icons/hicolor" / size / "apps/zelkor.png")) << size;
    // A double click on a model opens it with Zelkor.
    if (sh("command -v gio").code == 0) {
        const auto mime = sh(clean_env(home_, "XDG_DATA_DIRS=/usr/share") + "gio mime application/x-zelkor");
        EXPECT_EQ(line_starting(mime.out, "Default application for ").find("application/x-zelkor"), 25u) << mime.out;
        EXPECT_NE(line_starting(mime.out, "Default application for ").find(": zelkor.desktop"), std::string::npos)
            << mime.out;
    }
}

TEST_F(Installer, UpdateSwitchesToTheNewReleaseAndRemovesTheOld) {
    ASSERT_EQ(run(first_, "--silent --no-restart").code, 0);
    const auto r = run(second_, "--no-restart --current-user");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("zelkor installer: installed Zelkor 1.1.0 in " + (base_ / "1.1.0").string() + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(current(), "1.1.0");
    EXPECT_EQ(names(), (std::set<std::string>{".install.lock", "1.1.0", "current"}));
    EXPECT_EQ(slurp(base_ / "current/.zelkor-release"), "1.1.0\n");
    EXPECT_EQ(sh(clean_env(home_) + quoted(home_ / ".local/bin/zelkor_cli") + " list-profiles").code, 0);
    // The same release again goes into a folder of its own, and the one it replaces goes.
    ASSERT_EQ(run(second_, "--silent --no-restart").code, 0);
    EXPECT_EQ(current().rfind("1.1.0-", 0), 0u) << current();
    EXPECT_EQ(names(), (std::set<std::string>{".install.lock", current(), "current"}));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Installer, InstalledConsoleReportsTheReleaseItCameIn) {
    // The next release's tree: this build's with the console program linked for the next
    // version; before the update the console reports this build's version, after it the next.
    const fs::path stage = home_ / "stage";
    fs::copy(stage_, stage, fs::copy_options::recursive);
    fs::copy_file(ZELKOR_CLI_NEXT_PATH, stage / "bin/zelkor_cli", fs::copy_options::overwrite_existing);
    const fs::path next = package_stage(stage, ZELKOR_NEXT_VERSION, home_ / "out");
    ASSERT_FALSE(next.empty());
    const std::string console = clean_env(home_) + quoted(home_ / ".local/bin/zelkor_cli") + " --version";
    ASSERT_EQ(run(first_, "--silent --no-restart").code, 0);
    EXPECT_EQ(sh(console).out, std::string("zelkor_cli ") + ZELKOR_BUILD_VERSION + "\n");
    ASSERT_EQ(run(next, "--silent --no-restart").code, 0);
    EXPECT_EQ(current(), ZELKOR_NEXT_VERSION);
    EXPECT_EQ(sh(console).out, std::string("zelkor_cli ") + ZELKOR_NEXT_VERSION + "\n");
}

TEST_F(Installer, RefusesBadArgumentsBeforeTouchingAnything) {
    struct Case {
        const char* args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"--bogus", 1, "failed: unknown argument --bogus"},
        {"--current-user --all-users", 1, "failed: --current-user and --all-users exclude each other"},
        {"--silent /tmp", 1, ""},
        {"--help", 0, "Usage: "},
    };
    for (const Case& c : cases) {
        const auto r = run(first_, c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_FALSE(fs::exists(base_)) << c.args;
    }
    // The packaging script refuses what would not make a readable installer.
    const std::string package = "bash " + quoted(std::string(ZELKOR_SOURCE_DIR) + "/scripts/package.sh") + " ";
    const auto version = sh(package + "1.2.3.4 --stage " + quoted(stage_) + " --out " + quoted(home_));
    EXPECT_EQ(version.code, 2);
    EXPECT_NE(version.out.find("\"1.2.3.4\" is not a version"), std::string::npos) << version.out;
    fs::create_directories(home_ / "empty");
    const auto empty = sh(package + "1.2.3 --stage " + quoted(home_ / "empty") + " --out " + quoted(home_));
    EXPECT_EQ(empty.code, 1);
    EXPECT_NE(empty.out.find("holds no bin/zelkor_cli"), std::string::npos) << empty.out;
}

TEST_F(Installer, DamagedPayloadIsRefusedAndTheOldInstallationKept) {
    ASSERT_EQ(run(first_, "--silent --no-restart").code, 0);
    // One byte of the payload changed, the header (and its checksum) left as it was.
    std::string bytes = slurp(second_);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
    const fs::path damaged = home_ / "zelkor-1.1.0-setup.run";
    write_text(damaged, bytes);
    fs::permissions(damaged, fs::perms::owner_all);
    const auto r = run(damaged, "--no-restart --log=" + quoted(home_ / "install.log"));
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("failed: the installer is damaged"), std::string::npos) << r.out;
    EXPECT_NE(slurp(home_ / "install.log").find("the earlier installation was kept"), std::string::npos);
    EXPECT_EQ(current(), "1.0.0");
    EXPECT_EQ(names(), (std::set<std::string>{".install.lock", "1.0.0", "current"}));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Installer, WithoutWriteAccessItFailsAndKeepsTheOldInstallation) {
    ASSERT_EQ(run(first_, "--silent --no-restart").code, 0);
    Shell r;
    if (::geteuid() == 0) {
        // Root writes anywhere: the installer runs as nobody, on folders root owns.
        for (const fs::path& p : {root_, home_, root_ / "out"}) ::chmod(p.c_str(), 0755);
        r = sh(clean_env(home_) + "setpriv --reuid=65534 --regid=65534 --clear-groups " + quoted(second_) +
               " --no-restart --current-user");
    } else {
        ::chmod(base_.c_str(), 0500);
        r = run(second_, "--no-restart --current-user");
        ::chmod(base_.c_str(), 0700);
    }
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("failed: cannot write to " + base_.string()), std::string::npos) << r.out;
    EXPECT_EQ(current(), "1.0.0");
    EXPECT_EQ(names(), (std::set<std::string>{".install.lock", "1.0.0", "current"}));
}

TEST_F(Installer, AStepThatFailsHalfWayUndoesTheWholeRun) {
    ASSERT_EQ(run(first_, "--silent --no-restart").code, 0);
    // The folder of desktop entries cannot be made: a file holds its name.
    const fs::path applications = home_ / ".local/share/applications";
    fs::remove_all(applications);
    write_text(applications, "not a folder\n");
    const fs::path bin = home_ / ".local/bin";
    const auto r = run(second_, "--no-restart");
    if (!kBuiltWithWindow) {
        // Without a window program there is no desktop entry to stop the run.
        EXPECT_EQ(r.code, 0) << r.out;
        return;
    }
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("failed: cannot create " + applications.string()), std::string::npos) << r.out;
    EXPECT_EQ(current(), "1.0.0");
    EXPECT_EQ(names(), (std::set<std::string>{".install.lock", "1.0.0", "current"}));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(fs::read_symlink(bin / "zelkor_cli"), base_ / "current/bin/zelkor_cli");
}

// A run killed where it could not clean up (kill -9) leaves its temporaries beside the
// targets and its work folder; the next run removes them before it starts, and keeps what
// belongs to a process that still runs and every name it did not make.
TEST_F(Installer, RemovesTheLeftoversOfAKilledRun) {
    ASSERT_EQ(run(first_, "--silent --no-restart").code, 0);
    const fs::path bin = home_ / ".local/bin";
    const fs::path share = home_ / ".local/share";
    const std::string dead = "2147483646";  // above any process id the kernel hands out
    const std::string live = std::to_string(::getpid());
    const std::vector<fs::path> left = {
        bin / (".zelkor_cli.new-" + dead),
        bin / (".zelkor_win32.new-" + dead),
        share / "mime/packages" / (".zelkor.xml.new-" + dead),
        share / "icons/hicolor/48x48/apps" / (".zelkor.png.new-" + dead),
        share / "icons/hicolor/256x256/apps" / (".zelkor.png.new-" + dead),
        share / "applications" / (".zelkor.desktop.new-" + dead),
        base_ / (".current.new-" + dead),
        base_ / (".current.undo-" + dead),
    };
    for (const fs::path& p : left) {
        fs::create_directories(p.parent_path());
        // The links of bin/ and of "current" are left as links (dangling ones, too).
        if (p.parent_path() == bin || p.parent_path() == base_)
            fs::create_symlink(base_ / "gone/bin/zelkor_cli", p);
        else
            write_text(p, "half written\n");
    }
    const fs::path work = base_ / ".install.Ab12Cd";
    write_text(work / "payload.tar.gz", "part of a payload");
    const std::vector<fs::path> kept = {bin / (".zelkor_cli.new-" + live), bin / (".zelkor_cli.new-x" + dead),
                                        bin / (".other.new-" + dead), share / "applications" / "zelkor.desktop.new-1"};
    for (const fs::path& p : kept) write_text(p, "not the installer's to remove\n");
    const auto r = run(second_, "--no-restart");
    ASSERT_EQ(r.code, 0) << r.out;
    for (const fs::path& p : left) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
        EXPECT_NE(r.out.find("removed " + p.string() + ", left by an earlier run"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(work));
    for (const fs::path& p : kept) EXPECT_TRUE(fs::is_regular_file(p)) << p;
    EXPECT_EQ(current(), "1.1.0");
    EXPECT_EQ(fs::read_symlink(bin / "zelkor_cli"), base_ / "current/bin/zelkor_cli");
}

TEST_F(Installer, SecondInstallerWaitsForTheFirstAndNeverMixesReleases) {
    // While another holds the lock, the installer waits and changes nothing.
    ASSERT_EQ(run(first_, "--silent --no-restart").code, 0);
    const int lock = ::open((base_ / ".install.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const fs::path log = home_ / "waiting.log";
    Shell waited;
    std::thread installer([&] { waited = run(second_, "--silent --no-restart --log=" + quoted(log)); });
    bool says_waiting = false;
    for (int i = 0; i < 1200 && !says_waiting; ++i) {
        says_waiting = slurp(log).find("another installer is running; waiting for it") != std::string::npos;
        if (!says_waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(says_waiting) << slurp(log);
    EXPECT_EQ(current(), "1.0.0");
    EXPECT_EQ(names(), (std::set<std::string>{".install.lock", "1.0.0", "current"}));
    ::flock(lock, LOCK_UN);
    ::close(lock);
    installer.join();
    EXPECT_EQ(waited.code, 0) << waited.out;
    EXPECT_EQ(current(), "1.1.0");

    // Two at once: both finish, and the installation is one of them, whole.
    const auto both = sh("(" + clean_env(home_) + quoted(first_) + " --silent --no-restart --current-user; echo $? > " +
                         quoted(home_ / "a.rc") + ") & (" + clean_env(home_) + quoted(second_) +
                         " --silent --no-restart --current-user; echo $? > " + quoted(home_ / "b.rc") + ") & wait");
    EXPECT_EQ(both.code, 0) << both.out;
    EXPECT_EQ(slurp(home_ / "a.rc"), "0\n");
    EXPECT_EQ(slurp(home_ / "b.rc"), "0\n");
    const std::string now = current();
    EXPECT_EQ(names(), (std::set<std::string>{".install.lock", now, "current"}));
    const std::string release = slurp(base_ / now / ".zelkor-release");
    EXPECT_TRUE(release == "1.0.0\n" || release == "1.1.0\n") << release;
    EXPECT_EQ(now.rfind(release.substr(0, release.size() - 1), 0), 0u) << now << " holds " << release;
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Installer, InstallsForAllUsersBelowDestdir) {
    const fs::path dest = home_ / "dest";
    const auto r = run(first_, "--silent --no-restart --all-users", "DESTDIR=" + quoted(dest));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(fs::read_symlink(dest / "opt/zelkor/current"), "1.0.0");
    EXPECT_TRUE(fs::is_regular_file(dest / "opt/zelkor/1.0.0/bin/zelkor_cli"));
    // The links and the entry name the programs where they run, without DESTDIR.
    EXPECT_EQ(fs::read_symlink(dest / "usr/local/bin/zelkor_cli"), "/opt/zelkor/current/bin/zelkor_cli");
    EXPECT_TRUE(fs::is_regular_file(dest / "usr/local/share/mime/packages/zelkor.xml"));
    EXPECT_FALSE(fs::exists(base_));
    if (kBuiltWithWindow) {
        EXPECT_EQ(line_starting(slurp(dest / "usr/local/share/applications/zelkor.desktop"), "Exec="),
                  "Exec=/opt/zelkor/current/bin/zelkor_win32 %f");
    }
}

TEST_F(Installer, StartsTheInstalledWindowAfterwardsUnlessToldNot) {
    // A tree whose window program notes that it was started, and with what.
    const fs::path stage = home_ / "stage";
    fs::copy(stage_, stage, fs::copy_options::recursive);
    fs::remove(stage / "bin/zelkor_win32");
    write_text(stage / "bin/zelkor_win32", "#!/bin/sh\nprintf '%s %s\\n' \"$0\" \"$*\" > \"$HOME/started.tmp\"\n"
                                           "mv \"$HOME/started.tmp\" \"$HOME/started\"\n");
    fs::permissions(stage / "bin/zelkor_win32", fs::perms::owner_all);
    const fs::path installer = package_stage(stage, "2.0.0", home_ / "out");
    ASSERT_FALSE(installer.empty());

    ASSERT_EQ(run(installer, "--silent --no-restart", "DISPLAY=:99").code, 0);
    EXPECT_FALSE(fs::exists(home_ / "started"));
    ASSERT_EQ(run(installer, "--silent").code, 0);  // no display: nothing to start
    EXPECT_FALSE(fs::exists(home_ / "started"));
    ASSERT_EQ(run(installer, "--silent", "DISPLAY=:99").code, 0);
    for (int i = 0; i < 1200 && !fs::exists(home_ / "started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(slurp(home_ / "started"), (base_ / "current/bin/zelkor_win32").string() + " \n");
}

TEST_F(Installer, RunsFromTheDescriptorItWasCheckedThrough) {
    // The update service starts the installer from the descriptor it verified (as
    // /dev/fd/N), at the end of the file; the descriptor's number is whatever it was.
    for (int number : {5, 8, 9}) {
        fs::remove_all(home_ / ".local");
        const int fd = ::open(first_.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::lseek(fd, 0, SEEK_END);
        const fs::path out = home_ / ("out-" + std::to_string(number));
        const std::string home = "HOME=" + home_.string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The copy is inherited; when open() already gave that number, the
            // descriptor itself must lose close-on-exec instead (dup2 onto itself
            // leaves the flag, and the script's interpreter could not open it).
            if (fd == number)
                ::fcntl(number, F_SETFD, 0);
            else
                ::dup2(fd, number);
            const int sink = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(sink, 1);
            ::dup2(sink, 2);
            char* argv[] = {const_cast<char*>(first_.c_str()), const_cast<char*>("--current-user"),
                            const_cast<char*>("--no-restart"), nullptr};
            char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>(home.c_str()), nullptr};
            ::fexecve(number, argv, envp);
            ::_exit(127);
        }
        ::close(fd);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << number << "\n" << slurp(out);
        EXPECT_EQ(current(), "1.0.0") << number << "\n" << slurp(out);
    }
}
