// Road profiles along open centrelines.
#include "generators/road_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The default figures can be read from the results: a half width of 3.5, a drop of 1 and a slope
// of 2 across for 1 down.
TEST(RoadProfile, StraightRoadHasCarriagewayAndTwoBatters) {
    Mesh mesh;
    const RoadProfileResult r = build_road_profile(mesh, {{0, 0, 0}, {10, 0, 0}}, {});
    ASSERT_TRUE(r.ok) << r.message;
    // One segment gives one quad for each strip: left batter, carriageway and right batter.
    EXPECT_EQ(r.faces.size(), 3u);
    EXPECT_EQ(r.embankment, 2u);
    EXPECT_EQ(r.carriageway, 1u);
    // The run is the level width of a batter, drop times slope: 1 * 2.
    EXPECT_FLOAT_EQ(r.run, 2.0f);
    EXPECT_FLOAT_EQ(r.centreline_length, 10.0f);
    // Full width 7 times length 10.
    EXPECT_FLOAT_EQ(r.carriageway_area, 70.0f);
    // Batter area is measured on the slope, not in plan: sqrt(1 * 1 + 2 * 2) = sqrt 5 wide, 10
    // long, and two of them.
    EXPECT_NEAR(r.embankment_area, 20.0f * std::sqrt(5.0f), 1e-4f);
    EXPECT_EQ(r.sharp_corners, 0u);
    EXPECT_EQ(r.near_resolution, 0u);
    EXPECT_GT(r.float_steps, 100.0f);
    // Every quad faces up; the batters fall one metre to their toes.
    for (const std::uint32_t f : r.faces) EXPECT_GT(mesh.faces()[f].normal.z, 0.0f);
    float lowest = 1.0f;
    for (std::uint32_t v = 0; v < mesh.vertices().size(); ++v) {
        lowest = std::min(lowest, mesh.vertices()[v].z);
    }
    EXPECT_FLOAT_EQ(lowest, -1.0f);
    // Four points across the road, two toes and two edges, at each of two stations. Neighbouring
    // strips share their points; separate quads would need 12.
    EXPECT_EQ(mesh.vertices().size(), 8u);
}

TEST(RoadProfile, PartsAndSlopes) {
    Mesh mesh;
    RoadProfileOptions flat;
    // A zero drop is accepted here because both batters are off. With a batter requested it is
    // refused, as the Refusals test shows.
    flat.drop = 0.0f;
    flat.left_batter = flat.right_batter = false;
    RoadProfileResult r = build_road_profile(mesh, {{0, 0, 0}, {10, 0, 0}}, flat);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.faces.size(), 1u);
    EXPECT_EQ(r.embankment, 0u);

    // Slope 0: the toes lie straight below the carriageway edges.
    Mesh wall;
    RoadProfileOptions steep;
    steep.slope = 0.0f;
    // With the carriageway off the two batters are built alone, so the embankment does not depend
    // on the road surface.
    steep.carriageway = false;
    r = build_road_profile(wall, {{0, 0, 0}, {10, 0, 0}}, steep);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.embankment, 2u);
    EXPECT_FLOAT_EQ(r.run, 0.0f);
    // Upright walls 1 high and 10 long on both sides. Zero run does not mean zero area, so these
    // faces are kept.
    EXPECT_NEAR(r.embankment_area, 20.0f, 1e-4f);

    // A cutting: the toe lies above the road.
    Mesh cut;
    RoadProfileOptions up;
    // A negative drop is valid and raises the toes; only zero is refused when there are batters.
    up.drop = -1.0f;
    r = build_road_profile(cut, {{0, 0, 0}, {10, 0, 0}}, up);
    ASSERT_TRUE(r.ok);
    float highest = 0.0f;
    for (std::uint32_t v = 0; v < cut.vertices().size(); ++v) {
        highest = std::max(highest, cut.vertices()[v].z);
    }
    EXPECT_FLOAT_EQ(highest, 1.0f);
}

