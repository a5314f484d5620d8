// A small house made in the real window the way a new user makes it, with the tools as they
// start: a 10 x 8 m rectangle pushed up 3 m, its top offset 0.2 m and the inside pushed down
// through the block; two doors side by side and a window cut into the front wall and a window
// into the side wall with the Opening tool's own sizes and depth; a 10 m dimension along the
// top of the front wall; the door of the Components panel set into the first door's opening;
// the walls made a group and painted; a section cut through the group; the view exported as a
// PNG with the dimension's text in it; and Sample Models asking before it would replace the
// changed model. The console reads every saved step back (volume, defects, counts). One start
// of the program on a private Xvfb with synthetic input (xdotool); every wait is a bounded
// retry on a condition.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/chrome/tray_frame.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

using testing::PixelBox;
using testing::RetryPauses;
using testing::run_output;

// Screen pixels of a wall or face seen straight on: U across it to the right, V up it, both
// in metres from its lower left corner.
struct FaceOnScreen {
    double left = 0, bottom = 0, per_metre_u = 0, per_metre_v = 0;
    int x(double u) const { return static_cast<int>(std::lround(left + u * per_metre_u)); }
    int y(double v) const { return static_cast<int>(std::lround(bottom - v * per_metre_v)); }
    std::string at(double u, double v) const { return std::to_string(x(u)) + " " + std::to_string(y(v)); }
};

class HouseWalk : public testing::DrivenDisplayProgram {
  protected:

    // An empty model seen from straight above in a parallel view 14 m tall, looking at
    // (5, 4), where the house will stand.
    void write_empty_model() {
        ASSERT_EQ(cli({"new", "--out", file()}).code, 0);
        LoadedModel model;
        ASSERT_TRUE(load_native_model(model, file(), true)) << model.message;
        testing::look_from_above(model.document, 14.0f, 5.0f, 4.0f);
        ASSERT_TRUE(model.save_to(file()));
    }

