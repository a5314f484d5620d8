// Model Info, Preferences, the Welcome window and the recovery question over the
// headless dialog host: what each shows, what confirming stores, what closing keeps.
#include <filesystem>
#include <fstream>

#include "app/document/autosave.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/dialogs/preferences_dialog.h"
#include "app/dialogs/recovery_dialog.h"
#include "app/document/settings_store.h"
#include "app/dialogs/welcome_window.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"
#include "dialog_fixture.h"

using namespace zelkor;
using namespace zelkor::testing;
using gui::HeadlessDialog;

namespace {

// Each test queues a user script on host_ and then calls the function that shows the dialog. The
// script runs inside that call, so its expectations see the dialog while it is open, and the
// checks after the call see what was stored. A script therefore has to be queued before its call.
class SettingsDialogs : public DialogTest {
  protected:
    // The decimal mark and both precisions are set through free functions and outlive the fixture.
    // Putting them back here keeps one test's formatting out of the next, and a destructor runs
    // even when an ASSERT has left the test body early.
    ~SettingsDialogs() override {
        set_decimal_mark(kDecimalPoint);
        set_length_precision(-1);
        set_angle_precision(1);
    }
};

}  // namespace

// --- Model Info -------------------------------------------------------------------

TEST_F(SettingsDialogs, ModelInfoShowsTheDocumentAndStoresTheRecord) {
    Document& d = state_.document;
    // The revision is a global counter, so the test compares it with this starting value and not
    // with a fixed number.
    const std::int64_t revision = document_revision;
    d.length_unit = kUnitMillimetres;
    // -1 stands for the unit's own default precision, which is no decimals for millimetres; hence
    // row 0 of list 302 below.
    d.length_precision = -1;
    d.length_snap_on = false;
    // The step is held in metres whatever the display unit is: 0.5 is shown as 500 mm.
    d.length_snap = 0.5f;
    d.angle_precision = 2;
    d.angle_snap_on = true;
    d.angle_snap = 45.0f;
    host_->script([](HeadlessDialog& dlg) {
        EXPECT_EQ(dlg.layout().title, "Model Info");
        EXPECT_EQ(dlg.layout().items.size(), 17u);
        EXPECT_EQ(dlg.control(301).entries.size(), 6u);
        EXPECT_EQ(dlg.control(301).entries[0], "Architectural (5' 6 1/2\")");
        EXPECT_EQ(dlg.control(301).selection, 1);  // mm
        EXPECT_EQ(dlg.control(302).entries,
                  (std::vector<std::string>{"0 mm", "0.0 mm", "0.00 mm", "0.000 mm", "0.0000 mm", "0.00000 mm",
                                            "0.000000 mm"}));
        EXPECT_EQ(dlg.control(302).selection, 0);  // the unit's default
        EXPECT_EQ(dlg.control(304).text, u"500 mm");
        EXPECT_EQ(dlg.control(305).entries, (std::vector<std::string>{"0°", "0.0°", "0.00°", "0.000°"}));
        EXPECT_EQ(dlg.control(305).selection, 2);
        EXPECT_EQ(dlg.control(307).entries,
                  (std::vector<std::string>{"0.5°", "1°", "5°", "10°", "15°", "30°", "45°", "90°"}));
        EXPECT_EQ(dlg.control(307).selection, 6);
        EXPECT_TRUE(dlg.control(306).checked);
        EXPECT_EQ(dlg.control(308).text.substr(0, 7), u"Edges\r\n");
        // Switching to metres rewrites the typed step in the new unit, same length.
        dlg.type(304, "250");
        dlg.choose(301, 3);
        EXPECT_EQ(dlg.control(304).text, u"0.25 m");
        // The precision was automatic, so it moves with the unit: from row 0 for millimetres to
        // row 2, the two decimals that metres use by default. The next choice, row 3, differs from
        // that default and is stored as an explicit 3.
        EXPECT_EQ(dlg.control(302).selection, 2);
        dlg.choose(302, 3);
        // Length snapping was off when the dialog opened, so one click turns it on.
        dlg.click(303);
        dlg.choose(307, 0);
        // Control 1 is the confirming button; the document takes the choices made above when it is
        // clicked.
        dlg.click(1);
    });
    show_model_info(window_);
    EXPECT_EQ(d.length_unit, kUnitMetres);
    EXPECT_EQ(d.length_precision, 3);
    EXPECT_TRUE(d.length_snap_on);
    EXPECT_FLOAT_EQ(d.length_snap, 0.25f);
    EXPECT_EQ(d.angle_snap, 0.5f);
    // Confirming also updates the precisions used for formatting, not just the fields of the
    // document.
    EXPECT_EQ(length_precision(), 3);
    EXPECT_EQ(angle_precision(), 2);
    EXPECT_TRUE(state_.modified);
    EXPECT_EQ(state_.change_count, 0);  // a unit change counts nothing toward the autosave
    // One confirmation raises the revision once, although several fields changed.
    EXPECT_EQ(document_revision, revision + 1);
    EXPECT_EQ(state_.status_text, "Units set to Decimal - Meters (m): 1.6891 m now reads 1.689 m.");
}

