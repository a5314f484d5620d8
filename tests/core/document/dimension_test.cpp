// Dimensions: measuring each kind, labels, extras, layout geometry and the
// list operations of a dimension set.
#include <gtest/gtest.h>

#include <cmath>

#include "core/document/dimension_ops.h"
#include "core/foundation/units.h"

namespace zelkor {
namespace {

// Each component gets its own absolute tolerance of 1e-5, and a mismatch doesn't end the calling
// test. A NaN component fails, since it is near nothing.
void expect_vec_near(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(DimensionSet, AddStoresLengthAndOverrideOnlyWhenDifferent) {
    DimensionSet set;
    // The returned pointer is read only before the next add to the set.
    const Dimension* d = set.add({0, 0, 0}, {3, 4, 0}, "");
    EXPECT_EQ(d->value, 5.0f);
    EXPECT_EQ(d->kind, kDimAligned);
    EXPECT_EQ(d->anchor_a.kind, kAnchorFree);
    EXPECT_EQ(d->anchor_b.point, (Vec3{3, 4, 0}));
    // A text equal to the automatic label for the measured length is stored as empty, so only a
    // real override such as "five" is kept.
    EXPECT_EQ(set.add({0, 0, 0}, {3, 4, 0}, "5.000 m")->text, "");
    EXPECT_EQ(set.add({0, 0, 0}, {3, 4, 0}, "five")->text, "five");
    EXPECT_TRUE(is_auto_length_text("2.500 m", 2.5f));
    // The match is on the exact text with three decimals: "2.5 m" names the same length but still
    // counts as an override.
    EXPECT_FALSE(is_auto_length_text("2.5 m", 2.5f));
}

TEST(DimensionSet, InsertClampsAndEraseIgnoresBadIndex) {
    DimensionSet set;
    set.add({0, 0, 0}, {1, 0, 0}, "");
    set.add({0, 0, 0}, {2, 0, 0}, "");
    Dimension extra;
    extra.text = "x";
    // Index 100 is clamped to the size, 2, so the entry is appended at index 2.
    set.insert(100, extra);
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[2].text, "x");
    set.insert(0, extra);
    EXPECT_EQ(set[0].text, "x");
    // With four entries, 4 is one past the last valid index, so nothing is removed. The later
    // erase(0) takes out the front "x" and brings the length 1 entry back to the front.
    set.erase(4);
    EXPECT_EQ(set.size(), 4u);
    set.erase(0);
    EXPECT_EQ(set[0].value, 1.0f);
}

TEST(Dimension, MeasureByKind) {
    struct Case {
        std::uint8_t kind;
        Vec3 a, b, direction, centre;
        float expected;
    };
    // Along (3, 4, 0), direction x measures 3, a zero direction falls back to the full length 5,
    // and the perpendicular z measures 0. An angle with one end on the centre has no arm there and
    // gives 0. A radius ignores b, and the unknown kind 9 measures the plain distance.
    const Case cases[] = {
        {kDimAlong, {0, 0, 0}, {3, 4, 0}, {1, 0, 0}, {}, 3.0f},
        {kDimAlong, {0, 0, 0}, {3, 4, 0}, {0, 0, 0}, {}, 5.0f},
        {kDimAlong, {0, 0, 0}, {3, 4, 0}, {0, 0, 1}, {}, 0.0f},
        {kDimAngle, {1, 0, 0}, {0, 2, 0}, {}, {0, 0, 0}, 90.0f},
        {kDimAngle, {0, 0, 0}, {0, 2, 0}, {}, {0, 0, 0}, 0.0f},
        {kDimRadius, {0, 2, 0}, {9, 9, 9}, {}, {0, 0, 0}, 2.0f},
        {kDimDiameter, {0, 0, 0}, {1.2f, 0, 0}, {}, {}, 1.2f},
        {9, {0, 0, 0}, {0, 0, 2}, {}, {}, 2.0f},
    };
    for (const auto& c : cases) {
        Dimension d;
        d.kind = c.kind;
        d.a = c.a;
        d.b = c.b;
        d.direction = c.direction;
        d.centre = c.centre;
        // The cast prints the kind as a number; a std::uint8_t would be streamed as a character.
        EXPECT_NEAR(d.measure(), c.expected, 1e-4f) << int(c.kind);
        // remeasure must store the same number it returns. EXPECT_EQ takes d.value by reference,
        // so the comparison sees the updated field.
        EXPECT_EQ(d.remeasure(), d.value);
    }
}

TEST(Dimension, LabelsAndExtras) {
    Dimension d;
    d.kind = kDimDiameter;
    d.value = 1.2f;
    EXPECT_EQ(d.auto_label(), "D 1.200 m");
    d.kind = kDimRadius;
    EXPECT_EQ(d.auto_label(), "R 1.200 m");
    d.kind = kDimAngle;
    // Angles are rounded to one decimal, so 45.04 reads 45.0, while lengths keep three.
    d.value = 45.04f;
    EXPECT_EQ(d.auto_label(), "45.0 deg");
    d.kind = kDimAligned;
    d.value = 2.5f;
    EXPECT_EQ(d.auto_label(), "2.500 m");
    EXPECT_FALSE(d.has_extras());
    Dimension nan_offset;
    // NaN is unequal to every number, so a NaN offset must count as an extra and not pass for the
    // default.
    nan_offset.offset = std::nanf("");
    EXPECT_TRUE(nan_offset.has_extras());
    Dimension anchored;
    anchored.anchor_b.kind = kAnchorVertex;
    EXPECT_TRUE(anchored.has_extras());
    Dimension sided;
    sided.side = {0, 1, 0};
    EXPECT_TRUE(sided.has_extras());
}

TEST(Dimension, DisplayTextByKindAndOverride) {
    Dimension d;
    d.kind = kDimDiameter;
    d.value = 1.2f;
    // The display prefix is a two-byte UTF-8 character, where auto_label writes a plain "D".
    EXPECT_EQ(d.display_text(kUnitMetres), "\xC3\x98 " + format_length_approx(1.2f, kUnitMetres));
    d.kind = kDimRadius;
    EXPECT_EQ(d.display_text(kUnitMillimetres),
              "R " + format_length_approx(1.2f, kUnitMillimetres));
    d.kind = kDimAngle;
    d.value = 30.0f;
    EXPECT_EQ(d.display_text(kUnitMetres), format_degrees(30.0));
    d.kind = kDimAlong;
    d.value = 2.0f;
    EXPECT_EQ(d.display_text(kUnitFeet), format_length_approx(2.0f, kUnitFeet));
    // An override replaces the whole text, so neither kind nor unit matters any more.
    d.text = "custom";
    EXPECT_EQ(d.display_text(kUnitFeet), "custom");
}

TEST(DimensionLayout, AngleArcAndInvalid) {
    Dimension d;
    d.kind = kDimAngle;
    d.a = {1, 0, 0};
    d.b = {0, 2, 0};
    const DimensionLayout l = d.layout({0, 0, -1});
    ASSERT_TRUE(l.valid);
    // Both ends of the arc lie at the same radius, 1.5, although the arms are 1 and 2 long.
    expect_vec_near(l.line_start, {1.5f, 0, 0});
    expect_vec_near(l.line_end, {0, 1.5f, 0});
    EXPECT_TRUE(l.show_extensions);
    EXPECT_NEAR(l.value, 90.0f, 1e-4f);
    const auto arc = angular_arc_points(l, d.centre, 32);
    // 32 segments need 33 points because both ends are included; zero segments give no points at
    // all.
    ASSERT_EQ(arc.size(), 33u);
    expect_vec_near(arc.front(), l.line_start);
    expect_vec_near(arc.back(), l.line_end);
    EXPECT_TRUE(angular_arc_points(l, d.centre, 0).empty());
    // Moving a onto the centre leaves that arm without a direction, so there is no angle to lay
    // out.
    d.a = d.centre;
    EXPECT_FALSE(d.layout({0, 0, -1}).valid);
    EXPECT_TRUE(angular_arc_points(DimensionLayout{}, {}, 8).empty());
}

TEST(DimensionLayout, OppositeArmsUsePerpendicularBisector) {
    Dimension d;
    d.kind = kDimAngle;
    d.a = {1, 0, 0};
    d.b = {-1, 0, 0};
    const DimensionLayout l = d.layout({0, 0, -1});
    ASSERT_TRUE(l.valid);
    // The unit arms (1, 0, 0) and (-1, 0, 0) sum to zero and give no bisector. The perpendicular
    // of the first arm stands in: (1, 0, 0) x (0, 0, -1) = (0, 1, 0).
    expect_vec_near(l.dir, perpendicular_direction({1, 0, 0}, {0, 0, -1}));
    expect_vec_near(l.dir, {0, 1, 0});
}

TEST(DimensionLayout, AlignedOffsetAndSide) {
    Dimension d;
    d.a = {0, 0, 0};
    d.b = {2, 0, 0};
    d.offset = 0.5f;
    DimensionLayout l = d.layout({0, 0, -1});
    ASSERT_TRUE(l.valid);
    // With no side given, the offset direction is the line direction crossed with the view
    // direction, here +y. A side of -y flips the line to the other side.
    expect_vec_near(l.offset_dir, {0, 1, 0});
    expect_vec_near(l.line_start, {0, 0.5f, 0});
    expect_vec_near(l.line_end, {2, 0.5f, 0});
    expect_vec_near(l.text_pos, {1, 0.5f, 0});
    EXPECT_TRUE(l.show_extensions);
    d.side = {0, -1, 0};
    l = d.layout({0, 0, -1});
    expect_vec_near(l.line_start, {0, -0.5f, 0});
    Dimension point;
    EXPECT_FALSE(point.layout({0, 0, -1}).valid);
}

TEST(DimensionLayout, RadiusAndDiameterText) {
    Dimension r;
    r.kind = kDimRadius;
    r.a = {2, 0, 0};
    r.offset = 0.5f;
    DimensionLayout l = r.layout({0, 0, -1});
    ASSERT_TRUE(l.valid);
    // The text continues along the radius: 2 from the centre to a, plus the offset 0.5.
    expect_vec_near(l.text_pos, {2.5f, 0, 0});
    EXPECT_EQ(l.value, 2.0f);
    EXPECT_FALSE(l.show_extensions);
    Dimension dia;
    dia.kind = kDimDiameter;
    dia.a = {0, 0, 0};
    dia.b = {2, 0, 0};
    dia.offset = 0.25f;
    dia.side = {-1, 0, 0};  // parallel to the line: the text moves out past a
    l = dia.layout({0, 0, -1});
    expect_vec_near(l.offset_dir, {-1, 0, 0});
    expect_vec_near(l.text_pos, {-0.25f, 0, 0});
    // Without a side the text leaves the midpoint (1, 0, 0) at right angles to the line, by the
    // offset 0.25.
    dia.side = {0, 0, 0};
    l = dia.layout({0, 0, -1});
    expect_vec_near(l.text_pos, {1, 0.25f, 0});
}

TEST(ExtensionLine, GapNeverSwallowsTheLine) {
    Vec3 start, end;
    // A gap of 5 on a line of length 1 is cut to just under that length, so the start stays 1e-6
    // short of the target. The tighter 1e-7 tolerance is needed to tell this from 1. The overshoot
    // 0.2 still carries the end to 1.2.
    extension_line({0, 0, 0}, {0, 1, 0}, 5.0f, 0.2f, start, end);
    EXPECT_NEAR(start.y, 1.0f - 1e-6f, 1e-7f);
    expect_vec_near(end, {0, 1.2f, 0});
    // A negative gap or overshoot counts as zero, which leaves the bare line.
    extension_line({0, 0, 0}, {0, 1, 0}, -1.0f, -1.0f, start, end);
    expect_vec_near(start, {0, 0, 0});
    expect_vec_near(end, {0, 1, 0});
    // Coinciding points give no direction to extend along, so both come back exactly as given.
    extension_line({1, 1, 1}, {1, 1, 1}, 0.1f, 0.1f, start, end);
    EXPECT_EQ(start, (Vec3{1, 1, 1}));
    EXPECT_EQ(end, (Vec3{1, 1, 1}));
}

TEST(PerpendicularDirection, Fallbacks) {
    // A zero direction has no perpendicular, so the result is +z whatever the hint.
    expect_vec_near(perpendicular_direction({0, 0, 0}, {1, 0, 0}), {0, 0, 1});
    // Hint parallel to the direction: crossed with +z instead.
    expect_vec_near(perpendicular_direction({1, 0, 0}, {1, 0, 0}), {0, -1, 0});
    // Direction along z with a zero hint: both first tries fail, x is used.
    expect_vec_near(perpendicular_direction({0, 0, 1}, {0, 0, 0}), {0, 1, 0});
}

}  // namespace
}  // namespace zelkor
