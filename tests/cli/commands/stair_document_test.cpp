// The stair document's scenes and mesh, the rail line's straight, L and U cases with their
// refusals, and the rectangle outline.
#include "cli/commands/stair_document.h"

#include <gtest/gtest.h>

namespace zelkor {
namespace {

// Sizes are compared first, so the loop cannot index past a short result. A fatal check returns
// from this helper only, and the calling test carries on.
void expect_points(const std::vector<Vec3>& got, const std::vector<Vec3>& want,
                   const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5f) << what << " point " << i;
        EXPECT_NEAR(got[i].z, want[i].z, 1e-5f) << what << " point " << i;
    }
}

TEST(StairDocument, FourNamedScenesFramedOnAtLeastOneMetre) {
    const MaterialLibrary materials = default_material_library();
    StairSpec narrow;  // straight, 3.3 m
    narrow.width = 0.6f;
    const StairSolution solved = solve_stair(narrow);
    ASSERT_TRUE(solved.ok) << solved.message;
    const Document doc = StairGenerator::make_stair_document(narrow, materials);
    EXPECT_GT(doc.root()->mesh.count_alive_faces(), 0u);
    ASSERT_EQ(doc.scenes.size(), 4u);
    // Names are compared byte by byte. A hex escape runs on through every following hex digit, so
    // a letter a to f placed right after one would be swallowed.
    EXPECT_EQ(doc.scenes[0].name, "Ph\xe1\xbb\x91i c\xe1\xba\xa3nh c\xe1\xba\xa7u thang");
    EXPECT_EQ(doc.scenes[1].name, "M\xe1\xba\xb7t b\xc3\xaan");
    EXPECT_EQ(doc.scenes[2].name, "M\xe1\xba\xb7t b\xe1\xba\xb1ng");
    EXPECT_EQ(doc.scenes[3].name, "Ch\xc3\xa2n thang");
    const float X = std::max(solved.footprint_x, 1.0f);
    const float Y = 1.0f;  // the 0.6 m width is framed on 1 m
    const float Z = 3.3f;
    // With Y raised to 1 the eye stands at y = -1.8 and aims at y = 0.5; the bare 0.6 m width
    // would give -1.08 and 0.3.
    expect_points({doc.scenes[0].eye, doc.scenes[0].target, doc.scenes[0].up},
                  {{1.4f * X, -1.8f * Y, 1.2f * Z}, {X / 2, Y / 2, Z / 2}, {0, 0, 1}}, "scene 0");
    expect_points({doc.scenes[1].eye, doc.scenes[1].target},
                  {{X / 2, -3 * Y, Z / 2}, {X / 2, Y / 2, Z / 2}}, "scene 1");
    // This view looks straight down from z = 9.9, so up has to be the y axis: the z axis would be
    // parallel to the line of sight.
    expect_points({doc.scenes[2].eye, doc.scenes[2].target, doc.scenes[2].up},
                  {{X / 2, Y / 2, 3 * Z}, {X / 2, Y / 2, 0}, {0, 1, 0}}, "scene 2");
    // The eye is a fixed point here, and only the target's x and y scale with the stair.
    expect_points({doc.scenes[3].eye, doc.scenes[3].target},
                  {{-1.5f, -2, 1.4f}, {0.35f * X, 0.4f * Y, 0.8f}}, "scene 3");
    const float fovs[4] = {40, 30, 40, 55};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(doc.scenes[i].fov, fovs[i]);
    EXPECT_EQ(doc.scenes[3].photo, Scene{}.photo);
}

TEST(StairDocument, RefusedSpecGivesEmptyMeshAndUnitFraming) {
    StairSpec bad;
    bad.total_rise = -2.0f;
    // Guards the premise: the framing below means something only if the solver really refuses a
    // negative rise.
    ASSERT_FALSE(solve_stair(bad).ok);
    const Document doc = StairGenerator::make_stair_document(bad, default_material_library());
    EXPECT_EQ(doc.root()->mesh.count_alive_faces(), 0u);
    ASSERT_EQ(doc.scenes.size(), 4u);
    // Each size falls back to 1, which leaves the bare factors of the eye position.
    expect_points({doc.scenes[0].eye}, {{1.4f, -1.8f, 1.2f}}, "unit framing");
}

TEST(StairRailLine, StraightStairAndInsets) {
    StairSpec spec;  // straight, 3.3 m, 0.9 m wide
    const StairSolution s = solve_stair(spec);
    ASSERT_TRUE(s.ok);
    struct Row {
        bool right;
        float inset;
        // Expected y along the whole line. The right rail lies at the inset, the left at width
        // minus inset (0.9 - 0.05 = 0.85). An inset of 2.0 is held to half the width, 0.45, so
        // both sides meet, and -1.0 counts as 0, which puts the rails on the edges.
        float f;
    };
    const Row rows[] = {{true, 0.05f, 0.05f}, {false, 0.05f, 0.85f}, {true, 2.0f, 0.45f},
                        {false, 2.0f, 0.45f}, {true, -1.0f, 0.0f},   {false, -1.0f, 0.9f}};
    for (const Row& row : rows) {
        expect_points(stair_rail_line(spec, s, row.right, row.inset),
                      {{0, row.f, 0}, {s.developed_run, row.f, 3.3f}}, "straight");
    }
}

