// The real program on its own Xvfb, opened on a model: the view drawn in the window by
// direct present (the guard's checked frames in the GL report), the same picture through
// the read-back path with --compat-display, the hand-over to read-back when every guarded
// frame fails, and the CPU-drawn view with GL switched off. Screenshots of the screen are
// taken with ImageMagick's import and kept beside the test program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "generators/demo_buildings.h"
#include "support/box_mesh.h"

namespace fs = std::filesystem;
using namespace zelkor;

namespace {

using zelkor::testing::have_tool;
using zelkor::testing::magenta_box;
using zelkor::testing::pixel;
using zelkor::testing::PixelBox;
using zelkor::testing::Rgb;
using zelkor::testing::run_output;

// Where the screenshots are kept.
fs::path output_folder() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec).parent_path() / "viewport_output";
    fs::create_directories(p, ec);
    return p;
}

// Colour changes along the middle row of the view, from x = 100 to 1200 in steps of 20.
int distinct_along_middle(const Image& shot) {
    int distinct = 0;
    Rgb last = pixel(shot, 100, 360);
    for (int x = 100; x < 1200; x += 20) {
        const Rgb p = pixel(shot, x, 360);
        if (p.r != last.r || p.g != last.g || p.b != last.b) ++distinct;
        last = p;
    }
    return distinct;
}

class ViewportProgram : public zelkor::testing::DisplayProgram {
  protected:
    void SetUp() override {
        DisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
        MaterialLibrary materials;
        ASSERT_TRUE(save_native_model((root_ / "house.zelk").string(), doc, materials, nullptr));
    }
    // The whole screen once the model shows on it: a slow machine may put the first painted
    // frames on the screen some time after the paints were asked for, so the capture is
    // repeated (one more paint each time) for up to about twenty seconds.
    Image screenshot_of_model(const std::string& name) {
        Image shot;
        for (int attempt = 0; attempt < 40; ++attempt) {
            shot = screenshot(name);
            if (!shot.empty() && distinct_along_middle(shot) > 3) break;
            paint(1);
            ::usleep(500 * 1000);
        }
        return shot;
    }
    // The whole screen as a PNG kept under NAME; its image.
    Image screenshot(const std::string& name) { return shoot(output_folder() / name); }
    std::string report() const {
        return zelkor::testing::read_file_text(root_ / "state" / "zelkor" / "gl-report.txt");
    }
    // The GL report once it holds LINE (the last one read), painting between reads for up to
    // about twenty seconds: the report is written when the view's GL set-up ends and again as
    // the checked frames pass, which on a loaded machine can come well after the first paints.
    std::string report_with(const std::string& line) {
        std::string text;
        for (int attempt = 0; attempt < 40; ++attempt) {
            text = report();
            if (text.find(line) != std::string::npos) break;
            paint(1);
            ::usleep(500 * 1000);
        }
        return text;
    }
};

// The model shows in the viewport: the middle of the view is neither the empty viewport's
// colour nor one flat colour across the view.
void expect_model_drawn(const Image& shot) {
    ASSERT_FALSE(shot.empty());
    const Rgb centre = pixel(shot, 640, 360);
    EXPECT_FALSE(centre.r == 0xE9 && centre.g == 0xED && centre.b == 0xF2);
    EXPECT_GT(distinct_along_middle(shot), 3);
}

}  // namespace

TEST_F(ViewportProgram, DirectPresentAndTheReadBackPathShowTheSameModel) {
    start({}, {});
    // The model is read while the window paints: more paints while it is still opening, or
    // while the window cannot yet be captured (its first frames may not be drawn).
    paint(16);
    const std::string status = paint_until_prefix("Loaded house.zelk");
    EXPECT_EQ(status.rfind("Loaded house.zelk", 0), 0u) << status;
    const std::string direct_line = "present mode now: direct (blit resolve, checked)";
    const std::string direct_report = report_with(direct_line);
    EXPECT_NE(direct_report.find(direct_line), std::string::npos) << direct_report;
    const Image direct = screenshot_of_model("viewport_direct.png");
    expect_model_drawn(direct);
    // The screen can still be catching up with the opened model's layout (its scene tabs and
    // status row drawn, the GL child moved below them): shot again until two shots agree.
    const fs::path out = output_folder();
    for (int attempt = 0; attempt < 20; ++attempt) {
        paint(1);
        ::usleep(500 * 1000);
        screenshot("viewport_direct_again.png");
        const std::string again = run_output("compare -metric AE -fuzz 5% " + (out / "viewport_direct.png").string() +
                                             " " + (out / "viewport_direct_again.png").string() + " null: 2>&1");
        fs::copy_file(out / "viewport_direct_again.png", out / "viewport_direct.png",
                      fs::copy_options::overwrite_existing);
        if (std::atof(again.c_str()) < 0.001 * 1600 * 1000) break;
    }
    stop_program();

    fs::remove_all(root_ / "state");
    start({"--compat-display"}, {});
    paint(3);
    const std::string compat_line = "present mode now: offscreen (ZELKOR_NO_DIRECT_PRESENT=1)";
    const std::string compat_report = report_with(compat_line);
    EXPECT_NE(compat_report.find(compat_line), std::string::npos) << compat_report;
    const Image compat = screenshot_of_model("viewport_compat.png");
    expect_model_drawn(compat);
    // compare prints the number of differing pixels on its error stream. On a loaded machine
    // the read-back path's frame can reach the screen a paint late (the shot then holds one
    // still on its way), so the read-back side is shot again, after another paint, while the
    // two differ; a path that draws another picture still differs at the end.
    std::string ae;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) {
            paint(1);
            ::usleep(500 * 1000);
            screenshot("viewport_compat.png");
        }
        ae = run_output("compare -metric AE -fuzz 5% " + (out / "viewport_direct.png").string() + " " +
                        (out / "viewport_compat.png").string() + " null: 2>&1");
        if (std::atof(ae.c_str()) < 0.01 * 1600 * 1000) break;
    }
    const double differing = std::atof(ae.c_str());
    EXPECT_LT(differing, 0.01 * 1600 * 1000) << ae << " (shots kept in " << out.string() << ")";
}