TEST_F(SettingsDialogs, ModelInfoDefaultPrecisionIsStoredAutomatic) {
    Document& d = state_.document;
    d.length_unit = kUnitMillimetres;
    d.length_precision = 4;
    host_->script([](HeadlessDialog& dlg) {
        EXPECT_EQ(dlg.control(302).selection, 4);
        // Changing the unit drops the explicit four decimals and selects the new unit's default
        // row. Confirming a row that equals the default stores -1, not 2, so 1.6891 m reads 1.69
        // m.
        dlg.choose(301, 3);  // metres, its default (2) selected again
        dlg.click(1);
    });
    show_model_info(window_);
    EXPECT_EQ(d.length_precision, -1);
    EXPECT_EQ(state_.status_text, "Units set to Decimal - Meters (m): 1.6891 m now reads 1.69 m.");
}

TEST_F(SettingsDialogs, ModelInfoOddValuesAndRefusals) {
    Document& d = state_.document;
    d.length_unit = 9;  // none of the six: metres selected
    // This step must survive the refused text typed below.
    d.length_snap = 0.01f;
    d.angle_snap = 7.0f;  // not in the table: 15° selected, stored on OK
    host_->script([](HeadlessDialog& dlg) {
        EXPECT_EQ(dlg.control(301).selection, 3);
        EXPECT_EQ(dlg.control(307).selection, 4);
        // Text that does not parse as a length leaves the stored step at 0.01 m, and the dialog
        // still closes with the other values stored.
        dlg.type(304, "not a length");
        // An empty angle-precision list answers -1.
        dlg.reset_content(305);
        dlg.click(1);
    });
    show_model_info(window_);
    // The selected row is written back, so confirming replaces the unknown unit 9 with metres.
    EXPECT_EQ(d.length_unit, kUnitMetres);
    EXPECT_FLOAT_EQ(d.length_snap, 0.01f);
    EXPECT_EQ(d.angle_snap, 15.0f);
    // The missing selection of -1 is stored as 0 decimals, not as a negative precision.
    EXPECT_EQ(d.angle_precision, 0);
}

TEST_F(SettingsDialogs, ModelInfoUnchangedOrCancelledMarksNothing) {
    Document& d = state_.document;
    d.length_unit = kUnitCentimetres;
    // Confirming without a change takes the storing path but must leave the modified flag and the
    // status text alone.
    host_->script([](HeadlessDialog& dlg) { dlg.click(1); });
    state_.status_text = "before";
    show_model_info(window_);
    EXPECT_FALSE(state_.modified);
    EXPECT_EQ(state_.status_text, "before");
    // The redraw flag is separate from the modified flag: it is expected to be set here although
    // the document counts as unchanged.
    EXPECT_TRUE(state_.scene_dirty);

    // Second run on the same document: a unit chosen in the open dialog reaches the document only
    // on confirmation, so Escape leaves centimetres.
    host_->script([](HeadlessDialog& dlg) {
        dlg.choose(301, 0);
        dlg.press_escape();
    });
    show_model_info(window_);
    EXPECT_EQ(d.length_unit, kUnitCentimetres);
    EXPECT_FALSE(state_.modified);
}

TEST_F(SettingsDialogs, ModelInfoExampleLineFollowsTheDecimalMark) {
    // The mark has to be set before the dialog opens, because the example line and the precision
    // entries are checked without any further action in the dialog.
    set_decimal_mark(kDecimalComma);
    state_.document.length_unit = kUnitMetres;
    host_->script([](HeadlessDialog& dlg) {
        // Both values use two decimals: 1,6891 is rounded to 1,69 and 12,5 is padded to 12,50.
        EXPECT_EQ(dlg.control(309).text, u"Example: 1,6891 m reads 1,69 m;  12,5 m² reads 12,50 m²");
        EXPECT_EQ(dlg.control(302).entries[1], "0,0 m");
        dlg.press_escape();
    });
    show_model_info(window_);
}

