// The real program tried as a new user would, on its own Xvfb with synthetic input
// (xdotool): the modified mark in the title after the first edit and across a background
// save, the question on closing; a Line drawn inside an open group turned a quarter turn,
// started on the group's corner and snapped to a neighbouring group's corner; with a group
// open, a Line started on the centre of an arc drawn in another group; the Scale tool's grip names
// under the cursor and with Shift, a typed factor for a clicked grip, and its presses on
// empty ground changing nothing; a model saved with four decimals showing four; Ctrl+T
// leaving nothing selected; the Select tool's box over a million faces taking what lies
// inside it, or what it touches.
// Models are written in code, views are orthographic from above, and screen positions come
// from where the model's magenta faces show on a screenshot. Results are read from the
// status line (capture requests), the window title and the saved model. Every wait is a
// bounded retry on a condition.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"
#include "support/circle_reference.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using testing::magenta_box;
using testing::PixelBox;

constexpr float kQuarterTurn = 1.5707964f;

// A flat magenta rectangle [x0, x1] x [y0, y1] at height Z, facing up.
void add_rectangle(Mesh& mesh, float x0, float y0, float x1, float y1, float z = 0) {
    const std::uint32_t a = mesh.add_vertex({x0, y0, z});
    const std::uint32_t b = mesh.add_vertex({x1, y0, z});
    const std::uint32_t c = mesh.add_vertex({x1, y1, z});
    const std::uint32_t d = mesh.add_vertex({x0, y1, z});
    if (const auto f = mesh.add_quad(a, b, c, d)) mesh.set_face_material(*f, 1);
    mesh.link_shared_edges();
}

// The group "Box": a magenta box [-1, 1] x [-1, 1] x [0, 1].
void add_box_group(Document& doc) {
    SceneNode* box = doc.create_group(doc.root(), "Box");
    for (std::uint32_t f : test::add_box(box->mesh, {-1, -1, 0}, {1, 1, 1}))
        box->mesh.set_face_material(f, 1);
    box->mesh.link_shared_edges();
}

// Screen pixels of points on the ground seen from above: a linear map fitted to the world
// rectangle [x0, x1] x [y0, y1] whose faces fill the magenta box.
struct GroundMap {
    PixelBox box;
    float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    int sx(float x) const {
        return box.left +
               static_cast<int>(std::lround((x - x0) / (x1 - x0) * (box.right - box.left)));
    }
    int sy(float y) const {
        return box.top +
               static_cast<int>(std::lround((y1 - y) / (y1 - y0) * (box.bottom - box.top)));
    }
};

