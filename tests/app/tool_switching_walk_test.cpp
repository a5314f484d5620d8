// Tool switching, the lock notes of the prompt, the drawing plane and the Opening tool in the
// real window, as a new user drives them with the keyboard and the mouse: the measurement
// box after a switch away and back, the status line with an axis lock held, a rectangle
// begun on a wall and finished over the sky, and a door cut into the demo townhouse's side
// wall, each read back from the window's capture or from the saved file by the console. Runs
// on a private Xvfb with synthetic input (xdotool); every wait is a bounded retry on a
// condition.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::PixelBox;

class ToolSwitchingWalk : public testing::DrivenDisplayProgram {
  protected:
    test::Run cli(const std::vector<std::string>& args) { return test::run_cli_in(root_, args); }

    // One field of the capture's text file ("status", "vcb_label", "vcb_value", "vcb_typing").
    std::string captured(const std::string& field) {
        const std::string base = (root_ / "field").string();
        const auto reply = gui::channel_send(socket_, {kMsgCapture, 0, 0, base}, 20000);
        if (!reply || *reply != 1) return "capture failed";
        const std::string text = testing::read_file_text(base + ".txt");
        const auto at = text.find(field + "\t");
        if (at == std::string::npos) return "";
        const auto start = at + field.size() + 1;
        return text.substr(start, text.find('\n', start) - start);
    }
    // FIELD once WANTED holds for it (up to about ten seconds); the last one read.
    std::string captured_once(const std::string& field, const std::function<bool(const std::string&)>& wanted) {
        std::string value;
        for (int attempt = 0; attempt < 40; ++attempt) {
            value = captured(field);
            if (wanted(value)) break;
            ::usleep(250 * 1000);
        }
        return value;
    }
    void key(const std::string& keys) { xdo("key --clearmodifiers --delay 60 " + keys); }

