// The toolbars, the scene tabs and the palette in the real window, as a user drives them: a
// new window at 1440 pixels shows two rows of inked buttons; a click on the second scene
// tab makes it current; the Views toolbar dragged by its grip to the far left is first in
// the saved settings; the band's right-click menu shows the palette. Runs on a private
// Xvfb with synthetic input (xdotool) and the program's animation clock held (the walk steps
// it); every wait is a bounded retry on the window's own state, never a measured time.
#include <cstdlib>
#include <string>

#include "core/document/material.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

constexpr testing::Rgb kGrip{178, 178, 172};
constexpr testing::Rgb kInk{75, 83, 97};

class ToolbarsWalk : public testing::DrivenDisplayProgram {
  protected:
    void write_model() {
        Document doc;
        MaterialLibrary materials;
        materials.add(Material{});
        test::add_box(doc.model_mesh(), {0, 0, 0}, {2, 2, 2});
        for (const char* name : {"Front", "Back"}) {
            Scene scene;
            scene.name = name;
            doc.scenes.push_back(scene);
        }
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
    }
    std::string field_once(const std::string& key, const std::string& want) {
        std::string v;
        for (int attempt = 0; attempt < 40 && (v = capture_field(key)) != want; ++attempt) ::usleep(250 * 1000);
        return v;
    }
    // Whether a window of the program shows (SHOWN false: none shows) with its top left corner
    // at the screen point POINT ("x y"), where a right click there opens its menu, within about
    // ten seconds. The windows are not counted: the button under the pointer shows its tooltip
    // whenever its time has come, before the menu or while it is open.
    bool menu_at(const std::string& point, bool shown) {
        const std::string corner = "X=" + point.substr(0, point.find(' ')) +
                                   "\nY=" + point.substr(point.find(' ') + 1) + "\n";
        const std::string list =
            "DISPLAY=" + display_ + " sh -c 'for w in $(xdotool search --onlyvisible --pid " +
            std::to_string(pid_) + "); do xdotool getwindowgeometry --shell $w; done' 2>/dev/null";
        testing::RetryPauses pauses(10000, 100);
        do
            if ((testing::run_output(list).find(corner) != std::string::npos) == shown) return true;
        while (pauses.wait());
        return false;
    }
    static bool is(const testing::Rgb& p, const testing::Rgb& c) { return p.r == c.r && p.g == c.g && p.b == c.b; }
    bool find_origin() { return find_client_origin(ox_, oy_, &shot_); }
    std::string at(int x, int y) const { return std::to_string(ox_ + x) + " " + std::to_string(oy_ + y); }
    std::string settings() { return testing::read_file_text(root_ / "config" / "zelkor" / "settings.json"); }
    // The settings' line of the toolbars' order and places ("" before the first save).
    std::string toolbars_line() {
        const std::string text = settings();
        const auto at = text.find("\"toolbars\"");
        return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    }

    Image shot_;
    int ox_ = 0, oy_ = 0;
};

TEST_F(ToolbarsWalk, RowsTabsAGripDragAndThePalette) {
    model_ = "scenes.zelk";
    write_model();
    if (HasFatalFailure()) return;
    // The scene tab's transition moves only when the walk steps the clock: it cannot end, and
    // put the scene's line in the status, after the walk has gone on to the palette.
    open_model({}, {"ZELKOR_ANIMATION_STEP_MS=0"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(find_origin()) << "no toolbar grip on the screen";
    // Two rows: Kelvo6_VorizUzerAdoz's grip opens the second row at x 0; the buttons are inked.
    EXPECT_TRUE(is(testing::pixel(shot_, ox_ + 3, oy_ + 44 + 12), kGrip));
    EXPECT_FALSE(is(testing::pixel(shot_, ox_ + 3, oy_ + 88 + 12), kGrip));
    int inked = 0;
    for (int y = oy_; y < oy_ + 88; ++y)
        for (int x = ox_; x < ox_ + 1440; ++x) {
            const testing::Rgb p = testing::pixel(shot_, x, y);
            inked += std::abs(p.r - kInk.r) + std::abs(p.g - kInk.g) + std::abs(p.b - kInk.b) <= 24;
        }
    EXPECT_GT(inked, 500);

    // The second scene tab (9 + 58 + 2 from the left, in the band below the two rows).
    EXPECT_EQ(field_once("scene", "0"), "0");
    for (int attempt = 0; attempt < 5 && capture_field("scene") != "1"; ++attempt) {
        xdo("mousemove --sync " + at(9 + 58 + 2 + 20, 88 + 11) + " click 1");
        field_once("scene", "1");
    }
    EXPECT_EQ(capture_field("scene"), "1");
    // The tab eases the view to its scene (in 2 s) and ends on the scene's status line: the
    // held clock is stepped past the end, which the window has reached when the step answers.
    ASSERT_TRUE(animation_step(10000));
    EXPECT_EQ(status_once([](const std::string& s) { return s == "Back (2/2)"; }), "Back (2/2)");

    // The Views toolbar (x 735 on the first row) dragged by its grip to the far left. The drop
    // saves the toolbars' places; the drag is made again only while they have not changed (a
    // drag taken late would otherwise be followed by one of the toolbar that took its place).
    auto views_first = [&] { return settings().find("\"views:1,") != std::string::npos; };
    const std::string before_drag = toolbars_line();
    for (int attempt = 0; attempt < 3 && toolbars_line() == before_drag; ++attempt) {
        std::string chain = "mousemove --sync " + at(738, 22) + " mousedown 1";
        for (int step = 1; step <= 8; ++step) chain += " sleep 0.03 mousemove " + at(738 - 92 * step, 22);
        chain += " sleep 0.05 mouseup 1";
        xdo(chain);
        testing::RetryPauses pauses(10000);
        while (toolbars_line() == before_drag && pauses.wait()) {
        }
    }
    EXPECT_TRUE(views_first()) << settings();

    // The band's right-click menu: its last item shows the palette. The keys go once the menu
    // shows (it holds the keyboard from then on; keys sent before would reach the main window),
    // and the click is made again only when no menu came.
    for (int attempt = 0; attempt < 3 && capture_field("palette") != "1"; ++attempt) {
        xdo("mousemove --sync " + at(1300, 22) + " click 3");
        if (!menu_at(at(1300, 22), true)) continue;
        xdo("key --clearmodifiers Up Return");
        EXPECT_TRUE(menu_at(at(1300, 22), false)) << "the band's menu stayed open";
        field_once("palette", "1");
    }
    EXPECT_EQ(capture_field("palette"), "1");
    EXPECT_EQ(status_once([](const std::string& s) { return s == "Zirev Erod Oro shown"; }), "Zirev Erod Oro shown");
}

}  // namespace
}  // namespace zelkor
