// The Dimension tool in the real window: after its first point a line runs from that point to
// the cursor, as it moves, before the second click. Seen on a magenta square from above, where
// the dark line crosses the face. Runs on a private Xvfb with synthetic input (xdotool); every
// wait is a bounded retry on a condition.
#include <cmath>
#include <string>

#include "display_program_fixture.h"
#include "walk_models.h"

namespace zelkor {
namespace {

using testing::Rgb;

class DimensionPreviewWalk : public testing::DrivenDisplayProgram {
  protected:
    // Whether a dark pixel lies within 2 pixels of (X, Y).
    static bool dark_near(const Image& shot, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
                const Rgb p = testing::pixel(shot, px, py);
                if (std::max({p.r, p.g, p.b}) < 110) return true;
            }
        return false;
    }
    // How many of the points at 30, 50 and 70 % of the way from (X0, Y0) to (X1, Y1) are dark.
    static int dark_along(const Image& shot, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (const double t : {0.3, 0.5, 0.7})
            n += dark_near(shot, static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
                           static_cast<int>(std::lround(y0 + (y1 - y0) * t)));
        return n;
    }
};

TEST_F(DimensionPreviewWalk, ALineRunsFromTheFirstPointToTheCursor) {
    model_ = "square.zelk";
    ASSERT_TRUE(testing::save_magenta_square_model(file(), 1, 1, 5, 5, 6, 3, 3));
    open_model();
    if (HasFatalFailure()) return;
    const testing::PixelBox square = settled_magenta("square.png");
    ASSERT_GT(square.width(), 200);
    // From a point inside the face, and from a corner of the square (an Endpoint), to a point
    // inside the face away from its sides, its middle and its diagonals' ends.
    const int x1 = square.left + square.width() * 7 / 10,
              y1 = square.top + square.height() * 4 / 10;
    struct Start {
        const char* what;
        int x, y;
    };
    const Start starts_at[] = {
        {"inside the face", square.left + square.width() * 3 / 10,
         square.top + square.height() * 7 / 10},
        {"at a corner", square.left, square.bottom},
    };
    Image shot = shoot(root_ / "before.png");
    for (const Start& from : starts_at)
        ASSERT_EQ(dark_along(shot, from.x, from.y, x1, y1), 0) << from.what;

    choose_menu_item(1208);
    if (HasFatalFailure()) return;
    const std::string idle = status_once(starts("Click an edge, a point, or an arc or circle"));
    ASSERT_EQ(idle.rfind("Click an edge, a point, or an arc or circle", 0), 0u) << idle;
    for (const Start& from : starts_at) {
        SCOPED_TRACE(from.what);
        for (int attempt = 0; attempt < 3; ++attempt) {
            xdo("mousemove --sync " + std::to_string(from.x + 3) + " " +
                std::to_string(from.y - 3));
            ::usleep(100 * 1000);
            xdo("mousemove --sync " + std::to_string(from.x) + " " + std::to_string(from.y));
            ::usleep(200 * 1000);
            xdo("click 1");
            if (status_once(starts("Click the point to measure to")).rfind("Click the point", 0) ==
                0)
                break;
        }
        // The cursor moved on: the line from the first point follows it.
        xdo("mousemove --sync " + std::to_string(x1 - 3) + " " + std::to_string(y1 + 3));
        ::usleep(100 * 1000);
        xdo("mousemove --sync " + std::to_string(x1) + " " + std::to_string(y1));
        testing::RetryPauses pauses(10000);
        do {
            paint(1);
            shot = shoot(root_ / "line.png");
        } while (dark_along(shot, from.x, from.y, x1, y1) < 3 && pauses.wait());
        EXPECT_EQ(dark_along(shot, from.x, from.y, x1, y1), 3);
        const std::string second = status_once(starts("Click the point to measure to"));
        EXPECT_EQ(second.rfind("Click the point to measure to", 0), 0u) << second;
        // Esc ends the gesture for the next start.
        xdo("key Escape");
        status_once(starts("Click an edge, a point, or an arc or circle"));
    }
}

}  // namespace
}  // namespace zelkor
