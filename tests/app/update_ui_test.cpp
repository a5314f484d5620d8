// The update checks as the window sees them: notices, the status line, the
// interactive results, waiting while the window is busy, and the update
// dialog's texts and its refusal to be dismissed.
#include <gtest/gtest.h>

#include "app/shell/chrome_services.h"
#include "update_window_fixture.h"

using namespace zelkor;
using namespace zelkor::gui;
using zelkor::testing::make_notice;

namespace {

// Adds nothing to its base, so the tests share that fixture's window_, backend_, host_ and shell_
// under a suite name of their own. They set up each case by writing straight into
// update_settings(), update_ui_state() and app().
class UpdateChecks : public zelkor::testing::UpdateWindowTest {};

// The whole sentence the status line must hold. It is compared with equality, both alone and after
// " · ", so the wording must match the program's to the letter.
const char* kFailed = "Could not check for updates; Zelkor will try again later.";

}  // namespace

// Notices are handed straight to on_update_check_notice, so no real check runs. make_notice takes
// whether the check got through, the verdict, the version and whether the user asked; the
// two-argument form used here stands for an automatic notice about 0.3.0.
TEST_F(UpdateChecks, AnAutomaticNoticeWritesTheStatusOrOffersTheDialog) {
    // Up to date: the check counts as successful and the attempts are forgotten.
    update_settings().install_attempt_version = "0.2.13";
    // Every field starts at the opposite of what is expected below, so a handler that left one
    // alone would fail the test.
    update_settings().install_attempts = 2;
    update_settings().last_check_ok = false;
    update_ui_state().newer_known = true;
    on_update_check_notice(window_, make_notice(true, UpdateVerdict::UpToDate));
    EXPECT_TRUE(update_settings().last_check_ok);
    EXPECT_EQ(update_settings().install_attempt_version, "");
    EXPECT_EQ(update_settings().install_attempts, 0);
    EXPECT_FALSE(update_ui_state().newer_known);
    // An automatic check that finds nothing new stays silent: neither a dialog nor a message box.
    EXPECT_TRUE(host_->opened().empty());
    EXPECT_TRUE(backend_.message_boxes().empty());

    // A failed or refused check joins the status line once, after " · ".
    struct Case {
        // An empty line or the shortcut summary is replaced, while a real message such as "Moved 3
        // faces" is kept and joined.
        std::string before, after;
    } cases[] = {
        {"", kFailed},
        {kShortcutSummary, kFailed},
        {"Moved 3 faces", std::string("Moved 3 faces · ") + kFailed},
        {std::string("Moved 3 faces · ") + kFailed, std::string("Moved 3 faces · ") + kFailed},
    };
    for (const Case& c : cases) {
        app().status_text = c.before;
        on_update_check_notice(window_, make_notice(false, UpdateVerdict::Invalid));
        EXPECT_EQ(app().status_text, c.after) << c.before;
        // The second notice got through but was refused. It arrives when the line already ends
        // with kFailed, so the unchanged text shows that neither kind of failure is appended
        // twice.
        on_update_check_notice(window_, make_notice(true, UpdateVerdict::Invalid));
        EXPECT_EQ(app().status_text, c.after) << c.before;
    }
    EXPECT_TRUE(host_->opened().empty());

    // A newer release opens the dialog (left open here by the script: it stays until the end).
    host_->script([](HeadlessDialog& d) {
        // This runs only while the dialog is open, so the count of opened dialogs checked
        // afterwards is what proves that it ran at all.
        EXPECT_EQ(d.item_text(kUpdateHeadline, 1000), "Zelkor 0.3.0 is available and must be installed.");
    });
    on_update_check_notice(window_, make_notice(true, UpdateVerdict::Newer));
    ASSERT_EQ(host_->opened().size(), 1u);
    EXPECT_EQ(host_->opened()[0], "Zelkor Update");
    EXPECT_TRUE(update_ui_state().newer_known);
    // The dialog has returned by now, so dialog_open is down again, while newer_known stays set
    // for the Help entry to use later.
    EXPECT_FALSE(update_ui_state().dialog_open);
    EXPECT_FALSE(update_ui_state().check_running.load());
}

