// The orientation widgets, the section cut and the annotations in the real program on its
// own Xvfb, driven with xdotool over a magenta square and a box seen from above: the red and
// green triad axes and the view cube's TOP face show (alike on the direct present and on the
// read-back path of --compat-display), hovering the cube lights its face, the section cut
// switched on with Ctrl+Shift+X shows the dark cut face from the removed side, and the
// dimension's value box and the text note's leader show, and the Panel menu's rotate prompt
// shows its Vietnamese guide; the plan view shows the storey's wall cut; View > Model
// Counters shows the counter row. Every wait is a bounded retry on a
// condition, and a key whose effect has not shown is sent again.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/chrome/menu_bar.h"
#include "hud_walk_fixture.h"
#include "menu_keys.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using testing::PixelBox;
using testing::Rgb;
using testing::count_near;

const Rgb kTriadRed{220, 48, 48}, kTriadGreen{48, 200, 64}, kCubeOutline{186, 193, 203}, kCutFill{72, 74, 80};

class HudStagesWalk : public testing::HudWalkProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        output_ = testing::walk_output_folder("hud_stages_walk_output");
        save_square_model("annotated.zelk", [](Document& doc, Mesh& mesh) {
            // A dimension along the square's lower side, its value 1 m below it, and a note.
            Dimension dim;
            dim.a = {-4, -4, 0};
            dim.b = {4, -4, 0};
            dim.offset = -1.0f;
            dim.remeasure();
            mesh.dimensions().push(dim);
            TextNote note;
            note.anchor = {-3, 3, 0};
            note.position = {-7, 6, 0};
            note.text = "Porch";
            mesh.notes().push_back(note);
            // A level plane through the crate, not yet cutting; its normal points up at the eye.
            doc.sections.push_back(SectionPlane{"Level", {8, 0, 1}, {0, 0, 1}, false});
        });
    }
    static int in_rect(const Image& s, const PixelBox& r, Rgb colour, int tolerance) {
        return count_near(s, (r.left + r.right) / 2, (r.top + r.bottom) / 2, r.width() / 2, colour, tolerance);
    }
    bool widgets_shown(const Image& s, const PixelBox& sq) const {
        return count_all(s, kTriadRed, 24) >= 20 && count_all(s, kTriadGreen, 24) >= 20 &&
               in_rect(s, cube_rect(sq), kCubeOutline, 6) >= 60;
    }
};

TEST_F(HudStagesWalk, TheTriadAndTheViewCubeShowAlikeOnBothPresentPaths) {
    int cube_pixels[2] = {0, 0};
    int path = 0;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--compat-display"}}) {
        const PixelBox sq = open_square(args);
        if (HasFatalFailure() || sq.height() < 100) return;
        const Image shot = shot_until("widgets-" + std::to_string(path),
                                      [&](const Image& s) { return widgets_shown(s, sq); });
        EXPECT_GE(count_all(shot, kTriadRed, 24), 20) << "the red axis";
        EXPECT_GE(count_all(shot, kTriadGreen, 24), 20) << "the green axis";
        // Looking straight down: the TOP face alone, its outline and its name in the corner.
        const PixelBox cube = cube_rect(sq);
        cube_pixels[path] = in_rect(shot, cube, kCubeOutline, 6);
        EXPECT_GE(cube_pixels[path], 60) << "the cube's outline";
        EXPECT_GE(in_rect(shot, cube, {90, 98, 110}, 30), 10) << "TOP";
        stop_program();
        ++path;
    }
    EXPECT_NEAR(cube_pixels[0], cube_pixels[1], std::max(cube_pixels[0], cube_pixels[1]) / 10 + 4);
}

