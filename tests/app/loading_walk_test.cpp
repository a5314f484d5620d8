// A large model opened in the real window: while the view's scene is prepared over several
// frames the status line reads "Loading model… N%" with N never falling, and once it is ready
// the status from before the progress comes back, with the paint that shows the whole model.
// The models are made by the console program and by the test; the window runs on a private
// Xvfb; every wait is a bounded retry.
#include <string>
#include <vector>

#include "core/persist/native_file.h"
#include "display_program_fixture.h"
#include "exchange/image_files.h"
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

// 200,704 separate magenta squares seen from above, close together: the capture whose status line
// first says "Loaded" again after the progress is one whose picture holds the model, never the
// frame held from before it while the last pieces wait to be drawn.
class LoadingDrawnWalk : public testing::DisplayProgram {};

TEST_F(LoadingDrawnWalk, LoadedIsSaidWithThePaintThatDrawsTheModel) {
    model_ = "grid.zelk";
    {
        Document doc;
        const MaterialLibrary materials = testing::magenta_materials();
        Mesh mesh;
        std::vector<std::uint32_t> ids, offsets{0}, faces;
        for (int j = 0; j < 448; ++j)
            for (int i = 0; i < 448; ++i) {
                const float x = 0.02f * static_cast<float>(i), y = 0.02f * static_cast<float>(j);
                for (const auto& [dx, dy] :
                     {std::pair{0.0f, 0.0f}, {0.018f, 0.0f}, {0.018f, 0.018f}, {0.0f, 0.018f}})
                    ids.push_back(mesh.add_vertex({x + dx, y + dy, 0}));
                offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            }
        ASSERT_TRUE(mesh.add_faces_from_rings(ids, offsets, faces));
        for (std::uint32_t f : faces) mesh.set_face_material(f, 1);
        // Soft edges are not drawn: the squares, under two pixels each, show as one magenta field.
        for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) mesh.set_edge_soft(e, 1);
        testing::look_from_above(doc, 12, 4.5f, 4.5f);
        ASSERT_TRUE(save_native_model((root_ / model_).string(), doc, materials, &mesh));
    }
    start({}, {});
    bool progress = false;
    std::string status;
    for (int attempt = 0; attempt < testing::scaled_wait(400); ++attempt) {
        status = paint(1);
        ASSERT_NE(status, "capture failed");
        if (status.rfind(kLoading, 0) == 0) {
            progress = true;
            continue;
        }
        if (progress) break;
        ::usleep(50 * 1000);
    }
    EXPECT_TRUE(progress) << status;
    EXPECT_EQ(status.rfind("Loaded grid.zelk", 0), 0u) << status;
    Image picture;
    ASSERT_TRUE(load_texture_image((root_ / "cap0.png").string(), picture));
    EXPECT_GT(testing::magenta_box(picture).width(), 100);
}

}  // namespace
}  // namespace zelkor
