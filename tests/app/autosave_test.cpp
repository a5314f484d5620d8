#include "app/document/autosave.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/shell/chrome_services.h"
#include "app/document/document_files.h"
#include "app/document/recovery_files.h"
#include "core/persist/native_file.h"
#include "platform/files.h"
#include "platform/process_info.h"
#include "shell_fixture.h"

extern char** environ;

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using testing::read_file_text;

class Autosave : public testing::ShellTest {
  protected:
    Autosave() {
        Mesh& m = *app().root_mesh;
        const auto a = m.add_vertex({0, 0, 0});
        const auto b = m.add_vertex({1, 0, 0});
        const auto c = m.add_vertex({1, 1, 0});
        const auto d = m.add_vertex({0, 1, 0});
        m.add_quad(a, b, c, d);
    }
    fs::path folder() const { return root_ / "state" / "zelkor" / "autosave"; }
    std::string pid_text() const { return std::to_string(::getpid()); }
    // Marks the model changed as the command runner does.
    void change() {
        app().modified = true;
        app().modified_since_autosave = true;
        ++app().change_count;
        ++document_revision;
    }
    // Waits for the autosave worker to post its message, then delivers it.
    void deliver_autosave() {
        if (autosave_state().worker.joinable()) autosave_state().worker.join();
        backend_.pump();
    }
    void deliver_background_save() {
        if (background_save_state().worker.joinable()) background_save_state().worker.join();
        backend_.pump();
    }
    std::size_t faces_in(const fs::path& p) {
        Document doc;
        MaterialLibrary mats;
        Mesh mesh;
        std::string message;
        if (!read_native_model_file(p.string(), doc, mats, mesh, &message, false)) return 0;
        return mesh.count_alive_faces();
    }
};

// The copy hashes of PATHS with SESSION by an independent reference (python3): FNV-1a over
// the path's UTF-16 units, a unit 0, then the session's bytes; one per line.
std::vector<std::string> python_fnv(const std::vector<std::string>& paths, const std::string& session) {
    std::string cmd =
        "python3 -c \"import sys\n"
        "session = sys.argv[1].encode()\n"
        "for s in sys.argv[2:]:\n"
        "  b = s.encode('utf-16-le', 'surrogatepass'); h = 0x811c9dc5\n"
        "  units = [b[i] | b[i+1] << 8 for i in range(0, len(b), 2)] + [0] + list(session)\n"
        "  for u in units: h = ((h ^ u) * 16777619) & 0xffffffff\n"
        "  print('%08x' % h)\"";
    cmd += " '" + session + "'";
    for (const std::string& p : paths) cmd += " '" + p + "'";
    std::vector<std::string> out;
    std::FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[64];
    while (std::fgets(buf, sizeof buf, f)) out.emplace_back(buf, 8);
    ::pclose(f);
    return out;
}

