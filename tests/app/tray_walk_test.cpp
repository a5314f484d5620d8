// The tray in the real window, as a user drives it: the grey "Default Tray" header, the
// Instructor with the Select tool's texts and the Entity Info title; titles clicked open
// and closed; with every panel open a thumb shows and the wheel scrolls; Styles ▸ Edges,
// Fog ▸ Medium, the "ft" unit row and a click on the Outliner's group line; the Model Info
// counts of a box. Runs on a private Xvfb with synthetic input (xdotool); every wait is a
// bounded retry on a condition.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/chrome/tray_frame.h"
#include "core/document/material.h"
#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

struct Area {
    int kind = -1, arg = -1;
    gui::Rect rect;
};

class TrayWalk : public testing::DrivenDisplayProgram {
  protected:
    // A box on the model's own mesh and a group "Porch" with a box of its own.
    void write_model() {
        Document doc;
        MaterialLibrary materials;
        materials.add(Material{});
        test::add_box(doc.model_mesh(), {0, 0, 0}, {2, 2, 2});
        auto porch = std::make_unique<SceneNode>();
        porch->name = "Porch";
        test::add_box(porch->mesh, {3, 0, 0}, {4, 1, 1});
        doc.root()->children.push_back(std::move(porch));
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, nullptr));
    }
    // One capture's texts: the status file and the tray's.
    std::string capture() {
        const std::string base = (root_ / "walk").string();
        const auto reply = gui::channel_send(socket_, {kMsgCapture, 0, 0, base}, testing::scaled_wait(20000));
        if (!reply || *reply != 1) return {};
        return testing::read_file_text(base + ".txt") + testing::read_file_text(base + ".tray.txt");
    }
    static std::string field(const std::string& text, const std::string& name) {
        const auto at = text.find(name + "\t");
        if (at == std::string::npos) return {};
        const auto from = at + name.size() + 1;
        return text.substr(from, text.find('\n', from) - from);
    }
    static gui::Rect parse_rect(const std::string& s) {
        gui::Rect r;
        std::sscanf(s.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
        return r;
    }
    static std::vector<Area> areas(const std::string& text) {
        std::vector<Area> out;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("tray_area\t", 0) != 0) continue;
            Area a;
            char rect[96] = {};
            std::sscanf(line.c_str(), "tray_area\t%d\t%d\t%95s", &a.kind, &a.arg, rect);
            a.rect = parse_rect(rect);
            out.push_back(a);
        }
        return out;
    }
    static std::vector<std::string> lines_of(const std::string& text, const std::string& key) {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + "\t", 0) == 0) out.push_back(line.substr(key.size() + 1));
        return out;
    }
    // Where the client area's origin lies on the screen: the header's first grey pixel is
    // client (1, 1), inside the tray's outline. The capture can answer before the screen shows
    // the painted window, so shots are taken until one shows the header (about ten seconds).
    void find_client_origin() {
        testing::RetryPauses pauses(10000);
        do {
            const Image shot = shoot(root_ / "origin.png");
            ASSERT_GT(shot.width, 0);
            for (int y = 0; y < shot.height && origin_y_ < 0; ++y)
                for (int x = 0; x < shot.width; ++x) {
                    const testing::Rgb p = testing::pixel(shot, x, y);
                    if (p.r == 233 && p.g == 236 && p.b == 240) {
                        header_x_ = x;
                        origin_y_ = y - 1;
                        break;
                    }
                }
        } while (origin_y_ < 0 && pauses.wait());
        ASSERT_GE(origin_y_, 0) << "no grey tray header on the screen";
        origin_y_ -= content_top_ - 26;  // the header starts at the tray's top
        origin_x_ = header_x_ - 1 - tray_left_;
    }
    void click_client(int x, int y) {
        // A second click on the same point must not wait for a move that never comes.
        if (last_click_[0] != x || last_click_[1] != y)
            xdo("mousemove --sync " + std::to_string(origin_x_ + x) + " " +
                std::to_string(origin_y_ + y));
        last_click_ = {x, y};
        xdo("click 1");
    }
    // The first area of KIND and ARG, scrolled into view with the wheel when it lies outside.
    Area area_in_view(int kind, int arg) {
        for (int attempt = 0; attempt < 15; ++attempt) {
            const std::vector<Area> list = areas(capture());
            const auto it = std::find_if(list.begin(), list.end(), [&](const Area& a) {
                return a.kind == kind && a.arg == arg;
            });
            if (it == list.end()) return {};
            const int mid = (it->rect.top + it->rect.bottom) / 2;
            if (mid >= content_top_ + 14 && mid <= content_bottom_ - 10) return *it;
            wheel_and_wait(mid < content_top_ + 14 ? "4" : "5");
        }
        return {};
    }
    int scroll_offset() {
        int offset = 0, height = 0;
        std::sscanf(field(capture(), "tray_scroll").c_str(), "%d\t%d", &offset, &height);
        return offset;
    }
    // One wheel click (4 up, 5 down) over the tray, then until the tray has taken it.
    void wheel_and_wait(const std::string& button) {
        const int before = scroll_offset();
        // A move with --sync waits for the pointer to arrive, and never returns when it is
        // already there: alternate between two neighbouring points.
        wheel_x_ = wheel_x_ == 100 ? 101 : 100;
        last_click_ = {-1, -1};
        xdo("mousemove --sync " + std::to_string(origin_x_ + tray_left_ + wheel_x_) + " " +
            std::to_string(origin_y_ + content_top_ + 200));
        // Two clicks: the first wheel event after the pointer settles may carry no step.
        xdo("click " + button + " click " + button);
        for (int i = 0; i < 20 && scroll_offset() == before; ++i) ::usleep(100 * 1000);
    }
    // Clicks a panel's title and waits until its open flag reads OPEN.
    void toggle_panel(int panel, char open) {
        click_area(0, panel);
        field_once("tray_open", [&](const std::string& v) {
            return v.size() > static_cast<std::size_t>(panel) &&
                   v[static_cast<std::size_t>(panel)] == open;
        });
    }
    void click_area(int kind, int arg) {
        const Area a = area_in_view(kind, arg);
        ASSERT_GE(a.kind, 0) << kind << "/" << arg;
        click_client((a.rect.left + a.rect.right) / 2, (a.rect.top + a.rect.bottom) / 2);
    }
    // FIELD once WANTED holds (about ten seconds at most); the last value read.
    std::string field_once(const std::string& name,
                           const std::function<bool(const std::string&)>& wanted) {
        std::string value;
        for (int i = 0; i < 40; ++i) {
            value = field(capture(), name);
            if (wanted(value)) break;
            ::usleep(250 * 1000);
        }
        return value;
    }

    int origin_x_ = -1, origin_y_ = -1, header_x_ = -1;
    int wheel_x_ = 100;
    std::array<int, 2> last_click_{-1, -1};
    int tray_left_ = 1200;
    int content_top_ = 26;
    int content_bottom_ = 876;
};

