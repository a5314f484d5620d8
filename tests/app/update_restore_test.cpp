// Reopening the work kept for an update: the seven cases of a record, their
// texts and what is kept, the claim of the folder and the new instances for
// the other records, and the readiness byte of a started instance.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/document/autosave.h"
#include "app/document/crash_recovery.h"
#include "update_window_fixture.h"

using namespace zelkor;
using namespace zelkor::gui;
namespace fs = std::filesystem;
using zelkor::testing::whole_file;

namespace {

// Records of windows that are gone carry ids no process can have: the kernel never hands
// out a process id above 2^22, while small ids can belong to the machine's own threads.
constexpr std::uint32_t kNoProcess = 1u << 22;

std::string window_file(std::uint32_t pid) { return "window-" + std::to_string(pid) + ".json"; }

// Tests build files with file(), describe them with record() and run the restore code in this same
// process. Where further windows would be started, use_restart_script() puts a script in their
// place.
class UpdateRestore : public zelkor::testing::UpdateWindowTest {
  protected:
    UpdateRestore() {
        // Opening a model: a file that begins with "model" opens (and names the document).
        set_model_file_opener([](const std::string& path) {
            // Searching back from position 0 can match at the start only. A file that does not
            // match leaves document_path alone, which is how a failed opening shows itself. One
            // that does match names the document, even if it is a snapshot, and the restore then
            // has to correct that name.
            if (whole_file(path).rfind("model", 0) == 0) {
                app().document_path = path;
                app().modified = false;
                app().modified_since_autosave = false;
            }
        });
        fs::create_directories(restore_folder());
    }
    // A record of PID in the restore folder.
    restore::Found record(std::uint32_t pid, const std::string& document, const std::string& snapshot,
                          bool active = false, const std::string& from = "0.2.11") {
        RestoreRecord r;
        r.pid = pid;
        r.active = active;
        r.document_path = document;
        r.snapshot_path = snapshot;
        r.untitled_name = "Untitled 3";
        r.untitled_dir = (root_ / "work").string();
        r.from_version = from;
        // Later ids get later times, so records sort the same way by id and by time whatever order
        // a test writes them in.
        r.written_unix = 100 + pid;
        const fs::path p = restore_record_path(restore_folder(), pid);
        EXPECT_TRUE(write_restore_file(p, r));
        restore::Found f;
        EXPECT_TRUE(read_restore_file(p, f));
        return f;
    }
    std::string file(const std::string& name, const std::string& text) {
        const fs::path p = root_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Each start appends its arguments to OUT, one per line, so several starts add up in one file
    // in the order they happened. The script then writes one byte to the descriptor named in
    // ZELKOR_READY_FD, the sign of readiness that signal_ready() gives in a real instance.
    void use_restart_script(const fs::path& out) {
        zelkor::testing::write_executable(root_ / "restart.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + out.string() +
                                                                    "'\nprintf x >&$ZELKOR_READY_FD\n");
        set_restore_program_for_testing((root_ / "restart.sh").string());
    }
};

}  // namespace

TEST_F(UpdateRestore, EachCaseReopensWhatItCanAndSaysWhatItCannot) {
    const std::string doc = file("work/house.zelk", "model house");
    const std::string moved = (root_ / "work" / "gone.zelk").string();
    const std::string bad = file("work/bad.zelk", "garbage");
    struct Case {
        const char* name;
        std::string document, snapshot_text;  // snapshot_text empty: none; "-": named but missing
        // An empty status means the text “start” set before the call must survive. A message is
        // compared as a prefix, because some rows go on with the path of the kept copy, which
        // differs from run to run.
        std::string status, message;
        // record_kept is false in each row: the record goes even when its model could not be
        // reopened. What survives is a copy of the snapshot, in the rows where its document has
        // moved or the snapshot does not open.
        bool modified, record_kept, discarded_copy;
    } cases[] = {
        {"0 saved", doc, "", "Zelkor was updated to 0.2.12. Reopened “house.zelk”.", "", false, false, false},
        {"1 with changes", doc, "model changed",
         "Zelkor was updated to 0.2.12. Reopened “house.zelk” with its unsaved changes (not saved yet).", "", true,
         false, false},
        {"2 empty untitled", "", "", "Zelkor was updated to 0.2.12. Reopened the untitled model.", "", false, false,
         false},
        {"3 untitled with changes", "", "model untitled",
         "Zelkor was updated to 0.2.12. Reopened the untitled model (not saved yet).", "", true, false, false},
        // No status of its own: the forced autosave's note is what shows.
        {"4 changes of a moved model", moved, "model moved", "start · autosaved",
         "“gone.zelk” is no longer at\n" + moved +
             "\n(moved, renamed or deleted?). Its unsaved changes are open as an untitled model: use Save As to "
             "keep them. A copy of them is kept at\n",
         true, false, true},
        {"5 moved model", moved, "", "", "“gone.zelk” could not be reopened: it is no longer at\n" + moved +
                                             "\n(moved, renamed or deleted?)",
         false, false, false},
        {"6 missing changes", doc, "-", "",
         "The unsaved changes of “house.zelk” could not be found: their recovery copy is missing.", false, false,
         false},
        {"snapshot that does not open", bad, "garbage", "",
         "The unsaved changes of “bad.zelk” could not be opened. Their recovery copy is kept at\n", false, false,
         true},
    };
    std::uint32_t pid = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().document_path.clear();
        app().modified = false;
        app().status_text = "start";
        std::string snapshot;
        if (c.snapshot_text == "-")
            snapshot = (restore_folder() / "lost.zelk").string();
        else if (!c.snapshot_text.empty())
            snapshot = file("state/zelkor/restore-after-update/snap-" + std::to_string(pid) + ".zelk", c.snapshot_text);
        // pid goes up here, after the snapshot was named: in the second row that is snap-1001 with
        // record 1002. The copy is therefore looked up under pid - 1 below.
        const restore::Found f = record(++pid, c.document, snapshot);
        std::vector<std::string> messages;
        restore_entry_here(window_, f, messages);
        EXPECT_EQ(app().status_text, c.status.empty() ? "start" : c.status);
        if (c.message.empty()) {
            // The streamed messages[0] is evaluated only when the expectation fails, that is when
            // there is a first message, so it does not read from an empty vector.
            EXPECT_TRUE(messages.empty()) << messages[0];
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].substr(0, c.message.size()), c.message);
        }
        EXPECT_EQ(app().modified, c.modified);
        EXPECT_EQ(fs::exists(f.path), c.record_kept);
        if (c.discarded_copy) {
            const fs::path copy = root_ / "state" / "zelkor" / "autosave" / "discarded" /
                                  ("snap-" + std::to_string(pid - 1) + ".zelk");
            EXPECT_TRUE(fs::exists(copy));
            EXPECT_NE(messages[0].find(copy.string()), std::string::npos);
        }
    }
}

