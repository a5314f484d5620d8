// The preparations of the curve, contour, site, road and plan rows as pure functions of
// the option record: the move targets, the drape and flatten records, the storey height,
// the merge tolerance, the ortho-set plan settings and the crop boundary with its refusals.
#include "cli/commands/site_rows.h"

#include <gtest/gtest.h>

#include "cli/flag_scan.h"
#include "scanned_options.h"

namespace zelkor {
namespace {

using test::scanned;

// Compares with the few-ulp tolerance of EXPECT_FLOAT_EQ, one component at a time, so a failure
// tells which of x, y and z differs.
void expect_vec(Vec3 got, Vec3 want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

// --point and --normal are passed only to show that they are ignored: the target keeps the origin
// and the z axis whatever was typed. Of the plane flags, just --along has an effect.
TEST(SiteRows, MoveToZIsModeZeroOnTheLevelWithTheUpPlane) {
    const LevelTarget t = move_to_z_target(
        scanned("move-to-z", {"--to-z", "3", "--point", "1,2,3", "--normal", "1,0,0"}));
    EXPECT_EQ(t.mode, 0);
    EXPECT_FLOAT_EQ(t.level, 3.0f);
    expect_vec(t.point, {0.0f, 0.0f, 0.0f});
    expect_vec(t.normal, {0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(t.along_normal);
    EXPECT_TRUE(move_to_z_target(scanned("move-to-z", {"--to-z", "3", "--along", "normal"}))
                    .along_normal);
}

// The mirror of the test above: now --to-z 7 is the ignored flag and the level stays 0, while the
// typed point and normal are carried over.
TEST(SiteRows, MoveToPlaneIsModeOneOnThePlaneAtLevelZero) {
    const LevelTarget t = move_to_plane_target(scanned(
        "move-to-plane",
        {"--to-z", "7", "--point", "1,2,3", "--normal", "0,1,0", "--along", "normal"}));
    EXPECT_EQ(t.mode, 1);
    EXPECT_FLOAT_EQ(t.level, 0.0f);
    expect_vec(t.point, {1.0f, 2.0f, 3.0f});
    expect_vec(t.normal, {0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(t.along_normal);
}

// The command word alone can turn the flag on, so the result depends on the command name that
// scanned() stores in the record as well as on the flags.
TEST(SiteRows, TheMagnetWordAndFlagBothSetTheMagnetFlag) {
    EXPECT_FALSE(drape_options(scanned("drape", {})).magnet);
    EXPECT_TRUE(drape_options(scanned("drape", {"--magnet"})).magnet);
    EXPECT_TRUE(drape_options(scanned("magnet", {})).magnet);
    // The word changes the copy only, never the scanned record.
    const CliOptions o = scanned("magnet", {});
    EXPECT_TRUE(drape_options(o).magnet);
    // The record must still read false after drape_options has returned true for it.
    EXPECT_FALSE(o.magnet.magnet);
}

TEST(SiteRows, FlattenTakesTheLevelFromToZ) {
    // The value starts with a minus sign and still has to be scanned as the value of --to-z, not
    // as another flag.
    const CliOptions o = scanned("flatten-to-z", {"--to-z", "-2.5"});
    const FlattenToZOptions f = flatten_to_z_options(o);
    EXPECT_FLOAT_EQ(f.to_z, -2.5f);
    // Compared with the scanned record and not with fixed values, so the test checks that the
    // settings are passed through and does not pin their defaults.
    EXPECT_EQ(f.level_mode, o.flatten.level_mode);
    EXPECT_EQ(f.include_hidden, o.flatten.include_hidden);
}

TEST(SiteRows, StoreyHeightIsThreeUnlessHeightIsGiven) {
    EXPECT_FLOAT_EQ(building_batch_options(scanned("generate-buildings", {})).storey_height,
                    3.0f);
    const BuildingBatchOptions b =
        building_batch_options(scanned("generate-buildings", {"--height", "4.5"}));
    EXPECT_FLOAT_EQ(b.storey_height, 4.5f);
    // Fields without a flag in this call must keep the default of the options type itself.
    EXPECT_EQ(b.skip_invalid, BuildingBatchOptions{}.skip_invalid);
}

// --tolerance reaches the weld distance only. With 0.05 typed, the coplanar tolerance must stay at
// 0.0001, although both start from that same number.
TEST(SiteRows, MergeToleranceComesFirstFromTolerance) {
    const MergeBuildingsOptions plain = merge_buildings_options(scanned("merge-buildings", {}));
    EXPECT_FLOAT_EQ(plain.weld_tolerance, 0.0001f);
    EXPECT_TRUE(plain.weld);
    EXPECT_TRUE(plain.report_overlaps);
    EXPECT_FLOAT_EQ(plain.coplanar_tolerance, 0.0001f);
    EXPECT_FLOAT_EQ(plain.top_face_angle, 1.0f);
    const MergeBuildingsOptions typed =
        merge_buildings_options(scanned("merge-buildings", {"--tolerance", "0.05"}));
    EXPECT_FLOAT_EQ(typed.weld_tolerance, 0.05f);
    EXPECT_FLOAT_EQ(typed.coplanar_tolerance, 0.0001f);
}

TEST(SiteRows, OrthoSetCarriesTheScannedPlanSettings) {
    const OrthoSetRequest r = ortho_set_request(scanned("ortho-set", {"--plan-height", "2.0"}));
    EXPECT_FLOAT_EQ(r.plan_settings.section_z, 2.0f);
    const OrthoSetRequest plain = ortho_set_request(scanned("ortho-set", {}));
    // Without --plan-height the section height is whatever PlanSettings starts with, so changing
    // that default does not break this test.
    EXPECT_FLOAT_EQ(plain.plan_settings.section_z, PlanSettings{}.section_z);
}

TEST(SiteRows, CropBoundaryRefusalsAndPoints) {
    struct Case {
        std::string boundary;
        std::string refusal;
    };
    // The number of points picks the message: none asks for the flag, one says "at least two", two
    // say "at least three". In the last row the first point is good, yet the result must hold no
    // points at all, so a caller never sees part of a boundary.
    const std::vector<Case> cases = {
        {"", "crop-to-boundary requires --boundary \"x,y x,y x,y ...\""},
        {"0,0", "--boundary needs at least two \"x,y\" points"},
        {"0,0 1,0", "--boundary needs at least three \"x,y\" points"},
        {"0,0 a,b 1,1", "--boundary: bad point \"a,b\", expected \"x,y\""},
    };
    for (const Case& c : cases) {
        // The field is set directly, without a scan, so that crop_boundary_of alone is tested,
        // including on an empty boundary.
        CliOptions o;
        o.boundary = c.boundary;
        const CropBoundary b = crop_boundary_of(o);
        EXPECT_EQ(b.refusal, c.refusal) << c.boundary;
        EXPECT_TRUE(b.points.empty()) << c.boundary;
    }
    CliOptions o;
    // Two blanks in a row and a tab both count as one separator, so this gives exactly four
    // points, with the negative one at index 3.
    o.boundary = "0,0  4,0\t4,3 -1.5,2.5";
    const CropBoundary b = crop_boundary_of(o);
    EXPECT_EQ(b.refusal, "");
    ASSERT_EQ(b.points.size(), 4u);
    EXPECT_FLOAT_EQ(b.points[1].x, 4.0f);
    EXPECT_FLOAT_EQ(b.points[3].x, -1.5f);
    EXPECT_FLOAT_EQ(b.points[3].y, 2.5f);
}

}  // namespace
}  // namespace zelkor
