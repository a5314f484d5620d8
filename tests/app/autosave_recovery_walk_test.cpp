// The autosave copies and the saves of the real program as a user meets them, on a private
// Xvfb with synthetic input (xdotool): a window's copy of a file outlives a crash, a second
// start on the same file and that start's own autosave, and is recovered at the next start; two
// windows on one file keep a copy each, a save in one leaves the other's, and the copy of the
// one killed is offered; a Save As into a read-only folder keeps the title and the next Ctrl+S
// saves the old file; a save to a full disk says "No space left on device". The autosave timer
// is held (ZELKOR_NO_AUTOSAVE_TIMER), so the autosaves are those of the 50th change alone; the
// changes are key presses each waited for by its status line; every wait is a bounded retry.
#include <algorithm>
#include <string>
#include <vector>

#include "app/document/recovery_files.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using testing::RetryPauses;

class RecoveryWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "plan.zelk";
        Document doc;
        testing::look_from_above(doc, 6.0f);
        ASSERT_TRUE(testing::add_magenta_square(doc.model_mesh(), -1, -1, 1, 1));
        ASSERT_TRUE(save_native_model(file(), doc, testing::magenta_materials(), nullptr));
    }
    void TearDown() override {
        for (const Window& w : others_) {
            ::kill(w.pid, SIGKILL);
            ::waitpid(w.pid, nullptr, 0);
        }
        DrivenDisplayProgram::TearDown();
    }

    // One running program: its process, channel and main window.
    struct Window {
        pid_t pid = -1;
        fs::path socket;
        std::string id;
    };
    Window current() const { return {pid_, socket_, window_}; }
    // Makes W the program the fixture's calls (paint, keys, titles) go to.
    void use(const Window& w) {
        pid_ = w.pid;
        socket_ = w.socket;
        window_ = w.id;
        xdo("windowfocus --sync " + window_);
    }
    // Starts the program on the model (or on nothing with EMPTY) with the autosave timer held,
    // and waits for its window with the status line starting with READY.
    void start_window(const std::string& ready, bool empty = false) {
        const std::string model = model_;
        if (empty) model_.clear();
        start({}, {"ZELKOR_NO_AUTOSAVE_TIMER=1"});
        model_ = model;
        await_main_window(ready);
    }
    // Ends the current program at once, as a crash would.
    void kill_window() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // KEYS, once the status line starts with WANTED (or, for an empty WANTED, once it moved).
    void step(const std::string& keys, const std::string& wanted) {
        const std::string before = paint(1);
        press(keys, before, [&](const std::string& s) {
            return wanted.empty() ? s != before : s.rfind(wanted, 0) == 0;
        });
    }
    // Changes of the model up to the 50th, which starts an autosave: FIRST (each pair a key and
    // the start of the status line it gives, counting one change per pair whose key is not
    // ctrl+a), then Undo and Redo by turns until the 50th change, which is a Redo; once the
    // autosave's mark shows on the status line.
    void fifty_changes(const std::vector<std::pair<std::string, std::string>>& first) {
        int changes = 0;
        for (const auto& [keys, status] : first) {
            step(keys, status);
            if (HasFailure()) return;
            if (keys != "ctrl+a") ++changes;
        }
        ASSERT_EQ((50 - changes) % 2, 0) << "the toggles must end on a Redo";
        while (changes < 50) {
            step("ctrl+z", "Undo: ");
            step("ctrl+y", "Redo: ");
            changes += 2;
            if (HasFailure()) return;
        }
        const std::string status = status_once(has(" · autosaved"));
        ASSERT_NE(status.find(" · autosaved"), std::string::npos) << status;
    }

    // The main window's title once it reads WANT (up to about ten seconds); the last one read.
    std::string title_once(const std::string& want) {
        std::string t;
        RetryPauses pauses(10000, 100);
        do {
            t = testing::run_output("DISPLAY=" + display_ + " xdotool getwindowname " + window_ + " 2>/dev/null");
            while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        } while (t != want && pauses.wait());
        return t;
    }

    fs::path autosave_folder() const { return root_ / "state" / "zelkor" / "autosave"; }
    // The copies in the autosave folder, by name.
    std::vector<fs::path> copies() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(autosave_folder(), ec))
            if (e.is_regular_file() && e.path().extension() == ".zelk") out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The copy whose marker names PID ("" when there is none).
    fs::path copy_of(pid_t pid) const {
        for (const fs::path& c : copies())
            if (read_owner_marker(c).pid == static_cast<std::uint32_t>(pid)) return c;
        return {};
    }
    // What the recovery question or another box of the program shows: the window titled TITLE,
    // and KEYS sent to it.
    void answer(const std::string& title, const std::string& keys) {
        ASSERT_TRUE(window_titled_shown(title)) << title;
        const std::string id = testing::run_output("DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^" +
                                                   title + "$' 2>/dev/null | head -1");
        xdo("windowfocus --sync " + id.substr(0, id.find('\n')) + " key --clearmodifiers " + keys);
        ASSERT_TRUE(windows_shown(1, true)) << "the box is still open";
    }

    // The face, world face, instance and group counts of the model at PATH as `zelkor_cli stats`
    // gives them ("" when the console cannot read it).
    std::string counts(const fs::path& path) {
        const zelkor::test::Run r = cli({"stats", "--in", path.string()});
        if (r.code != 0) return "exit " + std::to_string(r.code) + ": " + r.err;
        std::string out;
        for (const char* field : {" faces=", " world_faces=", " instances=", " groups="}) {
            const auto at = r.out.find(field);
            if (at == std::string::npos) return r.out;
            out += (out.empty() ? "" : " ") + r.out.substr(at + 1, r.out.find(' ', at + 1) - at - 1);
        }
        return out;
    }

    std::vector<Window> others_;
};