// A hand-made solution: 18 risers over 3.24 m, going 0.28, landing after riser 9, 1 m deep.
StairSolution turning_solution() {
    StairSolution s;
    s.ok = true;
    s.total_rise = 3.24f;
    s.risers = 18;
    s.going = 0.28f;
    // No expected point below is derived from 5.0; the refusal table sets it to 0 to get no line.
    s.developed_run = 5.0f;
    s.landing_after = 9;
    s.landing_depth = 1.0f;
    return s;
}

TEST(StairRailLine, TurningStairsFollowTheNewelAcrossTheLanding) {
    StairSpec spec;
    spec.width = 1.0f;
    spec.well_gap = 0.2f;
    const StairSolution s = turning_solution();
    // m = 8 x 0.28 = 2.24, landing level u = 1.62, second flight o = 2.24.
    spec.shape = kStairL;
    // The outer rail crosses the landing to x = 2.24 + 1.0 - 0.05 = 3.19, then turns. The second
    // flight starts at y = 1.0, the stair width, and ends at y = 1.0 + 2.24 = 3.24, which happens
    // to equal the total rise in z.
    expect_points(stair_rail_line(spec, s, true, 0.05f),
                  {{0, 0.05f, 0}, {2.24f, 0.05f, 1.62f}, {3.19f, 0.05f, 1.62f},
                   {3.19f, 1.0f, 1.62f}, {3.19f, 3.24f, 3.24f}},
                  "L right");
    expect_points(stair_rail_line(spec, s, false, 0.05f),
                  {{0, 0.95f, 0}, {2.24f, 0.95f, 1.62f}, {2.29f, 0.95f, 1.62f},
                   {2.29f, 1.0f, 1.62f}, {2.29f, 3.24f, 3.24f}},
                  "L left");
    spec.shape = kStairU;
    // The second flight runs back to x = 0 beyond the gap. The outer rail lies at y = 1.0 + 0.2 +
    // 1.0 - 0.05 = 2.15, the inner one at 1.0 + 0.2 + 0.05 = 1.25.
    expect_points(stair_rail_line(spec, s, true, 0.05f),
                  {{0, 0.05f, 0}, {2.24f, 0.05f, 1.62f}, {3.19f, 0.05f, 1.62f},
                   {3.19f, 2.15f, 1.62f}, {2.24f, 2.15f, 1.62f}, {0, 2.15f, 3.24f}},
                  "U right");
    expect_points(stair_rail_line(spec, s, false, 0.05f),
                  {{0, 0.95f, 0}, {2.24f, 0.95f, 1.62f}, {2.29f, 0.95f, 1.62f},
                   {2.29f, 1.25f, 1.62f}, {2.24f, 1.25f, 1.62f}, {0, 1.25f, 3.24f}},
                  "U left");
    spec.well_gap = -3.0f;  // counts as no gap
    EXPECT_NEAR(stair_rail_line(spec, s, true, 0.05f)[3].y, 1.95f, 1e-5f);
}

TEST(StairRailLine, NoLineWithoutASecondFlightOrASolution) {
    StairSpec spec;
    spec.shape = kStairL;
    struct Row {
        const char* what;
        // A plain function pointer accepts only lambdas without captures.
        void (*change)(StairSpec&, StairSolution&);
    };
    // A flight has one going fewer than its risers. Of 18 risers, a landing after 17 leaves one
    // riser and no going above it, and a landing after 1 leaves none below it.
    const Row rows[] = {
        {"landing after the last riser but one",
         [](StairSpec&, StairSolution& s) { s.landing_after = 17; }},
        {"landing after the first riser", [](StairSpec&, StairSolution& s) { s.landing_after = 1; }},
        {"landing past the risers", [](StairSpec&, StairSolution& s) { s.landing_after = 18; }},
        {"not solved", [](StairSpec&, StairSolution& s) { s.ok = false; }},
        {"no run", [](StairSpec&, StairSolution& s) { s.developed_run = 0; }},
        {"no width", [](StairSpec& p, StairSolution&) { p.width = 0; }},
    };
    for (const Row& row : rows) {
        StairSpec p = spec;
        StairSolution s = turning_solution();
        row.change(p, s);
        EXPECT_TRUE(stair_rail_line(p, s, true, 0.05f).empty()) << row.what;
    }
}

TEST(RectangleOutline, CounterClockwiseCorners) {
    const std::vector<Vec2> r = rectangle_outline(5, 12);
    ASSERT_EQ(r.size(), 4u);
    const Vec2 want[4] = {{0, 0}, {5, 0}, {5, 12}, {0, 12}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].x, want[i].x);
        EXPECT_EQ(r[i].y, want[i].y);
    }
}

}  // namespace
}  // namespace zelkor
