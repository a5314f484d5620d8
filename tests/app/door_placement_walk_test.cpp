// Y and a click on a wall of the console's townhouse in the real window, as a new user does
// it: the door's opening is cut through the wall and the door placed in it, and one Ctrl+Z
// takes back both (the saved model's counts, read by the console, go back to the generated
// ones). The clicked side wall is painted magenta so that the screen shows where it is and
// the opening shows as a gap in it. Runs on a private Xvfb with synthetic input (xdotool);
// every wait is a bounded retry on a condition.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::PixelBox;

class DoorPlacementWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "townhouse.zelk";
    }
    test::Run cli(const std::vector<std::string>& args) { return test::run_cli_in(root_, args); }
    std::string file() const { return (root_ / model_).string(); }

    // The console's townhouse with walls of their own thickness and no windows, its ground
    // storey's outer wall at x = 0 painted magenta, seen from that side in a parallel view
    // 12 m tall.
    void make_townhouse() {
        const test::Run made = cli({"gen-townhouse", "--hollow", "--no-windows", "--out", file()});
        ASSERT_EQ(made.code, 0) << made.out << made.err;
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        std::string message;
        ASSERT_TRUE(read_native_model_file(file(), doc, materials, mesh, &message, false))
            << message;
        std::int32_t wall = -1;
        float best = 0;
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            if (!mesh.faces()[f].alive || mesh.faces()[f].normal.x > -0.99f) continue;
            bool outer = true;
            for (std::uint32_t v : mesh.face_vertices(f))
                outer = outer && std::fabs(mesh.vertices()[v].x) < 1e-4f;
            const float area = mesh.face_area(f);
            if (outer && area > best) {
                best = area;
                wall = static_cast<std::int32_t>(f);
            }
        }
        ASSERT_GE(wall, 0);
        mesh.set_face_material(static_cast<std::uint32_t>(wall), add_magenta(materials));
        doc.scenes.clear();
        doc.view_saved = true;
        doc.view.eye = {-40, 6, 3};
        doc.view.target = {0, 6, 3};
        doc.view.up = {0, 0, 1};
        doc.view.ortho = true;
        doc.view.ortho_height = 12;
        ASSERT_TRUE(save_native_model(file(), doc, materials, &mesh));
    }
    // The console's `stats` fields "faces=N" and "instances=N" of the saved model.
    std::string counts() {
        const std::string out = cli({"stats", "--in", file()}).out;
        std::string text;
        for (const char* field : {" faces=", " instances="}) {
            const auto at = out.find(field);
            if (at == std::string::npos) return "";
            text += out.substr(at + 1, out.find(' ', at + 1) - at - 1) + " ";
        }
        return text;
    }
    static int instances(const std::string& counts) {
        const auto at = counts.find("instances=");
        return at == std::string::npos ? -1 : std::stoi(counts.substr(at + 10));
    }
    // Ctrl+S until the saved model's counts satisfy WANTED (the save runs in the background;
    // a repeated Ctrl+S saves the same model again); the last counts read.
    std::string save_until(const std::function<bool(const std::string&)>& wanted) {
        std::string read;
        for (int send = 0; send < 4; ++send) {
            xdo("key --clearmodifiers ctrl+s");
            for (int i = 0; i < 40; ++i) {
                if (wanted(read = counts())) return read;
                ::usleep(100 * 1000);
            }
        }
        return read;
    }
    // A ring of 0.2 m walls, 10 x 8 m and 3 m high, with a door's opening already cut by the
    // console through the middle of its front wall (y = -0.1, painted magenta), seen from the
    // front in a parallel view 6 m tall.
    void make_ring_with_opening() {
        const std::string path = file();
        const test::Run made = cli({"gen-wall", "--wall-path", "0,0 10,0 10,8 0,8", "--wall-closed", "--wall-height",
                                    "3", "--wall-thickness", "0.2", "--out", path});
        ASSERT_EQ(made.code, 0) << made.out << made.err;
        const auto front_faces = [&](Mesh& mesh) {
            std::vector<std::uint32_t> out;
            for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
                if (!mesh.faces()[f].alive || mesh.faces()[f].normal.y > -0.99f) continue;
                bool front = true;
                for (std::uint32_t v : mesh.face_vertices(f))
                    front = front && std::fabs(mesh.vertices()[v].y + 0.1f) < 1e-4f;
                if (front) out.push_back(f);
            }
            return out;
        };
        std::string message;
        {
            Document generated;
            MaterialLibrary generated_materials;
            Mesh walls;
            ASSERT_TRUE(read_native_model_file(path, generated, generated_materials, walls, &message, false))
                << message;
            const std::vector<std::uint32_t> front = front_faces(walls);
            ASSERT_EQ(front.size(), 1u);
            const test::Run cut = cli({"cut-door", "--face", std::to_string(front[0]), "--in", path, "--out", path});
            ASSERT_EQ(cut.code, 0) << cut.out << cut.err;
        }
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        ASSERT_TRUE(read_native_model_file(path, doc, materials, mesh, &message, false)) << message;
        const std::int32_t index = add_magenta(materials);
        for (std::uint32_t f : front_faces(mesh)) mesh.set_face_material(f, index);
        save_front_view(doc, materials, mesh, 5.0f);
    }
    // A magenta material added to MATERIALS; its index.
    static std::int32_t add_magenta(MaterialLibrary& materials) {
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        return static_cast<std::int32_t>(materials.add(magenta));
    }
    // DOC, without scenes, seen from the front in a parallel view 6 m tall looking at
    // (X, 0, 1.5), saved with MESH as its model to the test's file.
    void save_front_view(Document& doc, const MaterialLibrary& materials, const Mesh& mesh,
                         float x) {
        doc.scenes.clear();
        doc.view_saved = true;
        doc.view.eye = {x, -40, 1.5f};
        doc.view.target = {x, 0, 1.5f};
        doc.view.up = {0, 0, 1};
        doc.view.ortho = true;
        doc.view.ortho_height = 6;
        ASSERT_TRUE(save_native_model(file(), doc, materials, &mesh));
    }
    // The console's ring of 0.2 m walls (10 x 8 m, 3 m high, centred on 0,0 10,0 10,8 0,8)
    // moved into a group of the model whose transform moves it by (2, 1, 0), its front wall's
    // outer face (y = 0.9 in the world) painted magenta and seen from the front in a parallel
    // view 6 m tall looking at the wall's middle.
    void make_grouped_ring() {
        const std::string path = file();
        const test::Run made =
            cli({"gen-wall", "--wall-path", "0,0 10,0 10,8 0,8", "--wall-closed", "--wall-height",
                 "3", "--wall-thickness", "0.2", "--out", path});
        ASSERT_EQ(made.code, 0) << made.out << made.err;
        Document doc;
        MaterialLibrary materials;
        Mesh walls;
        std::string message;
        ASSERT_TRUE(read_native_model_file(path, doc, materials, walls, &message, false))
            << message;
        const std::int32_t index = add_magenta(materials);
        for (std::uint32_t f = 0; f < walls.faces().size(); ++f)
            if (walls.faces()[f].alive && walls.faces()[f].normal.y < -0.99f &&
                std::fabs(walls.face_center(f).y + 0.1f) < 1e-4f)
                walls.set_face_material(f, index);
        SceneNode* group = doc.create_group(doc.root(), "Walls");
        ASSERT_NE(group, nullptr);
        group->mesh = std::move(walls);
        group->transform = Mat4::translation({2, 1, 0});
        save_front_view(doc, materials, Mesh{}, 7.0f);
    }
    // The screen point of wall point (U, Z) in metres, U along the wall from the middle of the
    // view and Z up from its foot, on a wall 3 m tall that shows as WALL.
    static std::string on_wall(const PixelBox& wall, double u, double z) {
        const double per_metre = wall.height() / 3.0;
        return std::to_string(
                   static_cast<int>(std::lround((wall.left + wall.right) / 2.0 + u * per_metre))) +
               " " + std::to_string(static_cast<int>(std::lround(wall.bottom - z * per_metre)));
    }
    // The screen pixel column of world X and row of height Z on the grouped ring's front wall
    // (the view looks at x = 7) that shows as WALL.
    static int column_of(const PixelBox& wall, double x) {
        return static_cast<int>(
            std::lround((wall.left + wall.right) / 2.0 + (x - 7.0) * wall.height() / 3.0));
    }
    static int row_of(const PixelBox& wall, double z) {
        return static_cast<int>(std::lround(wall.bottom - z * wall.height() / 3.0));
    }
    // The box of the preview's dark lines drawn over the magenta wall: of the pixels dark in
    // SHOT and not in BEFORE (the same view without the preview) with magenta 4 pixels to
    // either side or above and below (a line on the wall; the snap's label box is not magenta
    // round its text), the outer columns and the top row that hold 20 of them or more (not
    // the 7-pixel marker), down to where those columns end (a bottom line on the wall's foot
    // does not show against it).
    static PixelBox preview_lines(const Image& shot, const Image& before) {
        const auto dark = [](const testing::Rgb& p) { return p.r < 110 && p.g < 110 && p.b < 110; };
        const auto magenta = [](const testing::Rgb& p) { return p.r >= p.g + 60 && p.b >= p.g + 60; };
        std::vector<std::uint8_t> on(static_cast<std::size_t>(shot.width) * shot.height, 0);
        std::vector<int> rows(static_cast<std::size_t>(shot.height), 0);
        std::vector<int> columns(static_cast<std::size_t>(shot.width), 0);
        for (int y = 4; y + 4 < shot.height; ++y)
            for (int x = 4; x + 4 < shot.width; ++x) {
                if (!dark(testing::pixel(shot, x, y)) || dark(testing::pixel(before, x, y))) continue;
                const bool across = magenta(testing::pixel(shot, x - 4, y)) &&
                                    magenta(testing::pixel(shot, x + 4, y));
                const bool along = magenta(testing::pixel(shot, x, y - 4)) &&
                                   magenta(testing::pixel(shot, x, y + 4));
                if (!across && !along) continue;
                on[static_cast<std::size_t>(y) * shot.width + x] = 1;
                ++rows[static_cast<std::size_t>(y)];
                ++columns[static_cast<std::size_t>(x)];
            }
        PixelBox box;
        for (int x = 0; x < shot.width; ++x)
            if (columns[static_cast<std::size_t>(x)] >= 20) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
            }
        for (int y = 0; y < shot.height; ++y)
            if (rows[static_cast<std::size_t>(y)] >= 20) box.top = std::min(box.top, y);
        if (box.right < box.left) return box;
        for (int x : {box.left, box.left + 1, box.left + 2, box.right - 2, box.right - 1, box.right})
            for (int y = 0; y < shot.height; ++y)
                if (on[static_cast<std::size_t>(y) * shot.width + x]) box.bottom = std::max(box.bottom, y);
        return box;
    }
    // With the Select tool (Space) and the pointer at WHERE, the screen; then KEYS until the
    // status line satisfies PROMPT, and the box of the preview's lines once it shows and
    // holds still.
    PixelBox preview_at(const std::string& where, const std::string& keys,
                        const std::function<bool(const std::string&)>& prompt) {
        key_until("space", starts("Click or drag to select"));
        xdo("mousemove --sync " + where);
        paint(1);
        const Image before = shoot(root_ / "before.png");
        const std::string status = key_until(keys, prompt);
        EXPECT_TRUE(prompt(status)) << status;
        PixelBox box, last;
        for (int attempt = 0; attempt < 40; ++attempt) {
            paint(1);
            box = preview_lines(shoot(root_ / "preview.png"), before);
            if (box.width() > 10 && box.left == last.left && box.right == last.right &&
                box.top == last.top && box.bottom == last.bottom)
                break;
            last = box;
            ::usleep(250 * 1000);
        }
        return box;
    }
    // BOX (world bounds on the grouped ring's front wall) as its pixels on WALL match the
    // preview's lines SHOWN, within 3 pixels each side.
    static void expect_shown_as(const PixelBox& shown, const PixelBox& wall, const Aabb& box) {
        EXPECT_NEAR(shown.left, column_of(wall, box.min.x), 3);
        EXPECT_NEAR(shown.right, column_of(wall, box.max.x), 3);
        EXPECT_NEAR(shown.top, row_of(wall, box.max.z), 3);
        EXPECT_NEAR(shown.bottom, row_of(wall, box.min.z), 3);
    }
    // The saved model's group of walls (the root's only group); null when none.
    static const SceneNode* walls_group(const LoadedModel& model) {
        for (const auto& child : model.document.root()->children)
            if (child->kind == SceneNode::Group) return child.get();
        return nullptr;
    }
    // The magenta wall once it shows (its box; its pixels to COUNT), then Y until the Place
    // Component prompt stands; failures are the test's.
    PixelBox wall_and_place_prompt(std::size_t* count = nullptr);
    // The magenta wall once it shows at least 100 pixels tall (about ten seconds at most).
    PixelBox shown_wall(std::size_t* count = nullptr);
    // The magenta pixels of the screen now: their box and their number.
    PixelBox wall_box(std::size_t* count = nullptr) {
        paint(1);
        const Image shot = shoot(root_ / "wall.png");
        if (count) {
            *count = 0;
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x) {
                    const testing::Rgb p = testing::pixel(shot, x, y);
                    *count += p.r >= p.g + 60 && p.b >= p.g + 60;
                }
        }
        return testing::magenta_box(shot);
    }
};

