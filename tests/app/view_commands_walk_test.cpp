// The view commands in the real window, as a new user drives them with the keyboard and the
// mouse: Home on an empty model and on a box, Alt+Left back to the view before, F8 twice back
// to the same perspective picture, walking with Shift+W, S and Esc, F6 twice writing the
// path-traced picture, a click on the view cube's front face, and the plan view's storey
// sentence and its snap of a Line to a wall corner. Results come from the status line
// (capture requests), screenshots and the file written. Runs on a private Xvfb with
// synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "core/persist/native_file.h"
#include "exchange/image_files.h"
#include "platform/files.h"
#include "display_program_fixture.h"
#include "hud_walk_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using testing::PixelBox;

class ViewCommandsWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        materials_.add(Material{});
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials_.add(magenta);
        model_ = "view.zelk";
    }
    // Saves DOC (with a magenta box of side SIDE at the origin unless SIDE is 0) and opens it.
    void open_with_box(float side) {
        Document doc;
        Mesh root;
        if (side > 0.0f)
            for (std::uint32_t f : test::add_box(root, {0, 0, 0}, {side, side, side})) root.set_face_material(f, 1);
        // A view from far off, where the box looks small.
        doc.view_saved = true;
        doc.view.eye = {60, -80, 40};
        doc.view.target = {0, 0, 0};
        doc.view.fov = 35.0f;
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials_, &root));
        open_model();
    }
    void key(const std::string& keys) { xdo("key --clearmodifiers --delay 60 " + keys); }
    std::string status_is(const std::string& want) {
        return status_once([&](const std::string& s) { return s == want; });
    }
    std::string status_starts(const std::string& prefix) {
        return status_once([&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    }
    PixelBox box_now() { return settled_magenta("screen.png"); }

    MaterialLibrary materials_;
};

TEST_F(ViewCommandsWalk, HomeOnAnEmptyModelSaysSo) {
    open_with_box(0.0f);
    EXPECT_EQ(key_until("Home", [](const std::string& s) { return s == "Zoom Extents: the model is empty."; }), "Zoom Extents: the model is empty.");
}

TEST_F(ViewCommandsWalk, HomeFillsTheViewAndAltLeftGoesBack) {
    open_with_box(1.0f);
    const PixelBox small = box_now();
    ASSERT_GT(small.height(), 0);
    ASSERT_EQ(key_until("Home", [](const std::string& s) { return s == "Zoom Extents."; }), "Zoom Extents.");
    const PixelBox filled = box_now();
    EXPECT_GT(filled.height(), 4 * small.height());
    EXPECT_GT(filled.height(), 300);
    ASSERT_EQ(key_until("alt+Left", [](const std::string& s) { return s == "Previous view"; }), "Previous view");
    const PixelBox back = box_now();
    EXPECT_NEAR(back.height(), small.height(), 2);
    EXPECT_NEAR(back.left, small.left, 2);
}

TEST_F(ViewCommandsWalk, F8TwiceGivesTheSamePerspectivePicture) {
    open_with_box(1.0f);
    key_until("Home", [](const std::string& s) { return s == "Zoom Extents."; });
    const PixelBox before = box_now();
    key("F8");
    ASSERT_EQ(status_is("Ortho ON"), "Ortho ON");
    key("F8");
    ASSERT_EQ(status_is("Perspective ON"), "Perspective ON");
    const PixelBox after = box_now();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.width(), before.width());
    EXPECT_EQ(after.height(), before.height());
}

TEST_F(ViewCommandsWalk, ShiftWWalksAndEscEndsIt) {
    open_with_box(1.0f);
    key_until("Home", [](const std::string& s) { return s == "Zoom Extents."; });
    key("shift+w");
    const std::string walking = status_starts("Drag up or down to walk");
    EXPECT_EQ(walking, "Drag up or down to walk, left or right to turn. W A S D also move; Ctrl runs. Esc ends Walk.");
    const PixelBox near_box = box_now();
    key("s");
    EXPECT_EQ(key_until("s", [](const std::string& s) { return s == "W A S D move you; hold Ctrl to run. Esc ends Walk."; }),
              "W A S D move you; hold Ctrl to run. Esc ends Walk.");
    const PixelBox far_box = box_now();
    EXPECT_LT(far_box.height(), near_box.height());
    EXPECT_EQ(key_until("Escape", [](const std::string& s) { return s == "Walk ended."; }), "Walk ended.");
}