TEST_F(UpdateChecks, TwoAttemptsWithinADayOnlyNameTheVersionAndClosingDropsNotices) {
    update_settings().install_attempt_version = "0.3.0";
    // Two attempts at the offered version, the last one 60 seconds ago, reach the limit of two
    // within 86400 seconds. The time lies in the past because an attempt dated in the future does
    // not count as recent.
    update_settings().install_attempts = 2;
    update_settings().install_attempt_unix = static_cast<std::int64_t>(std::time(nullptr)) - 60;
    on_update_check_notice(window_, make_notice(true, UpdateVerdict::Newer));
    EXPECT_EQ(app().status_text, "Zelkor 0.3.0 is available. Choose Help ▸ Update Zelkor to install it.");
    EXPECT_TRUE(host_->opened().empty());
    EXPECT_TRUE(update_ui_state().newer_known);
    // The Help entry still opens the dialog.
    host_->script([](HeadlessDialog&) {});
    // The limit holds back automatic notices only. Command 1041 opens the dialog from the release
    // remembered by the notice above.
    backend_.send_message(window_, WM_COMMAND, 1041, 0);
    EXPECT_EQ(host_->opened().size(), 1u);

    // A window closing for an update drops notices whole.
    update_ui_state().closing_for_update = true;
    // A marker text: a failed notice that was not dropped would turn it into "x · " followed by
    // the failure sentence.
    app().status_text = "x";
    update_ui_state().check_running = true;
    on_update_check_notice(window_, make_notice(false, UpdateVerdict::Invalid));
    EXPECT_EQ(app().status_text, "x");
    // The flag must fall even for a dropped notice, because the check behind it is over.
    EXPECT_FALSE(update_ui_state().check_running.load());
}

// Results the user asked for replace the status line instead of joining it, and each adds exactly
// one message box.
TEST_F(UpdateChecks, InteractiveResultsShowTheirMessageBoxes) {
    struct Case {
        bool checked;
        UpdateVerdict verdict;
        // box is written as title, '|', text; the search below uses the part after the '|'.
        std::string status, box;
    } cases[] = {
        {true, UpdateVerdict::UpToDate, "You have the latest version (0.2.12)",
         "Zelkor Update|You have the latest version of Zelkor (0.2.12)."},
        {true, UpdateVerdict::Invalid, "Update check: invalid update information",
         "Zelkor Update|The update information is invalid and was refused: the signature does not match"},
        {false, UpdateVerdict::Invalid, "Update check failed",
         "Zelkor Update|Could not check for updates.\n\nThe server could not be found."},
    };
    for (const Case& c : cases) {
        const auto before = backend_.message_boxes().size();
        on_update_check_notice(window_, make_notice(c.checked, c.verdict, "0.3.0", true));
        EXPECT_EQ(app().status_text, c.status);
        ASSERT_EQ(backend_.message_boxes().size(), before + 1);
        EXPECT_NE(backend_.message_boxes().back().find(c.box.substr(c.box.find('|') + 1)), std::string::npos)
            << backend_.message_boxes().back();
    }
    // The user's request during an automatic check makes that check's result interactive.
    update_ui_state().check_running = true;
    // check_running is set by hand, so this call finds a check under way and only marks its result
    // as wanted. The notice that follows is built as an automatic one, yet it shows a box because
    // of that mark, which is then cleared so that later automatic results stay quiet.
    begin_update_check(window_, true);
    EXPECT_EQ(app().status_text, "Checking for updates…");
    EXPECT_TRUE(update_ui_state().interactive_pending);
    const auto before = backend_.message_boxes().size();
    on_update_check_notice(window_, make_notice(true, UpdateVerdict::UpToDate));
    EXPECT_EQ(backend_.message_boxes().size(), before + 1);
    EXPECT_FALSE(update_ui_state().interactive_pending);
}

TEST_F(UpdateChecks, DuringADownloadTheHelpEntriesOnlySayItDownloads) {
    update_ui_state().download_running = true;
    update_ui_state().newer_known = true;
    // With newer_known set, 1041 would open the dialog if no download were running; here both
    // commands must give the same message box.
    for (int id : {1040, 1041}) {
        const auto before = backend_.message_boxes().size();
        backend_.send_message(window_, WM_COMMAND, static_cast<WPARAM>(id), 0);
        ASSERT_EQ(backend_.message_boxes().size(), before + 1) << id;
        EXPECT_NE(backend_.message_boxes().back().find("An update is downloading. The status bar shows its progress."),
                  std::string::npos);
    }
    // Still zero, so neither command recorded a new check.
    EXPECT_EQ(update_settings().last_check_unix, 0);
    EXPECT_TRUE(host_->opened().empty());
}

TEST_F(UpdateChecks, TheCrashReportEntryTogglesTheSavedSetting) {
    ASSERT_TRUE(update_settings().report_crashes);
    backend_.send_message(window_, WM_COMMAND, 1043, 0);
    EXPECT_FALSE(update_settings().report_crashes);
    EXPECT_EQ(app().status_text, "Send crash reports: off");
    // Looking in the file rather than in the settings object shows that the command itself saved
    // the change.
    EXPECT_NE(zelkor::testing::whole_file(update_settings_path()).find("\"report_crashes\": false"), std::string::npos);
    backend_.send_message(window_, WM_COMMAND, 1043, 0);
    EXPECT_TRUE(update_settings().report_crashes);
    EXPECT_EQ(app().status_text, "Send crash reports: on");
}