PixelBox DoorPlacementWalk::shown_wall(std::size_t* count) {
    PixelBox wall;
    for (int attempt = 0; attempt < 40 && wall.height() < 100; ++attempt) {
        wall = wall_box(count);
        if (wall.height() < 100) ::usleep(250 * 1000);
    }
    return wall;
}

PixelBox DoorPlacementWalk::wall_and_place_prompt(std::size_t* count) {
    const PixelBox wall = shown_wall(count);
    EXPECT_GE(wall.height(), 100);
    if (wall.height() < 100) return wall;
    const std::string prompt = key_until("y", [](const std::string& s) { return s.rfind("Place ", 0) == 0; });
    EXPECT_EQ(prompt.rfind("Place ", 0), 0u) << prompt;
    return wall;
}

// The door of the Components panel (Y makes it current and starts the placement) clicked
// through an opening already in a wall: it is set into that opening, and the walls are not
// cut again (the click's ray meets the far wall's inner face through the opening, which the
// placement before took for the wall to cut).
TEST_F(DoorPlacementWalk, AClickThroughAnOpeningAlreadyInTheWallSetsTheDoorInItWithoutASecondCut) {
    model_ = "ring.zelk";
    make_ring_with_opening();
    if (HasFatalFailure()) return;
    const std::string before = counts();
    ASSERT_EQ(instances(before), 0) << before;
    open_model();
    if (HasFatalFailure()) return;
    const PixelBox wall = wall_and_place_prompt();
    if (HasFailure()) return;
    // The middle of the opening: the wall's middle across, 0.9 m above its foot (of 3 m).
    const std::string where = std::to_string((wall.left + wall.right) / 2) + " " +
                              std::to_string(wall.bottom - wall.height() * 3 / 10);
    const std::string tail = " placed in the opening. Click another wall to place one more.";
    std::string status;
    for (int send = 0; send < 4 && status.find("placed") == std::string::npos; ++send) {
        xdo("mousemove --sync " + where + " click 1");
        status = status_once([](const std::string& s) { return s.find("placed") != std::string::npos; });
    }
    ASSERT_GT(status.size(), tail.size()) << status;
    EXPECT_EQ(status.substr(status.size() - tail.size()), tail) << status;
    // Saved: one door more, and the walls' faces as they were.
    const std::string after = save_until([](const std::string& c) { return instances(c) == 1; });
    EXPECT_EQ(instances(after), 1) << after;
    EXPECT_EQ(after.substr(0, after.find(' ')), before.substr(0, before.find(' '))) << after;
}

