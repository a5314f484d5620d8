// Clicks of the Select tool in the real window, as a new user makes them: one click on the
// ring of a circle drawn with the Circle tool takes the whole ring (Delete then erases all
// 24 edges, read back by the console), a click on a section plane's outline selects the
// plane with its sentence, a double click opens a group and a plain click on
// empty space closes it again, and Select All on a model of more than 20,000 faces shows the deferred
// count's placeholder before the count. A magenta square on the ground locates the model on
// the screen. Runs on a private Xvfb with synthetic input (xdotool); every wait is a bounded
// retry on a condition.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::PixelBox;

// The magenta square's corners in the model (metres).
constexpr float kSquareLeft = -12, kSquareRight = -8, kSquareBottom = -2, kSquareTop = 2;

class ClickSelectionWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "plan.zelk";
    }
    test::Run cli(const std::vector<std::string>& args) { return test::run_cli_in(root_, args); }
    std::string file() const { return (root_ / model_).string(); }

    // A 4 m magenta square on the ground at the left, a 2 m box made a group named "Crate"
    // at the right, seen from straight above in a parallel view 30 m tall centred on the
    // origin; then a 24-segment circle of radius 6 around the origin added by the console.
    void make_plan(bool console_circle = true) {
        Mesh mesh;
        const auto a = mesh.add_vertex({kSquareLeft, kSquareBottom, 0}),
                   b = mesh.add_vertex({kSquareRight, kSquareBottom, 0}),
                   c = mesh.add_vertex({kSquareRight, kSquareTop, 0}),
                   d = mesh.add_vertex({kSquareLeft, kSquareTop, 0});
        const auto face = mesh.add_quad(a, b, c, d);
        ASSERT_TRUE(face.has_value());
        mesh.set_face_material(*face, 1);
        mesh.link_shared_edges();
        Document doc;
        SceneNode* group = doc.create_group(doc.root(), "Crate");
        test::add_box(group->mesh, {9, -1, 0}, {11, 1, 2});
        group->mesh.link_shared_edges();
        testing::look_from_above(doc, 30);
        MaterialLibrary materials;
        materials.add(Material{});
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials.add(magenta);
        ASSERT_TRUE(save_native_model(file(), doc, materials, &mesh));
        if (!console_circle) return;
        const test::Run circle =
            cli({"create-circle", "--at", "0,0,0", "--radius", "6", "--in", file(), "--out", file()});
        ASSERT_EQ(circle.code, 0) << circle.out << circle.err;
    }
    // Opens the model and finds the magenta square on the screen: the map from the ground's
    // metres to screen pixels.
    void open_plan() {
        open_model();
        if (HasFatalFailure()) return;
        for (int attempt = 0; attempt < 40 && square_.height() < 60; ++attempt) {
            paint(1);
            square_ = testing::magenta_box(shoot(root_ / "square.png"));
            if (square_.height() < 60) ::usleep(250 * 1000);
        }
        ASSERT_GE(square_.height(), 60);
    }
    // The screen pixel of the ground point (X, Y).
    std::string at(double x, double y) const {
        const double per_metre = (square_.right - square_.left) / double(kSquareRight - kSquareLeft);
        const double sx = square_.left + (x - kSquareLeft) * per_metre;
        const double sy = square_.top + (kSquareTop - y) * per_metre;
        return std::to_string(std::lround(sx)) + " " + std::to_string(std::lround(sy));
    }
    void click(double x, double y) { xdo("mousemove --sync " + at(x, y) + " click 1"); }
    std::string status_is(const std::string& want) {
        return status_once([&](const std::string& s) { return s == want; });
    }

    // The console's `stats` field NAME of the saved model after Ctrl+S, once it reads WANT
    // (up to about ten seconds: the save runs in the background); the last value read.
    std::string save_and_read(const std::string& name, const std::string& want) {
        xdo("key --clearmodifiers ctrl+s");
        std::string value;
        for (int i = 0; i < 100; ++i) {
            const std::string out = cli({"stats", "--in", file()}).out;
            const auto from = out.find(" " + name + "=");
            value = from == std::string::npos ? "" : out.substr(from + name.size() + 2);
            value = value.substr(0, value.find(' '));
            if (value == want) break;
            ::usleep(100 * 1000);
        }
        return value;
    }

    PixelBox square_;
};