// A copy's name holds a hash of the document's exact path and the window's session (the boot
// and this process's start), so each window of each session has copies of its own, saved
// document or untitled.
TEST_F(Autosave, CopyNamesHashThePathAndTheWindowsSession) {
    const std::string session = autosave_session();
    EXPECT_EQ(session, platform::boot_id() + "/" + std::to_string(*platform::process_start_ticks(::getpid())));
    EXPECT_EQ(session_of_process(static_cast<std::uint32_t>(::getpid())), session);
    const std::vector<std::string> paths = {"/m/house.zelk", "/m/House.zelk",
                                            "/home/u/pl\xc3\xa4ne/\xe2\x82\xac \xf0\x9d\x84\x9e.zelk", ""};
    const std::vector<std::string> reference = python_fnv(paths, session);
    ASSERT_EQ(reference.size(), paths.size()) << "python3 is needed as the reference";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", autosave_copy_hash(path, session));
        EXPECT_EQ(hex, reference[i]) << path;
        app().document_path = path;
        const std::string base = path.empty() ? "Untitled" : fs::path(path).stem().string();
        EXPECT_EQ(autosave_path(), folder() / (base + "-" + hex + ".zelk"));
    }
    // Letter case counts: two files, two copies; another session, another copy of each.
    EXPECT_NE(autosave_copy_hash("/m/house.zelk", session), autosave_copy_hash("/m/House.zelk", session));
    EXPECT_NE(autosave_copy_hash("/m/house.zelk", session), autosave_copy_hash("/m/house.zelk", session + "1"));
    EXPECT_NE(autosave_copy_hash("", session), autosave_copy_hash("", session + "1"));
    app().document_path.clear();
    app().untitled_name = "Plan";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", autosave_copy_hash("", session));
    EXPECT_EQ(autosave_path(), folder() / ("Plan-" + std::string(hex) + ".zelk"));
    EXPECT_EQ(recovery_display_name(autosave_path()), "Plan");
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(Autosave, AForcedAutosaveWritesTheCopyAndItsMarker) {
    app().document_path = "/m/house.zelk";
    autosave_tick(0, true);  // nothing changed: nothing written
    EXPECT_FALSE(fs::exists(folder() / "house.zelk"));
    EXPECT_TRUE(autosave_state().written.empty());
    change();
    autosave_tick(0, true);
    const fs::path copy = autosave_path();
    EXPECT_EQ(copy.filename().string().size(), std::string("house-12345678.zelk").size());
    EXPECT_EQ(faces_in(copy), 1u);
    // The marker names this process, its session and the document.
    EXPECT_EQ(read_file_text(owner_marker_path(copy)),
              pid_text() + "\nsession " + autosave_session() + "\ndocument /m/house.zelk\n");
    EXPECT_FALSE(autosave_running());
    EXPECT_FALSE(app().modified_since_autosave);
    EXPECT_EQ(app().change_count, 0);
    EXPECT_TRUE(app().modified);  // the document itself is still unsaved
    EXPECT_EQ(app().status_text, "Autosaved " + copy.string());
    EXPECT_EQ(autosave_state().written, std::vector<fs::path>{copy});
    // Again: the same copy, listed once.
    change();
    autosave_tick(0, true);
    EXPECT_EQ(autosave_state().written.size(), 1u);
    // The discard deletes copy and marker.
    discard_autosave_files();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(owner_marker_path(copy)));
    EXPECT_TRUE(autosave_state().written.empty());
}

