// The real program driven by synthetic input on the test display (xdotool): a key and
// two clicks draw a rectangle face, a middle drag turns the view. The window's title
// and the capture request through the per-user channel show the outcome; every wait is
// a bounded retry on a condition.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "app/services/shell_state.h"
#include "platform/gui/channel.h"
#include "program_fixture.h"

namespace zelkor {
namespace {

using namespace gui;
namespace fs = std::filesystem;

class DrivenProgram : public testing::Program {
  protected:
    void SetUp() override {
        Program::SetUp();
        if (IsSkipped()) return;
        if (testing::run_output("command -v xdotool").empty() || testing::run_output("command -v import").empty())
            GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    }
    // The program's visible top-level window, found by its process id.
    std::string find_window() {
        const std::string cmd = "xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null";
        for (int i = 0; i < 200; ++i) {
            std::istringstream lines(testing::run_output(cmd));
            std::string first;
            if (std::getline(lines, first) && !first.empty()) return first;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    void xdo(const std::string& args) { testing::run_output("xdotool " + args + " 2>/dev/null"); }
    std::string title(const std::string& window) {
        std::string t = testing::run_output("xdotool getwindowname " + window + " 2>/dev/null");
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return t;
    }
    // A capture request: the window paints (and answers once it has).
    bool capture(const fs::path& sock, const std::string& name) {
        const auto reply = channel_send(sock, {kMsgCapture, 0, 0, (root_ / name).string()}, 20000);
        return reply && *reply == 1;
    }
    // The screen as the display shows it (the GL viewport draws on it directly).
    std::string screen(const std::string& name) {
        const fs::path file = root_ / name;
        testing::run_output("import -window root " + file.string() + " 2>/dev/null");
        return testing::read_file_text(file);
    }
};

TEST_F(DrivenProgram, AKeyAndTwoClicksDrawARectangleAndAMiddleDragTurnsTheView) {
    start({}, {"ZELKOR_CAPTURE=1"});
    const fs::path sock = wait_for_socket();
    ASSERT_TRUE(fs::exists(sock));
    ASSERT_TRUE(capture(sock, "before"));
    const std::string window = find_window();
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(title(window), "Untitled - Zelkor");

    xdo("windowfocus --sync " + window);
    xdo("key --clearmodifiers r");
    xdo("mousemove --window " + window + " 600 450 click 1");
    xdo("mousemove --window " + window + " 820 620 click 1");
    // The model changed: the title marks it modified.
    std::string now;
    for (int i = 0; i < 200 && (now = title(window)) != "*Untitled - Zelkor"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(now, "*Untitled - Zelkor");

    // A middle drag turns the view: what the screen shows changes. The pointer rests
    // where the drag starts first, so its hover is on the screen before.
    xdo("mousemove --window " + window + " 700 450");
    ASSERT_TRUE(capture(sock, "drawn"));
    std::string drawn;
    for (int i = 0; i < 100 && (drawn = screen("drawn-screen.png")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(drawn.empty());
    xdo("mousedown 2");
    xdo("mousemove --window " + window + " 760 470");
    xdo("mousemove --window " + window + " 860 480 mouseup 2");
    std::string turned;
    for (int i = 0; i < 100; ++i) {
        capture(sock, "turned");
        turned = screen("turned-screen.png");
        if (!turned.empty() && turned != drawn) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(turned != drawn) << "the picture did not change";
    // The modified model would ask to be saved at a session end: the fixture kills it.
}

}  // namespace
}  // namespace zelkor
