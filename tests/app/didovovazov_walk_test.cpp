// Didov Ovazov in the real window, as a new user tries it: a group clicked and the gesture
// chosen from the Tools menu with its access keys, a line along the red axis and then an arc
// picked in the viewport, and Enter bending the group along the arc as the console's bend of
// the same model does; Ctrl+Z takes the bend back. Each step is read back from the saved
// file by the console. Runs on a private Xvfb with synthetic input (xdotool); every wait is
// a bounded retry on a condition.
#include <string>

#include "app/chrome/menu_bar.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "menu_keys.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

constexpr std::uint32_t kStartDidovOvazov = 3530;

class DidovOvazovWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "along.zelk";
        // A magenta beam 4 m along x in a group, a loose line below it along the red axis
        // and an open arc below that, seen from above in a parallel view 8 m tall; the
        // console's twin gets the beam alone (it draws the line and the arc itself).
        ASSERT_TRUE(write_model(model_, true));
        ASSERT_TRUE(write_model("plain.zelk", false));
        open_model();
    }
    bool write_model(const std::string& file, bool with_curves) {
        Document doc;
        SceneNode* beam = doc.create_group(doc.root(), "Beam");
        test::add_box(beam->mesh, {0, 0, 0}, {4, 0.2f, 0.3f});
        beam->mesh.link_shared_edges();
        for (std::uint32_t f : beam->mesh.alive_faces()) beam->mesh.faces().write(f).material = 1;
        if (with_curves) {
            Mesh& loose = doc.model_mesh();
            loose.add_curve({{0, -1, 0}, {4, -1, 0}}, false);
            loose.add_curve({{0, -3, 0}, {2, -4, 0}, {4, -3, 0}}, false);
        }
        testing::look_from_above(doc, 8, 2, -1.5f);
        MaterialLibrary materials;
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials.add(Material{});
        materials.add(magenta);
        return save_native_model((root_ / file).string(), doc, materials, nullptr);
    }
    // Moves the pointer to the screen point of the model point (X, Y, 0) and clicks there;
    // the beam's pixel box gives the scale (its 4 m along x) and where x = 0 and y = 0 lie.
    void click_at(const testing::PixelBox& beam, float x, float y) {
        const float per_metre = static_cast<float>(beam.right - beam.left) / 4.0f;
        const int px = beam.left + static_cast<int>(x * per_metre + 0.5f);
        const int py = beam.bottom - static_cast<int>(y * per_metre - 0.5f);
        xdo("mousemove --sync " + std::to_string(px) + " " + std::to_string(py));
        paint(1);
        xdo("click 1");
    }
};

TEST_F(DidovOvazovWalk, ALineThenAnArcAndEnterBendTheGroupAlongTheArc) {
    if (HasFatalFailure()) return;
    // The Tools menu by its letter, then the arrows to the submenu that holds the gesture.
    const std::vector<gui::MenuItem> bar = build_menu_bar(MenuBarInputs{});
    std::vector<std::string> keys;
    ASSERT_TRUE(testing::keys_to(bar, kStartDidovOvazov, keys));
    ASSERT_FALSE(keys.front().empty());
    const gui::MenuItem* tools = testing::item_named(bar, "Tools");
    ASSERT_NE(tools, nullptr);
    const int downs = testing::downs_to(tools->children, kStartDidovOvazov);
    ASSERT_GT(downs, 0);
    const std::string straight = saved_stats(model_);
    ASSERT_FALSE(straight.empty());
    const std::string twin = (root_ / "twin.zelk").string();
    const test::Run reference = test::run_cli_in(
        root_, {"didovovazov", "--in", (root_ / "plain.zelk").string(), "--out", twin, "--name",
                "Beam", "--line", "0,-1,0;4,-1,0", "--curve", "0,-3,0;2,-4,0;4,-3,0"});
    ASSERT_EQ(reference.code, 0) << reference.out << reference.err;
    const std::string bent = saved_stats("twin.zelk");
    ASSERT_NE(bent, straight);

    const testing::PixelBox beam = settled_magenta("before.png");
    ASSERT_GT(beam.width(), 20);
    // A click on the beam selects its group; the Tools menu starts the gesture on it.
    click_at(beam, 2, 0.1f);
    xdo("key --clearmodifiers alt+" + keys.front());
    ASSERT_TRUE(windows_shown(2));
    // The menu opens with its first item highlighted; the submenu likewise.
    std::string arrows;
    for (int i = 1; i < downs; ++i) arrows += " Down";
    xdo("key --delay 80" + arrows + " Right");
    ASSERT_TRUE(windows_shown(3));
    xdo("key Return");
    ASSERT_TRUE(windows_shown(1, true));
    const std::string line_prompt = "Please select a single line that lies on the red axis.";
    ASSERT_EQ(status_once([&](const std::string& s) { return s == line_prompt; }), line_prompt);

    click_at(beam, 1, -1);
    const std::string curve_prompt = "Please select an curve to bend the shape to.";
    ASSERT_EQ(status_once([&](const std::string& s) { return s == curve_prompt; }), curve_prompt);
    click_at(beam, 1, -3.5f);
    const std::string ready =
        "Enter = Accept;   UP Arrow/Home = Toggle Curve;   DOWN Arrow/End = Toggle Line;";
    ASSERT_EQ(status_once([&](const std::string& s) { return s == ready; }), ready);

    xdo("key Return");
    EXPECT_EQ(status_once([](const std::string& s) { return s == "Didov Ovazov"; }),
              "Didov Ovazov");
    EXPECT_EQ(save_and_read_stats(bent), bent);
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_EQ(save_and_read_stats(straight), straight);
}

}  // namespace
}  // namespace zelkor
