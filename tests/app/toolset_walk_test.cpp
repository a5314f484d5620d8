// The toolset commands in the real window: ZodOd 101 from the viewport's right-click menu and
// from the Tools menu on a model with a duplicate face (its results box, Yes to the purge
// question, its report, and one Ctrl+Z giving back both the face and the purged definition), and
// Nest Cut List from the Panel menu on three 600 x 400 x 18 mm boards, whose percentage is the
// console's nesting of the same rows. Runs on a private Xvfb with synthetic input (xdotool); every
// wait is a bounded retry on a condition.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/services/status_texts.h"
#include "app/chrome/context_menus.h"
#include "app/chrome/menu_bar.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "menu_keys.h"
#include "support/box_mesh.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::downs_to;

class ToolsetWalk : public testing::DrivenDisplayProgram {
  protected:
    test::Run cli(const std::vector<std::string>& args) { return test::run_cli_in(root_, args); }
    std::string file() const { return (root_ / model_).string(); }

    // Saves DOC seen from above, 8 m tall, with material 1 magenta (so that a screenshot finds
    // the faces painted with it).
    void save(Document& doc) {
        testing::look_from_above(doc, 8);
        MaterialLibrary materials;
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials.add(Material{});
        materials.add(magenta);
        ASSERT_TRUE(save_native_model(file(), doc, materials, nullptr));
    }
    // The first shown box captioned "Zelkor" other than PREVIOUS, within about ten seconds;
    // "" when none shows.
    std::string box_other_than(const std::string& previous) {
        for (int i = 0; i < 100; ++i) {
            const std::string out =
                testing::run_output("DISPLAY=" + display_ +
                                    " xdotool search --onlyvisible --name '^Zelkor$' 2>/dev/null");
            std::size_t at = 0;
            while (at < out.size()) {
                const std::size_t end = out.find('\n', at);
                const std::string id = out.substr(at, end == std::string::npos ? end : end - at);
                if (!id.empty() && id != previous) return id;
                if (end == std::string::npos) break;
                at = end + 1;
            }
            ::usleep(100 * 1000);
        }
        return "";
    }
    bool box_shown(const std::string& id) {
        const std::string out = testing::run_output(
            "DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Zelkor$' 2>/dev/null");
        return out.find(id) != std::string::npos;
    }
    // Presses KEY in the box ID until it closes (a key sent before the box takes the focus
    // is lost; pressing again is harmless because a closed box takes no keys).
    bool answer(const std::string& id, const std::string& key) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            xdo("key --clearmodifiers " + key);
            for (int i = 0; i < 30; ++i) {
                if (!box_shown(id)) return true;
                ::usleep(100 * 1000);
            }
        }
        return false;
    }
    // The console's definition listing of the saved model.
    std::string definitions() { return cli({"defs", "--in", file()}).out; }
};

