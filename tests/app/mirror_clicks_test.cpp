// The Mirror tool's clicks through the window: a face mirror (about a face's plane or by an
// axis offset) with only groups or components selected is refused before the tool sees the
// click, and leaves the edited mesh and the history as they were; with a face selected, or
// with nothing selected, the click reaches the tool. After a mirror at a point, line or plane
// the locked nodes it left out are selected with its results.
#include <gtest/gtest.h>

#include <vector>

#include "app/actions/tamix_mirror.h"
#include "app/actions/tool_switching.h"
#include "support/box_mesh.h"
#include "tools/mirror_tool.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

const char* const kGroupsRefused =
    "Mirror works on faces. To mirror the selected group, use Edit \xe2\x96\xb8 Flip Along (Red / Green / Blue), "
    "or double-click it and mirror its faces inside.";

class MirrorClicks : public testing::WindowInput {
  protected:
    MirrorClicks() {
        state_.main_window = window_;
        state_.view_camera.eye = {0, -20, 12};
        state_.view_camera.target = {0, 0, 0};
        box_ = test::add_box(*state_.root_mesh, {-1, -1, 0}, {1, 1, 2});
        state_.root_mesh->link_shared_edges();
        Document& d = state_.document;
        crate_ = d.create_group(d.root(), "Crate");
        test::add_box(crate_->mesh, {5, 5, 0}, {6, 6, 1});
        instance_ = d.create_group(d.root(), "Door");
        instance_->kind = SceneNode::ComponentInstance;
        activate_tool(kToolSelect);
    }
    void click(std::array<int, 2> p) {
        press(p[0], p[1]);
        release(p[0], p[1]);
    }
    std::vector<Vec3> positions() const {
        std::vector<Vec3> out;
        for (const Vertex& v : state_.root_mesh->vertices())
            if (v.alive) out.push_back(v.position());
        return out;
    }
    std::vector<std::uint32_t> box_;
    SceneNode* crate_ = nullptr;
    SceneNode* instance_ = nullptr;
};

TEST_F(MirrorClicks, AFaceMirrorWithOnlyGroupsSelectedIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        CommandId mode_command;
        std::vector<SceneNode*> nodes;
        bool with_face;
        bool refused;
    };
    const Case cases[] = {
        {"face plane, a group", 1032, {crate_}, false, true},
        {"face plane, a component", 1032, {instance_}, false, true},
        {"axis offset, a group and a component", 3390, {crate_, instance_}, false, true},
        {"face plane, a group and a face", 1032, {crate_}, true, false},
        {"face plane, nothing selected", 1032, {}, false, false},
    };
    // The box's front face, the one clicked: its plane is y = -1.
    const auto front = pixel_of({0, -1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activate_tool(kToolSelect);
        state_.node_selection = c.nodes;
        state_.selected_faces.clear();
        if (c.with_face) state_.selected_faces = {box_[0]};
        command(c.mode_command);
        ASSERT_EQ(state_.active_tool_kind, kToolMirror);
        const auto* tool = dynamic_cast<const MirrorTool*>(state_.active_tool.get());
        ASSERT_NE(tool, nullptr);
        ASSERT_EQ(tool->mode, c.mode_command == 1032 ? MirrorTool::FacePlane : MirrorTool::AxisOffset);
        const std::vector<Vec3> before = positions();
        const std::uint64_t stamp = state_.history.stamp();
        click(front);
        if (c.refused) {
            EXPECT_EQ(state_.status_text, kGroupsRefused);
            EXPECT_EQ(state_.history.stamp(), stamp);
            EXPECT_EQ(positions(), before);
            EXPECT_EQ(state_.node_selection, c.nodes);
            EXPECT_FALSE(tool->mirrored);
        } else {
            EXPECT_NE(state_.status_text, kGroupsRefused);
            EXPECT_TRUE(tool->mirrored);
            EXPECT_NE(state_.history.stamp(), stamp);
            if (state_.history.stamp() != stamp) state_.history.undo();
        }
        // Another tool clears the mode switches for the next case.
        activate_tool(kToolSelect);
    }
}

TEST_F(MirrorClicks, TheLockedNodesAMirrorLeftOutAreSelectedWithItsResults) {
    SceneNode* locked = state_.document.create_group(state_.document.root(), "Locked");
    locked->locked = true;
    state_.node_selection = {crate_, locked};
    activate_tool(kToolMirror);
    auto* tool = dynamic_cast<MirrorTool*>(state_.active_tool.get());
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->mode, MirrorTool::MirrorSelection);
    ASSERT_TRUE(tool->selection_state.valid);
    EXPECT_EQ(tool->selection_state.skipped_locked, std::vector<SceneNode*>{locked});
    // A mirror at a point: the crate moved (its copy is the result), the locked node left out.
    MirrorSelectionState& st = tool->selection_state;
    st.done = true;
    st.last_mode = 0;
    st.result_nodes = {crate_};
    select_tamix_mirror_result();
    EXPECT_EQ(state_.active_tool_kind, kToolSelect);
    EXPECT_EQ(state_.status_text, "Mirror at Point");
    EXPECT_EQ(state_.node_selection, (std::vector<SceneNode*>{crate_, locked}));
}

}  // namespace
}  // namespace zelkor
