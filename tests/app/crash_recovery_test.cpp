#include "app/document/crash_recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <deque>
#include <filesystem>

#include "app/document/autosave.h"
#include "app/document/run_command.h"
#include "app/shell/chrome_services.h"
#include "core/persist/native_file.h"
#include "shell_fixture.h"

extern char** environ;

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using testing::read_file_text;

// A process id no process can have (above the kernel's largest).
constexpr std::uint32_t kEndedPid = 99999999;

class CrashRecovery : public testing::ShellTest {
  protected:
    CrashRecovery() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ::unsetenv("ZELKOR_NO_RECOVERY");
        set_recovery_prompt([this](gui::WindowId, const std::string& question) {
            questions_.push_back(question);
            if (answers_.empty()) return RecoveryAnswer::Cancel;
            const RecoveryAnswer a = answers_.front();
            answers_.pop_front();
            return a;
        });
        Mesh& m = *app().root_mesh;
        m.add_triangle(m.add_vertex({0, 0, 0}), m.add_vertex({1, 0, 0}), m.add_vertex({0, 1, 0}));
    }
    ~CrashRecovery() override {
        for (const pid_t pid : others_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        set_recovery_prompt(nullptr);
        set_model_file_opener(nullptr);
        ::unsetenv("TZ");
        ::tzset();
    }
    fs::path autosave_dir() { return root_ / "state" / "zelkor" / "autosave"; }
    fs::path restore_dir() { return root_ / "state" / "zelkor" / "restore-after-update"; }
    // A copy left by a run that ended UNIX seconds after 1970, with its marker.
    fs::path crashed_copy(const std::string& name, std::int64_t unix, std::uint32_t owner = kEndedPid) {
        fs::create_directories(autosave_dir());
        const fs::path p = autosave_dir() / name;
        Document doc;
        MaterialLibrary mats;
        Mesh mesh;
        mesh.add_quad(mesh.add_vertex({0, 0, 0}), mesh.add_vertex({2, 0, 0}), mesh.add_vertex({2, 2, 0}),
                      mesh.add_vertex({0, 2, 0}));
        EXPECT_TRUE(save_native_model(p.string(), doc, mats, &mesh));
        const timespec times[2] = {{unix, 0}, {unix, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
        std::ofstream(p.string() + ".owner") << owner << "\n";
        return p;
    }
    std::int64_t now() const { return static_cast<std::int64_t>(std::time(nullptr)); }
    // A copy of the document at DOCUMENT that the window of SESSION in process PID made, named as
    // that window names its copies, with its marker; written UNIX seconds after 1970.
    fs::path window_copy(const std::string& document, std::uint32_t pid, const std::string& session,
                         std::int64_t unix) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", autosave_copy_hash(document, session));
        const fs::path p = crashed_copy(fs::path(document).stem().string() + "-" + hex + ".zelk", unix);
        EXPECT_TRUE(write_owner_marker(p, {pid, session, absolute_document_path(document)}));
        return p;
    }
    // A running process of a program whose name holds "zelkor" (a copy of sleep), standing in for
    // another window of this program; ended with the test.
    std::uint32_t other_instance() {
        const fs::path probe = root_ / "zelkor_probe";
        if (!fs::exists(probe)) fs::copy_file("/bin/sleep", probe);
        char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>("60"), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
        others_.push_back(pid);
        // Running the probe once /proc names it.
        const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
        for (int i = 0; i < 2000 && fs::read_symlink(exe, ec_) != probe; ++i) ::usleep(1000);
        return static_cast<std::uint32_t>(pid);
    }
    // A model file at PATH.
    void model_file(const fs::path& path) {
        Document doc;
        MaterialLibrary mats;
        EXPECT_TRUE(save_native_model(path.string(), doc, mats, nullptr));
    }

    std::deque<RecoveryAnswer> answers_;
    std::vector<std::string> questions_;
    std::vector<pid_t> others_;
    std::error_code ec_;
};

TEST(RecoverySnapshotName, FileSafeNamesOfAtMostEightyBytes) {
    const std::string pid = "-42.zelk";
    const std::string hundred(100, 'a');
    const std::string euro = "\xe2\x82\xac";
    const std::pair<std::string, std::string> cases[] = {
        {hundred, std::string(80, 'a')},
        {"plan.. . ", "plan"},
        {". . ..", "Untitled"},
        {"", "Untitled"},
        {std::string(79, 'b') + euro, std::string(79, 'b')},         // the cut would split the euro sign
        {std::string(77, 'b') + euro, std::string(77, 'b') + euro},  // it fits exactly
        {"a/b:c\\d*e", "a_b_c_d_e"},
        {"H\xc3\xa4us-1_x", "H\xc3\xa4us-1_x"},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(recovery_snapshot_path("/r", name, 42), fs::path("/r") / (safe + pid)) << name;
}

TEST(RestoreClassification, EveryKindAndTheOrderOfQuestions) {
    struct Case {
        const char* document;
        const char* snapshot;
        bool document_exists, snapshot_exists;
        RestoreKind kind;
    };
    const Case cases[] = {
        {"/d.zelk", "", true, false, RestoreKind::saved_document},
        {"/d.zelk", "/s.zelk", true, true, RestoreKind::document_with_changes},
        {"", "", false, false, RestoreKind::empty_untitled},
        {"", "/s.zelk", false, true, RestoreKind::untitled_with_changes},
        {"/d.zelk", "/s.zelk", false, true, RestoreKind::changes_of_missing_document},
        {"/d.zelk", "", false, false, RestoreKind::missing_document},
        {"/d.zelk", "/s.zelk", false, false, RestoreKind::missing_document},
        {"/d.zelk", "/s.zelk", true, false, RestoreKind::missing_changes},
        {"", "/s.zelk", false, false, RestoreKind::missing_changes},
    };
    for (const Case& c : cases) {
        RestoreRecord r;
        r.document_path = c.document;
        r.snapshot_path = c.snapshot;
        std::vector<std::string> asked;
        const RestoreKind kind = classify_restore_record(r, [&](const fs::path& p) {
            asked.push_back(p.string());
            return p == "/d.zelk" ? c.document_exists : c.snapshot_exists;
        });
        EXPECT_EQ(kind, c.kind) << c.document << " " << c.snapshot;
        std::vector<std::string> expected;
        if (*c.snapshot) expected.push_back(c.snapshot);
        if (*c.document) expected.push_back(c.document);
        EXPECT_EQ(asked, expected) << c.document << " " << c.snapshot;
    }
}

TEST_F(CrashRecovery, CopiesAreOfferedNewestFirstDiscardedOrOpened) {
    const std::int64_t t = now();
    const fs::path oldest = crashed_copy("shed-00c0ffee.zelk", t - 300);
    const fs::path middle = crashed_copy("house-c0ffee.zelk", t - 200);
    const fs::path newest = crashed_copy("Untitled-77.zelk", t - 100);
    crashed_copy("mine-12345678.zelk", t - 50, static_cast<std::uint32_t>(::getpid()));  // a running owner
    answers_ = {RecoveryAnswer::Discard, RecoveryAnswer::Open};
    const gui::WindowId w = create_main_window();
    EXPECT_TRUE(offer_recovery(w));
    ASSERT_EQ(questions_.size(), 2u);
    EXPECT_EQ(questions_[0], "Recover “Untitled” from " + recovery_time_text(t - 100) + "?");
    EXPECT_EQ(questions_[1].rfind("Recover “house” from ", 0), 0u);
    // The first was set aside without its marker.
    EXPECT_FALSE(fs::exists(newest));
    EXPECT_TRUE(fs::exists(autosave_dir() / "discarded" / "Untitled-77.zelk"));
    EXPECT_FALSE(fs::exists(owner_marker_path(newest)));
    // The second became an untitled, modified document, saved again under its new name.
    AppState& s = app();
    EXPECT_TRUE(s.document_path.empty());
    EXPECT_EQ(s.untitled_name, "house");
    EXPECT_TRUE(s.modified);
    EXPECT_EQ(s.root_mesh->count_alive_faces(), 1u);
    const fs::path fresh = autosave_path();
    EXPECT_EQ(recovery_display_name(fresh), "house");
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(read_file_text(owner_marker_path(fresh)),
              std::to_string(::getpid()) + "\nsession " + autosave_session() + "\n");
    EXPECT_FALSE(fs::exists(middle));
    EXPECT_FALSE(fs::exists(owner_marker_path(middle)));
    EXPECT_EQ(s.status_text, "Recovered “house”. It has not been saved yet: use Save to keep it.");
    // The third is left for the next start.
    EXPECT_TRUE(fs::exists(oldest));
    EXPECT_TRUE(fs::exists(owner_marker_path(oldest)));
}

// Each window of each session writes and throws away only copies of its own: a copy that an
// earlier session of this very process id left of the same file, and one another window of the
// file keeps, are neither written over by this window's autosaves nor deleted by its save or
// discard; the earlier session's copy is offered (its session has ended), the running one's not.
TEST_F(CrashRecovery, AWindowsAutosavesLeaveEveryOtherWindowsCopy) {
    const std::uint32_t me = static_cast<std::uint32_t>(::getpid());
    const fs::path plan = root_ / "plan.zelk";
    model_file(plan);
    const fs::path earlier = window_copy(plan.string(), me, "an earlier boot/17", now() - 60);
    // Another running window of this program on the same file.
    const std::uint32_t running = other_instance();
    const auto running_session = session_of_process(running);
    ASSERT_TRUE(running_session.has_value());
    const fs::path other = window_copy(plan.string(), running, *running_session, now() - 30);
    const std::string earlier_text = read_file_text(earlier), other_text = read_file_text(other);
    AppState& s = app();
    s.document_path = plan.string();
    for (int round = 0; round < 2; ++round) {
        mark_document_modified(s);
        autosave_tick(0, true);
    }
    const fs::path mine = autosave_path();
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_NE(mine, earlier);
    EXPECT_NE(mine, other);
    EXPECT_EQ(read_owner_marker(mine).document, absolute_document_path(plan.string()));
    discard_autosave_files();  // as a save of this window does
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_EQ(read_file_text(earlier), earlier_text);
    EXPECT_EQ(read_file_text(other), other_text);
    EXPECT_TRUE(fs::exists(owner_marker_path(earlier)) && fs::exists(owner_marker_path(other)));
    const auto listed = list_recovery_candidates(autosave_dir(), is_owner_running, now(), 604800);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, earlier);
}

// Opening a file offers the copies of that file that no running session owns, as the start
// does: newest first, by the document their markers name (any name of the file), and neither a
// copy of another file, a copy a running session owns, nor an untitled copy. Discard sets one
// aside, Open replaces the file just opened by it as an untitled document, Cancel leaves the
// rest for later. ZELKOR_NO_RECOVERY switches this offer off too.
TEST_F(CrashRecovery, AnOpenedFileOffersItsOwnUnclaimedCopies) {
    const std::uint32_t me = static_cast<std::uint32_t>(::getpid());
    const fs::path plan = root_ / "plan.zelk", shed = root_ / "shed.zelk";
    model_file(plan);
    model_file(shed);
    fs::create_symlink(plan, root_ / "link.zelk");
    const fs::path older = window_copy(plan.string(), kEndedPid, "boot/1", now() - 300);
    const fs::path newer = window_copy(plan.string(), me, "an earlier boot/2", now() - 200);
    window_copy(shed.string(), kEndedPid, "boot/3", now() - 100);                  // another file
    const std::uint32_t running = other_instance();
    window_copy(plan.string(), running, session_of_process(running).value_or(""), now() - 50);  // running
    crashed_copy("Untitled-0c0ffee0.zelk", now() - 10);                            // untitled
    const gui::WindowId w = create_main_window();

    ::setenv("ZELKOR_NO_RECOVERY", "1", 1);
    EXPECT_FALSE(offer_recovery_of_file(w, plan.string()));
    EXPECT_TRUE(questions_.empty());
    ::unsetenv("ZELKOR_NO_RECOVERY");

    answers_ = {RecoveryAnswer::Cancel};
    EXPECT_FALSE(offer_recovery_of_file(w, (root_ / "link.zelk").string()));
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "Recover “plan” from " + recovery_time_text(now() - 200) + "?");
    EXPECT_TRUE(fs::exists(newer) && fs::exists(older));

    questions_.clear();
    answers_ = {RecoveryAnswer::Discard, RecoveryAnswer::Open};
    open_model_file(plan.string());
    EXPECT_TRUE(offer_recovery_of_file(w, plan.string()));
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_FALSE(fs::exists(newer));
    EXPECT_FALSE(fs::exists(older));  // opened, and replaced by this window's fresh copy
    EXPECT_TRUE(app().document_path.empty());
    EXPECT_EQ(app().untitled_name, "plan");
    EXPECT_TRUE(app().modified);
    EXPECT_EQ(app().root_mesh->count_alive_faces(), 1u);

    questions_.clear();
    EXPECT_FALSE(offer_recovery_of_file(w, (root_ / "nothing.zelk").string()));
    EXPECT_FALSE(offer_recovery_of_file(w, ""));
    EXPECT_TRUE(questions_.empty());
}

