// The Tools menu's Auto-Dimension in the real window, driven by its keys as a user would: on a
// box with nothing selected it adds the box's spans in one undo step, which the console reads
// back from the saved file, and one Ctrl+Z takes them all away. Runs on a private Xvfb with
// synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <string>

#include "app/chrome/menu_bar.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "menu_keys.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

class BuildingCommandsWalk : public testing::DrivenDisplayProgram {
  protected:
    void key(const std::string& keys) { xdo("key --clearmodifiers --delay 60 " + keys); }
    // Ctrl+S, then waits until the file on disk differs from BEFORE; true when it did.
    bool save_and_wait(const std::string& before) {
        xdo("windowfocus --sync " + window_);
        key("ctrl+s");
        for (int i = 0; i < 100; ++i) {
            if (testing::read_file_text((root_ / model_).string()) != before) return true;
            ::usleep(100 * 1000);
        }
        return false;
    }
    std::string dims() {
        const test::Run r = test::run_cli_in(root_, {"dims", "--in", (root_ / model_).string()});
        return r.out.substr(0, r.out.find('\n'));
    }
    // Whether a pop-up menu of the program shows within TRIES looks 50 ms apart.
    bool popup_shown(int tries = 100) {
        for (int i = 0; i < tries; ++i) {
            const std::string out = testing::run_output(
                "DISPLAY=" + display_ +
                " xdotool search --onlyvisible --classname '^zelkor_win32$' 2>/dev/null");
            if (!out.empty()) return true;
            ::usleep(50 * 1000);
        }
        return false;
    }
    // Opens the Tools menu by its letter and chooses the item starting with ITEM by its own.
    void choose_tools_item(const std::string& item) {
        const std::vector<gui::MenuItem> bar = build_menu_bar(MenuBarInputs{});
        const gui::MenuItem* tools = testing::item_named(bar, "Tools");
        ASSERT_NE(tools, nullptr);
        const gui::MenuItem* entry = testing::item_named(tools->children, item);
        ASSERT_NE(entry, nullptr) << item;
        key("alt+" + testing::access_key(tools->label));
        ASSERT_TRUE(popup_shown());
        // Up from the first item wraps round to the last; from there up to the item wanted
        // (separators are passed over).
        int after = 0;
        bool seen = false;
        for (const gui::MenuItem& m : tools->children) {
            if (seen && !(m.id == 0 && m.label.empty())) ++after;
            if (&m == entry) seen = true;
        }
        for (int i = 0; i < after; ++i) key("Up");
        key("Return");
    }
};

TEST_F(BuildingCommandsWalk, AutoDimensionXOnABoxIsOneUndoStep) {
    model_ = "box.zelk";
    {
        Document doc;
        MaterialLibrary materials;
        materials.add(Material{});
        Mesh mesh;
        test::add_box(mesh, {0, 0, 0}, {2, 1, 1});
        testing::look_from_above(doc, 40, 30,
                                 30);  // the box far off the middle: no face under the pointer
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    }
    open_model();
    if (HasFatalFailure()) return;
    xdo("mousemove --sync 5 5");
    choose_tools_item("Auto-Dimension Selection (X)");
    if (HasFatalFailure()) return;
    const std::string done =
        status_once([](const std::string& s) { return s.rfind("Auto-dimensioned", 0) == 0; });
    EXPECT_EQ(done.rfind("Auto-dimensioned 5 span(s) on ", 0), 0u) << done;
    EXPECT_NE(done.find("(Ctrl+Z undoes)"), std::string::npos) << done;

    std::string saved = testing::read_file_text((root_ / model_).string());
    ASSERT_TRUE(save_and_wait(saved)) << paint(1) << " windows " << visible_windows();
    EXPECT_EQ(dims(), "dims=5");

    key("ctrl+z");
    status_once([&](const std::string& s) { return s != done; });
    saved = testing::read_file_text((root_ / model_).string());
    ASSERT_TRUE(save_and_wait(saved));
    EXPECT_EQ(dims(), "dims=0");
}

}  // namespace
}  // namespace zelkor