    // The tray's rectangle and its clickable areas as the last capture wrote them (client
    // pixels): "tray_rect" and the "tray_area" rows of KIND.
    gui::Rect tray_rect() {
        paint(1);
        const std::string text = testing::read_file_text(root_ / "cap0.tray.txt");
        gui::Rect r;
        const auto at = text.find("tray_rect\t");
        if (at != std::string::npos)
            std::sscanf(text.c_str() + at + 10, "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
        return r;
    }
    std::vector<std::pair<int, gui::Rect>> tray_areas(int kind) {
        paint(1);
        const std::string text = testing::read_file_text(root_ / "cap0.tray.txt");
        std::vector<std::pair<int, gui::Rect>> out;
        std::size_t from = 0;
        while ((from = text.find("tray_area\t", from)) != std::string::npos) {
            int k = 0, arg = 0;
            gui::Rect r;
            if (std::sscanf(text.c_str() + from + 10, "%d\t%d\t%d,%d,%d,%d", &k, &arg, &r.left, &r.top, &r.right,
                            &r.bottom) == 6 &&
                k == kind)
                out.emplace_back(arg, r);
            from += 10;
        }
        return out;
    }
    // The screen point of client point (X, Y).
    std::string client_point(int x, int y) const {
        return std::to_string(origin_x_ + x) + " " + std::to_string(origin_y_ + y);
    }
    // Clicks the tray area of KIND and ARG in its middle, once it is there (about ten
    // seconds); whether it was.
    bool click_tray_area(int kind, int arg) {
        RetryPauses pauses(10000);
        do {
            for (const auto& [a, r] : tray_areas(kind))
                if (a == arg) {
                    move_to(client_point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
                    xdo("click 1");
                    return true;
                }
        } while (pauses.wait());
        return false;
    }

    // The box of the white faces of the viewport now: the rows and columns holding at least
    // 60 white pixels (the view cube's white label holds fewer), on shots taken until the box
    // is at least MIN_WIDTH wide (about ten seconds).
    PixelBox white_box(int min_width) {
        PixelBox box;
        RetryPauses pauses(10000);
        do {
            paint(1);
            const Image shot = shoot(root_ / "white.png");
            const int x0 = origin_x_ + view_.left, x1 = std::min(origin_x_ + view_.right, shot.width);
            const int y0 = origin_y_ + view_.top, y1 = std::min(origin_y_ + view_.bottom, shot.height);
            std::vector<int> rows(static_cast<std::size_t>(std::max(y1, 0)), 0),
                cols(static_cast<std::size_t>(std::max(x1, 0)), 0);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const testing::Rgb p = testing::pixel(shot, x, y);
                    if (p.r >= 250 && p.g >= 250 && p.b >= 250) {
                        ++rows[static_cast<std::size_t>(y)];
                        ++cols[static_cast<std::size_t>(x)];
                    }
                }
            box = PixelBox{};
            for (int y = y0; y < y1; ++y)
                if (rows[static_cast<std::size_t>(y)] >= 60) {
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
            for (int x = x0; x < x1; ++x)
                if (cols[static_cast<std::size_t>(x)] >= 60) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                }
        } while (box.width() < min_width && pauses.wait());
        return box;
    }
    // The face of WIDTH x HEIGHT metres that fills the white box of the view (its outline is
    // drawn a pixel wide round the white).
    FaceOnScreen face_on_screen(double width, double height) {
        const PixelBox box = white_box(100);
        EXPECT_GE(box.width(), 100);
        FaceOnScreen f;
        f.left = box.left - 1;
        f.bottom = box.bottom + 1;
        f.per_metre_u = (box.width() + 1) / width;
        f.per_metre_v = (box.height() + 1) / height;
        return f;
    }

    // Ctrl+S (again now and then: saving twice is harmless), then the console's output of
    // ARGS on the saved model once WANTED holds for it (the save runs in the background), for
    // up to about ten seconds; the last output read.
    std::string saved(const std::vector<std::string>& args, const std::function<bool(const std::string&)>& wanted) {
        std::string out;
        std::vector<std::string> with_in = args;
        with_in.insert(with_in.end(), {"--in", file()});
        for (int i = 0; i < 100; ++i) {
            if (i % 25 == 0) xdo("key --clearmodifiers ctrl+s");
            out = cli(with_in).out;
            if (wanted(out)) break;
            ::usleep(100 * 1000);
        }
        return out;
    }
    static double volume_of(const std::string& out) {
        const auto at = out.find("volume=");
        return at == std::string::npos ? std::nan("") : std::strtod(out.c_str() + at + 7, nullptr);
    }
    // The root mesh's volume once the saved model's is WANT (within 0.5 mm3).
    double saved_volume(double want) {
        return volume_of(saved({"mesh-volume"}, [want](const std::string& out) {
            return std::fabs(volume_of(out) - want) < 5e-4;
        }));
    }
    // Types TEXT (xdotool's words) and presses Enter.
    void enter(const std::string& text) {
        xdo("type --delay 40 -- '" + text + "'");
        xdo("key Return");
    }
    // A click at screen point WHERE, sent again only while the status line is still BEFORE
    // after about ten seconds (a click that acts never acts twice, however slowly the loaded
    // machine answers); the status that satisfied WANTED (a failure of the test, and the last
    // status, when none did).
    std::string click(const std::string& where, const std::function<bool(const std::string&)>& wanted) {
        std::string status = paint(1);
        const std::string before = status;
        for (int send = 0; send < 3; ++send) {
            move_to(where);
            xdo("click 1");
            RetryPauses pauses(10000);
            do {
                status = paint(1);
                if (wanted(status)) return status;
            } while (status == before && pauses.wait());
            if (status != before) break;
        }
        ADD_FAILURE() << "a click at " << where << ": the status reads " << status;
        return status;
    }

    // The pointer to screen point WHERE ("x y"), waiting until the server has moved it; a
    // pointer already there is left alone (xdotool's wait would wait for a move that never
    // comes).
    void move_to(const std::string& where) {
        if (where == pointer_) return;
        xdo("mousemove --sync " + where);
        pointer_ = where;
    }

    // The id of a shown window titled TITLE other than NOT_THIS, once there is one (about ten
    // seconds); "" when none came.
    std::string titled_window(const std::string& title, const std::string& not_this) {
        RetryPauses pauses(10000, 100);
        do {
            const std::string out = run_output("DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^" +
                                               title + "$' 2>/dev/null");
            std::size_t from = 0;
            while (from < out.size()) {
                const std::size_t end = std::min(out.find('\n', from), out.size());
                const std::string id = out.substr(from, end - from);
                if (!id.empty() && id != not_this) return id;
                from = end + 1;
            }
        } while (pauses.wait());
        return "";
    }

    // An empty model opened in the window and the ring of walls a new user makes in it: a
    // 10 x 8 m rectangle pushed up 3 m, its top offset 0.2 m in and the inside pushed down
    // through the block; the viewport found on the screen. Failures are the test's.
    void build_ring_in_window() {
        write_empty_model();
        if (HasFatalFailure()) return;
        open_model();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(find_client_origin(origin_x_, origin_y_));

        // The viewport is the client area left of the tray and between the toolbars and the
        // status bar, as the tray spans them.
        const gui::Rect tray = tray_rect();
        ASSERT_GT(tray.left, 400);
        view_ = {0, tray.top, tray.left, tray.bottom};

        // The footprint: R, a first corner, then 10 x 8 typed towards the upper right.
        key_until("r", starts("Click the first corner"));
        const int mid_x = origin_x_ + view_.width() / 2,
                  mid_y = origin_y_ + (view_.top + view_.bottom) / 2;
        const int metre = view_.height() / 14;
        click(std::to_string(mid_x - 5 * metre) + " " + std::to_string(mid_y + 4 * metre),
              starts("Click the opposite corner"));
        move_to(std::to_string(mid_x + 3 * metre) + " " + std::to_string(mid_y - 3 * metre));
        enter("10x8");
        EXPECT_EQ(status_once(starts("Rectangle placed")),
                  "Rectangle placed: 10.00 m, 8.00 m. Click to start another.");
        const FaceOnScreen top = face_on_screen(10, 8);
        if (HasFailure()) return;

        // Push/Pull 3 m up, Offset 0.2 m in, the inside pushed 3 m down through the block.
        key_until("p", starts("Click the face to push or pull"));
        click(top.at(5, 4), starts("Push/Pull \xe2\x80\x94"));
        enter("3");
        status_once(starts("Click the face to push or pull"));
        EXPECT_EQ(save_and_read_stats("faces=6 world_faces=6 instances=0 groups=0 size=(10,8,3)"),
                  "faces=6 world_faces=6 instances=0 groups=0 size=(10,8,3)");
        key_until("f", starts("Click the face to offset"));
        click(top.at(5, 4), starts("Offset \xe2\x80\x94"));
        enter("0.2");
        status_once(starts("Click the face to offset"));
        key_until("p", starts("Click the face to push or pull"));
        click(top.at(5, 4), starts("Push/Pull \xe2\x80\x94"));
        enter("-3");
        status_once(starts("Click the face to push or pull"));
        EXPECT_NEAR(saved_volume(21.12), 21.12, 5e-4);
        EXPECT_EQ(saved_stats(model_),
                  "faces=12 world_faces=12 instances=0 groups=0 size=(10,8,3)");
    }

    // View > Front, and the ring's 10 x 3 m front wall on the screen.
    FaceOnScreen front_wall() {
        choose_menu_item(1604);
        EXPECT_EQ(status_once(is("View: Front")), "View: Front");
        return face_on_screen(10, 3);
    }

    std::string pointer_;
    int origin_x_ = 0, origin_y_ = 0;
    gui::Rect view_;  // the viewport, client pixels
};

TEST_F(HouseWalk, AHouseWithDoorsWindowsADoorComponentPaintASectionAndAPictureWithTheToolsDefaults) {
    build_ring_in_window();
    if (HasFailure()) return;

    // From the front: two doors side by side and a window, each with the tool's own sizes.
    const FaceOnScreen front = front_wall();
    if (HasFailure()) return;
    const std::string door_cut = "Cut a 0.90 m x 2.10 m door \xc2\xb7 Ctrl+Z undoes \xc2\xb7 click another wall face";
    key_until("d", starts("Click the wall face to cut a 0.90 m x 2.10 m door"));
    EXPECT_EQ(click(front.at(3, 1), is(door_cut)), door_cut);
    EXPECT_NEAR(saved_volume(21.12 - 0.378), 21.12 - 0.378, 5e-4);

    // The status stays the same for the second door: the saved volume tells it was cut.
    move_to(front.at(4.5, 1));
    xdo("click 1");
    EXPECT_NEAR(saved_volume(21.12 - 2 * 0.378), 21.12 - 2 * 0.378, 5e-4);
    const std::string window_cut =
        "Cut a 1.20 m x 1.40 m window \xc2\xb7 Ctrl+Z undoes \xc2\xb7 click another wall face";
    key_until("w", starts("Click the wall face to cut a 1.20 m x 1.40 m window"));
    EXPECT_EQ(click(front.at(7, 1.5), is(window_cut)), window_cut);

    // Two doors and a window through the 0.2 m walls, every one exact.
    EXPECT_NEAR(saved_volume(20.028), 20.028, 5e-4);
    std::string check = saved({"mesh-check"}, [](const std::string&) { return true; });
    EXPECT_NE(check.find("TOTAL: 0 defect(s) over 1 mesh(es)"), std::string::npos) << check;

    // From the right: the second window into the side wall.
    choose_menu_item(1607);
    EXPECT_EQ(status_once(is("View: Right")), "View: Right");
    const FaceOnScreen side = face_on_screen(8, 3);
    if (HasFailure()) return;
    move_to(side.at(4, 1.5));
    xdo("click 1");
    EXPECT_NEAR(saved_volume(21.12 - 2 * 0.378 - 2 * 0.336), 21.12 - 2 * 0.378 - 2 * 0.336, 5e-4);
    check = saved({"mesh-check"}, [](const std::string&) { return true; });
    EXPECT_NE(check.find("TOTAL: 0 defect(s) over 1 mesh(es)"), std::string::npos) << check;
    EXPECT_NE(check.find("=> solid"), std::string::npos) << check;

    // Back to the front: a dimension from corner to corner along the wall's top, its line
    // 0.8 m above it.
    choose_menu_item(1604);
    EXPECT_EQ(status_once(is("View: Front")), "View: Front");
    choose_menu_item(1208);
    // The tool's prompt first: the click below waits for the status to change, and the prompt
    // the menu's choice writes must not pass for the click's answer.
    EXPECT_EQ(status_once(starts("Click an edge, a point")), "Click an edge, a point, or an arc or circle.");
    click(front.at(0, 3), starts("Click the point to measure to"));
    click(front.at(10, 3), starts("Move out to where the dimension line goes"));
    move_to(front.at(5, 3.5));
    click(front.at(5, 3.8), [](const std::string& s) { return s.rfind("Move out", 0) != 0; });
    const std::string dims = saved({"dims"}, [](const std::string& out) { return out.rfind("dims=1\n", 0) == 0; });
    EXPECT_NE(dims.find("dims=1\n0  10.000  len=10.000  10.00 m  ("), std::string::npos) << dims;

    // The Components panel's first door, set into the first door's opening.
    ASSERT_TRUE(click_tray_area(tray_hit::panel_title, 3));
    std::vector<std::pair<int, gui::Rect>> rows;
    RetryPauses row_pauses(10000);
    while ((rows = tray_areas(tray_hit::component_row)).empty() && row_pauses.wait()) {
    }
    ASSERT_FALSE(rows.empty());
    const auto first_row = std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.second.top < b.second.top;
    });
    const gui::Rect row = first_row->second;
    const std::string placing = click(client_point((row.left + row.right) / 2, (row.top + row.bottom) / 2),
                                      starts("Place "));
    EXPECT_NE(placing.find(". Click a wall to place it."), std::string::npos) << placing;

    // While it is placed the cursor takes and shows the snaps as Move does.
    move_to(front.at(3, 1.2));
    std::string snap;
    RetryPauses snapped(10000);
    while ((snap = capture_field("snap")).empty() && snapped.wait()) {
    }
    EXPECT_FALSE(snap.empty());
    const std::string in_opening = " placed in the opening. Click another wall to place one more.";
    const std::string placed = click(front.at(3, 1), [](const std::string& s) { return s.find(" placed ") != std::string::npos; });
    ASSERT_GT(placed.size(), in_opening.size()) << placed;
    EXPECT_EQ(placed.substr(placed.size() - in_opening.size()), in_opening) << placed;
    const std::string with_door =
        save_and_read_stats("faces=30 world_faces=36 instances=1 groups=0 size=(10,8,3)");
    EXPECT_EQ(with_door, "faces=30 world_faces=36 instances=1 groups=0 size=(10,8,3)");
    {
        // The door fills its opening: its box spans the opening's sides, from the floor to
        // the opening's top, inside the wall.
        LoadedModel model;
        ASSERT_TRUE(load_native_model(model, file(), true)) << model.message;
        Aabb walls;
        for (const Vertex& v : model.mesh.vertices())
            if (v.alive) walls.include_point(v.position());
        Aabb opening;
        for (const Vertex& v : model.mesh.vertices())
            if (v.alive && std::fabs(v.y - walls.min.y) < 1e-4f && std::fabs(v.z - walls.min.z - 2.1f) < 1e-4f &&
                v.x < walls.min.x + 3.8f)
                opening.include_point(v.position());
        ASSERT_FALSE(opening.is_empty());
        EXPECT_NEAR(opening.max.x - opening.min.x, 0.9f, 1e-4f);
        const SceneNode* door = nullptr;
        for (const auto& child : model.document.root()->children)
            if (child->kind == SceneNode::ComponentInstance) door = child.get();
        ASSERT_NE(door, nullptr);
        Aabb box;
        ASSERT_TRUE(model.document.node_world_bounds(door, box));
        EXPECT_NEAR(box.min.x, opening.min.x, 1e-3f);
        EXPECT_NEAR(box.max.x, opening.max.x, 1e-3f);
        EXPECT_NEAR(box.min.z, walls.min.z, 1e-3f);
        EXPECT_NEAR(box.max.z, walls.min.z + 2.1f, 1e-3f);
        EXPECT_GE(box.min.y, walls.min.y - 1e-3f);
        EXPECT_LE(box.max.y, walls.min.y + 0.2f + 1e-3f);
    }

    // The walls made a group, then painted from the Materials panel with one click.
    std::string status = key_until("space", starts("Click or drag to select"));
    status = key_until("ctrl+a", [](const std::string& s) { return s.find(" selected") != std::string::npos; });
    status = press("ctrl+g", status, is("Group 1 made from 30 face(s)."));
    ASSERT_TRUE(click_tray_area(tray_hit::panel_title, 2));
    RetryPauses swatches(10000);
    while (tray_areas(tray_hit::material_swatch).size() < 2 && swatches.wait()) {
    }
    std::string brick;
    {
        LoadedModel model;
        ASSERT_TRUE(load_native_model(model, file(), true)) << model.message;
        ASSERT_GT(model.materials.size(), 1u);
        brick = model.materials.materials()[1].name;
    }
    ASSERT_TRUE(click_tray_area(tray_hit::material_swatch, 1));
    EXPECT_EQ(status_once(is("Click a face to paint it with " + brick + ".")), "Click a face to paint it with " + brick + ".");
    const std::string painted = "Painted \xe2\x80\x9cGroup 1\xe2\x80\x9d with " + brick + ".";
    EXPECT_EQ(click(front.at(1.5, 1.5), is(painted)), painted);

    // Section Plane on the closed group's front wall, the cut pushed 1 m into the house.
    choose_menu_item(1132);
    status_once(starts("Click a face to cut the model on its plane"));
    click(front.at(1.5, 1.5), starts("Section placed"));
    enter("1");

    // File > Export 2D Graphic: the picture of the view with the dimension's text.
    xdo("key --clearmodifiers ctrl+e");
    const std::string chooser = titled_window("Export 2D Graphic", "");
    ASSERT_FALSE(chooser.empty());
    xdo("key Return");

    // Then the size, asked in a box of its own.
    ASSERT_FALSE(titled_window("Export 2D Graphic", chooser).empty());
    xdo("key Return");
    const std::string exported = status_once(starts("Exported "));
    const std::string picture = (root_ / "house.png").string();
    EXPECT_EQ(exported, "Exported " + picture + " (" + std::to_string(view_.width()) + " x " +
                            std::to_string(view_.height()) + "). Press F9 to open it.");
    Image image;
    ASSERT_TRUE(load_texture_image(picture, image));
    ASSERT_EQ(image.width, view_.width());
    ASSERT_EQ(image.height, view_.height());
    // Deflated: far below the 4 bytes a pixel of the rows themselves.
    EXPECT_LT(std::filesystem::file_size(picture),
              std::uintmax_t(image.width) * std::uintmax_t(image.height) / 2);

    // The picture is the view: a world point is where the screen shows it, less the
    // viewport's corner.
    const auto in_picture = [&](const FaceOnScreen& face, double u, double v, int& x, int& y) {
        x = face.x(u) - origin_x_ - view_.left;
        y = face.y(v) - origin_y_ - view_.top;
    };
    const auto count = [&](int x, int y, int half_w, int half_h, auto wanted) {
        int n = 0;
        for (int j = std::max(y - half_h, 0); j <= std::min(y + half_h, image.height - 1); ++j)
            for (int i = std::max(x - half_w, 0); i <= std::min(x + half_w, image.width - 1); ++i)
                n += wanted(testing::pixel(image, i, j));
        return n;
    };
    const auto boxed = [](testing::Rgb p) { return p.r > 240 && p.g > 240 && p.b > 240; };
    const auto dark = [](testing::Rgb p) { return p.r < 80 && p.g < 80 && p.b < 80; };

    // The dimension's "10.00 m": dark letters in a light box on the middle of its line, over
    // the sky.
    int x = 0, y = 0;
    in_picture(front, 5, 3.8, x, y);
    EXPECT_GT(count(x, y, 40, 12, boxed), 300) << x << ", " << y;
    EXPECT_GT(count(x, y, 30, 7, dark), 30) << x << ", " << y;
    const testing::Rgb sky = testing::pixel(image, 5, 3);
    EXPECT_GT(sky.b, sky.r + 40);

    // The cut as the view shows it: the side walls' cut faces filled dark, and nothing left
    // of the front wall, whose lines (the window's side here) stood over the back wall.
    const auto cut_fill = [](testing::Rgb p) {
        return std::abs(p.r - 0x48) <= 2 && std::abs(p.g - 0x4A) <= 2 && std::abs(p.b - 0x50) <= 2;
    };
    in_picture(front, 0.1, 1.5, x, y);
    EXPECT_GT(count(x, y, 1, 20, cut_fill), 20) << x << ", " << y;
    in_picture(front, 6.4, 1.6, x, y);
    EXPECT_EQ(count(x, y, 4, 20, dark), 0) << x << ", " << y;

    // Help > Sample Models > Townhouse over the changed model (painted and cut since the last
    // save) asks to save it first; Cancel keeps it, changes and all.
    choose_menu_item(1108);
    ASSERT_FALSE(titled_window("Zelkor", "").empty());
    xdo("key Escape");
    EXPECT_TRUE(windows_shown(1, true));
    EXPECT_NE(paint(1), "Demo townhouse loaded");
    const std::string listed = saved({"sections"}, [](const std::string& out) { return out.rfind("sections=1\n", 0) == 0; });
    EXPECT_EQ(listed.rfind("sections=1\n", 0), 0u) << listed;
    EXPECT_NE(listed.find("active=1\n"), std::string::npos) << listed;
    check = saved({"mesh-check"}, [](const std::string&) { return true; });
    EXPECT_NE(check.find("Model/Group 1  faces=30 "), std::string::npos) << check;
    EXPECT_NE(check.find(" volume=19.692\n"), std::string::npos) << check;
    EXPECT_NE(check.find("TOTAL: 0 defect(s) over 2 mesh(es)"), std::string::npos) << check;
    LoadedModel model;
    ASSERT_TRUE(load_native_model(model, file(), true)) << model.message;
    const SceneNode* group = nullptr;
    for (const auto& child : model.document.root()->children)
        if (child->kind == SceneNode::Group) group = child.get();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "Group 1");
    EXPECT_EQ(group->material, 1);
    EXPECT_EQ(model.document.sections.size(), 1u);
}