// The steps of the issue: a window on plan.zelk groups the square, erases the group and undoes
// and redoes that until its 50th change autosaves; it is killed; the file opened again from the
// command line offers that copy (Esc leaves it), and this window's own 50 changes autosave too,
// into a copy of its own; the first copy is still there as it was, and once the second window
// has closed, the next start offers it and opens it.
TEST_F(RecoveryWalk, ACrashCopyOutlivesTheFileOpenedAgainAndItsAutosave) {
    start_window("Loaded plan.zelk");
    if (HasFatalFailure()) return;
    const pid_t first = pid_;
    fifty_changes({{"ctrl+a", ""}, {"ctrl+g", ""}, {"ctrl+a", ""}, {"Delete", "Erased "}});
    if (HasFatalFailure()) return;
    const fs::path crash_copy = copy_of(first);
    ASSERT_FALSE(crash_copy.empty());
    EXPECT_EQ(counts(crash_copy), "faces=0 world_faces=0 instances=0 groups=0");
    kill_window();
    const std::string crash_text = testing::read_file_text(crash_copy);

    // Opened again from the command line: the crash copy is offered; Esc keeps it for later.
    start_window("Loaded plan.zelk");
    if (HasFatalFailure()) return;
    answer("Zelkor", "Escape");
    const pid_t second = pid_;
    fifty_changes({{"ctrl+a", ""}, {"ctrl+g", ""}, {"ctrl+a", ""}, {"ctrl+g", ""}});
    if (HasFatalFailure()) return;
    const fs::path own_copy = copy_of(second);
    ASSERT_FALSE(own_copy.empty());
    EXPECT_NE(own_copy, crash_copy);
    EXPECT_EQ(counts(own_copy), "faces=0 world_faces=1 instances=0 groups=2");
    EXPECT_EQ(testing::read_file_text(crash_copy), crash_text);
    EXPECT_EQ(read_owner_marker(crash_copy).pid, static_cast<std::uint32_t>(first));

    // Closed (SIGTERM ends the session in order): its own copy goes, the crash copy stays and
    // is what the next start offers; Return opens it.
    stop_program();
    EXPECT_FALSE(fs::exists(own_copy));
    ASSERT_EQ(copies(), std::vector<fs::path>{crash_copy});
    start_window("", true);
    if (HasFatalFailure()) return;
    answer("Zelkor", "Return");
    const std::string recovered = status_once(starts("Recovered “plan”"));
    EXPECT_EQ(recovered, "Recovered “plan”. It has not been saved yet: use Save to keep it.");
    const fs::path fresh = copy_of(pid_);
    ASSERT_FALSE(fresh.empty());
    EXPECT_FALSE(fs::exists(crash_copy));
    EXPECT_EQ(counts(fresh), "faces=0 world_faces=0 instances=0 groups=0");
}

