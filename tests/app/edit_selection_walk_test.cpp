// The selection in the real window as an architect leaves it: a triple-click on a ring of
// walls counts what it selected once, the same in the status line and in Entity Info (two
// faces joined by a soft edge are one face to both); then
// Draw > Roof > Pitched 30° leaves nothing selected, so the Delete pressed next erases no wall.
// A magenta square on the ground locates the model on the screen. Runs on a private Xvfb with
// synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::PixelBox;

// The magenta square's corners on the ground (metres), left of the room.
constexpr float kSquareLeft = -6, kSquareRight = -4, kSquareBottom = -1, kSquareTop = 1;

class EditSelectionWalk : public testing::DrivenDisplayProgram {
  protected:
    // Four walls 0.5 m thick and 3 m high round a 6 x 4 m room, seen from straight above in a
    // parallel view 14 m tall; the magenta square beside them on the ground.
    void make_room() {
        model_ = "room.zelk";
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
        ASSERT_TRUE(testing::add_magenta_square(mesh, kSquareLeft, kSquareBottom, kSquareRight,
                                                kSquareTop));
        Document doc;
        testing::look_from_above(doc, 14, 1, 0);
        const MaterialLibrary materials = testing::magenta_materials();
        ASSERT_TRUE(save_native_model(file(), doc, materials, &mesh));
    }
    void open_room() {
        open_model();
        if (HasFatalFailure()) return;
        square_ = magenta_once("square.png", [](const testing::PixelBox& box,
                                                 const testing::PixelBox&) {
            return box.height() >= 40;
        });
        ASSERT_GE(square_.height(), 40);
    }
    // The screen pixel of the ground point (X, Y) (in a parallel view from above, of every
    // point above it too).
    std::string at(double x, double y) const {
        const double per_metre =
            (square_.right - square_.left) / double(kSquareRight - kSquareLeft);
        const double sx = square_.left + (x - kSquareLeft) * per_metre;
        const double sy = square_.top + (kSquareTop - y) * per_metre;
        return std::to_string(std::lround(sx)) + " " + std::to_string(std::lround(sy));
    }
    // The console's `stats` field NAME of the saved model after Ctrl+S once DONE holds for it
    // (up to about ten seconds: the save runs in the background); the last value read.
    std::string save_and_read(const std::string& name,
                              const std::function<bool(const std::string&)>& done) {
        xdo("key --clearmodifiers ctrl+s");
        std::string value;
        for (int i = 0; i < 100; ++i) {
            const std::string out = cli({"stats", "--in", file()}).out;
            const auto from = out.find(" " + name + "=");
            value = from == std::string::npos ? "" : out.substr(from + name.size() + 2);
            value = value.substr(0, value.find(' '));
            if (done(value)) break;
            ::usleep(100 * 1000);
        }
        return value;
    }

    PixelBox square_;
    std::uint64_t walls_ = 0;
};

TEST_F(EditSelectionWalk, TripleClickCountsAgreeAndARoofThenDeleteLeavesEveryWall) {
    make_room();
    if (HasFatalFailure()) return;
    open_room();
    if (HasFatalFailure()) return;
    // Three clicks on the top of the front wall: everything attached, the four walls. The third
    // click counts only within the double-click time of the second one's handling, which a
    // loaded machine's paint in between can outlast: the three clicks are sent again (the first
    // of them selects afresh) until they count.
    std::string selected;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) ::usleep(600 * 1000);  // past the double-click time: a fresh first click
        xdo("mousemove --sync " + at(3, -1.75) + " click --repeat 3 --delay 80 1");
        selected = status_once(starts("Selected everything attached: "));
        if (selected.rfind("Selected everything attached: ", 0) == 0) break;
    }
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
    std::string info;
    for (int attempt = 0; attempt < 40 && info != entities; ++attempt) {
        info = capture_field("entity_info");
        if (info != entities) ::usleep(250 * 1000);
    }
    EXPECT_EQ(info, entities) << selected;

    choose_menu_item(1850);
    if (HasFatalFailure()) return;
    const std::string roofed = status_once(starts("Roof created"));
    ASSERT_EQ(roofed.rfind("Roof created", 0), 0u) << roofed;
    // Nothing is selected after the roof: not the walls' faces, not their edges.
    std::string after_roof;
    for (int attempt = 0; attempt < 40 && after_roof != "Nothing selected"; ++attempt) {
        after_roof = capture_field("entity_info");
        if (after_roof != "Nothing selected") ::usleep(250 * 1000);
    }
    EXPECT_EQ(after_roof, "Nothing selected");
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