TEST_F(CrashRecovery, CancellingMovesNothing) {
    const fs::path a = crashed_copy("a-1.zelk", now() - 10);
    const fs::path b = crashed_copy("b-2.zelk", now() - 20);
    answers_ = {RecoveryAnswer::Cancel};
    EXPECT_FALSE(offer_recovery(create_main_window()));
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(fs::exists(a) && fs::exists(b));
    EXPECT_FALSE(fs::exists(autosave_dir() / "discarded"));
    EXPECT_TRUE(app().document_path.empty());
    EXPECT_FALSE(app().modified);
}

TEST_F(CrashRecovery, TheSwitchAndTheAgeRuleDecideWhatIsOffered) {
    crashed_copy("old-1.zelk", now() - 8 * 86400);  // ended owner: offered at any age
    const fs::path unmarked = crashed_copy("unmarked-2.zelk", now() - 8 * 86400);
    fs::remove(owner_marker_path(unmarked));  // no marker and 8 days old: not offered
    const std::pair<const char*, bool> cases[] = {
        {nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"00", false}, {"no thanks, really", false},
    };
    for (const auto& [value, offered] : cases) {
        if (value) {
            ::setenv("ZELKOR_NO_RECOVERY", value, 1);
        } else {
            ::unsetenv("ZELKOR_NO_RECOVERY");
        }
        questions_.clear();
        EXPECT_FALSE(offer_recovery(0));
        EXPECT_EQ(questions_.size(), offered ? 1u : 0u) << (value ? value : "unset");
        if (!questions_.empty()) {
            EXPECT_NE(questions_[0].find("“old”"), std::string::npos);
        }
    }
    ::unsetenv("ZELKOR_NO_RECOVERY");
}