class WindowWalk : public testing::DrivenDisplayProgram {
  protected:
    void SetUp() override {
        DrivenDisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        materials_.add(Material{});  // material 0 draws white whatever it holds
        Material magenta;
        magenta.name = "Magenta";
        magenta.albedo = {1.0f, 0.0f, 1.0f};
        materials_.add(magenta);
        model_ = "walk.zelk";
    }
    // An orthographic view from above (X, Y), HEIGHT metres tall, facing +Y: the view's
    // heading comes from where the eye stands, so it stands a little to the south (the
    // view then tilts by about one degree at most).
    static void look_from_above(Document& doc, float height, float x = 0, float y = 0) {
        doc.view_saved = true;
        doc.view.eye = {x, y - 0.1f, 30};
        doc.view.target = {x, y, 0};
        doc.view.ortho = true;
        doc.view.ortho_height = height;
    }
    // Writes the model, starts the program on it and waits until it has been read and the
    // main window is focused.
    void open(const Document& doc) {
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials_, nullptr));
        open_model();
    }
    // The same for a model with ROOT_MESH as its loose geometry, large enough to take up to
    // about a minute and a half to be read.
    void open_large(const Document& doc, const Mesh& root_mesh) {
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials_, &root_mesh));
        start({}, {});
        const std::string ready = "Loaded " + model_;
        std::string status;
        for (int i = 0; i < 360 && status.rfind(ready, 0) != 0; ++i) {
            status = paint(1);
            if (status.rfind(ready, 0) != 0) ::usleep(250 * 1000);
        }
        ASSERT_EQ(status.rfind(ready, 0), 0u) << status;
        for (int i = 0; i < 100 && (window_ = main_window_id()).empty(); ++i) ::usleep(100 * 1000);
        ASSERT_FALSE(window_.empty());
        xdo("windowfocus --sync " + window_);
    }
    // The magenta box once the model shows on the screen (up to about twenty seconds).
    PixelBox model_on_screen() {
        PixelBox b;
        for (int attempt = 0; attempt < 40; ++attempt) {
            paint(1);
            b = magenta_box(shoot(root_ / "screen.png"));
            if (b.height() > 20) break;
            ::usleep(500 * 1000);
        }
        return b;
    }
    // The map of the world rectangle [X0, X1] x [Y0, Y1] that the model's faces fill, once
    // they show (its box is empty when they never do).
    GroundMap ground_on_screen(float x0, float y0, float x1, float y1) {
        GroundMap map;
        map.box = model_on_screen();
        map.x0 = x0;
        map.y0 = y0;
        map.x1 = x1;
        map.y1 = y1;
        return map;
    }
    std::string title() {
        std::string t = testing::run_output("DISPLAY=" + display_ + " xdotool getwindowname " +
                                            window_ + " 2>/dev/null");
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return t;
    }
    // The title once it equals WANT (up to about ten seconds); the last one read.
    std::string title_once(const std::string& want) {
        std::string t;
        for (int i = 0; i < 100 && (t = title()) != want; ++i) ::usleep(100 * 1000);
        return t;
    }
    std::string status_starting(const std::string& prefix) {
        return status_once([&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    }
    void move_to(int x, int y) { xdo("mousemove " + std::to_string(x) + " " + std::to_string(y)); }
    void click_at(int x, int y) {
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    // Ctrl+S, then the saved model read back once the status says it was saved.
    bool save_and_read(Document& doc) {
        xdo("key --clearmodifiers ctrl+s");
        const std::string saved = status_starting("Saved " + model_);
        if (saved.rfind("Saved " + model_, 0) != 0) {
            ADD_FAILURE() << saved;
            return false;
        }
        Mesh root_mesh;
        MaterialLibrary materials;
        std::string message;
        const bool ok = read_native_model_file((root_ / model_).string(), doc, materials, root_mesh,
                                               &message, true);
        EXPECT_TRUE(ok) << message;
        return ok;
    }
    // Ctrl+S, and once the status says it was saved, the saved model's counts are WANT.
    void expect_saved_stats(const std::string& want) {
        xdo("key --clearmodifiers ctrl+s");
        const std::string saved = status_starting("Saved " + model_);
        ASSERT_EQ(saved.rfind("Saved " + model_, 0), 0u) << saved;
        EXPECT_EQ(saved_stats(model_), want) << last_stats_run_;
    }
    // What a window manager sends when the user closes the window.
    void ask_to_close() {
        Display* d = XOpenDisplay(display_.c_str());
        ASSERT_NE(d, nullptr);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = static_cast<Window>(std::stoul(window_));
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
        XFlush(d);
        XCloseDisplay(d);
    }

    MaterialLibrary materials_;
};

// A vertex of MESH at exactly P (alive), or -1.
std::int64_t vertex_at(const Mesh& mesh, Vec3 p) {
    for (std::uint32_t v = 0; v < mesh.vertices().size(); ++v)
        if (mesh.vertex_alive(v) && mesh.vertices()[v].position() == p) return v;
    return -1;
}

bool has_edge(const Mesh& mesh, std::int64_t a, std::int64_t b) {
    if (a < 0 || b < 0) return false;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        std::uint32_t p = 0, q = 0;
        if (!mesh.edges()[e].alive || !mesh.edge_endpoints(e, p, q)) continue;
        if ((p == a && q == b) || (p == b && q == a)) return true;
    }
    return false;
}

std::size_t alive_vertices(const Mesh& mesh) {
    std::size_t n = 0;
    for (std::uint32_t v = 0; v < mesh.vertices().size(); ++v) n += mesh.vertex_alive(v) ? 1 : 0;
    return n;
}

TEST_F(WindowWalk, TheTitleMarksTheFirstEditAndKeepsTheMarkAcrossABackgroundSaveAndClosingAsks) {
    Document doc;
    look_from_above(doc, 6);
    add_box_group(doc);
    open(doc);
    ASSERT_EQ(title_once(model_ + " - Zelkor"), model_ + " - Zelkor");

    // The first edit: everything selected and erased.
    xdo("key --clearmodifiers ctrl+a");
    xdo("key --clearmodifiers Delete");
    EXPECT_EQ(title_once("*" + model_ + " - Zelkor"), "*" + model_ + " - Zelkor");

    // Saved: the mark goes.
    xdo("key --clearmodifiers ctrl+s");
    EXPECT_EQ(title_once(model_ + " - Zelkor"), model_ + " - Zelkor");

    // An undo typed right behind the next save: the mark stays once the save has ended.
    std::error_code ec;
    const auto written = fs::last_write_time(root_ / model_, ec);
    xdo("key --clearmodifiers --delay 0 ctrl+s ctrl+z");
    for (int i = 0; i < 100 && fs::last_write_time(root_ / model_, ec) == written; ++i)
        ::usleep(100 * 1000);
    status_once([](const std::string& s) { return s.find("Saving") == std::string::npos; });
    for (int i = 0; i < 5; ++i) {
        paint(1);
        EXPECT_EQ(title(), "*" + model_ + " - Zelkor");
    }

    // Closing asks first: a second window (the question) and the program still running.
    ask_to_close();
    int windows = 0;
    for (int i = 0; i < 100 && (windows = visible_windows()) < 2; ++i) ::usleep(100 * 1000);
    EXPECT_GE(windows, 2);
    EXPECT_EQ(::waitpid(pid_, nullptr, WNOHANG), 0);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Group A: the rectangle [0, 2] x [0, 1] turned a quarter turn about Z and moved by
// (-1, -1), so it covers x in [-2, -1], y in [-1, 1]; group B: [0, 1] x [0, 1] moved by
// (1, -0.5), covering x in [1, 2], y in [-0.5, 0.5]. Together they fill [-2, 2] x [-1, 1].
TEST_F(WindowWalk, InsideATurnedOpenGroupALineStartsOnItsCornerAndSnapsToTheNeighboursCorner) {
    Document doc;
    look_from_above(doc, 5);
    SceneNode* a = doc.create_group(doc.root(), "A");
    add_rectangle(a->mesh, 0, 0, 2, 1);
    a->transform = Mat4::translation({-1, -1, 0}) * Mat4::rotation_z(kQuarterTurn);
    SceneNode* b = doc.create_group(doc.root(), "B");
    add_rectangle(b->mesh, 0, 0, 1, 1);
    b->transform = Mat4::translation({1, -0.5f, 0});
    open(doc);
    const GroundMap map = ground_on_screen(-2, -1, 2, 1);
    ASSERT_GT(map.box.height(), 20);

    // Open A with a double click on it, then the Line tool.
    xdo("mousemove " + std::to_string(map.sx(-1.5f)) + " " + std::to_string(map.sy(0)) +
        " click --repeat 2 --delay 80 1");
    xdo("key --clearmodifiers l");
    const std::string line = status_starting("Click the start point");
    ASSERT_EQ(line.rfind("Click the start point", 0), 0u) << line;

    // From three pixels off A's local corner (2, 1) (world (-2, 1)) across to its local
    // corner (0, 0) (world (-1, -1)): both clicks land on the corners themselves.
    click_at(map.sx(-2) + 3, map.sy(1) + 3);
    click_at(map.sx(-1) - 3, map.sy(-1) - 3);
    // The diagonal closed a face, which ends the line there.
    const std::string ended = status_starting("Click the start point");
    ASSERT_EQ(ended.rfind("Click the start point", 0), 0u) << ended;

    // From three pixels off B's corner (1, 0.5), outside B, to a point on the empty ground.
    click_at(map.sx(1) - 3, map.sy(0.5f) - 3);
    click_at(map.sx(0), map.sy(0.8f));
    xdo("key --clearmodifiers Escape");

    Document saved;
    ASSERT_TRUE(save_and_read(saved));
    const SceneNode* sa = saved.find_node_by_name("A");
    ASSERT_NE(sa, nullptr);
    const Mesh& m = sa->mesh;
    // The diagonal joins the rectangle's own corners: it split the face and added no
    // vertex near them.
    EXPECT_EQ(alive_vertices(m), 4u);
    EXPECT_TRUE(has_edge(m, vertex_at(m, {2, 1, 0}), vertex_at(m, {0, 0, 0})));
    // The loose line lies in A, in A's own frame, and starts on B's corner: (1, 0.5) minus
    // A's move (-1, -1) is (2, 1.5), turned back a quarter turn (1.5, -2). Three pixels off
    // would be about 0.02 away.
    float start_off = 1e30f;
    for (const Curve& c : m.curves())
        if (c.alive && !c.points.empty())
            start_off = std::min(start_off, length(c.points.front() - Vec3{1.5f, -2, 0}));
    EXPECT_LT(start_off, 1e-4f);
}

TEST_F(WindowWalk, TheScaleToolNamesTheGripUnderTheCursorShiftChangesTheNameAndATypedFactorScales) {
    Document doc;
    look_from_above(doc, 5);
    add_box_group(doc);
    open(doc);
    const GroundMap map = ground_on_screen(-1, -1, 1, 1);
    ASSERT_GT(map.box.height(), 20);

    xdo("key --clearmodifiers ctrl+a");  // the box selected
    xdo("key --clearmodifiers s");
    const std::string scale = status_starting("Scale \xe2\x80\x94 pick a grip on the box");
    ASSERT_EQ(scale.rfind("Scale \xe2\x80\x94 pick a grip on the box", 0), 0u) << scale;
    // What the status adds to a hovered grip's name.
    const std::string hint = ". Click the grip, move, click again (or drag). Ctrl = about center, Shift = uniform on/off.";

    move_to(map.sx(1) - 3, map.sy(1) + 3);
    const std::string corner = status_once(
        [](const std::string& s) { return s.find(" Scale about ") != std::string::npos; });
    EXPECT_EQ(corner, "Uniform Scale about Opposite Point" + hint);

    move_to(map.sx(0) + 2, map.sy(0) + 2);
    const std::string face = status_once([&](const std::string& s) {
        return s.find(" Scale about ") != std::string::npos && s != corner;
    });
    EXPECT_EQ(face, "Blue Scale about Opposite Point" + hint);

    xdo("keydown shift");
    const std::string shifted = status_once([&](const std::string& s) { return s != face; });
    xdo("keyup shift");
    EXPECT_EQ(shifted, "Uniform Scale about Opposite Point" + hint);

    // A click on the corner grip, then a typed factor: the box doubles across the ground
    // about its opposite corner (-1, -1).
    move_to(map.sx(1) - 3, map.sy(1) + 3);
    status_once([&](const std::string& s) { return s == "Uniform Scale about Opposite Point" + hint; });
    xdo("click 1");
    xdo("type 2");
    xdo("key Return");
    const std::string scaled = status_starting("Scaled by 2, 2, 2");
    EXPECT_EQ(scaled.rfind("Scaled by 2, 2, 2", 0), 0u) << scaled;
    Document saved;
    ASSERT_TRUE(save_and_read(saved));
    const SceneNode* sb = saved.find_node_by_name("Box");
    ASSERT_NE(sb, nullptr);
    const Vec3 far_corner = sb->transform.transform_point({1, 1, 0});
    const Vec3 near_corner = sb->transform.transform_point({-1, -1, 0});
    EXPECT_NEAR(far_corner.x, 3, 1e-4f);
    EXPECT_NEAR(far_corner.y, 3, 1e-4f);
    EXPECT_NEAR(near_corner.x, -1, 1e-4f);
    EXPECT_NEAR(near_corner.y, -1, 1e-4f);
}

// With the Scale tool, a press away from every grip on empty ground picks nothing and starts
// nothing: two of them leave the selected square as it was opened.
TEST_F(WindowWalk, TwoClicksOnEmptyGroundWithTheScaleToolLeaveTheModelUnchanged) {
    Document doc;
    look_from_above(doc, 10);
    Mesh square;
    add_rectangle(square, -1, -1, 1, 1);
    ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials_, &square));
    const std::string before = saved_stats(model_);
    ASSERT_NE(before.find("size=(2,2,0)"), std::string::npos) << before;
    open_model();
    if (HasFatalFailure()) return;
    const GroundMap map = ground_on_screen(-1, -1, 1, 1);
    ASSERT_GT(map.box.height(), 20);

    xdo("key --clearmodifiers ctrl+a");  // the square selected
    const std::string pick = "Scale \xe2\x80\x94 pick a grip on the box";
    const std::string scale = key_until("s", starts(pick));
    ASSERT_EQ(scale.rfind(pick, 0), 0u) << scale;
    click_at(map.sx(3), map.sy(3));
    click_at(map.sx(3), map.sy(-3));
    // Still asking for a grip, and the square is as it was.
    const std::string after = status_starting("Scale \xe2\x80\x94 ");
    EXPECT_EQ(after.rfind(pick, 0), 0u) << after;
    expect_saved_stats(before);
}

