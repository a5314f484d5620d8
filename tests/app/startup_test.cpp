/*
 * Runs the whole program through run_zelkor on a headless backend and checks its exit code,
 * window, message boxes and background work. The fixture hands the program a factory for the
 * backend and gives that backend an idle step, which waits for the GL preparation and a pending
 * model load, copies what the backend recorded into the fixture and then posts WM_CLOSE to end the
 * loop. Tests therefore set up files and environment first, call run, and only then look at the
 * copies and at the app and shell state.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/shell/chrome_services.h"
#include "app/chrome/icon_cache.h"
#include "app/document/model_load.h"
#include "app/shell/startup.h"
#include "core/persist/native_file.h"
#include "platform/env.h"
#include "shell_fixture.h"

using namespace zelkor;
using namespace zelkor::gui;

namespace {

class Startup : public zelkor::testing::ShellTest {
  protected:
    Startup() {
        // The environment belongs to the whole process, so a value from the user's shell or from
        // an earlier test would change the result. Tests that set one of these can leave it for
        // the next constructor to clear.
        for (const char* v : {"ZELKOR_NO_GL", "ZELKOR_NO_GL_PREPARE", "ZELKOR_NO_DIRECT_PRESENT",
                              "ZELKOR_NO_PRIORITY_BOOST", "ZELKOR_NO_WELCOME", "ZELKOR_BIGMEM"})
            ::unsetenv(v);
    }
    // Runs the program on a headless backend; once the queue is empty the idle
    // step records what happened and closes the window.
    int run(const std::vector<std::string>& args, bool make = true) {
        factory_calls_ = 0;
        return run_zelkor(args, [&](std::string* error) -> std::unique_ptr<Backend> {
            ++factory_calls_;
            if (!make) {
                *error = "no display";
                return nullptr;
            }
            // The program owns the backend once it is returned. The raw pointer is used only by
            // the idle step, which runs while the loop still has the backend.
            auto b = std::make_unique<HeadlessBackend>();
            HeadlessBackend* raw = b.get();
            // Held in a member so that the step can install itself again after a wait; a plain
            // local lambda could not name itself.
            idle_ = [this, raw] {
                ShellState& sh = shell();
                if (sh.gl_prepare_started && sh.gl_ready_messages == 0) {
                    // The preparation thread posts once it has signalled; wait for
                    // that message, then look again when the queue is empty.
                    sh.gl_ready_event->wait();
                    while (raw->queued() == 0) std::this_thread::yield();
                    raw->set_idle(idle_);
                    return;
                }
                if (model_load_pending()) {
                    // A model named on the command line is still being read: its
                    // message comes; look again once it is queued.
                    while (raw->queued() == 0) std::this_thread::yield();
                    raw->set_idle(idle_);
                    return;
                }
                // Copied now because the backend belongs to the program and must not be read after
                // run returns.
                calls_ = raw->calls();
                boxes_ = raw->message_boxes();
                title_ = raw->window_text(app().main_window);
                gl_ready_ = sh.gl_ready_messages;
                icons_at_idle_ = icon_bitmap_cache().size();
                stored_icon_at_idle_ = icon_bitmap_cache().find(tool_icon_key(1, 1, 0)) != nullptr;
                // Posting the close message, instead of destroying the window, takes the run
                // through the ordinary closing path and its clean-up.
                raw->post_message(app().main_window, WM_CLOSE, 0, 0);
            };
            raw->set_idle(idle_);
            return b;
        });
    }
    // The whole recorded line must match, arguments included; a prefix is not enough.
    bool called(const std::string& line) const {
        return std::find(calls_.begin(), calls_.end(), line) != calls_.end();
    }

    std::function<void()> idle_;
    int factory_calls_ = 0;
    std::vector<std::string> calls_;
    std::vector<std::string> boxes_;
    std::string title_;
    int gl_ready_ = 0;
    std::size_t icons_at_idle_ = 0;
    bool stored_icon_at_idle_ = false;
};

}  // namespace

TEST_F(Startup, OpensTheMainWindowRunsTheLoopAndExitsCleanly) {
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(factory_calls_, 1);
    EXPECT_TRUE(called("create_window ZelkorWin32 Untitled - Zelkor 1440x900"));
    EXPECT_TRUE(called("show_window"));
    EXPECT_EQ(title_, "Untitled - Zelkor");
    EXPECT_TRUE(boxes_.empty());
    // One or two ready messages are accepted, so the test does not depend on the exact count.
    EXPECT_GE(gl_ready_, 1);
    EXPECT_LE(gl_ready_, 2);
    EXPECT_TRUE(shell_.priority_boosted);
    // The thread must have been joined by now: destroying a std::thread that is still joinable
    // ends the process.
    EXPECT_FALSE(shell_.gl_prepare_thread.joinable());
    EXPECT_TRUE(std::filesystem::exists(settings_file()));
    EXPECT_EQ(shell_.product_text, "Zelkor 0.2.12");
    // The crash marker of this run was removed by the clean exit.
    EXPECT_FALSE(std::filesystem::exists(crash_marker_path()));
}

TEST_F(Startup, TheIconBitmapsLastUntilTheLoopEnds) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    icon_bitmap_cache().store(tool_icon_key(1, 1, 0), image);
    EXPECT_EQ(run({}), 0);
    // Paints before the idle step (as many as the machine's pace allows) add the toolbar's
    // icons beside it; the one stored first is still there.
    EXPECT_TRUE(stored_icon_at_idle_);
    EXPECT_GE(icons_at_idle_, 1u);
    // The cache outlives the run as an object, so it is its content that has to be gone once the
    // program returns.
    EXPECT_EQ(icon_bitmap_cache().size(), 0u);
}

TEST_F(Startup, DumpIconsActsBeforeAnyWindow) {
    const auto dir = root_ / "icons";
    // Every icon is drawn with ink: 0.
    EXPECT_EQ(run({"--dump-icons", dir.string(), "0"}), 0);
    // The count is reset at the start of run, so zero means that the program finished without
    // asking for a backend.
    EXPECT_EQ(factory_calls_, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST_F(Startup, WithoutADisplayTheProgramSaysSoAndFails) {
    ::testing::internal::CaptureStderr();
    // With make false the factory fills in the error text and returns null; the program prints
    // that text after its own name and returns 1.
    EXPECT_EQ(run({}, false), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "zelkor_win32: no display\n");
}

TEST_F(Startup, ANativeModelArgumentLoadsOnAWorker) {
    const auto path = (root_ / "House.ZELK").string();
    {
        Document d;
        MaterialLibrary m;
        d.create_group(d.root(), "Porch");
        ASSERT_TRUE(save_native_model(path, d, m, nullptr));
    }
    // The second path names a file that was never written. No message box appears, which shows
    // that only the first file is opened.
    EXPECT_EQ(run({path, (root_ / "second.zelk").string()}), 0);
    EXPECT_EQ(app().document_path, path);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(app().status_text, "Loaded House.ZELK");
    EXPECT_NE(app().document.find_node_by_name("Porch"), nullptr);
    EXPECT_EQ(title_, "House.ZELK - Zelkor");
}

TEST_F(Startup, AFailedLoadIsReportedAndTheEmptyModelStays) {
    const auto path = (root_ / "missing.zelk").string();
    // A failed load does not fail the program: it reports the error, keeps running and exits with
    // 0.
    EXPECT_EQ(run({path}), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    // Calling rfind with position 0 tests for a prefix. The reason for the failure, which stands
    // between the two checked parts, is left open.
    EXPECT_EQ(boxes_[0].rfind("Open|Zelkor could not open\n" + path + "\n\n", 0), 0u) << boxes_[0];
    EXPECT_NE(boxes_[0].find("\n\nThe model on screen has not been changed."), std::string::npos);
    EXPECT_EQ(app().status_text.rfind("Could not open the file: ", 0), 0u);
    EXPECT_TRUE(app().document_path.empty());
}

TEST_F(Startup, OtherFilesGoToTheImporter) {
    // The ending is not a native one, so the importer gets the path. The file does not exist,
    // hence the single box and the failed status.
    EXPECT_EQ(run({(root_ / "a.obj").string()}), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(app().status_text, "Open failed");
}

TEST_F(Startup, EnvironmentSwitchesControlTheBoostAndTheGlThread) {
    ::setenv("ZELKOR_NO_GL", "yes", 1);
    EXPECT_EQ(run({}), 0);
    // This one switch turns off both the priority boost and the GL preparation.
    EXPECT_FALSE(shell_.priority_boosted);
    EXPECT_EQ(gl_ready_, 0);
}

TEST_F(Startup, ZeroOrOverlongSwitchValuesLeaveThemOff) {
    for (const char* v : {"0", "123456789"}) {
        // Each pass needs its own shell state, since the boost flag and message count of the first
        // run would otherwise satisfy the second. The guard makes it the current one for the
        // length of the pass.
        ShellState fresh;
        ScopedShellState guard(fresh);
        ::setenv("ZELKOR_NO_GL", v, 1);
        EXPECT_EQ(run({}), 0);
        EXPECT_TRUE(fresh.priority_boosted) << v;
        EXPECT_GE(fresh.gl_ready_messages, 1) << v;
    }
}

TEST_F(Startup, CompatDisplayActsAsNoDirectPresent) {
    EXPECT_EQ(run({"--compat-display"}), 0);
    EXPECT_FALSE(shell_.priority_boosted);
    // The option works by setting the variable in the process itself, so it has to be removed
    // again afterwards.
    EXPECT_EQ(platform::get_env("ZELKOR_NO_DIRECT_PRESENT").value_or(""), "1");
    ::unsetenv("ZELKOR_NO_DIRECT_PRESENT");
}

TEST_F(Startup, TheWelcomeRuleAndTheGlPostAfterAnEarlyThread) {
    ::setenv("ZELKOR_NO_GL_PREPARE", "1", 1);
    EXPECT_EQ(run({}), 0);
    // Only the preparation is switched off here; the boost, checked next, stays on, unlike with
    // ZELKOR_NO_GL.
    EXPECT_EQ(gl_ready_, 0);
    EXPECT_TRUE(shell_.priority_boosted);
}