    // The window's place on the screen.
    void window_geometry(int& x, int& y, int& w, int& h) {
        const std::string geometry =
            testing::run_output("DISPLAY=" + display_ + " xdotool getwindowgeometry --shell " + window_ + " 2>/dev/null");
        const auto field = [&](const std::string& name) {
            const auto at = geometry.find(name + "=");
            return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
        };
        x = field("X"), y = field("Y"), w = field("WIDTH"), h = field("HEIGHT");
    }
    // The cursor moved to the screen point, painted, then clicked there.
    void click_at(int x, int y) {
        xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
        paint(2);
        xdo("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y));
        paint(1);
        xdo("click 1");
        paint(1);
    }
    // Ctrl+S, then waits until the file on disk changed from BEFORE (the save runs in the
    // background); true when it did within about ten seconds.
    bool save_and_wait(const std::string& before) {
        key("ctrl+s");
        for (int i = 0; i < 100; ++i) {
            if (testing::read_file_text((root_ / model_).string()) != before) return true;
            ::usleep(100 * 1000);
        }
        return false;
    }
    // The saved model with a view from EYE toward TARGET, Z up, parallel, HEIGHT metres tall.
    void look_at(Vec3 eye, Vec3 target, float height) {
        LoadedModel model;
        const std::string file = (root_ / model_).string();
        ASSERT_TRUE(load_native_model(model, file, true)) << model.message;
        Document& doc = model.document;
        doc.view_saved = true;
        doc.view.eye = eye;
        doc.view.target = target;
        doc.view.up = {0, 0, 1};
        doc.view.ortho = true;
        doc.view.ortho_height = height;
        ASSERT_TRUE(model.save_to(file));
    }
};

// An empty model for the keyboard walks.
void write_empty_model(const std::filesystem::path& file) {
    Document doc;
    MaterialLibrary materials;
    materials.add(Material{});
    ASSERT_TRUE(save_native_model(file.string(), doc, materials, nullptr));
}

TEST_F(ToolSwitchingWalk, ATypedLineLengthIsGoneAfterSwitchingToPushPullAndBack) {
    model_ = "empty.zelk";
    write_empty_model(root_ / model_);
    open_model();
    if (HasFatalFailure()) return;
    // The line's first point on the ground, then its length typed.
    const std::string idle = captured("status");
    key("l");
    captured_once("status", [&](const std::string& s) { return s != idle; });
    int x = 0, y = 0, w = 0, h = 0;
    window_geometry(x, y, w, h);
    ASSERT_GT(w, 200);
    click_at(x + w / 2 - 100, y + h / 2 + 100);
    key("2");
    EXPECT_EQ(captured_once("vcb_typing", [](const std::string& v) { return v == "1"; }), "1");
    EXPECT_NE(captured("vcb_value").find('2'), std::string::npos) << captured("vcb_value");
    // Push/Pull, then Line again: each switch rewrites the status line.
    const std::string typing = captured("status");
    key("p");
    const std::string push = captured_once("status", [&](const std::string& s) { return s != typing; });
    key("l");
    captured_once("status", [&](const std::string& s) { return s != push; });
    EXPECT_EQ(captured("vcb_typing"), "0");
    EXPECT_EQ(captured("vcb_value").find('2'), std::string::npos) << captured("vcb_value");
}

TEST_F(ToolSwitchingWalk, WithTheBlueAxisLockedThePromptsCarryTheirNotes) {
    model_ = "empty.zelk";
    write_empty_model(root_ / model_);
    open_model();
    if (HasFatalFailure()) return;
    const auto ends_with = [](const std::string& tail) {
        return [tail](const std::string& s) {
            return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
        };
    };
    // Line follows the lock: Up locks the blue axis.
    key("l Up");
    const std::string line = captured_once("status", ends_with(" Locked to the blue axis."));
    EXPECT_TRUE(ends_with(" Locked to the blue axis.")(line)) << line;
    // Rectangle's arrows lock its drawing plane, so the blue axis is locked with Ctrl+3; the
    // Rectangle draws corner to corner and says so.
    key("r ctrl+3");
    const std::string rectangle = captured_once("status", ends_with("Rectangle draws corner to corner and ignores it"));
    EXPECT_TRUE(ends_with("Rectangle draws corner to corner and ignores it")(rectangle)) << rectangle;
}

TEST_F(ToolSwitchingWalk, ARectangleBegunOnAWallAndFinishedOverTheSkyStaysInTheWallsPlane) {
    // A magenta wall 10 m wide and 3 m tall at y = 0, facing the eye at -y.
    model_ = "wall.zelk";
    {
        Mesh mesh;
        const auto a = mesh.add_vertex({-5, 0, 0});
        const auto b = mesh.add_vertex({5, 0, 0});
        const auto c = mesh.add_vertex({5, 0, 3});
        const auto d = mesh.add_vertex({-5, 0, 3});
        const std::optional<std::uint32_t> face = mesh.add_quad(a, b, c, d);
        ASSERT_TRUE(face.has_value());
        mesh.set_face_material(*face, 1);
        mesh.link_shared_edges();
        Document doc;
        MaterialLibrary materials;
        materials.add(Material{});
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials.add(magenta);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    }
    look_at({0, -40, 1.5f}, {0, 0, 1.5f}, 8);
    if (HasFatalFailure()) return;
    const std::string before = testing::read_file_text((root_ / model_).string());
    open_model();
    if (HasFatalFailure()) return;
    PixelBox wall;
    for (int attempt = 0; attempt < 40 && wall.height() < 100; ++attempt) {
        paint(1);
        wall = testing::magenta_box(shoot(root_ / "wall.png"));
        if (wall.height() < 100) ::usleep(250 * 1000);
    }
    ASSERT_GE(wall.height(), 100);
    ASSERT_GT(wall.top, 120);  // sky above the wall
    const std::string idle = captured("status");
    key("r");
    captured_once("status", [&](const std::string& s) { return s != idle; });
    // First corner low on the wall, second well above its top edge, over nothing.
    const int mid_x = (wall.left + wall.right) / 2;
    click_at(mid_x - 120, wall.bottom - wall.height() / 4);
    click_at(mid_x + 120, std::max(5, wall.top - 100));
    ASSERT_TRUE(save_and_wait(before));
    const test::Run box = cli({"faces-aabb", "--in", (root_ / model_).string()});
    ASSERT_EQ(box.code, 0) << box.err;
    float min[3] = {}, max[3] = {};
    int count = 0;
    ASSERT_EQ(std::sscanf(box.out.c_str(), "ok=1 count=%d min=%f,%f,%f max=%f,%f,%f", &count, &min[0], &min[1],
                          &min[2], &max[0], &max[1], &max[2]),
              7)
        << box.out;
    EXPECT_GT(count, 1) << box.out;      // the rectangle was made
    EXPECT_GT(max[2], 3.2f) << box.out;  // it reaches above the wall's top
    EXPECT_NEAR(min[1], 0.0f, 1e-4f) << box.out;
    EXPECT_NEAR(max[1], 0.0f, 1e-4f) << box.out;  // one y: in the wall's plane
}

TEST_F(ToolSwitchingWalk, DAndAClickOnTheTownhousesSideWallCutADoor) {
    model_ = "townhouse.zelk";
    const std::string file = (root_ / model_).string();
    const test::Run made = cli({"shell-townhouse", "--out", file});
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    // The ground storey's side wall facing +x, seen straight on.
    look_at({60, 6, 1.65f}, {5, 6, 1.65f}, 6);
    if (HasFatalFailure()) return;
    LoadedModel original;
    ASSERT_TRUE(load_native_model(original, file, true)) << original.message;
    std::set<std::tuple<float, float, float>> known;
    for (const Vertex& v : original.mesh.vertices())
        if (v.alive) known.insert({v.x, v.y, v.z});
    const std::string before = testing::read_file_text(file);
    open_model();
    if (HasFatalFailure()) return;
    key("d");
    captured_once("status", [](const std::string& s) { return !s.empty() && s.rfind("Loaded", 0) != 0; });
    int x = 0, y = 0, w = 0, h = 0;
    window_geometry(x, y, w, h);
    ASSERT_GT(w, 200);
    click_at(x + w / 2 - 100, y + h / 2);
    EXPECT_EQ(captured("status").rfind("No door", 0), std::string::npos) << captured("status");
    ASSERT_TRUE(save_and_wait(before));
    LoadedModel cut;
    ASSERT_TRUE(load_native_model(cut, file, true)) << cut.message;
    // The corners the cut added span the door: 0.9 m along the wall, 2.1 m up from the floor.
    Aabb added;
    int added_count = 0;
    for (const Vertex& v : cut.mesh.vertices()) {
        if (!v.alive || known.count({v.x, v.y, v.z})) continue;
        ++added_count;
        added.include_point({v.x, v.y, v.z});
    }
    ASSERT_GE(added_count, 4);
    EXPECT_NEAR(added.max.y - added.min.y, 0.9f, 1e-3f);
    EXPECT_NEAR(added.max.z - added.min.z, 2.1f, 1e-3f);
    EXPECT_NEAR(added.min.z, 0.0f, 1e-3f);
    EXPECT_GT(added.min.x, 4.5f);  // in the wall facing +x
}

}  // namespace
}  // namespace zelkor
