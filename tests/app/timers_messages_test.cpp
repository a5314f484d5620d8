#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <ctime>

#include "app/shell/chrome_services.h"
#include "app/update/update_timing.h"
#include "platform/gui/channel.h"
#include "shell_fixture.h"

using namespace zelkor;
using namespace zelkor::gui;

namespace {
class Timers : public zelkor::testing::ShellTest {
  protected:
};
}  // namespace

namespace {
// A check records its start time: a start is seen as a new last_check_unix.
// The marker is a successful check 10 s ago (not due for a day).
std::int64_t mark_recent_check() {
    const std::int64_t marker = static_cast<std::int64_t>(std::time(nullptr)) - 10;
    update_settings().last_check_unix = marker;
    update_settings().last_check_ok = true;
    return marker;
}
bool check_started_since(std::int64_t marker) { return update_settings().last_check_unix != marker; }
}  // namespace

TEST_F(Timers, TheUpdateScheduleWaitsForTheLoopThenChecksHourlyWhenDue) {
    const WindowId w = create_main_window();
    backend_.advance(5000);
    EXPECT_EQ(backend_.timers(w).at(4), 5000u);
    EXPECT_EQ(update_settings().last_check_unix, 0);
    shell_.message_loop_running = true;
    // A build without an update address never checks by itself.
    backend_.advance(5000);
    EXPECT_EQ(update_settings().last_check_unix, 0);
    // An announcement folder that holds nothing: the check runs and fails.
    ::setenv("ZELKOR_UPDATE_URL", (root_ / "www").c_str(), 1);
    backend_.set_timer(w, 4, 5000);
    backend_.advance(5000);
    EXPECT_EQ(backend_.timers(w).at(4), 3600000u);
    EXPECT_NE(update_settings().last_check_unix, 0);  // never checked: due
    shell_.workers.cancel_and_join_all();
    backend_.pump();
    // A successful check 10 s ago: not due for a day.
    std::int64_t marker = mark_recent_check();
    backend_.advance(3600000);
    EXPECT_FALSE(check_started_since(marker));
    // A failed last check is due again.
    update_settings().last_check_ok = false;
    backend_.advance(3600000);
    EXPECT_TRUE(check_started_since(marker));
}

TEST_F(Timers, NoAutomaticCheckWhileTheUserSwitchedChecksOff) {
    const WindowId w = create_main_window();
    shell_.message_loop_running = true;
    ::setenv("ZELKOR_UPDATE_URL", (root_ / "www").c_str(), 1);
    update_settings().auto_check = false;
    const std::int64_t marker = mark_recent_check();
    update_settings().last_check_ok = false;  // due, but switched off
    backend_.advance(5000);
    backend_.advance(3600000 * 2);
    EXPECT_FALSE(check_started_since(marker));
    EXPECT_EQ(backend_.timers(w).at(4), 3600000u);
    // Nor while a check or a download already runs, or the window closes for an update.
    update_settings().auto_check = true;
    update_ui_state().download_running = true;
    backend_.advance(3600000);
    EXPECT_FALSE(check_started_since(marker));
    update_ui_state().download_running = false;
    update_ui_state().closing_for_update = true;
    backend_.advance(3600000);
    EXPECT_FALSE(check_started_since(marker));
}

TEST_F(Timers, UpdateCheckDueFollowsTheRecord) {
    const std::int64_t now = 1'700'000'000;
    EXPECT_TRUE(update_check_due({0, true}, now, 86400));
    EXPECT_TRUE(update_check_due({now + 10, true}, now, 86400));
    EXPECT_TRUE(update_check_due({now - 10, false}, now, 86400));
    EXPECT_FALSE(update_check_due({now - 86399, true}, now, 86400));
    EXPECT_TRUE(update_check_due({now - 86400, true}, now, 86400));
}

TEST_F(Timers, HousekeepingReleasesHeldWorkersASecondAfterTheLastInput) {
    const WindowId w = create_main_window();
    tick_ = 5000;
    backend_.send_message(w, WM_KEYDOWN, 'A', 0);  // through the wrapper: holds
    EXPECT_TRUE(background::is_held());
    tick_ = 5999;
    backend_.advance(100);
    EXPECT_TRUE(background::is_held());
    tick_ = 6000;
    backend_.advance(100);
    EXPECT_FALSE(background::is_held());
    // A drag keeps them held.
    background::set_held(true);
    app().left_drag = true;
    tick_ = 9000;
    backend_.advance(100);
    EXPECT_TRUE(background::is_held());
    app().left_drag = false;
    background::set_held(false);
}

