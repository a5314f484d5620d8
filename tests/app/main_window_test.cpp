/*
 * Sends window messages to the main window through a scripted backend and checks what the window
 * did about them. A test creates the window, sets the state it needs, calls send_message, and then
 * reads the application state, the shell's flags or the backend's log of calls. Answers to message
 * boxes are scripted before the message that raises the box, because the handler asks while
 * send_message is still running. Work left on the queue, such as painting and the quit message, is
 * seen after pump. The call log grows until clear_calls, so tests that look for a new call clear
 * it first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/chrome/chrome_layout.h"
#include "app/chrome/tool_cursors.h"
#include "app/shell/chrome_services.h"
#include "app/input/window_input.h"
#include "app/actions/tool.h"
#include "core/foundation/utf8.h"
#include "platform/files.h"
#include "platform/gui/channel.h"
#include "shell_fixture.h"

using namespace zelkor;
using namespace zelkor::gui;

namespace {

class MainWindow : public zelkor::testing::ShellTest {
  protected:
    // Compares whole log lines, so the arguments must match as well as the call's name. The log is
    // held in a local so that begin and end belong to the same container.
    bool has_call(const std::string& line) const {
        const auto calls = backend_.calls();
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
};

}  // namespace

TEST_F(MainWindow, CreationSetsUpTheWindowTimersAndCamera) {
    const WindowId w = create_main_window();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(app().main_window, w);
    EXPECT_EQ(backend_.window_text(w), "Untitled - Zelkor");
    // The whole map is compared: a timer added, dropped or given another period fails here.
    EXPECT_EQ(backend_.timers(w), (std::map<std::uintptr_t, std::uint32_t>{{1, 120000}, {2, 100}, {4, 5000}}));
    // rfind with position 0 tests for a prefix, so the rest of the status line may change freely.
    EXPECT_EQ(app().status_text.rfind("Zelkor — C Circle · D Door · W Window · F Offset · Shift+A Array", 0), 0u);
    EXPECT_EQ(app().active_tool_kind, 0);
    EXPECT_TRUE(app().scene_dirty);
    // The default scene's camera: target (0, 0, 1.2), 19 away, field of view 35.
    EXPECT_NEAR(app().view_camera.target.z, 1.2f, 1e-6f);
    EXPECT_NEAR(length(app().view_camera.eye - app().view_camera.target), 19.0f, 1e-4f);
    EXPECT_NEAR(app().orbit_yaw, -0.905f, 1e-5f);
    EXPECT_NEAR(app().orbit_pitch, 0.117f, 1e-5f);
    EXPECT_EQ(app().view_camera.fov, 35.0f);
    EXPECT_TRUE(has_call("set_window_icons 32 16"));
    // 1440 x 900 less the docked tray's 240 and the 24-pixel status bar.
    EXPECT_EQ(app().view_width, 1200);
    EXPECT_EQ(app().view_height, 876);
}

// Without a lower bound the sizes would go negative: 10 less the tray's 240 is -230, and 5 less
// the status bar's 24 is -19. Both are held at 64.
TEST_F(MainWindow, ATinyWindowKeepsA64By64Viewport) {
    const WindowId w = create_main_window();
    backend_.resize_client(w, 10, 5);
    EXPECT_EQ(app().view_width, 64);
    EXPECT_EQ(app().view_height, 64);
    EXPECT_TRUE(backend_.is_invalid(w));
}

TEST_F(MainWindow, TheMinimumSizeIs800By560WithinTheWorkArea) {
    EXPECT_EQ(minimum_window_size({0, 0, 1920, 1040}).x, 800);
    EXPECT_EQ(minimum_window_size({0, 0, 1920, 1040}).y, 560);
    // Each side is the smaller of the wanted minimum and the work area: 800 against 700 gives 700,
    // and 560 against 500 gives 500. A window on a small screen can then still fit it.
    EXPECT_EQ(minimum_window_size({0, 0, 700, 500}).x, 700);
    EXPECT_EQ(minimum_window_size({0, 0, 700, 500}).y, 500);
    // An empty rectangle means unknown, not a screen of no size; taking the smaller value here
    // would give 0.
    EXPECT_EQ(minimum_window_size({}).x, 800);  // no monitor information
    const WindowId w = create_main_window();
    backend_.set_work_area({0, 0, 640, 480});
    backend_.send_message(w, WM_GETMINMAXINFO, 0, 0);
    // The work area is read when the message comes, after the window was made: 640 is below 800
    // and 480 below 560, so both sides follow the screen.
    EXPECT_TRUE(has_call("set_min_size 640x480"));
}

TEST_F(MainWindow, ThePaintShowsTheStatusLineOverAnEmptyViewport) {
    const WindowId w = create_main_window();
    // Drops the calls made during creation, so the lines found below come from the pump.
    backend_.clear_calls();
    backend_.pump();
    // The first paint fills a new back buffer and puts all of it on the window.
    EXPECT_TRUE(backend_.called("create_back_buffer 1440x900"));
    EXPECT_TRUE(backend_.called("copy_rect 0,0,1440,900"));
    EXPECT_TRUE(backend_.called("draw_text Zelkor — C Circle"));
    // A result of 1 says the background is dealt with, so nothing is cleared on the window before
    // the back buffer is copied over it.
    EXPECT_EQ(backend_.send_message(w, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(MainWindow, ClosingAnUnmodifiedModelAsksNothingAndSavesTheSettings) {
    const WindowId w = create_main_window();
    // Changed in the live state with no save call; the close itself has to carry it to the
    // settings file read back below.
    app().world_axes = false;
    backend_.send_message(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(backend_.is_window(w));
    EXPECT_TRUE(backend_.message_boxes().empty());
    // Destroying the window may post the quit at once or leave it queued, and both are accepted
    // here. After the pump it must have been posted.
    EXPECT_TRUE(backend_.quit_posted() || backend_.queued() > 0);
    backend_.pump();
    EXPECT_TRUE(backend_.quit_posted());
    EXPECT_EQ(backend_.quit_code(), 0);
    const Settings saved = load_settings(settings_file().string());
    EXPECT_FALSE(saved.world_axes);
    // The close also has to raise the stop flags of the background work, not just destroy the
    // window.
    EXPECT_EQ(update_abort.load(), 1);
    EXPECT_EQ(shell_.table_workers_stop.load(), 1);
    EXPECT_TRUE(std::filesystem::exists(root_ / "config" / "zelkor" / "update.json"));
}

TEST_F(MainWindow, ClosingAModifiedModelAsksOnceAndCancelKeepsTheWindow) {
    const WindowId w = create_main_window();
    app().modified = true;
    backend_.script_message_box(IDCANCEL);
    backend_.send_message(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(backend_.is_window(w));
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    // The backend records a box as its caption, a bar and its text.
    EXPECT_EQ(backend_.message_boxes()[0], "Zelkor|Save changes to “Untitled”?");
    backend_.script_message_box(IDNO);
    backend_.send_message(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(backend_.is_window(w));
    // The count runs over the whole test: one box for the cancelled close and one for this one, so
    // a cancel does not silence the next question.
    EXPECT_EQ(backend_.message_boxes().size(), 2u);
}

TEST_F(MainWindow, YesSavesAModelThatHasAPath) {
    const WindowId w = create_main_window();
    app().modified = true;
    // With a path set, Yes can write the file without having to ask for a name.
    app().document_path = (root_ / "house.zelk").string();
    backend_.script_message_box(IDYES);
    backend_.send_message(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(backend_.is_window(w));
    EXPECT_TRUE(std::filesystem::exists(root_ / "house.zelk"));
}

// There is no path to write to, so Yes does not lead to a saved file. The window has to stay, or
// the unsaved work would go with it.
TEST_F(MainWindow, YesOnAnUntitledModelKeepsTheWindow) {
    const WindowId w = create_main_window();
    app().modified = true;
    backend_.script_message_box(IDYES);
    backend_.send_message(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(backend_.is_window(w));
}

TEST_F(MainWindow, SessionEndForAnInstallerWritesRecoveryOrAsks) {
    const WindowId w = create_main_window();
    // Nothing modified: the work is kept without a question.
    EXPECT_EQ(backend_.send_message(w, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), 1);
    // The confirmation outlives the query: the WM_CLOSE at the end of this test finds the model
    // modified and still asks nothing, where an ordinary close would.
    EXPECT_TRUE(shell_.close_confirmed);
    EXPECT_TRUE(update_ui_state().closing_for_update);
    EXPECT_TRUE(backend_.message_boxes().empty());
    // A second close after the confirmed session end asks nothing either.
    app().modified = true;
    EXPECT_EQ(backend_.send_message(w, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), 1);
    backend_.send_message(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(backend_.is_window(w));
    EXPECT_TRUE(backend_.message_boxes().empty());
}

// A regular file stands where the state folder's parent should be. No directory can be made below
// a file, whatever the user's rights, so the failure does not depend on who runs the test.
TEST_F(MainWindow, SessionEndWithUnkeptWorkAsksAndARefusalRefuses) {
    const WindowId w = create_main_window();
    app().modified = true;
    // No per-user state folder can be made: the recovery copies cannot be written, so ask.
    std::ofstream(root_ / "plain") << "x";
    ::setenv("XDG_STATE_HOME", (root_ / "plain" / "state").c_str(), 1);
    backend_.script_message_box(IDCANCEL);
    // Cancel turns into a result of 0, which refuses the end of the session, and leaves
    // close_confirmed unset so that a later close asks again.
    EXPECT_EQ(backend_.send_message(w, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), 0);
    EXPECT_FALSE(shell_.close_confirmed);
    // A zero wParam says the session is not ending after all, so the window stays even though the
    // CLOSEAPP flag is set.
    backend_.send_message(w, WM_ENDSESSION, 0, ENDSESSION_CLOSEAPP);
    EXPECT_TRUE(backend_.is_window(w));
    backend_.script_message_box(IDNO);
    // No gives up the unsaved work, so the query is granted although nothing could be kept.
    EXPECT_EQ(backend_.send_message(w, WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_TRUE(shell_.close_confirmed);
    // An ordinary shutdown is left to the system; only CLOSEAPP destroys.
    backend_.send_message(w, WM_ENDSESSION, 1, 0);
    EXPECT_TRUE(backend_.is_window(w));
    // Destruction needs both halves: wParam 0 with CLOSEAPP kept the window, wParam 1 without the
    // flag kept it, and wParam 1 with the flag ends it.
    backend_.send_message(w, WM_ENDSESSION, 1, ENDSESSION_CLOSEAPP);
    EXPECT_FALSE(backend_.is_window(w));
}

TEST_F(MainWindow, TheSigtermPairClosesAnUnmodifiedWindow) {
    const WindowId w = create_main_window();
    end_session_for_close(backend_, w);
    EXPECT_FALSE(backend_.is_window(w));
    // The window is already gone when the helper returns; the pump lets a queued quit message
    // through.
    backend_.pump();
    EXPECT_TRUE(backend_.quit_posted());
}

TEST_F(MainWindow, OnlyTheIntlSettingChangeRereadsTheDecimalMark) {
    const WindowId w = create_main_window();
    // Paints the new window first; otherwise it would still be invalid from its creation and the
    // check for no repaint below would fail.
    backend_.pump();
    ::setenv("ZELKOR_DECIMAL", "comma", 1);
    backend_.send_message(w, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"));
    EXPECT_EQ(decimal_mark(), '.');
    EXPECT_FALSE(backend_.is_invalid(w));
    // A null lParam names no section. It must be neither read as a string nor taken for a change
    // of the number format.
    backend_.send_message(w, WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(decimal_mark(), '.');
    backend_.send_message(w, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"));
    EXPECT_EQ(decimal_mark(), ',');
    EXPECT_TRUE(backend_.is_invalid(w));
    ::unsetenv("ZELKOR_DECIMAL");
    // The decimal mark is shared by the whole process, so it is put back for the tests that run
    // after this one.
    set_decimal_mark(kDecimalPoint);
}

// A popup of the bar that goes, and the end of the menu loop, have the view painted again:
// the GL child window under a popup shows the popup's picture until it is presented anew.
TEST_F(MainWindow, AClosingMenuHasTheViewPaintedAgain) {
    const WindowId w = create_main_window();
    state_.main_window = w;
    const int vx = palette_width(), vy = toolbar_area_height();
    // The expected log line gives left, top, right and bottom, not a width and height, hence the
    // sums. The view starts right of the palette and below the toolbars.
    const std::string view = "invalidate_rect " + std::to_string(vx) + "," + std::to_string(vy) + "," +
                             std::to_string(vx + state_.view_width) + "," + std::to_string(vy + state_.view_height);
    // Looks for exactly the view's rectangle; an invalidation of another part of the window does
    // not count.
    const auto view_invalidated = [&] {
        for (const std::string& call : backend_.calls())
            if (call == view) return true;
        return false;
    };
    struct Case {
        const char* what;
        std::uint32_t message;
        bool repaints;
    };
    const Case cases[] = {
        {"a popup opens", WM_INITMENUPOPUP, false},
        {"a popup goes", WM_UNINITMENUPOPUP, true},
        {"the menu loop starts", WM_ENTERMENULOOP, false},
        {"the menu loop ends", WM_EXITMENULOOP, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, or the repaint from "a popup goes" would still be in the log when
        // "the menu loop starts" expects none.
        backend_.clear_calls();
        backend_.send_message(w, c.message, 0, 0);
        EXPECT_EQ(view_invalidated(), c.repaints);
    }
}

TEST_F(MainWindow, MenuAndSizeLoopsAreTracked) {
    const WindowId w = create_main_window();
    backend_.send_message(w, WM_ENTERMENULOOP, 0, 0);
    EXPECT_TRUE(shell_.in_menu_loop);
    backend_.send_message(w, WM_EXITMENULOOP, 0, 0);
    EXPECT_FALSE(shell_.in_menu_loop);
    backend_.send_message(w, WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_TRUE(shell_.in_size_move);
    backend_.send_message(w, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(shell_.in_size_move);
    // Both flags are set by hand as if keys were held. Once the focus is lost the key releases go
    // to another window, so flags left set would stay stuck.
    shell_.ctrl_tapped = true;
    shell_.shift_lock_held = true;
    backend_.send_message(w, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(shell_.ctrl_tapped);
    EXPECT_FALSE(shell_.shift_lock_held);
}

TEST_F(MainWindow, TheCursorIsChosenOnlyForTheClientArea) {
    const WindowId w = create_main_window();
    // WM_SETCURSOR carries no coordinates, so the handler has to ask for the pointer's place; this
    // one is over the viewport.
    backend_.set_cursor_pos({100, 100});
    backend_.clear_calls();
    // The low word of lParam is the hit area and the high word the mouse message. A result of 1
    // keeps the default handling from setting a cursor of its own afterwards.
    EXPECT_EQ(backend_.send_message(w, WM_SETCURSOR, w, make_lparam(HTCLIENT, WM_MOUSEMOVE)), 1);
    // Over the viewport: the tool's cursor, by navigation mode, walking and tool kind.
    EXPECT_EQ(backend_.calls().back(), "set_cursor image 32x32 hot 2,2");  // Select's arrow
    app().active_tool_kind = 1;
    backend_.send_message(w, WM_SETCURSOR, w, make_lparam(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(backend_.calls().back(), "set_cursor image 32x32 hot 7,7");  // the pencil
    // The pencil's kind is still active here, so this shows that navigation goes before the tool.
    app().nav_mode = NavMode::Orbit;
    backend_.send_message(w, WM_SETCURSOR, w, make_lparam(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(backend_.calls().back(), "set_cursor image 32x32 hot 16,16");
    // Navigation is ended first so that walking alone decides; it too goes before the tool, which
    // has not changed.
    app().nav_mode = NavMode::None;
    input_state().walk_mode = true;
    backend_.send_message(w, WM_SETCURSOR, w, make_lparam(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(backend_.calls().back(), "set_cursor uparrow");
    input_state().walk_mode = false;
    app().active_tool_kind = kToolFollowMe;  // no cursor of its own
    backend_.send_message(w, WM_SETCURSOR, w, make_lparam(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(backend_.calls().back(), "set_cursor cross");
    // A display without image cursors shows the arrow for the tools.
    clear_tool_cursors();
    // The cursors made above are dropped before support is turned off, so the next request has to
    // make one again and meets the refusal.
    backend_.set_image_cursors_supported(false);
    app().active_tool_kind = 1;
    backend_.send_message(w, WM_SETCURSOR, w, make_lparam(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(backend_.calls().back(), "set_cursor arrow");
    backend_.set_image_cursors_supported(true);
    // Over the status bar: the class arrow.
    backend_.set_cursor_pos({100, 890});
    // The bar takes the last 24 of the 900 rows, from 876 down, so y = 890 is inside it although a
    // drawing tool is active.
    backend_.send_message(w, WM_SETCURSOR, w, make_lparam(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(backend_.calls().back(), "set_cursor arrow");
    backend_.send_message(w, WM_SETCURSOR, w, make_lparam(2, WM_MOUSEMOVE));  // caption
    EXPECT_EQ(backend_.calls().back(), "set_cursor arrow");
}

TEST_F(MainWindow, DpiChangesRescaleAndResize) {
    const WindowId w = create_main_window();
    // Both words of wParam carry the new DPI. 144 / 96 gives a scale of 1.5, so the status bar
    // grows from 24 to 36 and the icons from 32 and 16 to 48 and 24. The null lParam suggests no
    // new window rectangle, and the client height stays 900.
    backend_.send_message(w, WM_DPICHANGED, (144u << 16) | 144u, 0);
    EXPECT_EQ(g_ui_scale, 1.5f);
    EXPECT_EQ(app().view_height, 900 - 36);
    EXPECT_TRUE(has_call("set_window_icons 48 24"));
}

TEST_F(MainWindow, UnhandledKeysGoBackToTheToolkit) {
    const WindowId w = create_main_window();
    backend_.clear_calls();
    // VK_F1 + 3 is F4, and as a system key it comes with Alt. If the window swallowed it, the
    // toolkit could not give Alt+F4 its usual meaning.
    backend_.send_message(w, WM_SYSKEYDOWN, VK_F1 + 3, 0);
    EXPECT_TRUE(has_call("key_to_toolkit"));
}

TEST_F(MainWindow, TheTooltipAsksForItsTextByToolId) {
    const WindowId w = create_main_window();
    // Sends one tooltip request and returns the answer. "(none)" stands for a text pointer left
    // null, which differs from an empty text. The text is copied out before the record goes, since
    // the pointer may lead into it.
    auto ask = [&](std::uint64_t id, WindowId from = kTrackingTooltip, std::int32_t code = TTN_GETDISPINFOW) {
        NMTTDISPINFOW info;
        info.hdr.hwndFrom = from;
        info.hdr.idFrom = id;
        info.hdr.code = code;
        // A marker in the record's own buffer: a handler that pointed at the buffer without
        // filling it would return this character, not the expected text.
        info.szText[0] = u'#';
        const LRESULT r = backend_.send_message(w, WM_NOTIFY, 0, static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(&info)));
        EXPECT_EQ(r, 0);
        return info.lpszText ? std::u16string(info.lpszText) : std::u16string(u"(none)");
    };
    struct Case {
        std::uint64_t id;
        std::u16string text;
    };
    // The id's range decides its meaning: 3001 is kind 3001 - 3000 = 1, the same tool as plain id
    // 1, while 3999 gives the unknown kind 999 and falls back to "Tool". Id 2010 is answered, but
    // with an empty text.
    const Case cases[] = {
        {3000 + 1, utf8_to_utf16(tool_display_name(1))},  // a tool kind from 3000 up
        {1, utf8_to_utf16(tool_display_name(1))},         // below 2000: the kind itself
        {3000 + 999, u"Tool"},                           // no such kind
        {2005, u"Redo (Ctrl+Y)"},                         // a toolbar command's tooltip
        {2151, u"Push Face \u2014 T\u1ea1o Group c\u00f3 \u0111\u1ed9 d\u00e0y t\u00f9y ch\u1ec9nh t\u1eeb Face / Edge"},
        {2010, u""},                                      // no button has that id
    };
    for (const Case& c : cases) EXPECT_EQ(ask(c.id), c.text) << c.id;
    // The cases above compare with tool_display_name itself, so they would also pass if it gave
    // the fallback for kind 1; this rules that out.
    EXPECT_NE(ask(3000 + 1), u"Tool");
    // Other senders and other codes are not answered.
    EXPECT_EQ(ask(1, w), u"(none)");
    // Id 1 was answered above, so here the code alone is the reason for silence.
    EXPECT_EQ(ask(1, kTrackingTooltip, -520), u"(none)");
    EXPECT_EQ(backend_.send_message(w, WM_NOTIFY, 0, 0), 0);  // no record at all
    // Without a tooltip nothing is answered either.
    app().tooltip_window = false;
    // Sender, code and id are those that got an answer before; the cleared tooltip_window alone
    // makes the difference.
    EXPECT_EQ(ask(1), u"(none)");
}
