// Ctrl+Alt+E hardens every soft edge and Ctrl+Alt+F turns every face of the edited mesh over;
// each is one undo step with its count on the status line.
#include <gtest/gtest.h>

#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

using MeshKeyCommands = testing::WindowInput;

TEST_F(MeshKeyCommands, HardenAndReverseAreOneUndoStepEach) {
    const auto faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    auto ctrl_alt = [&](std::uint32_t vk) {
        key(VK_CONTROL);
        send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        key(vk);
        key(VK_CONTROL, false);
        send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
    };
    auto soft_edges = [&] {
        std::size_t n = 0;
        for (const Edge& e : state_.root_mesh->edges()) n += e.alive && e.soft;
        return n;
    };
    for (std::uint32_t e : {0u, 1u, 2u}) state_.root_mesh->set_edge_soft(e, 1);
    ASSERT_EQ(soft_edges(), 3u);
    ctrl_alt('E');
    EXPECT_EQ(state_.status_text, "Hardened 3 edges");
    EXPECT_EQ(soft_edges(), 0u);
    state_.history.undo();
    EXPECT_EQ(soft_edges(), 3u);
    const float up = state_.root_mesh->faces()[faces[1]].normal.z;
    ctrl_alt('F');
    EXPECT_EQ(state_.status_text, "Reversed 6 faces");
    EXPECT_FLOAT_EQ(state_.root_mesh->faces()[faces[1]].normal.z, -up);
    state_.history.undo();
    EXPECT_FLOAT_EQ(state_.root_mesh->faces()[faces[1]].normal.z, up);
    EXPECT_TRUE(state_.modified);
}

}  // namespace
}  // namespace zelkor
