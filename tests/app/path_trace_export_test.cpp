// F6's path trace of the view: the settings by sample count, the file name, the two presses,
// the BMP written under the current folder and the status texts, and a folder that cannot be
// written.
#include "app/actions/path_trace_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// A stored count of zero or less still traces with one sample a pixel. Counts up to the tested 4
// keep the default denoise and fast flags and get 2 seconds; the tested counts from 8 up turn both
// flags off and get 8 seconds.
TEST(PathTraceExport, SettingsFollowTheSampleCount) {
    struct Case {
        std::int32_t spp, samples;
        bool denoise, fast;
        double budget;
    };
    // The rows for low counts take their flags from a fresh settings object, so a change of the
    // defaults does not break them.
    const PathTraceSettings defaults(640, 360);
    for (const Case c : {Case{0, 1, defaults.denoise, defaults.fast, 2.0},
                         Case{-3, 1, defaults.denoise, defaults.fast, 2.0},
                         Case{4, 4, defaults.denoise, defaults.fast, 2.0},
                         Case{8, 8, false, false, 8.0}, Case{32, 32, false, false, 8.0}}) {
        // The second argument is the lighting mood as a number; 3 has to come out as dusk for
        // every sample count.
        const PathTraceSettings s = path_trace_export_settings(c.spp, 3);
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.height, 360);
        EXPECT_EQ(s.samples_per_pixel, c.samples) << c.spp;
        EXPECT_EQ(s.denoise, c.denoise) << c.spp;
        EXPECT_EQ(s.fast, c.fast) << c.spp;
        EXPECT_EQ(s.time_budget_seconds, c.budget) << c.spp;
        EXPECT_EQ(s.mood, LightingMood::dusk);
    }
}

// std::tm counts years from 1900 and months from 0, so tm_mon 0 must print as 01. Every field is
// padded to a fixed width: 7:03:09 becomes 070309.
TEST(PathTraceExport, FileNameFromTheLocalTime) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 3;
    t.tm_sec = 9;
    EXPECT_EQ(path_trace_file_name(t), "zelkor_out/pathtrace_20260105_070309.bmp");
}

// The export path is relative, so the fixture makes root_ the current folder. That setting belongs
// to the whole process, which is why the old folder is stored before the change.
class PathTraceKeys : public WindowInput {
  protected:
    PathTraceKeys() : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(root_);
    }
    // Runs before the base class is torn down, so the process has left root_ by then.
    ~PathTraceKeys() override { std::filesystem::current_path(saved_); }
    std::filesystem::path saved_;
};

TEST_F(PathTraceKeys, F6TwiceWritesA640By360BitmapThatF9Opens) {
    zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});
    state_.pathtrace_samples = 0;
    // Function key codes are consecutive, so VK_F1 + 5 is F6. The first press only arms the mode:
    // the status shows the stored count, 0, and no folder appears.
    tap(VK_F1 + 5);
    EXPECT_TRUE(state_.path_trace_mode);
    EXPECT_EQ(state_.status_text,
              "Path-trace ready · 0 spp · [ ] adjust · Ctrl+Shift+P bump · F6 export · Esc exit");
    EXPECT_FALSE(std::filesystem::exists(root_ / "zelkor_out"));
    // The second press renders, and the stored 0 is raised to 1, hence "1 spp" in the pattern.
    tap(VK_F1 + 5);
    const std::regex pattern(
        "Path-trace 1 spp → (zelkor_out/pathtrace_[0-9]{8}_[0-9]{6}\\.bmp) · F9 open · \\[ \\] spp "
        "· Ctrl\\+Shift\\+P · F6 again");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(state_.status_text, m, pattern)) << state_.status_text;
    EXPECT_EQ(state_.last_export_path, m[1].str());
    std::ifstream in(root_ / m[1].str(), std::ios::binary);
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 in all; width is at
    // byte 18, height at 22 and bits per pixel at 28.
    unsigned char header[54] = {};
    in.read(reinterpret_cast<char*>(header), 54);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(header[1], 'M');
    // Least significant byte first: 640 is stored as 80 02 00 00 in hex, read back as 128 + (2 <<
    // 8).
    auto le32 = [&](int at) {
        return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24;
    };
    EXPECT_EQ(le32(18), 640);
    EXPECT_EQ(le32(22), 360);
    EXPECT_EQ(header[28], 24);
    // F9 opens the file the render wrote.
    backend_.set_shell_open_result(true);
    tap(VK_F1 + 8);
    ASSERT_FALSE(backend_.shell_opens().empty());
    EXPECT_EQ(backend_.shell_opens().back(), "open " + state_.last_export_path);
}

TEST_F(PathTraceKeys, TheExposureShowsAsStoredAndAFailedWriteIsReported) {
    state_.pathtrace_samples = 2;
    state_.exposure = 12.0f;
    state_.path_trace_mode = true;
    do_path_trace();
    EXPECT_NE(state_.status_text.find("Path-trace 2 spp · exposure 12.00 → zelkor_out/pathtrace_"),
              std::string::npos)
        << state_.status_text;
    // A file where the folder should be: nothing can be written.
    std::filesystem::remove_all(root_ / "zelkor_out");
    // The temporary stream closes at the end of the statement, leaving a plain file under the
    // folder's name.
    std::ofstream(root_ / "zelkor_out") << "x";
    const std::string before = state_.last_export_path;
    do_path_trace();
    EXPECT_EQ(state_.status_text, "Path-trace export failed (2 spp)");
    // A failed export must not replace the path of the last one that worked.
    EXPECT_EQ(state_.last_export_path, before);
}

}  // namespace
}  // namespace zelkor::testing
