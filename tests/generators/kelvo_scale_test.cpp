// Grip-box deformation: the mode and grip tables, which grips each mode accepts and what a
// pick means, the point mapping of scaling, tapering, shearing and stretching, the identity
// test, the mirroring test, the preview of the deformed box and the nearest grip to a point.
#include "generators/kelvo_scale.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace zelkor {
namespace {

// With corners at 0 and 1, a corner's distance from the opposite pivot is 1 on each axis, so
// expected points can be worked out directly from the factors.
constexpr Aabb kUnitBox{{0, 0, 0}, {1, 1, 1}};

// Builds parameters straight from a pick without masking the factors, unlike
// KelvoGripState::params. Values on unflagged axes therefore reach the mapping, which has to
// ignore them itself, and a refused grip gives parameters whose pick is not valid.
KelvoScaleParams deformation(std::int32_t mode, std::int32_t grip, std::array<float, 3> factors,
                             double angle = 0.0, bool about_centre = false, Aabb box = kUnitBox,
                             std::int32_t preferred = -1) {
    KelvoScaleParams p;
    p.mode = mode;
    p.pick = kelvo_pick_grip(mode, grip, preferred);
    p.box = box;
    p.factors = factors;
    p.angle = angle;
    p.about_centre = about_centre ? 1 : 0;
    return p;
}

// Allows for float rounding in results that pass through a tangent or an interpolation. Tests that
// need the exact bits compare with EXPECT_EQ instead.
void expect_point(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
}

// --- tables ------------------------------------------------------------------------------

TEST(KelvoScaleModes, RowsInOrderAndOutOfRangeGivesTheFirst) {
    struct Row {
        std::int32_t mode;
        const char *label, *title, *tooltip, *suffix, *icon;
    };
    const Row rows[] = {
        {0, "Box Scaling", "KelvoScale - Box Scaling", "Scaling with orientation of scaling box",
         ":Scale", "KSC_icon_Scale_16.png"},
        {1, "Box Tapering", "KelvoScale - Box Tapering", "Tapering with orientation of scaling box",
         ":Taper", "KSC_icon_Taper_16.png"},
        {2, "Box Planar Shearing", "KelvoScale - Box Planar Shearing",
         "Planar Shearing with orientation of scaling box", ":PlanarShear",
         "KSC_icon_PlanarShear_16.png"},
        {3, "Box Stretching", "KelvoScale - Box Stretching",
         "Stretching with orientation of scaling box", ":Stretch", "KSC_icon_Stretch_16.png"},
    };
    for (const Row& r : rows) {
        const KelvoScaleMode& m = kelvo_scale_mode(r.mode);
        EXPECT_EQ(m.mode, r.mode);
        EXPECT_EQ(m.label, r.label);
        EXPECT_EQ(m.title, r.title);
        EXPECT_EQ(m.tooltip, r.tooltip);
        EXPECT_EQ(m.command_suffix, r.suffix);
        EXPECT_EQ(m.icon_file, r.icon);
    }
    // The addresses are compared, not the contents: a bad mode yields a reference to the first row
    // itself, so callers need no null check.
    for (std::int32_t bad : {-1, 4, 1000, std::numeric_limits<std::int32_t>::min()})
        EXPECT_EQ(&kelvo_scale_mode(bad), &kelvo_scale_mode(0)) << bad;
}

TEST(KelvoBoxGrips, CornersByBitsThenEdgesThenFaceCentres) {
    // A code holds one digit per axis: 0 for the minimum, 1 for the middle, 2 for the maximum. Bit
    // 0 of a corner's number selects x, bit 1 y and bit 2 z, so corner 6 (binary 110) has the code
    // 0, 2, 2.
    for (int i = 0; i < 8; ++i) {
        const std::array<std::uint8_t, 3> want{static_cast<std::uint8_t>((i & 1) ? 2 : 0),
                                               static_cast<std::uint8_t>((i & 2) ? 2 : 0),
                                               static_cast<std::uint8_t>((i & 4) ? 2 : 0)};
        EXPECT_EQ(kBoxGripCodes[i], want) << i;
    }
    // Edge middles have a single 1, on the axis the edge runs along: 8 to 11 along x, 12 to 15
    // along y, 16 to 19 along z. Face centres have two. The order is fixed because grips are
    // referred to by number throughout these tests, and reordering the table would change what
    // each number means.
    const std::array<std::array<std::uint8_t, 3>, 18> rest = {{
        {1, 0, 0},
        {1, 2, 0},
        {1, 0, 2},
        {1, 2, 2},
        {0, 1, 0},
        {2, 1, 0},
        {0, 1, 2},
        {2, 1, 2},
        {0, 0, 1},
        {2, 0, 1},
        {0, 2, 1},
        {2, 2, 1},
        {0, 1, 1},
        {2, 1, 1},
        {1, 0, 1},
        {1, 2, 1},
        {1, 1, 0},
        {1, 1, 2},
    }};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(kBoxGripCodes[8 + i], rest[i]) << 8 + i;
}

TEST(KelvoBoxGrips, PositionsAndTheNearestGripToAPoint) {
    // Unequal extents keep the axes apart. Grip 13 has the code 2, 1, 0, which gives the maximum x
    // of 4, the middle y of 1 and the minimum z of 0.
    const Vec3 lo{0, 0, 0}, hi{4, 2, 6};
    EXPECT_EQ(scale_grip_position(lo, hi, 7), hi);
    EXPECT_EQ(scale_grip_position(lo, hi, 13), (Vec3{4, 1, 0}));
    EXPECT_EQ(scale_grip_position(lo, hi, 25), (Vec3{2, 1, 6}));
    EXPECT_EQ(scale_grip_position(lo, hi, 26), (Vec3{2, 1, 3}));  // no grip: the centre
    // Each grip must be the nearest one to its own position. This holds because the box has extent
    // on all three axes, so no two grips coincide.
    for (std::int32_t g = 0; g < kBoxGripCount; ++g)
        EXPECT_EQ(scale_grip_nearest_point(lo, hi, scale_grip_position(lo, hi, g)), g) << g;
    // The point need not lie on or in the box; past the maximum corner, that corner is the
    // nearest.
    EXPECT_EQ(scale_grip_nearest_point(lo, hi, {5, 3, 7}), 7);
    EXPECT_EQ(scale_grip_nearest_point({1, 0, 0}, {0, 1, 1}, {0, 0, 0}), -1);  // min x above max x
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN coordinate makes every distance unusable, so the answer is no grip rather than an
    // arbitrary index.
    EXPECT_EQ(scale_grip_nearest_point(lo, hi, {nan, 0, 0}), -1);
    // A flat box: the top and bottom layers coincide, the lower index wins the tie.
    const std::int32_t flat = scale_grip_nearest_point({0, 0, 0}, {1, 1, 0}, {1, 1, 0});
    // Corners 3 and 7 and edge middle 19 all sit at (1, 1, 0) once z has no extent.
    EXPECT_EQ(flat, 3);
    EXPECT_EQ(scale_grip_nearest_point({0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}), 24);
}

// --- acceptance and picks ----------------------------------------------------------------

TEST(KelvoGripPicks, EachModeAcceptsItsGripKinds) {
    // corners 0-7, edge middles 8-19, face centres 20-25
    auto kind = [](int g) { return g < 8 ? 0 : g < 20 ? 1 : 2; };
    // Rows are modes and columns are corner, edge middle and face centre. Scaling takes all three,
    // tapering corners and edges, shearing edges only and stretching faces only.
    const bool accepts[4][3] = {
        {true, true, true}, {true, true, false}, {false, true, false}, {false, false, true}};
    for (std::int32_t mode = 0; mode < 4; ++mode) {
        for (std::int32_t g = 0; g < kBoxGripCount; ++g) {
            EXPECT_EQ(kelvo_grip_allowed(mode, g), accepts[mode][kind(g)]) << mode << " " << g;
            EXPECT_EQ(kelvo_pick_grip(mode, g, -1).valid != 0, accepts[mode][kind(g)]);
        }
        for (std::int32_t bad : {-1, 26, 1000}) {
            EXPECT_FALSE(kelvo_grip_allowed(mode, bad));
            // A refused grip gives a neutral pick with no axis flagged, so code that reads the
            // axes without testing valid finds nothing to deform.
            const KelvoGripPick p = kelvo_pick_grip(mode, bad, -1);
            EXPECT_EQ(p.valid, 0);
            EXPECT_EQ(p.ref_axis, -1);
            EXPECT_EQ(p.ref_side, 1);
            EXPECT_EQ(p.shear_axis, -1);
            EXPECT_EQ(p.axes, (std::array<std::uint8_t, 3>{0, 0, 0}));
        }
    }
    // An unknown mode accepts no grip. The fallback to the first row in kelvo_scale_mode does not
    // carry over to grips, or mode 7 would behave like scaling.
    for (std::int32_t g : {0, 8, 20}) EXPECT_FALSE(kelvo_grip_allowed(7, g));
}

TEST(KelvoGripPicks, AxesReferenceAndShearAxisByGrip) {
    struct Case {
        std::int32_t mode, grip, preferred;
        std::array<std::uint8_t, 3> axes;
        std::int32_t ref_axis, ref_side, shear_axis, shear_sign;
    };
    // An outer axis is one where the grip's code is 0 or 2. ref_side repeats that code on the
    // reference axis, and shear_sign is 1 when the grip lies on the maximum side of the shear axis
    // and -1 on the minimum side. Grip 9 has the code 1, 2, 0: with reference z, side 0, it shears
    // along y with sign 1. Preferring y makes the side 2 and moves z, with sign -1.
    const Case cases[] = {
        // scaling and stretching: the outer axes, no reference
        {0, 7, -1, {1, 1, 1}, -1, 1, -1, 0},
        {0, 8, -1, {0, 1, 1}, -1, 1, -1, 0},
        {0, 21, -1, {1, 0, 0}, -1, 1, -1, 0},
        {3, 25, 0, {0, 0, 1}, -1, 1, -1, 0},
        // tapering: bottom corners along y, top corners along z; a preferred outer axis wins
        {1, 0, -1, {1, 0, 1}, 1, 0, -1, 0},
        {1, 3, -1, {1, 0, 1}, 1, 2, -1, 0},
        {1, 4, -1, {1, 1, 0}, 2, 2, -1, 0},
        {1, 4, 0, {0, 1, 1}, 0, 0, -1, 0},
        {1, 1, 0, {0, 1, 1}, 0, 2, -1, 0},
        {1, 8, -1, {0, 1, 0}, 2, 0, -1, 0},
        {1, 16, -1, {1, 0, 0}, 1, 0, -1, 0},
        {1, 16, 2, {1, 0, 0}, 1, 0, -1, 0},  // z is not an outer axis of grip 16
        // shearing: the last outer axis other than the reference moves
        {2, 12, -1, {1, 0, 0}, 2, 0, 0, -1},
        {2, 9, -1, {0, 1, 0}, 2, 0, 1, 1},
        {2, 19, -1, {1, 0, 0}, 1, 2, 0, 1},
        {2, 9, 1, {0, 0, 1}, 1, 2, 2, -1},
    };
    for (const Case& c : cases) {
        const KelvoGripPick p = kelvo_pick_grip(c.mode, c.grip, c.preferred);
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " grip " << c.grip);
        EXPECT_EQ(p.valid, 1);
        EXPECT_EQ(p.grip, c.grip);
        EXPECT_EQ(p.axes, c.axes);
        EXPECT_EQ(p.ref_axis, c.ref_axis);
        EXPECT_EQ(p.ref_side, c.ref_side);
        EXPECT_EQ(p.shear_axis, c.shear_axis);
        EXPECT_EQ(p.shear_sign, c.shear_sign);
    }
}