// Pixels of the capture inside BOX (grown by 8 pixels, kept on the picture) that differ from
// both their left and right neighbours, or from both above and below: a frame drawn at half
// size and scaled up holds none (each of its pixels covers two columns and two rows), a
// full-size frame has them along its one-pixel edge lines.
int lone_pixels(const Image& shot, const PixelBox& box) {
    using testing::pixel;
    const auto same = [](testing::Rgb a, testing::Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    const int x0 = std::max(1, box.left - 8), x1 = std::min(shot.width - 2, box.right + 8);
    const int y0 = std::max(1, box.top - 8), y1 = std::min(shot.height - 2, box.bottom + 8);
    int lone = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const testing::Rgb p = pixel(shot, x, y);
            const bool alone_across = !same(p, pixel(shot, x - 1, y)) && !same(p, pixel(shot, x + 1, y));
            const bool alone_down = !same(p, pixel(shot, x, y - 1)) && !same(p, pixel(shot, x, y + 1));
            lone += alone_across || alone_down;
        }
    return lone;
}

// Without OpenGL the ray-caster draws the view: while the middle button orbits it, every
// frame is drawn at half size and scaled up; the first paint after the release is full size.
TEST_F(ViewCommandsWalk, AnOrbitDragWithoutGlShowsHalfSizeFramesAndTheReleaseAFullOne) {
    Document doc;
    Mesh root;
    for (std::uint32_t f : test::add_box(root, {0, 0, 0}, {2, 2, 2})) root.set_face_material(f, 1);
    doc.view_saved = true;
    doc.view.eye = {6, -8, 5};
    doc.view.target = {1, 1, 1};
    doc.view.fov = 35.0f;
    ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials_, &root));
    open_model({}, {"ZELKOR_NO_GL=1"}, "GPU viewport unavailable");
    const auto capture = [&] {
        const std::string base = (root_ / "orbit").string();
        const auto reply = gui::channel_send(socket_, {kMsgCapture, 0, 0, base}, 20000);
        Image image;
        if (reply && *reply == 1) load_texture_image(base + ".png", image);
        return image;
    };
    const Image still = capture();
    const PixelBox model = testing::magenta_box(still);
    ASSERT_GT(model.height(), 40);
    EXPECT_GT(lone_pixels(still, model), 0) << "a full-size frame shows its edge lines one pixel wide";

    // The pointer onto the box on the screen, the middle button down and a move: an orbit.
    // The screen can show the window's first frames a little after the captures have them.
    PixelBox on_screen;
    for (int attempt = 0; attempt < 40 && on_screen.height() <= 40; ++attempt) {
        if (attempt > 0) ::usleep(250 * 1000);
        on_screen = testing::magenta_box(shoot(root_ / "screen.png"));
    }
    ASSERT_GT(on_screen.height(), 40);
    const int cx = (on_screen.left + on_screen.right) / 2, cy = (on_screen.top + on_screen.bottom) / 2;
    xdo("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy) + " mousedown 2");
    int lone = -1;
    for (int attempt = 0; attempt < 20 && lone != 0; ++attempt) {
        xdo("mousemove_relative --sync 6 0");
        ::usleep(100 * 1000);
        const Image moving = capture();
        const PixelBox box = testing::magenta_box(moving);
        lone = box.height() > 0 ? lone_pixels(moving, box) : -1;
    }
    EXPECT_EQ(lone, 0) << "frames during the drag are drawn at half size";
    xdo("mouseup 2");
    for (int attempt = 0; attempt < 20 && lone <= 0; ++attempt) {
        ::usleep(100 * 1000);
        const Image released = capture();
        const PixelBox box = testing::magenta_box(released);
        lone = box.height() > 0 ? lone_pixels(released, box) : -1;
    }
    EXPECT_GT(lone, 0) << "the first paint after the release is full size";
}