TEST_F(TrayWalk, PanelsOpenScrollAndActOnTheModel) {
    model_ = "tray.zelk";
    write_model();
    if (HasFatalFailure()) return;
    open_model();
    if (HasFatalFailure()) return;
    const std::string first = capture();
    ASSERT_FALSE(first.empty());
    // The tray's column: its titles start at the content top below the 26-pixel header.
    const std::vector<Area> start = areas(first);
    ASSERT_FALSE(start.empty());
    const gui::Rect tray = parse_rect(field(first, "tray_rect"));
    tray_left_ = tray.left;
    content_top_ = tray.top + 26;
    content_bottom_ = tray.bottom;
    find_client_origin();
    if (HasFatalFailure()) return;
    EXPECT_EQ(start.front().kind, 0);
    EXPECT_EQ(start.front().arg, 0);  // the Instructor first
    EXPECT_EQ(field(first, "instructor").rfind("Select\tClick a face, edge, or vertex.", 0), 0u);
    EXPECT_TRUE(std::any_of(start.begin(), start.end(), [](const Area& a) {
        return a.kind == 0 && a.arg == 1;
    })) << "no Entity Info title";
    EXPECT_EQ(field(first, "tray_open"), "11000000000000");
    // A click on the Styles title opens it, a second closes it.
    toggle_panel(4, '1');
    EXPECT_EQ(field(capture(), "tray_open")[4], '1');
    toggle_panel(4, '0');
    EXPECT_EQ(field(capture(), "tray_open")[4], '0');
    // Every panel opened (Layers only exists with developer info).
    for (int panel : {2, 3, 4, 6, 5, 7, 8, 9, 13, 11, 12}) toggle_panel(panel, '1');
    EXPECT_EQ(field(capture(), "tray_open"), "11111111110111");
    const gui::Rect thumb = parse_rect(field(capture(), "tray_thumb"));
    EXPECT_GT(thumb.bottom - thumb.top, 23);
    // Two notches down scroll 120 pixels (as far as the content reaches).
    const auto scroll = [this](int& offset, int& height) {
        std::sscanf(field(capture(), "tray_scroll").c_str(), "%d\t%d", &offset, &height);
    };
    int before = 0, height = 0;
    scroll(before, height);
    last_click_ = {-1, -1};
    xdo("mousemove --sync " + std::to_string(origin_x_ + tray_left_ + 100) + " " +
        std::to_string(origin_y_ + 300));
    xdo("click 5 click 5");
    const int want = std::min(before + 120, height - (content_bottom_ - content_top_));
    int after = before;
    for (int i = 0; i < 40 && after != want; ++i) {
        scroll(after, height);
        if (after != want) ::usleep(250 * 1000);
    }
    EXPECT_EQ(after, want);
    // Styles ▸ Edges turns edges off.
    click_area(3, 0);
    EXPECT_EQ(field_once("status", [](const std::string& v) { return v == "Edges off"; }),
              "Edges off");
    // Fog ▸ Medium.
    click_area(5, 2);
    EXPECT_EQ(field_once("fog", [](const std::string& v) { return v == "0.55"; }), "0.55");
    // Model Info counts the box of the model's own mesh.
    const std::vector<std::string> info = lines_of(capture(), "model_info");
    EXPECT_NE(std::find(info.begin(), info.end(), "Edges\t12"), info.end());
    EXPECT_NE(std::find(info.begin(), info.end(), "Faces\t6"), info.end());
    EXPECT_NE(std::find(info.begin(), info.end(), "Groups\t1"), info.end());
    // The "ft" row sets the document's unit.
    click_area(15, 4);
    EXPECT_EQ(field_once("length_unit", [](const std::string& v) { return v == "4"; }), "4");
    // The Outliner lists the group on its second line; a click there selects it.
    const std::vector<std::string> outline = lines_of(capture(), "outliner");
    ASSERT_GE(outline.size(), 2u);
    EXPECT_EQ(outline[1], "   ▣ Porch");
    for (int i = 0; i < 20; ++i) {
        const std::string text = capture();
        const gui::Rect r = parse_rect(field(text, "tray_outliner"));
        const int mid = r.top + 20 + 10;
        if (r.bottom > r.top && mid >= content_top_ + 14 && mid <= content_bottom_ - 10) {
            click_client((r.left + r.right) / 2, mid);
            break;
        }
        wheel_and_wait(mid < content_top_ + 14 ? "4" : "5");
    }
    EXPECT_EQ(field_once("status", [](const std::string& v) { return v == "Selected Porch"; }),
              "Selected Porch");
}

