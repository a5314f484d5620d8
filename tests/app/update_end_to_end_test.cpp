// The whole update with real processes on the test display. Three windows (an
// untitled model with changes and two saved models), a signed announcement in
// a local folder naming a test installer that records its arguments, "Update
// now" pressed with xdotool in the untitled model's window: every window
// keeps its work and closes, the installer runs once, and a new start reopens
// all three models. Then the real installer: this build installed for the
// current user, the next release packaged and signed, installed by the
// window's update, and the new program reopening the model; and an installer
// changed after signing, refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/document/restore_records.h"
#include "app/services/shell_state.h"
#include "app/update/update_install.h"
#include "core/persist/native_file.h"
#include "install/install_fixture.h"
#include "platform/gui/channel.h"
#include "program_fixture.h"
#include "support/display.h"
#include "update_fixture.h"

namespace {

namespace fs = std::filesystem;
using zelkor::testing::run_output;

class UpdateEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ZELKOR_SKIP_WITHOUT_GTK_DISPLAY();
        if (!zelkor::testing::build_trusts_test_key()) GTEST_SKIP() << "this build does not trust the test key";
        if (run_output("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        root_ = zelkor::testing::make_private_temp("zelkor-e2e");
        fs::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
    }
    void TearDown() override {
        for (int pid : all_instances()) ::kill(pid, SIGKILL);
        for (pid_t p : children_) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    pid_t start(const std::vector<std::string>& args) {
        const pid_t pid = zelkor::testing::start_program(
            root_, args, {"ZELKOR_NO_RECOVERY=1", "ZELKOR_NO_GL=1", "ZELKOR_UPDATE_URL=" + (root_ / "www").string()});
        EXPECT_GT(pid, 0);
        children_.push_back(pid);
        return pid;
    }
    // The processes with a channel socket now.
    std::set<int> all_instances() const {
        std::set<int> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root_ / "run" / "zelkor", ec)) {
            const std::string n = e.path().filename().string();
            if (n.rfind("window-", 0) == 0 && n.size() > 12) out.insert(std::atoi(n.c_str() + 7));
        }
        return out;
    }
    template <class Cond>
    bool wait_until(Cond cond, int limit_ms = 60000) {
        for (int t = 0; t < limit_ms; t += 50) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return cond();
    }
    bool exited(pid_t pid) {
        return wait_until([&] {
            int status = 0;
            return ::waitpid(pid, &status, WNOHANG) == pid;
        });
    }
    // The title of PID's main window (empty until it shows).
    std::string title_of(int pid) {
        const std::string out =
            run_output("xdotool search --all --pid " + std::to_string(pid) +
                       " --name ' - Zelkor$' getwindowname %@ 2>/dev/null");
        std::size_t at = 0;
        while (at < out.size()) {
            std::size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            const std::string line = out.substr(at, end - at);
            if (line.size() > 9 && line.compare(line.size() - 9, 9, " - Zelkor") == 0) return line;
            at = end + 1;
        }
        return {};
    }
    fs::path model(const std::string& name) {
        const fs::path p = root_ / "models" / name;
        fs::create_directories(p.parent_path());
        zelkor::Document doc;
        zelkor::MaterialLibrary mats;
        zelkor::Mesh mesh;
        mesh.add_quad(mesh.add_vertex({0, 0, 0}), mesh.add_vertex({2, 0, 0}), mesh.add_vertex({2, 2, 0}),
                      mesh.add_vertex({0, 2, 0}));
        EXPECT_TRUE(zelkor::save_native_model(p.string(), doc, mats, &mesh));
        return p;
    }

    fs::path root_;
    std::vector<pid_t> children_;
};

}  // namespace

