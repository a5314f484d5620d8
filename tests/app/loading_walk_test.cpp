// A large model opened in the real window: while the view's scene is prepared over several
// frames the status line reads "Loading model… N%" with N never falling, and once it is ready
// the status from before the progress comes back. The model is made by the console program;
// the window runs on a private Xvfb; every wait is a bounded retry.
#include <string>
#include <vector>

#include "display_program_fixture.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

const std::string kLoading = "Loading model\u2026 ";

class LoadingWalk : public testing::DisplayProgram {
  protected:
    void SetUp() override {
        DisplayProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        model_ = "big.zelk";
        // 200,001 separate squares: far more than one frame's share of the scene's preparation.
        const std::vector<std::vector<std::string>> steps = {
            {"new", "--out", model_},
            {"create-rect", "--at", "0,0,0", "--width", "1", "--depth", "1", "--in", model_,
             "--out", model_},
            {"faces-array", "--face", "0", "--count", "100000", "--step", "1.5,0,0", "--in", model_,
             "--out", model_},
            {"faces-array", "--face", "0", "--count", "100000", "--step", "0,1.5,0", "--in", model_,
             "--out", model_},
        };
        for (const auto& args : steps) {
            const test::Run r = test::run_cli_in(root_, args);
            ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
        }
    }
};

TEST_F(LoadingWalk, TheProgressRisesAndThenThePreviousStatusComesBack) {
    if (HasFatalFailure()) return;
    start({}, {});
    std::vector<int> percents;
    std::string before, after;  // the last status before the progress, the first after
    for (int attempt = 0; attempt < testing::scaled_wait(400); ++attempt) {
        const std::string status = paint(1);
        ASSERT_NE(status, "capture failed");
        if (status.rfind(kLoading, 0) == 0) {
            percents.push_back(std::stoi(status.substr(kLoading.size())));
            EXPECT_EQ(status, kLoading + std::to_string(percents.back()) + "%");
            continue;
        }
        if (percents.empty()) {
            before = status;
            ::usleep(50 * 1000);
            continue;
        }
        after = status;
        break;
    }
    ASSERT_FALSE(percents.empty()) << "no progress shown; last status " << before;
    for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_LE(percents[i - 1], percents[i]) << i;
    // Rising over the frames, within 0 to 100.
    EXPECT_LT(percents.front(), percents.back());
    EXPECT_GE(percents.front(), 0);
    EXPECT_LE(percents.back(), 100);
    // Once every chunk is ready, what the line said when the model was adopted (the frame
    // that adopts it shows the first progress at once).
    EXPECT_EQ(after.rfind("Loaded big.zelk", 0), 0u) << after;
}

}  // namespace
}  // namespace zelkor
