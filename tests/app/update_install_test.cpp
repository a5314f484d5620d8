// Installing across windows: the install lock, the question to every other
// instance over its channel socket (peers are this test program started again
// in a scripted peer mode, so their executable is ours), the waits, the
// installer's argument vector, and the abandon that gives closed models back.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

#include "app/document/crash_recovery.h"
#include "platform/gui/channel.h"
#include "platform/paths.h"
#include "update_window_fixture.h"

using namespace zelkor;
using namespace zelkor::gui;
namespace fs = std::filesystem;
using zelkor::testing::eventually;
using zelkor::testing::whole_file;

namespace {

// The peer mode: ZELKOR_TEST_PEER names what the peer answers ("accept",
// "accept-stay", "refuse", "zero", "silent"). An accepting peer first leaves a
// restore record of an untitled model, as a window keeping its work does.
int run_peer(const std::string& mode) {
    const auto folder = channel_folder(true);
    if (!folder) return 2;
    ChannelServer server;
    if (!server.open(*folder, "window-" + std::to_string(::getpid()) + ".sock", nullptr)) return 3;
    for (int i = 0; i < 60000; i += 10) {
        bool served = false;
        server.serve_one(
            [&](const ChannelRequest& r) -> std::optional<LRESULT> {
                served = true;
                if (r.text != kPrepareForUpdateName) return std::nullopt;
                if (mode == "silent") {
                    ::pause();  // never answers; ended by the test
                    return std::nullopt;
                }
                if (mode == "refuse") return kPrepareRefused;
                if (mode == "zero") return 0;
                RestoreRecord rec;
                rec.pid = static_cast<std::uint32_t>(::getpid());
                rec.from_version = "0.2.12";
                rec.written_unix = 1;
                write_restore_file(restore_record_path(restore_after_update_path(), rec.pid), rec);
                return kPrepareAccepted;
            },
            5000);
        if (served && mode != "accept-stay") return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

class UpdateInstall : public zelkor::testing::UpdateWindowTest {
  protected:
    ~UpdateInstall() override {
        for (pid_t p : peers_) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
    }
    // Starts this program as a peer window answering MODE; waits for its socket.
    // The environment is made before the start: between fork and exec a child of
    // this many-threaded program may only make async-signal-safe calls, so posix_spawn
    // starts it with a finished vector. The image is this very process's, even when
    // the program file was rebuilt since it started.
    pid_t start_peer(const std::string& mode) {
        std::vector<std::string> env{"ZELKOR_TEST_PEER=" + mode};
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("ZELKOR_TEST_PEER=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe", filter = "--gtest_filter=UpdatePeer.Serve";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0) << mode;
        if (pid <= 0) return -1;
        peers_.push_back(pid);
        const fs::path socket = root_ / "run" / "zelkor" / ("window-" + std::to_string(pid) + ".sock");
        EXPECT_TRUE(eventually([&] { return fs::exists(socket); })) << mode;
        return pid;
    }
    bool peer_ended(pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == pid;
    }
    // Runs "Update now" to the end; the dialog's result.
    std::intptr_t update_now() {
        std::intptr_t result = 0;
        host_->script([&](HeadlessDialog& d) {
            d.click(IDOK);
            run_dialog_until_ended(d);
            result = d.result();
        });
        show_update_dialog(window_);
        return result;
    }
    std::vector<pid_t> peers_;
};

}  // namespace

TEST(UpdatePeer, Serve) {
    const char* mode = std::getenv("ZELKOR_TEST_PEER");
    if (!mode) GTEST_SKIP() << "runs only as a scripted peer window";
    std::_Exit(run_peer(mode));
}

TEST_F(UpdateInstall, AloneTheWindowKeepsItsWorkAndStartsTheInstallerOnce) {
    const fs::path args = root_ / "installer-args.txt";
    know_local_release(args);
    app().modified = false;
    EXPECT_EQ(update_now(), IDOK);
    EXPECT_TRUE(update_ui_state().closing_for_update);
    EXPECT_TRUE(shell_.close_confirmed);
    EXPECT_EQ(app().status_text, "Installing Zelkor 0.3.0…");
    EXPECT_EQ(update_settings().install_attempt_version, "0.3.0");
    EXPECT_EQ(update_settings().install_attempts, 1);
    // The installer ran once with the current user's switches and its log beside it.
    ASSERT_TRUE(eventually([&] { return fs::exists(args); }));
    const fs::path folder = root_ / "state" / "zelkor" / "zelkor-update";
    EXPECT_EQ(whole_file(args),
              "--silent\n--no-restart\n--current-user\n--log=" + folder.string() + "/install.log\n");
    // This window's record is the installing one.
    const auto records = list_restore_records(restore_folder());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].record.active);
    EXPECT_EQ(records[0].record.to_version, "0.3.0");
    // The window closes without asking.
    backend_.pump();
    EXPECT_FALSE(backend_.is_window(window_));
}

