// The real program on its own Xvfb, opened on a model: the view drawn in the window by
// direct present (the guard's checked frames in the GL report), the same picture through
// the read-back path with --compat-display, the hand-over to read-back when every guarded
// frame fails, and the CPU-drawn view with GL switched off. Screenshots of the screen are
// taken with ImageMagick's import and kept beside the test program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "core/image/image.h"
#include "core/persist/native_file.h"
#include "exchange/image_files.h"
#include "generators/demo_buildings.h"
#include "platform/gui/channel.h"
#include "support/box_mesh.h"
#include "program_fixture.h"
#include "shell_fixture.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace zelkor;

namespace {

using zelkor::testing::run_output;

bool have_tool(const char* name) { return !run_output(std::string("command -v ") + name).empty(); }

// Where the screenshots are kept.
fs::path output_folder() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec).parent_path() / "viewport_output";
    fs::create_directories(p, ec);
    return p;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};
Rgb pixel(const Image& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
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

class ViewportProgram : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "GTK under ThreadSanitizer";
#endif
        if (!have_tool("Xvfb") || !have_tool("import") || !have_tool("compare"))
            GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
        root_ = zelkor::testing::make_private_temp("zelkor-view");
        fs::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
        const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, nullptr, true);
        MaterialLibrary materials;
        ASSERT_TRUE(save_native_model((root_ / "house.zelk").string(), doc, materials, nullptr));
        start_server();
        ASSERT_FALSE(display_.empty());
    }
    void TearDown() override {
        stop_program();
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    // A private X server for this test: other test programs' windows never cover ours.
    void start_server() {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      "1600x1000x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = ::posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (rc == 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }

    void start(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
        std::vector<std::string> argv{(root_ / model_).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env{"DISPLAY=" + display_, "ZELKOR_CAPTURE=1"};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        pid_ = zelkor::testing::start_program(root_, argv, env);
        ASSERT_GT(pid_, 0);
        const fs::path sock = root_ / "run" / "zelkor" / ("window-" + std::to_string(pid_) + ".sock");
        for (int i = 0; i < 600 && !fs::exists(sock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        socket_ = sock;
    }
    // Paints the window N times (each capture request paints it) and returns the status
    // line of the last one.
    std::string paint(int n) {
        std::string status;
        for (int i = 0; i < n; ++i) {
            const std::string base = (root_ / ("cap" + std::to_string(i))).string();
            const auto reply = gui::channel_send(socket_, {kMsgCapture, 0, 0, base}, 20000);
            if (!reply || *reply != 1) return "capture failed";
            const std::string text = zelkor::testing::read_file_text(base + ".txt");
            const auto at = text.find("status\t");
            status = at == std::string::npos ? "" : text.substr(at + 7, text.find('\n', at) - at - 7);
        }
        return status;
    }
    // Paints until the status line reads WANT, for up to about twenty seconds: on a loaded
    // machine the view's GL set-up (on a worker) can finish after the first paints, whose
    // status is still the loading one. Returns the last status.
    std::string paint_until(const std::string& want) {
        std::string status;
        for (int attempt = 0; attempt < 40; ++attempt) {
            status = paint(1);
            if (status == want) break;
            ::usleep(500 * 1000);
        }
        return status;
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
    Image screenshot(const std::string& name) {
        const fs::path file = output_folder() / name;
        run_output("import -display " + display_ + " -window root " + file.string() + " 2>/dev/null");
        Image image;
        load_texture_image(file.string(), image);
        return image;
    }
    std::string report() const {
        return zelkor::testing::read_file_text(root_ / "state" / "zelkor" / "gl-report.txt");
    }
    void stop_program() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    fs::path root_, socket_;
    std::string model_ = "house.zelk";
    std::string display_;
    pid_t server_ = -1;
    pid_t pid_ = -1;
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
    // The model is read while the window paints: a few more paints while it is still opening.
    std::string status = paint(16);
    for (int i = 0; i < 40 && status.rfind("Opening house.zelk", 0) == 0; ++i) {
        ::usleep(250 * 1000);
        status = paint(1);
    }
    EXPECT_EQ(status.rfind("Loaded house.zelk", 0), 0u) << status;
    const std::string direct_report = report();
    EXPECT_NE(direct_report.find("present mode now: direct (blit resolve, checked)"), std::string::npos)
        << direct_report;
    const Image direct = screenshot_of_model("viewport_direct.png");
    expect_model_drawn(direct);
    stop_program();

    fs::remove_all(root_ / "state");
    start({"--compat-display"}, {});
    paint(3);
    const std::string compat_report = report();
    EXPECT_NE(compat_report.find("present mode now: offscreen (ZELKOR_NO_DIRECT_PRESENT=1)"), std::string::npos)
        << compat_report;
    const Image compat = screenshot_of_model("viewport_compat.png");
    expect_model_drawn(compat);
    const fs::path out = output_folder();
    // compare prints the number of differing pixels on its error stream.
    const std::string ae = run_output("compare -metric AE -fuzz 5% " + (out / "viewport_direct.png").string() + " " +
                                      (out / "viewport_compat.png").string() + " null: 2>&1");
    const double differing = std::atof(ae.c_str());
    EXPECT_LT(differing, 0.01 * 1600 * 1000) << ae;
}

TEST_F(ViewportProgram, FailedGuardsLeaveDirectPresentForTheReadBackPath) {
    start({}, {"ZELKOR_GL_GUARD_FAIL=all"});
    const std::string want = "Direct present unavailable (SwapBuffers failed) — using the readback path";
    paint(3);
    EXPECT_EQ(paint_until(want), want);
    EXPECT_NE(report().find("LEFT DIRECT PRESENT, now offscreen + readback: SwapBuffers failed"), std::string::npos)
        << report();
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

namespace {

// The box, in screen pixels, of the magenta pixels of a shot (red and blue well above green,
// which neither the sky, the grid nor the axes are); its height is 0 when there are none.
struct PixelBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int height() const { return bottom < top ? 0 : bottom - top + 1; }
};

PixelBox magenta_box(const Image& shot) {
    PixelBox b;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const Rgb p = pixel(shot, x, y);
            if (p.r < p.g + 60 || p.b < p.g + 60) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    return b;
}

}  // namespace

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
    const std::string window =
        run_output("DISPLAY=" + display_ + " xdotool search --onlyvisible --pid " + std::to_string(pid_) + " | head -1");
    ASSERT_FALSE(window.empty());
    auto xdo = [&](const std::string& args) { run_output("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null"); };
    xdo("windowfocus --sync " + window);
    EXPECT_EQ(magenta_box(screenshot("keys_before.png")).height(), 0);

    // Paints and shoots until the cube is framed, for up to about twenty seconds.
    auto framed = [&](const std::string& name) {
        PixelBox b;
        for (int attempt = 0; attempt < 40; ++attempt) {
            paint(1);
            b = magenta_box(screenshot(name));
            if (b.height() >= 300) break;
            ::usleep(500 * 1000);
        }
        return b;
    };
    auto expect_framed = [&](const PixelBox& b) {
        EXPECT_GE(b.height(), 300);
        EXPECT_GT(b.left, 0);
        EXPECT_GT(b.top, 0);
        EXPECT_LT(b.right, 1599);
        EXPECT_LT(b.bottom, 999);
    };
    xdo("key --clearmodifiers Home");
    const PixelBox home = framed("keys_home.png");
    expect_framed(home);

    // Wheeled far out, then Shift+Z frames it again.
    xdo("mousemove --window " + window + " " + std::to_string((home.left + home.right) / 2) + " 400");
    for (int i = 0; i < 4; ++i) xdo("click --repeat 5 5");
    PixelBox out;
    for (int attempt = 0; attempt < 40; ++attempt) {
        paint(1);
        out = magenta_box(screenshot("keys_out.png"));
        if (out.height() < home.height() / 2) break;
        ::usleep(500 * 1000);
    }
    EXPECT_LT(out.height(), home.height() / 2);
    xdo("key --clearmodifiers shift+z");
    expect_framed(framed("keys_shift_z.png"));

    // The status line after each key, read back through captures until it says what is wanted.
    auto status_after = [&](const std::string& key, const std::function<bool(const std::string&)>& wanted) {
        xdo("key --clearmodifiers " + key);
        std::string status;
        for (int attempt = 0; attempt < 40; ++attempt) {
            status = paint(1);
            if (wanted(status)) break;
            ::usleep(250 * 1000);
        }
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