// The document's display precision comes with the model: a file saved with four decimals
// shows lengths with four.
TEST_F(WindowWalk, AModelSavedWithFourDecimalsOpensShowingFour) {
    Document doc;
    look_from_above(doc, 6);
    doc.length_precision = 4;
    add_box_group(doc);
    open(doc);
    if (HasFatalFailure()) return;
    const std::string line = key_until("l", starts("Click the start point"));
    ASSERT_EQ(line.rfind("Click the start point", 0), 0u) << line;
    xdo("type --delay 60 [0,0,0]");
    xdo("key Return");
    const std::string started = status_starting("Line started at ");
    EXPECT_EQ(started,
              "Line started at (0.0000 m, 0.0000 m, 0.0000 m). Click or type the next point.");
    xdo("type --delay 60 [1.23456,0,0]");
    xdo("key Return");
    const std::string segment = status_starting("Line \xe2\x80\x94 to ");
    EXPECT_EQ(segment, "Line \xe2\x80\x94 to (~ 1.2346 m, 0.0000 m, 0.0000 m) (~ 1.2346 m)");
}

// Ctrl+T is Select None: after Select All and Ctrl+T nothing is selected, so the next Delete
// removes nothing, the group included.
TEST_F(WindowWalk, CtrlTLeavesNothingSelected) {
    Document doc;
    look_from_above(doc, 6);
    add_box_group(doc);
    open(doc);
    if (HasFatalFailure()) return;
    const std::string before = saved_stats(model_);
    ASSERT_NE(before.find("groups=1"), std::string::npos) << before;
    const std::string all =
        key_until("ctrl+a", [](const std::string& s) { return s.rfind("Loaded ", 0) != 0; });
    EXPECT_EQ(press("ctrl+t", all, is("Selection cleared")), "Selection cleared");
    xdo("key --clearmodifiers Delete");
    expect_saved_stats(before);
}