struct PeerCase {
    const char* mode;
    bool installs;
};
class UpdatePeers : public UpdateInstall, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(UpdatePeers, TheAnswerDecidesWhetherTheInstallerStarts) {
    const PeerCase c = GetParam();
    // Only the silent peer is waited out; every other peer's answer is awaited in
    // full, however slowly a loaded machine lets it come.
    if (std::string(c.mode) == "silent") update_install_times().answer_ms = 500;
    const fs::path args = root_ / "args";
    know_local_release(args);
    const pid_t peer = start_peer(c.mode);
    const std::intptr_t result = update_now();
    if (c.installs) {
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(eventually([&] { return fs::exists(args); }));
        if (std::string(c.mode) == "accept") {
            EXPECT_TRUE(peer_ended(peer) || eventually([&] { return peer_ended(peer); }));
            // The peer's record waits for the restart, beside this window's.
            EXPECT_EQ(list_restore_records(restore_folder()).size(), 2u);
        }
        return;
    }
    EXPECT_EQ(result, kUpdateFailed);
    EXPECT_EQ(app().status_text, "The work in another Zelkor window (process " + std::to_string(peer) +
                                     ") could not be kept, so nothing was installed. Zelkor will try again later.");
    EXPECT_FALSE(fs::exists(args));
    // This window's own record is gone; it keeps its work open and usable.
    EXPECT_TRUE(list_restore_records(restore_folder()).empty());
    EXPECT_FALSE(update_ui_state().closing_for_update);
    EXPECT_FALSE(update_ui_state().installing_copies);
    backend_.pump();
    EXPECT_TRUE(backend_.is_window(window_));
    // The lock was given back.
    UpdateDialogState probe;
    EXPECT_TRUE(take_install_lock(probe));
    release_install_lock(probe);
}

INSTANTIATE_TEST_SUITE_P(Answers, UpdatePeers,
                         ::testing::Values(PeerCase{"accept", true}, PeerCase{"zero", true},
                                           PeerCase{"refuse", false}, PeerCase{"silent", false}),
                         [](const ::testing::TestParamInfo<PeerCase>& i) { return std::string(i.param.mode); });

TEST_F(UpdateInstall, AnAbandonAfterAnAcceptanceReopensTheClosedModelAtOnce) {
    const fs::path args = root_ / "args";
    know_local_release(args);
    // The installer's interpreter is missing: the start fails after the other window closed.
    const fs::path installer = update_ui_state().known_manifest.url;
    const std::string script = "#!/nonexistent/sh\nexit 0\n";
    zelkor::testing::write_executable(installer, script);
    update_ui_state().known_manifest.size = script.size();
    std::array<std::uint8_t, 32> d{};
    sha256(script, d);
    update_ui_state().known_manifest.sha256 = hex_encode(d.data(), d.size());
    const fs::path restarted = root_ / "restarted";
    zelkor::testing::write_executable(root_ / "restart.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                                                restarted.string() +
                                                                "'\nprintf x >&$ZELKOR_READY_FD\n");
    set_restore_program_for_testing((root_ / "restart.sh").string());
    const pid_t peer = start_peer("accept");
    EXPECT_EQ(update_now(), kUpdateFailed);
    const std::string path = (root_ / "state" / "zelkor" / "zelkor-update" / "zelkor-0.3.0-setup.run").string();
    EXPECT_EQ(app().status_text, "Could not start the installer (code 2):\n" + path + " Zelkor will try again later.");
    // The closed window's model was started again at once, from the claimed folder.
    const fs::path claimed =
        restore_folder().string() + ".claimed-" + std::to_string(::getpid());
    EXPECT_EQ(whole_file(restarted),
              "--restore-entry\n" + (claimed / ("window-" + std::to_string(peer) + ".json")).string() + "\n");
    EXPECT_FALSE(fs::exists(restore_folder() / ("window-" + std::to_string(::getpid()) + ".json")));
    // The failed attempt still counts.
    EXPECT_EQ(update_settings().install_attempts, 1);
}

