// The Site and Panel menus in the real window, reached by their letters as a user would: a
// new board of a typed thickness and an LED-strip groove whose removed volume matches the
// console's cut of the same board, dowels at an 8 mm pitch refused, one Ctrl+Z taking the
// groove back; three parts numbered (preview first) and aligned on y; two crossing
// contours named by Check Contours and a 10 x 10 m curve raised into a 300 m³ mass. The
// saved models are read back by the console. Runs on a private Xvfb with synthetic input
// (xdotool); every wait is a bounded retry on a condition.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/chrome/menu_bar.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "menu_keys.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::keys_to;

bool status_starts(const std::string& text, const std::string& head) {
    return text.rfind(head, 0) == 0;
}

class SiteBoardWalk : public testing::DrivenDisplayProgram {
  protected:
    test::Run cli(const std::vector<std::string>& args) { return test::run_cli_in(root_, args); }
    std::string file() const { return (root_ / model_).string(); }

    // A model made by the console commands ARGS (each run on the file), seen from above.
    void make_model(const std::vector<std::vector<std::string>>& steps) {
        model_ = "site.zelk";
        ASSERT_EQ(cli({"new", "--out", file()}).code, 0);
        for (std::vector<std::string> step : steps) {
            step.insert(step.end(), {"--in", file(), "--out", file()});
            const test::Run r = cli(step);
            ASSERT_EQ(r.code, 0) << step.front() << ": " << r.out << r.err;
        }
        LoadedModel model;
        ASSERT_TRUE(load_native_model(model, file(), true)) << model.message;
        testing::look_from_above(model.document, 30, 5, 5);
        ASSERT_TRUE(model.save_to(file()));
    }
    // Opens the menu item ID from the bar by its letters.
    void choose(int id) {
        choose_menu_item(id);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(windows_shown(1, true)) << id;
        status_once([](const std::string&) { return true; });
    }
    // The menu item ID's prompt with TEXT typed (nothing: its proposal) and Enter; the status
    // once it starts with HEAD.
    std::string prompt(int id, const std::string& text, const std::string& head) {
        choose(id);
        if (!text.empty()) xdo("type --delay 30 " + text);
        xdo("key Return");
        return status_once([&](const std::string& s) { return status_starts(s, head); });
    }
    std::string status_starting(const std::string& head) {
        return status_once([&](const std::string& s) { return status_starts(s, head); });
    }
    // Ctrl+S, then the console's stats line of the saved model once it holds WANT.
    std::string save_until(const std::string& want) {
        xdo("keydown ctrl key s keyup ctrl");
        std::string out;
        for (int i = 0; i < 100; ++i) {
            out = cli({"stats", "--in", file()}).out;
            if (out.find(want) != std::string::npos) break;
            ::usleep(100 * 1000);
        }
        if (out.find(want) == std::string::npos)
            ADD_FAILURE() << "after Ctrl+S: " << paint(1) << "\n" << out;
        return out;
    }
    // The console's listing of the saved model's groups once it holds WANT.
    std::string groups_until(const std::string& want) {
        xdo("keydown ctrl key s keyup ctrl");
        std::string out;
        for (int i = 0; i < 100; ++i) {
            out = cli({"groups", "--in", file()}).out;
            if (out.find(want) != std::string::npos) break;
            ::usleep(100 * 1000);
        }
        return out;
    }
};

TEST_F(SiteBoardWalk, ANewBoardTakesAGrooveAsTheConsoleCutsItAndRefusesTightDowels) {
    make_model({});
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;

    const std::string board = prompt(1920, "0.018", "New board ");
    EXPECT_TRUE(status_starts(board, "New board 600 \xc3\x97 400 \xc3\x97 18.0 mm \xc2\xb7 6 face(s)"))
        << board;
    EXPECT_NE(save_until("faces=6 ").find("size=(0.6,0.4,0.018)"), std::string::npos);

    // The console cuts the same groove into the same board.
    const std::string twin = (root_ / "twin.zelk").string();
    ASSERT_EQ(cli({"new", "--out", twin}).code, 0);
    ASSERT_EQ(cli({"panel-emit", "--in", twin, "--out", twin, "--panel-thickness", "0.018"}).code,
              0);
    const test::Run reference = cli({"panel-groove", "--in", twin, "--groove-purpose", "led-strip",
                                     "--groove-offset", "0.032"});
    ASSERT_EQ(reference.code, 0) << reference.out << reference.err;
    const auto at = reference.out.find("removed_volume=");
    ASSERT_NE(at, std::string::npos) << reference.out;
    char removed[64];
    std::snprintf(removed, sizeof removed, "removed %.6f m\xc2\xb3",
                  std::strtod(reference.out.c_str() + at + 15, nullptr));

    const std::string groove = prompt(1921, "", "Groove led-strip");
    EXPECT_TRUE(status_starts(
        groove,
        "Groove led-strip 12.0 \xc3\x97 8.0 mm at 32.0 mm \xc2\xb7 through dado, 2 open end(s)"))
        << groove;
    EXPECT_NE(groove.find(removed), std::string::npos) << groove << " / " << removed;
    EXPECT_NE(save_until("faces=10 ").find("faces=10 "), std::string::npos);

    const std::string dowels = prompt(1931, "0.008", "Drill ");
    EXPECT_TRUE(status_starts(dowels, "Drill refused: pitch is not larger than the diameter")) << dowels;

    xdo("key --clearmodifiers ctrl+z");
    EXPECT_NE(save_until("faces=6 ").find("faces=6 "), std::string::npos);
}