TEST(RoadProfile, CornersAndCoincidentPoints) {
    Mesh mesh;
    RoadProfileResult r =
        build_road_profile(mesh, {{0, 0, 0}, {20, 0, 0}, {20, 0, 0}, {20, 20, 0}}, {});
    ASSERT_TRUE(r.ok) << r.message;
    // The repeated (20, 0, 0) is dropped and counted, so it gives no zero-length segment. Two
    // segments of three strips remain, which is the six faces below.
    EXPECT_EQ(r.coincident_points, 1u);
    EXPECT_EQ(r.sharp_corners, 0u);  // a right angle has a mitre ratio of sqrt 2
    EXPECT_EQ(r.faces.size(), 6u);

    // Turning by 170 degrees between long segments: a sharp corner, counted only.
    const float a = 170.0f * 3.14159265f / 180.0f;
    Mesh sharp;
    RoadProfileOptions thin;
    // A narrow road on long segments keeps this corner buildable. The inside edge is cut back by
    // 0.5 * tan 85, about 5.7 m, far less than the 200 m available.
    thin.left_batter = thin.right_batter = false;
    thin.half_width = 0.5f;
    r = build_road_profile(sharp, {{0, 0, 0}, {200, 0, 0}, {200 + 200 * std::cos(a), 200 * std::sin(a), 0}},
                           thin);
    ASSERT_TRUE(r.ok) << r.message;
    // The mitre ratio is 1 / cos 85, about 11.5. Passing the mitre limit is reported and does not
    // stop the build.
    EXPECT_EQ(r.sharp_corners, 1u);

    // Turning back by 179.5 degrees: refused.
    const float back = 179.5f * 3.14159265f / 180.0f;
    Mesh doubled;
    r = build_road_profile(doubled, {{0, 0, 0}, {10, 0, 0}, {10 + 10 * std::cos(back), 10 * std::sin(back), 0}},
                           {});
    // At this angle the offsets would also overrun the 10 m segments, yet the message names the
    // turn itself, which is the real cause.
    EXPECT_STREQ(r.message, "the centreline doubles back on itself");
    EXPECT_EQ(doubled.vertices().size(), 0u);
}

TEST(RoadProfile, TightTurnRunsBackwards) {
    Mesh mesh;
    // A 2 m jog with 3.5 m of carriageway and 2 m of batter on the inside.
    const RoadProfileResult r =
        build_road_profile(mesh, {{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {0, 2, 0}}, {});
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message,
                 "the mitred offset runs backwards: the inside of a turn is tighter than the "
                 "batter is wide");
    // The toe lies 3.5 + 2 = 5.5 from the centreline, and both corners cut that much off the 2 m
    // segment: 2 - 11 = -9, so the inside toe runs backwards. The counts are filled in even though
    // the build is refused, so a caller can show where the trouble is.
    EXPECT_GT(r.reversed_toe_edges, 0u);
    EXPECT_GE(r.first_bad_vertex, 1);
    EXPECT_EQ(mesh.vertices().size(), 0u);
}

TEST(RoadProfile, BelowFloatResolutionFarFromTheOrigin) {
    Mesh mesh;
    RoadProfileOptions narrow;
    narrow.half_width = 0.5f;
    // Floats near 1e7 are 1 apart. The road runs along y, so its edges are offset in x, where the
    // coordinate is large, and a half width of 0.5 is half a step: the edges could not be placed
    // where they were asked for.
    const RoadProfileResult r = build_road_profile(mesh, {{1e7f, 0, 0}, {1e7f, 100, 0}}, narrow);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message,
                 "the carriageway edge is below float resolution at these coordinates: the half "
                 "width spans under two float steps, so the road built would not be the road "
                 "requested -- model it nearer the origin");
    EXPECT_LT(r.float_steps, 2.0f);
    EXPECT_GT(r.near_resolution, 0u);
    EXPECT_EQ(mesh.vertices().size(), 0u);
}

