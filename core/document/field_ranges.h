// The numbers a model holds, field by field, each with the range it is kept in: one table that
// the save's check, the load and the commands that set a value all read, so that what one of
// them takes the others take back.
//
// Fields of two kinds. Those that place geometry (every point: vertices, curve and guide points,
// notes, dimensions, section planes, cameras, lights, labels; the entries of a node's placement;
// texture coordinates) keep the model's bound, within kMaxModelCoordinate (1e12) of 0: a save
// refuses to write one past it, a load refuses a file holding one, and an edit that puts one
// there is refused or taken back. Every other field has a range of its own (a colour between 0
// and 1, a cone angle between 0 and 90 degrees): a load reads a finite value past it as the
// nearest value of the range and says so in a note, and the checks refuse an edit past it.
// Cost: a table look-up; the sentences are built only for a value out of range.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/math/finite.h"
#include "core/math/vec.h"

namespace zelkor {

enum class ModelField : std::uint8_t {
    // Fields that place geometry.
    position,            // a coordinate of any point, metres
    placement,           // an entry of a node's transform
    texture_coordinate,  // u or v of a face corner
    // Fields with ranges of their own.
    direction,  // a component of a direction or up vector (cameras, sections, lights, dimensions)
    length_snap,
    angle_snap,
    field_of_view,
    ortho_height,
    fog,
    photo_match_value,
    material_colour,  // each of red, green and blue
    material_opacity,
    material_roughness,
    material_metalness,
    tile_size,  // a texture tile's width or height
    texture_offset,
    texture_rotation,
    light_size,  // a panel light's width or height
    light_colour,
    light_intensity,
    light_cone_angle,  // the inner or the outer cone angle of a spot light
    label_height,
    note_screen_position,  // a screen note's place, as a fraction of the view's width or height
    dimension_value,
    dimension_length,     // a dimension's offset, extension gap or overshoot
    dimension_parameter,  // where along its edge a dimension's end sits
};

struct FieldRange {
    std::string_view name;  // "roughness", "texture coordinate"
    float lo;
    float hi;
    std::string_view unit;    // "m", "degrees", or empty
    bool lo_open = false;     // the value must lie above lo (a tile's width)
    bool hi_open = false;     // the value must lie below hi (a field of view)
    bool places_geometry = false;
    bool periodic = false;  // an angle whose turn is hi: a value past it is the same angle within
};

const FieldRange& field_range(ModelField field);

// True when V is finite and lies in the field's range. A field that places geometry also takes
// a value past the bound by no more than a float's rounding of a move (model_bound_with_rounding).
bool in_field_range(ModelField field, double v);

// The largest magnitude a field that places geometry is kept with: the bound and a few float
// steps past it, which the rounding of a move or a placement near the bound can leave.
inline constexpr float kModelBoundWithRounding = kMaxModelCoordinate * (1.0f + 1.0f / 1048576.0f);
inline bool within_model_bound_rounding(float v) {
    return std::fabs(v) <= kModelBoundWithRounding;  // false for NaN and the infinities
}
inline bool is_kept_point(Vec3 p) {
    return within_model_bound_rounding(p.x) && within_model_bound_rounding(p.y) &&
           within_model_bound_rounding(p.z);
}

// "WHAT = 5 lies outside its range of 0 to 1" (with the unit where the field has one: "of 0 to
// 90 degrees"; "above 0 m" and "below 180 degrees" for an open end; "lies past the model's bound
// of 1e12 m" for a field that places geometry), "WHAT = nan is not a finite number"; empty when
// V lies in range. WHAT names the value: a flag ("--roughness") or a record's field ("the
// material \"Brick\"'s roughness").
std::string field_range_fault(ModelField field, double v, std::string_view what);

// The text of the field's range as the sentences write it: "0 to 1", "above 0 to 1e12 m".
std::string field_range_text(ModelField field);

// A finite V of a field with a range of its own, brought into it: the same turn within the
// range for a periodic field, FALLBACK for a value at or past an open end, else the nearest end.
// V itself when it lies in range.
float into_field_range(ModelField field, float v, float fallback);

// The shortest text that reads back to V's bits, laid out like "%g" ("2e+12", "0.3", "nan").
std::string field_number_text(double v);

}  // namespace zelkor