TEST_F(SiteBoardWalk, ThreePartsAreNumberedAfterAPreview) {
    const std::vector<std::string> group{"make-group", "--faces", "0,1,2,3,4,5"};
    make_model({{"panel-emit", "--panel-origin", "0,0,0"},
                group,
                {"panel-emit", "--panel-origin", "1,2,0"},
                group,
                {"panel-emit", "--panel-origin", "2,-1,0"},
                group});
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;

    choose(1940);
    const std::string preview = status_starting("Number parts PREVIEW");
    const std::string tail = " \xc2\xb7 nothing renamed";
    EXPECT_TRUE(preview.size() > tail.size() &&
                preview.compare(preview.size() - tail.size(), tail.size(), tail) == 0)
        << preview;
    choose(1941);
    const std::string numbered = status_starting("Number parts \xc2\xb7 ");
    EXPECT_TRUE(status_starts(numbered, "Number parts \xc2\xb7 3 of 3 part(s) renamed")) << numbered;
    const std::string listed = groups_until("Part 03");
    for (const char* name : {"  Part 01  ", "  Part 02  ", "  Part 03  "})
        EXPECT_NE(listed.find(name), std::string::npos) << listed;
}

// Edit's Align submenu is the third item from the bottom; the bar gives it no letter of its
// own, so the walk reaches it with the arrows.
TEST_F(SiteBoardWalk, AlignMinOnYGivesThreePartsOneLowestY) {
    const std::vector<std::string> group{"make-group", "--faces", "0,1,2,3,4,5"};
    make_model({{"panel-emit", "--panel-origin", "0,0,0"},
                group,
                {"panel-emit", "--panel-origin", "1,2,0"},
                group,
                {"panel-emit", "--panel-origin", "2,-1,0"},
                group});
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    std::vector<std::string> keys;
    ASSERT_TRUE(keys_to(build_menu_bar(MenuBarInputs{}), 1942, keys));
    const auto align = [&](const std::string& letter) {
        xdo("key --clearmodifiers alt+" + keys[0]);
        ASSERT_TRUE(windows_shown(2));
        xdo("key --delay 80 Up Up Up Right");
        ASSERT_TRUE(windows_shown(3));
        xdo("key " + letter);
        ASSERT_TRUE(windows_shown(1, true));
    };
    align("y");
    EXPECT_EQ(status_starting("Align axis: y").rfind("Align axis: y", 0), 0u);
    align("m");
    const std::string aligned = status_starting("Align min y");
    EXPECT_TRUE(status_starts(aligned, "Align min y \xc2\xb7 2 of 3 part(s) moved")) << aligned;
    // Every part's lowest y is now the third one's (-1): the first two moved by -1 and -3.
    const std::string moved = groups_until("(0,-3,0)");
    EXPECT_NE(moved.find("(0,-1,0)"), std::string::npos) << moved;
    EXPECT_NE(moved.find("(0,-3,0)"), std::string::npos) << moved;
    EXPECT_NE(moved.find("(0,0,0)"), std::string::npos) << moved;
}

TEST_F(SiteBoardWalk, CrossingContoursAreNamedAndAClosedCurveBecomesAMass) {
    make_model({{"add-curve", "--path", "0,0,0 10,0,0 10,10,0 0,10,0", "--closed"},
                {"add-curve", "--path", "5,5,1 15,5,1 15,15,1 5,15,1", "--closed"}});
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    choose(1900);
    const std::string check = status_starting("Check contours ");
    EXPECT_TRUE(status_starts(check, "Check contours REFUSED: ")) << check;
    EXPECT_NE(check.find("| contour 0 vs 1 at ("), std::string::npos) << check;
    stop_program();

    make_model({{"add-curve", "--path", "0,0,0 10,0,0 10,10,0 0,10,0", "--closed"}});
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const std::string mass = prompt(1908, "", "Generate buildings");
    EXPECT_TRUE(status_starts(mass, "Generate buildings \xc2\xb7 1 built of 1")) << mass;
    EXPECT_NE(mass.find("300.0 m\xc2\xb3"), std::string::npos) << mass;
    EXPECT_NE(save_until("size=(10,10,3)").find("size=(10,10,3)"), std::string::npos);
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_NE(save_until("faces=0 ").find("faces=0 "), std::string::npos);
}

}  // namespace
}  // namespace zelkor