// The Opening tool's preview follows the face under the cursor, as its click does: beside a
// door already cut into the wall the window's outline shows where the click will cut it
// (the wall face whose centre lies nearest, the door's jamb, took no window and showed the
// refusal everywhere), and the click cuts it there.
TEST_F(DoorPlacementWalk, TheOpeningPreviewBesideADoorShowsWhereTheWindowFits) {
    model_ = "ring.zelk";
    make_ring_with_opening();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const PixelBox wall = shown_wall();
    ASSERT_GE(wall.height(), 100);
    const std::string prompt = key_until("w", [](const std::string& s) {
        return s.rfind("Click the wall face to cut a 1.20 m x 1.40 m window", 0) == 0;
    });
    ASSERT_EQ(prompt.rfind("Click the wall face to cut a 1.20 m x 1.40 m window", 0), 0u) << prompt;
    // The cursor 2.5 m left of the door's middle, at the window's middle height: its outline
    // spans 2 m to 3 m along the wall and 0.9 m to 2.3 m up it.
    const std::string cursor = on_wall(wall, -2.5, 1.6);
    xdo("mousemove --sync " + cursor);
    const double per_metre = wall.height() / 3.0;
    const int mid = (wall.left + wall.right) / 2;
    const int cx = mid + static_cast<int>(std::lround(-2.5 * per_metre));
    const int cy = wall.bottom - static_cast<int>(std::lround(1.6 * per_metre));
    // The share of the outline's top and bottom rows (2.1 m to 2.9 m along) drawn dark, and
    // the refusal's red text below and right of the cursor.
    const auto read = [&](double& outline, int& refusal) {
        paint(1);
        const Image shot = shoot(root_ / "preview.png");
        int dark = 0, columns = 0;
        for (double z : {0.9, 2.3}) {
            const int row = wall.bottom - static_cast<int>(std::lround(z * per_metre));
            for (int x = mid + static_cast<int>(-2.9 * per_metre);
                 x <= mid + static_cast<int>(-2.1 * per_metre); ++x) {
                ++columns;
                for (int y = row - 2; y <= row + 2; ++y) {
                    const testing::Rgb p = testing::pixel(shot, x, y);
                    if (p.r < 110 && p.g < 110 && p.b < 110) {
                        ++dark;
                        break;
                    }
                }
            }
        }
        outline = columns ? static_cast<double>(dark) / columns : 0.0;
        refusal = 0;
        for (int y = cy + 15; y < cy + 60; ++y)
            for (int x = cx + 10; x < cx + 400 && x < shot.width; ++x) {
                const testing::Rgb p = testing::pixel(shot, x, y);
                refusal += p.r >= 150 && p.g < 90 && p.b < 90;
            }
    };
    double outline = 0;
    int refusal = 1;
    for (int attempt = 0; attempt < 40 && (outline < 0.8 || refusal > 0); ++attempt) {
        read(outline, refusal);
        if (outline < 0.8 || refusal > 0) ::usleep(250 * 1000);
    }
    EXPECT_GE(outline, 0.8);
    EXPECT_EQ(refusal, 0);
    const std::string cut =
        "Cut a 1.20 m x 1.40 m window \xc2\xb7 Ctrl+Z undoes \xc2\xb7 click another wall face";
    std::string status;
    for (int send = 0; send < 4 && status != cut; ++send) {
        xdo("click 1");
        status = status_once(is(cut));
    }
    EXPECT_EQ(status, cut);
}