// The right click selects the face under it, so ZodOd 101 from the viewport menu repairs that
// selection and shows its results without the purge question, which only the whole-model run
// asks: with nothing selected the viewport menu holds no ZodOd 101, so that run comes from the
// Tools menu.
TEST_F(ToolsetWalk, ZodOdRepairsPurgesAndOneUndoRestoresBoth) {
    model_ = "fixit.zelk";
    Document doc;
    Mesh& root = doc.model_mesh();
    const std::vector<std::uint32_t> box = test::add_box(root, {0, 0, 0}, {1, 1, 1});
    root.link_shared_edges();
    std::uint32_t top = box[0];
    for (std::uint32_t f : box)
        if (root.faces()[f].normal.z > 0.5f) top = f;
    ASSERT_TRUE(root.add_ngon(root.face_vertices(top)).has_value());  // a duplicate face
    for (std::uint32_t f : root.alive_faces()) root.faces().write(f).material = 1;
    ComponentDefinition spare;
    spare.id = "SpareShelf";
    spare.name = "SpareShelf";
    test::add_box(spare.mesh, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    doc.add_definition(std::move(spare));
    save(doc);
    if (HasFatalFailure()) return;
    ASSERT_NE(definitions().find("SpareShelf"), std::string::npos);
    open_model();
    if (HasFatalFailure()) return;
    const std::string seven = "faces=7 world_faces=7 instances=0 groups=0 size=(1,1,1)";
    const std::string six = "faces=6 world_faces=6 instances=0 groups=0 size=(1,1,1)";

    // The right click on the box's top face.
    const testing::PixelBox shown = settled_magenta("box.png");
    ASSERT_GT(shown.width(), 10);
    AppState selected;
    int downs = 0;
    {
        ScopedAppState guard{selected};
        selected.selected_faces = {top};
        downs = downs_to(viewport_context_menu_items(selected), 3490);
    }
    ASSERT_GT(downs, 0);
    xdo("mousemove --sync " + std::to_string((shown.left + shown.right) / 2) + " " +
        std::to_string((shown.top + shown.bottom) / 2));
    status_once([](const std::string&) { return true; });
    xdo("click 3");
    ASSERT_TRUE(windows_shown(2));
    std::string keys;
    for (int i = 0; i < downs; ++i) keys += " Down";
    xdo("key --delay 50" + keys);
    xdo("key Return");
    const std::string selection_results = box_other_than("");
    ASSERT_FALSE(selection_results.empty()) << "no results box";
    ASSERT_TRUE(answer(selection_results, "Return"));
    ASSERT_TRUE(windows_shown(1, true)) << "a purge question after a selection's repair";
    EXPECT_EQ(
        status_once([](const std::string& s) { return s == "Solidify and clean-up the model."; }),
        "Solidify and clean-up the model.");
    // Back to the model as saved, then nothing selected: a click on empty ground. The file
    // on disk still holds the seven faces the test wrote, so the wait is for the repaired
    // six: waiting for seven would read the old file before the window's save replaced it,
    // skip the undo, and leave the selection's repair in the model for the rest of the walk.
    if (save_and_read_stats(six) == six) xdo("key --clearmodifiers ctrl+z");
    EXPECT_EQ(save_and_read_stats(seven), seven);
    xdo("mousemove --window " + window_ + " 160 260");
    xdo("click 1");
    status_once([](const std::string&) { return true; });

    // Tools > ZodOd 101 on the whole model: the item before the menu's last (the arrows
    // skip the items greyed for an empty selection, so the walk counts from the end).
    for (const gui::MenuItem& m : build_menu_bar(MenuBarInputs{})) {
        if (m.label != "&Tools") continue;
        ASSERT_GE(m.children.size(), 2u);
        ASSERT_EQ(m.children[m.children.size() - 2].id, 3490);
    }
    xdo("key --clearmodifiers alt+t");
    ASSERT_TRUE(windows_shown(2));
    xdo("key --delay 80 Up Up Return");
    const std::string results = box_other_than("");
    ASSERT_FALSE(results.empty()) << "no results box";
    ASSERT_TRUE(answer(results, "Return"));
    const std::string question = box_other_than(results);
    ASSERT_FALSE(question.empty()) << "no purge question";
    ASSERT_TRUE(answer(question, "alt+y"));
    const std::string report = box_other_than(question);
    ASSERT_FALSE(report.empty()) << "no purge report";
    ASSERT_TRUE(answer(report, "Return"));
    ASSERT_TRUE(windows_shown(1, true));

    EXPECT_EQ(save_and_read_stats(six), six);
    EXPECT_EQ(definitions().find("SpareShelf"), std::string::npos) << definitions();
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_EQ(save_and_read_stats(seven), seven);
    EXPECT_NE(definitions().find("SpareShelf"), std::string::npos) << definitions();
}

TEST_F(ToolsetWalk, NestCutListOfThreeBoardsMatchesTheConsoleNesting) {
    model_ = "boards.zelk";
    Document doc;
    for (int i = 0; i < 3; ++i) {
        SceneNode* g = doc.create_group(doc.root(), "Board " + std::to_string(i + 1));
        test::add_box(g->mesh, {i * 1.0f, 0, 0}, {i * 1.0f + 0.6f, 0.4f, 0.018f});
        g->mesh.link_shared_edges();
    }
    save(doc);
    if (HasFatalFailure()) return;
    // The console nests the same rows on the same sheet.
    const test::Run twin =
        cli({"nest-sheet", "--cut-list",
             "Board 1,0.6,0.4,1,none,0;Board 2,0.6,0.4,1,none,0;Board 3,0.6,0.4,1,none,0",
             "--sheet-thickness", "0.018", "--sheet-trim", "0.005", "--sheet-kerf", "0.0032",
             "--sheet-faces", "1"});
    ASSERT_EQ(twin.code, 0) << twin.out << twin.err;
    const auto at = twin.out.find(" utilisation=");
    ASSERT_NE(at, std::string::npos) << twin.out;
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "Nested 3 of 3 parts on 1 sheet(s), %.0f%% of the sheet used.",
                  std::strtod(twin.out.c_str() + at + 13, nullptr) * 100.0);
    open_model();
    if (HasFatalFailure()) return;

    // Panel > Nest Cut List, reached by the letters of the bar and of the item.
    std::vector<std::string> letters;
    ASSERT_TRUE(testing::keys_to(build_menu_bar(MenuBarInputs{}), 1932, letters));
    ASSERT_EQ(letters.size(), 2u);
    ASSERT_FALSE(letters[0].empty());
    ASSERT_FALSE(letters[1].empty());
    xdo("key --clearmodifiers alt+" + letters[0]);
    ASSERT_TRUE(windows_shown(2));
    xdo("key " + letters[1]);
    ASSERT_TRUE(windows_shown(1, true));
    const std::string status =
        status_once([](const std::string& s) { return s.rfind("Nested ", 0) == 0; });
    EXPECT_EQ(status, expected);
    // The model is left as it was.
    EXPECT_EQ(saved_stats(model_).rfind("faces=0 world_faces=18 instances=0 groups=3", 0), 0u)
        << saved_stats(model_);
}