// At start the temporary files that killed autosaves (of copies and of their markers) left in
// the autosave folder go; copies, markers, a file merely named like a temporary file and an
// autosave being written stay.
TEST_F(Autosave, StaleTemporaryFilesOfKilledAutosavesGoAtStart) {
    change();
    autosave_tick(0, true);
    const fs::path copy = autosave_path();
    const auto killed_write = [](const fs::path& target) {
        const pid_t child = ::fork();
        if (child == 0) {
            auto* killed = new platform::AtomicFileWriter(target);  // no destructor: as after kill -9
            killed->write("half a copy");
            ::_exit(killed->good() ? 0 : 1);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(killed_write(copy));
    ASSERT_TRUE(killed_write(owner_marker_path(folder() / "Other-0badf00d.zelk")));
    const fs::path alike = folder() / ("." + copy.filename().string() + ".tmp-ABCDEF");
    std::ofstream(alike) << "not the program's";
    platform::AtomicFileWriter running(folder() / "Running-12345678.zelk");
    ASSERT_TRUE(running.good());
    const auto count = [&] { return std::distance(fs::directory_iterator(folder()), fs::directory_iterator()); };
    EXPECT_EQ(count(), 6);  // copy, marker, two leftovers, the look-alike, the running write
    remove_stale_autosave_temporaries();
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(fs::exists(copy) && fs::exists(owner_marker_path(copy)) && fs::exists(alike));
    EXPECT_TRUE(running.commit());
}

TEST_F(Autosave, TheStatusLineGetsOneAutosavedMark) {
    const std::pair<std::string, std::string> cases[] = {
        {"Ready", "Ready · autosaved"},
        {"Ready · autosaved", "Ready · autosaved"},
        {" · autosaved", " · autosaved"},  // twelve characters: stays
        {"x", "x · autosaved"},
    };
    for (const auto& [before, after] : cases) {
        app().status_text = before;
        change();
        autosave_tick(0, true);
        EXPECT_EQ(app().status_text, after) << before;
    }
}

TEST_F(Autosave, TheWorkerWritesOffTheUiThreadAndReportsByMessage) {
    const gui::WindowId w = create_main_window();
    change();
    autosave_tick(w, false);
    EXPECT_TRUE(autosave_running());
    EXPECT_FALSE(app().modified_since_autosave);
    // The UI thread edits on while the worker copies: the snapshot keeps the old state.
    Mesh& m = *app().root_mesh;
    m.add_triangle(m.add_vertex({5, 5, 0}), m.add_vertex({6, 5, 0}), m.add_vertex({6, 6, 0}));
    change();
    // A trigger while one runs starts nothing; the model stays due.
    autosave_tick(w, false);
    EXPECT_TRUE(app().modified_since_autosave);
    deliver_autosave();
    EXPECT_FALSE(autosave_running());
    const fs::path copy = autosave_path();
    EXPECT_EQ(faces_in(copy), 1u);
    EXPECT_TRUE(fs::exists(owner_marker_path(copy)));
    // The next trigger writes the later state.
    autosave_tick(w, false);
    deliver_autosave();
    EXPECT_EQ(faces_in(copy), 2u);
}

TEST_F(Autosave, AForcedTickTakesTheRunningAutosaveFirst) {
    const gui::WindowId w = create_main_window();
    change();
    autosave_tick(w, false);
    ASSERT_TRUE(autosave_running());
    autosave_tick(w, true);  // nothing changed meanwhile: nothing to do, the running one goes on
    EXPECT_TRUE(autosave_running());
    deliver_autosave();
    EXPECT_TRUE(fs::exists(owner_marker_path(autosave_path())));
    change();
    autosave_tick(w, false);
    change();
    autosave_tick(w, true);
    EXPECT_FALSE(autosave_running());
    EXPECT_FALSE(app().modified_since_autosave);
    backend_.pump();  // the first one's message finds nothing pending
    EXPECT_FALSE(autosave_running());
}

TEST_F(Autosave, ACopyOfThrownAwayWorkIsDeletedWhenItFinishes) {
    const gui::WindowId w = create_main_window();
    app().status_text = "Saved";
    change();
    autosave_tick(w, false);
    discard_autosave_files();  // the document was saved meanwhile
    deliver_autosave();
    EXPECT_FALSE(fs::exists(autosave_path()));
    EXPECT_FALSE(fs::exists(owner_marker_path(autosave_path())));
    EXPECT_TRUE(autosave_state().written.empty());
    EXPECT_EQ(app().status_text, "Saved");
}

TEST_F(Autosave, WithoutAStateFolderTheAutosaveFailsAndStaysDue) {
    ASSERT_TRUE(platform::write_file_atomic(root_ / "plain", "x").ok);
    ::setenv("XDG_STATE_HOME", (root_ / "plain" / "state").c_str(), 1);
    change();
    autosave_tick(0, true);
    EXPECT_EQ(app().status_text, "Autosave failed: there is no folder for autosave copies");
    EXPECT_TRUE(app().modified_since_autosave);
    EXPECT_TRUE(autosave_state().written.empty());
    EXPECT_FALSE(fs::exists("zelkor_out"));
}

TEST_F(Autosave, AWorkerThatCannotStartSavesOnTheCallingThread) {
    const gui::WindowId w = create_main_window();
    change();
    fail_next_worker_start_for_testing(true);
    autosave_tick(w, false);
    EXPECT_FALSE(autosave_running());
    EXPECT_TRUE(fs::exists(owner_marker_path(autosave_path())));
    fail_next_worker_start_for_testing(true);
    start_background_save(w, root_ / "copy.zelk", false, "Copy saved", "Copy failed");
    EXPECT_EQ(pending_background_save(), 0u);
    EXPECT_EQ(app().status_text, "Copy saved");
    EXPECT_EQ(faces_in(root_ / "copy.zelk"), 1u);
}

TEST_F(Autosave, ThePerformanceLineReportsBothShares) {
    const fs::path log = root_ / "perf.log";
    std::FILE* f = std::fopen(log.c_str(), "w");
    ASSERT_NE(f, nullptr);
    set_perf_log_for_testing(f);
    change();
    autosave_tick(0, true);
    start_background_save(0, root_ / "b.zelk", false, "ok", "failed");
    join_background_save(0);
    set_perf_log_for_testing(nullptr);
    std::fclose(f);
    const std::string text = read_file_text(log);
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(^\d+\.\d{3} autosave \d+\.\d{2} \| ui \d+\.\d{2} worker \d+\.\d{2} ok 1 cow \d+\n)")))
        << text;
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\n\d+\.\d{3} bgsave \d+\.\d{2} \| ui \d+\.\d{2} worker \d+\.\d{2} ok 1 cow \d+\n$)")))
        << text;
}

TEST_F(Autosave, ABackgroundDocumentSaveIsTakenByItsOwnMessage) {
    const gui::WindowId w = create_main_window();
    const fs::path target = root_ / "doc.zelk";
    app().document_path = target.string();
    change();
    autosave_tick(0, true);
    const fs::path copy = autosave_path();
    ASSERT_TRUE(fs::exists(copy));
    start_background_save(w, target, true, "Saved doc.zelk", "Could not save");
    EXPECT_EQ(app().status_text, "Saving doc.zelk…");
    const std::uint64_t id = pending_background_save();
    ASSERT_NE(id, 0u);
    // Asking again for the same save while nothing changed starts nothing.
    start_background_save(w, target, true, "Saved doc.zelk", "Could not save");
    EXPECT_EQ(pending_background_save(), id);
    if (background_save_state().worker.joinable()) background_save_state().worker.join();
    // A message for another save is ignored.
    backend_.send_message(w, kMsgBackgroundSaveDone, id + 1, 0);
    EXPECT_EQ(pending_background_save(), id);
    backend_.pump();
    EXPECT_EQ(pending_background_save(), 0u);
    EXPECT_EQ(app().status_text, "Saved doc.zelk");
    EXPECT_FALSE(app().modified);
    EXPECT_FALSE(app().modified_since_autosave);
    EXPECT_EQ(faces_in(target), 1u);
    EXPECT_EQ(recent_files(), std::vector<std::string>{target.string()});
    EXPECT_FALSE(fs::exists(copy));  // the autosave copies went with the save
}

TEST_F(Autosave, EditsDuringABackgroundSaveKeepTheDocumentModified) {
    const gui::WindowId w = create_main_window();
    const fs::path target = root_ / "doc.zelk";
    app().document_path = target.string();
    change();
    autosave_tick(0, true);
    start_background_save(w, target, true, "Saved", "Could not save");
    change();  // the user edits while the worker writes
    deliver_background_save();
    EXPECT_TRUE(app().modified);
    EXPECT_TRUE(fs::exists(autosave_path()));  // its copies stay
    EXPECT_EQ(recent_files(), std::vector<std::string>{target.string()});
    EXPECT_EQ(app().status_text, "Saved");
}

TEST_F(Autosave, AFailedBackgroundSaveLeavesTheDocumentModifiedAndDue) {
    const gui::WindowId w = create_main_window();
    const fs::path target = root_ / "taken";
    fs::create_directory(target);  // a folder: the write is refused
    app().document_path = (root_ / "doc.zelk").string();
    const std::int64_t revision = document_revision;
    start_background_save(w, target, true, "Saved", "Could not save");
    deliver_background_save();
    const std::string why = "'" + target.string() + "' is a folder, not a regular file, so it is not replaced";
    EXPECT_EQ(app().status_text, "Could not save: " + why);
    EXPECT_TRUE(app().modified);
    EXPECT_TRUE(app().modified_since_autosave);
    EXPECT_EQ(document_revision, revision + 1);
    EXPECT_TRUE(recent_files().empty());
    // A failed copy only reports.
    app().modified = false;
    app().modified_since_autosave = false;
    start_background_save(w, target, false, "Copy saved", "Copy failed");
    deliver_background_save();
    EXPECT_EQ(app().status_text, "Copy failed: " + why);
    EXPECT_FALSE(app().modified);
    // Neither was a save the user asked for by a command: no box.
    EXPECT_TRUE(backend_.message_boxes().empty());
}

// A model with a number past its bounds is saved neither in the background nor at once; the
// status line names the value and no file is made.
TEST_F(Autosave, AModelPastItsBoundsIsNotSavedAndTheStatusSaysWhy) {
    const gui::WindowId w = create_main_window();
    app().document.create_instance(app().document.root(), "x", "Far",
                                   Mat4::translation({0, 0, 2e12f}), false);
    const fs::path target = root_ / "far.zelk";
    app().document_path = target.string();
    change();
    const std::string why =
        "the instance \"Far\"'s translation z = 2e+12 m lies past the model's bound of 1e12 m";
    start_background_save(w, target, true, "Saved", "Could not save");
    deliver_background_save();
    EXPECT_EQ(app().status_text, "Could not save: " + why);
    EXPECT_TRUE(app().modified);
    EXPECT_FALSE(fs::exists(target));
    std::string said;
    EXPECT_FALSE(save_model_now(target.string(), &said));
    EXPECT_EQ(said, why);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Autosave, ClosingTheWindowFinishesTheSavesAndLeavesNoCopy) {
    const gui::WindowId w = create_main_window();
    change();
    autosave_tick(w, false);
    start_background_save(w, root_ / "c.zelk", false, "Copy saved", "Copy failed");
    app().modified = false;  // nothing to ask about
    backend_.send_message(w, gui::WM_CLOSE, 0, 0);
    EXPECT_FALSE(autosave_running());
    EXPECT_EQ(pending_background_save(), 0u);
    EXPECT_TRUE(fs::exists(root_ / "c.zelk"));
    EXPECT_TRUE(fs::is_empty(folder()));
}

pid_t spawn(const std::string& program, const char* arg) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(arg), nullptr};
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
    return pid;
}

