// Kelvo Scale in the real window, as a new user tries it: a group right-clicked and the
// viewport menu's KelvoScale ▸ Box Scaling chosen with the keyboard; a corner grip dragged
// out to twice the box, 3 typed with Enter for three times the box in one history entry, and
// Ctrl+Z back to the box as it was, each read back from the saved file by the console. Runs
// on a private Xvfb with synthetic input (xdotool); every wait is a bounded retry.
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/chrome/context_menus.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

// Keyboard steps from the top of the viewport menu of one selected group to its KelvoScale
// submenu (separators are skipped by the arrows), or -1.
int downs_to_kelvo_scale() {
    AppState state;
    ScopedAppState guard{state};
    SceneNode* g = state.document.create_group(state.document.root(), "Crate");
    test::add_box(g->mesh, {-1, -1, 0}, {1, 1, 1});
    state.node_selection = {g};
    int steps = 0;
    for (const gui::MenuItem& item : viewport_context_menu_items(state)) {
        if (item.id == 0 && item.label.empty() && item.children.empty()) continue;
        ++steps;
        if (item.label == "KelvoScale") return steps;
    }
    return -1;
}

class KelvoScaleWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "crate.zelk";
        Document doc;
        SceneNode* crate = doc.create_group(doc.root(), "Crate");
        test::add_box(crate->mesh, {-1, -1, 0}, {1, 1, 1});
        crate->mesh.link_shared_edges();
        testing::look_from_above(doc, 8);
        MaterialLibrary materials;
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials.add(Material{});
        materials.add(magenta);
        for (std::uint32_t f : crate->mesh.alive_faces()) crate->mesh.faces().write(f).material = 1;
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
        open_model();
    }
    // The saved model's size along x, y and z as `zelkor_cli stats` reports it.
    std::string saved_size() {
        const test::Run r = test::run_cli_in(root_, {"stats", "--in", (root_ / model_).string()});
        const auto at = r.out.find("size=(");
        if (r.code != 0 || at == std::string::npos) return "";
        return r.out.substr(at + 6, r.out.find(')', at) - at - 6);
    }
    // Ctrl+S, then the saved size once it reads WANT (the save runs in the background).
    std::string save_and_read(const std::string& want) {
        xdo("key --clearmodifiers ctrl+s");
        std::string size;
        for (int i = 0; i < 100 && (size = saved_size()) != want; ++i) ::usleep(100 * 1000);
        return size;
    }
};

TEST_F(KelvoScaleWalk, ACornerDragDoublesTheGroupATyped3TriplesItAndUndoRestoresIt) {
    if (HasFatalFailure()) return;
    const int downs = downs_to_kelvo_scale();
    ASSERT_GT(downs, 0);
    const testing::PixelBox box = settled_magenta("before.png");
    ASSERT_GT(box.width(), 20);
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // The right click on the crate selects it and opens the menu; KelvoScale ▸ Box Scaling.
    xdo("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy));
    xdo("click 3");
    ASSERT_TRUE(windows_shown(2));
    ::usleep(300 * 1000);
    std::string keys;
    for (int i = 0; i < downs; ++i) keys += " Down";
    xdo("key --delay 80" + keys + " Right");
    ASSERT_TRUE(windows_shown(3));
    ::usleep(300 * 1000);
    xdo("key Return");
    const std::string waiting = "Box Scaling: Select a grip and Click";
    ASSERT_EQ(status_once([&](const std::string& s) { return s == waiting; }), waiting);
    // The corner at the x and y maximum (the top right in this view) dragged to twice its
    // distance from the opposite corner.
    const int gx = box.right, gy = box.top;
    const int tx = 2 * box.right - box.left, ty = 2 * box.top - box.bottom;
    xdo("mousemove --sync " + std::to_string(gx) + " " + std::to_string(gy));
    paint(1);
    xdo("mousedown 1");
    xdo("mousemove --sync " + std::to_string((gx + tx) / 2) + " " + std::to_string((gy + ty) / 2));
    xdo("mousemove --sync " + std::to_string(tx) + " " + std::to_string(ty));
    xdo("mouseup 1");
    status_once([&](const std::string& s) { return s.rfind(waiting + " - ", 0) == 0; });
    const std::string doubled = save_and_read("4,4,2");
    ASSERT_EQ(doubled.empty(), false);
    {
        // Within a pixel of twice the box: a pixel is 8 m over the view's height.
        const double x = std::strtod(doubled.c_str(), nullptr);
        EXPECT_NEAR(x, 4.0, 0.1) << doubled;
    }
    // 3 and Enter replace the drag: three times the box as it was, still one entry.
    xdo("type --delay 50 3");
    xdo("key Return");
    EXPECT_EQ(save_and_read("6,6,3"), "6,6,3");
    // Ctrl+Z takes the one entry back.
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_EQ(save_and_read("2,2,1"), "2,2,1");
}

}  // namespace
}  // namespace zelkor
