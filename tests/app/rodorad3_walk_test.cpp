// RodorAd³ in the real window, as a user reaches it: Tools ▸ RodorAd³ ▸ Clean with Last
// Settings on a model with a face drawn twice runs the clean-up and writes "Done!"; Clean… opens
// the "RodorAd³" dialog; a negative smooth angle typed into its field keeps the saved angle, and
// RodorAd writes every option back to rodorad3.txt (12.5 typed there is stored) and runs the
// clean-up (its statistics box, then "Done!"); Esc in the dialog writes nothing and runs
// nothing. Runs on
// a private Xvfb with synthetic input (xdotool); every wait is a bounded retry.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "app/chrome/menu_bar.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "generators/repair_fixtures.h"
#include "menu_keys.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using gui::MenuItem;

using testing::access_key;
using testing::item_named;

struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
};

class Rodorad3Walk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "box.zelk";
        Document doc;
        SceneNode* g = doc.create_group(doc.root(), "Box");
        test::add_box(g->mesh, {-1, -1, 0}, {1, 1, 1});
        g->mesh.link_shared_edges();
        testing::look_from_above(doc, 8);
        MaterialLibrary materials;
        materials.add(Material{});
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
        // The saved options: only the angle, 30 degrees.
        fs::create_directories(config_dir());
        ::chmod((root_ / "config").c_str(), 0700);
        ::chmod(config_dir().c_str(), 0700);
        std::ofstream(options_file(), std::ios::binary) << "smooth_angle=30\n";
        open_model();
    }
    fs::path config_dir() const { return root_ / "config" / "zelkor"; }
    fs::path options_file() const { return config_dir() / "rodorad3.txt"; }

    // Tools ▸ RodorAd³ ▸ Clean…: Tools by its letter; RodorAd³ is the menu's last item (Up
    // from the first wraps to it), its submenu opens with Right on Clean…, its first item.
    void open_clean_dialog() {
        const std::vector<MenuItem> bar = build_menu_bar(MenuBarInputs{});
        const MenuItem* tools = item_named(bar, "Tools");
        ASSERT_NE(tools, nullptr);
        ASSERT_FALSE(tools->children.empty());
        const MenuItem& last = tools->children.back();
        ASSERT_EQ(parse_menu_label(last.label).display, "RodorAd³");
        ASSERT_EQ(parse_menu_label(last.children.front().label).display, "Clean…");
        const std::string key = access_key(tools->label);
        ASSERT_FALSE(key.empty());
        xdo("windowfocus --sync " + window_);
        xdo("key --clearmodifiers alt+" + key);
        ASSERT_TRUE(windows_shown(2));
        // The menu takes keys once it has grabbed them, a moment after it shows.
        ::usleep(300 * 1000);
        xdo("key --clearmodifiers Up");
        ::usleep(200 * 1000);
        xdo("key --clearmodifiers Right");
        ASSERT_TRUE(windows_shown(3));
        ::usleep(300 * 1000);
        xdo("key --clearmodifiers Return");
        ASSERT_TRUE(window_titled_shown("RodorAd³"));
    }
    Geometry dialog_geometry() {
        const std::string id = first_line(testing::run_output(
            "DISPLAY=" + display_ +
            " xdotool search --onlyvisible --name '^RodorAd\u00b3$' 2>/dev/null"));
        std::istringstream lines(testing::run_output(
            "DISPLAY=" + display_ + " xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        Geometry g;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("X=", 0) == 0) g.x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) g.y = std::stoi(line.substr(2));
            if (line.rfind("WIDTH=", 0) == 0) g.width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) g.height = std::stoi(line.substr(7));
        }
        return g;
    }
    // Clicks into the control laid out at dialog units (X, Y), CX x CY: the dialog is
    // 250 x 341 units, laid out to scale.
    void click_control(int x, int y, int cx, int cy) {
        const Geometry g = dialog_geometry();
        ASSERT_GT(g.width, 0);
        const int px = g.x + g.width * (2 * x + cx) / (2 * 250);
        const int py = g.y + g.height * (2 * y + cy) / (2 * 341);
        xdo("mousemove --sync " + std::to_string(px) + " " + std::to_string(py));
        xdo("click 1");
    }
    // Replaces the smooth angle field's text (x 140, y 300, 50 x 12 units) by TEXT.
    void type_angle(const std::string& text) {
        click_control(140, 300, 50, 12);
        xdo("key --clearmodifiers ctrl+a");
        xdo("type --delay 50 -- '" + text + "'");
    }
    static std::string first_line(const std::string& text) {
        return text.substr(0, text.find('\n'));
    }
    // The run after RodorAd: its statistics box (the option is on by default) is closed, and
    // the status line reads "Done!" (with what is left to repair, when anything is).
    void expect_run_finished() {
        ASSERT_TRUE(window_titled_shown("Zelkor"));
        xdo("key --clearmodifiers Return");
        ASSERT_TRUE(windows_shown(1, true));
        const std::string status =
            status_once([](const std::string& s) { return s.rfind("Done!", 0) == 0; });
        EXPECT_EQ(status.rfind("Done!", 0), 0u) << status;
    }
    // Waits until the dialog has gone.
    bool dialog_gone() {
        for (int i = 0; i < 100; ++i) {
            const std::string out = testing::run_output(
                "DISPLAY=" + display_ +
                " xdotool search --onlyvisible --name '^RodorAd\u00b3$' 2>/dev/null");
            if (out.empty()) return true;
            ::usleep(100 * 1000);
        }
        return false;
    }
};