// --- the mapping -------------------------------------------------------------------------

TEST(KelvoTransform, ScalingTaperingShearingAndStretchingOfTheUnitBox) {
    // The tangent of 45 degrees is 1, so a sheared point moves by exactly its distance from the
    // fixed plane.
    const double deg45 = std::numbers::pi / 4;
    struct Case {
        KelvoScaleParams params;
        Vec3 in, out;
    };
    // The pivot lies opposite the grip, or at the box centre when asked. Tapering with grip 4 has
    // its pivot at x = y = 1 and blends the factor from 1 at z = 0 to 0.5 at z = 1. At z = 0.5 it
    // is 0.75, so x = 0 maps to (0 - 1) x 0.75 + 1 = 0.25. Shearing with grip 9 keeps z = 1 fixed
    // and moves z = 0 by 1 in y; about the centre it moves by only 0.5.
    const Case cases[] = {
        {deformation(0, 7, {2, 2, 2}), {1, 1, 1}, {2, 2, 2}},
        {deformation(0, 7, {2, 2, 2}), {0, 0, 0}, {0, 0, 0}},
        {deformation(0, 7, {2, 2, 2}, 0, true), {1, 1, 1}, {1.5f, 1.5f, 1.5f}},
        {deformation(0, 0, {3, 3, 3}), {0, 0, 0}, {-2, -2, -2}},       // about the maximum corner
        {deformation(0, 21, {2, 5, 5}), {1, 1, 1}, {2, 1, 1}},         // face centre: x only
        {deformation(0, 8, {4, 2, 3}), {0.5f, 0, 0}, {0.5f, -1, -2}},  // edge middle: y and z
        {deformation(1, 4, {0.5f, 0.5f, 1}), {0.2f, 0.7f, 0}, {0.2f, 0.7f, 0}},
        {deformation(1, 4, {0.5f, 0.5f, 1}), {0, 0, 1}, {0.5f, 0.5f, 1}},
        {deformation(1, 4, {0.5f, 0.5f, 1}), {0, 0, 0.5f}, {0.25f, 0.25f, 0.5f}},
        {deformation(1, 4, {0.5f, 0.5f, 1}, 0, true), {0, 0, 1}, {0.25f, 0.25f, 1}},
        {deformation(2, 9, {1, 1, 1}, deg45), {0.3f, 0.2f, 0}, {0.3f, 1.2f, 0}},
        {deformation(2, 9, {1, 1, 1}, deg45), {0.3f, 0.2f, 1}, {0.3f, 0.2f, 1}},
        {deformation(2, 9, {1, 1, 1}, deg45, true), {0, 0, 0}, {0, 0.5f, 0}},
        {deformation(2, 12, {1, 1, 1}, deg45), {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}},  // outward in -x
        {deformation(3, 23, {1, 3, 1}), {0.5f, 0.5f, 0.5f}, {0.5f, 1.5f, 0.5f}},
        {deformation(3, 0, {3, 3, 3}), {1, 1, 1}, {1, 1, 1}},  // refused grip: unchanged
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        expect_point(kelvo_transform_point(cases[i].params, cases[i].in), cases[i].out);
    }
}

