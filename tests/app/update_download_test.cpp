// The installer download against the local HTTPS server and local folders:
// the verified file, its name, mode and descriptor; size and checksum
// refusals that leave no file; the address rules; stale cleanup; progress.
#include "app/update/update_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/services/workers.h"
#include "platform/files.h"
#include "update_fixture.h"

namespace zelkor::testing {
namespace {
namespace fs = std::filesystem;

// Downloads installers into the update folder and checks the DownloadResult as well as what is
// left on disk. Each test builds a manifest from known bytes, usually spoils one field or the
// served file, and passes it to update_download_thread, mostly through run(), which works on the
// calling thread. The result comes through one callback and the progress through another, while
// update_ui_state() carries the running and cancel flags. A success leaves one executable file and
// an open descriptor; a refusal leaves an error and an empty folder.
class UpdateDownload : public UpdateTest {
  protected:
    // The thread function is called directly, so got is filled before it returns and needs no
    // lock. LOCAL says the announcement came from a local source, which decides the installer
    // addresses that are accepted.
    std::unique_ptr<DownloadResult> run(const update::Manifest& m, bool local = false) {
        std::unique_ptr<DownloadResult> got;
        update_ui_state().download_running = true;
        update_download_thread(
            [&](std::unique_ptr<DownloadResult> r) {
                got = std::move(r);
                return true;
            },
            [&](std::uint64_t a, std::uint64_t b) { progress_.emplace_back(a, b); }, m, local);
        EXPECT_TRUE(got != nullptr);
        return got;
    }
    // Digest and size both come from BODY, so a test can change one of them, or the served file,
    // and know which check must refuse it.
    update::Manifest manifest(const std::string& version, const std::string& url, const std::string& body) {
        update::Manifest m;
        m.version = version;
        m.url = url;
        m.sha256 = sha256_hex(body);
        m.size = body.size();
        return m;
    }
    fs::path folder() const { return state_dir() / "zelkor-update"; }
    // The error code makes a folder that was never created count as empty instead of throwing.
    // Sorting is needed because directory order is unspecified.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder(), ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress_;
};

TEST_F(UpdateDownload, VerifiedInstallerLandsOwnerExecutableAndStaysOpen) {
    test::HttpsTestServer& s = server();
    // 3145851 bytes, which is not a whole number of KiB: the last progress pair is rounded down to
    // 3072 of 3072.
    std::string body(3 * 1048576 + 123, '\0');
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (char& c : body) c = static_cast<char>(rng());
    write_bytes(root_ / "www/zelkor-1.2.3-setup.run", body);
    update::Manifest m = manifest("1.2.3", s.url("/zelkor-1.2.3-setup.run"), body);
    m.sha256 = ascii_lower(m.sha256);
    for (char& c : m.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));  // upper case matches
    const auto r = run(m);
    ASSERT_TRUE(r->ok) << r->error;
    EXPECT_EQ(r->error, "");
    EXPECT_EQ(r->installer_path, (folder() / "zelkor-1.2.3-setup.run").string());
    EXPECT_EQ(folder_names(), std::vector<std::string>{"zelkor-1.2.3-setup.run"});
    struct stat st{};
    ASSERT_EQ(::stat(r->installer_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_GE(r->installer_file, 0);

    // The descriptor keeps the verified bytes even when the path is replaced
    // behind the program's back: the launch goes through it.
    write_bytes(folder() / "evil", "#!/bin/sh\necho replaced\n");
    // The rename puts a new file under the name, and the open descriptor still refers to the old
    // one. Writing into the installer in place would change the bytes the descriptor reads.
    fs::rename(folder() / "evil", r->installer_path);
    std::string digest;
    ASSERT_TRUE(sha256_fd(r->installer_file, digest));
    EXPECT_EQ(digest, sha256_hex(body));
    // close_installer_file() sets the field to -1, so the number is kept first to ask the system
    // about it afterwards.
    const int fd = r->installer_file;
    r->close_installer_file();
    EXPECT_EQ(r->installer_file, -1);
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed

    // Progress: once per whole percent, in KiB.
    ASSERT_FALSE(progress_.empty());
    // Whole percents run from 0 to 100, which allows at most 101 reports.
    EXPECT_LE(progress_.size(), 101u);
    EXPECT_EQ(progress_.back(), std::make_pair(std::uint64_t(body.size() / 1024), std::uint64_t(body.size() / 1024)));
    EXPECT_EQ(s.requests(), std::vector<std::string>{"GET /zelkor-1.2.3-setup.run Zelkor/0.2.12"});
}

TEST_F(UpdateDownload, RefusalsLeaveNoFile) {
    test::HttpsTestServer& s = server();
    const std::string body = "installer bytes";
    write_bytes(root_ / "www/zelkor-2.0.0-setup.run", body);
    write_bytes(root_ / "www/longer.run", body + "!");
    std::string changed = body;
    // Flipping the lowest bit turns the 't' into 'u'. The length stays 15, so the size check
    // passes and only the checksum can catch it.
    changed[3] ^= 1;
    write_bytes(root_ / "www/changed.run", changed);
    const std::string bad_sum =
        "The downloaded installer does NOT match the signed SHA-256 checksum. It may have been damaged or altered "
        "on the way. The file was deleted and nothing was installed.";
    // Rows pair an address with an announced size, while the digest is that of the 15-byte body
    // throughout. The last size is 200 x 1048576 + 1, one byte over 200 MB, and is refused from
    // the manifest alone.
    const struct {
        std::string url;
        std::uint64_t size;
        std::string error;
    } cases[] = {
        {s.url("/longer.run"), body.size(),
         "The downloaded installer is 16 bytes, not the 15 bytes announced. The file was deleted and nothing was "
         "installed."},
        {s.url("/changed.run"), body.size(), bad_sum},
        {s.url("/longer.run"), 0, bad_sum},  // no size announced: the checksum still decides
        {s.url("/short/zelkor-2.0.0-setup.run"), body.size(),
         "Network error while contacting the update server (code 18)."},
        {s.url("/status/404"), body.size(), "The update server answered HTTP 404 for " + s.url("/status/404")},
        {s.url("/redirect-http/zelkor-2.0.0-setup.run"), body.size(),
         "Network error while contacting the update server (code 1)."},
        {"http://127.0.0.1/zelkor-2.0.0-setup.run", body.size(),
         "The installer address was not accepted (https:// only): http://127.0.0.1/zelkor-2.0.0-setup.run"},
        {(root_ / "www/zelkor-2.0.0-setup.run").string(), body.size(),
         "The installer address was not accepted (https:// only): " + (root_ / "www/zelkor-2.0.0-setup.run").string()},
        {s.url("/zelkor-2.0.0-setup.run"), 209715201,
         "The installer declares an unusual size (200 MB) and was not downloaded."},
    };
    for (const auto& c : cases) {
        // Cleared per case, so the check after the loop sees the requests of the last row only.
        s.clear_requests();
        update::Manifest m = manifest("2.0.0", c.url, body);
        // Replaces the size taken from the body; 0 stands for no announced size.
        m.size = c.size;
        const auto r = run(m);
        EXPECT_FALSE(r->ok) << c.url;
        EXPECT_EQ(r->error, c.error) << c.url;
        EXPECT_EQ(r->installer_path, "");
        // A refused download hands over no descriptor, so the caller has nothing to close.
        EXPECT_EQ(r->installer_file, -1);
        EXPECT_TRUE(folder_names().empty()) << c.url;
    }
    // The oversized announcement was refused before anything was fetched.
    EXPECT_TRUE(s.requests().empty());
}

TEST_F(UpdateDownload, LocalInstallersOnlyForLocalAnnouncements) {
    const std::string body = "local installer";
    const fs::path src = root_ / "rel/My Setup/zelkor-3.0.0-setup.run";
    write_bytes(src, body);
    for (const std::string& url : {src.string(), "file://" + (root_ / "rel/My%20Setup/zelkor-3.0.0-setup.run").string()}) {
        const auto r = run(manifest("3.0.0", url, body), true);
        ASSERT_TRUE(r->ok) << url << ": " << r->error;
        EXPECT_EQ(slurp_file(r->installer_path), body);
    }
    for (const std::string& url : {std::string("http://h/x.run"), std::string("ftp://h/x.run"),
                                   std::string("file://server/share/x.run")}) {
        const auto r = run(manifest("3.0.0", url, body), true);
        EXPECT_EQ(r->error, "The installer address was not accepted (https:// only): " + url);
    }
    const auto missing = run(manifest("3.0.0", (root_ / "none.run").string(), body), true);
    EXPECT_EQ(missing->error, "Could not read " + (root_ / "none.run").string());
    // The two good runs saved an installer for 3.0.0, so an empty folder here shows that it does
    // not outlast the later failed runs.
    EXPECT_TRUE(folder_names().empty());
}

TEST_F(UpdateDownload, CancelStopsTheTransferAndRemovesThePartialFile) {
    test::HttpsTestServer& s = server();
    // The announced size equals the number in the address, so the size is no reason to refuse and
    // the transfer gets far enough to report progress.
    update::Manifest m = manifest("4.0.0", s.url("/claim/50000000"), std::string(50000000, 'a'));
    std::unique_ptr<DownloadResult> got;
    // Called without run() because the progress callback has to raise download_cancel. The flag
    // goes up at the first report, while the transfer is under way.
    update_download_thread(
        [&](std::unique_ptr<DownloadResult> r) {
            got = std::move(r);
            return true;
        },
        [&](std::uint64_t, std::uint64_t) { update_ui_state().download_cancel = true; }, m, false);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->error, "Cancelled.");
    EXPECT_TRUE(folder_names().empty());
}

// A name is matched without regard to case, which is why the mixed-case .PART file goes. A version
// must stand between "zelkor-" and "-setup.run", so "zelkor-.run" stays.
TEST_F(UpdateDownload, StaleInstallersAreRemovedAndNothingElse) {
    fs::create_directories(folder());
    // A leftover temporary file carries the safe writer's mark; one merely named alike is no
    // leftover of the writer's.
    for (const std::string& name :
         {std::string("Zelkor-1.0.0-Setup.run.PART"), std::string("zelkor-0.9.0-setup.run"),
          platform::temporary_name("zelkor-0.9.0-setup.run", "Ab12Cd"), std::string("zelkor-notes.txt"),
          std::string("zelkor-.run"), std::string("other-setup.run"), std::string(".zelkor-1-setup.run.tmp-short"),
          std::string(".zelkor-2-setup.run.tmp-Ab12Cd")})
        write_bytes(folder() / name, "x");
    // The name fits the pattern, but a directory is never taken for an installer and must survive.
    fs::create_directory(folder() / "zelkor-dir-setup.run");
    // The link is made before its target exists, which is allowed. The target is written next so
    // the test can tell removing the link from following it.
    fs::create_symlink(root_ / "precious", folder() / "zelkor-link-setup.run");
    write_bytes(root_ / "precious", "keep");
    remove_stale_installers(folder().string());
    EXPECT_EQ(folder_names(),
              (std::vector<std::string>{".zelkor-1-setup.run.tmp-short", ".zelkor-2-setup.run.tmp-Ab12Cd",
                                        "other-setup.run", "zelkor-.run", "zelkor-dir-setup.run", "zelkor-notes.txt"}));
    EXPECT_EQ(slurp_file(root_ / "precious"), "keep");  // the link went, not what it pointed to
}

// The tag keeps ASCII letters, digits, dots and hyphens and drops the rest: "1.4.0-beta/2" loses
// its slash and "1 2" becomes "12". If nothing is left, as with an empty version, the tag is
// "new". With no slash in it, a tag cannot add a folder to a path.
TEST_F(UpdateDownload, VersionTagsAndFolder) {
    const struct {
        const char* version;
        const char* tag;
    } cases[] = {{"1.4.0-beta/2", "1.4.0-beta2"}, {"v2.0.1", "v2.0.1"}, {"..", ".."}, {"\xC3\xA9", "new"}, {"", "new"},
                 {"1 2", "12"}};
    for (const auto& c : cases) {
        update::Manifest m;
        m.version = c.version;
        EXPECT_EQ(installer_version_tag(m), c.tag) << c.version;
    }
    EXPECT_EQ(update_download_folder(), folder().string());
    // Bytes outside ASCII pass through unchanged, so UTF-8 text is not damaged by lowering.
    EXPECT_EQ(ascii_lower("AbC-\xC3\x89"), "abc-\xC3\x89");
}

TEST_F(UpdateDownload, UndeliveredResultClearsTheFlag) {
    update::Manifest m = manifest("5.0.0", "http://refused", "x");
    update_ui_state().download_running = true;
    // The poster returns false, so nobody will take the result and the thread must clear the flag
    // itself. The empty progress callback is fine here, as the address is refused before any
    // transfer.
    update_download_thread([](std::unique_ptr<DownloadResult>) { return false; }, {}, m, false);
    EXPECT_FALSE(update_ui_state().download_running.load());

    WorkerRegistry workers;
    std::unique_ptr<DownloadResult> got;
    // Guards got, which the poster fills on the worker's thread.
    std::mutex mu;
    update_ui_state().download_running = true;
    // The same refused address, this time on a registry worker and with a poster that accepts: the
    // error is delivered and the flag stays set.
    ASSERT_TRUE(start_update_download(
        workers,
        [&](std::unique_ptr<DownloadResult> r) {
            std::lock_guard lock(mu);
            got = std::move(r);
            return true;
        },
        {}, m, false));
    while (workers.running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers.reap();
    std::lock_guard lock(mu);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->error, "The installer address was not accepted (https:// only): http://refused");
    EXPECT_TRUE(update_ui_state().download_running.load());  // the window clears it when it takes the result
}

}  // namespace
}  // namespace zelkor::testing
