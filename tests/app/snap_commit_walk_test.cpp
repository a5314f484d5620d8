// What the real window shows is what it commits, as a user drives it: a line drawn with the
// Line tool from the midpoint of one short top edge of a box to the other's (the cursor
// just past each edge, over the ground a metre below), at the root and inside an open group;
// a face moved by a typed length along the red axis the marker shows; a face pushed by a
// typed distance, with the measurement box and the status following the drag. The saved
// file is read back by the console. Runs on a private Xvfb with synthetic input (xdotool);
// every wait is a bounded retry on a condition.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// The root box spans x 0..4, the group's box (placed 6 m along x) x 6..10; both y 0..3 and
// 1 m tall with magenta tops, whose box on the screen maps the tops' plane.
constexpr double kLeft = 0, kRight = 10, kBottom = 0, kTop = 3;

// The OBJ line of the world point (X, Y, Z): the export turns Z up into Y up.
std::string obj_vertex(double x, double y, double z) {
    std::ostringstream out;
    out << "v " << x << " " << z << " " << (y == 0 ? 0.0 : -y);
    return out.str();
}

class SnapCommitWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "boxes.zelk";
        Mesh mesh;
        mesh.set_face_material(test::add_box(mesh, {0, 0, 0}, {4, 3, 1})[1], 1);
        mesh.link_shared_edges();
        Document doc;
        SceneNode* group = doc.create_group(doc.root(), "Box");
        group->transform = Mat4::translation({6, 0, 0});
        group->mesh.set_face_material(test::add_box(group->mesh, {0, 0, 0}, {4, 3, 1})[1], 1);
        group->mesh.link_shared_edges();
        // A parallel view from the front and above: the tops (z = 1) keep their proportions
        // on the screen, and the ground past an edge lies well behind it.
        doc.view_saved = true;
        doc.view.eye = {5, -15, 20};
        doc.view.target = {5, 1.5f, 1};
        doc.view.up = {0, 0, 1};
        doc.view.ortho = true;
        doc.view.ortho_height = 9;
        ASSERT_TRUE(save_native_model(file(), doc, testing::magenta_materials(), &mesh));
        open_model();
        if (HasFatalFailure()) return;
        for (int attempt = 0; attempt < 40 && tops_.width() < 300; ++attempt) {
            paint(1);
            tops_ = testing::magenta_box(shoot(root_ / "tops.png"));
            if (tops_.width() < 300) ::usleep(250 * 1000);
        }
        ASSERT_GE(tops_.width(), 300);
    }
    std::string file() const { return (root_ / model_).string(); }
    test::Run cli(const std::vector<std::string>& args) { return test::run_cli_in(root_, args); }

    // The screen pixel of the point (X, Y) at the tops' height, moved by (DX, DY) pixels.
    std::string at(double x, double y, int dx = 0, int dy = 0) const {
        const double sx = tops_.left + (x - kLeft) * (tops_.right - tops_.left) / (kRight - kLeft) + dx;
        const double sy = tops_.top + (kTop - y) * (tops_.bottom - tops_.top) / (kTop - kBottom) + dy;
        return std::to_string(std::lround(sx)) + " " + std::to_string(std::lround(sy));
    }
    // Puts the pointer there (with a step before, so the window sees a motion) and returns
    // the marker's name once it reads WANT (about five seconds); the last one read.
    std::string hover(double x, double y, int dx, int dy, const std::string& want) {
        xdo("mousemove --sync " + at(x, y, dx + 3, dy + 3));
        xdo("mousemove --sync " + at(x, y, dx, dy));
        std::string snap;
        for (int i = 0; i < 20; ++i) {
            snap = capture_field("snap");
            if (snap == want) break;
            ::usleep(250 * 1000);
        }
        return snap;
    }
    // Ctrl+S, then the console's OBJ of the saved model once it holds every line of WANT
    // (about ten seconds: the save runs in the background); the last text read.
    std::string save_and_read_obj(const std::vector<std::string>& want) {
        xdo("key --clearmodifiers ctrl+s");
        std::string obj;
        for (int i = 0; i < 100; ++i) {
            const std::string out = (root_ / "back.obj").string();
            cli({"export-obj", "--in", file(), "--out", out});
            obj = testing::read_file_text(out);
            obj.erase(std::remove(obj.begin(), obj.end(), '\r'), obj.end());  // lines end in CR LF
            bool all = true;
            for (const std::string& w : want) all = all && obj.find("\n" + w + "\n") != std::string::npos;
            if (all) break;
            ::usleep(100 * 1000);
        }
        return obj;
    }
    void draw_midpoint_line(double left_x, double right_x) {
        xdo("key --clearmodifiers l");
        // Just past each short edge the pointer is over the ground: the marker still shows
        // the edge's midpoint, and that is where the line starts and ends.
        ASSERT_EQ(hover(left_x, 1.5, -4, 0, "Midpoint"), "Midpoint");
        xdo("click 1");
        ASSERT_EQ(hover(right_x, 1.5, 4, 0, "Midpoint"), "Midpoint");
        xdo("click 1");
        xdo("key Escape");
    }

    testing::PixelBox tops_;
};

