// Stair solver: the chosen count and its numbers for the usual rises and shapes, the landing,
// the footprint per shape, the refusal sentences in their precedence, non-finite and huge input,
// and the locale-free number text.
#include "generators/stair_solver.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace zelkor {
namespace {

TEST(StairSolver, DefaultStraightStairPrefersTheShorterRunOnATie) {
    const StairSolution s = solve_stair(StairSpec{});
    ASSERT_TRUE(s.ok) << s.message;
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(s.risers, 19);
    EXPECT_EQ(s.goings, 18);
    EXPECT_EQ(fixed_text(s.riser_height, 4), "0.1737");
    EXPECT_EQ(fixed_text(s.going, 4), "0.2826");
    EXPECT_EQ(fixed_text(s.blondel, 3), "0.630");
    EXPECT_EQ(fixed_text(s.developed_run, 3), "5.087");
    EXPECT_EQ(fixed_text(s.footprint_x, 2), "5.13");
    EXPECT_EQ(fixed_text(s.footprint_y, 2), "1.00");
    EXPECT_EQ(s.landing_after, 0);
    EXPECT_EQ(s.landing_depth, 0.0f);
    EXPECT_FLOAT_EQ(s.total_rise, 3.3f);
}

TEST(StairSolver, LandedShapesTakeALandingInPlaceOfAGoing) {
    struct Case {
        StairShape shape;
        const char* x;
        const char* y;
    };
    for (const Case& c : {Case{kStairL, "3.52", "3.23"}, Case{kStairU, "3.47", "2.05"}}) {
        StairSpec spec;
        spec.shape = c.shape;
        const StairSolution s = solve_stair(spec);
        ASSERT_TRUE(s.ok) << s.message;
        EXPECT_EQ(s.risers, 19);
        EXPECT_EQ(s.goings, 17);
        EXPECT_EQ(fixed_text(s.developed_run, 3), "4.805");
        EXPECT_EQ(s.landing_after, 10);
        EXPECT_FLOAT_EQ(s.landing_depth, 0.9f);
        EXPECT_EQ(fixed_text(s.footprint_x, 2), c.x) << c.shape;
        EXPECT_EQ(fixed_text(s.footprint_y, 2), c.y) << c.shape;
    }
}

TEST(StairSolver, LandingPositionIsClampedToBothFlights) {
    StairSpec spec;
    spec.shape = kStairL;
    struct Case {
        int asked;
        int expected;
    };
    // With 19 risers the position is held to 2-18, so at least one riser is left after the
    // landing. A negative request is not clamped to 2: like zero it means automatic, which gives
    // 10 here.
    for (const Case& c : {Case{1, 2}, Case{5, 5}, Case{18, 18}, Case{40, 18}, Case{-3, 10}}) {
        spec.landing_after = c.asked;
        EXPECT_EQ(solve_stair(spec).landing_after, c.expected) << c.asked;
    }
    // Back to the automatic position, so that only the explicit depth differs from the default 0.9
    // m.
    spec.landing_after = 0;
    spec.landing_depth = 1.4f;
    EXPECT_FLOAT_EQ(solve_stair(spec).landing_depth, 1.4f);
}

TEST(StairSolver, OtherRises) {
    struct Case {
        float rise;
        int risers;
        const char* riser;
        const char* going;
    };
    // A 3.6 m rise in 20 risers lands right on the 0.180 m limit, so the upper end of the riser
    // band has to count as legal.
    for (const Case& c : {Case{2.8f, 16, "0.175", "0.280"}, Case{3.6f, 20, "0.180", "0.270"}}) {
        StairSpec spec;
        spec.total_rise = c.rise;
        const StairSolution s = solve_stair(spec);
        ASSERT_TRUE(s.ok) << s.message;
        EXPECT_EQ(s.risers, c.risers);
        EXPECT_EQ(fixed_text(s.riser_height, 3), c.riser);
        EXPECT_EQ(fixed_text(s.going, 3), c.going);
    }
}

TEST(StairSolver, RunCapShortensTheGoingOrRefuses) {
    StairSpec spec;
    // The 4.547 m in the refusal comes from the lower Blondel limit, not from the smallest going:
    // 19 risers need a going of at least 0.60 - 2 x 0.1737 = 0.2526 m, and 18 of those make 4.547
    // m, where 18 x 0.25 would give 4.500 m.
    spec.run_length = 2.0f;
    StairSolution s = solve_stair(spec);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message,
              "run_length 2.000 m is too short: the shortest code-legal going run for a 3.300 m "
              "rise is 4.547 m");
    EXPECT_EQ(s.risers, 0);
    EXPECT_EQ(s.footprint_x, 0.0f);
    // The rise is still reported on a refusal, while the solved numbers stay zero.
    EXPECT_FLOAT_EQ(s.total_rise, 3.3f);

    // A cap between the legal minimum of 4.547 m and the preferred 5.087 m must shorten the going
    // instead of refusing.
    spec.run_length = 5.0f;
    s = solve_stair(spec);
    ASSERT_TRUE(s.ok) << s.message;
    EXPECT_LE(s.developed_run, 5.0f + 1e-5f);
    EXPECT_GE(s.going, 0.25f - 1e-6f);
    EXPECT_GE(s.blondel, 0.60f - 1e-6f);
}