TEST_F(UpdateEndToEnd, ThreeWindowsKeepTheirWorkTheInstallerRunsOnceAndAllReopen) {
    // The announcement of 0.3.0, signed with the test key, naming the test installer.
    const fs::path runs = root_ / "installer-runs.txt";
    const std::string installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + runs.string() + "'\n";
    fs::create_directories(root_ / "www");
    zelkor::testing::write_bytes(root_ / "www" / "zelkor-0.3.0-setup.run", installer);
    const std::string text = zelkor::testing::announcement_text(
        "0.3.0", (root_ / "www" / "zelkor-0.3.0-setup.run").string(), zelkor::testing::sha256_hex(installer),
        installer.size());
    zelkor::testing::write_bytes(root_ / "www" / "latest.json", text);
    zelkor::testing::write_bytes(root_ / "www" / "latest.json.sig", zelkor::testing::sign_with_test_key(text) + "\n");

    // The untitled model with changes: a window that reopened such a record.
    const fs::path seed = root_ / "seed";
    fs::create_directories(seed);
    fs::copy_file(model("changes.zelk"), seed / "changes.zelk");
    zelkor::RestoreRecord r;
    r.pid = 1;
    r.snapshot_path = (seed / "changes.zelk").string();
    r.untitled_name = "Sketch";
    r.from_version = "0.2.12";
    ASSERT_TRUE(zelkor::write_restore_file(seed / "window-1.json", r));
    const pid_t untitled = start({"--restore-entry", (seed / "window-1.json").string()});
    ASSERT_TRUE(wait_until([&] { return title_of(untitled) == "*Sketch - Zelkor"; })) << title_of(untitled);
    const pid_t alpha = start({model("alpha.zelk").string()});
    const pid_t beta = start({model("beta.zelk").string()});
    ASSERT_TRUE(wait_until([&] { return all_instances().size() == 3; }));

    // Each window checks about 5 s after its loop starts and offers 0.3.0; "Update now" in the untitled one.
    const std::string dialog = run_output("xdotool search --sync --all --pid " + std::to_string(untitled) +
                                          " --name '^Zelkor Update$' | head -n 1");
    ASSERT_FALSE(dialog.empty());
    const std::string id = dialog.substr(0, dialog.find('\n'));
    run_output("xdotool windowfocus --sync " + id + " key --clearmodifiers Return");

    // Every window keeps its work and closes; the installer runs once, for the current user.
    EXPECT_TRUE(exited(untitled));
    EXPECT_TRUE(exited(alpha));
    EXPECT_TRUE(exited(beta));
    ASSERT_TRUE(wait_until([&] { return fs::exists(runs); }));
    const fs::path download = root_ / "state" / "zelkor" / "zelkor-update";
    EXPECT_EQ(zelkor::testing::slurp_file(runs),
              "--silent\n--no-restart\n--current-user\n--log=" + download.string() + "/install.log\n");
    const fs::path folder = root_ / "state" / "zelkor" / "restore-after-update";
    const auto records = zelkor::list_restore_records(folder);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records.back().record.active);
    EXPECT_EQ(records.back().record.pid, static_cast<std::uint32_t>(untitled));
    EXPECT_FALSE(records.back().record.snapshot_path.empty());

    // A new start reopens the untitled model here, still not saved, and the saved ones in new instances.
    ::unlink(runs.c_str());
    const pid_t again = start({});
    ASSERT_TRUE(wait_until([&] { return title_of(again) == "*Sketch - Zelkor"; })) << title_of(again);
    ASSERT_TRUE(wait_until([&] { return all_instances().size() == 3; }));
    std::set<std::string> titles;
    for (int pid : all_instances())
        if (pid != again) {
            wait_until([&] { return !title_of(pid).empty(); });
            titles.insert(title_of(pid));
        }
    EXPECT_EQ(titles, (std::set<std::string>{"alpha.zelk - Zelkor", "beta.zelk - Zelkor"}));
    EXPECT_TRUE(wait_until([&] { return !fs::exists(folder) && !fs::exists(folder.string() + ".claimed-" +
                                                                               std::to_string(again)); }));
    EXPECT_FALSE(fs::exists(runs));  // nothing installed again
}

namespace {

using namespace zelkor::testing;
using zelkor::kAppVersion;

// The real installer end to end: this build installed for the current user (a HOME in the
// scratch folder) as its own release; the next release (the same tree with the window
// program of the next version) packaged by scripts/package.sh and announced by update-sign
// with the test key in a local folder. "Update now" in the installed window downloads,
// verifies and runs it; the new release, started from the user's link, reopens the model.
class InstalledUpdate : public UpdateEndToEnd {
  protected:
    void SetUp() override {
        UpdateEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        home_ = root_ / "home";
        fs::create_directories(home_);
        const fs::path stage = root_ / "stage";
        ASSERT_TRUE(install_build(stage));
        const fs::path first = package_stage(stage, kAppVersion, root_ / "first");
        ASSERT_FALSE(first.empty());
        const auto installed = sh(clean_env(home_, "XDG_DATA_HOME=" + quoted(root_ / "data")) + quoted(first) +
                                  " --silent --no-restart --current-user");
        ASSERT_EQ(installed.code, 0) << installed.out;
        ASSERT_EQ(fs::read_symlink(base() / "current"), kAppVersion);

        const fs::path next = root_ / "next";
        fs::copy(stage, next, fs::copy_options::recursive);
        fs::copy_file(ZELKOR_WIN32_NEXT_PATH, next / "bin/zelkor_win32", fs::copy_options::overwrite_existing);
        installer_ = package_stage(next, ZELKOR_NEXT_VERSION, root_ / "www");
        ASSERT_FALSE(installer_.empty());
        const auto signed_ = sh(quoted(std::string(ZELKOR_CLI_PATH)) + " update-sign --installer " +
                                quoted(installer_) + " --version " ZELKOR_NEXT_VERSION " --url " + quoted(installer_) +
                                " --key " + quoted(std::string(ZELKOR_TEST_DATA_DIR) + "/update/test_release_key.private") +
                                " --out " + quoted(root_ / "www") + " --allow-insecure-url");
        ASSERT_EQ(signed_.code, 0) << signed_.out;
    }
    fs::path base() const { return root_ / "data" / "zelkor"; }
    // Starts an installed window program; WITH_GL false keeps it on the CPU raster.
    pid_t start_installed(const fs::path& program, const std::vector<std::string>& args, bool with_gl) {
        std::vector<std::string> env{"HOME=" + home_.string(), "ZELKOR_NO_RECOVERY=1", "ZELKOR_CAPTURE=1",
                                     "ZELKOR_UPDATE_URL=" + (root_ / "www").string()};
        if (!with_gl) env.push_back("ZELKOR_NO_GL=1");
        const pid_t pid = zelkor::testing::start_program_at(program, root_, args, env);
        EXPECT_GT(pid, 0);
        children_.push_back(pid);
        return pid;
    }
    // The status line of PID's window, read through its channel.
    std::string status_of(int pid) {
        const fs::path socket = root_ / "run" / "zelkor" / ("window-" + std::to_string(pid) + ".sock");
        const std::string shot = (root_ / ("status-" + std::to_string(++shots_))).string();
        const auto reply = zelkor::gui::channel_send(socket, {zelkor::kMsgCapture, 0, 0, shot}, 20000);
        if (!reply || *reply != 1) return "(no capture)";
        const std::string text = zelkor::testing::slurp_file(shot + ".txt");
        const auto at = text.find("status\t");
        return at == std::string::npos ? "" : text.substr(at + 7, text.find('\n', at) - at - 7);
    }
    // Waits for PID's update offer and presses "Update now" (the default button).
    void press_update_now(int pid) {
        const std::string dialog = run_output("xdotool search --sync --all --pid " + std::to_string(pid) +
                                              " --name '^Zelkor Update$' | head -n 1");
        ASSERT_FALSE(dialog.empty());
        run_output("xdotool windowfocus --sync " + dialog.substr(0, dialog.find('\n')) +
                   " key --clearmodifiers Return");
    }
    std::set<std::string> releases() const {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(base(), ec)) out.insert(e.path().filename().string());
        return out;
    }

