// The selection marquee and the Zoom Window box in the real program, on its own Xvfb with
// synthetic drags (xdotool): the boxes on the screen, in each way the view reaches it
// (direct present, the read-back path, the CPU-drawn view) and at UI scale 2, are the
// pixels the same HUD stage paints headless on the painting surface. Both pictures become
// masks of the box colour, compared with ImageMagick's compare; every wait is a bounded
// retry on a condition.
#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/hud/gdi_overlay.h"
#include "app/services/ui_scale.h"
#include "app/input/window_input.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "exchange/image_files.h"
#include "hud/hud_test_fonts.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using Corner = std::array<std::int32_t, 2>;

constexpr testing::Rgb kMarqueeBlue{50, 160, 255};
constexpr testing::Rgb kZoomOrange{210, 120, 30};
constexpr int kScreenW = 1600, kScreenH = 1000;

// Where the screenshots and masks are kept.
fs::path output_folder() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec).parent_path() / "drag_boxes_output";
    fs::create_directories(p, ec);
    return p;
}

// The pixels of exactly COLOUR: a flag per pixel, row by row.
std::vector<bool> colour_mask(const Image& shot, testing::Rgb colour) {
    std::vector<bool> mask(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const testing::Rgb p = testing::pixel(shot, x, y);
            mask[static_cast<std::size_t>(y) * shot.width + x] = p.r == colour.r && p.g == colour.g && p.b == colour.b;
        }
    return mask;
}
int count(const std::vector<bool>& mask) {
    int n = 0;
    for (bool b : mask) n += b;
    return n;
}
// A mask as a black picture with its pixels white, for compare.
void write_mask(const fs::path& file, const std::vector<bool>& mask, int width, int height) {
    Image image;
    ASSERT_TRUE(image.reset(width, height));
    for (std::size_t i = 0; i < mask.size(); ++i)
        for (int c = 0; c < 3; ++c) image.pixels[i * 4 + c] = mask[i] ? 255 : 0;
    for (std::size_t i = 0; i < mask.size(); ++i) image.pixels[i * 4 + 3] = 255;
    std::string why;
    ASSERT_TRUE(write_frame_image(file.string(), image, &why)) << file << ": " << why;
}
// The number of pixels in which two pictures differ, as compare counts them.
double compare_pictures(const fs::path& a, const fs::path& b, const fs::path& diff) {
    // compare prints the count on its error stream.
    const std::string ae =
        testing::run_output("compare -metric AE " + a.string() + " " + b.string() + " " + diff.string() + " 2>&1");
    return ae.empty() ? -1.0 : std::atof(ae.c_str());
}

// What the HUD stage paints headless on a surface of the screen's size for a drag from A to
// B (screen and viewport pixels differ by a translation, which moves every pixel alike):
// the marquee, or the Zoom Window box, at UI scale SCALE.
std::vector<bool> headless_box(bool zoom_window, Corner a, Corner b, float scale) {
    WindowInputState& in = input_state();
    const WindowInputState saved = in;
    const float saved_scale = g_ui_scale;
    g_ui_scale = scale;
    if (zoom_window) {
        in.zoom_window_drag = true;
        in.zoom_corner_a = a;
        in.zoom_corner_b = b;
    } else {
        in.marquee_active = true;
        in.lasso_mode = false;
        in.marquee_start = a;
        in.marquee_current = b;
    }
    gui::ImagePaintSurface surface(kScreenW, kScreenH);
    {
        GdiOverlay painter(surface, testing::test_measurer(), testing::dejavu());
        if (zoom_window)
            painter.draw_zoom_window();
        else
            painter.draw_select_marquee();
    }
    in = saved;
    g_ui_scale = saved_scale;
    Image image;
    image.width = kScreenW;
    image.height = kScreenH;
    image.pixels = surface.rgba();
    return colour_mask(image, zoom_window ? kZoomOrange : kMarqueeBlue);
}

struct Way {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    float scale;
    const char* ready;  // how the status line starts once the model has been read
};
void PrintTo(const Way& way, std::ostream* os) { *os << way.name; }

// The screen's box is the headless one, except that the canvas antialiases the outer corner
// pixels of a box drawn with a pen wider than one pixel (its caps' ends), which then do not
// have the exact colour. Returns how many such corners the screen leaves out, or -1 when
// the two differ anywhere else.
int corners_left_out(const std::vector<bool>& got, const std::vector<bool>& want, bool wide_pen) {
    if (got.size() != want.size()) return -1;
    int left = kScreenW, top = kScreenH, right = -1, bottom = -1;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i]) {
            const int x = static_cast<int>(i % kScreenW), y = static_cast<int>(i / kScreenW);
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    int corners = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] == want[i]) continue;
        const int x = static_cast<int>(i % kScreenW), y = static_cast<int>(i / kScreenW);
        const bool corner = (x == left || x == right) && (y == top || y == bottom);
        if (got[i] || !corner || !wide_pen) return -1;
        ++corners;
    }
    return corners;
}

