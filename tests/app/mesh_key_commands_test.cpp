// Ctrl+Alt+E hardens every soft edge and Ctrl+Alt+F turns every face of the edited mesh over;
// each is one undo step with its count on the status line. The face keys reach their commands.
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

// The face keys reach their commands through the window's key routing: Alt keys as system
// keys, Ctrl+Alt (+Shift) keys through the key-down road.
TEST_F(MeshKeyCommands, TheFaceKeysReachTheirCommands) {
    struct Press {
        bool ctrl, shift;
        std::uint32_t vk;
        const char* status;
    };
    const Press presses[] = {
        {false, false, VK_F1 + 4, "Translated 4 vertices"},
        {false, false, VK_F1 + 5, "Rotated 4 vertices"},
        {true, true, '9', "Scaled 4 vertices (selection grown 10.0%)"},
        {true, true, '0', "Scaled 4 vertices (selection shrunk 9.1%)"},
        {true, true, '3', "Duplicated 1 face(s)"},
        {true, false, 'I', "Inset Face: select exactly 1 face"},
        {true, false, 'J', "Mirrored 1 face(s)"},
    };
    const auto faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    state_.view_camera.eye = {0.5f, 0.5f, 10.0f};
    state_.view_camera.target = {0.5f, 0.5f, 0.0f};
    std::size_t steps = 0;
    for (const Press& p : presses) {
        SCOPED_TRACE(p.status);
        state_.selected_faces = {faces[1]};
        if (p.vk == 'I') state_.selected_faces.push_back(faces[0]);
        if (p.ctrl) key(VK_CONTROL);
        send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        if (p.shift) key(VK_SHIFT);
        if (p.ctrl) key(p.vk);
        else send(WM_SYSKEYDOWN, p.vk, 1 | (1 << 29));
        if (p.shift) key(VK_SHIFT, false);
        send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
        if (p.ctrl) key(VK_CONTROL, false);
        EXPECT_EQ(state_.status_text, p.status);
        if (p.vk != 'I') ++steps;
        EXPECT_EQ(state_.history.size(), steps);
    }
    // Ctrl+Shift+J, on the plain table: the box has no coplanar neighbours, its duplicate none either.
    key(VK_CONTROL);
    key(VK_SHIFT);
    key('J');
    key(VK_SHIFT, false);
    key(VK_CONTROL, false);
    EXPECT_EQ(state_.status_text, "Joined 0 coplanar edge(s) (soft)");
}

// Ctrl+Alt+Shift+B paints the faces of material 0 with the current material; Ctrl+Alt+Shift+H
// hides the current material's faces. One undo step each.
TEST_F(MeshKeyCommands, MaterialZeroIsRepaintedAndTheCurrentMaterialHidden) {
    Mesh& m = *state_.root_mesh;
    auto quad = [&](float x, std::int32_t material) {
        const auto f = m.add_quad(m.add_vertex({x, 0, 0}), m.add_vertex({x + 1, 0, 0}), m.add_vertex({x + 1, 1, 0}),
                                  m.add_vertex({x, 1, 0}));
        m.set_face_material(*f, material);
        return *f;
    };
    const std::uint32_t plain = quad(0, 0), painted = quad(2, 2), other = quad(4, 3);
    state_.current_material_index = 2;
    auto ctrl_alt_shift = [&](std::uint32_t vk) {
        key(VK_CONTROL);
        send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        key(VK_SHIFT);
        key(vk);
        key(VK_SHIFT, false);
        send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
        key(VK_CONTROL, false);
    };
    ctrl_alt_shift('B');
    EXPECT_EQ(state_.status_text, "Reassigned 1 face(s) mat 0\u21922");
    EXPECT_EQ(m.faces()[plain].material, 2);
    EXPECT_EQ(m.faces()[other].material, 3);
    ctrl_alt_shift('H');
    EXPECT_EQ(state_.status_text, "Hid 2 face(s) mat 2");
    EXPECT_FALSE(m.faces()[plain].visible);
    EXPECT_FALSE(m.faces()[painted].visible);
    EXPECT_TRUE(m.faces()[other].visible);
    EXPECT_EQ(state_.history.size(), 2u);
    state_.history.undo();
    state_.history.undo();
    EXPECT_EQ(m.faces()[plain].material, 0);
    EXPECT_TRUE(m.faces()[plain].visible);
}

}  // namespace
}  // namespace zelkor
