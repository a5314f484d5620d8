// The real program tried as a new user would, on its own Xvfb with synthetic input
// (xdotool): the modified mark in the title after the first edit and across a background
// save, and the question on closing. Models are written in code; results are read from the
// status line (capture requests) and the window title. Every wait is a bounded retry on a
// condition.
#include <cstdint>
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zelkor {
namespace {

namespace fs = std::filesystem;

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
    // An orthographic view from straight above (0, 0), HEIGHT metres tall, +Y up the screen.
    static void look_from_above(Document& doc, float height) {
        doc.view_saved = true;
        doc.view.eye = {0, 0, 30};
        doc.view.target = {0, 0, 0};
        doc.view.up = {0, 1, 0};
        doc.view.ortho = true;
        doc.view.ortho_height = height;
    }
    // Writes the model, starts the program on it and waits until it has been read and the
    // main window is focused.
    void open(const Document& doc) {
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials_, nullptr));
        open_model();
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

TEST_F(WindowWalk, TheTitleMarksTheFirstEditAndKeepsTheMarkAcrossABackgroundSaveAndClosingAsks) {
    Document doc;
    look_from_above(doc, 6);
    SceneNode* box = doc.create_group(doc.root(), "Box");
    for (std::uint32_t f : test::add_box(box->mesh, {-1, -1, 0}, {1, 1, 1}))
        box->mesh.set_face_material(f, 1);
    box->mesh.link_shared_edges();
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

}  // namespace
}  // namespace zelkor