// On one model: a closed box (magenta, for the screenshot), a strip of seven quads and four
// loose lines closing a square, seen from above. Select Opposite Face on the box's top selects
// two faces, "Connected Faces by Angle" refuses 200, Select Loop on one quad of the strip takes
// all seven, and Face Maker on the selected lines makes one face that
// one Ctrl+Z takes back.
TEST_F(ToolsetWalk, SelectionKitSelectLoopAndFaceMakerThroughTheMenus) {
    model_ = "kit.zelk";
    Document doc;
    Mesh& root = doc.model_mesh();
    test::add_box(root, {0, 0, 0}, {1, 1, 1});
    for (std::uint32_t f : root.alive_faces()) root.faces().write(f).material = 1;
    std::vector<std::uint32_t> strip;
    for (int c = 0; c <= 7; ++c) strip.push_back(root.add_vertex({-3.0f + c, -3.0f, 0}));
    for (int c = 0; c <= 7; ++c) strip.push_back(root.add_vertex({-3.0f + c, -2.0f, 0}));
    for (int c = 0; c < 7; ++c)
        ASSERT_TRUE(root.add_quad(strip[c], strip[c + 1], strip[c + 9], strip[c + 8]));
    root.link_shared_edges();
    const Vec3 corner[4] = {{-4, 2, 0}, {-3, 2, 0}, {-3, 3, 0}, {-4, 3, 0}};
    for (int i = 0; i < 4; ++i) root.add_curve({corner[i], corner[(i + 1) % 4]}, false);
    save(doc);
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const std::string before = saved_stats(model_);
    ASSERT_EQ(before.rfind("faces=13 ", 0), 0u) << before;

    // World x, y on the ground to a screen pixel: the box's top spans x and y 0 to 1.
    const testing::PixelBox top = settled_magenta("kit.png");
    ASSERT_GT(top.width(), 10);
    const double scale = top.width();
    const auto click_at = [&](double x, double y) {
        xdo("mousemove --sync " + std::to_string(static_cast<int>(top.left + x * scale)) + " " +
            std::to_string(static_cast<int>(top.bottom - y * scale)));
        xdo("click 1");
    };
    const auto status_starting = [&](const std::string& head) {
        return status_once([&](const std::string& s) { return s.rfind(head, 0) == 0; });
    };

    click_at(0.5, 0.5);
    choose_menu_item(3959);
    // The status line shows the texts polished into sentences.
    EXPECT_EQ(status_starting("Select Opposite Face"),
              compose_tool_hint("Select Opposite Face: 2 face(s) selected"));

    choose_menu_item(3980);
    ASSERT_TRUE(window_titled_shown("Connected Faces by Angle"));
    xdo("key --clearmodifiers ctrl+a");
    xdo("type --delay 50 200");
    xdo("key Return");
    EXPECT_EQ(status_starting("Connected Faces by Angle"),
              "Connected Faces by Angle: the angle must be between 0 and 180 degrees");
    ASSERT_TRUE(windows_shown(1, true));

    // Grow Loop has no menu entry and no key (the headless tests send its id); Select Loop on
    // one quad of the strip takes the whole strip.
    click_at(0.5, -2.5);  // the strip's fourth quad
    choose_menu_item(3806);
    EXPECT_EQ(status_starting("Select Loop"),
              compose_tool_hint("Select Loop \xc2\xb7 7 face(s), 0 edge(s) selected"));

    xdo("key --clearmodifiers ctrl+a");
    status_once([](const std::string&) { return true; });
    choose_menu_item(3308);
    const std::string made =
        "Face Maker: t\xe1\xba\xa1o 1 m\xe1\xba\xb7t \xe2\x80\xa2 Ctrl+Z \xc4\x91\xe1\xbb\x83 "
        "ho\xc3\xa0n t\xc3\xa1"
        "c";
    EXPECT_EQ(status_starting("Face Maker"), made);
    EXPECT_EQ(save_and_read_stats("x").rfind("faces=14 ", 0), 0u) << saved_stats(model_);
    xdo("key --clearmodifiers ctrl+z");
    const std::string undone = save_and_read_stats(before);
    EXPECT_EQ(undone, before);
}

}  // namespace
}  // namespace zelkor