TEST_F(HudStagesWalk, HoverLightsTheCubeFaceAndTheSectionCutShowsItsDarkFace) {
    const PixelBox sq = open_square({});
    if (HasFatalFailure() || sq.height() < 100) return;
    const Image plain = shot_until("plain", [&](const Image& s) { return widgets_shown(s, sq); });
    const PixelBox cube = cube_rect(sq);
    const int cx = (cube.left + cube.right) / 2, cy = (cube.top + cube.bottom) / 2;
    // The hovered centre: the pale orange face and its darker outline.
    const Rgb lit{250, 240, 233};
    const auto lit_count = [&](const Image& s) { return in_rect(s, cube, lit, 8); };
    const int before = lit_count(plain);
    hover(cx, cy);
    const Image hovered = shot_until("cube-hover", [&](const Image& s) { return lit_count(s) > before + 300; });
    EXPECT_GT(lit_count(hovered), before + 300) << "the hovered face is lit";
    // The dimension's value box (near white) under the square and the note's grey leader.
    const int metre = sq.width() / 8;
    const int ox = sq.left + sq.width() / 2, oy = sq.top + sq.height() / 2;
    EXPECT_GT(count_near(hovered, ox, oy + 5 * metre, metre, {252, 252, 250}, 6), 40) << "the value box";
    EXPECT_GT(count_near(hovered, ox - 5 * metre, oy - 9 * metre / 2, metre, {70, 70, 70}, 20), 8)
        << "the note's leader";
    // Section Cut on: seen from above, the side the normal points to, the crate's cut face is
    // dark. Sent again while the cut has not shown (the key toggles, so only after a status).
    hover(ox, oy);
    const auto dark = [&](const Image& s) {
        return count_near(s, ox + 8 * metre, oy, metre * 9 / 10, kCutFill, 4);
    };
    Image cut;
    for (int attempt = 0; attempt < 3; ++attempt) {
        key("ctrl+shift+x");
        const std::string status = status_once([](const std::string& t) { return t.rfind("Section", 0) == 0; });
        if (status.rfind("Section ON", 0) != 0 && status.rfind("Section OFF", 0) == 0) continue;
        cut = shot_until("section-cut", [&](const Image& s) { return dark(s) > metre * metre; });
        if (dark(cut) > metre * metre) break;
    }
    EXPECT_GT(dark(cut), metre * metre) << "the dark cut face";
}

TEST_F(HudStagesWalk, ThePanelMenusRotatePromptShowsItsVietnameseGuide) {
    const PixelBox sq = open_square({});
    if (HasFatalFailure() || sq.height() < 100) return;
    constexpr int kRotateWithGuide = 3306;
    choose_menu_item(kRotateWithGuide);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(windows_shown(1, true));
    // The guide's purple title and red lines at the top left of the view (the window's).
    const Rgb title{128, 0, 128}, red{230, 0, 0};
    const auto guide = [&](const Image& s) {
        return count_near(s, 150, 120, 150, title, 40) >= 20 && count_near(s, 150, 120, 150, red, 40) >= 40;
    };
    const Image shot = shot_until("rotate-guide", guide);
    EXPECT_GE(count_near(shot, 150, 120, 150, title, 40), 20) << "the title";
    EXPECT_GE(count_near(shot, 150, 120, 150, red, 40), 40) << "the angle and axis lines";
    key("Escape");
}

TEST_F(HudStagesWalk, ThePlanViewShowsTheStoreysWallCut) {
    // A block of the model itself (the plan cuts the model's own faces) left of the square.
    save_square_model("plan.zelk", [](Document&, Mesh& mesh) { test::add_box(mesh, {-8, -3, 0}, {-6, 3, 2.5f}); });
    if (HasFatalFailure()) return;
    const PixelBox sq = open_square({});
    if (HasFatalFailure() || sq.height() < 100) return;
    constexpr int kPlanView = 1036;
    choose_menu_item(kPlanView);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(windows_shown(1, true));
    // The block cut 1.2 m above the floor: the filled cut (196, 196, 190), not the grey ground
    // (191, 191, 198).
    const Rgb poche{196, 196, 190};
    const Image plan = shot_until("plan-view", [&](const Image& s) { return count_all(s, poche, 3) >= 100; });
    EXPECT_GE(count_all(plan, poche, 3), 100) << "the storey's wall cut";
}

TEST_F(HudStagesWalk, ViewModelCountersShowsTheCounterRow) {
    const PixelBox sq = open_square({});
    if (HasFatalFailure() || sq.height() < 100) return;
    // The item's letter is taken by another item of the View menu: the arrows reach it.
    constexpr int kModelCounters = 1022;
    const std::vector<gui::MenuItem> bar = build_menu_bar(MenuBarInputs{});
    std::vector<std::string> keys;
    ASSERT_TRUE(testing::keys_to(bar, kModelCounters, keys));
    ASSERT_FALSE(keys.front().empty());
    const gui::MenuItem* view = testing::item_named(bar, "View");
    ASSERT_NE(view, nullptr);
    const int downs = testing::downs_to(view->children, kModelCounters);
    ASSERT_GT(downs, 0);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        xdo("key --clearmodifiers alt+" + keys.front());
        opened = windows_shown(2);
    }
    ASSERT_TRUE(opened);
    std::string arrows;
    for (int i = 1; i < downs; ++i) arrows += " Down";
    xdo("key --delay 80" + arrows + " Return");
    ASSERT_TRUE(windows_shown(1, true));
    EXPECT_EQ(status_once([](const std::string& t) { return t == "Model counters shown"; }), "Model counters shown");
    // The layer line's pale blue and the grey of the counts, low in the view.
    const Rgb layer{180, 220, 255};
    const Image row = shot_until("counters", [&](const Image& s) { return count_all(s, layer, 30) >= 30; });
    EXPECT_GE(count_all(row, layer, 30), 30) << "the layer line";
}

}  // namespace
}  // namespace zelkor
