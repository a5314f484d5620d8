// The real program opens an FBX file named on its command line (FBX is read by the window
// only; the console has no FBX import): a binary 7.5 file whose arrays are zlib-compressed,
// one-byte 'c' elements included, comes in as a group with its polygons counted, and a file
// cut short is refused with the model left as it was. The Import Results box waits for the
// user; the capture request through the per-user channel answers while it does and gives the
// status line (the import's count, which the whole model framed replaces once the box is
// closed; a refusal says so only once its box is closed). Every wait is a bounded retry on a
// condition.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/services/shell_state.h"
#include "platform/gui/channel.h"
#include "program_fixture.h"
#include "tests/exchange/fbx_fixtures.h"
#include "tests/exchange/picture_encoder.h"  // its zlib compressor makes the compressed arrays

namespace zelkor {
namespace {

using namespace gui;
namespace fs = std::filesystem;
using test::BinNode;

template <class T>
std::string compressed(char type, const std::vector<T>& values) {
    std::string raw;
    for (const T v : values) test::put_raw(raw, v);
    return test::prop_array(type, std::uint32_t(values.size()), 1, test::zlib_bytes(raw));
}

// A Z-up file in metres: a unit square and a triangle beside it, every array compressed,
// with a compressed array of one-byte elements on the geometry as well.
std::string compressed_fbx() {
    const BinNode settings{"GlobalSettings",
                           {},
                           {{"Properties70",
                             {},
                             {{"P",
                               {test::prop_str("UnitScaleFactor"), test::prop_str("double"),
                                test::prop_str("Number"), test::prop_str(""), test::prop_f64(100.0)},
                               {}},
                              {"P",
                               {test::prop_str("UpAxis"), test::prop_str("int"), test::prop_str("Integer"),
                                test::prop_str(""), test::prop_i32(2)},
                               {}}}}}};
    const BinNode geometry{
        "Geometry",
        {test::prop_i64(10), test::prop_str("Geometry::g"), test::prop_str("Mesh")},
        {{"Vertices", {compressed<double>('d', {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 3, 0, 0, 4, 0, 0, 3, 1, 0})}, {}},
         {"PolygonVertexIndex", {compressed<std::int32_t>('i', {0, 1, 2, -4, 4, 5, -7})}, {}},
         {"Edges", {compressed<char>('c', {1, 0, 1, 1, 0, 1, 1})}, {}}}};
    const BinNode model{"Model", {test::prop_i64(20), test::prop_str("Model::m"), test::prop_str("Mesh")}, {}};
    const BinNode connections{
        "Connections",
        {},
        {{"C", {test::prop_str("OO"), test::prop_i64(10), test::prop_i64(20)}, {}},
         {"C", {test::prop_str("OO"), test::prop_i64(20), test::prop_i64(0)}, {}}}};
    return test::binary_fbx(7500, {settings, {"Objects", {}, {geometry, model}}, connections});
}

class FbxOpenProgram : public testing::Program {
  protected:
    void SetUp() override {
        Program::SetUp();
        if (IsSkipped()) return;
        if (testing::run_output("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    }
    // The program's visible window titled TITLE exactly; empty if none shows.
    std::string window_titled(const std::string& title) {
        const std::string cmd = "xdotool search --onlyvisible --pid " + std::to_string(pid_) + " --name '^" + title +
                                "$' 2>/dev/null";
        for (int i = 0; i < testing::scaled_wait(300); ++i) {
            std::string id = testing::run_output(cmd);
            id = id.substr(0, id.find('\n'));
            if (!id.empty()) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    // The status line the window shows once it starts with PREFIX; the last one seen otherwise.
    std::string status_line(const fs::path& sock, const std::string& prefix) {
        std::string status;
        for (int i = 0; i < testing::scaled_wait(100); ++i) {
            const auto reply =
                channel_send(sock, {kMsgCapture, 0, 0, (root_ / "shot").string()}, testing::scaled_wait(20000));
            if (reply && *reply == 1) {
                std::ifstream in(root_ / "shot.txt");
                std::string line;
                while (std::getline(in, line)) {
                    if (line.rfind("status\t", 0) == 0) status = line.substr(7);
                }
                if (status.rfind(prefix, 0) == 0) return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return status;
    }
};

TEST_F(FbxOpenProgram, CompressedArraysComeInAndACutFileIsRefused) {
    const std::string whole = compressed_fbx();
    const struct {
        const char* name;
        std::string bytes;
        const char* box;  // the title of the box that reports the outcome
        const char* status;
        bool while_the_box_waits;  // the status is written before the box shows, else once it is closed
    } cases[] = {
        {"compressed.fbx", whole, "Import Results", "Imported 2 face(s), 0 line(s), 0 curve(s) into a group", true},
        {"cut.fbx", whole.substr(0, whole.size() / 2), "Open", "Open failed", false},
    };
    for (const auto& c : cases) {
        const fs::path file = root_ / c.name;
        {
            std::ofstream out(file, std::ios::binary);
            out << c.bytes;
        }
        start({file.string()}, {"ZELKOR_CAPTURE=1"});
        const fs::path sock = wait_for_socket();
        ASSERT_TRUE(fs::exists(sock)) << c.name;
        // The box waits for the user; Escape closes it as its button would.
        const std::string box = window_titled(c.box);
        ASSERT_FALSE(box.empty()) << c.name << ": no box titled " << c.box;
        if (c.while_the_box_waits) {
            EXPECT_EQ(status_line(sock, c.status), c.status) << c.name;
        }
        testing::run_output("xdotool windowfocus --sync " + box + " key --clearmodifiers Escape 2>/dev/null");
        if (c.while_the_box_waits) {
            // The model now holds the file: the main window is named after it, and the whole
            // model is framed once the box is closed.
            EXPECT_FALSE(window_titled("\\*?compressed - Zelkor").empty()) << c.name;
            EXPECT_EQ(status_line(sock, "Zoom Extents.").rfind("Zoom Extents.", 0), 0u) << c.name;
        } else {
            EXPECT_EQ(status_line(sock, c.status), c.status) << c.name;
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace
}  // namespace zelkor
