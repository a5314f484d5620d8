// Shape bend: the plan's measures (corners, turns, radius bound), every refusal with the mesh
// untouched, the point map (stretch and preserve, extend and clamp, closed wrap, offsets
// carried by the frames), each vertex mapped once, and the fitted reference line.
#include "core/edit/shape_bend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"
#include "tests/core/commands/command_harness.h"
#include "tests/core/edit/edit_fixtures.h"

namespace zelkor {
namespace {

using testing::add_face;

constexpr float kBendPi = 3.14159265f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

ShapeBendOptions request(Vec3 a, Vec3 b, std::vector<Vec3> curve, bool closed = false) {
    ShapeBendOptions o;
    o.ref_start = a;
    o.ref_end = b;
    o.curve = std::move(curve);
    o.closed = closed;
    return o;
}

void expect_near(Vec3 a, Vec3 b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(ShapeBendPlan, CornerMeasuresOfACurve) {
    const ShapeBendPlan plan =
        make_shape_bend_plan(request({0, 0, 0}, {2, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    ASSERT_TRUE(plan.ok) << plan.error;
    EXPECT_EQ(plan.corners, 1u);
    EXPECT_NEAR(plan.max_turn, kBendPi / 2, 1e-6f);
    EXPECT_NEAR(plan.min_curve_radius, 0.5f, 1e-6f);
    EXPECT_EQ(plan.frames.size(), 2u);
    EXPECT_EQ(plan.arc_lengths, (std::vector<float>{0, 1, 2}));
    EXPECT_FLOAT_EQ(plan.stretch, 1.0f);

    // A straight curve has no turning corner: the bound is +infinity, not 0.
    const ShapeBendPlan straight =
        make_shape_bend_plan(request({0, 0, 0}, {1, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}));
    ASSERT_TRUE(straight.ok);
    EXPECT_EQ(straight.corners, 1u);
    EXPECT_EQ(straight.max_turn, 0.0f);
    EXPECT_TRUE(std::isinf(straight.min_curve_radius));
    EXPECT_FLOAT_EQ(straight.stretch, 3.0f);

    // A closed square: four corners, one frame per side, one more arc-length entry.
    const ShapeBendPlan loop = make_shape_bend_plan(request(
        {0, 0, 0}, {4, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, true));
    ASSERT_TRUE(loop.ok) << loop.error;
    EXPECT_EQ(loop.points.size(), 4u) << "the repeated closing point is dropped";
    EXPECT_EQ(loop.frames.size(), 4u);
    EXPECT_EQ(loop.corners, 4u);
    EXPECT_EQ(loop.arc_lengths.size(), 5u);
    EXPECT_FLOAT_EQ(loop.curve_length, 4.0f);
}

TEST(ShapeBendPlan, RefusalsLeaveTheMeshUntouched) {
    const std::vector<Vec3> line{{0, 0, 0}, {1, 0, 0}};
    struct Row {
        const char* error;
        ShapeBendOptions options;
    };
    auto with = [&](auto change) {
        ShapeBendOptions o = request({0, 0, 0}, {1, 0, 0}, line);
        change(o);
        return o;
    };
    const Row rows[] = {
        {"reference line is not finite", with([](auto& o) { o.ref_end.y = kNaN; })},
        {"reference up direction is not finite", with([](auto& o) { o.seed_up.x = kNaN; })},
        {"target curve is not finite", with([](auto& o) { o.curve[1].z = kNaN; })},
        {"reference line has no length", with([](auto& o) {
             o.ref_end = {5e-5f, 0, 0};
         })},
        {"target curve needs two distinct points", with([](auto& o) {
             o.curve = {{0, 0, 0}, {5e-5f, 0, 0}};
         })},
        {"closed target curve needs three distinct points", with([](auto& o) {
             o.closed = true;
             o.curve = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
         })},
        {"target curve doubles back on itself", with([](auto& o) {
             o.curve = {{0, 0, 0}, {1, 0, 0}, {0, 0.05f, 0}};
         })},
        {"target curve is shorter than the reference line", with([](auto& o) {
             o.fit = kBendPreserve;
             o.ref_end = {2, 0, 0};
         })},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        const ShapeBendPlan plan = make_shape_bend_plan(row.options);
        EXPECT_FALSE(plan.ok);
        EXPECT_EQ(plan.error, row.error);
        EXPECT_TRUE(plan.frames.empty());
        EXPECT_EQ(plan.ref_length, 1.0f);
        EXPECT_TRUE(std::isinf(plan.min_curve_radius));
        Mesh m;
        add_face(m, testing::square(0, 0, 1));
        const Mesh before = m;
        const ShapeBendResult r = shape_bend_faces(m, {0}, row.options);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, row.error);
        EXPECT_EQ(r.considered, 0u);
        testing::expect_same_mesh(m, before);
    }
    // The no-length and zero-segment tests sit behind the de-duplication (1e-4): a segment of
    // a closed curve is never shorter, and a curve always has some length once two points
    // survive, so those two texts guard numbers rather than inputs.
}

TEST(ShapeBend, PointMapCarriesOffsetsAlongTheCurve) {
    // Reference along x from 0 to 2; the curve turns the corner at (1, 0, 0) towards +y.
    ShapeBendOptions o = request({0, 0, 0}, {2, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    const ShapeBendPlan plan = make_shape_bend_plan(o);
    ASSERT_TRUE(plan.ok);
    // Up (z) offsets stay up; side offsets turn with the segment (side = tangent x up).
    expect_near(bend_point(plan, {0.5f, 0, 0.25f}), {0.5f, 0, 0.25f});
    expect_near(bend_point(plan, {1.5f, 0, 0}), {1, 0.5f, 0});
    expect_near(bend_point(plan, {1.5f, 0.2f, 0}), {0.8f, 0.5f, 0});
    // Beyond the end: extend along the last tangent, or clamp onto the end point.
    expect_near(bend_point(plan, {2.5f, 0, 0}), {1, 1.5f, 0});
    expect_near(bend_point(plan, {-1, 0, 0.5f}), {-1, 0, 0.5f});
    o.overhang = kBendClamp;
    const ShapeBendPlan clamped = make_shape_bend_plan(o);
    expect_near(bend_point(clamped, {2.5f, 0, 0}), {1, 1, 0});
    expect_near(bend_point(clamped, {-1, 0, 0.5f}), {0, 0, 0.5f});

    // Stretch against preserve on a curve twice the reference's length.
    ShapeBendOptions twice = request({0, 0, 0}, {1, 0, 0}, {{0, 5, 0}, {2, 5, 0}});
    expect_near(bend_point(make_shape_bend_plan(twice), {1, 0, 0}), {2, 5, 0});
    twice.fit = kBendPreserve;
    expect_near(bend_point(make_shape_bend_plan(twice), {1, 0, 0}), {1, 5, 0});

    // A closed curve wraps: arc length 5 on a perimeter of 4 is arc length 1.
    const ShapeBendPlan loop = make_shape_bend_plan(
        request({0, 0, 0}, {4, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true));
    expect_near(bend_point(loop, {5, 0, 0}), {1, 0, 0});
    expect_near(bend_point(loop, {-0.5f, 0, 0}), {0, 0.5f, 0});
}

TEST(ShapeBend, EachVertexOnceAndTheCounts) {
    Mesh m;
    add_face(m, testing::square(0, 0, 1));
    m.add_vertex({0.5f, 0.5f, 0});
    m.vertices().write(4).alive = 0;
    const ShapeBendOptions o =
        request({0, 0, 0}, {1, 0, 0}, {{0, 0, 0}, {0, 0, 1}});  // stand the square up
    const ShapeBendResult r = shape_bend_vertices(m, {0, 1, 1, 2, 3, 0, 4, 99}, o);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.considered, 4u);
    EXPECT_EQ(r.duplicated, 2u);
    // Vertices 0 and 3 lie on the line through the curve's start across the reference.
    EXPECT_EQ(r.moved, 2u);
    EXPECT_EQ(r.t_min, 0.0f);
    EXPECT_EQ(r.t_max, 1.0f);
    EXPECT_EQ(r.outside_span, 0u);
    EXPECT_FLOAT_EQ(r.max_offset, 1.0f);
    EXPECT_EQ(r.corners, 0u);
    EXPECT_EQ(r.fold_arclength, 0.0f);
    for (std::uint32_t v = 0; v < 4; ++v) EXPECT_NEAR(m.vertices()[v].x, 0.0f, 1e-6f) << v;
    expect_near(m.vertices()[1].position(), {0, 0, 1});
    expect_near(m.vertices()[2].position(), {0, 1, 1});
    expect_near(m.vertices()[3].position(), {0, 1, 0});
    // The face normal followed the vertices.
    EXPECT_NEAR(std::fabs(m.faces()[0].normal.x), 1.0f, 1e-5f);
}

TEST(ShapeBend, ReferenceLineFitsTheLongestSide) {
    struct Row {
        const char* name;
        Vec3 size;
        Vec3 start;
        Vec3 end;
        Vec3 up;
    };
    const Row rows[] = {
        {"x longest, z second", {4, 1, 2}, {0, 0.5f, 1}, {4, 0.5f, 1}, {0, 0, 1}},
        {"x and y tie: x", {2, 2, 1}, {0, 1, 0.5f}, {2, 1, 0.5f}, {0, 1, 0}},
        {"z longest, y second", {1, 2, 3}, {0.5f, 1, 0}, {0.5f, 1, 3}, {0, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mesh m;
        add_face(m, {{0, 0, 0}, {row.size.x, 0, 0}, {row.size.x, row.size.y, row.size.z}});
        ShapeBendOptions o;
        ASSERT_TRUE(bend_reference_line(m, {0}, o));
        expect_near(o.ref_start, row.start);
        expect_near(o.ref_end, row.end);
        expect_near(o.seed_up, row.up);
    }
    Mesh m;
    ShapeBendOptions o;
    EXPECT_FALSE(bend_reference_line(m, {0}, o));
}

TEST(ShapeBend, Helpers) {
    EXPECT_EQ(
        dedupe_polyline({{0, 0, 0}, {5e-5f, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 5e-5f}}, true),
        (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}));
    expect_near(rotate_about_axis({1, 0, 0}, {0, 0, 1}, kBendPi / 2), {0, 1, 0});
    const std::vector<float> arcs{0, 1, 2, 3};
    EXPECT_EQ(arc_length_segment(arcs, 3, -1.0f), 0u);
    EXPECT_EQ(arc_length_segment(arcs, 3, 1.5f), 1u);
    EXPECT_EQ(arc_length_segment(arcs, 3, 3.0f), 2u);
}

}  // namespace
}  // namespace zelkor