class DragBoxes : public testing::DrivenDisplayProgram, public ::testing::WithParamInterface<Way> {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "empty.zelk";
        // An empty model seen from above: nothing on the screen has the boxes' colours.
        Document doc;
        testing::look_from_above(doc, 20);
        MaterialLibrary materials;
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
    }
    // Presses the left button at A and moves it to B in steps (the button stays down).
    void press_and_drag(Corner a, Corner b) {
        std::string chain = "mousemove " + std::to_string(a[0]) + " " + std::to_string(a[1]) + " mousedown 1";
        for (int step = 1; step <= 8; ++step) {
            const int x = a[0] + (b[0] - a[0]) * step / 8, y = a[1] + (b[1] - a[1]) * step / 8;
            chain += " sleep 0.02 mousemove " + std::to_string(x) + " " + std::to_string(y);
        }
        xdo(chain);
    }
    // Screenshots (one paint before each) until the pixels of COLOUR are those of WANT (up
    // to the antialiased corners of a wide pen's box), for up to about ten
    // seconds; then compare of the two masks, whose count of differing pixels is returned.
    double shot_compared(const std::string& name, const std::vector<bool>& want, testing::Rgb colour) {
        const fs::path out = output_folder();
        const std::string stem = std::string(GetParam().name) + "-" + name;
        std::vector<bool> got;
        int corners = -1;
        for (int attempt = 0; attempt < 40; ++attempt) {
            paint(1);
            const Image shot = shoot(out / (stem + ".png"));
            if (shot.width != kScreenW || shot.height != kScreenH) continue;
            got = colour_mask(shot, colour);
            if ((corners = corners_left_out(got, want, GetParam().scale >= 1.5f)) >= 0) break;
            ::usleep(250 * 1000);
        }
        if (got.empty()) return -1;
        write_mask(out / (stem + "-screen-mask.bmp"), got, kScreenW, kScreenH);
        write_mask(out / (stem + "-headless-mask.bmp"), want, kScreenW, kScreenH);
        EXPECT_GE(corners, 0) << stem << ": the screen's box is not the headless one (" << count(got) << " against "
                              << count(want) << " pixels)";
        const double differing = compare_pictures(out / (stem + "-screen-mask.bmp"),
                                                  out / (stem + "-headless-mask.bmp"), out / (stem + "-diff.png"));
        EXPECT_EQ(differing, corners) << stem;
        return differing;
    }
};

// A drag of 300 x 150 screen pixels inside the viewport, clear of the axes and below the
// toolbar band (three rows of 88 pixels at scale 2).
constexpr Corner kRight{450, 660}, kLeft{150, 810};

TEST_P(DragBoxes, MarqueeAndZoomWindowBoxesAreTheHeadlessStagesPixels) {
    const Way& way = GetParam();
    open_model(way.args, way.env, way.ready);
    if (HasFatalFailure()) return;
    xdo("key --clearmodifiers space");  // the Select tool

    // Right to left: a crossing selection, dashed where the pen is one pixel wide.
    const std::vector<bool> crossing = headless_box(false, kRight, kLeft, way.scale);
    const int outline = 2 * (301 + 151) - 4;  // the one-pixel outline of the 301 x 151 box
    if (way.scale == 1.0f) {
        EXPECT_GT(count(crossing), outline / 2);
        EXPECT_LT(count(crossing), outline * 9 / 10);
    }
    press_and_drag(kRight, kLeft);
    shot_compared("right-to-left", crossing, kMarqueeBlue);
    xdo("mouseup 1");
    xdo("key --clearmodifiers Escape");

    // Left to right: a window selection, always solid.
    const std::vector<bool> window = headless_box(false, kLeft, kRight, way.scale);
    if (way.scale == 1.0f)
        EXPECT_EQ(count(window), outline);
    else
        EXPECT_EQ(count(crossing), count(window));  // a wide pen draws the crossing box solid too
    press_and_drag(kLeft, kRight);
    shot_compared("left-to-right", window, kMarqueeBlue);
    xdo("mouseup 1");
    xdo("key --clearmodifiers Escape");

    // Zoom Window (Ctrl+Shift+W): the dotted orange box while it is dragged.
    const std::vector<bool> zoom = headless_box(true, kLeft, kRight, way.scale);
    EXPECT_GT(count(zoom), 0);
    xdo("key --clearmodifiers ctrl+shift+w");
    press_and_drag(kLeft, kRight);
    shot_compared("zoom-window", zoom, kZoomOrange);
    xdo("mouseup 1");
}

INSTANTIATE_TEST_SUITE_P(Ways, DragBoxes,
                         ::testing::Values(Way{"direct", {}, {}, 1.0f, "Loaded empty.zelk"},
                                           Way{"compat", {"--compat-display"}, {}, 1.0f, "Loaded empty.zelk"},
                                           Way{"nogl", {}, {"ZELKOR_NO_GL=1"}, 1.0f, "GPU viewport unavailable"},
                                           Way{"scale2", {}, {"ZELKOR_UI_SCALE=2"}, 2.0f, "Loaded empty.zelk"}),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelkor
