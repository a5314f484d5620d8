// The window's document state as a user drives it in the real program: a group made while the
// current tag is hidden disappears with the tag; New after typed door sizes and joinery gives
// the door tool its 0.9 x 2.1 again; a save leaves out the defaults and the catalogue nobody
// used but keeps a material the user added, and the file opens again with the defaults; the
// check marks of 2D Plan View, Section Planes and the align axis follow their state. Runs on a
// private Xvfb with synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::add_magenta_square;
using testing::look_from_above;
using testing::magenta_materials;

class DocumentStateWalk : public testing::DrivenDisplayProgram {
  protected:
    // A magenta square on the ground seen from above, with the two walk materials.
    void write_square_model() {
        Document doc;
        look_from_above(doc, 6.0f);
        ASSERT_TRUE(add_magenta_square(doc.model_mesh(), -1, -1, 1, 1));
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, magenta_materials(), nullptr));
    }
    // The console's `stats` line of the model file once it holds WANT (a save runs in the
    // background), for up to about ten seconds; the last line read.
    std::string file_stats_once(const std::string& want) {
        std::string out;
        for (int i = 0; i < 100; ++i) {
            out = test::run_cli_in(root_, {"stats", "--in", (root_ / model_).string()}).out;
            if (out.find(want) != std::string::npos) break;
            ::usleep(100 * 1000);
        }
        return out;
    }
    // The ids the menu bar shows checked after the top menu of LETTER opened and closed (the
    // marks are set as a popup opens).
    std::string checked_after_opening(const std::string& letter) {
        xdo("key --clearmodifiers alt+" + letter);
        EXPECT_TRUE(windows_shown(2)) << letter;
        xdo("key Escape");
        windows_shown(1, true);
        return "," + capture_field("menu_checked") + ",";
    }
    static bool lists(const std::string& checked, int id) {
        return checked.find("," + std::to_string(id) + ",") != std::string::npos;
    }
};

TEST_F(DocumentStateWalk, AGroupMadeOnAHiddenCurrentTagIsHidden) {
    model_ = "tagged.zelk";
    write_square_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    ASSERT_GT(magenta_on_screen(20).width(), 20);
    std::string status = paint(1);
    status = press("ctrl+shift+n", status, is("Tag “Tag” added."));
    status = press("alt+g", status, is("Tag “Tag” hidden."));
    status = key_until("ctrl+a", has("selected"));
    status = press("ctrl+g", status, is("Group 1 made from 1 face(s)."));
    // The square went into the group, on the hidden current tag: nothing magenta is drawn.
    testing::PixelBox box;
    for (int attempt = 0; attempt < 40; ++attempt) {
        paint(1);
        box = testing::magenta_box(shoot(root_ / "hidden.png"));
        if (box.width() == 0) break;
        ::usleep(250 * 1000);
    }
    EXPECT_EQ(box.width(), 0);
    xdo("key --clearmodifiers ctrl+s");
    std::string tags;
    for (int i = 0; i < 100; ++i) {
        tags = test::run_cli_in(root_, {"tags", "--in", (root_ / model_).string()}).out;
        if (tags.find("Tag  off  nodes=1") != std::string::npos) break;
        ::usleep(100 * 1000);
    }
    EXPECT_NE(tags.find("Tag  off  nodes=1"), std::string::npos) << tags;
}

TEST_F(DocumentStateWalk, NewAfterTypedDoorSizesStartsTheDoorAtItsDefaults) {
    model_ = "door.zelk";
    write_square_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const std::string fresh = key_until("shift+k", starts("Click the wall face to cut a "));
    EXPECT_NE(fresh.find("door"), std::string::npos) << fresh;
    // Width 1.5, then height 2.5, then joinery on.
    std::string status = fresh;
    for (const char* typed : {"1.5", "2.5"}) {
        xdo(std::string("type --delay 60 ") + typed);
        status = status_once(has(std::string(" ") + typed + "_"));
        status = press("Return", status, [typed](const std::string& s) {
            return s.rfind("Click the wall face to cut a ", 0) == 0 && s.find(typed) != std::string::npos;
        });
    }
    choose_menu_item(1864);
    status = status_once(starts("Opening: fitting"));
    EXPECT_EQ(status, "Opening: fitting 1 x 1 solid joinery into the next door");
    status = key_until("shift+k", has("and fit 1 x 1 leaves"));
    EXPECT_NE(status.find("1.5"), std::string::npos) << status;
    EXPECT_NE(status.find("2.5"), std::string::npos) << status;

    // A fresh model: the same tool starts as it did in the fresh window.
    status = press("ctrl+n", status, is("New model."));
    EXPECT_EQ(status, "New model.");
    EXPECT_EQ(key_until("shift+k", starts("Click the wall face to cut a ")), fresh);
}

TEST_F(DocumentStateWalk, ASaveKeepsWhatIsUsedOrMadeAndTheFileOpensWithTheDefaults) {
    model_ = "materials.zelk";
    write_square_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const std::size_t defaults = default_material_library().size();
    // The file's two materials, then the defaults; one more made by the user, used by nothing.
    std::string status = paint(1);
    status = press("ctrl+alt+shift+8", status, is("Material Mat " + std::to_string(2 + defaults + 1) + " added."));
    // The door and window catalogue comes into the model with the Place Component tool.
    status = key_until("y", starts("Place "));
    ASSERT_NE(status.find("(1/"), std::string::npos) << status;
    xdo("key --clearmodifiers ctrl+s");
    const std::string stats = file_stats_once(" materials=3 ");
    EXPECT_NE(stats.find(" materials=3 "), std::string::npos) << stats;
    EXPECT_NE(stats.find(" defs=0 "), std::string::npos) << stats;

    // Opened again: the three of the file and every default.
    stop_program();
    open_model();
    if (HasFatalFailure()) return;
    status = paint(1);
    status = press("ctrl+alt+shift+8", status, is("Material Mat " + std::to_string(3 + defaults + 1) + " added."));
}

TEST_F(DocumentStateWalk, PlanViewSectionPlanesAndAlignAxisMarksFollowTheirState) {
    model_ = "marks.zelk";
    write_square_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    std::string view = checked_after_opening("v");
    EXPECT_FALSE(lists(view, 1036)) << view;
    EXPECT_TRUE(lists(view, 3309)) << view;
    std::string edit = checked_after_opening("e");
    EXPECT_TRUE(lists(edit, 1933)) << edit;
    EXPECT_FALSE(lists(edit, 1934)) << edit;

    std::string status = paint(1);
    choose_menu_item(1036);
    status = status_once([&](const std::string& now) { return now != status; });
    choose_menu_item(3309);
    status = status_once(is("Section planes hidden (the cut stays on)"));
    EXPECT_EQ(status, "Section planes hidden (the cut stays on)");
    // Edit holds three items marked G (Delete Guides, Make Group, Align) and items greyed by
    // the selection, so Align is reached from the menu's end: up from the first item wraps
    // to Isolate, then Number Parts, then Align.
    xdo("key --clearmodifiers alt+e");
    ASSERT_TRUE(windows_shown(2));
    xdo("key --delay 80 Up Up Up Right");
    ASSERT_TRUE(windows_shown(3));
    xdo("key y");
    status = status_once(starts("Align axis: y"));
    EXPECT_EQ(status.rfind("Align axis: y", 0), 0u) << status;
    view = checked_after_opening("v");
    EXPECT_TRUE(lists(view, 1036)) << view;
    EXPECT_FALSE(lists(view, 3309)) << view;
    edit = checked_after_opening("e");
    EXPECT_FALSE(lists(edit, 1933)) << edit;
    EXPECT_TRUE(lists(edit, 1934)) << edit;
    EXPECT_FALSE(lists(edit, 1935)) << edit;
}

}  // namespace
}  // namespace zelkor
