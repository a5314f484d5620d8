// One update check end to end: the local HTTPS server (or a local folder)
// serves an announcement signed with the test release key; the worker's notice
// arrives through a queueing poster.
#include "app/update/update_check.h"

#include <chrono>
#include <thread>

#include "app/services/workers.h"
#include "update_fixture.h"

namespace zelkor::testing {
namespace {
namespace fs = std::filesystem;

// Runs one update check per test and judges it by the single notice the worker posts. A test first
// picks the source, through the built-in address or ZELKOR_UPDATE_URL, then calls
// update_check_worker, which hands its notice to a poster that stores it in notices_. The
// check_running flag in update_ui_state() is shared state: it stays set after a delivered notice
// and is cleared when the poster returns false or no worker starts. The worker runs on the test's
// own thread except in the last test, where a mutex guards notices_.
class UpdateCheck : public UpdateTest {
  protected:
    // The poster captures this, so it must not outlive the fixture. Returning true tells the
    // worker the notice was taken, which leaves check_running for the receiver to clear.
    NoticePoster queue() {
        return [this](std::unique_ptr<UpdateCheckNotice> n) {
            notices_.push_back(std::move(n));
            return true;
        };
    }
    // Publishes VERSION's announcement (and its signature, unless SIG is
    // given) under FOLDER.
    void publish(const fs::path& folder, const std::string& version, const std::string& url,
                 const std::string* sig = nullptr) {
        // A check requests only the announcement and its signature, so the digest and size here
        // need not match a real installer.
        const std::string text = announcement_text(version, url, std::string(64, 'a'), 1);
        write_bytes(folder / "latest.json", text);
        write_bytes(folder / "latest.json.sig", sig ? *sig : sign_with_test_key(text));
    }
    // The reference points into notices_ and ends with the next clear(). Call it only after the
    // worker has posted.
    UpdateCheckNotice& only_notice() {
        EXPECT_EQ(notices_.size(), 1u);
        return *notices_.back();
    }
    std::vector<std::unique_ptr<UpdateCheckNotice>> notices_;
};

TEST_F(UpdateCheck, BuiltInAddressCarriesTheIdentityOnTheAnnouncementOnly) {
    // Without the test key in the build the signature cannot verify, and the verdict could not
    // become Newer.
    if (!build_trusts_test_key()) GTEST_SKIP() << "this build does not trust the test release key (scripts/test.sh)";
    test::HttpsTestServer& s = server();
    publish(root_ / "www/update", "1.2.3", s.url("/zelkor-1.2.3-setup.run"));
    set_builtin_update_address_for_tests(s.url("/update/latest.json"));
    // The worker is called directly here, so the test sets the flag itself; otherwise the later
    // check that it is still set would prove nothing.
    update_ui_state().check_running = true;
    update_check_worker(queue(), true, "0.2.12");
    const UpdateCheckNotice& n = only_notice();
    EXPECT_TRUE(n.checked);
    EXPECT_TRUE(n.interactive);
    EXPECT_TRUE(n.builtin_address);
    EXPECT_FALSE(n.local_source);
    EXPECT_EQ(n.error, "");
    EXPECT_EQ(n.verdict, UpdateVerdict::Newer);
    EXPECT_EQ(n.manifest.version, "1.2.3");
    EXPECT_EQ(n.detail, "");
    EXPECT_TRUE(update_ui_state().check_running.load());  // the window clears it when it handles the notice
    const std::string id = trim_ascii_space(slurp_file(config_dir() / "ma-may.txt"));
    ASSERT_EQ(id.size(), 16u);
    // The query goes with the announcement request alone; the signature request is the bare path
    // plus ".sig".
    EXPECT_EQ(s.requests(),
              (std::vector<std::string>{"GET /update/latest.json?v=0.2.12&os=" + platform_os_text() + "&m=" + id +
                                            "&f=1&dev=1 Zelkor/0.2.12",
                                        "GET /update/latest.json.sig Zelkor/0.2.12"}));
    // The first-check mark went with the first announcement that arrived.
    s.clear_requests();
    // This frees the notice n refers to, so n must not be read below. Without it only_notice()
    // would count two.
    notices_.clear();
    update_check_worker(queue(), false, "1.2.3");
    // Announced 1.2.3 against running 1.2.3 is UpToDate. The request below shows v= follows the
    // version argument while the agent text stays at 0.2.12, and that the id is reused.
    EXPECT_EQ(only_notice().verdict, UpdateVerdict::UpToDate);
    EXPECT_EQ(s.requests().front(), "GET /update/latest.json?v=1.2.3&os=" + platform_os_text() + "&m=" + id +
                                        "&dev=1 Zelkor/0.2.12");
}

TEST_F(UpdateCheck, LocalFolderLiftsTheHttpsRuleAndCrlfSignaturesVerify) {
    if (!build_trusts_test_key()) GTEST_SKIP() << "this build does not trust the test release key (scripts/test.sh)";
    const fs::path rel = root_ / "releases";
    const std::string text = announcement_text("9.0.0", "http://intranet/zelkor-9.0.0-setup.run", std::string(64, 'b'), 5);
    // The line ending is added after signing, so only the signature file differs and the signed
    // text stays byte for byte the same.
    const std::string sig = sign_with_test_key(text) + "\r\n";
    write_bytes(rel / "latest.json", text);
    write_bytes(rel / "latest.json.sig", sig);
    ::setenv("ZELKOR_UPDATE_URL", rel.c_str(), 1);
    // The variable names the folder; the worker finds latest.json and its signature inside it.
    update_check_worker(queue(), false, "0.2.12");
    const UpdateCheckNotice& n = only_notice();
    EXPECT_TRUE(n.checked);
    EXPECT_TRUE(n.local_source);
    EXPECT_FALSE(n.builtin_address);
    EXPECT_EQ(n.verdict, UpdateVerdict::Newer);
    EXPECT_EQ(n.manifest.url, "http://intranet/zelkor-9.0.0-setup.run");
    // A local announcement gets no identity and writes no install id.
    EXPECT_FALSE(fs::exists(config_dir() / "ma-may.txt"));
}

// The verdict is Invalid in every row, so it cannot tell a failed fetch from a bad signature. That
// difference lies in checked, error and detail.
TEST_F(UpdateCheck, FailuresBecomeTheNoticesError) {
    test::HttpsTestServer& s = server();
    // No signature is written beside this one, so the announcement arrives and the second request
    // gets the 404.
    write_bytes(root_ / "www/a/latest.json", "{}");
    struct Case {
        std::string env;
        bool checked;
        std::string error;
        std::string detail;
    };
    // A signature that does not verify (any key): checked, Invalid, the reason in detail.
    write_bytes(root_ / "www/b/latest.json", "{}");
    write_bytes(root_ / "www/b/latest.json.sig", std::string(128, '1'));
    const Case cases[] = {
        {"http://x/latest.json", false,
         "ZELKOR_UPDATE_URL must be https://, file:/// or a local path (it is: http://x/latest.json)", ""},
        {s.url("/none/latest.json"), false, "The update server answered HTTP 404 for " + s.url("/none/latest.json"),
         ""},
        {s.url("/a/latest.json"), false,
         "Could not get the signature of the update: The update server answered HTTP 404 for " +
             s.url("/a/latest.json.sig"),
         ""},
        {s.url("/b/latest.json"), true, "",
         "the update announcement's signature does not match this build's release key"},
        {(root_ / "missing").string(), false, "Could not read " + (root_ / "missing").string(), ""},
    };
    for (const Case& c : cases) {
        // Each case must start empty, or only_notice() would count the earlier cases' notices too.
        notices_.clear();
        ::setenv("ZELKOR_UPDATE_URL", c.env.c_str(), 1);
        update_check_worker(queue(), true, "0.2.12");
        const UpdateCheckNotice& n = only_notice();
        EXPECT_EQ(n.checked, c.checked) << c.env;
        EXPECT_EQ(n.error, c.error) << c.env;
        EXPECT_EQ(n.detail, c.detail) << c.env;
        EXPECT_EQ(n.verdict, UpdateVerdict::Invalid) << c.env;
    }
}

TEST_F(UpdateCheck, UndeliveredNoticeIsFreedAndTheFlagCleared) {
    ::setenv("ZELKOR_UPDATE_URL", "http://refused", 1);
    update_ui_state().check_running = true;
    bool called = false;
    update_check_worker(
        [&](std::unique_ptr<UpdateCheckNotice> n) {
            called = true;
            // The notice may be gone once the poster returns, so the worker has to clear the flag
            // without touching it.
            n.reset();  // the window is gone: the record is freed here
            return false;
        },
        false, "0.2.12");
    EXPECT_TRUE(called);
    EXPECT_FALSE(update_ui_state().check_running.load());
}

TEST_F(UpdateCheck, RunsOnAJoinableWorker) {
    ::setenv("ZELKOR_UPDATE_URL", (root_ / "nothing-here").c_str(), 1);
    WorkerRegistry workers;
    // The poster runs on the worker's thread while notices_ belongs to the test.
    std::mutex m;
    update_ui_state().check_running = true;
    ASSERT_TRUE(start_update_check_worker(
        workers,
        [&](std::unique_ptr<UpdateCheckNotice> n) {
            std::lock_guard lock(m);
            notices_.push_back(std::move(n));
            return true;
        },
        true));
    while (workers.running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers.reap();
    std::lock_guard lock(m);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0]->error, "Could not read " + (root_ / "nothing-here").string());
    EXPECT_EQ(workers.started_names(), std::vector<std::string>{"update check"});
    // A closed registry starts nothing and the flag is cleared again.
    workers.cancel_and_join_all();
    // Set afresh so that the cleared flag below can only come from the refused start.
    update_ui_state().check_running = true;
    EXPECT_FALSE(start_update_check_worker(workers, queue(), true));
    EXPECT_FALSE(update_ui_state().check_running.load());
}

}  // namespace
}  // namespace zelkor::testing