TEST_F(CrashRecovery, WithoutADialogAMessageBoxAsksYesNoCancel) {
    set_recovery_prompt(nullptr);
    const fs::path a = crashed_copy("plan-abc.zelk", 1'700'000'000);
    fs::remove(owner_marker_path(a));
    std::ofstream(owner_marker_path(a)) << kEndedPid << "\n";
    const gui::WindowId w = create_main_window();
    backend_.script_message_box(gui::IDNO);
    EXPECT_FALSE(offer_recovery(w));
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_NE(backend_.message_boxes()[0].find("Zelkor closed unexpectedly.\n\nRecover “plan” from 22:13 on 14 Nov "
                                               "2023?\n\nYes opens it, No sets it aside."),
              std::string::npos)
        << backend_.message_boxes()[0];
    EXPECT_TRUE(fs::exists(autosave_dir() / "discarded" / "plan-abc.zelk"));
    EXPECT_EQ(app().status_text, "The recovered copy was set aside in " + (autosave_dir() / "discarded").string() + ".");
}

TEST_F(CrashRecovery, ACopyThatCannotBeOpenedStaysWhereItIs) {
    const fs::path a = crashed_copy("broken-1.zelk", now() - 5);
    std::ofstream(a, std::ios::trunc) << "not a model\n";
    answers_ = {RecoveryAnswer::Open};
    EXPECT_FALSE(offer_recovery(create_main_window()));
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(owner_marker_path(a)));
}