// A notice that arrives during a menu loop is stored in pending_notice, and timer 5 retries it
// every 1000 ms until the window is free.
TEST_F(UpdateChecks, ANoticeWaitsWhileTheWindowIsBusyAndTheLatestOneWins) {
    shell_.in_menu_loop = true;
    on_update_check_notice(window_, make_notice(true, UpdateVerdict::UpToDate, "0.3.0", true));
    ASSERT_TRUE(update_ui_state().pending_notice);
    EXPECT_EQ(backend_.timers(window_).at(5), 1000u);
    // This replaces the stored notice. Had the first one survived, the single box at the end would
    // say that the version is up to date.
    on_update_check_notice(window_, make_notice(false, UpdateVerdict::Invalid, "0.3.0", true));
    backend_.advance(1000);
    EXPECT_TRUE(backend_.message_boxes().empty());  // still busy
    shell_.in_menu_loop = false;
    // The earlier tick found the window busy and had to leave the timer running, or this one would
    // never deliver the notice.
    backend_.advance(1000);
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_NE(backend_.message_boxes()[0].find("Could not check for updates."), std::string::npos);
    EXPECT_FALSE(update_ui_state().pending_notice);
    EXPECT_EQ(backend_.timers(window_).count(5), 0u);

    // A drag and a captured mouse count as busy too, and so does a tool mid-operation.
    app().left_drag = true;
    // Each cause is cleared before the next is set, so each is shown to be enough by itself.
    EXPECT_TRUE(ui_busy(window_));
    app().left_drag = false;
    backend_.set_capture(window_);
    EXPECT_TRUE(ui_busy(window_));
    backend_.release_capture();
    EXPECT_FALSE(ui_busy(window_));
}

TEST_F(UpdateChecks, TheDialogShowsItsTextsAndCannotBeDismissed) {
    UpdateUiState& us = update_ui_state();
    us.newer_known = true;
    us.known_manifest.version = "0.3.0";
    us.known_manifest.published = "2025-03-01";
    us.known_manifest.size = 13107200;  // 12.5 MiB
    us.known_manifest.notes = "First line\r\nSecond line\nThird";
    // Set as the script's last step, so the check after the dialog proves that the script ran to
    // its end.
    bool checked = false;
    host_->script([&](HeadlessDialog& d) {
        EXPECT_EQ(d.item_text(kUpdateHeadline, 1000), "Zelkor 0.3.0 is available and must be installed.");
        EXPECT_EQ(d.item_text(kUpdateVersions, 1000), "You have 0.2.12. Released 2025-03-01. Download: 12.5 MB.");
        EXPECT_EQ(d.item_text(kUpdateNotes, 1000), "First line\nSecond line\nThird");
        EXPECT_EQ(d.item_text(kUpdatePromise, 1000),
                  "Your work is kept: every open model, unsaved changes included, reopens by itself after the "
                  "update, still marked as not saved.");
        EXPECT_EQ(d.control(IDOK).text, u"Update now");
        EXPECT_EQ(d.focus(), IDOK);
        EXPECT_EQ(d.layout().style & WS_SYSMENU, 0u);  // no close box
        EXPECT_TRUE(update_ui_state().dialog_open);
        // An open dialog counts as busy, which is also what makes incoming notices wait.
        EXPECT_TRUE(ui_busy(window_));
        d.press_escape();
        d.close_box();
        EXPECT_FALSE(d.ended());
        // The main window's timers keep running under the dialog.
        backend_.advance(kUpdateDialogTickMs);
        checked = true;
    });
    show_update_dialog(window_);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(us.dialog_open);
    EXPECT_EQ(us.dialog_window, 0u);
    // The headless host closes a dialog its script left open as with the close
    // box, which the dialog refuses: the dialog then counts as not shown.
    EXPECT_EQ(app().status_text, "The update could not be started. Zelkor will try again later.");
    EXPECT_EQ(backend_.timers(window_).count(kUpdateDialogTimer), 0u);
}

