// The tray in the real window, as a user drives it: the grey "Default Tray" header, the
// Instructor with the Select tool's texts and the Entity Info title; titles clicked open
// and closed; with every panel open a thumb shows and the wheel scrolls; Styles ▸ Edges,
// Fog ▸ Medium, the "ft" unit row and a click on the Outliner's group line; the Model Info
// counts of a box. Runs on a private Xvfb with synthetic input (xdotool); every wait is a
// bounded retry on a condition.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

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
        const auto reply = gui::channel_send(socket_, {kMsgCapture, 0, 0, base}, 20000);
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
    // client (1, 1), inside the tray's outline.
    void find_client_origin() {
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
        ASSERT_GE(origin_y_, 0) << "no grey tray header on the screen";
        origin_y_ -= content_top_ - 26;  // the header starts at the tray's top
        origin_x_ = header_x_ - 1 - tray_left_;
    }
    void click_client(int x, int y) {
        xdo("mousemove --sync " + std::to_string(origin_x_ + x) + " " +
            std::to_string(origin_y_ + y));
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
        xdo("mousemove --sync " + std::to_string(origin_x_ + tray_left_ + 100) + " " +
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

}  // namespace
}  // namespace zelkor