    fs::path home_, installer_;
    int shots_ = 0;
};

}  // namespace

TEST_F(InstalledUpdate, TheWindowInstallsTheNextReleaseAndTheNewProgramReopensTheModel) {
    const fs::path house = model("house.zelk");
    const pid_t old = start_installed(base() / "current/bin/zelkor_win32", {house.string()}, false);
    ASSERT_TRUE(wait_until([&] { return title_of(old) == "house.zelk - Zelkor"; })) << title_of(old);
    press_update_now(old);

    // The window keeps its work and closes; the installer puts the next release in place.
    EXPECT_TRUE(exited(old));
    const fs::path log = root_ / "state" / "zelkor" / "zelkor-update" / "install.log";
    const std::string done = std::string("installed Zelkor ") + ZELKOR_NEXT_VERSION + " in " +
                             (base() / ZELKOR_NEXT_VERSION).string();
    ASSERT_TRUE(wait_until([&] { return zelkor::testing::slurp_file(log).find(done) != std::string::npos; }))
        << zelkor::testing::slurp_file(log);
    EXPECT_EQ(fs::read_symlink(base() / "current"), ZELKOR_NEXT_VERSION);
    EXPECT_EQ(releases(), (std::set<std::string>{".install.lock", ZELKOR_NEXT_VERSION, "current"}));

    // Started from the user's link, the new release reopens the model and says it was updated
    // (on the GL view, whose start leaves the status line alone).
    const pid_t again = start_installed(home_ / ".local/bin/zelkor_win32", {}, true);
    ASSERT_TRUE(wait_until([&] { return title_of(again) == "house.zelk - Zelkor"; })) << title_of(again);
    EXPECT_EQ(zelkor::process_image_path(again), (base() / ZELKOR_NEXT_VERSION / "bin/zelkor_win32").string());
    std::string status;
    wait_until([&] { return (status = status_of(again)).rfind("Zelkor was updated to ", 0) == 0; });
    EXPECT_EQ(status, std::string("Zelkor was updated to ") + ZELKOR_NEXT_VERSION + ". Reopened “house.zelk”.");
}

TEST_F(InstalledUpdate, AnInstallerChangedAfterSigningIsRefusedAndNothingIsInstalled) {
    std::string bytes = zelkor::testing::slurp_file(installer_);
    bytes[bytes.size() - 100] = static_cast<char>(bytes[bytes.size() - 100] ^ 0x01);
    zelkor::testing::write_bytes(installer_, bytes);
    const pid_t old = start_installed(base() / "current/bin/zelkor_win32", {model("house.zelk").string()}, false);
    ASSERT_TRUE(wait_until([&] { return title_of(old) == "house.zelk - Zelkor"; })) << title_of(old);
    press_update_now(old);

    const std::string refused =
        "The update could not be downloaded: The downloaded installer does NOT match the signed SHA-256 checksum.";
    std::string status;
    EXPECT_TRUE(wait_until([&] { return (status = status_of(old)).rfind(refused, 0) == 0; })) << status;
    EXPECT_FALSE(fs::exists(root_ / "state" / "zelkor" / "zelkor-update" / "install.log"));
    EXPECT_EQ(fs::read_symlink(base() / "current"), kAppVersion);
    EXPECT_EQ(releases(), (std::set<std::string>{".install.lock", kAppVersion, "current"}));
    EXPECT_EQ(title_of(old), "house.zelk - Zelkor");  // still open, with its model
}