TEST_F(UpdateChecks, TheDialogTextsFollowTheirRules) {
    update::Manifest m;
    // An empty manifest has no date and no size, so both sentences are left out.
    EXPECT_EQ(update_versions_text(m), "You have 0.2.12.");
    m.size = 1048575;  // below a whole MiB
    // 1048575 / 1048576 is just under 1 and rounds to 1.0.
    EXPECT_EQ(update_versions_text(m), "You have 0.2.12. Download: 1.0 MB.");
    EXPECT_EQ(update_notes_text(""), "(No release notes.)");
    // Carriage returns are removed first, which leaves these notes empty.
    EXPECT_EQ(update_notes_text("\r\r"), "(No release notes.)");
    const std::string long_notes(30000, 'n');
    EXPECT_EQ(update_notes_text(long_notes), std::string(20000, 'n') + "…");
    // Exactly 20000 units still fit, so nothing is cut and no ellipsis is added.
    EXPECT_EQ(update_notes_text(std::string(20000, 'n')), std::string(20000, 'n'));
    // Characters outside the basic plane count as two units and are never split.
    std::string astral;
    // 10001 characters of two units each make 20002, over the limit of 20000. The cut keeps 10000
    // of them, which is 40000 bytes in UTF-8.
    for (int i = 0; i < 10001; ++i) astral += "\xF0\x9F\x98\x80";
    EXPECT_EQ(update_notes_text(astral), astral.substr(0, 4 * 10000) + "…");

    // Both amounts are in KiB, so 512 gives 0.5 MB. A total of 0 means the size is unknown, and
    // the percentage and total are left out.
    EXPECT_EQ(update_dialog_progress_text(512, 0), "Downloading… 0.5 MB");
    EXPECT_EQ(update_dialog_progress_text(5120, 10240), "Downloading… 50% (5.0 / 10.0 MB)");
    // The percentage stops at 100 even when more arrives than announced; the amounts are shown as
    // they are.
    EXPECT_EQ(update_dialog_progress_text(20480, 10240), "Downloading… 100% (20.0 / 10.0 MB)");
    EXPECT_EQ(update_status_progress_text("0.3.0", 1536, 0), "Downloading update 0.3.0 · 1.5 MB");
    EXPECT_EQ(update_status_progress_text("0.3.0", 1024, 4096), "Downloading update 0.3.0 · 25% (1.0 / 4.0 MB)");
}

TEST_F(UpdateChecks, ProgressShowsOnlyWhileDownloadingAndALateResultIsDropped) {
    update_ui_state().known_manifest.version = "0.3.0";
    app().status_text = "before";
    // The message carries the KiB received and the KiB expected. With no download running it must
    // leave the status line alone.
    backend_.send_message(window_, kMsgDownloadProgress, 2048, 4096);
    EXPECT_EQ(app().status_text, "before");
    update_ui_state().download_running = true;
    backend_.send_message(window_, kMsgDownloadProgress, 2048, 4096);
    EXPECT_EQ(app().status_text, "Downloading update 0.3.0 · 50% (2.0 / 4.0 MB)");
    EXPECT_EQ(update_ui_state().received_kib, 2048u);
    // No dialog: the result is freed and the download counts as over.
    backend_.post_message(window_, kMsgDownloadResult, 0, reinterpret_cast<LPARAM>(new DownloadResult));
    // Posting only queues the message; the handler runs here and takes over the DownloadResult,
    // which the test never deletes.
    backend_.pump();
    EXPECT_FALSE(update_ui_state().download_running.load());
    EXPECT_FALSE(update_ui_state().pending_download);
}

TEST_F(UpdateChecks, AFailedDownloadEndsTheDialogAndTellsTheStatusLine) {
    UpdateUiState& us = update_ui_state();
    us.newer_known = true;
    us.known_manifest.version = "0.3.0";
    us.known_manifest.url = "http://example.invalid/setup.run";  // refused before any transfer
    us.known_local_source = false;
    std::intptr_t result = 0;
    host_->script([&](HeadlessDialog& d) {
        d.click(IDOK);
        EXPECT_FALSE(d.control(IDOK).enabled);
        EXPECT_EQ(d.item_text(kUpdateProgress, 1000), "Downloading…");
        d.click(IDOK);  // a second press while downloading does nothing
        // The failure reaches the dialog through its message loop, so the script has to keep it
        // running until it ends before the result can be read.
        run_dialog_until_ended(d);
        result = d.result();
    });
    show_update_dialog(window_);
    EXPECT_EQ(result, kUpdateFailed);
    EXPECT_EQ(app().status_text,
              "The update could not be downloaded: The installer address was not accepted (https:// only): "
              "http://example.invalid/setup.run Zelkor will try again later.");
    EXPECT_FALSE(us.download_running.load());
    // A failed download must not start the shutdown that an install needs: the window stays and
    // goes on taking notices.
    EXPECT_FALSE(us.closing_for_update);
    EXPECT_TRUE(backend_.is_window(window_));
}