TEST_F(ViewCommandsWalk, F6TwiceWritesTheRenderedPicture) {
    // The program writes under its current folder: the test's own.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    open_with_box(1.0f);
    std::filesystem::current_path(saved);
    key("F6");
    EXPECT_EQ(status_starts("Path-trace ready · "), "Path-trace ready · 4 spp · [ ] adjust · Ctrl+Shift+P bump · F6 export · Esc exit");
    key("F6");
    const std::string done = status_once([](const std::string& s) { return s.find(" · F6 again") != std::string::npos; });
    ASSERT_EQ(done.rfind("Path-trace 4 spp → zelkor_out/pathtrace_", 0), 0u) << done;
    const std::string name = done.substr(done.find("zelkor_out/"), std::string("zelkor_out/pathtrace_20260101_000000.bmp").size());
    ASSERT_TRUE(std::filesystem::exists(root_ / name)) << name;
    EXPECT_EQ(testing::run_output("identify -format '%w %h' '" + (root_ / name).string() + "'"), "640 360");
    // F9 hands the picture to the desktop's viewer of BMP files: here a script, made the
    // default viewer in the program's own data and settings folders, that notes what it got.
    if (!std::filesystem::exists("/usr/share/mime/image/bmp.xml"))
        GTEST_SKIP() << "no MIME database tells the desktop what a .bmp file is";
    const std::filesystem::path viewer = root_ / "viewer.sh";
    platform::write_file_atomic(viewer.string(), "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + (root_ / "opened.txt").string() + "'\n");
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(root_ / "data" / "applications");
    platform::write_file_atomic((root_ / "data" / "applications" / "zelkor-test-viewer.desktop").string(),
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + viewer.string() +
                   " %f\nMimeType=image/bmp;\n");
    std::filesystem::create_directories(root_ / "config");
    platform::write_file_atomic((root_ / "config" / "mimeapps.list").string(), "[Default Applications]\nimage/bmp=zelkor-test-viewer.desktop\n");
    key("F9");
    EXPECT_EQ(status_starts("Opened "), "Opened " + name);
    std::string opened;
    for (int attempt = 0; attempt < 40 && opened.empty(); ++attempt) {
        ::usleep(250 * 1000);
        opened = testing::read_file_text((root_ / "opened.txt").string());
    }
    EXPECT_EQ(opened, (root_ / name).string() + "\n");
}

// Over the heads-up display walks' square seen from above, whose place on the screen gives the
// view cube's square.
class ViewCubeWalk : public testing::HudWalkProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        save_square_model("cube.zelk");
    }
    // The capture's field NAME as the last paint wrote it.
    std::string capture_field(const std::string& name) {
        paint(1);
        const std::string text = testing::read_file_text((root_ / "cap0.txt").string());
        const auto at = text.find(name + "\t");
        if (at == std::string::npos) return "";
        const auto from = at + name.size() + 1;
        return text.substr(from, text.find('\n', from) - from);
    }
    // Where the centre of the unit cube's face of outward direction D lands on the screen for
    // the orbit angles YAW and PITCH: the cube square's centre plus 0.3 of its side along the
    // view's right and up.
    static std::array<int, 2> face_centre(const PixelBox& cube, std::array<double, 3> d, double yaw,
                                          double pitch) {
        const double f[3] = {-std::cos(yaw) * std::cos(pitch), -std::sin(yaw) * std::cos(pitch),
                             -std::sin(pitch)};
        // right = normalize(f x Z), up = right x f
        const double rl = std::hypot(f[1], f[0]);
        const double r[3] = {f[1] / rl, -f[0] / rl, 0.0};
        const double up[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2],
                              r[0] * f[1] - r[1] * f[0]};
        const double k = 78 * 0.3;
        const double cx = 0.5 * (cube.left + cube.right), cy = 0.5 * (cube.top + cube.bottom);
        const double along_r = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
        const double along_up = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
        return {static_cast<int>(std::lround(cx + along_r * k)),
                static_cast<int>(std::lround(cy - along_up * k))};
    }
};

TEST_F(ViewCubeWalk, AClickOnTheFrontFaceGivesTheFrontView) {
    const PixelBox sq = open_square({});
    if (HasFatalFailure() || sq.height() < 100) return;
    const PixelBox cube = cube_rect(sq);
    // Seen from straight above only the TOP face shows, so the Iso view first (Camera >
    // Standard Views > Iso: yaw -0.7854, pitch 0.6155), where the front face is a lit side.
    constexpr int kIsoView = 1601;
    const std::array<int, 2> front = face_centre(cube, {0, -1, 0}, -0.7854, 0.6155);
    const std::string at = std::to_string(front[0]) + " " + std::to_string(front[1]);
    std::string status;
    // A click that did not arrive is sent again from the Iso view; one that did arrive has
    // turned the view, so the Iso view is chosen again before each try.
    for (int attempt = 0; attempt < 3 && status != "View: FRONT"; ++attempt) {
        choose_menu_item(kIsoView);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(windows_shown(1, true));
        if (status_once([](const std::string& s) { return s == "View: Iso"; }) != "View: Iso")
            continue;
        hover(front[0], front[1]);
        xdo("mousemove --sync " + at + " click 1");
        status = status_once([](const std::string& s) { return s == "View: FRONT"; });
    }
    EXPECT_EQ(status, "View: FRONT") << "clicked at " << at;
}