TEST(KelvoTransform, ComputedInDoubleAndReturnedAsFloat) {
    // About the maximum corner: (p - 1) x 3 + 1 evaluated in double, rounded to float once.
    const KelvoScaleParams p = deformation(0, 0, {3, 3, 3});
    // None of these inputs is a round binary fraction, so rounding to float between the steps
    // could change the last bits. That is why the comparison below is exact.
    const Vec3 q = kelvo_transform_point(p, {0.1f, 0.7f, 0.3f});
    auto once = [](float v) {
        return static_cast<float>((static_cast<double>(v) - 1.0) * 3.0 + 1.0);
    };
    EXPECT_EQ(q, (Vec3{once(0.1f), once(0.7f), once(0.3f)}));
}

TEST(KelvoTransform, FlatBoxesAndOutOfRangeResultsLeavePointsUnchanged) {
    // The box has no extent in z, which is the reference axis of both picks below. Tapering has to
    // know how far along that axis a point lies, which would mean dividing by zero here.
    const Aabb flat{{0, 0, 0}, {1, 1, 0}};
    const Vec3 p{0.3f, 0.4f, 0};
    expect_point(kelvo_transform_point(deformation(1, 4, {0.5f, 0.5f, 1}, 0, false, flat), p), p);
    expect_point(kelvo_transform_point(deformation(2, 9, {1, 1, 1}, 0.7, false, flat), p), p);
    // A factor whose product no 32-bit float holds: the point stays.
    const Vec3 far{1e30f, 0, 0};
    // The product is 1e60, which a double holds but a float, limited to about 3.4e38, does not.
    // The range test therefore has to come before the conversion to float.
    const KelvoScaleParams huge =
        deformation(0, 7, {1e30f, 1, 1}, 0, false, {{0, 0, 0}, {1e30f, 1, 1}});
    EXPECT_EQ(kelvo_transform_point(huge, far), far);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KelvoScaleParams nan_box =
        deformation(0, 7, {2, 2, 2}, 0, false, {{nan, 0, 0}, {1, 1, 1}});
    // Only x of the box is NaN, yet y and z are not doubled either: a point is mapped as a whole
    // or left as it was.
    EXPECT_EQ(kelvo_transform_point(nan_box, {1, 1, 1}), (Vec3{1, 1, 1}));
    EXPECT_FALSE(kelvo_params_finite(nan_box));
    EXPECT_TRUE(kelvo_params_finite(deformation(0, 7, {2, 2, 2})));
    EXPECT_FALSE(kelvo_params_finite(deformation(0, 7, {nan, 2, 2})));
}