TEST_F(Timers, TheAnimationStepIsTheGapUnderASecondElse33Ms) {
    const WindowId w = create_main_window();
    backend_.set_timer(w, 3, 33);
    tick_ = 10000;
    backend_.advance(33);
    EXPECT_DOUBLE_EQ(shell_.last_animation_step, 0.033);  // first tick
    tick_ = 10040;
    backend_.advance(33);
    EXPECT_DOUBLE_EQ(shell_.last_animation_step, 0.040);
    tick_ = 11040;
    backend_.advance(33);
    EXPECT_DOUBLE_EQ(shell_.last_animation_step, 0.033);  // a gap of a second
}

TEST_F(Timers, OneShotTimersStopAndUnknownIdsGetDefaultHandling) {
    const WindowId w = create_main_window();
    // The first paint starts the warm-up timer 9 at 15 ms (it runs until the warm-up ends).
    backend_.pump();
    EXPECT_EQ(backend_.timers(w).at(9), 15u);
    for (std::uintptr_t id : {6, 7, 12}) backend_.set_timer(w, id, 10);
    backend_.advance(10);
    const auto t = backend_.timers(w);
    for (std::uintptr_t id : {6, 7, 12}) EXPECT_EQ(t.count(id), 0u) << id;
    EXPECT_EQ(backend_.send_message(w, WM_TIMER, 77, 0), 0);
    // Timer 5 with nothing to show stops itself.
    backend_.set_timer(w, 5, 1000);
    backend_.advance(1000);
    EXPECT_EQ(backend_.timers(w).count(5), 0u);
}

TEST_F(Timers, APrepareForUpdateRequestClosesTheWindowThroughTimerFive) {
    const WindowId w = create_main_window();
    shell_.in_menu_loop = true;  // a menu is open: the close waits
    EXPECT_EQ(backend_.send_message(w, prepare_for_update_message(), 0, 0), kPrepareAccepted);
    EXPECT_TRUE(update_ui_state().closing_for_update);
    EXPECT_TRUE(update_ui_state().recopy_on_close);
    EXPECT_EQ(backend_.timers(w).at(5), 1000u);
    backend_.advance(1000);
    EXPECT_TRUE(backend_.is_window(w));
    shell_.in_menu_loop = false;
    backend_.advance(1000);
    EXPECT_FALSE(backend_.is_window(w));
    EXPECT_TRUE(backend_.message_boxes().empty());
}

TEST_F(Timers, PrivateMessagesAreTakenAndTheGlReadyMessageMayComeTwice) {
    const WindowId w = create_main_window();
    backend_.pump();
    for (std::uint32_t m : {kMsgUpdateNotice, kMsgDownloadProgress, kMsgFrameReady, kMsgSelectionCounts,
                            kMsgAutosaveDone, kMsgBackgroundSaveDone, kMsgWarmTablesDone, kMsgGroupSpareDone,
                            kMsgThumbnail, kMsgSolidInspection, kMsgSolidVolume})
        EXPECT_EQ(backend_.send_message(w, m, 0, 0), 0) << std::hex << m;
    update_ui_state().download_running = true;
    // A result arriving with no dialog open is dropped and the flag cleared.
    backend_.post_message(w, kMsgDownloadResult, 0, reinterpret_cast<LPARAM>(new DownloadResult));
    backend_.post_message(w, kMsgGlReady, 0, 0);
    backend_.post_message(w, kMsgGlReady, 0, 0);
    backend_.pump();
    EXPECT_FALSE(update_ui_state().download_running.load());
    EXPECT_EQ(shell_.gl_ready_messages, 2);
    // A message posted to the window from outside the channel never captures.
    ::setenv("ZELKOR_CAPTURE", "1", 1);
    reset_capture_switch_for_testing();
    EXPECT_EQ(backend_.send_message(w, kMsgCapture, 0, 0), 0);
}

