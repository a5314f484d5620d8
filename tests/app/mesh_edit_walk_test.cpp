// The face keys, Intersect Faces and the hole filler in the real window, used as a user uses
// them: a selected box turned by Alt+F6 and scaled up and down by Ctrl+Alt+Shift+9 and 0, a
// picked square inset by Ctrl+Alt+I and its inset quad cut in two by Ctrl+Alt+T, two crossing
// boxes cut by the right-click menu's Intersect Faces > With Model, and a box without its top
// closed by Ctrl+Alt+L, which the console's STL export and admesh read back as one closed
// part. Runs on a private Xvfb with synthetic input (xdotool); every wait is a bounded retry
// on a condition.
#include <functional>
#include <string>

#include "app/chrome/context_menus.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "exchange/peers/peer_tools.h"
#include "menu_keys.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

class MeshEditWalk : public testing::DrivenDisplayProgram {
  protected:
    void key(const std::string& keys) { xdo("key --clearmodifiers --delay 60 " + keys); }
    // Sends KEYS until the status line satisfies WANTED (a key the window never took is sent
    // again, at most three times); the last status.
    std::string press_until(const std::string& keys,
                            const std::function<bool(const std::string&)>& wanted) {
        std::string status;
        for (int attempt = 0; attempt < 3; ++attempt) {
            xdo("windowfocus --sync " + window_);
            key(keys);
            status = status_once(wanted);
            if (wanted(status)) break;
        }
        return status;
    }
    // Clicks the middle of the viewport, then sends KEYS, until the status satisfies WANTED
    // (at most three rounds); the last status.
    std::string click_then(const std::string& keys,
                           const std::function<bool(const std::string&)>& wanted) {
        std::string status;
        for (int attempt = 0; attempt < 3; ++attempt) {
            xdo("windowfocus --sync " + window_);
            xdo("mousemove --window " + window_ + " --sync 720 480 click 1");
            ::usleep(300 * 1000);
            key(keys);
            status = status_once(wanted);
            if (wanted(status)) break;
        }
        return status;
    }
    void save_box(bool open_top) {
        Document doc;
        MaterialLibrary materials;
        materials.add(Material{});
        Mesh mesh;
        const auto faces = test::add_box(mesh, {0, 0, 0}, {1, 1, 1});
        mesh.link_shared_edges();
        if (open_top) mesh.erase_face(faces[1]);
        testing::look_from_above(doc, 8);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    }
};

TEST_F(MeshEditWalk, FaceKeysTurnAndScaleASelectedBox) {
    model_ = "box.zelk";
    save_box(false);
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const std::string selected = press_until("ctrl+a", [](const std::string& s) {
        return s.find("entities selected") != std::string::npos;
    });
    ASSERT_NE(selected.find("entities selected"), std::string::npos) << selected;

    const std::string rotated =
        press_until("alt+F6", [](const std::string& s) { return s == "Rotated 8 vertices"; });
    EXPECT_EQ(rotated, "Rotated 8 vertices");
    const std::string grown = press_until("ctrl+alt+shift+9", [](const std::string& s) {
        return s.rfind("Scaled 8 vertices (selection grown", 0) == 0;
    });
    EXPECT_EQ(grown, "Scaled 8 vertices (selection grown 10.0%)");
    const std::string shrunk = press_until("ctrl+alt+shift+0", [](const std::string& s) {
        return s.rfind("Scaled 8 vertices (selection shrunk", 0) == 0;
    });
    EXPECT_EQ(shrunk, "Scaled 8 vertices (selection shrunk 9.1%)");
}

// One large square filling the view from above: a click in the middle picks it, Ctrl+Alt+I
// insets it, and a click on the inset face and Ctrl+Alt+T cut that quad into two triangles.
TEST_F(MeshEditWalk, InsetThenTriangulateThePickedFace) {
    model_ = "square.zelk";
    {
        Document doc;
        MaterialLibrary materials;
        materials.add(Material{});
        Mesh mesh;
        mesh.add_quad(mesh.add_vertex({-40, -40, 0}), mesh.add_vertex({40, -40, 0}),
                      mesh.add_vertex({40, 40, 0}), mesh.add_vertex({-40, 40, 0}));
        testing::look_from_above(doc, 8);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    }
    open_model();
    if (HasFatalFailure()) return;
    const std::string inset = click_then("ctrl+alt+i", [](const std::string& s) {
        return s.rfind("Inset Face: created new face F", 0) == 0;
    });
    EXPECT_EQ(inset.rfind("Inset Face: created new face F", 0), 0u) << inset;
    const std::string triangulated = click_then("ctrl+alt+t", [](const std::string& s) {
        return s == "Triangulated face into 2 triangles";
    });
    EXPECT_EQ(triangulated, "Triangulated face into 2 triangles");
    xdo("key --clearmodifiers ctrl+s");
    std::string stats;
    for (int i = 0; i < 100 && (stats = saved_stats(model_)).rfind("faces=3 ", 0) != 0; ++i)
        ::usleep(100 * 1000);
    EXPECT_EQ(stats.rfind("faces=3 ", 0), 0u) << stats;
}