TEST(KelvoTransform, IdentityAndMirroring) {
    struct Case {
        KelvoScaleParams params;
        bool identity, mirrors;
    };
    // The factors are set to 2 on purpose; without a valid pick they have no effect, so the
    // parameters still count as the identity.
    KelvoScaleParams no_pick;
    no_pick.factors = {2, 2, 2};
    // Mirroring needs an odd number of negative flagged factors, as two negatives amount to a half
    // turn. With grip 21 only x is flagged, so -1, -1, 1 counts as one negative. 1.0000000001f is
    // already 1 as a float, whose step above 1 is about 1.2e-7. A shear ignores the factors and is
    // judged by its angle, with a tolerance between 1e-13 and 1e-11.
    const Case cases[] = {
        {deformation(0, 7, {1, 1, 1}), true, false},
        {deformation(0, 21, {1, 7, -3}), true, false},  // unflagged axes do not matter
        {deformation(0, 7, {1, 1, 1.0000000001f}), true, false},
        {deformation(0, 7, {1, 1, 1.001f}), false, false},
        {deformation(2, 9, {5, 5, 5}, 0.0), true, false},
        {deformation(2, 9, {1, 1, 1}, 1e-13), true, false},
        {deformation(2, 9, {1, 1, 1}, 1e-11), false, false},
        {no_pick, true, false},
        {deformation(0, 7, {-1, 1, 1}), false, true},
        {deformation(0, 7, {-1, -1, 1}), false, false},
        {deformation(0, 7, {-1, -1, -1}), false, true},
        {deformation(0, 21, {-1, -1, 1}), false, true},  // one flagged negative factor
        {deformation(3, 20, {-2, 1, 1}), false, true},
        {deformation(1, 4, {-1, 1, 1}), false, false},  // tapering never mirrors as a whole
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].params.is_identity(), cases[i].identity);
        EXPECT_EQ(kelvo_mirrors(cases[i].params), cases[i].mirrors);
    }
}

