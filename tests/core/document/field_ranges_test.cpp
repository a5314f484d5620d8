// The table of a model's fields and their ranges: the ends of each range, the sentences that
// name a value past one, and how a value past it is brought back in.
#include "core/document/field_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zelkor {
namespace {

// Checks the field table through the functions that read it: in_field_range() decides whether a
// value is taken, field_range_fault() words a refusal and returns an empty string for a value in
// range, field_range_text() words the range alone, and into_field_range() turns a value into one
// the field takes. These must agree with each other, so the tests compare the check with the
// sentence and put replaced values back through the check. The cases stand in tables, apart from
// one loop that walks the fields by number.
struct RangeCase {
    ModelField field;
    double inside_lo;   // the lowest value taken
    double inside_hi;   // the highest value taken
    double outside_lo;  // a value just below the range
    double outside_hi;  // a value just above it
};

// Where an end belongs to the range, the case uses the end itself. Where it does not, it uses a
// value just inside: the field of view takes 0.5 and 179.5 but refuses 0 and 180.
TEST(FieldRanges, EachFieldTakesItsEndsAndRefusesPastThem) {
    const double bound = kMaxModelCoordinate;
    // A little wider than the plain bound, to allow for rounding. Only position, placement and
    // texture coordinates use it; the other fields with a large limit stop at the bound exactly.
    const double rounded = kModelBoundWithRounding;
    const RangeCase cases[] = {
        {ModelField::position, -rounded, rounded, -2e12, 2e12},
        {ModelField::placement, -rounded, rounded, -2e12, 2e12},
        {ModelField::texture_coordinate, -rounded, rounded, -8e12, 8e12},
        {ModelField::direction, -bound, bound, -2e12, 2e12},
        {ModelField::length_snap, 1e-9, bound, 0.0, 2e12},
        {ModelField::angle_snap, 1e-6, 360.0, 0.0, 361.0},
        {ModelField::field_of_view, 0.5, 179.5, 0.0, 180.0},
        {ModelField::ortho_height, 1e-6, bound, 0.0, 2e12},
        {ModelField::fog, 0.0, bound, -0.5, 2e12},
        {ModelField::photo_match_value, -bound, bound, -2e12, 2e12},
        {ModelField::material_colour, 0.0, 1.0, -0.25, 1.5},
        {ModelField::material_opacity, 0.0, 1.0, -0.25, 1.5},
        {ModelField::material_roughness, 0.0, 1.0, -0.25, 1e13},
        {ModelField::material_metalness, 0.0, 1.0, -0.25, 1.5},
        {ModelField::tile_size, 1e-12, bound, 0.0, 1e13},
        {ModelField::texture_offset, -bound, bound, -2e12, 2e12},
        {ModelField::texture_rotation, -360.0, 360.0, -400.0, 1e13},
        {ModelField::light_size, 0.0, bound, -1.0, 1e13},
        {ModelField::light_colour, 0.0, 1.0, -1.0, 1e13},
        {ModelField::light_intensity, 0.0, 1e6, -1.0, 1e13},
        {ModelField::light_cone_angle, 0.0, 90.0, -1.0, 1e13},
        {ModelField::label_height, 1e-6, bound, 0.0, 1e13},
        {ModelField::note_screen_position, 0.0, 1.0, -0.5, 1.5},
        {ModelField::dimension_value, -bound, bound, -2e12, 2e12},
        {ModelField::dimension_length, -bound, bound, -2e12, 1e13},
        {ModelField::dimension_parameter, 0.0, 1.0, -0.5, 1.5},
    };
    for (const RangeCase& c : cases) {
        const std::string name(field_range(c.field).name);
        EXPECT_TRUE(in_field_range(c.field, c.inside_lo)) << name;
        EXPECT_TRUE(in_field_range(c.field, c.inside_hi)) << name;
        EXPECT_FALSE(in_field_range(c.field, c.outside_lo)) << name;
        EXPECT_FALSE(in_field_range(c.field, c.outside_hi)) << name;
        // Comparisons with NaN are false, so a check that only asked whether a value is below the
        // low end or above the high end would let it through.
        EXPECT_FALSE(in_field_range(c.field, std::nan(""))) << name;
        EXPECT_FALSE(in_field_range(c.field, std::numeric_limits<double>::infinity())) << name;
        // An empty sentence means that there is no fault, so it has to agree with in_field_range()
        // on both sides of the limit.
        EXPECT_TRUE(field_range_fault(c.field, c.inside_hi, "x").empty()) << name;
        EXPECT_FALSE(field_range_fault(c.field, c.outside_hi, "x").empty()) << name;
    }
}

TEST(FieldRanges, OnlyTheFieldsThatPlaceGeometryKeepTheModelsBound) {
    // Relies on dimension_parameter being the last field and on the numbers running from 0 without
    // gaps. A field added after it is not visited until this limit is moved.
    for (int i = 0; i <= static_cast<int>(ModelField::dimension_parameter); ++i) {
        const auto field = static_cast<ModelField>(i);
        const bool places = field == ModelField::position || field == ModelField::placement ||
                            field == ModelField::texture_coordinate;
        EXPECT_EQ(field_range(field).places_geometry, places) << field_range(field).name;
    }
    // The float one step past 1e12, which a move that rounds can leave, is kept; the bound
    // takes nothing further.
    const float next = std::nextafter(kMaxModelCoordinate, 2e12f);
    EXPECT_TRUE(in_field_range(ModelField::position, next));
    EXPECT_TRUE(within_model_bound_rounding(-next));
    EXPECT_FALSE(in_field_range(ModelField::position, 1.001e12));
}

// The wording follows the kind of range: "range of 0 to 1" when both ends are taken, "above 0 and
// up to" or "above 0 and below" when an end is open, "past the model's bound" for fields that
// place geometry, and a sentence of its own for a value that is not finite.
TEST(FieldRanges, SentencesNameTheValueAndTheRange) {
    struct SentenceCase {
        ModelField field;
        double v;
        const char* what;
        const char* sentence;
    };
    const SentenceCase cases[] = {
        {ModelField::material_roughness, 5, "--roughness",
         "--roughness = 5 lies outside its range of 0 to 1"},
        {ModelField::material_roughness, 1e13, "the material \"Brick\"'s roughness",
         "the material \"Brick\"'s roughness = 1e+13 lies outside its range of 0 to 1"},
        {ModelField::light_cone_angle, 120, "the light's outer cone angle",
         "the light's outer cone angle = 120 degrees lies outside its range of 0 to 90 degrees"},
        {ModelField::light_intensity, -1, "--light-intensity",
         "--light-intensity = -1 lies outside its range of 0 to 1e+06"},
        {ModelField::label_height, 0, "--label-height",
         "--label-height = 0 m lies outside its range, above 0 and up to 1e12 m"},
        {ModelField::field_of_view, 180, "the scene's field of view",
         "the scene's field of view = 180 degrees lies outside its range, above 0 and below "
         "180 degrees"},
        {ModelField::texture_coordinate, 8e12, "u", "u = 8e+12 lies past the model's bound of 1e12"},
        {ModelField::position, -3e12, "the guide's start x",
         "the guide's start x = -3e+12 m lies past the model's bound of 1e12 m"},
        {ModelField::material_opacity, std::nan(""), "--opacity", "--opacity = nan is not a finite number"},
        // A value no float holds is named as given.
        {ModelField::material_opacity, 1.1, "--opacity",
         "--opacity = 1.1 lies outside its range of 0 to 1"},
    };
    for (const SentenceCase& c : cases) {
        // The subject of the sentence comes from the caller, so one field can be named as a
        // command line option or as part of a record.
        EXPECT_EQ(field_range_fault(c.field, c.v, c.what), c.sentence);
    }
    // The range alone, without a value or subject, in the same words as the full sentence uses.
    EXPECT_EQ(field_range_text(ModelField::material_colour), "0 to 1");
    EXPECT_EQ(field_range_text(ModelField::tile_size), "above 0 and up to 1e12 m");
}

// A closed end pulls the value to that end and ignores the fallback: roughness 1e13 becomes 1, not
// 0.6. An open end has no last value to stop at, so the fallback is used. The tile size shows
// both: 0 becomes the fallback 1, while 1e13 becomes 1e12. A rotation is reduced by whole turns
// instead and keeps its sign, so 450 becomes 90 and -370 becomes -10.
TEST(FieldRanges, ValuesPastARangeAreBroughtIn) {
    struct IntoCase {
        ModelField field;
        float v;
        float fallback;
        float into;
    };
    const IntoCase cases[] = {
        {ModelField::material_roughness, 1e13f, 0.6f, 1.0f},
        {ModelField::material_colour, -2.0f, 0.8f, 0.0f},
        {ModelField::light_cone_angle, 120.0f, 35.0f, 90.0f},
        {ModelField::light_intensity, 1e13f, 1.0f, 1e6f},
        {ModelField::dimension_length, -1e13f, 0.0f, -1e12f},
        // An open end gives the record's default.
        {ModelField::label_height, -1.0f, 0.3f, 0.3f},
        {ModelField::tile_size, 0.0f, 1.0f, 1.0f},
        {ModelField::tile_size, 1e13f, 1.0f, 1e12f},
        {ModelField::field_of_view, 200.0f, 45.0f, 45.0f},
        // An angle past its turn is the same angle within it.
        {ModelField::texture_rotation, 450.0f, 0.0f, 90.0f},
        {ModelField::texture_rotation, -370.0f, 0.0f, -10.0f},
        {ModelField::texture_rotation, 1e13f, 0.0f, std::fmod(1e13f, 360.0f)},
        // A value in range stays as it is.
        {ModelField::material_roughness, 0.25f, 0.6f, 0.25f},
    };
    for (const IntoCase& c : cases) {
        // Compared exactly, since a replaced value is an end, the fallback or an exact remainder.
        EXPECT_EQ(into_field_range(c.field, c.v, c.fallback), c.into) << field_range(c.field).name;
        // Whatever comes back must pass the check. Where the fallback is used, this holds only if
        // the fallback itself lies in range.
        EXPECT_TRUE(in_field_range(c.field, into_field_range(c.field, c.v, c.fallback)));
    }
}

}  // namespace
}  // namespace zelkor