TEST_F(UpdateRestore, UnsavedChangesComeBackUnderTheirOwnNames) {
    const std::string doc = file("work/house.zelk", "model house");
    const std::string snap = file("state/zelkor/restore-after-update/snap.zelk", "model changed");
    std::vector<std::string> messages;
    restore_entry_here(window_, record(7, doc, snap), messages);
    EXPECT_EQ(app().document_path, doc);  // the saved file's path, not the snapshot's
    EXPECT_TRUE(app().modified);
    EXPECT_FALSE(fs::exists(snap));  // an autosave copy took over
    app().document_path.clear();
    const std::string snap2 = file("state/zelkor/restore-after-update/snap2.zelk", "model untitled");
    restore_entry_here(window_, record(8, "", snap2), messages);
    // The opener had put the snapshot's path into document_path, so an empty path shows that the
    // restore took it out again. The name and folder come from the record.
    EXPECT_EQ(app().document_path, "");
    EXPECT_EQ(app().untitled_name, "Untitled 3");
    EXPECT_EQ(app().untitled_dir, (root_ / "work").string());
    // The same version: a failed install's reopening announces no update.
    app().document_path.clear();
    restore_entry_here(window_, record(9, doc, "", false, "0.2.12"), messages);
    EXPECT_EQ(app().status_text, "Reopened “house.zelk”.");
    EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateRestore, DiscardedCopiesTakeTheFirstFreeName) {
    const std::string snap = file("s/changes.zelk", "x");
    const fs::path folder = root_ / "state" / "zelkor" / "autosave" / "discarded";
    // The call makes the copy, it does not just work out a name: each copy takes the name the next
    // call would have used, giving (1) and then (2). The snapshot itself stays, or the second call
    // would find nothing to copy.
    EXPECT_EQ(discarded_snapshot_path(snap), folder / "changes.zelk");
    EXPECT_EQ(discarded_snapshot_path(snap), folder / "changes (1).zelk");
    EXPECT_EQ(discarded_snapshot_path(snap), folder / "changes (2).zelk");
    EXPECT_EQ(whole_file(folder / "changes (2).zelk"), "x");
    EXPECT_EQ(discarded_snapshot_path(root_ / "s" / "missing.zelk"), fs::path());
}