// --- Preferences ------------------------------------------------------------------

TEST_F(SettingsDialogs, PreferencesRoundTripAndSave) {
    state_.shape_segments = 24;
    state_.arc_segments = 12;
    state_.ssaa = 2;
    show_welcome = true;
    host_->script([](HeadlessDialog& dlg) {
        EXPECT_EQ(dlg.layout().title, "Preferences");
        EXPECT_TRUE(dlg.control(401).checked);
        EXPECT_EQ(dlg.control(403).text, u"24");
        EXPECT_EQ(dlg.control(404).text, u"12");
        EXPECT_EQ(dlg.control(405).entries, (std::vector<std::string>{"Off", "2 x", "3 x", "4 x"}));
        // Rows stand for the factor minus one: factor 2 is row 1, and row 3 chosen below is stored
        // as 4. "Off" is factor 1.
        EXPECT_EQ(dlg.control(405).selection, 1);
        // The path can be longer than the control, so the style must let it be shortened in the
        // middle.
        EXPECT_NE(dlg.control(406).item.style & gui::SS_PATHELLIPSIS, 0u);
        EXPECT_FALSE(dlg.control(406).text.empty());
        dlg.click(401);
        dlg.type(403, "48");
        // Above the upper limit for arcs: 1000 is stored as 256.
        dlg.type(404, "1000");
        dlg.choose(405, 3);
        dlg.click(1);
    });
    show_preferences(window_);
    EXPECT_FALSE(show_welcome);
    EXPECT_EQ(state_.shape_segments, 48);
    EXPECT_EQ(state_.arc_segments, 256);
    EXPECT_EQ(state_.ssaa, 4);
    EXPECT_EQ(state_.status_text, "Preferences saved");
    // Reading the file back shows that confirming wrote the settings to disk and did not just
    // change them in memory.
    const std::string text = read_file_text(settings_file());
    EXPECT_NE(text.find("\"show_welcome\": false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"shape_segments\": 48"), std::string::npos);
}

TEST_F(SettingsDialogs, PreferencesBadNumbersAndOddFactors) {
    // Each case gives the starting factor, the row it should open on, the two typed texts and the
    // values expected after confirming. With empty_list the factor list is cleared first, so that
    // nothing is selected.
    struct Case {
        std::int32_t ssaa_in;
        int shown;
        std::string shape, arc;
        std::int32_t shape_out, arc_out;
        bool empty_list;
        std::int32_t ssaa_out;
    };
    // Factors outside 1 to 4 go to the nearest row: 0 opens on row 0 and is stored as 1, 9 opens
    // on row 3 and is stored as 4. The least segment counts differ, 3 for shapes and 2 for arcs.
    const Case cases[] = {
        {0, 0, "", "", 24, 12, false, 1},        // empty fields keep the settings
        {9, 3, "0", "0", 3, 2, false, 4},        // 0 clamps up to the least
        {2, 1, "abc", "12x", 24, 12, false, 2},  // digits only: letters are refused by the field
        {2, 1, "99999999999", "3", 24, 3, true, 1},  // beyond 32 bits untranslated; no selection stores the least factor
    };
    for (const Case& c : cases) {
        // Confirming stores into state_, so each case has to start again from 24 and 12; otherwise
        // "keeps the setting" would be measured against the previous case's result.
        state_.shape_segments = 24;
        state_.arc_segments = 12;
        state_.ssaa = c.ssaa_in;
        // Capturing the case by reference works because the script runs within show_preferences,
        // in the same pass of the loop.
        host_->script([&](HeadlessDialog& dlg) {
            EXPECT_EQ(dlg.control(405).selection, c.shown);
            dlg.type(403, c.shape);
            dlg.type(404, c.arc);
            if (c.empty_list) dlg.reset_content(405);
            dlg.click(1);
        });
        show_preferences(window_);
        EXPECT_EQ(state_.shape_segments, c.shape_out) << c.shape;
        EXPECT_EQ(state_.arc_segments, c.arc_out) << c.arc;
        EXPECT_EQ(state_.ssaa, c.ssaa_out) << c.ssaa_in;
    }
}