TEST_F(ViewportProgram, FailedGuardsLeaveDirectPresentForTheReadBackPath) {
    start({}, {"ZELKOR_GL_GUARD_FAIL=all"});
    const std::string want = "Direct present unavailable (SwapBuffers failed) — using the readback path";
    paint(3);
    EXPECT_EQ(paint_until(want), want);
    const std::string left = "LEFT DIRECT PRESENT, now offscreen + readback: SwapBuffers failed";
    const std::string failed_report = report_with(left);
    EXPECT_NE(failed_report.find(left), std::string::npos) << failed_report;
    expect_model_drawn(screenshot_of_model("viewport_guard_failed.png"));
}

TEST_F(ViewportProgram, WithoutGlTheCpuDrawsTheViewAndNoReportIsWritten) {
    start({}, {"ZELKOR_NO_GL=1"});
    const std::string want = "GPU viewport unavailable (disabled by ZELKOR_NO_GL) — staying on the CPU raster";
    paint(2);
    EXPECT_EQ(paint_until(want), want);
    expect_model_drawn(screenshot_of_model("viewport_cpu.png"));
    EXPECT_FALSE(fs::exists(root_ / "state" / "zelkor" / "gl-report.txt"));
}

// Typed into the real window with xdotool: Home and Shift+Z frame a model that the saved
// view does not show (its box fills the view's height, whole); "." says there is no scene;
// D and W pick the door and the window, and the status line speaks for each tool switched to.
TEST_F(ViewportProgram, TheShortcutKeysDoWhatTheShortcutListSays) {
    if (!have_tool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    // A 4 m magenta cube 100 m away from where the saved view looks.
    Mesh mesh;
    for (std::uint32_t f : test::add_box(mesh, {100, 100, 0}, {104, 104, 4})) mesh.set_face_material(f, 1);
    mesh.link_shared_edges();
    Document doc;
    doc.view_saved = true;
    doc.view.eye = {-20, -20, 10};
    doc.view.target = {-40, -40, 0};
    MaterialLibrary materials;
    materials.add(Material{});  // material 0 draws white whatever it holds
    Material magenta;
    magenta.name = "Magenta";
    magenta.albedo = {1.0f, 0.0f, 1.0f};
    materials.add(magenta);
    model_ = "cube.zelk";
    ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    start({}, {});
    std::string loaded;
    for (int attempt = 0; attempt < 40 && loaded.rfind("Loaded cube.zelk", 0) != 0; ++attempt) {
        loaded = paint(1);
        ::usleep(250 * 1000);
    }
    ASSERT_EQ(loaded.rfind("Loaded cube.zelk", 0), 0u) << loaded;
    std::string window;
    for (int i = 0; i < 100 && (window = main_window_id()).empty(); ++i) ::usleep(100 * 1000);
    ASSERT_FALSE(window.empty());
    xdo("windowfocus --sync " + window);
    EXPECT_EQ(magenta_box(screenshot("keys_before.png")).height(), 0);

    // KEY (a framing command), sent again while the cube is not framed on the shots; the
    // cube's box on the last one.
    auto framed = [&](const std::string& key, const std::string& name) {
        PixelBox b;
        key_until(key, [&] {
            paint(1);
            b = magenta_box(screenshot(name));
            return b.height() >= 300;
        });
        return b;
    };
    auto expect_framed = [&](const PixelBox& b) {
        EXPECT_GE(b.height(), 300);
        EXPECT_GT(b.left, 0);
        EXPECT_GT(b.top, 0);
        EXPECT_LT(b.right, 1599);
        EXPECT_LT(b.bottom, 999);
    };
    const PixelBox home = framed("Home", "keys_home.png");
    expect_framed(home);

    // Wheeled far out, then Shift+Z frames it again.
    xdo("mousemove --window " + window + " " + std::to_string((home.left + home.right) / 2) + " 400");
    for (int i = 0; i < 4; ++i) xdo("click --repeat 5 5");
    PixelBox out;
    for (int attempt = 0; attempt < 40; ++attempt) {
        paint(1);
        out = magenta_box(screenshot("keys_out.png"));
        if (out.height() < home.height() / 2) break;
        // Wheel steps lost to a busy window are made up: further out only helps here.
        if (attempt % 10 == 9) xdo("click --repeat 5 5");
        ::usleep(500 * 1000);
    }
    EXPECT_LT(out.height(), home.height() / 2);
    expect_framed(framed("shift+z", "keys_shift_z.png"));

    // The status line after each key (each one's effect the same when taken twice), read back
    // through captures until it says what is wanted; the last one read.
    auto status_after = [&](const std::string& key, const std::function<bool(const std::string&)>& wanted) {
        std::string status;
        key_until(key, [&] { return wanted(status = paint(1)); });
        return status;
    };
    auto has = [](const char* part) {
        return [part](const std::string& s) { return s.find(part) != std::string::npos; };
    };
    EXPECT_EQ(status_after("period", has("No scenes")), "No scenes");
    EXPECT_TRUE(has(" door")(status_after("d", has(" door"))));
    EXPECT_TRUE(has(" window")(status_after("w", has(" window"))));
    const std::string select = status_after("space", [](const std::string& s) { return s.find(" window") == std::string::npos; });
    EXPECT_EQ(select.find(" window"), std::string::npos) << select;
    EXPECT_FALSE(select.empty());
}