TEST_F(UpdateRestore, TheFirstStartClaimsTheFolderAndStartsAnInstancePerOtherRecord) {
    const fs::path out = root_ / "restarted";
    use_restart_script(out);
    const std::string a = file("work/a.zelk", "model a");
    const std::string b = file("work/b.zelk", "model b");
    const std::string c = file("work/c.zelk", "model c");
    record(kNoProcess + 300, c, "", true);  // the installing window's: reopened here, last in order
    record(kNoProcess + 200, b, "");
    record(kNoProcess + 100, a, "");
    // The empty second argument stands for an ordinary start; an instance started with
    // --restore-entry passes its record's path there. The last argument tells whether a file was
    // named for this window. The result is true when a record was reopened here.
    EXPECT_TRUE(restore_after_update(window_, "", false));
    EXPECT_EQ(app().document_path, c);
    // Claiming moves the folder to a name with this process's id, so another start looking in the
    // usual place no longer finds the records. The instances get paths inside the claimed folder.
    const fs::path claimed = restore_folder().string() + ".claimed-" + std::to_string(::getpid());
    EXPECT_EQ(whole_file(out), "--restore-entry\n" + (claimed / window_file(kNoProcess + 100)).string() +
                                   "\n--restore-entry\n" + (claimed / window_file(kNoProcess + 200)).string() +
                                   "\n");
    EXPECT_FALSE(fs::exists(restore_folder()));
    EXPECT_FALSE(fs::exists(claimed / window_file(kNoProcess + 300)));
    EXPECT_TRUE(backend_.message_boxes().empty());

    // Each started instance reopens its own record and removes the folder when it is the last.
    app().document_path.clear();
    // The script reopened nothing, so both records still wait and this process can play the two
    // instances in turn. The first leaves the folder in place because the other's record is still
    // in it.
    EXPECT_TRUE(restore_after_update(window_, (claimed / window_file(kNoProcess + 100)).string(), false));
    EXPECT_EQ(app().document_path, a);
    EXPECT_TRUE(fs::exists(claimed));
    EXPECT_TRUE(restore_after_update(window_, (claimed / window_file(kNoProcess + 200)).string(), false));
    EXPECT_FALSE(fs::exists(claimed));
}

TEST_F(UpdateRestore, ANamedFileTakesTheWindowAndEveryRecordGetsAnInstance) {
    const fs::path out = root_ / "restarted";
    use_restart_script(out);
    record(kNoProcess + 100, file("work/a.zelk", "model a"), "");
    record(kNoProcess + 200, file("work/b.zelk", "model b"), "", true);
    // With the window taken by a named file, even the active record, which otherwise reopens here,
    // goes to a new instance. False tells the caller that nothing was restored into this window.
    EXPECT_FALSE(restore_after_update(window_, "", true));
    EXPECT_EQ(app().document_path, "");
    const std::string started = whole_file(out);
    EXPECT_NE(started.find(window_file(kNoProcess + 100)), std::string::npos);
    EXPECT_NE(started.find(window_file(kNoProcess + 200)), std::string::npos);
}

TEST_F(UpdateRestore, AnInstanceThatCannotStartLeavesTheFolderForTheNextStart) {
    set_restore_program_for_testing((root_ / "no-such-program").string());
    record(kNoProcess + 100, file("work/a.zelk", "model a"), "");
    record(kNoProcess + 200, "", "");
    record(kNoProcess + 300, file("work/c.zelk", "model c"), "", true);
    // True although two starts fail: the active record was reopened in this window, and that is
    // what the result reports.
    EXPECT_TRUE(restore_after_update(window_, "", false));
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_EQ(backend_.message_boxes()[0],
              "Zelkor|A window could not be started to reopen " + (root_ / "work" / "a.zelk").string() +
                  ". It will be reopened the next time Zelkor starts.\n\nA window could not be started to reopen an "
                  "untitled model. It will be reopened the next time Zelkor starts.");
    // The records whose windows did not start are back under the folder's usual name, where the
    // next start looks. The reopened one is not, or its model would open twice.
    EXPECT_TRUE(fs::exists(restore_folder() / window_file(kNoProcess + 100)));
    EXPECT_TRUE(fs::exists(restore_folder() / window_file(kNoProcess + 200)));
    EXPECT_FALSE(fs::exists(restore_folder() / window_file(kNoProcess + 300)));
}

TEST_F(UpdateRestore, NothingChangesWhileAWriterStillRunsAndEmptyFoldersGo) {
    // A copy of sleep whose name marks it as an instance of the program.
    const fs::path probe = root_ / "zelkor_probe";
    fs::copy_file("/bin/sleep", probe);
    const pid_t writer = ::fork();
    // The child goes straight to exec, or leaves through _exit, which runs no destructors or exit
    // handlers of the test program it was forked from.
    if (writer == 0) {
        ::execl(probe.c_str(), "zelkor_probe", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // fork returns before the child has become the probe, so the test polls instead of asking
    // once.
    ASSERT_TRUE(zelkor::testing::eventually([&] { return is_instance_running(static_cast<std::uint32_t>(writer)); }));
    record(static_cast<std::uint32_t>(writer), file("work/a.zelk", "model a"), "");
    EXPECT_FALSE(restore_after_update(window_, "", false));
    EXPECT_TRUE(fs::exists(restore_folder() / ("window-" + std::to_string(writer) + ".json")));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);

    fs::remove_all(restore_folder());
    fs::create_directories(restore_folder());
    EXPECT_FALSE(restore_after_update(window_, "", false));
    EXPECT_FALSE(fs::exists(restore_folder()));  // empty: deleted
    fs::create_directories(restore_folder());
    file("state/zelkor/restore-after-update/notes.txt", "keep");
    EXPECT_FALSE(restore_after_update(window_, "", false));
    EXPECT_TRUE(fs::exists(restore_folder() / "notes.txt"));
    // An entry that does not read reopens nothing and leaves other folders alone.
    EXPECT_FALSE(restore_after_update(window_, (root_ / "work" / "a.zelk").string(), false));
    // A valid entry's folder is removed with its last record, so a path that is no record must not
    // lead to the same clean-up in the folder it happens to name.
    EXPECT_TRUE(fs::exists(root_ / "work"));
}

TEST_F(UpdateRestore, TheReadyDescriptorIsTakenOnlyWhenItIsAPipesWritingEnd) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // Refused in turn: no number, a standard descriptor even if it happens to be a pipe, a
    // negative number, the reading end, a number too long for an int, and a valid number with a
    // letter after it.
    for (const std::string& bad : {std::string("abc"), std::string("1"), std::string("-4"), std::to_string(p[0]),
                                  std::string(1024, '7'), std::to_string(p[1]) + "x"}) {
        ::setenv(kReadyFdVariable, bad.c_str(), 1);
        EXPECT_EQ(take_ready_fd_from_environment(), -1) << bad.substr(0, 20);
        // The variable goes in the refused cases too, so programs started later do not inherit it.
        EXPECT_EQ(std::getenv(kReadyFdVariable), nullptr);
    }
    ::setenv(kReadyFdVariable, std::to_string(p[1]).c_str(), 1);
    int fd = take_ready_fd_from_environment();
    ASSERT_EQ(fd, p[1]);
    // Without close-on-exec a program started later could hold a copy of the writing end, and the
    // reader would not see the end of the pipe.
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    signal_ready(fd);
    EXPECT_EQ(fd, -1);
    signal_ready(fd);  // once only
    char buf[4];
    EXPECT_EQ(::read(p[0], buf, sizeof buf), 1);
    // Zero means end of file, which a pipe gives once all writing ends are closed. Were one still
    // open, this read would block instead of failing.
    EXPECT_EQ(::read(p[0], buf, sizeof buf), 0);  // closed
    ::close(p[0]);
}
