// A scene's matched photo: shown again when the scene is applied (read once, grips and eye
// height restored), refused when its file is missing, the photo blended under the clear
// pixels of a CPU frame, a tilted scene camera held until the orbit moves, and a scene
// camera that is not finite left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/shell/chrome_services.h"
#include "app/toolsets/match_photo_session.h"
#include "app/view/viewport_presentation.h"
#include "exchange/image_files.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

class ScenePhoto : public WindowInput {
  protected:
    ScenePhoto() { match_photo() = MatchPhotoState{}; }
    ~ScenePhoto() override { match_photo() = MatchPhotoState{}; }

    // A W x H picture of one colour written as a BMP in the test folder.
    std::string write_photo(const char* name, std::int32_t w, std::int32_t h, std::uint8_t r,
                            std::uint8_t g, std::uint8_t b) {
        Image image;
        image.width = w;
        image.height = h;
        image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            image.pixels[i] = r;
            image.pixels[i + 1] = g;
            image.pixels[i + 2] = b;
            image.pixels[i + 3] = 255;
        }
        const std::string path = (root_ / name).string();
        EXPECT_TRUE(write_frame_image(path, image));
        return path;
    }
    Scene photo_scene(const std::string& path) {
        Scene scene;
        scene.name = "Street";
        scene.photo = path;
        for (int i = 0; i < 18; ++i) scene.photo_match.push_back(10.0f + static_cast<float>(i));
        scene.photo_match.push_back(2.5f);
        return scene;
    }
};

TEST_F(ScenePhoto, ApplyingASceneShowsItsPhotoWithTheStoredGrips) {
    state_.document.scenes.push_back(photo_scene(write_photo("street.bmp", 40, 30, 255, 0, 0)));
    const Scene& scene = state_.document.scenes.back();
    scene.apply_camera();
    const MatchPhotoState& m = match_photo();
    EXPECT_TRUE(m.photo_shown);
    EXPECT_FALSE(m.active);
    EXPECT_EQ(m.photo.width, 40);
    EXPECT_EQ(m.photo_path, scene.photo);
    EXPECT_EQ(m.scene_index, 0);
    EXPECT_EQ(m.eye_height, 2.5f);
    EXPECT_EQ(match_photo_state(), scene.photo_match);
    EXPECT_TRUE(match_photo_visible());
    // A record that is not one of the list: index -1; a non-positive eye height reads 1.6.
    Scene loose = scene;
    loose.photo_match[18] = 0.0f;
    loose.apply_camera();
    EXPECT_EQ(m.scene_index, -1);
    EXPECT_EQ(m.eye_height, 1.6f);
}

TEST_F(ScenePhoto, AMissingPhotoKeepsThePreviousOne) {
    photo_scene(write_photo("first.bmp", 20, 10, 0, 255, 0)).apply_camera();
    ASSERT_EQ(match_photo().photo.width, 20);
    const std::string missing = (root_ / "gone.jpg").string();
    photo_scene(missing).apply_camera();
    EXPECT_EQ(state_.status_text, "Match Photo: this scene's photo is missing — " + missing);
    EXPECT_EQ(match_photo().photo.width, 20);
    EXPECT_NE(match_photo().photo_path, missing);
}

TEST_F(ScenePhoto, ThePhotoFillsOnlyTheClearPixelsOfAFrame) {
    state_.view_width = 40;
    state_.view_height = 30;
    photo_scene(write_photo("blue.bmp", 40, 30, 0, 0, 255)).apply_camera();
    ASSERT_TRUE(match_photo_visible());
    // Four pixels of a 2 x 2 frame: opaque, clear, half, clear.
    std::vector<std::uint8_t> frame = {10,  20,  30,  255, 10, 20, 30, 0,
                                       100, 100, 100, 128, 0,  0,  0,  0};
    blend_match_photo_under_frame(frame, 2, 2, false);
    const std::vector<std::uint8_t> expected = {10,
                                                20,
                                                30,
                                                255,
                                                255,
                                                0,
                                                0,
                                                255,
                                                (100 * 128 + 255 * 127) / 255,
                                                (100 * 128) / 255,
                                                (100 * 128) / 255,
                                                255,
                                                255,
                                                0,
                                                0,
                                                255};
    EXPECT_EQ(frame, expected);
    // Hidden photo (the view moved away): nothing changes.
    std::vector<std::uint8_t> other = {1, 2, 3, 0};
    state_.view_camera.eye.x += 1.0f;
    blend_match_photo_under_frame(other, 1, 1, false);
    EXPECT_EQ(other, (std::vector<std::uint8_t>{1, 2, 3, 0}));
}

TEST_F(ScenePhoto, EachPaintTellsTheGpuFrameWhetherThePhotoShowsBehindTheModel) {
    state_.main_window = window_;
    const auto paint_window = [&] {
        backend_.invalidate(window_);
        backend_.update_window(window_);
    };
    paint_window();
    EXPECT_FALSE(state_.photo_background);
    EXPECT_EQ(build_frame_params(64, 64).photo_background, 0);
    photo_scene(write_photo("yard.bmp", 40, 30, 0, 255, 0)).apply_camera();
    ASSERT_TRUE(match_photo_visible());
    paint_window();
    EXPECT_TRUE(state_.photo_background);
    EXPECT_EQ(build_frame_params(64, 64).photo_background, 1);
    // The view moved away from the matched one: the frame keeps its sky again.
    state_.view_camera.eye.x += 1.0f;
    state_.orbit_yaw += 0.5f;
    paint_window();
    EXPECT_FALSE(match_photo_visible());
    EXPECT_FALSE(state_.photo_background);
}

TEST_F(ScenePhoto, ATiltedSceneCameraHoldsItsUpUntilTheOrbitMoves) {
    Scene scene;
    scene.eye = {10, -10, 5};
    scene.target = {0, 0, 1};
    scene.up = normalize(Vec3{0.2f, 0.1f, 1.0f});
    scene.apply_camera();
    update_camera_from_orbit();
    EXPECT_NEAR(length(state_.view_camera.up - scene.up), 0.0f, 1e-6f);
    send(WM_MBUTTONDOWN, MK_MBUTTON, make_lparam(500, 400));
    move(501, 400, MK_MBUTTON);
    send(WM_MBUTTONUP, 0, make_lparam(501, 400));
    EXPECT_EQ(state_.view_camera.up, (Vec3{0, 0, 1}));
}

TEST_F(ScenePhoto, ASceneCameraThatIsNotFiniteLeavesTheView) {
    const Camera before = state_.view_camera;
    const float yaw = state_.orbit_yaw;
    Scene scene;
    scene.eye.x = std::numeric_limits<float>::quiet_NaN();
    scene.apply_camera();
    Scene wide;
    wide.fov = std::numeric_limits<float>::infinity();
    wide.apply_camera();
    EXPECT_EQ(state_.orbit_yaw, yaw);
    EXPECT_EQ(state_.view_camera.eye, before.eye);
}

}  // namespace
}  // namespace zelkor::testing