// Two windows on one file each autosave into a copy of their own; a Ctrl+S in the second
// deletes only its own copy; the first is killed, and the next start offers its copy (the
// second window's session still runs and owns nothing left to offer) and opens it.
TEST_F(RecoveryWalk, TwoWindowsOnOneFileKeepACopyEachAndTheKilledOnesIsOffered) {
    start_window("Loaded plan.zelk");
    if (HasFatalFailure()) return;
    const Window one = current();
    fifty_changes({{"ctrl+a", ""}, {"ctrl+g", ""}, {"ctrl+a", ""}, {"Delete", "Erased "}});
    if (HasFatalFailure()) return;
    const fs::path first_copy = copy_of(one.pid);
    ASSERT_FALSE(first_copy.empty());

    // The second window on the same file: nothing offered (the first window runs).
    start_window("Loaded plan.zelk");
    if (HasFatalFailure()) return;
    const Window two = current();
    others_.push_back(one);
    EXPECT_EQ(visible_windows(), 1);
    fifty_changes({{"ctrl+a", ""}, {"ctrl+g", ""}, {"ctrl+a", ""}, {"ctrl+g", ""}});
    if (HasFatalFailure()) return;
    const fs::path second_copy = copy_of(two.pid);
    ASSERT_FALSE(second_copy.empty());
    EXPECT_NE(second_copy, first_copy);
    EXPECT_EQ(counts(first_copy), "faces=0 world_faces=0 instances=0 groups=0");
    EXPECT_EQ(counts(second_copy), "faces=0 world_faces=1 instances=0 groups=2");

    // Ctrl+S in the second window: the file holds its model, its copy goes, the first's stays.
    step("ctrl+s", "Saved plan.zelk");
    EXPECT_EQ(counts(file()), "faces=0 world_faces=1 instances=0 groups=2");
    EXPECT_FALSE(fs::exists(second_copy));
    EXPECT_TRUE(fs::exists(first_copy));

    // The first window is killed; the next start offers its copy alone and opens it.
    use(one);
    others_.clear();
    kill_window();
    others_.push_back(two);
    start_window("", true);
    if (HasFatalFailure()) return;
    answer("Zelkor", "Return");
    EXPECT_EQ(status_once(starts("Recovered “plan”")),
              "Recovered “plan”. It has not been saved yet: use Save to keep it.");
    EXPECT_FALSE(fs::exists(first_copy));
    const fs::path fresh = copy_of(pid_);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(counts(fresh), "faces=0 world_faces=0 instances=0 groups=0");
}

