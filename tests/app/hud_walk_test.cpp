// The heads-up display in the real program on its own Xvfb, driven with xdotool over a
// magenta square and a group seen from above: the Line tool marks the square's corner with
// the green Endpoint dot and draws along the red axis in red, two pixels wide; with
// everything selected the Scale tool shows the yellow box and green grips (the same on the
// direct present and on the read-back path of --compat-display, within a small tolerance), a
// Move its translucent ghost, the Tape its length box above the cursor, and Rotate the
// protractor. Every wait is a bounded retry on a condition.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hud_walk_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using testing::PixelBox;
using testing::Rgb;
using testing::count_near;

class HudWalk : public testing::HudWalkProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        output_ = testing::walk_output_folder("hud_walk_output");
        save_square_model("square.zelk");
    }
    // Everything selected, then the Scale tool: the shot with the yellow box and its grips.
    Image scale_all() {
        key_until("ctrl+a", [](const std::string& s) {
            return s.find(" selected") != std::string::npos;
        });
        key_until("s", starts_with("Scale \xe2\x80\x94 pick a grip on the box"));
        return shot_until("scale", [&](const Image& s) {
            return count_all(s, {232, 196, 0}) >= 200 && count_all(s, {0, 168, 0}) >= 8 * 9;
        });
    }
};

TEST_F(HudWalk, TheScaleBoxAndItsGripsAreOneOnBothPresentPaths) {
    std::vector<fs::path> shots;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--compat-display"}}) {
        SCOPED_TRACE(args.empty() ? "direct present" : "read-back present");
        const PixelBox sq = open_square(args);
        if (HasFatalFailure() || sq.height() < 100) return;
        const Image scale = scale_all();
        fs::copy_file(output_ / "scale.png",
                      output_ / ("scale-" + std::to_string(shots.size()) + ".png"),
                      fs::copy_options::overwrite_existing);
        EXPECT_GE(count_all(scale, {232, 196, 0}), 200) << "the yellow box";
        EXPECT_GE(count_all(scale, {0, 168, 0}), 8 * 9) << "the green grips";
        shots.push_back(root_ / ("scale-" + std::to_string(shots.size()) + ".png"));
        fs::copy_file(output_ / "scale.png", shots.back(),
                      fs::copy_options::overwrite_existing);
        stop_program();
    }
    ASSERT_EQ(shots.size(), 2u);
    // The two present paths show one picture: the shots agree but for a few pixels.
    const std::string diff = testing::run_output(
        "compare -metric AE -fuzz 8% " + shots[0].string() + " " + shots[1].string() + " " +
        (output_ / "scale-diff.png").string() + " 2>&1");
    EXPECT_LT(std::atof(diff.c_str()), 0.002 * 1600 * 1000) << diff;
}

