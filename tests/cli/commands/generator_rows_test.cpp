// The building rows' preparations over scanned options: every default, override and refusal
// line the rows hand their handlers, without a load or a write.
#include "cli/commands/generator_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanned_options.h"

namespace zelkor {
namespace {

using test::scanned;

// Compares two paths point by point, in order, so the same corners started from another one would
// fail. It has to return void because ASSERT_EQ leaves a function with a bare return.
void expect_points(const std::vector<Vec3>& got, const std::vector<Vec3>& want, const std::string& what) {
    // The sizes must match before the loop, which indexes WANT by GOT's length. A mismatch ends
    // only this helper: the calling test goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        // EXPECT_FLOAT_EQ allows four units in the last place, so values parsed from text need not
        // match the literals bit for bit.
        EXPECT_FLOAT_EQ(got[k].x, want[k].x) << what << " point " << k;
        EXPECT_FLOAT_EQ(got[k].y, want[k].y) << what << " point " << k;
        EXPECT_FLOAT_EQ(got[k].z, want[k].z) << what << " point " << k;
    }
}

// Each row states the whole expected spec, so an option that disturbs a field it does not own
// fails too: --no-door with --hollow must still leave windows true and the size at 5 x 12.
TEST(GeneratorRows, TownhouseSpecFromDefaultsAndGivenOptions) {
    // The rows are filled by position, so the members must stay in this order; swapping two floats
    // such as width and depth would still compile and silently change what is checked.
    const struct {
        std::vector<std::string> args;
        float width, depth;
        int storeys;
        float storey_height;
        bool door, windows, hollow;
    } cases[] = {
        {{}, 5.0f, 12.0f, 2, 3.3f, true, true, false},
        {{"--no-door", "--hollow"}, 5.0f, 12.0f, 2, 3.3f, false, true, true},
        {{"--bwidth", "6", "--bdepth", "10", "--storeys", "3", "--storey-height", "3", "--no-windows"},
         6.0f, 10.0f, 3, 3.0f, true, false, false},
    };
    for (const auto& c : cases) {
        const TownhouseSpec s = gen_townhouse_spec(scanned("gen-townhouse", c.args));
        // The printed argument list is the only thing that tells the rows apart in a failure
        // message, since they all run in one test.
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_FLOAT_EQ(s.width, c.width) << what;
        EXPECT_FLOAT_EQ(s.depth, c.depth) << what;
        EXPECT_EQ(s.storeys, c.storeys) << what;
        EXPECT_FLOAT_EQ(s.storey_height, c.storey_height) << what;
        EXPECT_EQ(s.door, c.door) << what;
        EXPECT_EQ(s.windows, c.windows) << what;
        EXPECT_EQ(s.hollow, c.hollow) << what;
    }
}

// The wing width is independent of the building's: with --bwidth 14 it stays at its default 6, and
// with --wing-width 7.5 the building stays 12 wide.
TEST(GeneratorRows, VillaSpecFromDefaultsAndGivenOptions) {
    const struct {
        std::vector<std::string> args;
        float width, depth;
        int storeys;
        float storey_height, wing_width;
        bool pool, hollow;
    } cases[] = {
        {{}, 12.0f, 16.0f, 2, 3.5f, 6.0f, false, false},
        {{"--pool", "--hollow", "--wing-width", "7.5"}, 12.0f, 16.0f, 2, 3.5f, 7.5f, true, true},
        {{"--bwidth", "14", "--bdepth", "18", "--storeys", "1", "--storey-height", "4"}, 14.0f, 18.0f, 1, 4.0f,
         6.0f, false, false},
    };
    for (const auto& c : cases) {
        const VillaSpec s = gen_villa_spec(scanned("gen-villa", c.args));
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_FLOAT_EQ(s.width, c.width) << what;
        EXPECT_FLOAT_EQ(s.depth, c.depth) << what;
        EXPECT_EQ(s.storeys, c.storeys) << what;
        EXPECT_FLOAT_EQ(s.storey_height, c.storey_height) << what;
        EXPECT_FLOAT_EQ(s.wing_width, c.wing_width) << what;
        EXPECT_EQ(s.pool, c.pool) << what;
        EXPECT_EQ(s.hollow, c.hollow) << what;
    }
}

TEST(GeneratorRows, StairSpecTakesTheWidthOverTheScannedRecord) {
    const CliOptions plain = scanned("gen-stair", {"--rise", "2.8"});
    // The default is read from StairSpec itself, not written as a number, so changing it there
    // does not break this test; what is checked is that an absent --width leaves it alone.
    EXPECT_FLOAT_EQ(gen_stair_spec(plain).width, StairSpec{}.width);
    EXPECT_FLOAT_EQ(gen_stair_spec(plain).total_rise, 2.8f);
    const CliOptions wide = scanned("gen-stair", {"--rise", "2.8", "--width", "1.2"});
    const StairSpec s = gen_stair_spec(wide);
    EXPECT_FLOAT_EQ(s.width, 1.2f);
    EXPECT_FLOAT_EQ(s.total_rise, 2.8f);
    // The record itself keeps its own width.
    EXPECT_FLOAT_EQ(wide.stair.width, StairSpec{}.width);
}

// With no path given, the run is a closed default room. A given path stays open unless the closed
// flag comes with it: "0,0 3,0 3,3" is open, and closed with --wall-closed. --profile-z sets the
// height of every point, for the default room and a given path alike.
TEST(GeneratorRows, PlanPathsWithTheirDefaultRoomsAndRefusals) {
    // The two commands fall back to rooms of different size, 4 x 3 for the sweep and 6 x 4 for the
    // wall, so a mix-up between them shows in the points.
    const std::vector<Vec3> sweep_room = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
    const std::vector<Vec3> wall_room = {{0, 0, 0}, {6, 0, 0}, {6, 4, 0}, {0, 4, 0}};
    const struct {
        const char* word;
        std::vector<std::string> args;
        // For a refused row this is empty: "1,2 a,b" starts with a good point, yet the run must
        // hand back none of it.
        std::vector<Vec3> points;
        bool closed;
        std::string refusal;
    } cases[] = {
        {"sweep-profile", {"--profile", "p"}, sweep_room, true, ""},
        {"sweep-profile",
         {"--profile", "p", "--profile-z", "2.5"},
         {{0, 0, 2.5f}, {4, 0, 2.5f}, {4, 3, 2.5f}, {0, 3, 2.5f}},
         true,
         ""},
        {"sweep-profile", {"--profile-path", "0,0 5,0"}, {{0, 0, 0}, {5, 0, 0}}, false, ""},
        {"sweep-profile",
         {"--profile-path", "0,0 5,0 5,2", "--profile-closed", "--profile-z", "-1"},
         {{0, 0, -1}, {5, 0, -1}, {5, 2, -1}},
         true,
         ""},
        {"sweep-profile", {"--profile-path", "1,2"}, {}, false, "--profile-path needs at least two \"x,y\" points"},
        {"sweep-profile", {"--profile-path", "1,2 a,b"}, {}, false,
         "--profile-path: bad point \"a,b\", expected \"x,y\""},
        {"gen-wall", {}, wall_room, true, ""},
        {"gen-wall", {"--wall-path", "0,0 3,0 3,3"}, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}, false, ""},
        {"gen-wall", {"--wall-path", "0,0 3,0 3,3", "--wall-closed"}, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}, true, ""},
        {"gen-wall", {"--wall-path", "1,2"}, {}, false, "--wall-path needs at least two \"x,y\" points"},
        {"gen-wall", {"--wall-path", "0,0 x"}, {}, false, "--wall-path: bad point \"x\", expected \"x,y\""},
    };
    for (const auto& c : cases) {
        const CliOptions o = scanned(c.word, c.args);
        const PlanRun run = std::string(c.word) == "gen-wall" ? gen_wall_run(o) : sweep_profile_run(o);
        const std::string what = std::string(c.word) + " " + ::testing::PrintToString(c.args);
        EXPECT_EQ(run.refusal, c.refusal) << what;
        // ok() and the refusal text must agree: a run is good exactly when its refusal is empty.
        EXPECT_EQ(run.ok(), c.refusal.empty()) << what;
        expect_points(run.points, c.points, what);
        // A refused run promises nothing about closed, so the false in those rows is only a filler
        // and is not compared.
        if (run.ok()) {
            EXPECT_EQ(run.closed, c.closed) << what;
        }
    }
}