// The save walks start the program in a mount namespace of its own, where a folder of the
// test's is a read-only or a full file system (as root of that namespace, so root's rights do
// not pass by the folder's mode): skipped where the system gives no such namespace.
class SaveFailureWalk : public RecoveryWalk {
  protected:
    void SetUp() override {
        RecoveryWalk::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        flags_ = ::geteuid() == 0 ? "-m" : "-Urm";
        const fs::path probe = root_ / "probe";
        fs::create_directories(probe);
        const std::string out = testing::run_output("unshare " + flags_ + " /bin/sh -c 'mount -t tmpfs -o size=16k tmpfs " +
                                                    probe.string() + " && echo mounted' 2>/dev/null");
        if (out != "mounted\n") GTEST_SKIP() << "no mount namespace to be had (unshare " << flags_ << ")";
    }
    // Starts the program on MODEL after SCRIPT (sh) ran in its namespace, and waits for the model.
    void start_mounted(const std::string& script, const fs::path& model) {
        std::vector<std::string> env{"DISPLAY=" + display_, "ZELKOR_CAPTURE=1", "ZELKOR_NO_AUTOSAVE_TIMER=1"};
        pid_ = testing::start_program_at("/usr/bin/unshare", root_,
                                         {flags_, "--", "/bin/sh", "-c", script + " && exec \"$0\" \"$@\"",
                                          ZELKOR_WIN32_PATH, model.string()},
                                         env);
        ASSERT_GT(pid_, 0);
        socket_ = root_ / "run" / "zelkor" / ("window-" + std::to_string(pid_) + ".sock");
        RetryPauses wait_socket(30000, 100);
        while (!fs::exists(socket_) && wait_socket.wait()) {
        }
        await_main_window("Loaded " + model.filename().string());
    }
    std::string flags_;
};

// A Save As into a folder that cannot be written (a read-only file system) keeps the document's
// name: the status line and a box say why, the title stays, and the next Ctrl+S saves the old
// file.
TEST_F(SaveFailureWalk, ASaveAsIntoAReadOnlyFolderKeepsTheTitleAndCtrlSSavesTheOldFile) {
    const fs::path ro = root_ / "ro";
    fs::create_directories(ro);
    start_mounted("mount -t tmpfs -o ro,size=64k tmpfs " + ro.string(), file());
    if (HasFatalFailure()) return;
    step("ctrl+a", "");
    step("Delete", "Erased ");
    const std::string title = title_once("*plan.zelk - Zelkor");
    ASSERT_EQ(title, "*plan.zelk - Zelkor");

    xdo("key --clearmodifiers ctrl+shift+s");
    ASSERT_TRUE(window_titled_shown("Save As"));
    const std::string target = (ro / "new.zelk").string();
    xdo("key --clearmodifiers ctrl+a");
    xdo("type --delay 20 '" + target + "'");
    xdo("key --clearmodifiers Return");
    const std::string why = "cannot create a temporary file beside '" + target + "': Read-only file system";
    EXPECT_EQ(status_once(starts("Save As failed")), "Save As failed: " + why);
    answer("Save As", "Return");
    EXPECT_EQ(title_once("*plan.zelk - Zelkor"), "*plan.zelk - Zelkor");

    step("ctrl+s", "Saved plan.zelk");
    EXPECT_EQ(title_once("plan.zelk - Zelkor"), "plan.zelk - Zelkor");
    EXPECT_EQ(counts(file()), "faces=0 world_faces=0 instances=0 groups=0");
}

// A save to a full disk names the system's reason, "No space left on device", in the status
// line and in a box; the document stays modified.
TEST_F(SaveFailureWalk, ASaveToAFullDiskSaysNoSpaceLeftOnDevice) {
    const fs::path full = root_ / "full";
    fs::create_directories(full);
    start_mounted("mount -t tmpfs -o size=256k tmpfs " + full.string() + " && cp " + file() + " " + full.string() +
                      "/ && { dd if=/dev/zero of=" + full.string() + "/filler bs=4k 2>/dev/null; true; }",
                  full / "plan.zelk");
    if (HasFatalFailure()) return;
    step("ctrl+a", "");
    step("Delete", "Erased ");
    xdo("key --clearmodifiers ctrl+s");
    const std::string failed = status_once(starts("Save failed"));
    EXPECT_EQ(failed.rfind("Save failed: ", 0), 0u) << failed;
    EXPECT_NE(failed.find(full.string() + "/plan.zelk"), std::string::npos) << failed;
    EXPECT_NE(failed.find(": No space left on device"), std::string::npos) << failed;
    answer("Save", "Return");
    EXPECT_EQ(title_once("*plan.zelk - Zelkor"), "*plan.zelk - Zelkor");
}

}  // namespace
}  // namespace zelkor
