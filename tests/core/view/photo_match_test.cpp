// Photo match: a synthetic camera's lines give back its focal length, view and up directions
// and, with the origin's image and the eye height, its eye; the refusals word for word with
// the defaults; swapping a grip flips the axes but not the focal length.
#include "core/view/photo_match.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelkor {
namespace {

// Projects known world lines through a synthetic pinhole camera, hands their pixels to
// solve_photo_match and compares the answer with the camera that made them. SyntheticCamera holds
// the truth, input_for draws two lines along world X and two along world Y with it, and the
// solution then goes to place_photo_eye with the origin's pixel and an eye height. As the
// placement builds on the solution, tests that expect success assert its ok flag first. The
// refusal tests replace parts of a good input and compare the message and the values left in the
// result.
struct SyntheticCamera {
    Vec3 eye;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    float focal = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    SyntheticCamera(Vec3 e, Vec3 target, float f, float w, float h)
        : eye(e), focal(f), width(w), height(h) {
        forward = normalize(target - eye);
        // The target must not lie straight above or below the eye: forward would be parallel to
        // world Z and the cross product zero, with no direction to normalise. A view along (0, 1,
        // 0) gives (1, 0, 0).
        right = normalize(cross(forward, Vec3{0, 0, 1}));
        // Needs no normalising, as right and forward are already perpendicular unit vectors.
        up = cross(right, forward);
    }
    // Pixel of a world point (y down, principal point at the centre), in doubles.
    void project(Vec3 p, float& x, float& y) const {
        // Pass only points in front of the eye, since cz divides both offsets. For the eye (-6,
        // -8, 4), target (2, 3, 0) and focal length 800 in a 1200 x 900 image, the origin has cx
        // 0.147, cy -1.016 and cz 10.72, so it lands near pixel (611, 526).
        const Vec3 d = p - eye;
        const double cx = dot(d, right);
        const double cy = dot(d, up);
        const double cz = dot(d, forward);
        x = float(width / 2.0 + focal * cx / cz);
        y = float(height / 2.0 - focal * cy / cz);
    }
    ImageLine line(Vec3 a, Vec3 b) const {
        ImageLine l;
        project(a, l.x0, l.y0);
        project(b, l.x1, l.y1);
        return l;
    }
};

// Both lines of a pair run the same way, towards growing X or growing Y, because the endpoint
// order tells the solver which way the axis points. The second line is shifted in two coordinates,
// so that the images meet in a vanishing point instead of coinciding.
PhotoMatchInput input_for(const SyntheticCamera& cam) {
    PhotoMatchInput in;
    in.width = cam.width;
    in.height = cam.height;
    in.line1 = cam.line({0, 0, 0}, {4, 0, 0});
    in.line2 = cam.line({0, 3, 1.5f}, {4, 3, 1.5f});
    in.line3 = cam.line({0, 0, 0}, {0, 4, 0});
    in.line4 = cam.line({3, 0, 1}, {3, 4, 1});
    return in;
}

void expect_near(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PhotoMatch, RecoversASyntheticCamera) {
    struct Case {
        Vec3 eye;
        Vec3 target;
        float focal;
    };
    // The third camera looks towards negative X, so its X lines run away from their vanishing
    // point in the image, while the first two cameras have both axes running towards theirs.
    const Case cases[] = {{{-6, -8, 4}, {2, 3, 0}, 800.0f},
                          {{-5, -4, 1.7f}, {3, 2, 1.0f}, 1200.0f},
                          {{9, -7, 6}, {0, 1, 0}, 650.0f}};
    for (const Case& c : cases) {
        const SyntheticCamera cam(c.eye, c.target, c.focal, 1200, 900);
        const PhotoMatchInput in = input_for(cam);
        const PhotoMatchSolution s = solve_photo_match(in);
        ASSERT_TRUE(s.ok) << s.message;
        EXPECT_STREQ(s.message, "");
        EXPECT_NEAR(s.focal_length / c.focal, 1.0f, 1e-3f);
        expect_near(s.view_direction, cam.forward, 1e-4f);
        expect_near(s.up_direction, cam.up, 1e-4f);
        // The angle is the vertical one, from half the height of 900: a focal length of 800 gives
        // about 58.7 degrees.
        EXPECT_NEAR(s.fov_degrees,
                    2.0f * std::atan(450.0f / c.focal) * 180.0f / 3.1415927f, 1e-2f);
        // The world origin's pixel and the true eye height place the eye where it was.
        float ox = 0;
        float oy = 0;
        cam.project({0, 0, 0}, ox, oy);
        const PhotoEyePlacement p = place_photo_eye(in, s, ox, oy, c.eye.z);
        ASSERT_TRUE(p.ok) << p.message;
        // The height is an input and must come back closely; the whole position is allowed 0.5% of
        // its distance from the origin, about 0.054 for the first eye.
        EXPECT_NEAR(p.eye.z, c.eye.z, 1e-4f);
        expect_near(p.eye, c.eye, 5e-3f * length(c.eye));
    }
}

TEST(PhotoMatch, SwappedGripFlipsTheAxesOnly) {
    const SyntheticCamera cam({-6, -8, 4}, {2, 3, 0}, 800.0f, 1200, 900);
    PhotoMatchInput in = input_for(cam);
    const PhotoMatchSolution a = solve_photo_match(in);
    std::swap(in.line1.x0, in.line1.x1);
    std::swap(in.line1.y0, in.line1.y1);
    const PhotoMatchSolution b = solve_photo_match(in);
    ASSERT_TRUE(a.ok && b.ok);
    // Compared exactly: the order of the endpoints may not change even the last bit.
    EXPECT_EQ(a.focal_length, b.focal_length);
    EXPECT_EQ(a.fov_degrees, b.fov_degrees);
    // World +X and +Z turn round: the view direction's x and z change sign.
    EXPECT_NEAR(b.view_direction.x, -a.view_direction.x, 1e-5f);
    EXPECT_NEAR(b.view_direction.y, a.view_direction.y, 1e-5f);
    EXPECT_NEAR(b.view_direction.z, -a.view_direction.z, 1e-5f);
}

TEST(PhotoMatch, RefusalsKeepTheDefaults) {
    const SyntheticCamera cam({-6, -8, 4}, {2, 3, 0}, 800.0f, 1200, 900);
    const PhotoMatchInput good = input_for(cam);
    struct Case {
        const char* what;
        PhotoMatchInput input;
        const char* message;
    };
    PhotoMatchInput no_area = good;
    no_area.width = 0;
    no_area.height = 480;
    PhotoMatchInput nan_height = good;
    // Ordered comparisons with NaN are false, so a check written as height <= 0 would let this
    // through.
    nan_height.height = std::nanf("");
    PhotoMatchInput point_line = good;
    // The endpoints differ by about 0.00001, so the refusal works with a tolerance, not with
    // equality.
    point_line.line3 = {5, 5, 5, 5.00001f};
    PhotoMatchInput first_parallel = good;
    first_parallel.line1 = {0, 0, 10, 10};
    first_parallel.line2 = {0, 5, 10, 15};
    PhotoMatchInput second_parallel = good;
    second_parallel.line3 = {0, 0, 10, 0};
    second_parallel.line4 = {0, 5, 10, 5};
    PhotoMatchInput same_side = good;  // both vanishing points right of the centre
    // The pairs meet at (800, 400) and (800, 600), which is (200, -50) and (200, 150) from the
    // centre (600, 450). The squared focal length is minus their dot product, -(40000 - 7500) =
    // -32500, so no real camera fits.
    same_side.line1 = {600, 400, 700, 400};
    same_side.line2 = {600, 500, 700, 450};
    same_side.line3 = {600, 400, 700, 500};
    same_side.line4 = {600, 300, 700, 450};
    const Case cases[] = {
        {"no area", no_area, "image has no area"},
        {"height not a number", nan_height, "image has no area"},
        {"line of one point", point_line,
         "a line pair's two endpoints coincide -- it names no direction"},
        {"first pair parallel", first_parallel,
         "the first axis' two lines are parallel -- no vanishing point"},
        {"second pair parallel", second_parallel,
         "the second axis' two lines are parallel -- no vanishing point"},
        {"same side", same_side,
         "the two vanishing points cannot belong to an orthogonal pair -- the four lines were "
         "not actually picked along two perpendicular world directions"},
    };
    for (const Case& c : cases) {
        const PhotoMatchSolution s = solve_photo_match(c.input);
        EXPECT_FALSE(s.ok) << c.what;
        EXPECT_STREQ(s.message, c.message) << c.what;
        EXPECT_EQ(s.focal_length, 0.0f);
        EXPECT_EQ(s.fov_degrees, 0.0f);
        EXPECT_EQ(s.view_direction, (Vec3{0, 1, 0}));
        EXPECT_EQ(s.up_direction, (Vec3{0, 0, 1}));
    }
}

TEST(PhotoEye, RefusalsAndTheImageCentre) {
    const SyntheticCamera cam({-6, -8, 4}, {2, 3, 0}, 800.0f, 1200, 900);
    const PhotoMatchInput in = input_for(cam);
    const PhotoMatchSolution s = solve_photo_match(in);
    ASSERT_TRUE(s.ok);
    struct Case {
        const char* what;
        PhotoMatchSolution solution;
        float x, y, height;
        const char* message;
    };
    // Each row spoils one argument. The horizon crosses the middle of this image near y = 215, so
    // pixel (600, 450) is on the ground and y = -5000 far above.
    const Case cases[] = {
        {"unsolved", PhotoMatchSolution{}, 600, 450, 1.6f, "the photo is not matched yet"},
        {"zero height", s, 600, 450, 0, "eye height must be above the ground"},
        {"height not a number", s, 600, 450, std::nanf(""), "eye height must be above the ground"},
        {"above the horizon", s, 600, -5000, 1.6f,
         "the origin is at or above the horizon -- put it on the ground"},
    };
    for (const Case& c : cases) {
        const PhotoEyePlacement p = place_photo_eye(in, c.solution, c.x, c.y, c.height);
        EXPECT_FALSE(p.ok) << c.what;
        EXPECT_STREQ(p.message, c.message) << c.what;
        EXPECT_EQ(p.eye, (Vec3{0, 0, 0})) << c.what;
    }
    // The image centre lies on the view axis.
    const PhotoEyePlacement p = place_photo_eye(in, s, 600, 450, 2.0f);
    ASSERT_TRUE(p.ok);
    const Vec3 d = normalize(s.view_direction);
    // d.z is negative, so the factor steps back from the origin: (8, 11, -4) scaled by 2 / -4 puts
    // the eye at (-4, -5.5, 2).
    expect_near(p.eye, d * (2.0f / d.z), 1e-4f);
}

TEST(PhotoMatch, LineHelpers) {
    float x = 7;
    float y = 7;
    ASSERT_TRUE(intersect_image_lines({0, 0, 2, 2}, {0, 4, 4, 0}, x, y));
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_FLOAT_EQ(y, 2);
    EXPECT_FALSE(intersect_image_lines({0, 0, 2, 2}, {1, 0, 3, 2}, x, y));
    // A failed intersection clears the outputs, which still held 2 from the call before.
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(axis_sign_along_line({0, 0, 2, 0}, 5, 9), 1.0f);
    EXPECT_EQ(axis_sign_along_line({0, 0, 2, 0}, 1, 9), 1.0f);  // at the midpoint
    EXPECT_EQ(axis_sign_along_line({0, 0, 2, 0}, -5, 0), -1.0f);
    const MatchPhotoState state;
    EXPECT_EQ(state.eye_height, 1.6f);
    EXPECT_EQ(state.dragged_grip, -1);
    EXPECT_EQ(state.matched_camera.eye, (Vec3{10, -14, 8}));
    EXPECT_EQ(state.matched_camera.target, (Vec3{0, 0, 2.5f}));
    EXPECT_FALSE(state.solution.ok);
}

}  // namespace
}  // namespace zelkor