// A door defaults to 0.9 x 2.1 with no sill, a window to 1.2 x 1.4 with its sill at 0.9. The row
// "--sill 0" shows that a given zero counts as given: the window's sill becomes 0, not 0.9.
// Without --thickness the depth stays 0.
TEST(GeneratorRows, OpeningSizesPerKindAndPerGivenValue) {
    const struct {
        std::vector<std::string> args;
        bool door;
        OpeningSizes sizes;
    } cases[] = {
        {{}, true, {0.9f, 2.1f, 0.0f, 0.0f}},
        {{}, false, {1.2f, 1.4f, 0.9f, 0.0f}},
        {{"--width", "1.0"}, true, {1.0f, 2.1f, 0.0f, 0.0f}},
        {{"--height", "1.6", "--sill", "0.5", "--thickness", "0.3"}, false, {1.2f, 1.6f, 0.5f, 0.3f}},
        {{"--sill", "0"}, false, {1.2f, 1.4f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        // The same flag picks the command word and the kind passed in, so the options are scanned
        // under the command whose sizes are expected.
        const OpeningSizes s = cut_opening_sizes(scanned(c.door ? "cut-door" : "cut-window", c.args), c.door);
        const std::string what = ::testing::PrintToString(c.args) + (c.door ? " door" : " window");
        EXPECT_FLOAT_EQ(s.width, c.sizes.width) << what;
        EXPECT_FLOAT_EQ(s.height, c.sizes.height) << what;
        EXPECT_FLOAT_EQ(s.sill, c.sizes.sill) << what;
        EXPECT_FLOAT_EQ(s.depth, c.sizes.depth) << what;
    }
}

// --door changes the defaults for the sizes, the glazing and the sill, while an explicit option
// wins over the kind. So --door with --joinery-glazed is glazed but still has no sill, and a
// door's width can be given without losing its 2.1 height.
TEST(GeneratorRows, WindowJoineryChoosesByDoorOnACopyOfTheRecord) {
    const struct {
        std::vector<std::string> args;
        OpeningSizes sizes;
        // This sill is the joinery's on/off choice, separate from the height in sizes.sill: in the
        // last row it is true while that height stays 0.
        bool glazed, sill;
    } cases[] = {
        {{"--door"}, {0.9f, 2.1f, 0.0f, 0.0f}, false, false},
        {{}, {1.2f, 1.4f, 0.9f, 0.0f}, true, true},
        {{"--door", "--joinery-glazed"}, {0.9f, 2.1f, 0.0f, 0.0f}, true, false},
        {{"--door", "--width", "1.0"}, {1.0f, 2.1f, 0.0f, 0.0f}, false, false},
        {{"--joinery-solid", "--no-joinery-sill"}, {1.2f, 1.4f, 0.9f, 0.0f}, false, false},
        {{"--door", "--joinery-sill", "--thickness", "0.25"}, {0.9f, 2.1f, 0.0f, 0.25f}, false, true},
    };
    for (const auto& c : cases) {
        const CliOptions o = scanned("window-joinery", c.args);
        const WindowJoineryArgs a = window_joinery_args(o);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_FLOAT_EQ(a.sizes.width, c.sizes.width) << what;
        EXPECT_FLOAT_EQ(a.sizes.height, c.sizes.height) << what;
        EXPECT_FLOAT_EQ(a.sizes.sill, c.sizes.sill) << what;
        EXPECT_FLOAT_EQ(a.sizes.depth, c.sizes.depth) << what;
        EXPECT_EQ(a.joinery.glazed, c.glazed) << what;
        EXPECT_EQ(a.joinery.sill, c.sill) << what;
    }
    // The record's other fields pass through.
    const WindowJoineryArgs rows = window_joinery_args(scanned("window-joinery", {"--joinery-rows", "3"}));
    EXPECT_EQ(rows.joinery.rows, 3);
}

}  // namespace
}  // namespace zelkor
