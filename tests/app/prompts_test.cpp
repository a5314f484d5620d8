// The text prompt and the Stairs prompt over the headless dialog host.
#include "app/dialogs/dialogs.h"
#include "dialog_fixture.h"

using namespace zelkor;
using namespace zelkor::testing;
using gui::HeadlessDialog;

namespace {
using Prompts = DialogTest;
}

// The script is installed before the prompt call because prompt_text drives the dialog through it
// and returns only the outcome. The expectations inside the script therefore check the dialog as
// it opens, and those after the call check what the caller gets back.
TEST_F(Prompts, TextPromptOpensSelectedAndConfirmsTheTypedValue) {
    std::string value = "Group#1";
    host_->script([](HeadlessDialog& d) {
        EXPECT_EQ(d.layout().title, "Rename");
        EXPECT_EQ(d.layout().cx, 220);
        EXPECT_EQ(d.layout().cy, 64);
        EXPECT_EQ(d.control(100).text, u"New name:");
        EXPECT_EQ(d.control(101).text, u"Group#1");
        // With the whole old name selected, typing replaces it instead of adding to it.
        EXPECT_TRUE(d.control(101).all_selected);
        EXPECT_EQ(d.focus(), 101);
        EXPECT_EQ(d.control(1).text, u"Rename");
        EXPECT_EQ(d.control(2).text, u"Cancel");
        d.type(101, "Stair core");
        d.press_enter();
    });
    // The string is both input and output: it fills the field at opening and holds the typed text
    // after a confirmation.
    EXPECT_TRUE(prompt_text("Rename", "New name:", value, "Rename"));
    EXPECT_EQ(value, "Stair core");
}

TEST_F(Prompts, TextPromptOutcomes) {
    struct Case {
        const char* what;
        std::function<void(HeadlessDialog&)> user;
        bool confirmed;
        // What the caller's string must hold afterwards; a row that is not confirmed expects the
        // initial "start" even if the field was edited.
        std::string value;
    };
    // Must outlive the table, since the over-long row's lambda captures it by reference. Of its
    // 300 characters the prompt returns the first 255.
    const std::string long_text(300, 'x');
    // An emptied field still counts as confirmed and returns "", so callers must tell a cancel by
    // the return value, not by an empty string.
    const Case cases[] = {
        {"Esc after editing", [](HeadlessDialog& d) { d.type(101, "edited"); d.press_escape(); }, false, "start"},
        {"close box after editing", [](HeadlessDialog& d) { d.type(101, "edited"); d.close_box(); }, false, "start"},
        {"Cancel button", [](HeadlessDialog& d) { d.click(2); }, false, "start"},
        {"OK without editing", [](HeadlessDialog& d) { d.click(1); }, true, "start"},
        {"emptied field", [](HeadlessDialog& d) { d.type(101, ""); d.press_enter(); }, true, ""},
        {"over-long text", [&](HeadlessDialog& d) { d.type(101, long_text); d.press_enter(); }, true,
         std::string(255, 'x')},
        {"Vietnamese text", [](HeadlessDialog& d) { d.type(101, "Cửa sổ 1"); d.press_enter(); }, true, "Cửa sổ 1"},
    };
    for (const Case& c : cases) {
        // Set afresh for each row, so a value confirmed by one row cannot reach the next.
        std::string value = "start";
        host_->script(c.user);
        EXPECT_EQ(prompt_text("Distance", "Length:", value, "OK"), c.confirmed) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

TEST_F(Prompts, ADialogThatCannotBeShownLeavesTheValue) {
    std::string value = "kept";
    // No script: the headless host cannot create the dialog.
    EXPECT_FALSE(prompt_text("Rename", "Name:", value, "OK"));
    EXPECT_EQ(value, "kept");
}

TEST_F(Prompts, StairsPromptRoundTripsItsRecord) {
    std::string rise = "3000", width = "1200";
    // Deliberately beyond the list's four entries (0 to 3), to show how such a record is brought
    // into range.
    std::int32_t direction = 5;
    host_->script([](HeadlessDialog& d) {
        EXPECT_EQ(d.layout().title, "Stairs");
        EXPECT_EQ(d.layout().items.size(), 9u);
        EXPECT_EQ(d.control(100).text, u"Straight stair from the picked point");
        EXPECT_EQ(d.control(101).text, u"3000");
        EXPECT_EQ(d.control(102).text, u"1200");
        EXPECT_TRUE(d.control(101).all_selected);
        EXPECT_EQ(d.focus(), 101);
        EXPECT_EQ(d.control(103).entries,
                  (std::vector<std::string>{"+X (red axis)", "+Y (green axis)", "-X", "-Y"}));
        // 5 & 3 = 1.
        EXPECT_EQ(d.control(103).selection, 1);
        d.type(101, "2.8 m");
        d.type(102, std::string(200, 'w'));
        d.choose(103, 3);
        d.press_enter();
    });
    EXPECT_TRUE(prompt_stairs("Straight stair from the picked point", rise, width, direction));
    EXPECT_EQ(rise, "2.8 m");
    // The stair fields are cut shorter than the text prompt's: 127 of the 200 characters remain.
    EXPECT_EQ(width, std::string(127, 'w'));
    EXPECT_EQ(direction, 3);

    // Confirming with the list untouched writes back the reduced selection, so 5 comes back as 1
    // rather than unchanged.
    host_->script([](HeadlessDialog& d) { d.press_enter(); });
    direction = 5;
    EXPECT_TRUE(prompt_stairs("h", rise, width, direction));
    EXPECT_EQ(direction, 1);
}

TEST_F(Prompts, StairsCancelKeepsAllThreeValues) {
    // The three ways out are 0 for Esc, 1 for the close box and 2 for the Cancel button.
    for (int how = 0; how < 3; ++how) {
        std::string rise = "3000", width = "1200";
        std::int32_t direction = 2;
        host_->script([how](HeadlessDialog& d) {
            // Every control is moved off its initial value first, so a cancel that wrote back even
            // one of them would fail below.
            d.type(101, "1");
            d.type(102, "2");
            d.choose(103, 0);
            if (how == 0) d.press_escape();
            if (how == 1) d.close_box();
            if (how == 2) d.click(2);
        });
        EXPECT_FALSE(prompt_stairs("h", rise, width, direction));
        EXPECT_EQ(rise, "3000");
        EXPECT_EQ(width, "1200");
        EXPECT_EQ(direction, 2);
    }
}