// Y and a click on the front wall of a ring of walls inside a group (moved by the group's
// transform), then the window of the Components panel and a click further along the same
// wall: each is cut through the group's own walls and stands in its opening, the door from
// the floor to the opening's top and the window on its sill, both facing out of the wall;
// the walls stay closed. Both are the group's: the group moved 2 m with the Move tool takes
// them along.
TEST_F(DoorPlacementWalk, ADoorAndAWindowPlacedOnAGroupedWallSitInTheirOpeningsAndMoveWithIt) {
    model_ = "grouped.zelk";
    make_grouped_ring();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const PixelBox wall = wall_and_place_prompt();
    if (HasFailure()) return;
    const std::string tail = " placed in a new opening. Click another wall to place one more.";
    const auto place_at = [&](const std::string& where) {
        std::string status;
        for (int send = 0; send < 4 && status.find(" placed") == std::string::npos; ++send) {
            xdo("mousemove --sync " + where + " click 1");
            status = status_once(
                [](const std::string& s) { return s.find(" placed") != std::string::npos; });
        }
        ASSERT_GT(status.size(), tail.size()) << status;
        EXPECT_EQ(status.substr(status.size() - tail.size()), tail) << status;
    };
    // The door 1.5 m left of the view's middle (world x = 5.5), then Shift+Y for the
    // catalogue's window and a click 2 m right of the middle (world x = 9).
    place_at(on_wall(wall, -1.5, 1.0));
    if (HasFailure()) return;
    const std::string door_prompt = paint(1);
    const std::string prompt = key_until("shift+y", [&](const std::string& s) {
        return s.rfind("Place ", 0) == 0 && s != door_prompt;
    });
    ASSERT_EQ(prompt.rfind("Place ", 0), 0u) << prompt;
    place_at(on_wall(wall, 2.0, 1.5));
    if (HasFailure()) return;
    const std::string after = save_until([](const std::string& c) { return instances(c) == 2; });
    ASSERT_EQ(instances(after), 2) << after;

    LoadedModel model;
    ASSERT_TRUE(load_native_model(model, file(), true)) << model.message;
    // Both are the group's: the root holds the group alone.
    ASSERT_EQ(model.document.root()->children.size(), 1u);
    const SceneNode* group = walls_group(model);
    ASSERT_NE(group, nullptr);
    std::vector<const SceneNode*> placed;
    for (const auto& child : group->children) placed.push_back(child.get());
    ASSERT_EQ(placed.size(), 2u);
    // The walls lost the two openings and stayed one closed solid.
    float volume = group->mesh.signed_volume();
    const std::string check = cli({"mesh-check", "--in", file()}).out;
    EXPECT_NE(check.find("TOTAL: 0 defect(s)"), std::string::npos) << check;
    for (const SceneNode* node : placed) {
        Aabb box;
        ASSERT_TRUE(model.document.node_world_bounds(node, box));
        const bool door = box.min.z < 0.5f;
        SCOPED_TRACE(door ? "the door" : "the window");
        // Inside the wall's thickness (y from 0.9 to 1.1 in the world), facing out of it.
        EXPECT_GE(box.min.y, 0.9f - 1e-3f);
        EXPECT_LE(box.max.y, 1.1f + 1e-3f);
        EXPECT_NEAR((box.min.x + box.max.x) * 0.5f, door ? 5.5f : 9.0f, 0.05f);
        EXPECT_NEAR(box.min.z, door ? 0.0f : 0.9f, 1e-3f);
        volume += 0.2f * (box.max.x - box.min.x) * (box.max.z - box.min.z);
    }
    // The volume given back by the openings' sizes is the walls' whole volume.
    EXPECT_NEAR(volume, 21.6f, 1e-2f);
    std::vector<Aabb> standing;
    for (const SceneNode* node : placed) {
        Aabb box;
        ASSERT_TRUE(model.document.node_world_bounds(node, box));
        standing.push_back(box);
    }

    // The group moved 2 m along the wall with the Move tool: a click on the wall above the
    // openings selects it, M, a click there, the pointer further right and 2 typed.
    key_until("space", starts("Click or drag to select"));
    xdo("mousemove --sync " + on_wall(wall, -4.0, 2.6) + " click 1");
    paint(1);
    ASSERT_EQ(key_until("m", starts("Click the point to move from")).rfind("Click the point", 0), 0u);
    xdo("mousemove --sync " + on_wall(wall, -4.0, 2.6) + " click 1");
    status_once(starts("Click the point to move to"));
    xdo("mousemove --sync " + on_wall(wall, 0.5, 2.6));
    paint(2);
    xdo("type --delay 40 2");
    xdo("key Return");
    const auto moved_x = [&]() {
        LoadedModel saved;
        if (!load_native_model(saved, file(), true)) return 0.0f;
        const SceneNode* g = walls_group(saved);
        return g ? g->transform.m[12] : 0.0f;
    };
    float x = 0;
    for (int send = 0; send < 4 && std::fabs(x - 4.0f) > 0.01f; ++send) {
        xdo("key --clearmodifiers ctrl+s");
        for (int i = 0; i < 40 && std::fabs((x = moved_x()) - 4.0f) > 0.01f; ++i) ::usleep(100 * 1000);
    }
    LoadedModel after_move;
    ASSERT_TRUE(load_native_model(after_move, file(), true)) << after_move.message;
    const SceneNode* moved = walls_group(after_move);
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->transform.m[12], 4.0f, 0.01f);
    ASSERT_EQ(moved->children.size(), 2u);
    const Vec3 by{moved->transform.m[12] - 2.0f, moved->transform.m[13] - 1.0f,
                  moved->transform.m[14]};
    for (std::size_t i = 0; i < 2; ++i) {
        Aabb box;
        ASSERT_TRUE(after_move.document.node_world_bounds(moved->children[i].get(), box));
        EXPECT_NEAR(length(box.min - (standing[i].min + by)), 0.0f, 1e-3f) << i;
        EXPECT_NEAR(length(box.max - (standing[i].max + by)), 0.0f, 1e-3f) << i;
    }
}

