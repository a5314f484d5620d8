// The shared vertex projection: pixels against a double-precision reference in perspective
// and orthographic views, the depth limit, the cache key (reuse, camera, viewport, vertex
// writes, NaN camera) and equal results for any thread count.
#include "app/selection/vertex_projection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "shell_fixture.h"

namespace zelkor {
namespace {

class VertexProjection : public testing::ShellTest {
  protected:
    VertexProjection() {
        state_.view_width = 800;
        state_.view_height = 600;
        state_.view_camera = Camera{};
        state_.view_camera.eye = {3, -12, 7};
        state_.view_camera.target = {0, 0, 0};
        state_.view_camera.up = {0, 0, 1};
        state_.view_camera.fov = 50.0f;
    }
    // N vertices spread over a box around the origin, some behind the eye.
    void scatter(Mesh& mesh, int n) {
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i);
            mesh.add_vertex({std::sin(t * 0.37f) * 9.0f, std::cos(t * 0.61f) * 14.0f, std::sin(t * 1.3f) * 6.0f});
        }
    }
    Mesh mesh_;
};

// The pixel of P by the same rules in double precision; false when not in front of the eye.
bool reference_pixel(const Camera& c, int width, int height, Vec3 p, double& x, double& y) {
    auto sub = [](Vec3 a, Vec3 b) { return std::array<double, 3>{double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z}; };
    auto dotd = [](std::array<double, 3> a, std::array<double, 3> b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto crossd = [](std::array<double, 3> a, std::array<double, 3> b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto unit = [&](std::array<double, 3> a) {
        const double l = std::sqrt(dotd(a, a));
        return std::array<double, 3>{a[0] / l, a[1] / l, a[2] / l};
    };
    const auto forward = unit(sub(c.target, c.eye));
    const auto right = unit(crossd(forward, {c.up.x, c.up.y, c.up.z}));
    const auto up = unit(crossd(right, forward));
    const auto d = sub(p, c.eye);
    const double depth = dotd(d, forward);
    if (!(depth > 1e-4)) return false;
    double u = dotd(d, right), v = dotd(d, up);
    const double aspect = double(width) / height;
    if (c.ortho) {
        const double hh = c.ortho_height * 0.5;
        u /= hh * aspect;
        v /= hh;
    } else {
        const double t = std::tan(c.fov * 0.5 * 3.14159265358979323846 / 180.0);
        u /= depth * aspect * t;
        v /= depth * t;
    }
    x = (u + 1) * 0.5 * width;
    y = (1 - v) * 0.5 * height;
    return true;
}

TEST_F(VertexProjection, PixelsMatchADoublePrecisionReference) {
    scatter(mesh_, 2000);
    for (const bool ortho : {false, true}) {
        SCOPED_TRACE(ortho);
        state_.view_camera.ortho = ortho;
        state_.view_camera.ortho_height = 16.0f;  // some points off the screen
        const VertexScreenProjection& p = project_mesh_vertices(mesh_);
        ASSERT_EQ(p.x.size(), mesh_.vertices().size());
        int visible = 0, negative = 0;
        for (std::uint32_t i = 0; i < mesh_.vertices().size(); ++i) {
            double x = 0, y = 0;
            const bool in_front = reference_pixel(state_.view_camera, 800, 600, mesh_.vertices()[i].position(), x, y);
            ASSERT_EQ(p.visible[i] != 0, in_front) << i;
            if (!in_front) continue;
            ++visible;
            // Truncated toward zero: the whole part of the exact value, except within a
            // hundredth of a pixel of a whole number, where float rounding may fall either way.
            EXPECT_NEAR(p.x[i], std::trunc(x), 1.0) << i;
            EXPECT_NEAR(p.y[i], std::trunc(y), 1.0) << i;
            const auto near_whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-2; };
            if (!near_whole(x)) {
                EXPECT_EQ(p.x[i], static_cast<std::int64_t>(std::trunc(x))) << i << " x " << x;
            }
            if (!near_whole(y)) {
                EXPECT_EQ(p.y[i], static_cast<std::int64_t>(std::trunc(y))) << i << " y " << y;
            }
            negative += (x < -1.0 || y < -1.0) ? 1 : 0;
        }
        EXPECT_GT(visible, 500);
        EXPECT_GT(negative, 10);  // off the left or top edge, where truncation is not floor
    }
}

TEST_F(VertexProjection, OnlyPointsMoreThanTheDepthLimitInFrontAreVisible) {
    state_.view_camera.eye = {0, 0, 0};
    state_.view_camera.target = {0, 0, -10};
    state_.view_camera.up = {0, 1, 0};
    struct Case {
        float z;
        bool visible;
    };
    const Case cases[] = {{-1e-4f, false}, {0.0f, false}, {1.0f, false}, {-2e-4f, true}, {-10.0f, true}};
    for (const Case& c : cases) mesh_.add_vertex({0.0f, 0.0f, c.z});
    // A dead vertex is projected too.
    const std::uint32_t dead = mesh_.add_vertex({0, 0, -10});
    mesh_.vertices().write(dead).alive = 0;
    const VertexScreenProjection& p = project_mesh_vertices(mesh_);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(p.visible[i] != 0, cases[i].visible) << cases[i].z;
    EXPECT_EQ(p.visible[dead], 1);
    EXPECT_EQ(p.x[dead], 400);
    EXPECT_EQ(p.y[dead], 300);
}

TEST_F(VertexProjection, TheCacheIsReusedUntilMeshCameraOrViewportChange) {
    scatter(mesh_, 100);
    const VertexScreenProjection* first = &project_mesh_vertices(mesh_);
    const std::uint64_t builds = vertex_projection_builds();
    EXPECT_EQ(&project_mesh_vertices(mesh_), first);
    EXPECT_EQ(vertex_projection_builds(), builds);

    const std::function<void()> changes[] = {
        [&] { state_.view_camera.eye.x += 0.5f; },
        [&] { state_.view_camera.fov = 40.0f; },
        [&] { state_.view_camera.ortho = true; },
        [&] { state_.view_width = 640; },
        [&] { mesh_.vertices().write(7).x += 1.0f; },
        [&] { mesh_.add_vertex({1, 1, 1}); },
    };
    std::uint64_t expected = builds;
    for (const auto& change : changes) {
        change();
        project_mesh_vertices(mesh_);
        EXPECT_EQ(vertex_projection_builds(), ++expected);
        project_mesh_vertices(mesh_);
        EXPECT_EQ(vertex_projection_builds(), expected);
    }
    // Another mesh with the same vertex count is another key.
    Mesh other;
    scatter(other, static_cast<int>(mesh_.vertices().size()));
    project_mesh_vertices(other);
    EXPECT_EQ(vertex_projection_builds(), ++expected);
}

TEST_F(VertexProjection, ANaNCameraNeverMatchesAndShowsNothing) {
    scatter(mesh_, 50);
    state_.view_camera.eye.x = std::numeric_limits<float>::quiet_NaN();
    const std::uint64_t builds = vertex_projection_builds();
    const VertexScreenProjection& p = project_mesh_vertices(mesh_);
    project_mesh_vertices(mesh_);
    EXPECT_EQ(vertex_projection_builds(), builds + 2);
    for (std::uint8_t v : p.visible) EXPECT_EQ(v, 0);
}

TEST_F(VertexProjection, AnyThreadCountGivesTheSameArrays) {
    scatter(mesh_, 100000);  // four chunks
    VertexScreenProjection one;
    {
        ParallelThreadLimit limit(1);
        one = project_mesh_vertices(mesh_);
    }
    state_.view_camera.eye.z += 1.0f;
    project_mesh_vertices(mesh_);
    state_.view_camera.eye.z -= 1.0f;
    const VertexScreenProjection& many = project_mesh_vertices(mesh_);
    ASSERT_EQ(many.visible, one.visible);
    // Pixels of vertices that are not visible mean nothing.
    for (std::size_t i = 0; i < one.visible.size(); ++i) {
        if (!one.visible[i]) continue;
        ASSERT_EQ(many.x[i], one.x[i]) << i;
        ASSERT_EQ(many.y[i], one.y[i]) << i;
    }
}

}  // namespace
}  // namespace zelkor