void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST_F(Autosave, RunningInstancesAreLiveProcessesOfThisProgram) {
    EXPECT_TRUE(is_instance_running(static_cast<std::uint32_t>(::getpid())));
    EXPECT_FALSE(is_instance_running(0));
    EXPECT_FALSE(is_instance_running(static_cast<std::uint32_t>(INT_MAX) + 1u));
    EXPECT_FALSE(is_instance_running(0xFFFFFFFFu));
    // A program whose name holds "zelkor", in any case, also once its file is gone.
    const fs::path probe = root_ / "zelkor_probe";
    const fs::path caps = root_ / "Zelkor_Probe_Deleted";
    fs::copy_file("/bin/sleep", probe);
    fs::copy_file("/bin/sleep", caps);
    const pid_t p1 = spawn(probe.string(), "30");
    const pid_t p2 = spawn(caps.string(), "30");
    const pid_t p3 = spawn("/bin/sleep", "30");
    ASSERT_GT(p1, 0);
    ASSERT_GT(p2, 0);
    ASSERT_GT(p3, 0);
    fs::remove(caps);
    // The exec has happened once /proc names the new program.
    for (pid_t p : {p1, p2, p3})
        for (int i = 0; i < 2000 && read_file_text("/proc/" + std::to_string(p) + "/comm").rfind("zelkor", 0) != 0 &&
                        read_file_text("/proc/" + std::to_string(p) + "/comm").rfind("Zelkor", 0) != 0 &&
                        read_file_text("/proc/" + std::to_string(p) + "/comm") != "sleep\n";
             ++i)
            ::usleep(1000);
    EXPECT_TRUE(is_instance_running(static_cast<std::uint32_t>(p1)));
    EXPECT_TRUE(is_instance_running(static_cast<std::uint32_t>(p2)));
    EXPECT_FALSE(is_instance_running(static_cast<std::uint32_t>(p3)));
    for (pid_t p : {p1, p2, p3}) stop(p);
    // A zombie (ended, not yet reaped) has ended; so has a reaped process.
    const pid_t z = spawn(probe.string(), "0");
    ASSERT_GT(z, 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(z), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(is_instance_running(static_cast<std::uint32_t>(z)));
    stop(z);
    EXPECT_FALSE(is_instance_running(static_cast<std::uint32_t>(z)));
}

// A copy's owner runs while its process runs the session the marker names: this process only
// under its own session (a marker of an earlier session that had the same process id names an
// ended owner), another instance only under the session it runs; a marker naming no session
// goes by the process alone.
TEST_F(Autosave, ACopysOwnerRunsOnlyWhileItsSessionDoes) {
    const std::uint32_t me = static_cast<std::uint32_t>(::getpid());
    const fs::path probe = root_ / "zelkor_probe";
    fs::copy_file("/bin/sleep", probe);
    const pid_t other = spawn(probe.string(), "30");
    ASSERT_GT(other, 0);
    const std::string exe = "/proc/" + std::to_string(other) + "/exe";
    std::error_code ec;
    for (int i = 0; i < 2000 && fs::read_symlink(exe, ec) != probe; ++i) ::usleep(1000);
    const std::optional<std::string> others = session_of_process(static_cast<std::uint32_t>(other));
    ASSERT_TRUE(others.has_value());
    EXPECT_NE(*others, autosave_session());
    const struct {
        CopyOwner owner;
        bool running;
    } cases[] = {
        {{me, autosave_session(), "/m/a.zelk"}, true},
        {{me, "", ""}, true},
        {{me, "an earlier boot/5", "/m/a.zelk"}, false},
        {{me, *others, ""}, false},
        {{static_cast<std::uint32_t>(other), *others, ""}, true},
        {{static_cast<std::uint32_t>(other), autosave_session(), ""}, false},
        {{static_cast<std::uint32_t>(other), "", ""}, true},
        {{0, "", ""}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_owner_running(c.owner), c.running) << c.owner.pid << " " << c.owner.session;
    stop(other);
    EXPECT_FALSE(is_owner_running({static_cast<std::uint32_t>(other), *others, ""}));
    EXPECT_FALSE(session_of_process(static_cast<std::uint32_t>(other)).has_value());
}

}  // namespace
}  // namespace zelkor
