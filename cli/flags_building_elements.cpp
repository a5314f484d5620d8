// Flag words of the building elements and their presentation: facade screens
// and window joinery, tiles, roofs and railings, lights and the element index,
// transforms and texture mapping, materials and rendering, buildings, profiles,
// lofts, walls and stairs. Table order is scan order.
#include <cmath>

#include "cli/commands/option_words.h"
#include "cli/flag_kinds.h"

namespace zelkor {
namespace {

using namespace flag_kinds;
using enum ValueUse;
using enum FlagWhen;
// Rows in one of these groups do not end the scan when their value is refused. scan_flags stores
// the text with options.deferred_error(group) and goes on to the next argument, so a second bad
// value of the same group replaces the first text. Rows in kNoGroup end the scan at the first
// refusal.
constexpr DeferredGroup kScreen = DeferredGroup::kScreenJoinery;
constexpr DeferredGroup kTile = DeferredGroup::kTile;
constexpr DeferredGroup kRoof = DeferredGroup::kRoofRailing;
constexpr DeferredGroup kProfile = DeferredGroup::kProfile;
constexpr DeferredGroup kWall = DeferredGroup::kWall;
constexpr DeferredGroup kStair = DeferredGroup::kStair;

// The refusal texts and flag names below are named arrays because they are passed as const char*
// template arguments, and a string literal is not allowed there. The macro joins its text to the
// flag by literal concatenation, so its argument must itself be a literal.
constexpr char kAxisNotDirection[] = ZELKOR_NOT_DIRECTION("--axis");
constexpr char kLightDirNotDirection[] = ZELKOR_NOT_DIRECTION("--light-dir");
constexpr char kLightUpNotDirection[] = ZELKOR_NOT_DIRECTION("--light-up");
// The flags whose values the table of the model's field ranges bounds, for their refusals.
constexpr char kAlbedoFlag[] = "--albedo";
// The spelling here is separate from the word in the table row. Both must be changed together, or
// the range refusal would name a flag other than the one the scan matched.
constexpr char kRoughnessFlag[] = "--roughness";
constexpr char kMetallicFlag[] = "--metallic";
constexpr char kOpacityFlag[] = "--opacity";
constexpr char kLightIntensityFlag[] = "--light-intensity";
constexpr char kLightPosFlag[] = "--light-pos";
// The numbers in this text and the next are written by hand, while the tests use kMaxSsaa (8) and
// kMaxStoreys (200). Raising a cap means editing its text as well.
constexpr char kSsaaCap[] = "--ssaa must be at most 8";
constexpr char kStoreysCap[] = "--storeys must be at most 200";

// clang-format off
constexpr WordValue kScreenDirWords[] = {{"horizontal", 0}, {"h", 0}, {"vertical", 1}, {"v", 1}};
// Words are compared exactly, so each accepted case needs its own entry: "l" and "L" both give 1,
// while "Straight" is refused. --shape and --rail-stair-shape share this table, which keeps the
// numbers in stair.shape and rail_stair_shape in agreement.
constexpr WordValue kStairShapeWords[] = {{"straight", 0}, {"l", 1}, {"L", 1}, {"u", 2}, {"U", 2}};
// Several words may share one number: "bars" and "vertical-bars" both store 1 in railing.infill.
// The row's refusal lists just the short forms.
constexpr WordValue kInfillWords[] = {{"none", 0}, {"bars", 1}, {"vertical-bars", 1},
                                      {"rails", 2}, {"horizontal-rails", 2}, {"glass", 3},
                                      {"glass-panel", 3}};
// The entries need not stand in numeric order, since the word itself selects the number. Both
// spellings of the middle position give 1, between left (0) and right (2).
constexpr WordValue kJustifyWords[] = {{"left", 0}, {"right", 2}, {"center", 1}, {"centre", 1}};
// clang-format on

bool read_blade_count(CliOptions& o, const ScanContext& c, const std::string& v, std::string& m) {
    // The count is stored before the mode is switched, and a refused value returns here, so a bad
    // --blade-count leaves both the old count and the old mode in place.
    if (!integer<ZF(screen.count), 1, kI32Max>(o, c, v, m)) return false;
    // by_count tells which of the two blade flags was accepted last. After "--blade-count 12
    // --blade-pitch 0.1" it is 0, although screen.count still holds 12; in the opposite order it
    // is 1 and the pitch stays stored.
    o.screen.by_count = 1;
    return true;
}

// Counterpart of read_blade_count: it stores a spacing and turns by_count off, so the later of the
// two flags decides. Neither reader clears the number the other one stored.
bool read_blade_pitch(CliOptions& o, const ScanContext& c, const std::string& v, std::string& m) {
    if (!number<ZF(screen.pitch)>(o, c, v, m)) return false;
    o.screen.by_count = 0;
    return true;
}

// Truncated toward zero; a value whose whole part does not fit the count is
// refused rather than converted out of range.
bool read_tile_slats(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // The text is read as a float although the member is an integer, so "4.0" and "4.7" are both
    // accepted and both give 4.
    float f = 0.0f;
    if (!read_float_item(v, f)) return false;
    // The fraction is dropped before the range test, so the test sees exactly the number that will
    // be converted: 3.9 becomes 3 and -2.7 becomes -2.
    const float whole = std::trunc(f);
    // Both bounds are powers of two that a float holds exactly. The upper one is exclusive because
    // 2147483647 has no float of its own and would round up to 2147483648; the largest float that
    // passes is 2147483520. The lower bound is the smallest 32-bit integer and is allowed.
    if (!(whole >= -2147483648.0f && whole < 2147483648.0f)) return false;
    // The conversion is defined here because the line above limited the range; a float outside the
    // integer's range would make this cast undefined behaviour.
    o.tile.slats = static_cast<std::int32_t>(whole);
    return true;
}

// Hands both halves of U,V to the pair parser and returns its verdict. The message stays empty on
// failure, so scan_flags takes the row's own text and stores it for the tile group.
bool read_tile_origin(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    return parse_float_pair(v, ',', o.tile.origin.x, o.tile.origin.y);
}

// The whole value is read as one list of material ids (whole decimal numbers from 0, no
// empty item), which replaces the list; whether the model has them is the command's test.
bool read_tile_materials(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // Parsing goes into a local list so that a refusal leaves the list of an earlier
    // --tile-materials whole. Since refusals of the tile group are deferred, the scan continues
    // with that older list in the record.
    std::vector<std::uint32_t> ids;
    if (!parse_uint32_list(v, ids)) return false;
    // The list is moved in as a replacement, not appended: "--tile-materials 1,2 --tile-materials
    // 3" ends with the single id 3.
    o.tile.materials = std::move(ids);
    return true;
}

// No message is set here, so an unknown word is reported with the row's list of kinds. The row has
// no deferred group, so that refusal ends the scan.
bool read_light_kind(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    return parse_light_kind(v.c_str(), o.light.kind);
}

// The light's values, each within the range the model keeps it in. FLAG names the spelling
// given (--light-colour or --light-color).
template <const char* Flag>
bool read_light_colour(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    Vec3 c;
    // The order of the two tests picks the refusal. Text that is not three floats fails first and
    // leaves m empty, which gives the row's "must be X,Y,Z"; three readable floats with one out of
    // range make in_field fill m with the flag, the value and the range.
    if (!parse_vec3(v, c.x, c.y, c.z) ||
        !in_field(ModelField::light_colour, {c.x, c.y, c.z}, Flag, m)) {
        return false;
    }
    // Reached when all three components have passed, so a refused colour never leaves the light
    // with a mix of old and new components.
    o.light.colour = {c.x, c.y, c.z};
    return true;
}
// Each spelling has its own table row and its own instance of read_light_colour, and both write
// light.colour. If both are given, the later one wins, and a range refusal names the spelling that
// was typed.
constexpr char kLightColourFlag[] = "--light-colour";
constexpr char kLightColorFlag[] = "--light-color";

// Reads WxH into two locals and tests both against the one range of light_size before either is
// stored.
bool read_light_size(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    float w = 0.0f, h = 0.0f;
    // The separator is the letter x, not a comma: "1.2x0.6" gives w = 1.2 and h = 0.6.
    if (!parse_float_pair(v, 'x', w, h) ||
        !in_field(ModelField::light_size, {w, h}, "--light-size", m)) {
        return false;
    }
    // The first number goes to index 0 and the second to index 1, the same width-then-height order
    // as image_size.
    o.light.size[0] = w;
    o.light.size[1] = h;
    return true;
}

// Takes INNER,OUTER in degrees, in that order. The locals keep the stored cone unchanged when
// either angle is refused.
bool read_light_cone(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    float inner = 0.0f, outer = 0.0f;
    // A missing comma or an unreadable number gives the row's text, while an angle out of range
    // gives the text of in_field. in_field goes through the list in order, so if both angles are
    // out of range the inner one is reported.
    if (!parse_float_pair(v, ',', inner, outer) ||
        !in_field(ModelField::light_cone_angle, {inner, outer}, "--light-cone", m)) {
        return false;
    }
    o.light.cone_inner = inner;
    o.light.cone_outer = outer;
    return true;
}

// A light's direction or up: a direction (not zero) whose components the model keeps.
template <auto Field, const char* Flag, const char* NotDirection>
bool read_light_vector(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    // Differs from the general direction reader in two ways: it also applies the model's range to
    // each component, and it sets no given-marker.
    Vec3 d;
    // The range test comes before the direction test, so a vector with a component past the range
    // is refused with the flag, the value and the range, and the direction text is left for
    // vectors whose components are all within it.
    if (!parse_vec3(v, d.x, d.y, d.z) ||
        !in_field(ModelField::direction, {d.x, d.y, d.z}, Flag, m)) {
        return false;
    }
    // A zero vector such as 0,0,0 passes the component test and is caught here, as is one too
    // short to normalise. Without this test the light would be stored with no usable direction or
    // up.
    if (!is_direction(d)) {
        m = NotDirection;
        return false;
    }
    // The vector is stored as typed; its length is not brought to 1 here.
    Field(o) = d;
    return true;
}
constexpr char kLightDirFlag[] = "--light-dir";
constexpr char kLightUpFlag[] = "--light-up";

// A node's scale factor (groups and instances --scale and --set-scale): a whole, finite float
// above 0, as the node edits take it (a factor of 0 would flatten the node and a negative one
// mirror it, and both edits refuse them), and up to the model's bound of 1e12, past which the
// unit axes of a placement scaled by it, or set to it, leave that bound. Refused naming FLAG,
// the value and the range, as a value outside a field's range is.
template <auto Field, auto Given, const char* Flag>
bool scale_factor(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    // The value is read into a local so that a refused factor changes neither the member nor its
    // given-marker.
    float f = 0.0f;
    if (!read_float_item(v, f)) return false;
    // The accepted range is stated and then negated, so anything that fails either comparison is
    // refused. Zero is excluded and the upper bound itself is allowed.
    if (!(f > 0.0f && f <= kMaxModelCoordinate)) {
        // Filling m replaces the row's "must be a number", which would mislead for a value such as
        // -2 that is a number but lies outside the range.
        m = std::string(Flag) + " = " + field_number_text(f) +
            " lies outside its range, above 0 and up to 1e12";
        return false;
    }
    // The value and its marker are set together as the last step, so a set marker means that a
    // factor which passed the range test is stored.
    Field(o) = f;
    mark<Given>(o);
    return true;
}
// --scale reaches scale_factor through read_scale, which first looks for the per-axis form.
// --set-scale uses it directly from the table and so takes a single factor only.
constexpr char kScaleFlag[] = "--scale";
constexpr char kSetScaleFlag[] = "--set-scale";

// A comma makes it the per-axis form; otherwise one factor.
bool read_scale(CliOptions& o, const ScanContext& c, const std::string& v, std::string& m) {
    // The form is chosen by the comma alone, before any number is read: "2" goes to scale and
    // scale_given, "1,2,1" to scale_xyz and scale_xyz_given. Neither branch clears the other's
    // marker, so giving the flag once in each form leaves both set.
    if (v.find(',') == std::string::npos) {
        return scale_factor<ZF(scale), ZF(scale_given), kScaleFlag>(o, c, v, m);
    }
    // xyz tests just that three floats are there. The "above 0 and up to 1e12" rule of the single
    // factor is not applied to the components in this reader.
    if (xyz<ZF(scale_xyz), ZF(scale_xyz_given)>(o, c, v, m)) return true;
    // xyz leaves m empty, and the row's own text speaks of one number, so the per-axis form
    // supplies its own. "1,2" is therefore answered with a request for X,Y,Z.
    m = "--scale must be X,Y,Z (comma-separated floats)";
    return false;
}

// Reads straight into the member and sets no given-marker, unlike most transform flags; the flag's
// word in options.taken is what records that it was given.
bool read_offset(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    return read_float_item(v, o.offset);
}

// This member is separate from the pitches of --blade-pitch and --roof-pitch, which are stored in
// the screen and roof records.
bool read_pitch(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    return read_float_item(v, o.pitch);
}

bool read_angle(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    float f = 0.0f;
    if (!read_float_item(v, f)) return false;
    // One flag serves three members: the scan does not choose between them by command word but
    // gives each the same number, so 30 sets all three to 30. A new angle that --angle should feed
    // has to join this chain, with the single marker angle_given covering them all.
    o.soften_angle = o.facing_angle = o.turn_angle = f;
    o.angle_given = true;
    return true;
}

// Has two refusals: a value that is not W,H gets the row's text with its example, and a readable
// pair with a size of zero or less gets the text set below.
bool read_uv_scale(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    float w = 0.0f, h = 0.0f;
    if (!parse_float_pair(v, ',', w, h)) return false;
    // Both sizes must be strictly positive, so "0.2,0" is refused although its first half is good.
    // The test runs on the locals, so the previous scale stays whole.
    if (!(w > 0.0f && h > 0.0f)) {
        m = "--uv-scale components must be > 0";
        return false;
    }
    o.uv_scale[0] = w;
    o.uv_scale[1] = h;
    o.uv_scale_given = true;
    return true;
}

// The offset has no range test here, so negative and zero shifts are accepted. The marker is set
// after the parser has succeeded, so it never stands for a refused pair.
bool read_uv_offset(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    if (!parse_float_pair(v, ',', o.uv_offset[0], o.uv_offset[1])) return false;
    o.uv_offset_given = true;
    return true;
}

// Its table row counts for the render family alone; for other command words the scan passes that
// row by and goes on looking further down the table.
bool read_image_size(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    std::int32_t w = 0, h = 0;
    if (!parse_image_size(v, w, h)) return false;
    // Each side is tested on its own: 16384x16384 passes and 16385x10 is refused. The bound keeps
    // the pixel count at or below 268435456, which still fits a signed 32-bit integer. The text
    // below repeats the number by hand and must follow kMaxImageSide.
    if (w > kMaxImageSide || h > kMaxImageSide) {
        m = "--size must be at most 16384x16384";
        return false;
    }
    o.image_size[0] = w;
    o.image_size[1] = h;
    return true;
}

bool read_section_plane(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    // Splits the value at the first semicolon. In "0,6,0;0,-1,0" it is at index 5, so the point is
    // read from "0,6,0" and the normal from "0,-1,0".
    const std::size_t semi = v.find(';');
    // This test must come before the split. With no semicolon, semi + 1 would wrap round to 0, and
    // "0,6,0" alone would be read as both the point and the normal.
    if (semi == std::string::npos) return false;
    Vec3 p, n;
    // A view lets both halves be cut without copying. A semicolon at the very end is still a valid
    // cut, because semi + 1 then equals the length and gives an empty second half.
    const std::string_view text(v);
    if (!parse_vec3(text.substr(0, semi), p.x, p.y, p.z) ||
        !parse_vec3(text.substr(semi + 1), n.x, n.y, n.z)) {
        return false;
    }
    // The normal is tested and the point is not, since any point can lie on a plane but a zero
    // normal defines none. is_direction also refuses lengths too small or too large to normalise.
    if (!is_direction(n)) {
        m = "--section-plane normal must not be zero";
        return false;
    }
    // Point, normal and marker are written together once everything has passed. The normal keeps
    // the length that was typed.
    o.section_point = p;
    o.section_normal = n;
    o.section_plane_given = true;
    return true;
}

// The vignette is switched on before the value is read.
bool read_vignette_strength(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // Giving a strength is enough to get a vignette; --vignette need not be added. The switch also
    // stays on when the value below is refused, but that refusal has no deferred group and so ends
    // the scan.
    o.vignette = true;
    float f = 0.0f;
    // Both ends of the range are allowed. A strength of 0 is accepted and leaves the vignette
    // switched on.
    if (!read_float_item(v, f) || !(f >= 0.0f && f <= 1.0f)) return false;
    o.vignette_strength = f;
    return true;
}

bool read_exposure(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    float f = 0.0f;
    // Both ends are allowed, and they are float literals so that the typed text 0.05 rounds to the
    // same float as the bound. Against the double 0.05 the comparison could come out differently
    // at the edge.
    if (!read_float_item(v, f) || !(f >= 0.05f && f <= 8.0f)) return false;
    o.exposure = f;
    return true;
}

// Separates a count that is no usable number from one that is merely too large, in the way
// capped_integer does for other flags.
bool read_spp(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    std::int32_t n = 0;
    // The reader takes 32-bit integers, so 3000000000 fails here and gets the row's text, while
    // 70000 is read and meets the cap below with its own text.
    if (!read_int32_item(v, n) || n < 1) return false;
    if (n > kMaxSpp) {
        m = "--spp must be at most 65536";
        return false;
    }
    o.spp = n;
    return true;
}

// Reads x,y,w,h in that order into region[0] to region[3]. Whether the rectangle lies inside the
// image is not tested here, since --size may still follow later on the command line.
bool read_region(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    if (!parse_int4(v, o.region[0], o.region[1], o.region[2], o.region[3])) return false;
    o.region_given = true;
    return true;
}

// One word sets both sides of the stair, which is why the plain word reader, with its single
// number per word, does not fit.
bool read_stringers(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // Each entry gives the right side first and then the left. In these codes 0 is none, 1 is
    // sawtooth and 2 is housed, so "mixed" means sawtooth on the right and housed on the left.
    static constexpr struct {
        std::string_view word;
        std::int32_t right, left;
    } kWords[] = {{"sawtooth", 1, 1}, {"housed", 2, 2}, {"mixed", 1, 2}, {"none", 0, 0}};
    for (const auto& w : kWords) {
        // The comparison is exact, so "Housed" is refused.
        if (v == w.word) {
            o.stair.stringer_right = w.right;
            o.stair.stringer_left = w.left;
            return true;
        }
    }
    // Neither side has been touched at this point. The row's list of words becomes the deferred
    // refusal of the stair group.
    return false;
}

// A deferred number row: "<flag> must be a float" in GROUP.
#define FLOAT_ROW(flag, group, member)                                                   \
    FlagSpec {                                                                           \
        flag, kOptional, kAlways, group, flag " must be a float", "", number<ZF(member)> \
    }

// A deferred number row with a range: "<flag> must be a positive float" or "<flag> must be
// a non-negative float" in GROUP (the joinery builder takes a section member of no size for
// none and raises a negative setback or sill size to 0).
#define POSITIVE_ROW(flag, group, member)                                      \
    FlagSpec {                                                                 \
        flag, kOptional, kAlways, group, flag " must be a positive float", "", \
            number<ZF(member), nullptr, Test::kPositive>                       \
    }
// Zero passes here and is refused by POSITIVE_ROW; -0.01 is refused by both. The nullptr fills the
// marker's place so that the test can be given after it. The flag must be a string literal,
// because its refusal is joined to it at compile time.
#define NON_NEGATIVE_ROW(flag, group, member)                                      \
    FlagSpec {                                                                     \
        flag, kOptional, kAlways, group, flag " must be a non-negative float", "", \
            number<ZF(member), nullptr, Test::kNonNegative>                        \
    }

// clang-format off
const FlagSpec kFlags[] = {
    // Facade screen and window joinery (deferred, one group).
    {"--screen-dir", kOptional, kAlways, kScreen, "--screen-dir must be horizontal|vertical", "",
     word<ZF(screen.vertical), kScreenDirWords>},
    {"--no-screen-frame", kSwitch, kAlways, kScreen, "", "", toggle<ZF(screen.framed), false>},
    {"--screen-anchor-start", kSwitch, kAlways, kScreen, "", "",
     toggle<ZF(screen.centred), false>},
    {"--blade-count", kOptional, kAlways, kScreen, "--blade-count must be a positive integer", "",
     read_blade_count},
    {"--joinery-rows", kOptional, kAlways, kScreen, "--joinery-rows must be a positive integer",
     "", integer<ZF(joinery.rows), 1, kI32Max>},
    {"--joinery-cols", kOptional, kAlways, kScreen, "--joinery-cols must be a positive integer",
     "", integer<ZF(joinery.cols), 1, kI32Max>},
    {"--joinery-solid", kSwitch, kAlways, kScreen, "", "",
     toggle<ZF(joinery.glazed), false, ZF(joinery_glazing_given)>},
    {"--joinery-glazed", kSwitch, kAlways, kScreen, "", "",
     toggle<ZF(joinery.glazed), true, ZF(joinery_glazing_given)>},
    {"--no-joinery-sill", kSwitch, kAlways, kScreen, "", "",
     toggle<ZF(joinery.sill), false, ZF(joinery_sill_given)>},
    {"--joinery-sill", kSwitch, kAlways, kScreen, "", "",
     toggle<ZF(joinery.sill), true, ZF(joinery_sill_given)>},
    {"--door", kSwitch, kAlways, kScreen, "", "", toggle<ZF(door), true>},
    {"--screen-width", kOptional, kAlways, kScreen, "--screen-width must be a float", "",
     number<ZF(screen.width), ZF(screen_width_given)>},
    {"--screen-height", kOptional, kAlways, kScreen, "--screen-height must be a float", "",
     number<ZF(screen.height), ZF(screen_height_given)>},
    FLOAT_ROW("--screen-relief", kScreen, screen_relief),
    FLOAT_ROW("--screen-frame-width", kScreen, screen.frame_width),
    FLOAT_ROW("--screen-frame-depth", kScreen, screen.frame_depth),
    FLOAT_ROW("--blade-thickness", kScreen, screen.blade_thickness),
    FLOAT_ROW("--blade-depth", kScreen, screen.blade_depth),
    FLOAT_ROW("--blade-angle", kScreen, screen.blade_angle),
    {"--blade-pitch", kOptional, kAlways, kScreen, "--blade-pitch must be a float", "",
     read_blade_pitch},
    POSITIVE_ROW("--joinery-frame-width", kScreen, joinery.frame_width),
    POSITIVE_ROW("--joinery-frame-depth", kScreen, joinery.frame_depth),
    POSITIVE_ROW("--joinery-mullion", kScreen, joinery.mullion),
    POSITIVE_ROW("--joinery-transom", kScreen, joinery.transom),
    POSITIVE_ROW("--joinery-glass", kScreen, joinery.glass),
    NON_NEGATIVE_ROW("--joinery-inset", kScreen, joinery.inset),
    POSITIVE_ROW("--joinery-leaf", kScreen, joinery.leaf),
    POSITIVE_ROW("--joinery-sill-thickness", kScreen, joinery.sill_thickness),
    NON_NEGATIVE_ROW("--joinery-sill-nose", kScreen, joinery.sill_nose),
    NON_NEGATIVE_ROW("--joinery-sill-overhang", kScreen, joinery.sill_overhang),

    // Tiles (deferred).
    {"--tile-pattern", kOptional, kAlways, kTile,
     "--tile-pattern must be stack|running_bond|herringbone|chevron|basketweave|hexagon|octagon|"
     "irregular|i_block|diamonds|wood|tweed|wedge|hopscotch1|hopscotch2|hopscotch3|hopscotch4",
     "", parsed_word<ZF(tile.pattern), parse_tile_pattern>},
    FLOAT_ROW("--tile-length", kTile, tile.length),
    FLOAT_ROW("--tile-width", kTile, tile.width),
    FLOAT_ROW("--tile-joint", kTile, tile.joint),
    FLOAT_ROW("--tile-row-offset", kTile, tile.row_offset),
    FLOAT_ROW("--tile-rotation", kTile, tile.rotation),
    FLOAT_ROW("--tile-chevron", kTile, tile.chevron_angle),
    FLOAT_ROW("--tile-tweed", kTile, tile.tweed_angle),
    {"--tile-slats", kOptional, kAlways, kTile, "--tile-slats must be a float", "",
     read_tile_slats},
    FLOAT_ROW("--tile-relief", kTile, tile.relief),
    {"--tile-origin", kOptional, kAlways, kTile, "--tile-origin must be U,V", "",
     read_tile_origin},
    {"--tile-seed", kOptional, kAlways, kTile, "--tile-seed must be a non-negative integer", "",
     integer<ZF(tile.seed), 0, kI32Max>},
    {"--tile-materials", kOptional, kAlways, kTile,
     "--tile-materials must be comma-separated material ids (whole numbers from 0, N0,N1,...)",
     "", read_tile_materials},

    // Roofs and railings (deferred, one group).
    {"--roof-base-z", kOptional, kAlways, kRoof, "--roof-base-z must be a float", "",
     number_all<ZF(flat_roof.base_z), ZF(pitched_roof.base_z), ZF(skeleton_roof.base_z)>},
    FLOAT_ROW("--roof-slab", kRoof, flat_roof.slab),
    {"--roof-overhang", kOptional, kAlways, kRoof, "--roof-overhang must be a float", "",
     number_all<ZF(flat_roof.overhang), ZF(pitched_roof.overhang), ZF(skeleton_roof.overhang)>},
    FLOAT_ROW("--roof-parapet", kRoof, flat_roof.parapet),
    FLOAT_ROW("--roof-parapet-thick", kRoof, flat_roof.parapet_thick),
    FLOAT_ROW("--roof-parapet-inset", kRoof, flat_roof.parapet_inset),
    {"--roof-fascia", kOptional, kAlways, kRoof, "--roof-fascia must be a float", "",
     number_all<ZF(flat_roof.fascia), ZF(pitched_roof.fascia), ZF(skeleton_roof.fascia)>},
    FLOAT_ROW("--roof-fascia-thick", kRoof, flat_roof.fascia_thick),
    {"--roof-pitch", kOptional, kAlways, kRoof, "--roof-pitch must be a float", "",
     number_all<ZF(pitched_roof.pitch), ZF(skeleton_roof.pitch)>},
    FLOAT_ROW("--roof-step", kRoof, pitched_roof.step),
    {"--roof-plan", kOptional, kAlways, kRoof, "", "", text<ZF(roof_plan)>},
    {"--rail-path", kOptional, kAlways, kRoof, "", "", text<ZF(rail_path)>},
    {"--rail-stair", kSwitch, kAlways, kRoof, "", "", toggle<ZF(rail_stair), true>},
    {"--rail-stair-left", kSwitch, kAlways, kRoof, "", "", toggle<ZF(rail_stair_left), true>},
    {"--rail-closed", kSwitch, kAlways, kRoof, "", "", toggle<ZF(railing.closed), true>},
    {"--rail-stair-shape", kOptional, kAlways, kRoof, "--rail-stair-shape must be straight|l|u",
     "", word<ZF(rail_stair_shape), kStairShapeWords>},
    {"--rail-profile", kOptional, kAlways, kRoof, "", "", text<ZF(rail_profile)>},
    {"--rail-no-handrail", kSwitch, kAlways, kRoof, "", "", toggle<ZF(railing.handrail), false>},
    {"--rail-uneven", kSwitch, kAlways, kRoof, "", "", toggle<ZF(railing.even), false>},
    {"--rail-infill", kOptional, kAlways, kRoof, "--rail-infill must be none|bars|rails|glass", "",
     word<ZF(railing.infill), kInfillWords>},
    FLOAT_ROW("--rail-height", kRoof, railing.height),
    FLOAT_ROW("--rail-post-spacing", kRoof, railing.post_spacing),
    {"--rail-post", kOptional, kAlways, kRoof, "--rail-post must be a float", "",
     number_all<ZF(railing.post_width), ZF(railing.post_depth)>},
    FLOAT_ROW("--rail-max-gap", kRoof, railing.max_gap),
    {"--rail-bar", kOptional, kAlways, kRoof, "--rail-bar must be a float", "",
     number_all<ZF(railing.bar_width), ZF(railing.bar_depth)>},
    FLOAT_ROW("--rail-glass", kRoof, railing.glass_thickness),

    // Lights, on/off switches and element indices.
    {"--light-kind", kOptional, kAlways, kNoGroup, "--light-kind must be sun|rect|point|spot", "",
     read_light_kind},
    {"--light-pos", kOptional, kAlways, kNoGroup, "--light-pos must be X,Y,Z", "",
     field_xyz<ZF(light.position), nullptr, ModelField::position, kLightPosFlag>},
    {"--light-dir", kOptional, kAlways, kNoGroup, "--light-dir must be X,Y,Z", "",
     read_light_vector<ZF(light.direction), kLightDirFlag, kLightDirNotDirection>},
    {"--light-up", kOptional, kAlways, kNoGroup, "--light-up must be X,Y,Z", "",
     read_light_vector<ZF(light.up), kLightUpFlag, kLightUpNotDirection>},
    {"--light-colour", kOptional, kAlways, kNoGroup, "--light-colour must be X,Y,Z", "",
     read_light_colour<kLightColourFlag>},
    {"--light-color", kOptional, kAlways, kNoGroup, "--light-color must be X,Y,Z", "",
     read_light_colour<kLightColorFlag>},
    {"--light-size", kOptional, kAlways, kNoGroup, "--light-size must be WxH", "",
     read_light_size},
    {"--light-cone", kOptional, kAlways, kNoGroup, "--light-cone must be INNER,OUTER (degrees)",
     "", read_light_cone},
    {"--light-intensity", kOptional, kAlways, kNoGroup, "--light-intensity must be a float", "",
     field_number<ZF(light.intensity), nullptr, ModelField::light_intensity, kLightIntensityFlag>},
    {"--enabled", kOptional, kAlways, kNoGroup, "--enabled must be 0|1|on|off", "",
     word<ZF(enabled), kOnOffWords, ZF(enabled_given)>},
    {"--active", kOptional, kAlways, kNoGroup, "--active must be 0|1|on|off", "",
     word<ZF(active), kOnOffWords, ZF(active_given)>},
    // Handlers narrow the index to a 32-bit element index, so a larger value
    // would silently name another element: refuse it here.
    {"--index", kOptional, kAlways, kNoGroup, "--index must be a non-negative integer", "",
     integer<ZF(index), 0, kU32Max, ZF(index_given)>},
    {"--update-from", kOptional, kAlways, kNoGroup, "--update-from must be a non-negative integer",
     "", integer<ZF(update_from), 0, kI64Max, ZF(update_from_given)>},

    // Transforms, dimensions and texture mapping.
    {"--translate", kRequired, kAlways, kNoGroup,
     "--translate must be X,Y,Z (comma-separated floats)",
     "--translate requires X,Y,Z (comma-separated floats)",
     xyz<ZF(translate), ZF(translate_given)>},
    {"--position", kRequired, kAlways, kNoGroup,
     "--position must be X,Y,Z (comma-separated floats)",
     "--position requires X,Y,Z (comma-separated floats)", xyz<ZF(position), ZF(position_given)>},
    {"--rotate", kRequired, kAlways, kNoGroup,
     "--rotate must be RX,RY,RZ (comma-separated floats, degrees)",
     "--rotate requires RX,RY,RZ (comma-separated floats, degrees)",
     xyz<ZF(rotate), ZF(rotate_given)>},
    {"--scale", kRequired, kAlways, kNoGroup, "--scale must be a number",
     "--scale requires a number", read_scale},
    {"--delta", kRequired, kAlways, kNoGroup, "--delta must be X,Y,Z (comma-separated floats)",
     "--delta requires X,Y,Z (comma-separated floats)", xyz<ZF(delta), ZF(delta_given)>},
    {"--offset", kRequired, kAlways, kNoGroup, "--offset must be a number",
     "--offset requires a number", read_offset},
    {"--pitch", kRequired, kAlways, kNoGroup, "--pitch must be a number",
     "--pitch requires a number", read_pitch},
    {"--no-overall", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(overall), false>},
    {"--fix", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(fix), true>},
    {"--axis", kRequired, kAlways, kNoGroup, "--axis must be X,Y,Z (comma-separated floats)",
     "--axis requires X,Y,Z (comma-separated floats)",
     direction<ZF(axis), ZF(axis_given), kAxisNotDirection>},
    {"--set-scale", kRequired, kAlways, kNoGroup, "--set-scale must be a number",
     "--set-scale requires a number",
     scale_factor<ZF(set_scale), ZF(set_scale_given), kSetScaleFlag>},
    {"--angle", kOptional, kAlways, kNoGroup, "--angle must be a number (degrees)", "",
     read_angle},
    {"--uv-pattern", kRequired, kAlways, kNoGroup, "--uv-pattern must be none, checker or brick",
     "--uv-pattern requires none, checker or brick",
     parsed_word<ZF(uv_pattern), parse_uv_pattern, ZF(uv_pattern_given)>},
    {"--uv-scale", kRequired, kAlways, kNoGroup,
     "--uv-scale must be W,H (tile size in metres, e.g. 0.2,0.1)",
     "--uv-scale requires W,H (tile size in metres)", read_uv_scale},
    {"--uv-offset", kRequired, kAlways, kNoGroup, "--uv-offset must be U,V (in tiles, e.g. 0.5,0)",
     "--uv-offset requires U,V (in tiles)", read_uv_offset},
    {"--uv-rotation", kRequired, kAlways, kNoGroup, "--uv-rotation must be a number (degrees)",
     "--uv-rotation requires a number (degrees)", number<ZF(uv_rotation), ZF(uv_rotation_given)>},

    // Materials and rendering.
    {"--albedo", kRequired, kAlways, kNoGroup, "--albedo must be R,G,B (comma-separated floats)",
     "--albedo requires R,G,B (comma-separated floats)",
     field_xyz<ZF(albedo), ZF(albedo_given), ModelField::material_colour, kAlbedoFlag>},
    {"--roughness", kRequired, kAlways, kNoGroup, "--roughness must be a number",
     "--roughness requires a number",
     field_number<ZF(roughness), ZF(roughness_given), ModelField::material_roughness,
                  kRoughnessFlag>},
    {"--metallic", kRequired, kAlways, kNoGroup, "--metallic must be a number",
     "--metallic requires a number",
     field_number<ZF(metallic), ZF(metallic_given), ModelField::material_metalness,
                  kMetallicFlag>},
    {"--opacity", kRequired, kAlways, kNoGroup, "--opacity must be a number",
     "--opacity requires a number",
     field_number<ZF(opacity), ZF(opacity_given), ModelField::material_opacity, kOpacityFlag>},
    // The image size of the render family.
    {"--size", kOptional, kRenderFamily, kNoGroup,
     "--size must be WxH with positive integers (e.g. 800x450)", "", read_image_size},
    {"--fast", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(fast), true>},
    {"--section", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(section), true>},
    {"--section-plane", kOptional, kAlways, kNoGroup,
     "--section-plane must be PX,PY,PZ;NX,NY,NZ (e.g. 0,6,0;0,-1,0)", "", read_section_plane},
    {"--ssaa", kRequired, kAlways, kNoGroup, "--ssaa must be an integer N >= 1",
     "--ssaa requires an integer N >= 1", capped_integer<ZF(ssaa), 1, kMaxSsaa, kSsaaCap>},
    {"--zelkor", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(zelkor), true>},
    {"--edges", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(edges), true>},
    {"--no-dims", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(no_dims), true>},
    {"--vignette", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(vignette), true>},
    {"--vignette-strength", kOptional, kAlways, kNoGroup,
     "--vignette-strength must be a float in 0..1", "", read_vignette_strength},
    {"--exposure", kRequired, kAlways, kNoGroup, "--exposure must be a float in 0.05..8",
     "--exposure requires a float in 0.05..8", read_exposure},
    {"--spp", kOptional, kAlways, kNoGroup, "--spp must be a whole number of samples per pixel, at least 1",
     "", read_spp},
    {"--region", kRequired, kAlways, kNoGroup, "--region must be x,y,w,h (comma-separated ints)",
     "--region requires x,y,w,h (comma-separated ints)", read_region},

    // Buildings, profiles, lofts and walls.
    {"--type", kOptional, kAlways, kNoGroup, "", "", text<ZF(type)>},
    {"--bwidth", kOptional, kAlways, kNoGroup, "--bwidth must be a positive float", "",
     number<ZF(bwidth), ZF(bwidth_given), Test::kPositive>},
    {"--bdepth", kOptional, kAlways, kNoGroup, "--bdepth must be a positive float", "",
     number<ZF(bdepth), ZF(bdepth_given), Test::kPositive>},
    {"--storeys", kOptional, kAlways, kNoGroup, "--storeys must be a positive integer (N>=1)", "",
     capped_integer<ZF(storeys), 1, kMaxStoreys, kStoreysCap, ZF(storeys_given)>},
    {"--storey-height", kOptional, kAlways, kNoGroup, "--storey-height must be a positive float",
     "", number<ZF(storey_height), ZF(storey_height_given), Test::kPositive>},
    {"--wing-width", kOptional, kAlways, kNoGroup, "--wing-width must be a positive float", "",
     number<ZF(wing_width), ZF(wing_width_given), Test::kPositive>},
    {"--no-door", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(no_door), true>},
    {"--no-windows", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(no_windows), true>},
    {"--pool", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(pool), true>},
    {"--hollow", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(hollow), true>},
    {"--profile", kOptional, kAlways, kNoGroup, "", "", text<ZF(profile)>},
    {"--profile-category", kOptional, kAlways, kNoGroup, "", "", text<ZF(profile_category)>},
    {"--profile-path", kOptional, kAlways, kNoGroup, "", "", text<ZF(profile_path)>},
    {"--profile-closed", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(profile_closed), true>},
    {"--profile-mirror", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(profile_mirror), true>},
    {"--profile-center", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(profile_centre), true>},
    {"--profile-centre", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(profile_centre), true>},
    FLOAT_ROW("--profile-scale", kProfile, profile_scale),
    FLOAT_ROW("--profile-z", kProfile, profile_z),
    {"--loft-samples", kOptional, kAlways, kProfile,
     "--loft-samples must be a non-negative integer", "", integer<ZF(loft_samples), 0, kI32Max>},
    {"--loft-closed", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(loft_closed), true>},
    {"--wall-path", kOptional, kAlways, kNoGroup, "", "", text<ZF(wall_path)>},
    {"--wall-closed", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(wall_closed), true>},
    {"--wall-door", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(wall_door), true>},
    {"--wall-style", kOptional, kAlways, kNoGroup, "", "", text<ZF(wall_style)>},
    {"--wall-justify", kOptional, kAlways, kWall, "--wall-justify must be left, center or right",
     "", word<ZF(wall_justify), kJustifyWords>},
    FLOAT_ROW("--wall-height", kWall, wall_height),
    FLOAT_ROW("--wall-thickness", kWall, wall_thickness),

    // Stairs (deferred).
    {"--open-risers", kSwitch, kAlways, kStair, "", "", toggle<ZF(stair.open_risers), true>},
    {"--solve-only", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(solve_only), true>},
    FLOAT_ROW("--rise", kStair, stair.total_rise),
    FLOAT_ROW("--run", kStair, stair.run_length),
    FLOAT_ROW("--landing-depth", kStair, stair.landing_depth),
    FLOAT_ROW("--tread-thickness", kStair, stair.tread_thickness),
    FLOAT_ROW("--nosing", kStair, stair.nosing),
    FLOAT_ROW("--well-gap", kStair, stair.well_gap),
    FLOAT_ROW("--stringer-depth", kStair, stair.stringer_depth),
    {"--landing-after", kOptional, kAlways, kStair,
     "--landing-after must be a non-negative integer", "",
     integer<ZF(stair.landing_after), 0, kI32Max>},
    {"--shape", kOptional, kAlways, kStair,
     "--shape must be straight, l or u (helical is out of scope)", "",
     word<ZF(stair.shape), kStairShapeWords>},
    {"--stringers", kOptional, kAlways, kStair,
     "--stringers must be sawtooth, housed, mixed or none", "", read_stringers},
};
// clang-format on

#undef NON_NEGATIVE_ROW
#undef POSITIVE_ROW
#undef FLOAT_ROW

}  // namespace

// Gives flag_table the middle part of the whole table, after the element and geometry rows and
// before the drawing, site and joinery rows. The first row that matches the word and applies to
// the command takes the value, so an earlier part can shadow a word used here, and these rows can
// shadow one in the last part.
std::span<const FlagSpec> building_element_flags() {
    // The span takes its length from the array, so a new row needs no count to be updated. It
    // refers to static storage and remains valid for the whole run.
    return kFlags;
}

}  // namespace zelkor
