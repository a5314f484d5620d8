// The Paint tool in the real window paints what the window shows under the cursor and nothing
// else: a click where the active section hides a wall, or on empty ground, changes no face's
// material in the saved model, and a click on the wall the section leaves shown paints it; the
// materials are read back from the saved model with the console. Runs on a private Xvfb with
// synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <array>
#include <string>
#include <vector>

#include "support/box_mesh.h"
#include "top_view_walk.h"

namespace zelkor {
namespace {

class PaintAsShownWalk : public testing::TopViewWalk {
  protected:
    // The number of faces of material MAT in the model file as the console's faces-mat gives it.
    std::string faces_of_material(int mat) {
        const std::string out =
            cli({"faces-mat", "--mat", std::to_string(mat), "--in", file()}).out;
        if (out.rfind("count=", 0) != 0) return out;
        return out.substr(6, out.find(' ') - 6);
    }
};

// Two walls of material 2 ("Brick"): the front one the active section cuts away, the back one
// shown. The Paint tool with the default material clicks where the front wall stood and on the
// ground between the walls: nothing is painted; then on the back wall's top: that face alone.
TEST_F(PaintAsShownWalk, APaintClickWhereTheSectionHidesAWallPaintsNothing) {
    Mesh mesh;
    for (std::uint32_t f : test::add_box(mesh, {0, -2, 0}, {6, -1.5f, 3}))
        mesh.set_face_material(f, 2);
    for (std::uint32_t f : test::add_box(mesh, {0, 1.5f, 0}, {6, 2, 3}))
        mesh.set_face_material(f, 2);
    mesh.link_shared_edges();
    Document doc;
    cut_away_the_front(doc);
    Material brick;
    brick.name = "Brick";
    brick.albedo = {0.6f, 0.3f, 0.2f};
    materials_.add(brick);
    save_top_view_model("walls.zelk", doc, mesh);
    if (HasFatalFailure()) return;
    open_top_view();
    if (HasFatalFailure()) return;
    ASSERT_EQ(faces_of_material(2), "12");

    // The clicks, then the Select tool, whose prompt shows once the clicks before it were
    // handled; the save after it is of what they did.
    const auto paint_at = [&](const std::vector<std::array<double, 2>>& points) {
        key_until("b", starts("Click a face to paint"));
        for (const auto& p : points) xdo("mousemove --sync " + at(p[0], p[1]) + " click 1");
        key_until("space", starts("Click or drag to select"));
        save_now();
    };
    paint_at({{3, -1.75}, {3, 0}});  // where the front wall stood, the ground between the walls
    EXPECT_EQ(faces_of_material(2), "12");
    EXPECT_EQ(faces_of_material(0), "0");

    paint_at({{3, 1.75}});  // the back wall's top
    EXPECT_EQ(faces_of_material(2), "11");
    EXPECT_EQ(faces_of_material(0), "1");
}

}  // namespace
}  // namespace zelkor
