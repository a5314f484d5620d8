// The Solid Check command from the menu: the tray docked when it was hidden, the Solid
// Check page open and current, and the verdict on the mesh being edited.
#include "app/actions/solid_check.h"
#include "app/chrome/tray_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using SolidCheck = testing::WindowInput;

constexpr const char* kSuffix = ". Click a row to select it, or Fix to repair.";

void add_flat_sheet(Mesh& mesh) {
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0});
    const std::uint32_t d = mesh.add_vertex({0, 1, 0});
    mesh.add_quad(a, b, c, d);
    mesh.link_shared_edges();
}

TEST_F(SolidCheck, TheMenuCommandDocksTheTrayOpensThePageAndJudgesTheModel) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    state_.tray_docked = false;
    state_.tray_inspector_open = false;
    command(1817);
    EXPECT_TRUE(state_.tray_docked);
    EXPECT_TRUE(state_.tray_inspector_open);
    EXPECT_EQ(tray_state().scroll_to_panel, 8);
    EXPECT_EQ(state_.status_text, std::string("Solid Check: solid") + kSuffix);
    EXPECT_TRUE(state_.scene_dirty);
    // Run again with the tray docked: it stays docked.
    command(1817);
    EXPECT_TRUE(state_.tray_docked);
}

// The verdict is on the open group's mesh, not the model's.
TEST_F(SolidCheck, TheOpenGroupsMeshIsTheOneJudged) {
    struct Case {
        const char* name;
        bool open_group;
        const char* verdict;
    };
    const Case cases[] = {
        {"the model, a flat sheet", false, "open surface -- not a solid, no defects"},
        {"the open group, a box", true, "solid"},
    };
    add_flat_sheet(*state_.root_mesh);
    SceneNode* group = state_.document.create_group(state_.document.root(), "Box");
    test::add_box(group->mesh, {0, 0, 0}, {1, 1, 1});
    group->mesh.link_shared_edges();
    for (const Case& c : cases) {
        state_.open_node = c.open_group ? group : nullptr;
        command(1817);
        EXPECT_EQ(state_.status_text, std::string("Solid Check: ") + c.verdict + kSuffix) << c.name;
    }
    state_.open_node = nullptr;
}

// A box with one face missing has naked edges that do not border a flat sheet: defects.
TEST_F(SolidCheck, ABoxWithAFaceMissingIsNotASolid) {
    const std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    state_.root_mesh->erase_face(faces[1]);
    command(1817);
    EXPECT_EQ(state_.status_text.rfind("Solid Check: ", 0), 0u);
    EXPECT_NE(state_.status_text.find(" defect(s) in "), std::string::npos) << state_.status_text;
}

}  // namespace
}  // namespace zelkor