TEST_F(HudWalk, TapeMoveAndRotateShowTheirPreviews) {
    const PixelBox sq = open_square({});
    if (HasFatalFailure() || sq.height() < 100) return;
    const int metre = sq.width() / 8;  // screen pixels per metre
    const int ox = sq.left + sq.width() / 2, oy = sq.top + sq.height() / 2;  // the model's origin
    // Seen from above, +X runs down the screen and +Y to the right.
    const auto at = [&](float x, float y) {
        return std::pair<int, int>{ox + int(y * metre), oy + int(x * metre)};
    };
    // Tape: a white box with the length above right of the cursor.
    key_until("t", starts_with("Click the point or edge to measure from"));
    const auto [tx, ty] = at(-4, -4);
    hover(tx, ty);
    xdo("click 1");
    const auto [ux, uy] = at(-1, -1);
    hover(ux, uy);
    const Image tape = shot_until("tape", [&](const Image& s) {
        return count_near(s, ux + 14 + 30, uy - 34 + 6, 30, {255, 255, 255}, 2) > 150;
    });
    EXPECT_GT(count_near(tape, ux + 14 + 30, uy - 34 + 6, 30, {255, 255, 255}, 2), 150)
        << "the length box";
    key("Escape");
    // Move of everything, the group with it: the translucent ghost 6 m to the left, where the
    // screen was empty.
    key_until("ctrl+a",
              [](const std::string& s) { return s.find(" selected") != std::string::npos; });
    const auto [gx, gy] = at(8, 0);
    hover(gx, gy);
    const Image before = shot_until("before-move", [](const Image&) { return true; });
    key_until("m", starts_with("Click the point to move from"));
    hover(gx, gy);
    xdo("click 1");
    const auto [mx, my] = at(8, -6);
    hover(mx, my);
    // The pale ghost shows by its dark outlines: the group's box 2 m wide around its new
    // centre, the square's left side 10 m left of the origin.
    const auto [ex, ey] = at(0, -10);
    const Image ghost = shot_until("ghost", [&](const Image& s) {
        return changed_near(s, before, mx, my, metre * 3 / 2) > 100 &&
               changed_near(s, before, ex, ey, 10) > 10;
    });
    EXPECT_GT(changed_near(ghost, before, mx, my, metre * 3 / 2), 100) << "the group's ghost";
    EXPECT_GT(changed_near(ghost, before, ex, ey, 10), 10) << "the square's ghost";
    // Translucent: the square's ghost is not its opaque magenta.
    const auto [qx, qy] = at(0, -6);
    const Rgb q = testing::pixel(ghost, qx, qy);
    EXPECT_FALSE(q.r > 200 && q.g < 60 && q.b > 200) << q.r << "," << q.g << "," << q.b;
    key("Escape");
    // Rotate: the blue protractor disc about the blue axis, at the clicked centre.
    key_until("q", starts_with("Click the center to turn about"));
    const auto [rx, ry] = at(-6, 0);
    hover(rx, ry);
    xdo("click 1");
    hover(rx + 5, ry);
    const auto blue_rim = [&](const Image& s) {
        int n = 0;
        for (int i = std::max(0, rx - 80); i < std::min(s.width, rx + 80); ++i) {
            const Rgb p = testing::pixel(s, i, ry);
            if (p.b > 150 && p.r < 120 && p.g < 120) ++n;
        }
        return n;
    };
    const Image disc = shot_until("rotate", [&](const Image& s) { return blue_rim(s) >= 2; });
    EXPECT_GE(blue_rim(disc), 2) << "the protractor's rim";
}

TEST_F(HudWalk, TheLineToolMarksTheEndpointAndDrawsAlongTheRedAxisInRed) {
    const PixelBox sq = open_square({});
    if (HasFatalFailure() || sq.height() < 100) return;
    key_until("l", starts_with("Click the start point"));
    const int cx = sq.left, cy = sq.bottom;  // the square's corner at (-4, -4)
    hover(cx, cy);
    const Image corner = shot_until("corner", [&](const Image& s) {
        return count_near(s, cx, cy, 8, {0, 168, 0}) >= 40;
    });
    EXPECT_GE(count_near(corner, cx, cy, 8, {0, 168, 0}), 40) << "the green Endpoint dot";
    xdo("click 1");
    paint(1);
    // Seen from above, +X runs right along the screen: straight right from the corner is the
    // red axis.
    hover(cx + 160, cy);
    // The band's width in pixels across a column (antialiased: the red share of each pixel
    // over the grey ground, whose green is 191), the smallest over 40 columns; red only.
    const auto red_width = [&](const Image& s) {
        float narrowest = 1e9f;
        for (int dx = 20; dx < 60; ++dx) {
            float w = 0;
            for (int dy = -5; dy <= 5; ++dy) {
                const Rgb p = testing::pixel(s, cx + dx, cy + dy);
                if (p.r > p.g + 40)
                    w += std::clamp((191.0f - static_cast<float>(p.g)) / 191.0f, 0.0f, 1.0f);
            }
            narrowest = std::min(narrowest, w);
        }
        return narrowest;
    };
    const Image axis = shot_until("axis", [&](const Image& s) { return red_width(s) >= 1.8f; });
    EXPECT_GE(red_width(axis), 1.8f)
        << "a red band two pixels wide, wider than the 1.5-pixel base pen";
}

}  // namespace
}  // namespace zelkor