// The plan view over the square with a wall block beside it (2 m by 6 m, 2.5 m tall, its
// corners at x -8 and -6, y -3 and 3), its storey cut through the wall.
class PlanViewWalk : public ViewCubeWalk {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        save_square_model("plan.zelk", [](Document&, Mesh& mesh) {
            test::add_box(mesh, {-8, -3, 0}, {-6, 3, 2.5f});
        });
    }
    // The screen pixel of the floor point (X, Y), from the 8 m square's place SQ.
    static std::array<int, 2> floor_pixel(const PixelBox& sq, double x, double y) {
        const double metre = sq.width() / 8.0;
        return {static_cast<int>(std::lround(sq.left + (x + 4.0) * metre)),
                static_cast<int>(std::lround(sq.top + (4.0 - y) * metre))};
    }
    static bool ends_with(const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_F(PlanViewWalk, ThePlanViewWritesItsStoreyAndALineSnapsToAWallCorner) {
    const PixelBox sq = open_square({});
    if (HasFatalFailure() || sq.height() < 100) return;
    // View > 2D Plan View toggles: chosen again only while the plan's sentence has not shown.
    constexpr int kPlanView = 1036;
    const std::string sentence = "Plan view of the storey at ";
    std::string status;
    for (int attempt = 0; attempt < 3 && status.rfind(sentence, 0) != 0; ++attempt) {
        choose_menu_item(kPlanView);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(windows_shown(1, true));
        status = status_once([](const std::string& s) { return s.rfind("Plan view", 0) == 0; });
    }
    ASSERT_EQ(status.rfind(sentence, 0), 0u) << status;
    EXPECT_NE(status.find(", cut "), std::string::npos) << status;
    EXPECT_TRUE(ends_with(status, " above the floor.  [View > Plan Storey Up/Down]")) << status;
    // The view was already straight down and parallel: the square stays where it was.
    // The Line tool near (not on) the wall's corner (-6, 3): the prompt names the Endpoint the
    // plan snaps to. L is sent again while the snap has not shown.
    const std::array<int, 2> near_corner = floor_pixel(sq, -6.0 + 0.12, 3.0 - 0.08);
    const auto on_endpoint = [&](const std::string& s) {
        // The status line ends the prompt's last sentence with a full stop.
        return s.find(" Storey at ") != std::string::npos && ends_with(s, " Endpoint.");
    };
    for (int attempt = 0; attempt < 4 && !on_endpoint(status); ++attempt) {
        key("l");
        hover(near_corner[0], near_corner[1]);
        status = status_once(on_endpoint);
    }
    ASSERT_TRUE(on_endpoint(status)) << status;
    // The click starts the Line at the corner (sent again while the tool still asks for its
    // start point); to the wall's other corner (-6, -3), also reached near it, it then
    // measures 6 m exactly, where the raw points would give about 5.82 m.
    const std::string click = "mousemove --sync " + std::to_string(near_corner[0]) + " " +
                              std::to_string(near_corner[1]) + " click 1";
    const auto started = [](const std::string& s) {
        return s.rfind("Click the end point", 0) == 0;
    };
    for (int attempt = 0; attempt < 3 && !started(status); ++attempt) {
        xdo(click);
        status = status_once(started);
    }
    ASSERT_TRUE(started(status)) << status;
    const std::array<int, 2> near_other = floor_pixel(sq, -6.0 + 0.1, -3.0 + 0.1);
    std::string value;
    for (int attempt = 0; attempt < 20 && value != "6.00 m"; ++attempt) {
        hover(near_other[0], near_other[1]);
        value = capture_field("vcb_value");
    }
    EXPECT_EQ(value, "6.00 m");
    EXPECT_TRUE(on_endpoint(paint(1))) << "the end is on the other corner";
}

}  // namespace
}  // namespace zelkor