TEST_F(Timers, ACaptureWritesTheImageAndTheStatusFile) {
    const WindowId w = create_main_window();
    backend_.pump();
    const std::string base = (root_ / "shot").string();
    EXPECT_EQ(handle_capture_request(w, base), 0);  // capture is off
    EXPECT_FALSE(std::filesystem::exists(base + ".png"));
    ::setenv("ZELKOR_CAPTURE", "0", 1);
    reset_capture_switch_for_testing();
    EXPECT_EQ(handle_capture_request(w, base), 0);
    ::setenv("ZELKOR_CAPTURE", "yes", 1);
    reset_capture_switch_for_testing();
    app().status_text = "Ready";
    EXPECT_EQ(handle_capture_request(w, base), 1);
    EXPECT_TRUE(std::filesystem::exists(base + ".png"));
    EXPECT_EQ(zelkor::testing::read_file_text(base + ".txt"), "status\tReady\nvcb_label\t\nvcb_value\t\nvcb_typing\t0\nsnap\t\nscene\t0\npalette\t0\nmenu_checked\t\n");
    // Relative or empty paths, and paths into missing folders, write nothing.
    EXPECT_EQ(handle_capture_request(w, "shot"), 0);
    EXPECT_EQ(handle_capture_request(w, ""), 0);
    EXPECT_EQ(handle_capture_request(w, (root_ / "missing" / "shot").string()), 0);
    EXPECT_EQ(handle_capture_request(w, std::string("/tmp/a\0b", 8)), 0);
}

// The capture names its picture's file: a path ending in ".png" or ".bmp" (any case) is the
// picture itself, PNG or a 32-bit top-down BMP (negative height) of the whole window; any
// other path gets ".png". The texts go beside the named path.
TEST_F(Timers, ACaptureWritesAPngOrABmpByThePathsEnding) {
    const WindowId w = create_main_window();
    backend_.pump();
    ::setenv("ZELKOR_CAPTURE", "1", 1);
    reset_capture_switch_for_testing();
    struct Case {
        const char* name;  // under the test's folder
        const char* picture;
        bool bmp;
    };
    const Case cases[] = {{"shot", "shot.png", false},
                          {"shot.bmp", "shot.bmp", true},
                          {"SHOT.BMP", "SHOT.BMP", true},
                          {"named.png", "named.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = (root_ / c.name).string();
        ASSERT_EQ(handle_capture_request(w, base), 1);
        EXPECT_TRUE(std::filesystem::exists(base + ".txt"));
        std::ifstream in(root_ / c.picture, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(bytes.size(), 54u);
        if (!c.bmp) {
            EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
            continue;
        }
        const auto le = [&](std::size_t at, int n) {
            std::uint32_t v = 0;
            for (int i = n - 1; i >= 0; --i)
                v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
            return v;
        };
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(le(2, 4), bytes.size());
        EXPECT_EQ(le(10, 4), 54u);
        EXPECT_EQ(le(14, 4), 40u);
        const std::int32_t width = static_cast<std::int32_t>(le(18, 4));
        const std::int32_t height = static_cast<std::int32_t>(le(22, 4));
        EXPECT_GT(width, 0);
        EXPECT_LT(height, 0);  // top-down
        EXPECT_EQ(le(26, 2), 1u);
        EXPECT_EQ(le(28, 2), 32u);
        EXPECT_EQ(le(30, 4), 0u);
        EXPECT_EQ(bytes.size(), 54u + std::size_t(width) * std::size_t(-height) * 4);
        // Every pixel is opaque.
        bool opaque = true;
        for (std::size_t i = 54 + 3; i < bytes.size(); i += 4)
            opaque = opaque && static_cast<unsigned char>(bytes[i]) == 255;
        EXPECT_TRUE(opaque);
    }
    ::unsetenv("ZELKOR_CAPTURE");
    reset_capture_switch_for_testing();
}

TEST_F(Timers, TheChannelTakesOnlyTheUpdateAndCaptureRequests) {
    const WindowId w = create_main_window();
    ::setenv("ZELKOR_CAPTURE", "1", 1);
    reset_capture_switch_for_testing();
    EXPECT_FALSE(handle_channel_request(w, WM_CLOSE, 0, 0, ""));
    EXPECT_FALSE(handle_channel_request(w, WM_APP + 1, 0, 0, ""));
    EXPECT_TRUE(backend_.is_window(w));
    const std::string base = (root_ / "c").string();
    EXPECT_EQ(handle_channel_request(w, kMsgCapture, 0, 0, base).value(), 1);
    // The update request is named: a registered message's number is per process.
    EXPECT_FALSE(handle_channel_request(w, prepare_for_update_message(), 0, 0, ""));
    EXPECT_EQ(handle_channel_request(w, 0, 0, 0, kPrepareForUpdateName).value(), kPrepareAccepted);
    EXPECT_TRUE(update_ui_state().closing_for_update);
}
