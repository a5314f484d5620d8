// Idle preparation in the real window: a model of 120,409 faces, once changed (a face erased)
// and left alone for four seconds, gets one full warming pass (one "warmtables" line of the
// performance log), and no second while nothing changes; the next change (the erase undone)
// and new idleness bring the next. A selection of 60,025 faces finds the spare mesh for its
// group reserved in idle time before Ctrl+G makes the group. Runs on a private
// Xvfb with synthetic input (xdotool); every wait is a bounded retry on a condition.
#include <string>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

class IdleWarmingWalk : public testing::DrivenDisplayProgram {
  protected:
    // Opens a saved grid of N x N unit quads, seen from above, with the performance log on.
    void open_grid(std::uint32_t n) {
        model_ = "grid.zelk";
        Document doc;
        Mesh root;
        test::add_grid(root, n);
        root.link_shared_edges();
        testing::look_from_above(doc, 20, n / 2.0f, n / 2.0f);
        MaterialLibrary materials;
        materials.add(Material{});
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &root));
        open_model({}, {"ZELKOR_PERF_LOG=" + (root_ / "perf.log").string()});
    }
    // The full warming passes the performance log holds so far, after its first FROM bytes;
    // with TAKEN only those whose tables the model took (a pass that ran while the model
    // changed takes nothing).
    int full_passes(std::size_t from = 0, bool taken = false) const {
        const std::string log = testing::read_file_text(root_ / "perf.log");
        int passes = 0;
        for (std::size_t at = log.find(" warmtables ", from); at != std::string::npos;
             at = log.find(" warmtables ", at + 1)) {
            const std::string line = log.substr(at, log.find('\n', at) - at);
            if (line.find(" full 1 ") != std::string::npos &&
                (!taken || line.find(" taken 1 ") != std::string::npos))
                ++passes;
        }
        return passes;
    }
    std::size_t log_size() const { return testing::read_file_text(root_ / "perf.log").size(); }
    // Waits up to about SECONDS for the log to hold at least N taken full passes after its
    // first FROM bytes; the count then.
    int passes_within(int n, int seconds, std::size_t from) {
        int got = full_passes(from, true);
        for (int i = 0; i < seconds * 4 && got < n; ++i) {
            ::usleep(250 * 1000);
            got = full_passes(from, true);
        }
        return got;
    }
};

TEST_F(IdleWarmingWalk, AModelLeftIdleIsWarmedOnceAndAgainAfterAnEdit) {
    open_grid(347);  // 120,409 faces
    if (HasFatalFailure()) return;
    // Opening builds the model's tables with it: nothing to warm until it changes.
    EXPECT_EQ(full_passes(), 0);

    // One face under the middle of the view picked and erased: the model changed, and four
    // seconds after that input it gets one full pass. (A pass that a slow pick left time
    // for, on the model before the erase, is not this one: only passes logged after the
    // erase was sent and taken by the model count.)
    const std::string geometry =
        testing::run_output("DISPLAY=" + display_ + " xdotool getwindowgeometry --shell " + window_);
    const auto value = [&](const std::string& key) {
        const std::size_t at = geometry.find(key + "=");
        return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + key.size() + 1);
    };
    const int cx = value("X") + value("WIDTH") / 2, cy = value("Y") + value("HEIGHT") / 2;
    const auto picked = [](const std::string& s) { return s.find("1 face") != std::string::npos; };
    std::string status;
    for (int attempt = 0; attempt < 4 && !picked(status); ++attempt) {
        xdo("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
        status = status_once(picked);
    }
    ASSERT_TRUE(picked(status)) << status;
    const std::string selected = status;
    const std::size_t before_erase = log_size();
    xdo("key --clearmodifiers Delete");
    status = status_once([&](const std::string& s) { return s != selected; });
    ASSERT_EQ(passes_within(1, 60, before_erase), 1) << status << "\n" << testing::read_file_text(root_ / "perf.log");
    // Left alone longer, the warmed model is not warmed again.
    const std::size_t warmed = log_size();
    ::usleep(6 * 1000 * 1000);
    EXPECT_EQ(full_passes(warmed), 0) << testing::read_file_text(root_ / "perf.log");

    // The erase undone: changed again, warmed again.
    const std::string erased = status;
    xdo("key --clearmodifiers ctrl+z");
    status = status_once([&](const std::string& s) { return s != erased; });
    EXPECT_EQ(passes_within(1, 60, warmed), 1) << status << "\n" << testing::read_file_text(root_ / "perf.log");
}

// With 60,025 faces selected the window reserves, in idle time, a spare mesh for the group
// they would make (one "groupspare" line, taken); Ctrl+G then makes the group of them all.
TEST_F(IdleWarmingWalk, ASelectionOfSixtyThousandFacesFindsItsGroupSpareReady) {
    open_grid(245);  // 60,025 faces
    if (HasFatalFailure()) return;
    // Every face and edge: 60,025 faces and 120,540 edges.
    const std::string selected =
        key_until("ctrl+a", [](const std::string& s) { return s == "180565 entities selected"; });
    const auto spare_ready = [&] {
        const std::string log = testing::read_file_text(root_ / "perf.log");
        const std::size_t at = log.find(" groupspare ");
        return at != std::string::npos && log.substr(at, log.find('\n', at) - at).find(" taken 1 ") != std::string::npos;
    };
    for (int i = 0; i < 240 && !spare_ready(); ++i) ::usleep(250 * 1000);
    ASSERT_TRUE(spare_ready()) << selected << "\n" << testing::read_file_text(root_ / "perf.log");
    xdo("key --clearmodifiers ctrl+g");
    const std::string made = status_once([](const std::string& s) { return s.find(" made from ") != std::string::npos; });
    EXPECT_NE(made.find(" made from 60025 face(s)."), std::string::npos) << made;
}

}  // namespace
}  // namespace zelkor