TEST_F(CrashRecovery, AFailedFreshCopyKeepsTheOldOne) {
    const fs::path a = crashed_copy("keep-1.zelk", now() - 5);
    answers_ = {RecoveryAnswer::Open};
    // The opener loads the copy, then the autosave folder turns into a plain file.
    set_model_file_opener([&](const std::string& path) {
        LoadedModel model;
        adopt_opened_document(model, load_native_model(model, path, true), path, 0, 0);
        ::setenv("XDG_STATE_HOME", (root_ / "nowhere-file" / "state").c_str(), 1);
        std::ofstream(root_ / "nowhere-file") << "x";
    });
    EXPECT_TRUE(offer_recovery(create_main_window()));
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(app().modified_since_autosave);  // still due
    EXPECT_EQ(app().status_text, "Recovered “keep”. It has not been saved yet: use Save to keep it.");
}

TEST_F(CrashRecovery, RecoveryCopiesAndRecordsBeforeAnUpdate) {
    AppState& s = app();
    s.view_camera.eye = {1, 2, 3};
    s.view_camera.fov = 50.0f;
    std::string error = "untouched";
    // A clean document: a record without a snapshot and no model file.
    s.document_path = (root_ / "clean.zelk").string();
    ASSERT_TRUE(write_recovery_copies(0, true, "0.3.0", &error));
    EXPECT_EQ(error, "untouched");
    const fs::path record = restore_dir() / ("window-" + std::to_string(::getpid()) + ".json");
    restore::Found found;
    ASSERT_TRUE(read_restore_file(record, found));
    EXPECT_TRUE(found.record.snapshot_path.empty());
    EXPECT_TRUE(found.record.active);
    EXPECT_EQ(found.record.from_version, "0.2.12");
    EXPECT_EQ(found.record.to_version, "0.3.0");
    EXPECT_EQ(found.record.document_path, s.document_path);
    EXPECT_TRUE(found.record.has_camera);
    EXPECT_EQ(found.record.eye, (Vec3{1, 2, 3}));
    EXPECT_EQ(found.record.fov_deg, 50.0f);
    EXPECT_EQ(std::distance(fs::directory_iterator(restore_dir()), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::status(restore_dir()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Modified work: its copy lies beside the record.
    s.modified = true;
    s.document_path.clear();
    s.untitled_name = "Sketch";
    ASSERT_TRUE(write_recovery_copies(0, false, "0.3.0", &error));
    ASSERT_TRUE(read_restore_file(record, found));
    const fs::path copy = restore_dir() / ("Sketch-" + std::to_string(::getpid()) + ".zelk");
    EXPECT_EQ(found.record.snapshot_path, copy.string());
    EXPECT_EQ(found.record.untitled_name, "Sketch");
    Document doc;
    MaterialLibrary mats;
    Mesh mesh;
    ASSERT_TRUE(read_native_model_file(copy.string(), doc, mats, mesh, nullptr, false));
    EXPECT_EQ(mesh.count_alive_faces(), 1u);
    EXPECT_EQ(classify_restore_record(found.record, [](const fs::path& p) { return fs::exists(p); }),
              RestoreKind::untitled_with_changes);
}

TEST_F(CrashRecovery, EachFailureOfTheUpdateCopiesIsReportedAndLeavesNothingHalfWritten) {
    AppState& s = app();
    s.modified = true;
    s.untitled_name = "Sketch";
    std::string error;
    const std::string pid = std::to_string(::getpid());
    // The record cannot be written: the copy goes too.
    fs::create_directories(restore_dir() / ("window-" + pid + ".json"));
    EXPECT_FALSE(write_recovery_copies(0, false, "1", &error));
    EXPECT_EQ(error, "Could not write the list of open models to " + restore_dir().string() + ".");
    EXPECT_FALSE(fs::exists(restore_dir() / ("Sketch-" + pid + ".zelk")));
    // The copy cannot be written.
    fs::create_directories(restore_dir() / ("Sketch-" + pid + ".zelk"));
    EXPECT_FALSE(write_recovery_copies(0, false, "1", &error));
    EXPECT_EQ(error, "Could not write a recovery copy of the unsaved changes to " +
                         (restore_dir() / ("Sketch-" + pid + ".zelk")).string() + ".");
    EXPECT_TRUE(fs::is_directory(restore_dir() / ("Sketch-" + pid + ".zelk")));  // not ours to delete
    // No state folder at all.
    std::ofstream(root_ / "plain") << "x";
    ::setenv("XDG_STATE_HOME", (root_ / "plain" / "state").c_str(), 1);
    EXPECT_FALSE(write_recovery_copies(0, false, "1", &error));
    EXPECT_EQ(error, "The folder for recovery copies ($XDG_STATE_HOME) could not be found.");
}

}  // namespace
}  // namespace zelkor
