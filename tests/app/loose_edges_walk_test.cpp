// Edges left without a face in the real window, as a user makes them: the Eraser on one edge of
// a square takes the face with it, and the other three edges stay on the screen (they are in
// the model, and a save keeps them); a click on one of them erases it like any edge. Runs on a
// private Xvfb with synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <functional>
#include <string>

#include "display_program_fixture.h"
#include "walk_models.h"

namespace zelkor {
namespace {

using testing::Rgb;

class LooseEdgesWalk : public testing::DrivenDisplayProgram {
  protected:
    // Whether a dark pixel (an edge's line) lies within 3 pixels of (X, Y) across the line:
    // along x for a vertical line, along y for a level one.
    static bool dark_near(const Image& shot, int x, int y, bool vertical) {
        for (int d = -3; d <= 3; ++d) {
            const int px = vertical ? x + d : x, py = vertical ? y : y + d;
            if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
            const Rgb p = testing::pixel(shot, px, py);
            if (std::max({p.r, p.g, p.b}) < 110) return true;
        }
        return false;
    }
    // Whether the line of the square's side shows at its quarter, half and three-quarter points:
    // SIDE 0 bottom, 1 right, 2 top, 3 left, on BOX (the square's box on the screen).
    static bool side_drawn(const Image& shot, const testing::PixelBox& box, int side) {
        int found = 0;
        for (int q = 1; q <= 3; ++q) {
            const int x = box.left + (box.right - box.left) * q / 4;
            const int y = box.top + (box.bottom - box.top) * q / 4;
            switch (side) {
                case 0:
                    found += dark_near(shot, x, box.bottom, false);
                    break;
                case 1:
                    found += dark_near(shot, box.right, y, true);
                    break;
                case 2:
                    found += dark_near(shot, x, box.top, false);
                    break;
                default:
                    found += dark_near(shot, box.left, y, true);
                    break;
            }
        }
        return found == 3;
    }
    // Shoots the screen until WANTED holds for the shot (about ten seconds); the last shot.
    Image shot_once(const std::function<bool(const Image&)>& wanted) {
        Image shot;
        testing::RetryPauses pauses(10000);
        do {
            paint(1);
            shot = shoot(root_ / "edges.png");
        } while (!wanted(shot) && pauses.wait());
        return shot;
    }
    // The saved model's alive edges and faces, after Ctrl+S, once the edges read WANT.
    std::pair<std::uint64_t, std::uint64_t> saved_counts(std::uint64_t want) {
        Mesh mesh;
        testing::saved_mesh_once([&] { xdo("key --clearmodifiers ctrl+s"); }, file(),
                                 [&](const Mesh& m) { return m.count_alive_edges() == want; },
                                 mesh);
        return {mesh.count_alive_edges(), mesh.count_alive_faces()};
    }
};

TEST_F(LooseEdgesWalk, TheEdgesLeftByErasingOneSideOfASquareAreDrawnAndCanBeErased) {
    model_ = "square.zelk";
    ASSERT_TRUE(testing::save_magenta_square_model(file(), 1, 1, 3, 3, 8, 2, 2));
    open_model();
    if (HasFatalFailure()) return;
    const testing::PixelBox square = settled_magenta("square.png");
    ASSERT_GT(square.width(), 100);
    const int mid_x = (square.left + square.right) / 2, mid_y = (square.top + square.bottom) / 2;
    const std::string away =
        std::to_string(square.right + 150) + " " + std::to_string(square.top - 120);

    // The Eraser on the bottom side: the face goes with it, the other three sides stay drawn.
    const std::string erase_prompt = "Click an edge or face to erase it";
    key_until("e", starts(erase_prompt));
    for (int attempt = 0; attempt < 3; ++attempt) {
        xdo("mousemove --sync " + std::to_string(mid_x) + " " + std::to_string(square.bottom));
        ::usleep(200 * 1000);
        xdo("click 1");
        if (status_once(starts("Click the next edge or face to erase"))
                .rfind("Click the next", 0) == 0)
            break;
    }
    xdo("mousemove --sync " + away);
    Image shot = shot_once([&](const Image& s) {
        return testing::magenta_box(s).width() == 0 && side_drawn(s, square, 1) &&
               side_drawn(s, square, 2) && side_drawn(s, square, 3);
    });
    EXPECT_EQ(testing::magenta_box(shot).width(), 0);
    EXPECT_FALSE(side_drawn(shot, square, 0));
    EXPECT_TRUE(side_drawn(shot, square, 1));
    EXPECT_TRUE(side_drawn(shot, square, 2));
    EXPECT_TRUE(side_drawn(shot, square, 3));
    EXPECT_EQ(saved_counts(3), (std::pair<std::uint64_t, std::uint64_t>{3, 0}));

    // A click on the left side erases that loose edge; the two others stay.
    for (int attempt = 0; attempt < 3; ++attempt) {
        xdo("mousemove --sync " + std::to_string(square.left) + " " + std::to_string(mid_y));
        ::usleep(200 * 1000);
        xdo("click 1");
        xdo("mousemove --sync " + away);
        shot = shot_once([&](const Image& s) { return !side_drawn(s, square, 3); });
        if (!side_drawn(shot, square, 3)) break;
    }
    EXPECT_FALSE(side_drawn(shot, square, 3));
    EXPECT_TRUE(side_drawn(shot, square, 1));
    EXPECT_TRUE(side_drawn(shot, square, 2));
    EXPECT_EQ(saved_counts(2), (std::pair<std::uint64_t, std::uint64_t>{2, 0}));
}

}  // namespace
}  // namespace zelkor