// Group "Arc", moved by (1, 0), holds a white square at [1.5, 1.9] x [-0.9, -0.5] to open it
// by; group "Pad", moved by (-2, -1), holds the magenta rectangle [0, 1.5] x [0, 2], which
// covers the world's [-2, -0.5] x [-1, 1]. An arc is drawn in Arc with the 2 Point Arc tool;
// then, with Pad open, the Line tool clicked three pixels off the arc's centre starts on it.
TEST_F(WindowWalk, WithAGroupOpenLineStartsOnTheCentreOfAnArcDrawnInAnotherGroup) {
    Document doc;
    look_from_above(doc, 5);
    SceneNode* arc = doc.create_group(doc.root(), "Arc");
    arc->transform = Mat4::translation({1, 0, 0});
    arc->mesh.add_quad(
        arc->mesh.add_vertex({0.5f, -0.9f, 0}), arc->mesh.add_vertex({0.9f, -0.9f, 0}),
        arc->mesh.add_vertex({0.9f, -0.5f, 0}), arc->mesh.add_vertex({0.5f, -0.5f, 0}));
    arc->mesh.link_shared_edges();
    SceneNode* pad = doc.create_group(doc.root(), "Pad");
    pad->transform = Mat4::translation({-2, -1, 0});
    add_rectangle(pad->mesh, 0, 0, 1.5f, 2);
    open(doc);
    const GroundMap map = ground_on_screen(-2, -1, -0.5f, 1);
    ASSERT_GT(map.box.height(), 20);
    const auto double_click = [&](float x, float y) {
        xdo("mousemove " + std::to_string(map.sx(x)) + " " + std::to_string(map.sy(y)) +
            " click --repeat 2 --delay 80 1");
    };

    // Open Arc by its square and draw a half circle over (1, 0): its two ends, then its bulge.
    double_click(1.7f, -0.7f);
    const std::string in_arc = status_starting("Editing «Arc»");
    ASSERT_EQ(in_arc.rfind("Editing «Arc»", 0), 0u) << in_arc;
    xdo("key --clearmodifiers a");
    status_once([&](const std::string& s) { return s != in_arc; });
    click_at(map.sx(0.4f), map.sy(0.05f));
    click_at(map.sx(1.6f), map.sy(0.05f));
    click_at(map.sx(1.0f), map.sy(0.65f));
    // Closed again (the Select tool, then Esc), and Pad opened.
    xdo("key --clearmodifiers space");
    xdo("key --clearmodifiers Escape");
    const std::string closed = status_starting("Closed");
    ASSERT_EQ(closed.rfind("Closed", 0), 0u) << closed;
    double_click(-1.25f, 0);
    const std::string in_pad = status_starting("Editing «Pad»");
    ASSERT_EQ(in_pad.rfind("Editing «Pad»", 0), 0u) << in_pad;

    // Where the drawn arc's centre is, read from the saved model.
    Document drawn;
    ASSERT_TRUE(save_and_read(drawn));
    const SceneNode* da = drawn.find_node_by_name("Arc");
    ASSERT_NE(da, nullptr);
    const Curve* drawn_arc = nullptr;
    for (const Curve& c : da->mesh.curves())
        if (c.alive && c.arc && !c.closed && c.points.size() > 2) drawn_arc = &c;
    ASSERT_NE(drawn_arc, nullptr);
    const Vec3 centre =
        da->transform.transform_point(test::reference_arc_centre(drawn_arc->points));
    EXPECT_NEAR(centre.x, 1.0f, 0.05f);
    EXPECT_NEAR(centre.y, 0.05f, 0.05f);

    // The Line tool three pixels off the centre, then a point on the pad; the second click
    // ends on Pad's face, which the tool may take as its end.
    xdo("key --clearmodifiers l");
    const std::string line = status_starting("Click the start point");
    ASSERT_EQ(line.rfind("Click the start point", 0), 0u) << line;
    click_at(map.sx(centre.x) + 3, map.sy(centre.y) - 3);
    click_at(map.sx(-1.25f), map.sy(0.5f));
    xdo("key --clearmodifiers Escape");

    Document saved;
    ASSERT_TRUE(save_and_read(saved));
    const SceneNode* sp = saved.find_node_by_name("Pad");
    ASSERT_NE(sp, nullptr);
    // The nearest point of Pad's new geometry to the centre in Pad's own frame. Three pixels
    // off would be about 0.015 away.
    const Vec3 local = sp->transform.inverse().transform_point(centre);
    float off = 1e30f;
    const Mesh& m = sp->mesh;
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v)
        if (m.vertex_alive(v)) off = std::min(off, length(m.vertices()[v].position() - local));
    for (const Curve& c : m.curves())
        if (c.alive)
            for (const Vec3& p : c.points) off = std::min(off, length(p - local));
    EXPECT_LT(off, 1e-4f);
}