// Two boxes of the model's own mesh passing through each other, all selected: the right-click
// menu's Intersect Faces > With Model cuts their crossing into the faces and counts it.
TEST_F(MeshEditWalk, RightClickIntersectWithModelCutsTwoCrossingBoxes) {
    model_ = "crossing.zelk";
    const auto add_boxes = [](Mesh& mesh) {
        test::add_box(mesh, {-1, -1, 0}, {1, 1, 1});
        test::add_box(mesh, {0, 0, 0.5f}, {2, 2, 1.5f});
        mesh.link_shared_edges();
    };
    {
        Document doc;
        MaterialLibrary materials;
        materials.add(Material{});
        Mesh mesh;
        add_boxes(mesh);
        testing::look_from_above(doc, 8);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    }
    // The viewport menu with the faces and edges selected, as the program builds it.
    int downs = 0;
    {
        AppState state;
        ScopedAppState guard{state};
        add_boxes(*state.root_mesh);
        state.selected_faces = state.root_mesh->alive_faces();
        for (std::uint32_t e = 0; e < state.root_mesh->edges().size(); ++e)
            state.selected_edges.push_back(e);
        downs = testing::downs_to(viewport_context_menu_items(state), 1726);
    }
    ASSERT_GT(downs, 0);
    open_model();
    if (HasFatalFailure()) return;
    const std::string selected = press_until("ctrl+a", [](const std::string& s) {
        return s.find("entities selected") != std::string::npos;
    });
    ASSERT_NE(selected.find("entities selected"), std::string::npos) << selected;
    std::string status;
    for (int attempt = 0; attempt < 3 && status.rfind("Intersect With Model: ", 0) != 0;
         ++attempt) {
        xdo("mousemove --window " + window_ + " --sync 720 480");
        status_once([](const std::string&) { return true; });
        xdo("click 3");
        if (!windows_shown(2)) continue;
        std::string keys;
        for (int i = 0; i < downs; ++i) keys += " Down";
        xdo("key --delay 50" + keys + " Right Return");
        status = status_once(
            [](const std::string& s) { return s.rfind("Intersect With Model: ", 0) == 0; });
    }
    EXPECT_EQ(status.rfind("Intersect With Model: ", 0), 0u) << status;
    EXPECT_NE(status.find(" crossing(s), "), std::string::npos) << status;
    EXPECT_EQ(status.find("(groups included)"), std::string::npos) << status;
}

TEST_F(MeshEditWalk, FillHolesClosesAnOpenBox) {
    model_ = "open.zelk";
    save_box(true);
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const std::string filled =
        press_until("ctrl+alt+l", [](const std::string& s) { return s.rfind("Filled ", 0) == 0; });
    EXPECT_EQ(filled, "Filled 1 hole(s), stitched 4 pair(s) (open edges: 4 -> 0)");
    xdo("key --clearmodifiers ctrl+s");
    std::string stats;
    for (int i = 0; i < 100 && (stats = saved_stats(model_)).rfind("faces=6 ", 0) != 0; ++i)
        ::usleep(100 * 1000);
    EXPECT_EQ(stats.rfind("faces=6 ", 0), 0u) << stats;

    const test::Run exported =
        test::run_cli_in(root_, {"export-stl", "--in", model_, "--out", "closed.stl"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const test::PeerRun check = test::run_peer({"admesh", (root_ / "closed.stl").string()});
    ASSERT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(test::admesh_number(check.out, "Number of parts"), 1) << check.out;
    EXPECT_EQ(test::admesh_number(check.out, "Edges fixed"), 0) << check.out;
    EXPECT_EQ(test::admesh_number(check.out, "Facets added"), 0) << check.out;
    EXPECT_NEAR(test::admesh_number(check.out, "Volume"), 1.0, 1e-4) << check.out;
}

}  // namespace
}  // namespace zelkor