TEST_F(UpdateInstall, ASecondWindowWaitsForTheLockEveryTick) {
    know_local_release(root_ / "args");
    const fs::path lock = install_lock_path();
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    bool waited = false;
    host_->script([&](HeadlessDialog& d) {
        d.click(IDOK);
        eventually([&] {
            backend_.advance(kUpdateDialogTickMs);
            return d.item_text(kUpdateProgress, 1000) == "Another Zelkor window is installing this update…";
        });
        waited = d.item_text(kUpdateProgress, 1000) == "Another Zelkor window is installing this update…";
        backend_.advance(kUpdateDialogTickMs * 5);
        EXPECT_FALSE(d.ended());
        EXPECT_FALSE(fs::exists(restore_folder() / ("window-" + std::to_string(::getpid()) + ".json")));
        // Another window's install asks this one: it hands over.
        EXPECT_EQ(on_prepare_for_update(window_), kPrepareAccepted);
        backend_.pump();
        EXPECT_TRUE(d.ended());
        EXPECT_EQ(d.result(), kUpdateHandedOver);
    });
    show_update_dialog(window_);
    EXPECT_TRUE(waited);
    ::close(held);
    // Handed over: the window closes through the delayed close.
    backend_.pump();
    EXPECT_FALSE(backend_.is_window(window_));
}

TEST_F(UpdateInstall, AWindowThatCannotKeepItsWorkRefusesAndStaysOpen) {
    app().modified = true;
    std::ofstream(root_ / "plain") << "x";
    ::setenv("XDG_STATE_HOME", (root_ / "plain" / "state").c_str(), 1);
    EXPECT_EQ(on_prepare_for_update(window_), kPrepareRefused);
    EXPECT_EQ(app().status_text.rfind("Zelkor could not keep this window's work for the update: ", 0), 0u);
    EXPECT_FALSE(update_ui_state().closing_for_update);
    backend_.pump();
    EXPECT_TRUE(backend_.is_window(window_));
}

TEST_F(UpdateInstall, TheInstallerArgumentsAndWhoItInstallsFor) {
    EXPECT_EQ(installer_arguments("/home/u/.local/state/zelkor/zelkor-update/zelkor-0.3.0-setup.run", false),
              (std::vector<std::string>{"--silent", "--no-restart", "--current-user",
                                        "--log=/home/u/.local/state/zelkor/zelkor-update/install.log"}));
    EXPECT_EQ(installer_arguments("/s/zelkor-new-setup.run", true)[2], "--all-users");
    struct Case {
        const char* exe;
        bool all;
    } cases[] = {{"/usr/bin/zelkor_win32", true},       {"/opt/zelkor/zelkor_win32", true},
                 {"/usr", false},                        {"/home/u/.local/bin/zelkor_win32", false},
                 {"/usrlocal/zelkor_win32", false},      {"/optional/zelkor_win32", false}};
    for (const Case& c : cases) EXPECT_EQ(path_installs_for_all_users(c.exe), c.all) << c.exe;
    // A failed start names the code and the path.
    DownloadResult none;
    none.installer_path = (root_ / "missing-setup.run").string();
    std::string error;
    EXPECT_FALSE(launch_installer(none, &error));
    EXPECT_EQ(error, "Could not start the installer (code 2):\n" + none.installer_path);
}

TEST_F(UpdateInstall, OnlyOtherProcessesOfOurExecutableAreFound) {
    const auto folder = channel_folder(true);
    ASSERT_TRUE(folder);
    // Our own socket, a stale one, a foreign program's and a malformed name are skipped.
    ChannelServer own;
    ASSERT_TRUE(own.open(*folder, "window-" + std::to_string(::getpid()) + ".sock", nullptr));
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(eventually([&] { return process_image_path(sleeper).find("sleep") != std::string::npos; }));
    ChannelServer foreign, stale, odd;
    ASSERT_TRUE(foreign.open(*folder, "window-" + std::to_string(sleeper) + ".sock", nullptr));
    ASSERT_TRUE(stale.open(*folder, "window-999999999.sock", nullptr));
    ASSERT_TRUE(odd.open(*folder, "window-12x.sock", nullptr));
    const pid_t peer = start_peer("accept-stay");
    const auto found = other_instance_windows();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, peer);
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
}