// A grid of 1000 x 1000 faces of one metre in the root's geometry, with magenta marker faces a
// little above it. Seen 30 m tall from above (18, 12.5), a box from cell centre (5.5, 5.5)
// to cell centre (24.5, 19.5) holds 18 x 13 faces wholly and the edges between them: 14 rows
// of 18 and 19 columns of 13. Dragged the other way it touches 20 x 15 faces, 14 rows of 20
// edges and 19 columns of 15. The box's sides lie half a cell (about
// fifteen pixels) from every vertex, so the old scan and the projected one agree on them.
// A sanitizer build runs this walk alone (tests/CMakeLists.txt names it): keep the names alike.
TEST_F(WindowWalk, ABoxOverAMillionFacesTakesWhatLiesInsideOrWhatItTouches) {
    Mesh grid;
    constexpr std::uint32_t n = 1000;
    grid.reserve_more(std::uint64_t(n + 1) * (n + 1), 0, 0, 0);
    for (std::uint32_t r = 0; r <= n; ++r)
        for (std::uint32_t c = 0; c <= n; ++c) grid.add_vertex({float(c), float(r), 0.0f});
    std::vector<std::uint32_t> ids, offsets{0}, faces;
    ids.reserve(std::uint64_t(n) * n * 4);
    for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t c = 0; c < n; ++c) {
            const std::uint32_t a = r * (n + 1) + c;
            ids.insert(ids.end(), {a, a + 1, a + n + 2, a + n + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    grid.add_faces_from_rings(ids, offsets, faces);
    grid.link_shared_edges();
    ASSERT_EQ(faces.size(), std::size_t(n) * n);
    Document doc;
    look_from_above(doc, 30, 18, 12.5f);
    // Two magenta strips whose boxes span the ground the box is dragged over, so that the
    // map is measured, not extrapolated; each in a group of its own, clear of the box.
    add_rectangle(doc.create_group(doc.root(), "Below")->mesh, 2, 1, 34, 2, 0.01f);
    add_rectangle(doc.create_group(doc.root(), "Right")->mesh, 32, 1, 34, 24, 0.01f);
    open_large(doc, grid);
    if (HasFatalFailure()) return;
    const GroundMap map = ground_on_screen(2, 1, 34, 24);
    ASSERT_GT(map.box.height(), 20);

    xdo("key --clearmodifiers space");  // the Select tool
    const auto drag = [&](float ax, float ay, float bx, float by) {
        xdo("mousemove " + std::to_string(map.sx(ax)) + " " + std::to_string(map.sy(ay)) +
            " mousedown 1");
        for (int step = 1; step <= 8; ++step) {
            const float x = ax + (bx - ax) * static_cast<float>(step) / 8.0f;
            const float y = ay + (by - ay) * static_cast<float>(step) / 8.0f;
            xdo("mousemove " + std::to_string(map.sx(x)) + " " + std::to_string(map.sy(y)));
        }
        xdo("sleep 0.1 mouseup 1");
    };
    struct Case {
        const char* name;
        float ax, ay, bx, by;
        int faces, edges;
    };
    const Case cases[] = {
        {"left to right", 5.5f, 19.5f, 24.5f, 5.5f, 18 * 13, 14 * 18 + 19 * 13},
        {"right to left", 24.5f, 5.5f, 5.5f, 19.5f, 20 * 15, 14 * 20 + 19 * 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drag(c.ax, c.ay, c.bx, c.by);
        const std::string want = std::to_string(c.faces + c.edges) + " entities selected";
        EXPECT_EQ(status_starting(want), want);
    }
}

}  // namespace
}  // namespace zelkor
