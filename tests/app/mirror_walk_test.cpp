// The Mirror tool in the real window, as a user meets it: with only a group selected, a click
// of "Mirror about Face Plane" on a face of the model is refused with the sentence that says
// how a group is mirrored, and the saved model is the one that was opened (a fold of the whole
// model across the face's plane would double its height). A magenta box top locates the model
// on the screen. Runs on a private Xvfb with synthetic input (xdotool); every wait is a
// bounded retry on a condition.
#include <cmath>
#include <string>
#include <vector>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using testing::PixelBox;

// The magenta top's corners in the model (metres).
constexpr float kTopLeft = -12, kTopRight = -8, kTopBottom = -2, kTopTop = 2;

class MirrorWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "mirror.zelk";
    }
    // A 1 m tall box at the left whose top is magenta, and a flat 0.5 m box made a group
    // "Crate" at the right, seen from straight above in a parallel view 30 m tall.
    void make_model() {
        Mesh mesh;
        const std::vector<std::uint32_t> faces =
            test::add_box(mesh, {kTopLeft, kTopBottom, 0}, {kTopRight, kTopTop, 1});
        mesh.set_face_material(faces[1], 1);  // the top
        mesh.link_shared_edges();
        Document doc;
        SceneNode* group = doc.create_group(doc.root(), "Crate");
        test::add_box(group->mesh, {9, -1, 0}, {11, 1, 0.5f});
        group->mesh.link_shared_edges();
        testing::look_from_above(doc, 30);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, testing::magenta_materials(), &mesh));
    }
    void open_and_locate() {
        open_model();
        if (HasFatalFailure()) return;
        for (int attempt = 0; attempt < 40 && top_.height() < 60; ++attempt) {
            paint(1);
            top_ = testing::magenta_box(shoot(root_ / "top.png"));
            if (top_.height() < 60) ::usleep(250 * 1000);
        }
        ASSERT_GE(top_.height(), 60);
    }
    // The screen pixel of the model point (X, Y) seen from above.
    std::string at(double x, double y) const {
        const double per_metre = (top_.right - top_.left) / double(kTopRight - kTopLeft);
        const double sx = top_.left + (x - kTopLeft) * per_metre;
        const double sy = top_.top + (kTopTop - y) * per_metre;
        return std::to_string(std::lround(sx)) + " " + std::to_string(std::lround(sy));
    }
    void click(double x, double y) { xdo("mousemove --sync " + at(x, y) + " click 1"); }

    PixelBox top_;
};

TEST_F(MirrorWalk, AFacePlaneMirrorWithOnlyAGroupSelectedIsRefusedAndChangesNothing) {
    make_model();
    if (HasFatalFailure()) return;
    const std::string before = saved_stats(model_);
    ASSERT_NE(before.find("size=(23,4,1)"), std::string::npos) << before;
    open_and_locate();
    if (HasFatalFailure()) return;

    // The group alone is selected.
    click(10, 0);
    const std::string group = status_once([](const std::string& s) { return s.find("Crate") != std::string::npos; });
    ASSERT_NE(group.find("Crate"), std::string::npos) << group;

    // Tools > Mirror about Face Plane, then a click on the box's top.
    choose_menu_item(1032);
    const std::string armed = "fold across its own plane";
    const std::string prompt =
        status_once([&](const std::string& s) { return s.find(armed) != std::string::npos; });
    ASSERT_NE(prompt.find(armed), std::string::npos) << prompt;
    click(-10, 0);
    const std::string refused =
        "Mirror works on faces. To mirror the selected group, use Edit \xe2\x96\xb8 Flip Along (Red / Green / Blue), "
        "or double-click it and mirror its faces inside.";
    EXPECT_EQ(status_once([&](const std::string& s) { return s == refused; }), refused);

    // Saved, the model is as it was opened: no face moved across the top's plane.
    EXPECT_EQ(save_and_read_stats(before), before) << last_stats_run_;
}

}  // namespace
}  // namespace zelkor