TEST_F(SettingsDialogs, PreferencesCancelTouchesNoSettingOrFile) {
    state_.shape_segments = 24;
    host_->script([](HeadlessDialog& dlg) {
        dlg.type(403, "64");
        dlg.press_escape();
    });
    show_preferences(window_);
    EXPECT_EQ(state_.shape_segments, 24);
    // The check relies on no settings file being there when the test starts; only a confirmed
    // dialog would create one.
    EXPECT_FALSE(std::filesystem::exists(settings_file()));
    EXPECT_NE(state_.status_text, "Preferences saved");
}

// --- Welcome ------------------------------------------------------------------------

TEST_F(SettingsDialogs, WelcomeListsExistingRecentFiles) {
    const auto a = root_ / "Villa A.zelk";
    // The list asks only that the file exists, so any content will do.
    std::ofstream(a) << "x";
    // One file that exists, one missing from the same folder and one bare name that is not there:
    // only the first may be listed.
    recent_files() = {a.string(), (root_ / "gone.zelk").string(), "plain.zelk"};
    host_->script([&](HeadlessDialog& dlg) {
        EXPECT_EQ(dlg.layout().title, "Welcome to Zelkor");
        EXPECT_EQ(dlg.layout().items.size(), 12u);
        EXPECT_EQ(dlg.control(200).font_weight, 600);
        EXPECT_EQ(dlg.control(210).note, "Lengths in meters. Site plans, massing and quick studies.");
        EXPECT_EQ(dlg.control(211).text, u"Simple – Millimeters");
        // ASSERT leaves the script at once, which keeps the next line from indexing an empty list.
        ASSERT_EQ(dlg.control(220).entries.size(), 1u);
        EXPECT_EQ(dlg.control(220).entries[0], "Villa A.zelk   —  " + root_.string());
        EXPECT_EQ(dlg.control(220).selection, 0);
        EXPECT_TRUE(dlg.control(221).enabled);
        // The first template has the focus, which fits Enter choosing it in the template test
        // below.
        EXPECT_EQ(dlg.focus(), 210);
        dlg.press_escape();
    });
    show_welcome_window(window_);
}

// The path is split at its last slash or backslash, with the name first and the folder after the
// dash. A bare name, or a file directly under the root, is shown without a folder.
TEST_F(SettingsDialogs, WelcomeRecentEntryForm) {
    EXPECT_EQ(welcome_recent_entry("/home/an/Villa.zelk"), "Villa.zelk   —  /home/an");
    EXPECT_EQ(welcome_recent_entry("C:\\Plans\\House.zelk"), "House.zelk   —  C:\\Plans");
    EXPECT_EQ(welcome_recent_entry("House.zelk"), "House.zelk");
    EXPECT_EQ(welcome_recent_entry("/House.zelk"), "House.zelk");
}

TEST_F(SettingsDialogs, WelcomeWithoutRecentFilesOpenDoesNothing) {
    recent_files() = {(root_ / "missing.zelk").string()};
    host_->script([](HeadlessDialog& dlg) {
        EXPECT_EQ(dlg.control(220).entries, (std::vector<std::string>{"(no recent files)"}));
        // The placeholder is an ordinary list entry, so the list is disabled to keep it from being
        // taken for a file.
        EXPECT_FALSE(dlg.control(220).enabled);
        EXPECT_FALSE(dlg.control(221).enabled);
        // Neither "Open" (disabled) nor a double click on empty space ends the window.
        dlg.click(221);
        // The command is sent straight to the dialog, past the disabled button, so the handler
        // itself has to refuse when there is no file to open.
        dlg.send(gui::WM_COMMAND, gui::command_wparam(221, gui::BN_CLICKED), 0);
        EXPECT_FALSE(dlg.ended());
        // A template ends the window, and the millimetres checked below show that this choice, and
        // not "Open", closed it.
        dlg.click(212);
    });
    show_welcome_window(window_);
    EXPECT_EQ(state_.document.length_unit, kUnitMillimetres);
}