TEST_F(SnapCommitWalk, ALineFromMidpointToMidpointAtTheRootAndInAnOpenGroup) {
    draw_midpoint_line(0, 4);
    if (HasFatalFailure()) return;
    const std::string root = save_and_read_obj({obj_vertex(0, 1.5, 1), obj_vertex(4, 1.5, 1)});
    EXPECT_NE(root.find("\n" + obj_vertex(0, 1.5, 1) + "\n"), std::string::npos) << root;
    EXPECT_NE(root.find("\n" + obj_vertex(4, 1.5, 1) + "\n"), std::string::npos) << root;
    // The group opened by a double click of the Select tool on its top.
    xdo("key --clearmodifiers space");
    xdo("mousemove --sync " + at(8, 2));
    xdo("click --repeat 2 --delay 80 1");
    draw_midpoint_line(6, 10);
    if (HasFatalFailure()) return;
    const std::string both = save_and_read_obj({obj_vertex(6, 1.5, 1), obj_vertex(10, 1.5, 1)});
    EXPECT_NE(both.find("\n" + obj_vertex(6, 1.5, 1) + "\n"), std::string::npos) << both;
    EXPECT_NE(both.find("\n" + obj_vertex(10, 1.5, 1) + "\n"), std::string::npos) << both;
}

TEST_F(SnapCommitWalk, AFaceMovesByATypedLengthAlongTheShownAxis) {
    xdo("key --clearmodifiers m");
    xdo("mousemove --sync " + at(2, 1.5));
    xdo("click 1");
    // To the right, past the box, over the ground: the red axis through the picked point.
    ASSERT_EQ(hover(5, 1.5, 0, 2, "On Red Axis"), "On Red Axis");
    xdo("type --delay 40 0.5");
    xdo("key Return");
    const std::string obj = save_and_read_obj({obj_vertex(4.5, 3, 1), obj_vertex(0.5, 0, 1)});
    EXPECT_NE(obj.find("\n" + obj_vertex(4.5, 3, 1) + "\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("\n" + obj_vertex(0.5, 0, 1) + "\n"), std::string::npos) << obj;
}

TEST_F(SnapCommitWalk, AFacePushedByATypedDistanceShowsItsDragAsItGoes) {
    xdo("key --clearmodifiers p");
    xdo("mousemove --sync " + at(2, 1.5));
    xdo("click 1");
    xdo("mousemove --sync " + at(2, 1.8));  // up the screen: out of the box
    const std::string drag = status_once([](const std::string& s) { return s.rfind("Push/Pull \xe2\x80\x94 ", 0) == 0; });
    EXPECT_EQ(drag.rfind("Push/Pull \xe2\x80\x94 ", 0), 0u) << drag;
    EXPECT_EQ(capture_field("vcb_label"), "Distance");
    EXPECT_FALSE(capture_field("vcb_value").empty());
    xdo("type --delay 40 0.75");
    xdo("key Return");
    const std::string obj = save_and_read_obj({obj_vertex(4, 3, 1.75), obj_vertex(0, 0, 1.75)});
    EXPECT_NE(obj.find("\n" + obj_vertex(4, 3, 1.75) + "\n"), std::string::npos) << obj;
}

}  // namespace
}  // namespace zelkor