// The Place Component ghost of the door, then of the window, on the grouped wall is the box
// of what the click there places: the door standing on the wall's foot and the window on
// its 0.9 m sill, wherever the pointer is up the wall (it stood from the pointer upward, past
// the wall's top).
TEST_F(DoorPlacementWalk, TheGhostOnAGroupedWallIsTheBoxOfThePlacedDoorAndWindow) {
    model_ = "grouped.zelk";
    make_grouped_ring();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const PixelBox wall = shown_wall();
    ASSERT_GE(wall.height(), 100);
    struct Case {
        const char* name;
        const char* keys;
        double u, z;  // the pointer on the wall
        int instances;
    };
    const Case cases[] = {{"the door", "y", -1.5, 1.2, 1}, {"the window", "shift+y", 2.0, 2.4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string where = on_wall(wall, c.u, c.z);
        const PixelBox shown =
            preview_at(where, c.keys, [](const std::string& s) { return s.rfind("Place ", 0) == 0; });
        ASSERT_GT(shown.width(), 10);
        std::string status;
        for (int send = 0; send < 4 && status.find(" placed") == std::string::npos; ++send) {
            xdo("mousemove --sync " + where + " click 1");
            status = status_once(has(" placed"));
        }
        ASSERT_NE(status.find(" placed in a new opening."), std::string::npos) << status;
        ASSERT_EQ(instances(save_until([&](const std::string& n) { return instances(n) == c.instances; })),
                  c.instances);
        LoadedModel model;
        ASSERT_TRUE(load_native_model(model, file(), true)) << model.message;
        const SceneNode* group = walls_group(model);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->children.size(), static_cast<std::size_t>(c.instances));
        Aabb box;
        ASSERT_TRUE(model.document.node_world_bounds(group->children.back().get(), box));
        expect_shown_as(shown, wall, box);
        EXPECT_NEAR(box.min.z, c.instances == 1 ? 0.0f : 0.9f, 1e-3f);
    }
}

