// The value parsers of the console front end: number items, points, pairs, id
// lists, point paths, image sizes, board words and cut lists. Every reader is a
// pure function of its text (locale-independent, "." is the decimal point) and
// writes its outputs only as documented; cost is linear in the text length.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vec.h"
#include "generators/nesting.h"

namespace zelkor {

// ---- Number items ---------------------------------------------------------
// One strict reading for every number a user types: the whole item is a plain
// decimal number (an optional sign, digits, for a real an optional fraction and
// exponent) with no white space, no hexadecimal form and no infinity or
// not-a-number word, and it fits its type (a float item must be finite; an
// overflow or underflow refuses it). A value that would otherwise travel into a
// saved model as NaN or as a silent default is refused here.
bool read_float_item(std::string_view text, float& out);
bool read_int64_item(std::string_view text, std::int64_t& out);
bool read_int32_item(std::string_view text, std::int32_t& out);
// Unsigned decimal reading with an optional sign; a minus is accepted only for
// zero. True when the whole text was read and the value is at most 4294967295.
bool read_uint32_item(std::string_view text, std::uint32_t& out);

// ---- Core readers ---------------------------------------------------------
bool parse_vec3(std::string_view text, float& x, float& y, float& z);
bool parse_float_pair(std::string_view text, char separator, float& first, float& second);
bool parse_xy(std::string_view text, float out[2]);
bool parse_int4(std::string_view text, std::int32_t& a, std::int32_t& b, std::int32_t& c,
                std::int32_t& d);
bool parse_image_size(std::string_view text, std::int32_t& width, std::int32_t& height);
// The front end's id lists (--faces, --verts and the like): comma-separated uint32 items,
// appended to IDS; an empty text or an empty item refuses.
bool parse_uint32_list(std::string_view text, std::vector<std::uint32_t>& ids);
bool parse_point_path(std::string_view text, std::vector<Vec3>& points);
bool parse_point_list(std::string_view text, std::vector<Vec3>& points);
bool parse_xy_list(std::string_view text, std::vector<Vec3>& points, std::string& bad_token);
bool parse_deform_kind(std::string_view text, std::int32_t& kind);

// ---- Named readers that print their own refusal ---------------------------
bool parse_float_arg(std::string_view text, float& value, std::string_view flag,
                     std::string_view hint, std::ostream& err);
bool parse_int_arg(std::string_view text, std::int64_t& value, std::string_view flag,
                   std::string_view hint, std::int64_t min, std::int64_t max, std::ostream& err);
bool parse_vec3_arg(std::string_view text, Vec3& point, std::string_view flag, std::ostream& err);

// ---- Board joint words ------------------------------------------------------
// Each folds ASCII letters to lower case and "_" to "-" before comparing.
bool parse_panel_hardware_kind(std::string_view text, std::uint8_t& out);
bool parse_panel_axis(std::string_view text, std::uint8_t& out);
bool parse_board_side(std::string_view text, std::uint8_t& out);
// The refusal texts of the two board words (after the flag word), without "\n";
// literals, so flag tables can join them to their flag words.
#define ZELKOR_PANEL_AXIS_REFUSAL                                                          \
    " must be length, width or thickness -- the panel's OWN axes, which is what lets one " \
    "spec cut the same joint into a board lying flat and into the same board stood on edge"
#define ZELKOR_BOARD_SIDE_REFUSAL                                                            \
    " must be length-min, length-max, width-min, width-max, thickness-min or thickness-max " \
    "(underscores accepted for the hyphens). The THIN sides are sides too, which is why a "  \
    "confirmat in a shelf END and a dowel in a gable FACE are one operation and not two"
// Write the flag, the refusal text and "\n"; return 1.
int refuse_panel_axis(std::string_view flag, std::ostream& err);
int refuse_board_side(std::string_view flag, std::ostream& err);

// ---- Cut lists --------------------------------------------------------------
// Rows split on ';' (empty rows skipped), fields on ','. A row is refused only for what its
// fields cannot hold: 4 to 8 fields, W, H and THICKNESS finite numbers, QTY a whole number
// within 32 bits, GRAIN a grain word, FACES 0..255. False at the first refused row (its text
// in BAD_ROW) or when no row was read (BAD_ROW empty).
bool parse_cut_list(std::string_view text, float default_thickness,
                    std::string_view default_material, std::vector<CutListPart>& parts,
                    std::string& bad_row);
// The caller's refusal for a failed cut list (without the final "\n").
std::string cut_list_refusal(const std::string& bad_row);

// ---- Small helpers ----------------------------------------------------------
// The lighting mood named by TEXT (a null text allowed), or 0 (exterior_sun)
// when TEXT is not a mood word.
std::int32_t preset_lighting_mood(const char* text);
bool is_finite(float value);
float abs_float(float value);

}  // namespace zelkor
