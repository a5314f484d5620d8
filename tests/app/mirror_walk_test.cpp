// The Mirror tool in the real window, as a user meets it: with only a group selected, a click
// of "Mirror about Face Plane" on a face of the model is refused with the sentence that says
// how a group is mirrored, and the saved model is the one that was opened (a fold of the whole
// model across the face's plane would double its height); Tab in Tamix Mirror switches to the
// global axes and the next mirror follows them; Enter with a point picked for Mirror Selection
// applies the value typed into an open prompt instead of mirroring. A magenta box top (or a
// magenta slope) locates the model on the screen. Runs on a private Xvfb with synthetic input
// (xdotool); every wait is a bounded retry on a condition.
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
        save_with_crate(mesh);
    }
    // Instead of the box, a steep magenta slope over the same ground: it rises from z = 0 at
    // x = -12 to z = 8 at x = -8, so its normal (-2, 0, 1) / sqrt(5) lies nearest the X axis
    // and its centre is (-10, 0, 4).
    void make_slope_model() {
        Mesh mesh;
        const std::uint32_t a = mesh.add_vertex({kTopLeft, kTopBottom, 0});
        const std::uint32_t b = mesh.add_vertex({kTopRight, kTopBottom, 8});
        const std::uint32_t c = mesh.add_vertex({kTopRight, kTopTop, 8});
        const std::uint32_t d = mesh.add_vertex({kTopLeft, kTopTop, 0});
        const auto face = mesh.add_quad(a, b, c, d);
        ASSERT_TRUE(face);
        mesh.set_face_material(*face, 1);
        save_with_crate(mesh);
    }
    void save_with_crate(const Mesh& mesh) {
        Document doc;
        SceneNode* group = doc.create_group(doc.root(), "Crate");
        test::add_box(group->mesh, {9, -1, 0}, {11, 1, 0.5f});
        group->mesh.link_shared_edges();
        testing::look_from_above(doc, 30);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, testing::magenta_materials(), &mesh));
    }
    // The box model written, counted and opened; its counts as saved.
    std::string open_box_model() {
        make_model();
        if (HasFatalFailure()) return {};
        const std::string before = saved_stats(model_);
        EXPECT_NE(before.find("size=(23,4,1)"), std::string::npos) << before;
        open_and_locate();
        return before;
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
        // From the top's height: the slope's high edge, drawn at its side, can narrow its width.
        const double per_metre = (top_.bottom - top_.top) / double(kTopTop - kTopBottom);
        const double sx = top_.left + (x - kTopLeft) * per_metre;
        const double sy = top_.top + (kTopTop - y) * per_metre;
        return std::to_string(std::lround(sx)) + " " + std::to_string(std::lround(sy));
    }
    void click(double x, double y) { xdo("mousemove --sync " + at(x, y) + " click 1"); }
    // The mean of the group's corners in the world, as the saved model holds it.
    bool saved_crate_centre(Vec3& centre) {
        Document doc;
        Mesh mesh;
        MaterialLibrary materials;
        std::string message;
        if (!read_native_model_file((root_ / model_).string(), doc, materials, mesh, &message,
                                    true)) {
            ADD_FAILURE() << message;
            return false;
        }
        const SceneNode* crate = doc.find_node_by_name("Crate");
        if (!crate) return false;
        Mat4 world;
        if (!doc.node_world_transform(crate, world)) return false;
        Vec3 sum;
        int n = 0;
        for (std::uint32_t v = 0; v < crate->mesh.vertices().size(); ++v)
            if (crate->mesh.vertex_alive(v)) {
                sum += world.transform_point(crate->mesh.vertices()[v].position());
                ++n;
            }
        if (n == 0) return false;
        centre = sum * (1.0f / static_cast<float>(n));
        return true;
    }

    PixelBox top_;
};

TEST_F(MirrorWalk, AFacePlaneMirrorWithOnlyAGroupSelectedIsRefusedAndChangesNothing) {
    const std::string before = open_box_model();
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

TEST_F(MirrorWalk, TabInTamixMirrorSwitchesToTheGlobalAxesAndTheMirrorFollowsThem) {
    make_slope_model();
    if (HasFatalFailure()) return;
    open_and_locate();
    if (HasFatalFailure()) return;

    // The group alone is selected, then Tools > Mirror Tool (Tamix) - Mirror Object.
    click(10, 0);
    const std::string group = status_once(has("Crate"));
    ASSERT_NE(group.find("Crate"), std::string::npos) << group;
    choose_menu_item(3910);
    const std::string object_axes = status_once(has("Tab = Object Axes"));
    ASSERT_NE(object_axes.find("Tab = Object Axes"), std::string::npos) << object_axes;

    // Tab: the global axes; Tab again goes back, and once more forward.
    EXPECT_NE(press("Tab", object_axes, has("Tab = Global Axes")).find("Tab = Global Axes"),
              std::string::npos);
    const std::string global_axes = status_once(has("Tab = Global Axes"));
    EXPECT_NE(press("Tab", global_axes, has("Tab = Object Axes")).find("Tab = Object Axes"),
              std::string::npos);
    EXPECT_NE(press("Tab", object_axes, has("Tab = Global Axes")).find("Tab = Global Axes"),
              std::string::npos);

    // A click on the slope mirrors the group across the plane x = -10 through the slope's
    // centre, the world axis nearest to its normal: from x = 10 to x = -30, on the ground as
    // before. Across the slope's own plane it would come out at (-25, 0, 17.75).
    click(-10, 0);
    EXPECT_EQ(status_once(is("Tamix Mirror")), "Tamix Mirror");
    xdo("key --clearmodifiers ctrl+s");
    status_once(starts("Saved " + model_));
    Vec3 centre;
    ASSERT_TRUE(saved_crate_centre(centre));
    EXPECT_NEAR(centre.x, -30.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-3f);
    EXPECT_NEAR(centre.z, 0.25f, 1e-3f);
}

TEST_F(MirrorWalk, EnterWithAPointPickedAppliesTheValueTypedIntoAnOpenPrompt) {
    const std::string before = open_box_model();
    if (HasFatalFailure()) return;

    // The box's top selected, Mirror Selection, and a first point picked on the ground.
    click(-10, 0);
    status_once([&](const std::string& s) { return s.rfind("Loaded ", 0) != 0; });
    const std::string pick = key_until("j", has("Pick First Point"));
    ASSERT_NE(pick.find("Pick First Point"), std::string::npos) << pick;
    click(0, 8);
    const std::string picked = status_once(has("Pick Point 2"));
    ASSERT_NE(picked.find("Pick Point 2"), std::string::npos) << picked;

    // Tools > Move Selection to Z..., 3 typed and Enter: the top goes up to z = 3, and no
    // mirror at the picked point is made.
    choose_menu_item(1905);
    const std::string prompt = status_once(starts("Move selection to Z"));
    ASSERT_EQ(prompt.rfind("Move selection to Z", 0), 0u) << prompt;
    xdo("type 3");
    status_once(has("3_"));
    xdo("key Return");
    const std::string moved = status_once(starts("Move to Z 3.000 m"));
    EXPECT_EQ(moved.rfind("Move to Z 3.000 m", 0), 0u) << moved;
    EXPECT_EQ(visible_windows(), 1);  // no question whether to erase a mirror's source

    std::string after = before;
    after.replace(after.find("size=(23,4,1)"), 13, "size=(23,4,3)");
    EXPECT_EQ(save_and_read_stats(after), after) << last_stats_run_;
}

}  // namespace
}  // namespace zelkor