// Doors stand on the foot of the wall, so each cut takes the wall's bottom face apart under
// it: the Opening tool's own door in the middle of the front wall, a door of a typed 1.0 m
// width beside it and another on its other side, three doors in one wall, and after every
// cut the saved model is one closed solid without a defect, short of exactly each door.
TEST_F(HouseWalk, DoorsAtTheFootOfAWallLeaveTheRingClosed) {
    build_ring_in_window();
    if (HasFailure()) return;
    const FaceOnScreen front = front_wall();
    if (HasFailure()) return;
    const auto clean = [&](double volume) {
        EXPECT_NEAR(saved_volume(volume), volume, 5e-4);
        const std::string check = saved({"mesh-check"}, [](const std::string&) { return true; });
        EXPECT_NE(check.find("TOTAL: 0 defect(s) over 1 mesh(es)"), std::string::npos) << check;
    };
    const std::string door_cut =
        "Cut a 0.90 m x 2.10 m door \xc2\xb7 Ctrl+Z undoes \xc2\xb7 click another wall face";
    key_until("d", starts("Click the wall face to cut a 0.90 m x 2.10 m door"));
    EXPECT_EQ(click(front.at(5, 1), is(door_cut)), door_cut);
    clean(21.12 - 0.9 * 2.1 * 0.2);

    // The width typed: 1.0 and Enter, then a click on the wall left of the first door.
    enter("1.0");
    EXPECT_EQ(status_once(starts("Click the wall face to cut a 1.00 m x 2.10 m door")),
              "Click the wall face to cut a 1.00 m x 2.10 m door.");
    const std::string wide_cut =
        "Cut a 1.00 m x 2.10 m door \xc2\xb7 Ctrl+Z undoes \xc2\xb7 click another wall face";
    EXPECT_EQ(click(front.at(2, 1), is(wide_cut)), wide_cut);
    clean(21.12 - 0.9 * 2.1 * 0.2 - 1.0 * 2.1 * 0.2);

    // The same door on the first one's right: the status stays, the saved volume tells.
    move_to(front.at(8, 1));
    xdo("click 1");
    clean(21.12 - 0.9 * 2.1 * 0.2 - 2 * 1.0 * 2.1 * 0.2);
}

}  // namespace
}  // namespace zelkor