TEST_F(SettingsDialogs, WelcomeTemplatesAndClosing) {
    // The modified flag is expected only where the unit really changes: choosing the metres
    // template in a document already in metres leaves it clear, as does each way of closing
    // without a template.
    struct Case {
        const char* what;
        LengthUnit before;
        std::function<void(HeadlessDialog&)> user;
        LengthUnit after;
        bool modified;
    };
    const Case cases[] = {
        {"Simple – Meters from mm", kUnitMillimetres, [](HeadlessDialog& d) { d.click(210); }, kUnitMetres, true},
        {"Enter takes the first template", kUnitMillimetres, [](HeadlessDialog& d) { d.press_enter(); }, kUnitMetres,
         true},
        {"Simple – Millimeters", kUnitMetres, [](HeadlessDialog& d) { d.click(211); }, kUnitMillimetres, true},
        {"Architectural – Millimeters", kUnitMetres, [](HeadlessDialog& d) { d.click(212); }, kUnitMillimetres, true},
        {"same unit", kUnitMetres, [](HeadlessDialog& d) { d.click(210); }, kUnitMetres, false},
        {"Close keeps inches", kUnitInches, [](HeadlessDialog& d) { d.click(2); }, kUnitInches, false},
        {"Esc keeps inches", kUnitInches, [](HeadlessDialog& d) { d.press_escape(); }, kUnitInches, false},
        {"close box keeps inches", kUnitInches, [](HeadlessDialog& d) { d.close_box(); }, kUnitInches, false},
    };
    for (const Case& c : cases) {
        state_.document.length_unit = c.before;
        // An earlier case may have set the flag, so it is cleared before each run.
        state_.modified = false;
        state_.status_text = "before";
        host_->script(c.user);
        show_welcome_window(window_);
        EXPECT_EQ(state_.document.length_unit, c.after) << c.what;
        EXPECT_EQ(state_.modified, c.modified) << c.what;
    }
}

TEST_F(SettingsDialogs, WelcomeSavesTheCheckBoxOnlyWhenItDisagrees) {
    show_welcome = true;
    host_->script([](HeadlessDialog& d) {
        // The box means the opposite of show_welcome: it is clear while the window is to be shown
        // and checked once it is not.
        EXPECT_FALSE(d.control(230).checked);
        d.click(2);
    });
    show_welcome_window(window_);
    EXPECT_TRUE(show_welcome);
    // The box still agrees with the setting, so closing writes no file.
    EXPECT_FALSE(std::filesystem::exists(settings_file()));

    // Escape gives up the choice of a template but not the check box: a changed box is saved
    // however the window is closed.
    host_->script([](HeadlessDialog& d) {
        d.click(230);
        d.press_escape();
    });
    show_welcome_window(window_);
    EXPECT_FALSE(show_welcome);
    EXPECT_NE(read_file_text(settings_file()).find("\"show_welcome\": false"), std::string::npos);

    // The runs build on each other: the box now opens checked because the previous run stored
    // false, and taking a template must not switch the setting back.
    host_->script([](HeadlessDialog& d) { EXPECT_TRUE(d.control(230).checked); d.click(211); });
    show_welcome_window(window_);
    EXPECT_FALSE(show_welcome);
}

// --- the recovery question ------------------------------------------------------------

TEST_F(SettingsDialogs, RecoveryQuestionAnswers) {
    struct Case {
        std::function<void(HeadlessDialog&)> user;
        RecoveryAnswer answer;
    };
    // Enter gives the same answer as button 100, which has the focus. Escape and the close box
    // answer Cancel, not Discard, so discarding takes an explicit click on 101.
    const Case cases[] = {
        {[](HeadlessDialog& d) { d.press_enter(); }, RecoveryAnswer::Open},
        {[](HeadlessDialog& d) { d.click(100); }, RecoveryAnswer::Open},
        {[](HeadlessDialog& d) { d.click(101); }, RecoveryAnswer::Discard},
        {[](HeadlessDialog& d) { d.press_escape(); }, RecoveryAnswer::Cancel},
        {[](HeadlessDialog& d) { d.close_box(); }, RecoveryAnswer::Cancel},
    };
    for (const Case& c : cases) {
        host_->script([&](HeadlessDialog& d) {
            EXPECT_EQ(d.layout().title, "Zelkor");
            EXPECT_EQ(d.control(110).text, u"Zelkor closed unexpectedly.");
            EXPECT_EQ(d.control(111).text, u"Reopen “House” from 10:00?");
            EXPECT_EQ(d.focus(), 100);
            // The user action comes last because it ends the dialog; the texts and focus have to
            // be checked while it is open.
            c.user(d);
        });
        EXPECT_EQ(recovery_prompt_dialog(window_, "Reopen “House” from 10:00?"), c.answer);
    }
    // A dialog that cannot be shown cancels.
    EXPECT_EQ(recovery_prompt_dialog(window_, "q"), RecoveryAnswer::Cancel);
}
