// The real program under a display (Xvfb in the test command): start-up, the
// capture request through the per-user channel, the performance log, and a
// clean exit on SIGTERM. Also checks that the console program links no GUI
// library.
#include <gtest/gtest.h>

#include "support/display.h"
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/services/shell_state.h"
#include "platform/gui/channel.h"
#include "core/persist/native_file.h"
#include "program_fixture.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;
using namespace zelkor;
using namespace zelkor::gui;

namespace {

using zelkor::testing::Program;
using zelkor::testing::run_output;

std::string slurp(const fs::path& p) { return zelkor::testing::read_file_text(p); }

// Width and height from a PNG header.
std::pair<int, int> png_size(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    return {static_cast<int>(be(16)), static_cast<int>(be(20))};
}

}  // namespace

TEST_F(Program, StartsCapturesAndEndsOnSigterm) {
    const fs::path log = root_ / "perf.log";
    start({}, {"ZELKOR_CAPTURE=1", "ZELKOR_PERF_LOG=" + log.string()});
    const fs::path sock = wait_for_socket();
    ASSERT_TRUE(fs::exists(sock));
    const std::string base = (root_ / "shot").string();
    std::string error;
    // The socket is ready before the first paint; the capture paints on its own.
    auto reply = channel_send(sock, {kMsgCapture, 0, 0, base}, 20000, &error);
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(*reply, 1);
    const auto size = png_size(slurp(base + ".png"));
    EXPECT_EQ(size.first, 1440);
    // The menu bar above the client area takes its height off the 900.
    EXPECT_GT(size.second, 800);
    EXPECT_LT(size.second, 900);
    const std::string txt = slurp(base + ".txt");
    EXPECT_EQ(txt.rfind("status\tZelkor — C Circle", 0), 0u) << txt;
    EXPECT_NE(txt.find("\nvcb_label\t\nvcb_value\t\nvcb_typing\t0\n"), std::string::npos);
    // Anything but the two requests is refused without an answer.
    EXPECT_FALSE(channel_send(sock, {WM_CLOSE, 0, 0, ""}, 5000));
    // A relative base path is refused.
    EXPECT_EQ(channel_send(sock, {kMsgCapture, 0, 0, "rel/shot"}, 5000).value_or(-1), 0);
    // Wait for the start-up line, then end the session.
    for (int i = 0; i < 600 && slurp(log).find(" startup idle ") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stop(), 0);
    const std::string trace = slurp(log);
    std::size_t startup_lines = 0, paint_lines = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" startup idle ") != std::string::npos) ++startup_lines;
        if (line.find(" paint ") != std::string::npos) ++paint_lines;
    }
    EXPECT_EQ(startup_lines, 1u) << trace;
    EXPECT_GE(paint_lines, 1u) << trace;
    EXPECT_FALSE(fs::exists(sock));
    const std::string settings = slurp(root_ / "config" / "zelkor" / "settings.json");
    EXPECT_NE(settings.find("\"workspace\": \"all\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"world_axes\": true"), std::string::npos);
}

TEST_F(Program, CaptureIsOffUnlessSwitchedOn) {
    start({}, {});
    const fs::path sock = wait_for_socket();
    ASSERT_TRUE(fs::exists(sock));
    const std::string base = (root_ / "shot").string();
    EXPECT_EQ(channel_send(sock, {kMsgCapture, 0, 0, base}, 20000).value_or(-1), 0);
    EXPECT_FALSE(fs::exists(base + ".png"));
    EXPECT_EQ(stop(), 0);
}

TEST_F(Program, ANativeModelOnTheCommandLineOpens) {
    const fs::path model = root_ / "tiny.zelk";
    {
        Document d;
        MaterialLibrary m;
        ASSERT_TRUE(save_native_model(model.string(), d, m, nullptr));
    }
    start({model.string()}, {"ZELKOR_CAPTURE=1"});
    const fs::path sock = wait_for_socket();
    ASSERT_TRUE(fs::exists(sock));
    // The model is read while the window runs: the status says it is opening until it is in.
    const std::string base = (root_ / "s").string();
    std::string text;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(channel_send(sock, {kMsgCapture, 0, 0, base}, 20000).value_or(-1), 1);
        text = slurp(base + ".txt");
        if (text.rfind("status\tOpening tiny.zelk...\n", 0) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(text.rfind("status\tLoaded tiny.zelk\n", 0), 0u) << text;
    EXPECT_EQ(stop(), 0);
}

TEST(ConsoleProgram, LinksNoGuiLibrary) {
    const std::string libs = run_output(std::string("ldd ") + ZELKOR_CLI_PATH);
    ASSERT_FALSE(libs.empty());
    for (const char* name : {"libgtk", "libgdk", "libX11", "libEGL", "libGL", "libepoxy", "libcairo", "libpango"})
        EXPECT_EQ(libs.find(name), std::string::npos) << name << " in\n" << libs;
}
