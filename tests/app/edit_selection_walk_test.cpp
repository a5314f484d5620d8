// The selection in the real window as an architect leaves it: a triple-click on a ring of
// walls counts what it selected once, the same in the status line and in Entity Info (two
// faces joined by a soft edge are one face to both); then
// Draw > Roof > Pitched 30° leaves nothing selected, so the Delete pressed next erases no wall.
// A magenta square on the ground locates the model on the screen. Runs on a private Xvfb with
// synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <cstdio>
#include <string>

#include "support/box_mesh.h"
#include "top_view_walk.h"

namespace zelkor {
namespace {

class EditSelectionWalk : public testing::TopViewWalk {
  protected:
    // Four walls 0.5 m thick and 3 m high round a 6 x 4 m room, seen from straight above in a
    // parallel view 14 m tall; the magenta square beside them on the ground.
    void make_room() {
        Mesh mesh;
        // The front wall's outer face is two coplanar faces joined by a soft edge at x = 3:
        // the user sees one face there, and both counts must say so.
        std::uint32_t v[2][5];
        const float xs[5] = {0, 3, 6, 6, 0}, ys[5] = {-2, -2, -2, -1.5f, -1.5f};
        for (int z = 0; z < 2; ++z)
            for (int i = 0; i < 5; ++i) v[z][i] = mesh.add_vertex({xs[i], ys[i], z * 3.0f});
        ASSERT_TRUE(mesh.add_quad(v[0][0], v[0][1], v[1][1], v[1][0]));
        ASSERT_TRUE(mesh.add_quad(v[0][1], v[0][2], v[1][2], v[1][1]));
        ASSERT_TRUE(mesh.add_quad(v[0][4], v[1][4], v[1][3], v[0][3]));
        ASSERT_TRUE(mesh.add_quad(v[0][0], v[1][0], v[1][4], v[0][4]));
        ASSERT_TRUE(mesh.add_quad(v[0][2], v[0][3], v[1][3], v[1][2]));
        ASSERT_TRUE(mesh.add_ngon({v[1][0], v[1][1], v[1][2], v[1][3], v[1][4]}));
        ASSERT_TRUE(mesh.add_ngon({v[0][0], v[0][4], v[0][3], v[0][2], v[0][1]}));
        test::add_box(mesh, {0, 1.5f, 0}, {6, 2, 3});
        test::add_box(mesh, {0, -1.5f, 0}, {0.5f, 1.5f, 3});
        test::add_box(mesh, {5.5f, -1.5f, 0}, {6, 1.5f, 3});
        mesh.link_shared_edges();
        walls_ = mesh.count_alive_faces();
        for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
            std::uint32_t a = 0, b = 0;
            if (!mesh.edge_endpoints(e, a, b)) continue;
            if ((a == v[0][1] && b == v[1][1]) || (a == v[1][1] && b == v[0][1]))
                mesh.set_edge_soft(e, 1);
        }
        Document doc;
        save_top_view_model("room.zelk", doc, mesh);
    }

    std::uint64_t walls_ = 0;
};

TEST_F(EditSelectionWalk, TripleClickCountsAgreeAndARoofThenDeleteLeavesEveryWall) {
    make_room();
    if (HasFatalFailure()) return;
    open_top_view();
    if (HasFatalFailure()) return;
    // Three clicks on the top of the front wall: everything attached, the four walls.
    const std::string selected = triple_click(3, -1.75);
    unsigned long faces = 0, edges = 0;
    ASSERT_EQ(std::sscanf(selected.c_str(), "Selected everything attached: %lu faces, %lu edges",
                          &faces, &edges),
              2)
        << selected;
    // Every face of the four walls, the two across the soft edge once.
    EXPECT_EQ(faces, walls_ - 1);
    EXPECT_GT(edges, 0u);
    // Entity Info counts the same selection as the same number of entities.
    const std::string entities = std::to_string(faces + edges) + " Entities";
    EXPECT_EQ(entity_info_once(entities), entities) << selected;

    choose_menu_item(1850);
    if (HasFatalFailure()) return;
    const std::string roofed = status_once(starts("Roof created"));
    ASSERT_EQ(roofed.rfind("Roof created", 0), 0u) << roofed;
    // Nothing is selected after the roof: not the walls' faces, not their edges.
    EXPECT_EQ(entity_info_once("Nothing selected"), "Nothing selected");
    const std::string before_roof = std::to_string(walls_ + 1);
    const std::string with_roof = save_and_read(
        "faces", [&](const std::string& v) { return !v.empty() && v != before_roof; });
    ASSERT_FALSE(with_roof.empty());
    ASSERT_GT(std::stoul(with_roof), walls_ + 1);

    xdo("key --clearmodifiers Delete");
    const std::string erased = status_once(is("Nothing selected to erase."));
    EXPECT_EQ(erased, "Nothing selected to erase.");
    // The save of a Delete that erased something would change the count within the wait.
    EXPECT_EQ(save_and_read("faces", [&](const std::string& v) { return v != with_roof; }),
              with_roof);
}

}  // namespace
}  // namespace zelkor