// D on a wall of a closed group: the Opening tool's outline shows where the door's opening
// goes (there was no preview and the click refused: "not on a wall face"), the click cuts it
// through the group's own walls, which stay closed, and one Ctrl+Z gives them back.
TEST_F(DoorPlacementWalk, DOnAClosedGroupsWallPreviewsTheDoorAndCutsIt) {
    model_ = "grouped.zelk";
    make_grouped_ring();
    if (HasFatalFailure()) return;
    const std::string generated = counts();
    open_model();
    if (HasFatalFailure()) return;
    const PixelBox wall = shown_wall();
    ASSERT_GE(wall.height(), 100);
    const std::string where = on_wall(wall, -1.5, 1.2);
    const PixelBox shown = preview_at(where, "d", starts("Click the wall face to cut a 0.90 m x 2.10 m door"));
    // The 0.9 x 2.1 m door centred on the pointer (world x = 5.5) on the wall's foot.
    Aabb expected;
    expected.min = {5.05f, 0.9f, 0.0f};
    expected.max = {5.95f, 1.1f, 2.1f};
    expect_shown_as(shown, wall, expected);
    const std::string cut = "Cut a 0.90 m x 2.10 m door \xc2\xb7 Ctrl+Z undoes \xc2\xb7 click another wall face";
    std::string status;
    for (int send = 0; send < 4 && status != cut; ++send) {
        xdo("click 1");
        status = status_once(is(cut));
    }
    ASSERT_EQ(status, cut);
    save_until([&](const std::string& c) { return !c.empty() && c != generated; });
    {
        LoadedModel model;
        ASSERT_TRUE(load_native_model(model, file(), true)) << model.message;
        const SceneNode* group = walls_group(model);
        ASSERT_NE(group, nullptr);
        EXPECT_NEAR(group->mesh.signed_volume(), 21.6f - 0.2f * 0.9f * 2.1f, 1e-2f);
        EXPECT_EQ(model.mesh.count_alive_faces(), 0u);  // the root's own mesh untouched
    }
    const std::string check = cli({"mesh-check", "--in", file()}).out;
    EXPECT_NE(check.find("TOTAL: 0 defect(s)"), std::string::npos) << check;
    std::string undone;
    for (int send = 0; send < 4 && undone.rfind("Undo: ", 0) != 0; ++send) {
        xdo("key --clearmodifiers ctrl+z");
        undone = status_once(starts("Undo: "));
    }
    EXPECT_EQ(undone, "Undo: Door Opening Through");
    EXPECT_EQ(save_until([&](const std::string& c) { return c == generated; }), generated);
}

