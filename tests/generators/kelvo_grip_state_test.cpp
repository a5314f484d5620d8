// The grip session's state: its transitions (pick, drag, escape, release, applied), the
// parameters it builds, typed values with and without Shift, the number lists they are read
// from, and the texts of the status prompt and the measurement box.
#include "generators/kelvo_grip_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace zelkor {
namespace {

// The three extents differ, so a result taken from the wrong axis shows up: the box reads 1000,
// 500 and 300 mm along x, y and z in the prompt tests.
constexpr Aabb kBox{{0, 0, 0}, {1, 0.5f, 0.3f}};

// Gives a session that is already dragging the given grip, with -1 for no preferred reference
// axis. The check is EXPECT_TRUE because the fatal ASSERT macros only work in functions returning
// void. A refused grip is therefore reported, but the state is still returned.
KelvoGripState picked(std::int32_t mode, std::int32_t grip) {
    KelvoGripState s(mode, kBox);
    EXPECT_TRUE(s.pick(grip, -1));
    return s;
}

// --- transitions -------------------------------------------------------------------------

TEST(KelvoGripStateTransitions, StartsChoosingWithNoPick) {
    const KelvoGripState s(kKelvoBoxTapering, kBox);
    EXPECT_EQ(s.mode, kKelvoBoxTapering);
    EXPECT_EQ(s.box, kBox);
    EXPECT_EQ(s.start_box, kBox);
    EXPECT_EQ(s.phase, kKelvoChooseGrip);
    EXPECT_EQ(s.grip_pick.valid, 0);
    EXPECT_EQ(s.grip_pick.ref_axis, -1);
    EXPECT_EQ(s.grip_pick.ref_side, 1);
    EXPECT_EQ(s.grip_pick.shear_axis, -1);
    EXPECT_EQ(s.pick_valid, 0);
    EXPECT_EQ(s.show_size, 0);
    EXPECT_EQ(s.has_value, 0);
    EXPECT_EQ(s.factors, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(s.angle, 0.0);
}

TEST(KelvoGripStateTransitions, ARefusedGripChangesNothing) {
    // Stretching takes face centres only, grips 20 to 25. Here 0 is a corner, 8 an edge middle, 26
    // the first number past the table, and -1 and 1000 lie well outside it.
    for (std::int32_t grip : {0, 8, -1, 26, 1000}) {
        KelvoGripState s(kKelvoBoxStretching, kBox);
        // The factors are moved off their rest value before the pick. If a refused pick reset
        // them, they would read 1, 1, 1 below instead of 2, 2, 2.
        s.drag_to({2, 2, 2}, 0.0);
        EXPECT_FALSE(s.pick(grip, -1)) << grip;
        EXPECT_EQ(s.phase, kKelvoChooseGrip);
        EXPECT_EQ(s.pick_valid, 0);
        EXPECT_EQ(s.factors, (std::array<float, 3>{2, 2, 2}));
    }
}

TEST(KelvoGripStateTransitions, PickDragEscapeReleaseAndApplied) {
    KelvoGripState s(kKelvoBoxScaling, kBox);
    // Grip 7 is the maximum corner, which flags all three axes when scaling, so the factors passed
    // to drag_to can be compared whole.
    ASSERT_TRUE(s.pick(7, -1));
    EXPECT_EQ(s.phase, kKelvoDragging);
    EXPECT_EQ(s.pick_valid, 1);
    s.drag_to({2, 2, 2}, 0.0);
    EXPECT_EQ(s.has_value, 1);
    s.escape();  // while dragging: back to choosing, the session stays
    EXPECT_EQ(s.phase, kKelvoChooseGrip);
    EXPECT_EQ(s.has_value, 0);
    EXPECT_EQ(s.factors, (std::array<float, 3>{1, 1, 1}));

    ASSERT_TRUE(s.pick(7, -1));
    s.drag_to({3, 3, 3}, 0.0);
    s.release();  // a drag that was not committed: values back to rest
    EXPECT_EQ(s.phase, kKelvoChooseGrip);
    // The size stays on show after the first drag ends, which is why the choosing prompt gains its
    // bracketed size from then on.
    EXPECT_EQ(s.show_size, 1);
    EXPECT_EQ(s.has_value, 0);
    EXPECT_EQ(s.factors, (std::array<float, 3>{1, 1, 1}));

    ASSERT_TRUE(s.pick(7, -1));
    s.drag_to({2, 2, 2}, 0.0);
    const Aabb grown{{0, 0, 0}, {2, 1, 0.6f}};
    // applied() takes the box as it is after the change and the parameters that produced it. Only
    // box is replaced; start_box keeps the box from before the drag.
    s.applied(grown, s.params(s.factors, 0.0, false));
    EXPECT_EQ(s.phase, kKelvoApplied);
    EXPECT_EQ(s.box, grown);
    EXPECT_EQ(s.start_box, kBox);  // a typed value still refers to the drag's box
    EXPECT_EQ(s.has_value, 1);
    // Factors refer to the starting box, not the grown one. After an applied 2, entering 3 gives
    // an x extent of 3, not 2 x 3 = 6.
    EXPECT_EQ(s.params({3, 3, 3}, 0.0, false).box, kBox);
    s.release();  // after an applied value the values stay for the measurement box
    EXPECT_EQ(s.phase, kKelvoChooseGrip);
    EXPECT_EQ(s.factors, (std::array<float, 3>{2, 2, 2}));
    EXPECT_EQ(s.has_value, 1);
    s.escape();  // not dragging: the session ends
    EXPECT_EQ(s.phase, kKelvoEnded);

    // Escape straight from the applied phase, with no release in between, ends the session as
    // well. Only an escape during a drag returns to choosing.
    KelvoGripState t(kKelvoBoxScaling, kBox);
    ASSERT_TRUE(t.pick(7, -1));
    t.applied(kBox, t.params({2, 2, 2}, 0.0, false));
    t.escape();
    EXPECT_EQ(t.phase, kKelvoEnded);
}

TEST(KelvoGripStateTransitions, ParamsFlagOnlyThePickedAxes) {
    KelvoGripState s = picked(kKelvoBoxStretching, 22);  // y minimum face
    // Grip 22 flags y alone, so of 5, 6, 7 only the 6 is kept, and the factors for x and z are
    // replaced by 1. Callers can pass raw drag factors without masking them first.
    const KelvoScaleParams p = s.params({5, 6, 7}, 0.4, true);
    EXPECT_EQ(p.mode, kKelvoBoxStretching);
    EXPECT_EQ(p.pick.grip, 22);
    EXPECT_EQ(p.box, kBox);
    EXPECT_EQ(p.factors, (std::array<float, 3>{1, 6, 1}));
    EXPECT_EQ(p.angle, 0.0);  // no angle outside shearing
    EXPECT_EQ(p.about_centre, 1);
    // Grip 9 shears along y against the reference axis z. The y factor still passes through
    // because y is the flagged axis, although a shear is driven by its angle.
    KelvoGripState shear = picked(kKelvoBoxPlanarShearing, 9);
    EXPECT_EQ(shear.params({5, 6, 7}, 0.4, false).angle, 0.4);
    EXPECT_EQ(shear.params({5, 6, 7}, 0.4, false).factors, (std::array<float, 3>{1, 6, 1}));
}

// --- typed values ------------------------------------------------------------------------

TEST(KelvoTypedValues, FactorsForTheFlaggedAxesInOrder) {
    struct Case {
        std::int32_t mode, grip;
        const char* text;
        bool shift;
        std::array<float, 3> factors;
    };
    // Without Shift the first number goes to each flagged axis and later numbers are ignored. With
    // Shift the numbers are dealt to the flagged axes in x, y, z order: surplus numbers are
    // dropped, and an axis left without one keeps 1. So "2;3" on corner 7 gives 2, 3, 1, while on
    // grip 10, whose axes are y and z, it gives 1, 2, 3.
    const Case cases[] = {
        {kKelvoBoxScaling, 7, "2", false, {2, 2, 2}},
        {kKelvoBoxScaling, 7, "2;3", false, {2, 2, 2}},
        {kKelvoBoxScaling, 7, "2;3", true, {2, 3, 1}},
        {kKelvoBoxScaling, 7, "2;3;4;5", true, {2, 3, 4}},
        {kKelvoBoxScaling, 7, "  -1  ", false, {-1, -1, -1}},
        {kKelvoBoxScaling, 16, "2;3", true, {2, 3, 1}},  // x and y are the edge's axes
        {kKelvoBoxScaling, 10, "2;3", true, {1, 2, 3}},  // y and z
        {kKelvoBoxScaling, 25, "4;5", true, {1, 1, 4}},
        {kKelvoBoxTapering, 4, "0.5", false, {0.5f, 0.5f, 1}},
        {kKelvoBoxStretching, 21, "+3", false, {3, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const KelvoGripState s = picked(c.mode, c.grip);
        const KelvoTypedResult r = s.typed_value(c.text, c.shift, false);
        // Code 0 means the text was accepted. The check is fatal because the parameters compared
        // next only matter for an accepted value.
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.params.factors, c.factors);
        EXPECT_EQ(r.params.box, kBox);
        EXPECT_EQ(r.params.about_centre, 0);
    }
    // The last argument of typed_value is passed on as about_centre and does not depend on the
    // Shift flag before it.
    const KelvoTypedResult centred = picked(kKelvoBoxScaling, 7).typed_value("2", false, true);
    EXPECT_EQ(centred.params.about_centre, 1);
}

TEST(KelvoTypedValues, ShearAnglesBelowTheLimit) {
    const KelvoGripState s = picked(kKelvoBoxPlanarShearing, 9);
    // Typed angles are in degrees and stored in radians, so 45 becomes pi / 4. The factors stay at
    // rest.
    const KelvoTypedResult r = s.typed_value("45", false, true);
    ASSERT_EQ(r.code, 0);
    EXPECT_DOUBLE_EQ(r.params.angle, std::numbers::pi / 4);
    EXPECT_EQ(r.params.factors, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(r.params.about_centre, 1);
    // The limit applies to the size of the angle, whatever its sign. It lies just above 89.9998,
    // and 89.9999 is already refused, which keeps the tangent finite near a right angle.
    EXPECT_EQ(s.typed_value("-89.9998", false, false).code, 0);
    // 720 is refused rather than wrapped round; taken modulo a full turn it would be 0 and would
    // pass.
    for (const char* refused : {"90", "-89.99995", "89.9999", "720"})
        EXPECT_EQ(s.typed_value(refused, false, false).code, 2) << refused;
}

TEST(KelvoTypedValues, EmptyNothingTypedAndRefusals) {
    const KelvoGripState s = picked(kKelvoBoxScaling, 7);
    // Code 1 is kept for blank text, so a caller can tell nothing typed from a refused value,
    // which gives code 2.
    EXPECT_EQ(s.typed_value("", false, false).code, 1);
    EXPECT_EQ(s.typed_value("  \t ", false, false).code, 1);
    // Forty nines is about 1e40. That fits a double but not a float, whose largest value is about
    // 3.4e38, so the text parses as a number and is still refused as a factor.
    const std::string forty(40, '9');
    // Shift is on here so that the second number counts too: "2;" followed by forty nines must
    // fail although its first factor is fine.
    for (const std::string& text :
         {std::string("abc"), std::string("2;;3"), std::string("2;"), std::string("2 3"),
          std::string("-"), std::string("1e5"), std::string("2,5"), std::string("50%"),
          std::string("2mm"), forty, "2;" + forty})
        EXPECT_EQ(s.typed_value(text, true, false).code, 2) << text;
    // No grip picked, or back to choosing after a drag that was not committed.
    EXPECT_EQ(KelvoGripState(kKelvoBoxScaling, kBox).typed_value("2", false, false).code, 2);
    KelvoGripState released = picked(kKelvoBoxScaling, 7);
    // Releasing a drag that was not committed drops the pick for typing purposes, so a number has
    // no axes to go to.
    released.release();
    EXPECT_EQ(released.typed_value("2", false, false).code, 2);
    KelvoGripState applied = picked(kKelvoBoxScaling, 7);
    // After an applied value the session still takes typed numbers, so a result can be replaced by
    // another value without picking the grip again.
    applied.applied(kBox, applied.params({2, 2, 2}, 0, false));
    EXPECT_EQ(applied.typed_value("3", false, false).code, 0);
}

TEST(KelvoNumberLists, Grammar) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<double> numbers;
    };
    // A list is one or more numbers separated by semicolons, with spaces allowed around each. A
    // number takes at most one sign and one point, and needs a digit on at least one side of the
    // point. Exponents and the words nan and inf are refused, and so is an empty place before,
    // between or after the semicolons.
    const Case cases[] = {
        {"1.5; 2;3", true, {1.5, 2, 3}},
        {"  -1.5 ; .5  ", true, {-1.5, 0.5}},
        {"+2", true, {2}},
        {"2.", true, {2}},
        {"007", true, {7}},
        {"", false, {}},
        {"   ", false, {}},
        {"abc", false, {}},
        {"2;;3", false, {}},
        {"2;", false, {}},
        {";2", false, {}},
        {"2 3", false, {}},
        {"-", false, {}},
        {".", false, {}},
        {"+-2", false, {}},
        {"1e5", false, {}},
        {"1.2.3", false, {}},
        {"nan", false, {}},
        {"inf", false, {}},
    };
    for (const Case& c : cases) {
        // The vector starts with a stray 99, so a parser that appended to it instead of replacing
        // its contents would fail the comparison.
        std::vector<double> out{99.0};
        EXPECT_EQ(parse_number_list(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.numbers) << c.text;
        }
    }
    std::vector<double> out;
    EXPECT_FALSE(parse_number_list(std::string(400, '9'), out));  // beyond the double range
    // The parser's own bound is the double range, so 1e40 is accepted here. The tighter float
    // bound is applied by typed_value.
    ASSERT_TRUE(parse_number_list(std::string(40, '9'), out));
    EXPECT_EQ(out.size(), 1u);
}

// --- texts -------------------------------------------------------------------------------

TEST(KelvoTexts, MillimetreText) {
    struct Case {
        double metres;
        const char* text;
    };
    // Metres become millimetres with at most two decimals, and trailing zeros are dropped: 0.0123
    // gives "12.3 mm". A value that rounds to zero loses its sign, so -1e-7 m, which is -0.0001
    // mm, prints "0 mm".
    const Case cases[] = {
        {1.5, "1500 mm"},       {0.0123, "12.3 mm"},  {2, "2000 mm"},
        {1e-8, "0 mm"},         {-1e-7, "0 mm"},      {0, "0 mm"},
        {-0.0, "0 mm"},         {0.00001, "0.01 mm"}, {-0.0025, "-2.5 mm"},
        {0.12345, "123.45 mm"},
    };
    for (const Case& c : cases) EXPECT_EQ(millimetre_text(c.metres), c.text) << c.metres;
    // Huge boxes print their digits instead of an overflowed integer.
    const std::string huge = millimetre_text(1e30);
    EXPECT_EQ(huge.substr(huge.size() - 3), " mm");
    // 1e30 m is 1e33 mm, which has 34 digits, and with " mm" makes 37 characters. A 64-bit integer
    // has at most 20 digits and could not reach this length.
    EXPECT_GT(huge.size(), 33u);
    EXPECT_EQ(huge.find('.'), std::string::npos);
    EXPECT_EQ(huge.find('-'), std::string::npos);
}

TEST(KelvoTexts, PromptsByPhase) {
    KelvoGripState s(kKelvoBoxScaling, kBox);
    EXPECT_EQ(s.prompt(), "Box Scaling: Select a grip and Click");
    ASSERT_TRUE(s.pick(7, -1));
    // While dragging, the prompt shows the size even before the first release. In the choosing
    // phase it waits for one, as the prompt before the pick shows.
    EXPECT_EQ(s.prompt(),
              "Box Scaling: Drag grip to scale - CTRL for About Center - SHIFT for Non-Uniform "
              "scaling - [1000 mm; 500 mm; 300 mm]");
    s.release();
    EXPECT_EQ(s.prompt(), "Box Scaling: Select a grip and Click - [1000 mm; 500 mm; 300 mm]");
    s.escape();
    EXPECT_EQ(s.prompt(), "Box Scaling: Select entities - SHIFT to extend to connected entities");

    KelvoGripState shear = picked(kKelvoBoxPlanarShearing, 9);
    // Only the extents of the flagged axes are listed. This shear flags y alone, so one number
    // appears instead of three.
    EXPECT_EQ(shear.size_text(), "[500 mm]");
    // The new box is 0.75 in y, so the 750 mm below shows that the size comes from the current box
    // and not from start_box. The applied phase shares its prompt with the choosing phase.
    shear.applied({{0, 0, 0}, {1, 0.75f, 0.3f}}, shear.params({1, 1, 1}, 0.2, false));
    EXPECT_EQ(shear.prompt(), "Box Planar Shearing: Select a grip and Click - [750 mm]");
    EXPECT_EQ(KelvoGripState(kKelvoBoxTapering, kBox).size_text(), "");
}

TEST(KelvoTexts, MeasurementLabelAndValue) {
    KelvoGripState none(kKelvoBoxScaling, kBox);
    EXPECT_EQ(none.measure_label(false), "");
    EXPECT_EQ(none.measure_value(true), "");

    KelvoGripState s = picked(kKelvoBoxScaling, 7);
    // The axes are named by colour: Red is x, Green is y and Blue is z, listed in that order for
    // the flagged ones.
    EXPECT_EQ(s.measure_label(false), "Red Green Blue");
    EXPECT_EQ(s.measure_label(true), "o-> Red Green Blue");
    EXPECT_EQ(s.measure_value(false), "1.00");
    s.drag_to({2, 3.456f, 0.5f}, 0.0);
    // Without the flag only one factor is shown; with it each flagged factor follows, two spaces
    // apart. Values are rounded to two decimals, so 3.456 reads 3.46.
    EXPECT_EQ(s.measure_value(false), "2.00");
    EXPECT_EQ(s.measure_value(true), "2.00  3.46  0.50");
    s.release();
    // Two steps are needed to end the session: the release leaves the drag, and the escape then
    // acts in the choosing phase. An escape alone would only have stopped the drag.
    s.escape();
    EXPECT_EQ(s.measure_label(false), "Extended");
    EXPECT_EQ(s.measure_value(true), "");

    // Grip 16 lies outward in x and y, but tapering uses y as its reference, so x alone is scaled
    // and named.
    KelvoGripState taper = picked(kKelvoBoxTapering, 16);
    EXPECT_EQ(taper.measure_label(false), "Red");
    KelvoGripState shear = picked(kKelvoBoxPlanarShearing, 9);
    EXPECT_EQ(shear.measure_label(false), "Angle, Slope");
    EXPECT_EQ(shear.measure_label(true), "o-> Angle, Slope");
    EXPECT_EQ(shear.measure_value(false), "1.00");
    const KelvoTypedResult r = shear.typed_value("45", false, false);
    ASSERT_EQ(r.code, 0);
    shear.applied(kBox, r.params);
    // The slope is the tangent of the angle as a percentage, so 45 degrees gives 100.0%. Before
    // any angle was set the same call returned "1.00".
    EXPECT_EQ(shear.measure_value(false), "45.0 deg., 100.0%");

    KelvoGripPick stretch = kelvo_pick_grip(kKelvoBoxStretching, 25, -1);
    EXPECT_EQ(kelvo_axes_label(kKelvoBoxStretching, stretch, false), "Blue");
}

}  // namespace
}  // namespace zelkor
