// The first flag words of the scan: files, names, element ids and selections,
// collection switches, and the geometric inputs and numbers of the modelling
// commands (points, planes, paths, sizes, counts, tolerances). Table order is
// scan order.
#include "cli/commands/option_words.h"
#include "cli/flag_kinds.h"
#include "core/math/finite.h"

namespace zelkor {
namespace {

using namespace flag_kinds;
using enum ValueUse;
using enum FlagWhen;

// These texts and the ones below are named arrays because they are passed as template arguments,
// where C++ does not accept a string literal. The --count row hands this one to capped_integer
// next to kMaxCount. The number in the sentence is plain text, so a change to kMaxCount has to be
// made here too.
constexpr char kCountCap[] = "--count must be at most 100000";
// Goes with kMaxSegments in the --segments row, which also sets a lower bound of 3. The row's own
// text words that lower bound, while this one words the upper.
constexpr char kSegmentsCap[] = "--segments must be at most 4096";

// The directions: a plane's normal, a facing, the deform frame's axis and up.
constexpr char kDirNotDirection[] = ZELKOR_NOT_DIRECTION("--dir");
// Passed to direction<> through DIRECTION_ROW. It covers a value that reads as X,Y,Z but is
// refused as a direction, and the row's other two texts cover a malformed and a missing value.
constexpr char kNormalNotDirection[] = ZELKOR_NOT_DIRECTION("--normal");
constexpr char kDeformAxisNotDirection[] = ZELKOR_NOT_DIRECTION("--deform-axis");
constexpr char kUpNotDirection[] = ZELKOR_NOT_DIRECTION("--up");
constexpr char kOutwardNotDirection[] = ZELKOR_NOT_DIRECTION("--outward");

// The numbers are what ends up in the target member, so code that reads it depends on them:
// "--target second" gives 2. The --target row repeats the three words by hand in its error text
// and names no "given" member, unlike --kind and --keep.
constexpr WordValue kTargetWords[] = {{"midpoint", 0}, {"first", 1}, {"second", 2}};
// "--kind twist" gives 2 in the kind member. Renumbering an entry changes what the readers of that
// member see, and a new word must also be added to the list in the --kind row's error text.
constexpr WordValue kKindWords[] = {{"bend", 0},  {"taper", 1},        {"twist", 2},
                                    {"shear", 3}, {"radial-twist", 4}, {"radial-bend", 5}};
// Three spellings for each side of the plane: "+", "pos" and "positive" all give 1 in
// keep_positive, and "-", "neg" and "negative" all give 0. The row's error text names only the two
// short words, but the others are accepted as well.
constexpr WordValue kKeepWords[] = {{"pos", 1}, {"positive", 1}, {"+", 1},
                                    {"neg", 0}, {"negative", 0}, {"-", 0}};

// Test handed to listed_text for --preset. The parsed mood is thrown away, since only the yes or
// no matters here and the preset member takes the text. Asking the real parser keeps this check in
// step with it, but the words listed in the --preset error text are written by hand.
bool is_mood_word(const std::string& v) {
    LightingMood mood{};
    return parse_lighting_mood(v.c_str(), mood);
}

// The picture's width in metres: a positive number no larger than a model may hold,
// refused with the text it got.
bool read_image_width(CliOptions& o, const ScanContext&, const std::string& v, std::string& m) {
    float f = 0.0f;
    // Written as !(f > 0) and not as f <= 0 because every comparison with NaN is false: this form
    // refuses NaN along with 0 and negative widths, while f <= 0 would let it through.
    if (!read_float_item(v, f) || !(f > 0.0f)) {
        m = "--image-width must be a positive number of metres, got '" + v + "'";
        return false;
    }
    // An infinite value would pass the test above, so the upper bound is what stops it. The 1e12
    // in the message is fixed text and has to follow kMaxModelCoordinate.
    if (!(f <= kMaxModelCoordinate)) {
        m = "--image-width must be at most 1e12 metres, got '" + v + "'";
        return false;
    }
    // Both members are written only after the two tests, so a refused width leaves the options as
    // they were.
    o.image_width = f;
    o.image_width_given = true;
    return true;
}

// Each occurrence adds to the list.
bool read_faces(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // The parser is given the option's own list, so "--faces 1,2 --faces 5" ends as 1, 2, 5. The
    // --verts row behaves differently: it uses id_list_replace. A bad list returns without setting
    // a message, and the wording for that case stands in the --faces row.
    if (!parse_uint32_list(v, o.faces)) return false;
    o.faces_given = true;
    return true;
}

// Each occurrence replaces the path.
bool read_path(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // Parsed into a local first, so a malformed second --path leaves the earlier path in the
    // options untouched and points of two occurrences never mix.
    std::vector<Vec3> points;
    if (!parse_point_path(v, points)) return false;
    o.path = std::move(points);
    o.path_given = true;
    return true;
}

// Gathers: earlier occurrences count towards the minimum of three points.
bool read_points(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // Works on o.points directly, not on a local as read_path does, because the minimum is judged
    // over everything gathered so far. Once one --points has given three triples, a further one
    // may add a single triple, making four.
    if (!parse_point_list(v, o.points)) return false;
    o.points_given = true;
    return true;
}

// The toggle<> rows name one member each, and this switch has to set two, so it has its own
// reader. Dropping either assignment would make --no-cap do nothing for the code that reads that
// member. The value and message parameters play no part.
bool read_no_cap(CliOptions& o, const ScanContext&, const std::string&, std::string&) {
    o.cap = false;
    o.loft_no_cap = true;
    return true;
}

// The tolerance that the command word reads; the other three keep theirs. A
// negative tolerance would pass every distance test (d * d <= tol * tol), so
// a weld would merge everything within its magnitude: refused; 0 stays legal.
bool read_tolerance(CliOptions& o, const ScanContext& c, const std::string& v, std::string& m) {
    float f = 0.0f;
    if (!read_float_item(v, f)) return false;
    // With a tolerance of -0.01 and two points 0.005 apart, the squared test compares 0.000025
    // with 0.0001 and passes, as if the tolerance were +0.01. The check comes before the choice of
    // member, so it holds for all four tolerances.
    if (f < 0.0f) {
        m = "--tolerance must not be negative";
        return false;
    }
    // The same flag lands in a different member depending on the command, so c.command must
    // already hold the command word when this flag is read. For example, "mesh-repair --tolerance
    // 0.01" sets repair_tolerance and leaves o.tolerance alone.
    if (c.command == "mesh-stitch-edges") {
        o.stitch_tolerance = f;
    } else if (c.command == "mesh-repair") {
        o.repair_tolerance = f;
    } else if (c.command == "turn-edge" || c.command == "edge-dissolve") {
        // Both edge commands share one member, so a different default or meaning for one of them
        // would also reach the other.
        o.edge_tolerance = f;
    } else {
        // The fallback for every other command word. A command that gets a tolerance member of its
        // own needs a branch above, or its value silently goes here.
        o.tolerance = f;
    }
    return true;
}

// The output path. "-" is no file name a user means: this program writes nothing to standard
// output in place of a file, and taken as a name it would make a file or folder called "-".
bool output_path(CliOptions& o, const ScanContext& c, const std::string& v, std::string& message) {
    // Only the exact one-character value is refused. A longer name that contains a dash, such as
    // "./-", goes on to the normal path.
    if (v == "-") {
        message =
            "--out - names no file: nothing is written to standard output; give a file or "
            "folder name";
        return false;
    }
    // Storing is left to the same text<> reader that other text rows use, so out and out_given are
    // set together. The refusal above returns before this, leaving both unchanged.
    return text<ZF(out), ZF(out_given)>(o, c, v, message);
}

// Relies on the joining of adjacent string literals, so flag must be a literal and not a variable:
// XYZ_MISSING("--a") becomes "--a requires X,Y,Z (comma-separated floats)".
#define XYZ_MISSING(flag) flag " requires X,Y,Z (comma-separated floats)"
// In a FlagSpec row the text for a malformed value comes before the text for a missing one. Both
// are plain strings, so swapping them would still compile and give the user the wrong sentence.
#define XYZ_BAD(flag) flag " must be X,Y,Z (comma-separated floats)"
// The ## operator builds the second member name, so XYZ_ROW("--pivot", pivot) needs both pivot and
// pivot_given in the options. The row is fixed to kAlways, which is why --size and the box-corner
// forms of --min and --max are spelled out in full in the table.
#define XYZ_ROW(flag, member)                                                 \
    FlagSpec {                                                                \
        flag, kRequired, kAlways, kNoGroup, XYZ_BAD(flag), XYZ_MISSING(flag), \
            xyz<ZF(member), ZF(member##_given)>                               \
    }

// Same shape as XYZ_ROW, but read by direction<>, which also takes the refusal for a triple that
// is no direction. That last argument must be one of the named arrays above. Positions such as
// --origin and --at stay with XYZ_ROW.
#define DIRECTION_ROW(flag, member, not_direction)                            \
    FlagSpec {                                                                \
        flag, kRequired, kAlways, kNoGroup, XYZ_BAD(flag), XYZ_MISSING(flag), \
            direction<ZF(member), ZF(member##_given), not_direction>          \
    }

// clang-format off
const FlagSpec kElementsGeometryFlags[] = {
    // Files and names.
    {"--out", kOptional, kAlways, kNoGroup, "", "", output_path, PathUse::kWrite},
    {"--preset", kOptional, kAlways, kNoGroup,
     "--preset must be exterior_sun|overcast|interior_warm|dusk|night", "",
     listed_text<ZF(preset), is_mood_word>},
    {"--input", kOptional, kAlways, kNoGroup, "", "", text<ZF(input)>, PathUse::kRead},
    {"--in", kOptional, kAlways, kNoGroup, "", "", text<ZF(in)>, PathUse::kRead},
    {"--image", kOptional, kAlways, kNoGroup, "", "", text<ZF(image)>, PathUse::kRead},
    {"--image-width", kOptional, kAlways, kNoGroup, "", "", read_image_width},
    {"--op", kOptional, kAlways, kNoGroup, "", "", text<ZF(op), ZF(op_given)>},
    {"--src", kOptional, kAlways, kNoGroup, "", "", text<ZF(src), ZF(src_given)>, PathUse::kRead},
    // Element ids and selections.
    {"--from", kOptional, kAlways, kNoGroup, "--from must be a uint index", "",
     index<ZF(from), ZF(from_given)>},
    {"--to", kOptional, kAlways, kNoGroup, "--to must be a uint index", "",
     index<ZF(to), ZF(to_given)>},
    {"--layer", kOptional, kAlways, kNoGroup, "--layer must be a uint index", "",
     index<ZF(layer), ZF(layer_given)>},
    {"--mat", kOptional, kAlways, kNoGroup, "--mat must be a uint index", "",
     index<ZF(mat), ZF(mat_given)>},
    {"--material", kOptional, kAlways, kNoGroup, "--mat must be a uint index", "",
     index<ZF(mat), ZF(mat_given)>},
    {"--face", kOptional, kAlways, kNoGroup, "--face must be a face id (a whole number from 0)", "",
     index<ZF(face), ZF(face_given)>},
    {"--verts", kOptional, kAlways, kNoGroup,
     "--verts must be a comma-separated list of uint VertexIds (N0,N1,...)", "",
     id_list_replace<ZF(verts), ZF(verts_given)>},
    {"--target", kOptional, kAlways, kNoGroup, "--target must be one of midpoint|first|second",
     "", word<ZF(target), kTargetWords>},
    {"--faces", kOptional, kAlways, kNoGroup,
     "--faces must be a comma-separated list of face ids (whole numbers from 0: N0,N1,...)", "",
     read_faces},
    {"--edge", kOptional, kAlways, kNoGroup, "--edge must be a non-negative integer", "",
     index<ZF(edge), ZF(edge_given)>},
    {"--vertex", kOptional, kAlways, kNoGroup, "--vertex must be a non-negative integer", "",
     index<ZF(vertex), ZF(vertex_given)>},
    // Geometry.
    {"--t", kOptional, kAlways, kNoGroup, "--t must be in the open interval (0,1)", "",
     number<ZF(t), nullptr, Test::kOpenUnit>},
    DIRECTION_ROW("--dir", dir, kDirNotDirection),
    XYZ_ROW("--point", point),
    DIRECTION_ROW("--normal", normal, kNormalNotDirection),
    XYZ_ROW("--a", a),
    XYZ_ROW("--b", b),
    // The box size; the render family reads --size as an image size further on.
    {"--size", kRequired, kNotRenderFamily, kNoGroup, XYZ_BAD("--size"), XYZ_MISSING("--size"),
     xyz<ZF(size), ZF(size_given)>},
    XYZ_ROW("--pivot", pivot),
    {"--path", kRequired, kAlways, kNoGroup,
     "--path must be 2+ space- or semicolon-separated X,Y,Z points",
     "--path requires \"X,Y,Z X,Y,Z ...\"", read_path},
    {"--closed", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(closed), true>},
    XYZ_ROW("--vector", vector),
    {"--both-sides", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(both_sides), true>},
    {"--keep-source", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(keep_source), true>},
    {"--no-miter", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(no_miter), true>},
    {"--copy", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(copy), true>},
    {"--no-clamp", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(no_clamp), true>},
    {"--kind", kOptional, kAlways, kNoGroup,
     "--kind must be bend|taper|twist|shear|radial-twist|radial-bend", "",
     word<ZF(kind), kKindWords, ZF(kind_given)>},
    {"--amount", kOptional, kAlways, kNoGroup, "--amount must be a float", "",
     number<ZF(amount), ZF(amount_given)>},
    {"--extent", kOptional, kAlways, kNoGroup, "--extent must be a positive float", "",
     number<ZF(extent), ZF(extent_given), Test::kPositive>},
    DIRECTION_ROW("--deform-axis", deform_axis, kDeformAxisNotDirection),
    DIRECTION_ROW("--up", up, kUpNotDirection),
    XYZ_ROW("--origin", origin),
    {"--distance", kOptional, kAlways, kNoGroup, "--distance must be a float", "",
     number<ZF(distance), ZF(distance_given)>},
    // Any integer passes here (the array commands refuse counts below 1
    // themselves); the cap keeps one argument from asking for millions of copies.
    {"--count", kOptional, kAlways, kNoGroup, "--count must be a positive integer (K>=1)", "",
     capped_integer<ZF(count), kI32Min, kMaxCount, kCountCap, ZF(count_given)>},
    XYZ_ROW("--step", step),
    {"--width", kOptional, kAlways, kNoGroup, "--width must be a positive float", "",
     number<ZF(width), ZF(width_given), Test::kPositive>},
    {"--depth", kOptional, kAlways, kNoGroup, "--depth must be a positive float", "",
     number<ZF(depth), ZF(depth_given), Test::kPositive>},
    {"--radius", kOptional, kAlways, kNoGroup, "--radius must be a positive float", "",
     number<ZF(radius), ZF(radius_given), Test::kPositive>},
    {"--segments", kOptional, kAlways, kNoGroup, "--segments must be an integer >= 3", "",
     capped_integer<ZF(segments), 3, kMaxSegments, kSegmentsCap, ZF(segments_given)>},
    {"--height", kOptional, kAlways, kNoGroup, "--height must be a positive float", "",
     number<ZF(height), ZF(height_given), Test::kPositive>},
    {"--sill", kOptional, kAlways, kNoGroup, "--sill must be a float", "",
     number<ZF(sill), ZF(sill_given)>},
    {"--thickness", kOptional, kAlways, kNoGroup, "--thickness must be a float", "",
     number<ZF(thickness), ZF(thickness_given)>},
    XYZ_ROW("--at", at),
    {"--id", kOptional, kAlways, kNoGroup, "", "", text<ZF(id), ZF(id_given)>},
    {"--def-id", kOptional, kAlways, kNoGroup, "", "", text<ZF(def_id), ZF(def_id_given)>},
    {"--points", kRequired, kAlways, kNoGroup,
     "--points must be at least 3 semicolon-separated X,Y,Z triples (comma-separated floats)",
     "--points requires X,Y,Z;X,Y,Z;X,Y,Z[;...] (at least 3 semicolon-separated, "
     "comma-separated-float triples)",
     read_points},
    {"--into-new", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(into_new), true>},
    {"--keep", kOptional, kAlways, kNoGroup,
     "--keep must be pos or neg (the side of the plane the normal points to, or the other one)",
     "", word<ZF(keep_positive), kKeepWords, ZF(keep_positive_given)>},
    {"--no-cap", kSwitch, kAlways, kNoGroup, "", "", read_no_cap},
    DIRECTION_ROW("--outward", outward, kOutwardNotDirection),
    {"--all", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(all), true>},
    {"--ids", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(ids), true>},
    {"--eps", kOptional, kAlways, kNoGroup, "--eps must be a float", "", number<ZF(eps)>},
    {"--tolerance", kOptional, kAlways, kNoGroup, "--tolerance must be a float", "",
     read_tolerance},
    // faces-in-aabb reads --min and --max as box corners, every other command
    // as the bounds of a number.
    {"--min", kRequired, kFacesInAabb, kNoGroup, XYZ_BAD("--min"), XYZ_MISSING("--min"),
     xyz<ZF(min_point), ZF(min_point_given)>},
    {"--min", kRequired, kNotFacesInAabb, kNoGroup, "--min must be a number",
     "--min must be a number", number<ZF(min), ZF(min_given)>},
    {"--max", kRequired, kFacesInAabb, kNoGroup, XYZ_BAD("--max"), XYZ_MISSING("--max"),
     xyz<ZF(max_point), ZF(max_point_given)>},
    {"--max", kRequired, kNotFacesInAabb, kNoGroup, "--max must be a number",
     "--max must be a number", number<ZF(max), ZF(max_given)>},
    // Names and collection switches.
    {"--name", kOptional, kAlways, kNoGroup, "--name" ZELKOR_ONE_LINE, "", one_line_text<ZF(name)>},
    {"--rename", kOptional, kAlways, kNoGroup, "--rename" ZELKOR_ONE_LINE, "",
     one_line_text<ZF(rename)>},
    {"--category", kOptional, kAlways, kNoGroup, "--category" ZELKOR_ONE_LINE, "",
     one_line_text<ZF(category), ZF(category_given)>},
    {"--tag", kOptional, kAlways, kNoGroup, "", "", text<ZF(tag)>},
    {"--add", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(add), true>},
    {"--delete", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(delete_entry), true>},
    {"--duplicate", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(duplicate), true>},
    {"--make-unique", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(make_unique), true>},
    {"--bake", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(bake), true>},
    {"--reparent", kOptional, kAlways, kNoGroup, "", "", text<ZF(reparent)>},
    {"--hidden", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(hidden), true>},
    {"--visible", kSwitch, kFacesAabb, kNoGroup, "", "", toggle<ZF(visible_only), true>},
    {"--visible", kRequired, kNotFacesAabb, kNoGroup, "--visible must be 0|1|on|off",
     "--visible must be 0|1|on|off", word<ZF(visible), kOnOffWords, ZF(visible_given)>},
};
// clang-format on

#undef DIRECTION_ROW
#undef XYZ_ROW
#undef XYZ_BAD
#undef XYZ_MISSING

}  // namespace

// The span points at the table itself, which lives as long as the program, so callers may keep it.
// --min, --max and --visible each have two rows, told apart only by their FlagWhen conditions;
// changing one condition means changing its partner to match. --mat and --material write the same
// member, so they are two spellings of one option.
std::span<const FlagSpec> element_and_geometry_flags() {
    // The span takes its length from the array type, so adding a row needs no count to be updated.
    return kElementsGeometryFlags;
}

}  // namespace zelkor