TEST_F(Rodorad3Walk, ANegativeAngleKeepsTheSavedOneAndRodorAdSavesEveryOption) {
    if (HasFatalFailure()) return;
    open_clean_dialog();
    if (HasFatalFailure()) return;
    type_angle("-5");
    xdo("key --clearmodifiers Return");
    ASSERT_TRUE(dialog_gone());
    expect_run_finished();
    if (HasFatalFailure()) return;
    std::string text;
    for (int i = 0; i < 100 && (text = testing::read_file_text(options_file())).size() < 40; ++i)
        ::usleep(100 * 1000);
    // Sixteen lines now, the angle still 30.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16) << text;
    EXPECT_NE(text.find("\nsmooth_angle=30\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("validate=1\n", 0), 0u) << text;
    // The same field with 12.5 stores it: the keys above did reach the angle.
    open_clean_dialog();
    if (HasFatalFailure()) return;
    type_angle("12.5");
    xdo("key --clearmodifiers Return");
    ASSERT_TRUE(dialog_gone());
    expect_run_finished();
    for (int i = 0;
         i < 100 && (text = testing::read_file_text(options_file())).find("smooth_angle=12.5\n") ==
                        std::string::npos;
         ++i)
        ::usleep(100 * 1000);
    EXPECT_NE(text.find("\nsmooth_angle=12.5\n"), std::string::npos) << text;
}

TEST_F(Rodorad3Walk, EscSavesNothing) {
    if (HasFatalFailure()) return;
    const std::string before = testing::read_file_text(options_file());
    const auto stamp = fs::last_write_time(options_file());
    open_clean_dialog();
    if (HasFatalFailure()) return;
    type_angle("12");
    xdo("key --clearmodifiers Escape");
    ASSERT_TRUE(dialog_gone());
    // No run (no statistics box), and the file is as it was.
    EXPECT_TRUE(windows_shown(1, true));
    EXPECT_NE(paint(1).rfind("Done!", 0), 0u);
    EXPECT_EQ(testing::read_file_text(options_file()), before);
    EXPECT_EQ(fs::last_write_time(options_file()), stamp);
}

// A box in the model's own mesh whose top face is drawn twice, run through Clean with Last
// Settings (the submenu's second item) with the saved options, then saved and counted by the
// console.
class Rodorad3LastSettingsWalk : public Rodorad3Walk {
  protected:
    void SetUp() override {
        testing::DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "twice.zelk";
        Document doc;
        Mesh& mesh = doc.model_mesh();
        test::add_box(mesh, {-1, -1, 0}, {1, 1, 1});
        mesh.link_shared_edges();
        // The top's ring once more from another corner: the same face drawn twice.
        for (const std::uint32_t f : mesh.alive_faces()) {
            if (mesh.face_center(f).z != 1.0f) continue;
            std::vector<std::uint32_t> ring = mesh.face_vertices(f);
            std::rotate(ring.begin(), ring.begin() + 2, ring.end());
            test::raw_face(mesh, ring);
            break;
        }
        testing::look_from_above(doc, 8);
        MaterialLibrary materials;
        materials.add(Material{});
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
        ASSERT_EQ(faces(), 7);
        open_model();
    }
    // The saved model's face count, as `zelkor_cli stats` reports it (-1 when unread).
    long faces() {
        const test::Run r = test::run_cli_in(root_, {"stats", "--in", (root_ / model_).string()});
        const auto at = r.out.find("faces=");
        return r.code != 0 || at == std::string::npos
                   ? -1
                   : std::strtol(r.out.c_str() + at + 6, nullptr, 10);
    }
};

TEST_F(Rodorad3LastSettingsWalk, CleanWithLastSettingsRunsTheWholeCleanUpAndSaysDone) {
    if (HasFatalFailure()) return;
    const std::vector<MenuItem> bar = build_menu_bar(MenuBarInputs{});
    const MenuItem* tools = item_named(bar, "Tools");
    ASSERT_NE(tools, nullptr);
    const MenuItem& rodorad = tools->children.back();
    ASSERT_GE(rodorad.children.size(), 2u);
    ASSERT_EQ(parse_menu_label(rodorad.children[1].label).display, "Clean with Last Settings");
    xdo("windowfocus --sync " + window_);
    xdo("key --clearmodifiers alt+" + access_key(tools->label));
    ASSERT_TRUE(windows_shown(2));
    ::usleep(300 * 1000);
    xdo("key --clearmodifiers Up");
    ::usleep(200 * 1000);
    xdo("key --clearmodifiers Right");
    ASSERT_TRUE(windows_shown(3));
    ::usleep(300 * 1000);
    xdo("key --clearmodifiers Down");
    ::usleep(200 * 1000);
    xdo("key --clearmodifiers Return");
    expect_run_finished();
    if (HasFatalFailure()) return;
    // The run is one history entry: saved, the model reads back whole.
    xdo("key --clearmodifiers ctrl+s");
    long n = -1;
    for (int i = 0; i < 100 && (n = faces()) < 6; ++i) ::usleep(100 * 1000);
    EXPECT_GE(n, 6);
}

}  // namespace
}  // namespace zelkor