TEST_F(ClickSelectionWalk, OneClickOnACircleDrawnInTheWindowTakesItsWholeRing) {
    make_plan(false);
    if (HasFatalFailure()) return;
    open_plan();
    if (HasFatalFailure()) return;
    // The Circle tool: its centre on the origin, its rim 6 m out along the x axis.
    xdo("key --clearmodifiers c");
    click(0, 0);
    click(6, 0);
    ASSERT_EQ(save_and_read("faces", "2"), "2");
    xdo("key --clearmodifiers space");

    // On the ring a few degrees from the x axis, halfway between where the corners can be.
    const double angle = 3.75 * 3.14159265358979 / 180.0, r = 5.965;
    click(r * std::cos(angle), r * std::sin(angle));
    const std::string circle = "Circle selected. Change its segments or radius in Entity Info.";
    EXPECT_EQ(status_is(circle), circle);

    // Delete erases the selection: every edge of the ring goes, the square's four stay.
    xdo("key --clearmodifiers Delete");
    EXPECT_EQ(save_and_read("edges", "4"), "4");
}

TEST_F(ClickSelectionWalk, AClickOnASectionPlanesOutlineSelectsIt) {
    make_plan();
    if (HasFatalFailure()) return;
    open_plan();
    if (HasFatalFailure()) return;
    // The first plane crosses the model's middle facing +Y: from above, its outline is the
    // line y = 0, here clicked between the circle and the box.
    xdo("key --clearmodifiers ctrl+shift+x");
    const std::string on = "Section ON \xc2\xb7 Section 1 \xc2\xb7 offset ";
    ASSERT_EQ(status_once([&](const std::string& s) { return s.rfind(on, 0) == 0; }).rfind(on, 0), 0u);
    click(7.5, 0);
    const std::string selected =
        "Section plane \xe2\x80\x9cSection 1\xe2\x80\x9d selected. Right-click for Reverse and Active Cut.";
    EXPECT_EQ(status_is(selected), selected);
}

TEST_F(ClickSelectionWalk, APlainClickOnEmptySpaceClosesTheOpenGroup) {
    make_plan();
    if (HasFatalFailure()) return;
    open_plan();
    if (HasFatalFailure()) return;

    xdo("mousemove --sync " + at(10, 0) + " click --repeat 2 --delay 80 1");
    const std::string editing = "Editing \xc2\xab" "Crate\xc2\xbb \xe2\x80\x94 Esc to close it";
    EXPECT_EQ(status_is(editing), editing);

    // Empty ground, outside the circle and away from every face.
    click(-10, 10);
    EXPECT_EQ(status_is("Closed the group"), "Closed the group");

    // Closed: a click on the box takes the group as a whole again, not one of its faces.
    click(10, 0);
    const std::string group = status_once([](const std::string& s) { return s != "Closed the group"; });
    EXPECT_EQ(group.find("face"), std::string::npos) << group;
    EXPECT_NE(group.find("Crate"), std::string::npos) << group;
}

TEST_F(ClickSelectionWalk, SelectAllOverTwentyThousandFacesCountsThemInTheBackground) {
    model_ = "many.zelk";
    ASSERT_EQ(cli({"new", "--out", file()}).code, 0);
    ASSERT_EQ(cli({"create-rect", "--at", "0,0,0", "--width", "1", "--depth", "1", "--in", file(), "--out", file()})
                  .code,
              0);
    const test::Run copies =
        cli({"faces-array", "--face", "0", "--count", "20000", "--step", "2,0,0", "--in", file(), "--out", file()});
    ASSERT_EQ(copies.code, 0) << copies.out << copies.err;
    const test::Run stats = cli({"stats", "--in", file()});
    ASSERT_NE(stats.out.find(" faces=20001 "), std::string::npos) << stats.out;
    open_model();
    if (HasFatalFailure()) return;

    xdo("key --clearmodifiers ctrl+a");
    const std::string counting = "Counting the selection\xe2\x80\xa6";
    // Select All takes the faces and their edges: 20,001 squares of four edges each.
    const std::string want = "100005 entities selected";
    const auto is_count = [&](const std::string& s) { return s == want; };
    // The first status after the key is the placeholder or, when the count came back before
    // the first paint, the count itself; nothing else.
    const std::string first = status_once([&](const std::string& s) { return s == counting || is_count(s); });
    EXPECT_TRUE(first == counting || is_count(first)) << first;
    const std::string counted = status_once(is_count);
    EXPECT_EQ(counted, want);
}

}  // namespace
}  // namespace zelkor