TEST_F(DoorPlacementWalk, YThenAClickOnAWallCutsItAndPlacesTheDoorAndOneUndoTakesBothBack) {
    make_townhouse();
    if (HasFatalFailure()) return;
    const std::string generated = counts();
    ASSERT_FALSE(generated.empty());
    open_model();
    if (HasFatalFailure()) return;
    // Y: the Place Component tool with the townhouse's door current.
    std::size_t whole = 0;
    const PixelBox wall = wall_and_place_prompt(&whole);
    if (HasFailure()) return;

    // A click in the middle of the wall; sent again only while the prompt still stands.
    const std::string where = std::to_string((wall.left + wall.right) / 2) + " " +
                              std::to_string((wall.top + wall.bottom) / 2);
    const std::string placed_tail =
        " placed in a new opening. Click another wall to place one more.";
    auto placed = [&](const std::string& s) {
        return s.size() > placed_tail.size() &&
               s.compare(s.size() - placed_tail.size(), placed_tail.size(), placed_tail) == 0;
    };
    std::string status;
    for (int send = 0; send < 4 && status.find("placed") == std::string::npos; ++send) {
        xdo("mousemove --sync " + where + " click 1");
        status =
            status_once([](const std::string& s) { return s.find("placed") != std::string::npos; });
    }
    ASSERT_TRUE(placed(status)) << status;

    // The wall shows its opening: fewer magenta pixels.
    std::size_t cut = whole;
    for (int attempt = 0; attempt < 40 && cut + 200 > whole; ++attempt) {
        wall_box(&cut);
        if (cut + 200 > whole) ::usleep(250 * 1000);
    }
    EXPECT_LT(cut + 200, whole);

    // Saved: the door is one more instance and the cut added faces.
    const int generated_instances = instances(generated);
    const std::string after =
        save_until([&](const std::string& c) { return instances(c) == generated_instances + 1; });
    EXPECT_EQ(instances(after), generated_instances + 1) << after;
    EXPECT_NE(after.substr(0, after.find(' ')), generated.substr(0, generated.find(' ')))
        << "the cut adds faces";

    // One Ctrl+Z: its own line; sent again only when that line has not come within seconds
    // (the history holds nothing before the placement, so a second one could undo no more).
    std::string undone;
    for (int send = 0; send < 4 && undone.rfind("Undo: ", 0) != 0; ++send) {
        xdo("key --clearmodifiers ctrl+z");
        undone = status_once([](const std::string& s) { return s.rfind("Undo: ", 0) == 0; });
    }
    EXPECT_EQ(undone, "Undo: Place Door");
    EXPECT_EQ(save_until([&](const std::string& c) { return c == generated; }), generated);
    // The wall is whole again once the Select tool takes over from the placement's preview
    // (Space, sent again while the gap still shows).
    std::size_t back = 0;
    xdo("mousemove --sync " + std::to_string(std::max(wall.left - 60, 0)) + " " +
        std::to_string((wall.top + wall.bottom) / 2));
    for (int send = 0; send < 4 && back + 50 < whole; ++send) {
        xdo("key --clearmodifiers space");
        for (int attempt = 0; attempt < 12 && back + 50 < whole; ++attempt) {
            wall_box(&back);
            if (back + 50 < whole) ::usleep(250 * 1000);
        }
    }
    EXPECT_GE(back + 50, whole);
}

}  // namespace
}  // namespace zelkor
