// Crash marker, error report, install id, developer mode and the identity
// query of announcement requests.
#include "app/update/crash_report.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/services/workers.h"
#include "update_fixture.h"

namespace zelkor::testing {
namespace {
namespace fs = std::filesystem;

using CrashReport = UpdateTest;

// A process id that no process has any more.
std::uint32_t ended_pid() {
    // The child exits at once and the parent waits for it. Without the wait it would stay a
    // zombie, and its process id would still exist when a marker names it.
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return static_cast<std::uint32_t>(pid);
}

// A report is posted on a worker, so a test has to come through here before it reads the server's
// request log. The count is polled every 10 ms, and finished workers are reaped only once none is
// running.
void wait_for_workers(WorkerRegistry& workers) {
    while (workers.running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers.reap();
}

TEST(CrashReportRules, DottedVersions) {
    // A part may have up to five digits: 12345 passes here, while 123456 is refused in the list
    // below.
    for (const char* yes : {"0.2.12", "1.2.3", "12345.0.99999"}) EXPECT_TRUE(is_dotted_version(yes)) << yes;
    for (const char* no : {"1.2", "1.2.3.4", "1..2", "1.2.x", "123456.0.0", "", "1.2.3-beta", ".1.2", "1.2.3."})
        EXPECT_FALSE(is_dotted_version(no)) << no;
    EXPECT_EQ(error_report_path("0.2.12"), "/loi/0.2.12");
    // A version that is not dotted gives an empty path, never a partial one.
    EXPECT_EQ(error_report_path("0.2"), "");
}

TEST_F(CrashReport, MarkerFilesRoundTripAndRefusals) {
    const std::string path = (config_dir() / "crash.txt").string();
    EXPECT_EQ(crash_marker_path(), path);
    // The marker is one line: the version, a tab, the process id in decimal and a newline.
    ASSERT_TRUE(write_crash_marker(path, "0.2.12", 4242));
    EXPECT_EQ(slurp_file(path), "0.2.12\t4242\n");
    const CrashMarker m = read_crash_marker(path);
    EXPECT_EQ(m.version, "0.2.12");
    EXPECT_EQ(m.pid, 4242u);
    // A refused write must not touch the file. The three calls fail for a short version, process
    // id 0 and an empty path, and the first marker is still there afterwards.
    EXPECT_FALSE(write_crash_marker(path, "0.2", 5));
    EXPECT_FALSE(write_crash_marker(path, "0.2.12", 0));
    EXPECT_FALSE(write_crash_marker("", "0.2.12", 5));
    EXPECT_EQ(slurp_file(path), "0.2.12\t4242\n");

    // Each text spoils one thing, such as a space in place of the tab or letters after the digits.
    // 99999999999 is above 4294967295, the largest 32-bit value. One bad field voids both, so a
    // caller never sees a version without its process id.
    for (const char* bad : {"0.2\t5\n", "0.2.12\t0\n", "0.2.12\t-1\n", "0.2.12 5\n", "0.2.12\t99999999999\n",
                            "0.2.12\t5x\n", "0.2.12\t\n", ""}) {
        write_bytes(path, bad);
        const CrashMarker r = read_crash_marker(path);
        EXPECT_EQ(r.version, "") << bad;
        EXPECT_EQ(r.pid, 0u) << bad;
    }
    // Blanks around either field and a Windows line end are trimmed, so this still reads as
    // process 77.
    write_bytes(path, " 0.2.12 \t 77 \r\n");
    EXPECT_EQ(read_crash_marker(path).pid, 77u);
    clear_crash_marker(path, 78);  // another process's marker stays
    EXPECT_TRUE(fs::exists(path));
    clear_crash_marker(path, 77);
    EXPECT_FALSE(fs::exists(path));
}

// Arming has to read the old marker before it writes its own over it. Here 0.2.11 with a dead
// process id becomes the pending report, and the file then names 0.2.12 and this process.
TEST_F(CrashReport, ArmTurnsAnEndedProcessesMarkerIntoAReport) {
    ::setenv("ZELKOR_LOI_URL", "https://127.0.0.1:1", 1);
    const std::string path = crash_marker_path();
    write_bytes(path, "0.2.11\t" + std::to_string(ended_pid()) + "\n");
    arm_crash_marker();
    EXPECT_EQ(pending_error_report(), "0.2.11");
    EXPECT_EQ(slurp_file(path), "0.2.12\t" + std::to_string(::getpid()) + "\n");

    // A marker of an instance that is still running is no crash.
    pending_error_report().clear();
    // The copy gives the running program a file name that the loop below can find in its /proc
    // link.
    const fs::path probe = root_ / "zelkor_probe";
    fs::copy_file("/bin/sleep", probe);
    const pid_t live = fork();
    if (live == 0) {
        // Thirty seconds is well beyond the 5 seconds (500 rounds of 10 ms) that the loop may
        // take, so the probe is still alive when the marker is armed.
        execl(probe.c_str(), probe.c_str(), "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The child becomes the probe once exec is done.
    for (int i = 0; i < 500; ++i) {
        char target[4096] = {};
        const std::string exe = "/proc/" + std::to_string(live) + "/exe";
        // readlink adds no terminating zero, so the text is built from the returned length. Until
        // exec is done the link still names the test program, which is why the name is checked and
        // not just the call's success.
        const ssize_t n = ::readlink(exe.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, n).find("zelkor_probe") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    write_bytes(path, "0.2.12\t" + std::to_string(live) + "\n");
    arm_crash_marker();
    EXPECT_EQ(pending_error_report(), "");
    ::kill(live, SIGKILL);
    // Reaps the killed probe so that no zombie outlives the test.
    waitpid(live, nullptr, 0);

    // Developer machines write no marker unless an error-report address is set.
    fs::remove(path);
    ::unsetenv("ZELKOR_LOI_URL");
    ::setenv("ZELKOR_DEV", "1", 1);
    arm_crash_marker();
    EXPECT_FALSE(fs::exists(path));
}

// The report moves from marker to pending text to a single request. A switched-off setting only
// delays it, while a missing address or a bad version drops it.
TEST_F(CrashReport, ErrorReportIsPostedOnceWhenAllowed) {
    test::HttpsTestServer& s = server();
    ::setenv("ZELKOR_LOI_URL", s.url("").c_str(), 1);
    EXPECT_EQ(error_report_base_url(), s.url(""));
    WorkerRegistry workers;
    // The marker of an ended run of this version becomes the pending report.
    write_bytes(crash_marker_path(), "0.2.12\t" + std::to_string(ended_pid()) + "\n");
    arm_crash_marker();
    ASSERT_EQ(pending_error_report(), "0.2.12");
    update_settings().report_crashes = false;
    EXPECT_FALSE(send_crash_report(workers));
    EXPECT_EQ(pending_error_report(), "0.2.12");  // waits for a later tick
    update_settings().report_crashes = true;
    EXPECT_TRUE(send_crash_report(workers));
    // Checked before the worker is waited for: the pending text is emptied when the report is
    // handed over, not when the server answers.
    EXPECT_EQ(pending_error_report(), "");
    wait_for_workers(workers);
    // Nothing is pending any more, so a second call starts no request.
    EXPECT_FALSE(send_crash_report(workers));
    wait_for_workers(workers);
    EXPECT_EQ(s.requests(), std::vector<std::string>{"POST /loi/0.2.12 Zelkor/0.2.12"});

    // Without any error-report address nothing is sent and the report is dropped.
    ::unsetenv("ZELKOR_LOI_URL");
    // Holds only where no address is built in; otherwise unsetting the variable would still leave
    // an address to send to.
    if (std::string(kErrorReportBaseUrl).empty()) {
        pending_error_report() = "0.2.12";
        EXPECT_FALSE(send_crash_report(workers));
        EXPECT_EQ(pending_error_report(), "");
    }
    // A version that is not dotted is dropped too.
    ::setenv("ZELKOR_LOI_URL", s.url("").c_str(), 1);
    pending_error_report() = "0.2";
    EXPECT_FALSE(send_crash_report(workers));
    wait_for_workers(workers);
    // The address is set again, so the version alone stops this report and the count stays at the
    // one earlier request.
    EXPECT_EQ(s.requests().size(), 1u);
}

// The search for CMakeCache.txt begins in the given folder and climbs at most four parents, five
// folders in all. From a/b/c/d the fifth is top; from a/b/c/d/e it is a, so the file is missed.
TEST_F(CrashReport, DeveloperBuildLooksFiveFoldersUp) {
    const fs::path top = root_ / "tree";
    fs::create_directories(top / "a/b/c/d/e");
    write_bytes(top / "CMakeCache.txt", "");
    EXPECT_TRUE(is_developer_build(top, false, {}));
    EXPECT_TRUE(is_developer_build(top / "a/b/c/d", false, {}));   // four below
    EXPECT_FALSE(is_developer_build(top / "a/b/c/d/e", false, {}));  // five below
    // From the folder that just failed, the flag alone is enough, and so is an existing file as
    // the third argument.
    EXPECT_TRUE(is_developer_build(top / "a/b/c/d/e", true, {}));
    write_bytes(root_ / "dev.txt", "");
    EXPECT_TRUE(is_developer_build(top / "a/b/c/d/e", false, root_ / "dev.txt"));
    EXPECT_FALSE(is_developer_build(top / "a/b/c/d/e", false, root_ / "none.txt"));
    EXPECT_FALSE(is_developer_build({}, false, {}));
}

TEST_F(CrashReport, QueryStringParts) {
    const std::string id = "0123456789abcdef";
    // Each part is checked and left out on its own, so one bad value does not cost the others. The
    // exception is f=1, which appears only beside a valid m: the upper-case id loses both. With no
    // part left the result is empty, without a question mark.
    const struct {
        UpdateRequestIdentity identity;
        const char* query;
    } cases[] = {
        {{"0.2.12", "linux-x86_64", id, false, false}, "?v=0.2.12&os=linux-x86_64&m=0123456789abcdef"},
        {{"0.2.12", "linux-x86_64", id, true, true}, "?v=0.2.12&os=linux-x86_64&m=0123456789abcdef&f=1&dev=1"},
        {{"0.2.12-beta", "linux-x86_64", id, false, false}, "?os=linux-x86_64&m=0123456789abcdef"},
        {{"0.2.12", "Linux", "", true, false}, "?v=0.2.12"},
        {{"0.2.12", "linux-x86_64", "0123456789ABCDEF", true, false}, "?v=0.2.12&os=linux-x86_64"},
        {{"", "", "", false, true}, "?dev=1"},
        {{"", std::string(33, 'a'), "", false, false}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(update_query_string(c.identity), c.query) << c.query;
    // Every byte gives two digits, so 0x01 becomes 01 and eight bytes always make sixteen
    // characters.
    EXPECT_EQ(install_id_hex({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}), id);
}

TEST_F(CrashReport, InstallIdIsKeptOrReplaced) {
    const std::string path = (config_dir() / "ma-may.txt").string();
    int draws = 0;
    // The last byte is the number of the draw, so an id shows which draw made it: 01 for the
    // first, 02 for the second. An id still ending in 01 after the second load means that the file
    // was used.
    const InstallIdSource source = [&draws] {
        ++draws;
        return std::array<std::uint8_t, 8>{0xde, 0xad, 0xbe, 0xef, 0x00, 0x11, 0x22, static_cast<std::uint8_t>(draws)};
    };
    auto [id, created] = load_or_create_install_id(path, source);
    EXPECT_EQ(id, "deadbeef00112201");
    EXPECT_TRUE(created);
    EXPECT_EQ(slurp_file(path), "deadbeef00112201\n");
    std::tie(id, created) = load_or_create_install_id(path, source);
    EXPECT_EQ(id, "deadbeef00112201");
    EXPECT_FALSE(created);
    write_bytes(path, "DEADBEEF00112201\n");  // upper case is not kept
    std::tie(id, created) = load_or_create_install_id(path, source);
    EXPECT_EQ(id, "deadbeef00112202");
    EXPECT_TRUE(created);
    write_bytes(path, "  deadbeef00112203 \r\n");
    EXPECT_EQ(load_or_create_install_id(path, source).first, "deadbeef00112203");
    // A folder where the file should be: no id, and nothing replaced.
    fs::remove(path);
    fs::create_directory(path);
    std::tie(id, created) = load_or_create_install_id(path, source);
    EXPECT_EQ(id, "");
    EXPECT_FALSE(created);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(load_or_create_install_id("", source).first, "");
    // Two draws of the system's source give different ids (64 random bits).
    EXPECT_NE(install_id_hex(random_install_id()), install_id_hex(random_install_id()));
}

// The first request creates the id file and carries f=1. The mark goes once the first check is
// cleared, while the id stays the same.
TEST_F(CrashReport, IdentityQueryOfThisInstallation) {
    // The test program lies in a build tree: a developer build.
    const std::string first = update_request_identity("0.2.12");
    // The file ends in a newline that is not part of the id, so it is trimmed before the
    // comparison.
    const std::string id = trim_ascii_space(slurp_file(config_dir() / "ma-may.txt"));
    ASSERT_EQ(id.size(), 16u);
    EXPECT_EQ(first, "?v=0.2.12&os=" + platform_os_text() + "&m=" + id + "&f=1&dev=1");
    EXPECT_EQ(platform_os_text().rfind("linux-", 0), 0u);
    clear_update_identity_first_check();
    EXPECT_EQ(update_request_identity("0.2.12"), "?v=0.2.12&os=" + platform_os_text() + "&m=" + id + "&dev=1");
    // A later process reads the same id and is not new.
    reset_update_identity_for_tests();
    // The reset forgets what this process holds, so the id has to come from the file. It is found
    // there and not created, hence no f=1.
    EXPECT_EQ(update_request_identity("1.0.0"), "?v=1.0.0&os=" + platform_os_text() + "&m=" + id + "&dev=1");
}

}  // namespace
}  // namespace zelkor::testing