TEST(RoadProfile, Refusals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Vec3> line;
        RoadProfileOptions opt;
        const char* message;
    };
    // Each row starts from the defaults and changes just what it tests, so the expected message
    // can come from that change alone.
    auto with = [](auto edit) {
        RoadProfileOptions o;
        edit(o);
        return o;
    };
    const std::vector<Vec3> line = {{0, 0, 0}, {10, 0, 0}};
    // Some rows use finite input that fails later. The ends at -3e38 and 3e38 are valid floats,
    // but their difference, 6e38, is past the float maximum of about 3.4e38. A drop and a slope of
    // 1e30 each pass their own checks while their product does not fit. A half width of 1e30 is
    // finite and positive, so it is the area computation that refuses it.
    const std::vector<Case> cases = {
        {"nothing", line, with([](auto& o) { o.left_batter = o.right_batter = o.carriageway = false; }),
         "nothing requested: no carriageway and no batter"},
        {"zero width", line, with([](auto& o) { o.half_width = 0; }),
         "half width must be finite and positive"},
        {"nan width", line, with([&](auto& o) { o.half_width = nan; }),
         "half width must be finite and positive"},
        {"nan drop", line, with([&](auto& o) { o.drop = nan; }),
         "drop and slope ratio must be finite, and the ratio non-negative"},
        {"negative slope", line, with([](auto& o) { o.slope = -1; }),
         "drop and slope ratio must be finite, and the ratio non-negative"},
        {"nan mitre", line, with([&](auto& o) { o.mitre_limit = nan; }), "mitre limit must be finite"},
        {"zero drop", line, with([](auto& o) { o.drop = 0; }),
         "drop is zero: there is no embankment to build"},
        {"nan point", {{0, 0, 0}, {nan, 0, 0}}, {}, "a centreline point is non-finite"},
        {"one point", {{0, 0, 0}, {0, 0, 0}}, {}, "a centreline needs two distinct points"},
        {"closed", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}, {},
         "a closed centreline is not supported: the two ends would overlap at the seam"},
        {"vertical", {{0, 0, 0}, {0, 0, 5}}, {}, "a centreline segment has no horizontal length"},
        {"too long", {{-3e38f, 0, 0}, {3e38f, 0, 0}}, {}, "a centreline segment is too long to measure"},
        {"run overflows", line, with([](auto& o) { o.drop = 1e30f; o.slope = 1e30f; }),
         "the batter run overflowed: drop times slope ratio is not finite"},
        {"area overflows", line, with([](auto& o) { o.half_width = 1e30f; }),
         "the road is too large to measure: half width, drop or centreline length overflows the "
         "area computation"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const RoadProfileResult r = build_road_profile(mesh, c.line, c.opt);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        EXPECT_EQ(mesh.vertices().size(), 0u) << c.name;
    }
}

TEST(RoadProfile, AVerticalSegmentNamesTheVertexAboveIt) {
    // Input indices count the coincident points dropped before the segment.
    Mesh mesh;
    const RoadProfileResult r =
        build_road_profile(mesh, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 5}, {20, 0, 5}}, {});
    EXPECT_STREQ(r.message, "a centreline segment has no horizontal length");
    // The bad segment goes from (10, 0, 0) up to (10, 0, 5), and the index names its upper end in
    // the caller's list. Counted after the repeated point is dropped it would be 2, which would
    // send the caller to the wrong point.
    EXPECT_EQ(r.first_bad_vertex, 3);
    EXPECT_EQ(mesh.vertices().size(), 0u);
}

TEST(RoadProfile, QuadAreaMeasure) {
    // The measure is twice the area: a 2 by 3 rectangle gives 12, not 6. Code that wants square
    // metres has to halve it.
    EXPECT_DOUBLE_EQ(quad_area_measure({0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}), 12.0);
    // A corner that is not a number gives -1 and not NaN, so the failure can be found with an
    // ordinary comparison.
    EXPECT_EQ(quad_area_measure({0, 0, 0}, {NAN, 0, 0}, {2, 3, 0}, {0, 3, 0}), -1.0);
}

}  // namespace
}  // namespace zelkor