TEST(StairSolver, RefusalsInTheirOrder) {
    struct Case {
        const char* name;
        StairSpec spec;
        const char* message;
    };
    // Each case starts from a default spec that solves, so the refusal can only come from what the
    // case changes. The first case breaks two fields at once to pin which one is reported.
    auto with = [](auto change) {
        StairSpec s;
        change(s);
        return s;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A bad rise or width names its field and value, even for nan and inf, while other non-finite
    // sizes share one sentence. In the low landed case 2 risers would fit the 1.67-2.00 range, but
    // a landed shape needs at least 3.
    const Case cases[] = {
        {"zero rise before width", with([](StairSpec& s) { s.total_rise = 0; s.width = -1; }),
         "total_rise must be positive (got 0.000 m)"},
        {"nan rise", with([](StairSpec& s) { s.total_rise = NAN; }),
         "total_rise must be positive (got nan m)"},
        {"infinite rise", with([&](StairSpec& s) { s.total_rise = inf; }),
         "total_rise must be positive (got inf m)"},
        {"minus infinite rise", with([&](StairSpec& s) { s.total_rise = -inf; }),
         "total_rise must be positive (got -inf m)"},
        {"negative width", with([](StairSpec& s) { s.width = -0.5f; }),
         "width must be positive (got -0.500 m)"},
        {"infinite width", with([&](StairSpec& s) { s.width = inf; }),
         "width must be positive (got inf m)"},
        {"infinite nosing", with([&](StairSpec& s) { s.nosing = inf; }),
         "a stair size is not finite"},
        {"nan run cap", with([](StairSpec& s) { s.run_length = NAN; }),
         "a stair size is not finite"},
        {"infinite band", with([&](StairSpec& s) { s.code.going_max = inf; }),
         "a stair size is not finite"},
        {"zero riser_min", with([](StairSpec& s) { s.code.riser_min = 0; }),
         "StairCode bands are empty or inverted"},
        {"inverted risers", with([](StairSpec& s) { s.code.riser_min = 0.2f; }),
         "StairCode bands are empty or inverted"},
        {"inverted goings", with([](StairSpec& s) { s.code.going_min = 0.31f; }),
         "StairCode bands are empty or inverted"},
        {"low rise", with([](StairSpec& s) { s.total_rise = 0.2f; }),
         "no riser count puts the riser in 0.150-0.180 m: a 0.200 m rise needs 1.11-1.33 "
         "risers and there is no whole number of at least 2 in that range"},
        {"low landed rise", with([](StairSpec& s) { s.total_rise = 0.3f; s.shape = kStairU; }),
         "no riser count puts the riser in 0.150-0.180 m: a 0.300 m rise needs 1.67-2.00 "
         "risers and there is no whole number of at least 3 in that range"},
        {"blondel band", with([](StairSpec& s) {
             // Even the steepest riser with the deepest going reaches only 2 x 0.18 + 0.30 = 0.66
             // m, short of 0.70 m.
             s.code.blondel_min = 0.70f;
             s.code.blondel_max = 0.75f;
         }),
         "no going satisfies Blondel 0.70-0.75 m and the going band 0.250-0.300 m at the same "
         "time"},
    };
    for (const Case& c : cases) {
        const StairSolution s = solve_stair(c.spec);
        EXPECT_FALSE(s.ok) << c.name;
        EXPECT_EQ(s.message, c.message) << c.name;
        EXPECT_EQ(s.risers, 0) << c.name;
        EXPECT_EQ(s.going, 0.0f) << c.name;
    }
}

TEST(StairSolver, HugeRisesAndTinyBandsStayWithinTheCountCap) {
    StairSpec spec;
    // Dividing this rise by a riser height gives a count far beyond any int, so it has to be
    // bounded before it is converted. The rfind from position 0 checks only the start of the
    // message.
    spec.total_rise = 3e38f;
    StairSolution s = solve_stair(spec);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message.rfind("no riser count puts the riser in 0.150-0.180 m", 0), 0u);

    spec = StairSpec{};
    spec.code.riser_min = 1e-30f;
    spec.code.riser_max = 1e-30f;
    s = solve_stair(spec);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message.rfind("no riser count puts the riser in 0.000-0.000 m", 0), 0u);

    // 4096 risers of 1 mm are the last count tried.
    spec = StairSpec{};
    spec.total_rise = 4.096f;
    // Risers of 0.9 to 1.1 mm allow about 3,724 to 4,551 of them, a range that straddles the cap.
    spec.code = {0.0009f, 0.0011f, 0.25f, 0.30f, 0.0f, 10.0f, 0.63f};
    s = solve_stair(spec);
    ASSERT_TRUE(s.ok) << s.message;
    EXPECT_LE(s.risers, 4096);
}

TEST(StairSolver, FootprintFollowsOpenRisersAndStringers) {
    StairSpec spec;
    spec.stringer_left = 0;
    spec.stringer_right = 0;
    StairSolution s = solve_stair(spec);
    ASSERT_TRUE(s.ok);
    EXPECT_FLOAT_EQ(s.footprint_y, 0.9f);
    const float closed_x = s.footprint_x;
    spec.open_risers = true;
    s = solve_stair(spec);
    EXPECT_NEAR(closed_x - s.footprint_x, 0.01f, 1e-5f);
}

TEST(FixedText, PointDecimalMarkUnderACommaLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(fixed_text(3.3, 3), "3.300");
    EXPECT_EQ(fixed_text(0.17368, 4), "0.1737");
    EXPECT_EQ(fixed_text(2.0, 0), "2");
    const StairSolution s = solve_stair([] {
        StairSpec spec;
        spec.total_rise = 0.2f;
        return spec;
    }());
    EXPECT_NE(s.message.find("1.11-1.33"), std::string::npos);
    // The locale belongs to the whole process, so it is restored before GTEST_SKIP, which returns
    // from the test. The checks above use EXPECT rather than ASSERT, so a failure still reaches
    // this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched) GTEST_SKIP() << "no comma locale installed";
}

}  // namespace
}  // namespace zelkor