// The Entity Info, Tags and Materials panels as a user drives them: a click on a magenta
// square seen from above shows "Face" with its material, tag and area; Untagged chosen in its
// Tag box's menu is undone by one Ctrl+Z; hiding its tag in the
// Tags panel hides it; a click on a circle's ring and its "Segments" box, 48 typed, remakes
// the circle; a swatch click makes Paint the tool.
TEST_F(TrayWalk, EntityInfoDescribesAndEditsWhatIsSelected) {
    model_ = "info.zelk";
    const std::string file = (root_ / model_).string();
    {
        Mesh mesh;
        const auto a = mesh.add_vertex({-12, -2, 0}), b = mesh.add_vertex({-8, -2, 0}),
                   c = mesh.add_vertex({-8, 2, 0}), d = mesh.add_vertex({-12, 2, 0});
        const auto face = mesh.add_quad(a, b, c, d);
        ASSERT_TRUE(face.has_value());
        mesh.set_face_material(*face, 1);
        mesh.set_face_layer(*face, 1);
        mesh.link_shared_edges();
        Document doc;
        doc.tags = {{"Layer0", true}, {"Walls", true}};
        testing::look_from_above(doc, 30);
        MaterialLibrary materials;
        materials.add(Material{});
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials.add(magenta);
        ASSERT_TRUE(save_native_model(file, doc, materials, &mesh));
    }
    open_model();
    if (HasFatalFailure()) return;
    const std::string first = capture();
    ASSERT_FALSE(first.empty());
    const gui::Rect tray = parse_rect(field(first, "tray_rect"));
    tray_left_ = tray.left;
    content_top_ = tray.top + 26;
    content_bottom_ = tray.bottom;
    find_client_origin();
    if (HasFatalFailure()) return;
    testing::PixelBox square;
    for (int attempt = 0; attempt < 40 && square.height() < 40; ++attempt) {
        square = testing::magenta_box(shoot(root_ / "square.png"));
        if (square.height() < 40) ::usleep(250 * 1000);
    }
    ASSERT_GE(square.height(), 40);
    const double per_metre = (square.right - square.left) / 4.0;
    const auto at = [&](double x, double y) {
        return std::to_string(std::lround(square.left + (x + 12) * per_metre)) + " " +
               std::to_string(std::lround(square.top + (2 - y) * per_metre));
    };
    const auto info_has = [&](const std::string& text) {
        const std::vector<std::string> lines = lines_of(capture(), "entity_info");
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    const auto wait_info = [&](const std::string& text) {
        for (int i = 0; i < 40; ++i) {
            if (info_has(text)) return true;
            ::usleep(250 * 1000);
        }
        return false;
    };

    // One click on the square: "Face", its material, its tag and its area.
    last_click_ = {-1, -1};
    xdo("mousemove --sync " + at(-10, 0) + " click 1");
    ASSERT_TRUE(wait_info("Face"));
    EXPECT_TRUE(info_has("Magenta  \xe2\x96\xbe"));
    EXPECT_TRUE(info_has("Walls"));
    EXPECT_TRUE(info_has("Area"));

    // The Tag box's menu: Untagged chosen with the keys, then one Ctrl+Z gives Walls back.
    const int shown = visible_windows();
    click_area(tray_hit::tag_dropdown, 1);
    ASSERT_TRUE(windows_shown(shown + 1)) << "no tag menu";
    xdo("key --clearmodifiers Down Return");
    EXPECT_EQ(
        field_once("status", [](const std::string& v) { return v == "Tag set to Untagged."; }),
        "Tag set to Untagged.");
    EXPECT_TRUE(wait_info("Untagged"));
    xdo("key --clearmodifiers ctrl+z");
    EXPECT_EQ(field_once("status", [](const std::string& v) { return v.rfind("Undo", 0) == 0; })
                  .rfind("Undo", 0),
              0u);
    // The undo leaves nothing selected: a click on the square shows its tag back.
    last_click_ = {-1, -1};
    xdo("mousemove --sync " + at(-10, 0.5) + " click 1");
    ASSERT_TRUE(wait_info("Face"));
    EXPECT_TRUE(wait_info("Walls"));

    // The Tags panel: hiding Walls hides the square.
    toggle_panel(9, '1');
    click_area(tray_hit::tag_visibility, 1);
    EXPECT_EQ(field_once("status", [](const std::string& v) { return v == "Walls hidden"; }),
              "Walls hidden");
    bool gone = false;
    for (int i = 0; i < 40 && !gone; ++i) {
        // Bright magenta in the view: left of the tray (the tray's material swatch still shows
        // the colour), below the toolbar band (whose icons have tints of their own) and above
        // the status bar (whose snap hint may be magenta).
        const Image shot = shoot(root_ / "hidden.png");
        int magenta = 0;
        for (int y = std::max(0, origin_y_ + content_top_ - 26); y < std::min(shot.height, origin_y_ + content_bottom_);
             ++y)
            for (int x = 0; x < std::min(shot.width, origin_x_ + tray_left_); ++x) {
                const testing::Rgb p = testing::pixel(shot, x, y);
                // (Bright: a blue outline drawn over the red axis blends to a dark purple.)
                magenta += p.r >= 120 && p.r >= p.g + 60 && p.b >= p.g + 60;
            }
        gone = magenta == 0;
        if (!gone) ::usleep(250 * 1000);
    }
    EXPECT_TRUE(gone) << "the square still shows";

    // A circle drawn with the Circle tool (centre on the origin, rim 6 m out), then a click on
    // its ring with the Select tool and on its Segments box; 48 typed remakes it.
    last_click_ = {-1, -1};
    xdo("key --clearmodifiers c");
    xdo("mousemove --sync " + at(0, 0) + " click 1");
    xdo("mousemove --sync " + at(6, 0) + " click 1");
    bool drawn = false;
    for (int i = 0; i < 40 && !drawn; ++i) {
        const std::vector<std::string> info = lines_of(capture(), "model_info");
        drawn = std::find(info.begin(), info.end(), "Faces\t2") != info.end();
        if (!drawn) ::usleep(250 * 1000);
    }
    ASSERT_TRUE(drawn) << "no circle was drawn";
    xdo("key --clearmodifiers space");
    const double angle = 3.75 * 3.14159265358979 / 180.0, r = 5.965;
    const std::string circle_selected =
        "Circle selected. Change its segments or radius in Entity Info.";
    last_click_ = {-1, -1};
    xdo("mousemove --sync " + at(r * std::cos(angle), r * std::sin(angle)));
    for (int i = 0; i < 3; ++i) {
        xdo("click 1");
        if (field_once("status", [&](const std::string& v) { return v == circle_selected; }) ==
            circle_selected)
            break;
    }
    ASSERT_TRUE(wait_info("Circle")) << field(capture(), "status");
    EXPECT_TRUE(info_has("Segments"));
    EXPECT_TRUE(info_has("24"));
    click_area(tray_hit::curve_field, 1);
    ASSERT_TRUE(window_titled_shown("Circle"));
    xdo("type --delay 50 48");
    xdo("key --clearmodifiers Return");
    const std::string changed = "Circle segments changed from 24 to 48";
    EXPECT_EQ(field_once("status", [&](const std::string& v) { return v.rfind(changed, 0) == 0; })
                  .rfind(changed, 0),
              0u);
    EXPECT_TRUE(wait_info("48"));

    // A swatch click makes Paint the tool with that material.
    toggle_panel(2, '1');
    for (int i = 0; i < 3; ++i) {
        click_area(tray_hit::material_swatch, 1);
        if (field_once("instructor", [](const std::string& v) {
                return v.rfind("Paint", 0) == 0;
            }).rfind("Paint", 0) == 0)
            break;
    }
    EXPECT_EQ(field(capture(), "instructor").rfind("Paint", 0), 0u);
}

}  // namespace
}  // namespace zelkor
