// Camera math: pixel and NDC conventions, projection as the inverse of pixel rays, the pixel
// world size clamps and the ground crossing.
#include "core/view/camera.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zelkor {
namespace {

// The eye and target differ on all three axes, so a swapped axis or sign cannot hide behind a zero
// component.
Camera perspective_camera() {
    Camera c;
    c.eye = {3.0f, -7.0f, 4.0f};
    c.target = {0.5f, 1.0f, 0.25f};
    c.up = {0.0f, 0.0f, 1.0f};
    c.fov = 50.0f;
    c.ortho = false;
    return c;
}

// Keeps the pose and fov of the perspective camera, so only the kind of projection differs. The
// height is the full visible height, not half of it.
Camera ortho_camera(float height) {
    Camera c = perspective_camera();
    c.ortho = true;
    c.ortho_height = height;
    return c;
}

TEST(CameraRays, EmptyViewportLooksStraightAhead) {
    const Camera c = perspective_camera();
    const Vec3 f = normalize(c.target - c.eye);
    // Each pair has at least one side that is not positive. The pixel position must then play no
    // part, since dividing by such a size has no meaning.
    for (auto [w, h] : {std::pair{0, 600}, std::pair{800, 0}, std::pair{-5, -5}}) {
        const Ray r = ray_through_pixel(c, w, h, 17.0f, 400.0f);
        EXPECT_EQ(r.origin, c.eye);
        EXPECT_EQ(r.direction, f);
    }
}

TEST(CameraRays, CentrePixelLooksAlongForward) {
    Camera c;
    c.eye = {0.0f, -10.0f, 0.0f};
    c.target = {0.0f, 0.0f, 0.0f};
    c.fov = 60.0f;
    // Pixels are sampled at their centres, so the middle of 800 by 600 is (399.5, 299.5): (399.5 +
    // 0.5) * 2 / 800 - 1 = 0, and the same holds for y.
    const Ray r = ray_through_pixel(c, 800, 600, 399.5f, 299.5f);
    EXPECT_NEAR(r.direction.x, 0.0f, 1e-7f);
    EXPECT_NEAR(r.direction.y, 1.0f, 1e-7f);
    EXPECT_NEAR(r.direction.z, 0.0f, 1e-7f);
}

TEST(CameraRays, TopLeftPixelHasTheDocumentedNdc) {
    // With forward +y, right +x and up +z the ray direction reveals the ndc directly.
    Camera c;
    c.eye = {0.0f, 0.0f, 0.0f};
    c.target = {0.0f, 1.0f, 0.0f};
    c.fov = 90.0f;  // tan(45 deg) = 1
    const Ray r = ray_through_pixel(c, 800, 600, 0.0f, 0.0f);
    const float aspect = 800.0f / 600.0f;
    ASSERT_GT(r.direction.y, 0.0f);
    // Dividing by the forward component undoes the normalisation, and dividing by the aspect
    // undoes the widening of x. What remains is the ndc: 0.5 * 2 / 800 - 1 = -0.99875, and for y 1
    // - 0.5 * 2 / 600 = 0.99833.
    const float nx = r.direction.x / r.direction.y / aspect;
    const float ny = r.direction.z / r.direction.y;
    EXPECT_NEAR(nx, -0.99875f, 1e-5f);
    EXPECT_NEAR(ny, 0.99833f, 1e-5f);
    // x grows to the right and y downwards.
    const Ray br = ray_through_pixel(c, 800, 600, 799.0f, 599.0f);
    EXPECT_GT(br.direction.x, 0.0f);
    EXPECT_LT(br.direction.z, 0.0f);
}

TEST(CameraRays, ProjectionInvertsThePixelRay) {
    for (const Camera& c : {perspective_camera(), ortho_camera(12.0f)}) {
        const ScreenProjection p = make_screen_projection(c, 800, 600);
        const Ray r = ray_through_pixel(c, 800, 600, 123.25f, 45.5f);
        // Any point along the ray has to project back to the pixel the ray came from; 10 is just a
        // distance well in front of the eye.
        const Vec3 point = r.origin + r.direction * 10.0f;
        float x = 0.0f;
        float y = 0.0f;
        float depth = 0.0f;
        ASSERT_TRUE(p.project(point, x, y, depth));
        EXPECT_NEAR(x, 123.25f, 2e-3f);
        EXPECT_NEAR(y, 45.5f, 2e-3f);
        EXPECT_GT(depth, 0.0f);
    }
}

TEST(CameraRays, OrthographicRaysAreParallelAndStartOnTheEyePlane) {
    const Camera c = ortho_camera(8.0f);
    const Vec3 f = normalize(c.target - c.eye);
    const Ray a = ray_through_pixel(c, 640, 480, 0.0f, 0.0f);
    const Ray b = ray_through_pixel(c, 640, 480, 600.0f, 400.0f);
    EXPECT_EQ(a.direction, f);
    EXPECT_EQ(b.direction, f);
    // An offset perpendicular to the view direction has a zero dot product with it, so both
    // origins lie in the plane through the eye.
    EXPECT_NEAR(dot(a.origin - c.eye, f), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(b.origin - c.eye, f), 0.0f, 1e-5f);
}

TEST(CameraRays, ZeroOrthographicHeightUsesTheFloorHalfHeight) {
    Camera c = ortho_camera(0.0f);
    c.eye = {0.0f, 0.0f, 0.0f};
    c.target = {0.0f, 1.0f, 0.0f};
    const ScreenProjection p = make_screen_projection(c, 100, 100);
    // Half of a zero height would collapse all rays into one, so the half height is held at 1e-6.
    EXPECT_EQ(p.ortho_half_height, 1e-6f);
    const Ray r = ray_through_pixel(c, 100, 100, 0.0f, 50.0f);
    // ndc (-0.99, -0.01): the ray starts that many half heights of 1e-6 off the eye.
    EXPECT_NEAR(r.origin.x, -0.99e-6f, 1e-11f);
    EXPECT_NEAR(r.origin.z, -0.01e-6f, 1e-11f);
    // So small a height spread over 100 pixels falls below the smallest pixel size, 0.001.
    EXPECT_EQ(pixel_world_size(c, c.target, 100, 1.0f), 0.001f);
}

// The pixel ray as its formula gives it, written out in full: from the eye along forward +
// right * (nx * aspect * tan) + up * (ny * tan), normalised (perspective), or along forward from
// eye + right * (nx * aspect * half) + up * (ny * half) (orthographic).
Ray ray_by_formula(const ScreenProjection& p, float pixel_x, float pixel_y) {
    // Adding 0.5 moves from the pixel's corner to its centre. The results are compared bit for
    // bit, so the order and grouping of these operations matter: a regrouping that is equal on
    // paper can round differently.
    const float nx = (pixel_x + 0.5f) * 2.0f / p.width - 1.0f;
    const float ny = 1.0f - (pixel_y + 0.5f) * 2.0f / p.height;
    if (p.orthographic) {
        const float half = p.ortho_half_height;
        // The direction is the stored forward, not normalised again, since another rounding could
        // change its last bits.
        return Ray{p.eye + p.right * (nx * p.aspect * half) + p.up * (ny * half), p.forward};
    }
    const float t = p.tan_half_fov;
    return Ray{p.eye, normalize(p.forward + p.right * (nx * p.aspect * t) + p.up * (ny * t))};
}

// Stricter than ==: 0 and -0 count as different, while a NaN matches a NaN with the same bits.
bool same_bits(Vec3 a, Vec3 b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

// The rays made from a column's and a row's shares, and ray() itself, are the formula's rays
// bit for bit: perspective and orthographic cameras, wide, narrow and odd viewports, pixel
// places inside, on the edges of and outside the image, looking along and across the axes.
TEST(CameraRays, RaysFromSharesAreTheFormulasRays) {
    struct View {
        Camera camera;
        std::int32_t width;
        std::int32_t height;
    };
    std::vector<View> views;
    // Two projections, three fields of view and four poses with viewports give 24 views.
    for (const bool ortho : {false, true}) {
        for (const float fov : {45.0f, 10.0f, 120.0f}) {
            Camera c;
            c.eye = {10.3f, -14.7f, 8.1f};
            c.target = {0.2f, 0.1f, 2.5f};
            c.fov = fov;
            c.ortho = ortho;
            c.ortho_height = 17.3f;
            views.push_back({c, 1280, 720});
            views.push_back({c, 641, 1023});
            c.eye = {0.0f, 0.0f, 50.0f};
            c.target = {0.0f, 0.001f, 0.0f};
            // This camera looks almost straight down, nearly parallel to the z axis, so up must be
            // another axis for right to be well defined.
            c.up = {0.0f, 1.0f, 0.0f};
            views.push_back({c, 3, 1});
            // At coordinates around 2e6 neighbouring floats are 0.125 apart, so this pose brings
            // out differences in rounding.
            c.eye = {1e6f, -2e6f, 3e5f};
            c.target = {-7.0f, 3.0f, 1.0f};
            // c is reused within this pass, so up has to be set back from the y axis of the pose
            // before.
            c.up = {0.0f, 0.0f, 1.0f};
            views.push_back({c, 997, 13});
        }
    }
    int checked = 0;
    for (const View& v : views) {
        const ScreenProjection p = make_screen_projection(v.camera, v.width, v.height);
        const float xs[] = {0.0f, 1.0f, 0.5f, float(v.width / 2), float(v.width - 1), -3.0f,
                            float(v.width) + 7.25f};
        const float ys[] = {0.0f, 1.0f, 0.5f, float(v.height / 2), float(v.height - 1), -2.0f,
                            float(v.height) + 0.75f};
        for (const float x : xs) {
            for (const float y : ys) {
                const Ray want = ray_by_formula(p, x, y);
                // A column's share does not depend on the row, nor a row's on the column, so a
                // caller can compute each once and reuse it across the image. This holds the
                // combined result to the formula.
                const Ray parts = p.ray_of_shares(p.column_share(x), p.row_share(y));
                const Ray whole = p.ray(x, y);
                ASSERT_TRUE(same_bits(parts.origin, want.origin)) << checked;
                ASSERT_TRUE(same_bits(parts.direction, want.direction)) << checked;
                ASSERT_TRUE(same_bits(whole.origin, want.origin)) << checked;
                ASSERT_TRUE(same_bits(whole.direction, want.direction)) << checked;
                ++checked;
            }
        }
        // The strides of 7 and 5 spread samples over the whole image without visiting each pixel.
        for (std::int32_t y = 0; y < v.height; y += 7) {
            for (std::int32_t x = 0; x < v.width; x += 5) {
                const Ray want = ray_by_formula(p, float(x), float(y));
                const Ray parts = p.ray_of_shares(p.column_share(float(x)), p.row_share(float(y)));
                ASSERT_TRUE(same_bits(parts.origin, want.origin)) << x << " " << y;
                ASSERT_TRUE(same_bits(parts.direction, want.direction)) << x << " " << y;
                ++checked;
            }
        }
    }
    // Guards against loops that quietly run empty. One 1280 by 720 view alone adds 256 * 103 =
    // 26368 samples.
    EXPECT_GT(checked, 10000);
}

TEST(CameraProjection, DefaultAndFields) {
    const ScreenProjection d;
    EXPECT_EQ(d.eye, Vec3{});
    EXPECT_EQ(d.aspect, 1.0f);
    EXPECT_EQ(d.tan_half_fov, 1.0f);
    EXPECT_EQ(d.ortho_half_height, 1.0f);
    EXPECT_FALSE(d.orthographic);
    // 800 / 400 gives the aspect 2, and half of the height 6 gives 3.
    const ScreenProjection p = make_screen_projection(ortho_camera(6.0f), 800, 400);
    EXPECT_EQ(p.aspect, 2.0f);
    EXPECT_EQ(p.ortho_half_height, 3.0f);
    EXPECT_TRUE(p.orthographic);
    // The tangent is filled in for an orthographic camera too. The comparison is exact, so the
    // constant for pi and the order of the operations have to match the code under test.
    EXPECT_EQ(p.tan_half_fov, std::tan(50.0f * 0.5f * 3.1415927f / 180.0f));
}

TEST(CameraProjection, RefusesPointsAtOrBehindTheEyePlane) {
    Camera c;
    c.eye = {0.0f, 0.0f, 0.0f};
    c.target = {0.0f, 1.0f, 0.0f};
    const ScreenProjection p = make_screen_projection(c, 800, 600);
    float x = -7.0f;
    float y = -7.0f;
    float depth = -7.0f;
    // The camera looks along +y from the origin, so the y value is the depth. A depth of 1e-4 is
    // still refused; 2e-4 below is accepted.
    for (float along : {1e-4f, 0.0f, -3.0f}) {
        EXPECT_FALSE(p.project({0.2f, along, 0.1f}, x, y, depth)) << along;
    }
    // A refused point must leave the caller's value as it was.
    EXPECT_EQ(x, -7.0f);
    EXPECT_TRUE(p.project({0.0f, 2e-4f, 0.0f}, x, y, depth));
}

TEST(CameraPixelSize, ScalesWithDepthAndClamps) {
    Camera c;
    c.eye = {0.0f, 0.0f, 0.0f};
    c.target = {0.0f, 1.0f, 0.0f};
    c.fov = 90.0f;
    // tan 45 = 1: one pixel of 100 at depth 10 is 0.2 m.
    EXPECT_NEAR(pixel_world_size(c, {0.0f, 10.0f, 0.0f}, 100, 1.0f), 0.2f, 1e-5f);
    // Depth is measured along the view direction, so the 3 m to the side do not count. The factor
    // of 10 turns 0.2 into 2.
    EXPECT_NEAR(pixel_world_size(c, {3.0f, 10.0f, 0.0f}, 100, 10.0f), 2.0f, 1e-4f);
    // Results stay between 0.001 and 5. The far point would give 2 * 1e6 / 100 = 20000 and is cut
    // to 5; the near one gives 2e-6 and is raised to 0.001. No pixels, or a point behind the eye,
    // give the minimum.
    struct Case {
        Vec3 point;
        int pixels;
        float factor;
        float expected;
    } cases[] = {
        {{0.0f, 10.0f, 0.0f}, 0, 1.0f, 0.001f},     // no pixels
        {{0.0f, -10.0f, 0.0f}, 100, 1.0f, 0.001f},  // behind the eye
        {{0.0f, 1e6f, 0.0f}, 100, 1.0f, 5.0f},      // far away
        {{0.0f, 1e-4f, 0.0f}, 100, 1.0f, 0.001f},   // tiny
    };
    for (const Case& k : cases) {
        EXPECT_EQ(pixel_world_size(c, k.point, k.pixels, k.factor), k.expected);
    }
    Camera same = c;
    // With the target on the eye there is no view direction to measure depth along, so the minimum
    // comes back.
    same.target = same.eye;
    EXPECT_EQ(pixel_world_size(same, {0.0f, 10.0f, 0.0f}, 100, 1.0f), 0.001f);
    // Orthographic: the full height over the pixel count.
    Camera o = c;
    o.ortho = true;
    o.ortho_height = 20.0f;
    // The point lies behind the eye, yet the size is still 20 / 100 = 0.2, because depth plays no
    // part without perspective.
    EXPECT_NEAR(pixel_world_size(o, {0.0f, -50.0f, 0.0f}, 100, 1.0f), 0.2f, 1e-6f);
}

TEST(CameraGround, Crossings) {
    Vec3 p{9.0f, 9.0f, 9.0f};
    float t = 9.0f;
    // t counts in lengths of the given direction, which need not be a unit vector: from height 4
    // at -2 per step the ground is reached at t = 2.
    EXPECT_TRUE(hit_ground(Ray{{1.0f, 2.0f, 4.0f}, {0.0f, 0.0f, -2.0f}}, &p, &t));
    EXPECT_EQ(t, 2.0f);
    EXPECT_EQ(p, (Vec3{1.0f, 2.0f, 0.0f}));
    // A ray that starts on the ground hits it at once, with t = 0, even when it points upwards.
    EXPECT_TRUE(hit_ground(Ray{{1.0f, 2.0f, 0.0f}, {0.3f, 0.0f, 1.0f}}, &p, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(p, (Vec3{1.0f, 2.0f, 0.0f}));
    p = {9.0f, 9.0f, 9.0f};
    t = 9.0f;
    // This ray is almost level and rises very slightly, so it has no crossing ahead of it.
    EXPECT_FALSE(hit_ground(Ray{{0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 1e-6f}}, &p, &t));
    EXPECT_FALSE(hit_ground(Ray{{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}}, &p, &t));
    // A miss leaves the outputs untouched.
    EXPECT_EQ(t, 9.0f);
    // The ground can also be hit from below, and both outputs may be left out when only the answer
    // matters.
    EXPECT_TRUE(hit_ground(Ray{{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}}));
}

}  // namespace
}  // namespace zelkor