// --- the preview -------------------------------------------------------------------------

TEST(KelvoPreview, EightMappedCornersTwelveEdgesInOrderAndThePivot) {
    const KelvoScaleParams p = deformation(0, 7, {2, 2, 2});
    // The frame is applied after the deformation: x = 1 becomes 2 and then 12. In the other order
    // it would become (1 + 10) x 2 = 22.
    const Mat4 frame = Mat4::translation({10, 0, 0});
    const ToolPreview preview = kelvo_preview(p, frame);
    EXPECT_TRUE(preview.ok);
    EXPECT_TRUE(preview.message.empty());
    // Fatal, because the loop below indexes twelve segments and would read past the end of a
    // shorter list.
    ASSERT_EQ(preview.segments.size(), 12u);
    // Each edge joins two corners whose numbers differ in one bit, lower number first, and the
    // pairs are sorted. Both the order and the direction of the segments are checked.
    const int edges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                              {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    auto corner = [](int i) {
        return Vec3{(i & 1) ? 12.0f : 10.0f, (i & 2) ? 2.0f : 0.0f, (i & 4) ? 2.0f : 0.0f};
    };
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(preview.segments[k][0], corner(edges[k][0])) << k;
        EXPECT_EQ(preview.segments[k][1], corner(edges[k][1])) << k;
    }
    ASSERT_EQ(preview.markers.size(), 1u);
    EXPECT_EQ(preview.markers[0].kind, 1);
    EXPECT_EQ(preview.markers[0].point, (Vec3{10, 0, 0}));  // the fixed corner, undeformed
    // About the centre, the marker moves to the middle of the box, and this holds for shearing as
    // well as scaling.
    const ToolPreview centred = kelvo_preview(deformation(2, 9, {1, 1, 1}, 0.5, true), Mat4{});
    ASSERT_EQ(centred.markers.size(), 1u);
    EXPECT_EQ(centred.markers[0].point, (Vec3{0.5f, 0.5f, 0.5f}));
}

TEST(KelvoPreview, NothingForAPickThatIsNotValid) {
    // Stretching refuses corner 7. The preview stays ok, since nothing to draw is not an error,
    // and it must not show an undeformed box.
    const ToolPreview preview = kelvo_preview(deformation(3, 7, {2, 2, 2}), Mat4{});
    EXPECT_TRUE(preview.ok);
    EXPECT_TRUE(preview.segments.empty());
    EXPECT_TRUE(preview.markers.empty());
}

}  // namespace
}  // namespace zelkor
