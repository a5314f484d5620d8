// Flag words of plans and labels, contours, site, roads and edge grids, boards
// and their joints, cut lists and sheets, node queries, soft moves, renames,
// drawing sets, edge rounding, shape bends and mirrors. Table order is scan
// order; all refusals here end the run.
#include "cli/commands/option_words.h"
#include "cli/commands/soft_move_words.h"
#include "cli/flag_kinds.h"

namespace zelkor {
namespace {

using namespace flag_kinds;
using enum ValueUse;
using enum FlagWhen;

// Kept as a named array because a string literal cannot be a template argument, and the
// --max-pieces row hands this text to capped_integer as one. The row's own message speaks of the
// lower limit, an integer of at least 1, while this one speaks of the upper. The figure in the
// text is typed by hand, whereas the reader is given the constant kMaxPieces, so a change to that
// constant has to be repeated here or the message will quote the old limit.
constexpr char kMaxPiecesCap[] = "--max-pieces must be at most 1000000";
// The label flags whose values the table of the model's field ranges bounds, for their refusals.
constexpr char kLabelAtFlag[] = "--label-at";
// Passed to field_number as a template argument, which a bare literal could not be. The spelling
// appears a second time as the first field of the --label-height row, and nothing ties the two
// together: rename the flag in both places, or a refusal built from this array names a flag the
// user never typed.
constexpr char kLabelHeightFlag[] = "--label-height";

// clang-format off
constexpr WordValue kAlongWords[] = {{"z", 0}, {"normal", 1}};
// Two words share the value 1, so preserve-length is a plain alias of preserve and nothing after
// the parse can tell which was typed. The numbers, not the words, are what the --bend-fit row
// carries towards bend.fit, so they have to stay in step with the meaning of that member's values.
// A new alias needs just another entry with an existing number.
constexpr WordValue kFitWords[] = {{"stretch", 0}, {"preserve", 1}, {"preserve-length", 1}};
// Here the alias is on the value 0: extend and extend-tangent give the same result, and clamp
// alone gives 1. The refusal text of --bend-overhang names extend and clamp, so extend-tangent is
// accepted without being advertised there.
constexpr WordValue kOverhangWords[] = {{"extend", 0}, {"extend-tangent", 0}, {"clamp", 1}};
// clang-format on

bool read_cursor(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // The parser's verdict is passed straight on, and the row's message covers a false. The error
    // string is left unnamed because this reader has no wording of its own to add. Unlike the
    // --snap-radius row, nothing is recorded here about the flag having been given; o.cursor is
    // the sole trace it leaves.
    return parse_xy(v, o.cursor);
}

// One word has to set two members, road.left and road.right, which is why this flag has its own
// reader while --along and --bend-fit use word with a single member. The word none is a valid
// choice that turns both sides off, not a refusal. For example, "left" stores left = true and
// right = false.
bool read_road_sides(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // Columns are the word, then left, then right; swapping the two booleans would mirror the road
    // sides without any compile error. Being static constexpr, the table is built at compile time
    // and not on each call. The words here are repeated by hand in the --road-sides message, so a
    // new entry belongs in both.
    static constexpr struct {
        std::string_view word;
        bool left, right;
    } kWords[] = {{"both", true, true},
                  {"left", true, false},
                  {"right", false, true},
                  {"none", false, false}};
    // A linear scan that stops at the first match. The four words differ from each other, so their
    // order in the table does not affect the result; a duplicate word added later would be
    // shadowed by the earlier entry.
    for (const auto& w : kWords) {
        // The whole value is compared, with case: "Left", "left " and an empty value match nothing
        // and fall through to the refusal. There is no prefix matching either, so "l" is not short
        // for left.
        if (v == w.word) {
            // Both members are written on every match, including the false ones. That makes a
            // repeated flag behave as a replacement: after --road-sides left, a later --road-sides
            // right ends with left = false and right = true. Storing just the true values would
            // add the sides up to both instead.
            o.road.left = w.left;
            o.road.right = w.right;
            return true;
        }
    }
    // Reached when no word matched. Neither member has been touched by then, so the sides keep
    // whatever they held before, and the row's message listing the four words applies.
    return false;
}

// Does two things for one flag: converts the word to a hardware kind and notes that the user chose
// one. The rows built on parsed_word name just a member and a parser, with no place for such a
// note, hence the separate reader.
bool read_groove_purpose(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // Returning here keeps groove_purpose_given unset for an unknown word. The accepted words live
    // in parse_panel_hardware_kind, while the --groove-purpose row lists them again in its
    // message, so the two need to be changed together.
    if (!parse_panel_hardware_kind(v, o.groove_purpose)) return false;
    // Set after the parse has succeeded, so true implies that groove_purpose came from the command
    // line. Without it a default purpose and the same purpose typed by the user would look alike.
    // The rows of --groove-width and --groove-depth name similar members, groove_width_given and
    // groove_depth_given.
    o.groove_purpose_given = true;
    return true;
}

// --p1, --p2, --p3: entry N - 1 of the mirror points, growing the list with
// origin points as needed.
template <std::size_t N>
bool mirror_point(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // Parsed into a local first, so a malformed triple changes neither the size of o.mirror_points
    // nor a point already stored in it.
    Vec3 p;
    // This check has to stay ahead of the resize: a refused value would otherwise still lengthen
    // the list and leave an origin point that nobody asked for.
    if (!parse_vec3(v, p.x, p.y, p.z)) return false;
    // Grows and never shrinks, which lets the three flags come in any order. With --p3 first the
    // size goes from 0 to 3; a later --p1 finds 3 >= 1 and leaves it alone. An unconditional
    // resize(1) would cut off the third point there. The size therefore tells the highest N seen,
    // not how many points were typed: --p1 with --p3 gives 3 entries, and the middle one is still
    // the origin.
    if (o.mirror_points.size() < N) o.mirror_points.resize(N);
    // The index is in bounds because the list now holds at least N entries. N has to be 1 or more,
    // since N - 1 is unsigned and would wrap for 0; the table uses 1, 2 and 3. Giving the same
    // flag twice replaces the earlier point.
    o.mirror_points[N - 1] = p;
    return true;
}

// Never refused: any word but the four yes-words means no.
bool read_erase(CliOptions& o, const ScanContext&, const std::string& v, std::string&) {
    // The comparison is exact and case-sensitive, so "YES", "True", "on" and an empty value all
    // store false. The member is assigned on every call, not just set on a yes, so a later --erase
    // no cancels an earlier --erase yes.
    o.erase = v == "yes" || v == "y" || v == "1" || v == "true";
    // Because this is the one possible result, the --erase row can leave its refusal message
    // empty. If the reader ever starts to return false for some words, that row needs a text as
    // well.
    return true;
}

// Builds a whole row for a flag that takes a board side. The flag must be a string literal,
// because the compiler joins it to the refusal text beside it: "--groove-side" becomes both the
// flag's spelling and the start of its message, so the two cannot drift apart. The member may be a
// dotted path, such as groove.side or rabbet_pair.a_edge. The path use is not given, so it keeps
// its default. The field order follows FlagSpec and has to change with it.
#define SIDE_ROW(flag, member)                                                  \
    FlagSpec {                                                                  \
        flag, kOptional, kAlways, kNoGroup, flag ZELKOR_BOARD_SIDE_REFUSAL, "", \
            board_side<ZF(member)>                                              \
    }
// The counterpart of SIDE_ROW for flags that name a board axis, with the same need for a literal
// flag. It differs in the refusal text and in the reader, panel_axis. The member can also sit
// directly in the options, as tenon_axis does, since ZF takes the path as written.
#define AXIS_ROW(flag, member)                                                  \
    FlagSpec {                                                                  \
        flag, kOptional, kAlways, kNoGroup, flag ZELKOR_PANEL_AXIS_REFUSAL, "", \
            panel_axis<ZF(member)>                                              \
    }
// For plain measurements. The message is written out in full by each row, flag name included, so
// renaming a flag means editing two strings. Neighbouring literals count as one macro argument,
// which is why long messages can be split over lines, and commas inside the quotes do no harm. The
// macro passes neither a Test nor a member that records the flag as given; a flag that needs one
// is spelled out as a full row, as --soft-radius is for Test::kPositive and --groove-width for
// groove_width_given.
#define METRES_ROW(flag, message, member)                                   \
    FlagSpec {                                                              \
        flag, kOptional, kAlways, kNoGroup, message, "", number<ZF(member)> \
    }

// clang-format off
const FlagSpec kDrawingSiteJoineryFlags[] = {
    // Plans and labels.
    {"--dxf", kOptional, kAlways, kNoGroup, "", "", text<ZF(dxf)>, PathUse::kWrite},
    {"--plan-height", kOptional, kAlways, kNoGroup, "--plan-height must be a number (metres)", "",
     number<ZF(plan.section_z)>},
    {"--no-beyond", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(plan.beyond), false>},
    {"--plan-above", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(plan.above), true>},
    {"--no-hatch", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(plan.hatch), false>},
    {"--plan-base-z", kOptional, kAlways, kNoGroup,
     "--plan-base-z must be a number (metres, the storey floor)", "", number<ZF(plan_base_z)>},
    {"--cursor", kOptional, kAlways, kNoGroup, "--cursor must be X,Y in plan metres", "",
     read_cursor},
    {"--snap-radius", kOptional, kAlways, kNoGroup,
     "--snap-radius must be a number (plan metres)", "",
     number<ZF(snap_radius), ZF(snap_radius_given)>},
    {"--label-text", kOptional, kAlways, kNoGroup, "--label-text" ZELKOR_ONE_LINE, "",
     one_line_text<ZF(label.text)>},
    {"--label-at", kOptional, kAlways, kNoGroup, "--label-at must be X,Y,Z", "",
     field_xyz<ZF(label.position), nullptr, ModelField::position, kLabelAtFlag>},
    {"--label-height", kOptional, kAlways, kNoGroup,
     "--label-height must be a positive number (metres)", "",
     field_number<ZF(label.height), nullptr, ModelField::label_height, kLabelHeightFlag>},
    // The tag index is 32 bits: larger values are refused, not wrapped.
    {"--label-tag", kOptional, kAlways, kNoGroup,
     "--label-tag must be an integer >= -1 (-1 = untagged)", "",
     integer<ZF(label.tag_index), -1, kI32Max>},

    // Contours, site, roads and edge grids.
    {"--contour-tol", kOptional, kAlways, kNoGroup,
     "--contour-tol must be a positive number (metres: how far apart two contour ends may be "
     "and still be joined)",
     "", number<ZF(contour_join.join_tolerance), nullptr, Test::kPositive>},
    {"--contour-elev-tol", kOptional, kAlways, kNoGroup,
     "--contour-elev-tol must be a non-negative number (metres of z step a join may bridge)", "",
     number<ZF(contour_join.elevation_tolerance), nullptr, Test::kNonNegative>},
    {"--contour-spread", kOptional, kAlways, kNoGroup,
     "--contour-spread must be a non-negative number (metres: how non-level a single contour "
     "may be before it is refused)",
     "", number<ZF(contour_join.max_spread), nullptr, Test::kNonNegative>},
    {"--chain-weld-tol", kOptional, kAlways, kNoGroup,
     "--chain-weld-tol must be a positive number (plan metres; it is the lattice the chainer "
     "snaps endpoints onto, not a mesh weld)",
     "", number<ZF(massing_chain.chain_weld_tolerance), nullptr, Test::kPositive>},
    {"--magnet", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(magnet.magnet), true>},
    {"--to-z", kOptional, kAlways, kNoGroup, "--to-z must be a number (world metres)", "",
     number<ZF(to_z), ZF(to_z_given)>},
    {"--along", kOptional, kAlways, kNoGroup, "--along must be z or normal", "",
     word<ZF(along_normal), kAlongWords>},
    {"--skip-hidden", kSwitch, kAlways, kNoGroup, "", "",
     toggle<ZF(flatten.include_hidden), false>},
    {"--boundary", kOptional, kAlways, kNoGroup, "", "", text<ZF(boundary)>},
    {"--decompose", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(crop.decompose_concave), true>},
    {"--cap", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(crop.cap), true>},
    {"--base-z", kOptional, kAlways, kNoGroup,
     "--base-z must be a number (world metres: the level the masses stand on)", "",
     number<ZF(base_z)>},
    {"--skip-invalid", kSwitch, kAlways, kNoGroup, "", "",
     toggle<ZF(building_batch.skip_invalid), true>},
    {"--road-half-width", kOptional, kAlways, kNoGroup,
     "--road-half-width must be a positive number (metres, half the carriageway)", "",
     number<ZF(road.half_width), nullptr, Test::kPositive>},
    {"--road-drop", kOptional, kAlways, kNoGroup,
     "--road-drop must be a number (metres; POSITIVE is a fill, NEGATIVE a cutting)", "",
     number<ZF(road.drop)>},
    {"--road-slope", kOptional, kAlways, kNoGroup,
     "--road-slope must be a positive number: horizontal run per unit rise, so 2 is the \"2:1\" "
     "batter",
     "", number<ZF(road.slope), nullptr, Test::kPositive>},
    {"--road-sides", kOptional, kAlways, kNoGroup, "--road-sides must be both, left, right or none",
     "", read_road_sides},
    {"--road-no-carriageway", kSwitch, kAlways, kNoGroup, "", "",
     toggle<ZF(road.carriageway), false>},
    {"--edge-ids", kOptional, kAlways, kNoGroup,
     "--edge-ids must be a comma-separated list of uint EdgeIds (N0,N1,...)", "",
     id_list_replace<ZF(edge_ids), ZF(edge_ids_given)>},
    {"--grid", kOptional, kAlways, kNoGroup,
     "--grid must be a positive number (metres: the longest piece a divided edge may be left in)",
     "", number<ZF(grid), ZF(grid_given), Test::kPositive>},
    {"--max-pieces", kOptional, kAlways, kNoGroup,
     "--max-pieces must be an integer >= 1 (edge-grid-divide REFUSES rather than truncating past "
     "it)",
     "", capped_integer<ZF(max_pieces), 1, kMaxPieces, kMaxPiecesCap>},

    // Board A, its cut options, grooves and rabbets.
    {"--panel-origin", kOptional, kAlways, kNoGroup, "--panel-origin must be X,Y,Z", "",
     xyz<ZF(panel_a.origin)>},
    METRES_ROW("--panel-length", "--panel-length must be a number (metres, the long dimension)",
               panel_a.length),
    METRES_ROW("--panel-width", "--panel-width must be a number (metres, across the board)",
               panel_a.width),
    METRES_ROW("--panel-thickness",
               "--panel-thickness must be a number (metres, through the board)",
               panel_a.thickness),
    METRES_ROW("--panel-weld-eps",
               "--panel-weld-eps must be a number (metres; 1e-5 by default, NOT the mesh-wide "
               "1e-4 -- see joinery note 7)",
               panel_cut.weld_eps),
    {"--panel-cut-mat", kOptional, kAlways, kNoGroup,
     "--panel-cut-mat must be an integer in [0, 4294967295] (material id for the surfaces the cut "
     "EXPOSES)",
     "", integer<ZF(panel_cut.cut_material), 0, kU32Max>},
    {"--groove-purpose", kOptional, kAlways, kNoGroup,
     "--groove-purpose must be led-strip, sliding-door-track or flush-handle", "",
     read_groove_purpose},
    SIDE_ROW("--groove-side", groove.side),
    AXIS_ROW("--groove-run", groove.run),
    METRES_ROW("--groove-offset",
               "--groove-offset must be a number (metres from the low edge of the remaining "
               "in-face axis; the 32 of System 32)",
               groove.offset),
    {"--groove-width", kOptional, kAlways, kNoGroup,
     "--groove-width must be a number (metres across the channel)", "",
     number<ZF(groove.width), ZF(groove_width_given)>},
    {"--groove-depth", kOptional, kAlways, kNoGroup,
     "--groove-depth must be a number (metres into the board)", "",
     number<ZF(groove.depth), ZF(groove_depth_given)>},
    METRES_ROW("--groove-stop-start",
               "--groove-stop-start must be a number (metres short of the start of the run; 0 "
               "runs out to the edge)",
               groove.stop_start),
    METRES_ROW("--groove-stop-end",
               "--groove-stop-end must be a number (metres short of the end of the run; 0 runs "
               "out to the edge)",
               groove.stop_end),
    SIDE_ROW("--rabbet-side", rabbet.side),
    SIDE_ROW("--rabbet-edge", rabbet.edge),
    METRES_ROW("--rabbet-width",
               "--rabbet-width must be a number (metres across the face, in from the edge)",
               rabbet.width),
    METRES_ROW("--rabbet-depth",
               "--rabbet-depth must be a number (metres into the board, down from the side)",
               rabbet.depth),

    // Rabbet pairs, board B, tenons and dowels.
    SIDE_ROW("--pair-a-side", rabbet_pair.a_side),
    SIDE_ROW("--pair-a-edge", rabbet_pair.a_edge),
    SIDE_ROW("--pair-b-side", rabbet_pair.b_side),
    SIDE_ROW("--pair-b-edge", rabbet_pair.b_edge),
    METRES_ROW("--pair-lap",
               "--pair-lap must be a number (metres the two boards overlap, measured along the "
               "faces)",
               rabbet_pair.lap),
    METRES_ROW("--pair-a-depth", "--pair-a-depth must be a number (metres A is rabbeted)",
               rabbet_pair.a_depth),
    METRES_ROW("--pair-b-depth", "--pair-b-depth must be a number (metres B is rabbeted)",
               rabbet_pair.b_depth),
    METRES_ROW("--pair-clearance",
               "--pair-clearance must be a number (metres of fit gap, added to the FEMALE "
               "rabbet's width only; 0 is a press fit)",
               rabbet_pair.clearance),
    {"--pair-a-female", kSwitch, kAlways, kNoGroup, "", "",
     toggle<ZF(rabbet_pair.b_female), false>},
    {"--panel-b-origin", kOptional, kAlways, kNoGroup, "--panel-b-origin must be X,Y,Z", "",
     xyz<ZF(panel_b.origin), ZF(panel_b_origin_given)>},
    {"--panel-b-length", kOptional, kAlways, kNoGroup, "--panel-b-length must be a number (metres)",
     "", number<ZF(panel_b.length), ZF(panel_b.length_given)>},
    {"--panel-b-width", kOptional, kAlways, kNoGroup, "--panel-b-width must be a number (metres)",
     "", number<ZF(panel_b.width), ZF(panel_b.width_given)>},
    {"--panel-b-thickness", kOptional, kAlways, kNoGroup,
     "--panel-b-thickness must be a number (metres)", "",
     number<ZF(panel_b.thickness), ZF(panel_b.thickness_given)>},
    AXIS_ROW("--tenon-axis", tenon_axis),
    {"--tenon-at-min", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(tenon_at_max), false>},
    METRES_ROW("--tenon-u-size", "--tenon-u-size must be a number (metres of footprint on u)",
               tenon_u_size),
    METRES_ROW("--tenon-v-size", "--tenon-v-size must be a number (metres of footprint on v)",
               tenon_v_size),
    {"--tenon-u-offset", kOptional, kAlways, kNoGroup,
     "--tenon-u-offset must be a number (metres from u=0; unset means CENTRED, which is what "
     "centered_tenon computes)",
     "", number<ZF(tenon_u_offset), ZF(tenon_u_offset_given)>},
    {"--tenon-v-offset", kOptional, kAlways, kNoGroup,
     "--tenon-v-offset must be a number (metres from v=0; unset means CENTRED)", "",
     number<ZF(tenon_v_offset), ZF(tenon_v_offset_given)>},
    METRES_ROW("--tenon-length",
               "--tenon-length must be a number (metres the joint projects; panel-mortise "
               "negates it for you)",
               tenon_length),
    SIDE_ROW("--dowel-side", dowel.side),
    AXIS_ROW("--dowel-row", dowel.row),
    METRES_ROW("--dowel-row-offset",
               "--dowel-row-offset must be a number (metres along the OTHER in-face axis)",
               dowel.row_offset),
    METRES_ROW("--dowel-first",
               "--dowel-first must be a number (metres along the row to the first hole's centre)",
               dowel.first),
    METRES_ROW("--dowel-pitch",
               "--dowel-pitch must be a number (metres centre to centre; 0.032 is the System 32 "
               "pitch)",
               dowel.pitch),
    {"--dowel-count", kOptional, kAlways, kNoGroup,
     "--dowel-count must be an integer in [1, 100000] (holes in the row)", "",
     integer<ZF(dowel.count), 1, 100000>},
    METRES_ROW("--dowel-diameter", "--dowel-diameter must be a number (metres)", dowel.diameter),
    METRES_ROW("--dowel-depth",
               "--dowel-depth must be a number (metres from the drilled surface; a hole that "
               "comes out the far side is a torus and is refused)",
               dowel.depth),
    {"--dowel-segments", kOptional, kAlways, kNoGroup,
     "--dowel-segments must be an integer in [3, 256] (sides of the inscribed polygon standing "
     "in for the bore; 12 puts the worst-case error inside a wood dowel's interference)",
     "", integer<ZF(dowel.segments), 3, 256>},

    // Cut lists and sheets.
    {"--cut-list", kOptional, kAlways, kNoGroup, "", "", text<ZF(cut_list), ZF(cut_list_given)>},
    METRES_ROW("--sheet-width", "--sheet-width must be a number (metres of stock sheet)",
               sheet.width),
    METRES_ROW("--sheet-height", "--sheet-height must be a number (metres of stock sheet)",
               sheet.height),
    METRES_ROW("--sheet-thickness",
               "--sheet-thickness must be a number (metres; it is half the BOARD KEY, not a "
               "modelling depth)",
               sheet.thickness),
    {"--sheet-material", kOptional, kAlways, kNoGroup, "", "", text<ZF(sheet.material)>},
    METRES_ROW("--sheet-trim",
               "--sheet-trim must be a number (metres off EACH of the four edges, which is what "
               "a shop means by \"trim 5\")",
               sheet.trim),
    METRES_ROW("--sheet-kerf",
               "--sheet-kerf must be a number (metres of saw blade; 0.0032 is a panel saw, 0.006 "
               "a router bit, 0 a laser)",
               sheet.kerf),
    {"--sheet-ungrained", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(sheet.grained), false>},
    {"--sheet-faces", kOptional, kAlways, kNoGroup,
     "--sheet-faces must be an integer in [0, 2] (finished faces the BOARD has: 0, 1 or 2)", "",
     integer<ZF(sheet.faces), 0, 2>},

    // Node queries, soft moves, alignment, renames and isolation.
    {"--nodes", kOptional, kAlways, kNoGroup, "", "", text<ZF(node_query.text), ZF(nodes_given)>},
    {"--node-match", kOptional, kAlways, kNoGroup,
     "--node-match must be exact, contains, prefix or suffix", "",
     parsed_word<ZF(node_query.mode), parse_node_match_mode>},
    {"--node-ci", kSwitch, kAlways, kNoGroup, "", "",
     toggle<ZF(node_query.case_sensitive), false>},
    {"--soft-delta", kOptional, kAlways, kNoGroup, "--soft-delta must be X,Y,Z", "",
     xyz<ZF(soft_delta)>},
    // The radius divides the falloff weight: zero or less is refused, as the
    // message itself says.
    {"--soft-radius", kOptional, kAlways, kNoGroup,
     "--soft-radius must be a number (metres of influence; a zero radius is a division by zero "
     "in the weight, not \"move only the handle\")",
     "", number<ZF(soft_move.radius), nullptr, Test::kPositive>},
    {"--soft-curve", kOptional, kAlways, kNoGroup,
     "--soft-curve must be linear, smooth, sharp or constant", "",
     parsed_word<ZF(soft_move.falloff), parse_soft_falloff>},
    {"--soft-metric", kOptional, kAlways, kNoGroup, "--soft-metric must be surface or space", "",
     parsed_word<ZF(soft_move.metric), parse_soft_metric>},
    METRES_ROW("--soft-weld-tol",
               "--soft-weld-tol must be a number (metres; two vertices this close are "
               "\"coincident\" for the coincident_unreached count -- it does NOT bridge the graph)",
               soft_move.weld_tolerance),
    METRES_ROW("--soft-move-eps",
               "--soft-move-eps must be a number (metres; a displacement shorter than this does "
               "not count as a move. 0 is legal and counts every displacement)",
               soft_move.move_eps),
    {"--align-axis", kOptional, kAlways, kNoGroup, "--align-axis must be x, y or z", "",
     parsed_word<ZF(align_axis), parse_axis>},
    {"--align-mode", kOptional, kAlways, kNoGroup,
     "--align-mode must be min, centre (or center), max or distribute", "",
     parsed_word<ZF(align_mode), parse_align_mode>},
    {"--rename-find", kOptional, kAlways, kNoGroup, "", "", text<ZF(rename_spec.find)>},
    {"--rename-replace", kOptional, kAlways, kNoGroup, "--rename-replace" ZELKOR_ONE_LINE, "",
     one_line_text<ZF(rename_spec.replace)>},
    {"--rename-pattern", kOptional, kAlways, kNoGroup, "--rename-pattern" ZELKOR_ONE_LINE, "",
     one_line_text<ZF(rename_spec.pattern)>},
    {"--rename-start", kOptional, kAlways, kNoGroup,
     "--rename-start must be an integer in [-1000000, 1000000] (first value of {n})", "",
     integer<ZF(rename_spec.start), -1000000, 1000000>},
    {"--rename-step", kOptional, kAlways, kNoGroup,
     "--rename-step must be an integer in [-1000000, 1000000] (how much {n} advances per node)",
     "", integer<ZF(rename_spec.step), -1000000, 1000000>},
    {"--rename-pad", kOptional, kAlways, kNoGroup,
     "--rename-pad must be an integer in [0, 12] (digits to zero-pad {n} to; 0 is no padding)",
     "", integer<ZF(rename_spec.pad), 0, 12>},
    {"--rename-strict", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(rename_spec.strict), true>},
    {"--rename-dry-run", kSwitch, kAlways, kNoGroup, "", "",
     toggle<ZF(rename_spec.dry_run), true>},
    {"--isolate-keep-loose", kSwitch, kAlways, kNoGroup, "", "",
     toggle<ZF(isolate_hide_loose), false>},

    // Drawing sets, edge rounding, shape bends and mirrors.
    {"--ortho-no-cull", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(ortho.cull), false>},
    METRES_ROW("--ortho-weld-tol",
               "--ortho-weld-tol must be a number (metres; both the degenerate-line threshold "
               "and the duplicate bucket size)",
               ortho.weld_tolerance),
    {"--ortho-no-plan", kSwitch, kAlways, kNoGroup, "", "", toggle<ZF(ortho.plan), false>},
    METRES_ROW("--setback",
               "--setback must be a number (metres a face retreats from the selected edge, "
               "measured in that face's own plane -- NOT a radius; round-edges reports the radii "
               "it produced)",
               setback),
    {"--round-segments", kOptional, kAlways, kNoGroup,
     "--round-segments must be an integer in [1, 64] (quads across the fillet arc; 1 is exactly a "
     "chamfer, and past 64 a right-angled fillet mints vertices a weld would merge back)",
     "", integer<ZF(round_segments), 1, 64>},
    {"--bend-ref-start", kOptional, kAlways, kNoGroup, "--bend-ref-start must be X,Y,Z", "",
     xyz<ZF(bend.ref_start), ZF(bend_ref_start_given)>},
    {"--bend-ref-end", kOptional, kAlways, kNoGroup, "--bend-ref-end must be X,Y,Z", "",
     xyz<ZF(bend.ref_end), ZF(bend_ref_end_given)>},
    {"--bend-up", kOptional, kAlways, kNoGroup, "--bend-up must be X,Y,Z", "", xyz<ZF(bend.up)>},
    {"--bend-fit", kOptional, kAlways, kNoGroup,
     "--bend-fit must be stretch or preserve (preserve-length accepted). They are different "
     "FEATURES and not two settings of one: a curve shorter than the reference line is a refusal "
     "under preserve and a legitimate compression under stretch",
     "", word<ZF(bend.fit), kFitWords>},
    {"--bend-overhang", kOptional, kAlways, kNoGroup,
     "--bend-overhang must be extend or clamp. clamp is offered because it is occasionally what a "
     "caller wants (a flush end), never because it is safe: every overhanging vertex lands on the "
     "end point's cross-section",
     "", word<ZF(bend.overhang), kOverhangWords>},
    {"--mirror", kOptional, kAlways, kNoGroup, "", "", text<ZF(mirror)>},
    {"--p1", kOptional, kAlways, kNoGroup, "--p1 must be X,Y,Z", "", mirror_point<1>},
    {"--p2", kOptional, kAlways, kNoGroup, "--p2 must be X,Y,Z", "", mirror_point<2>},
    {"--p3", kOptional, kAlways, kNoGroup, "--p3 must be X,Y,Z", "", mirror_point<3>},
    {"--erase", kOptional, kAlways, kNoGroup, "", "", read_erase},
};
// clang-format on

#undef SIDE_ROW
#undef AXIS_ROW
#undef METRES_ROW

}  // namespace

// The way out for the table, which has internal linkage and cannot be named from other source
// files. When following a switch from here to its member, read the value in its toggle too, since
// several switches store false: --skip-hidden clears flatten.include_hidden, --tenon-at-min clears
// tenon_at_max, and --pair-a-female clears rabbet_pair.b_female. Those members therefore have to
// start out true for the switch to have any effect.
std::span<const FlagSpec> drawing_site_and_joinery_flags() {
    // The span takes its length from the array, so an added row is included without a count to
    // update. It is a view and copies nothing; the table has static storage, so the caller may
    // keep the span for the rest of the run. The rows are const and cannot be altered through it.
    return kDrawingSiteJoineryFlags;
}

}  // namespace zelkor
