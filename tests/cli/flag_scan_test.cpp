// The flag scan: every flag's refusal from one table of cases, missing values,
// the per-command readings, repeated flags, the deferred groups, the
// positional rule, and the scan order of the flag words.
#include "cli/flag_scan.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace zelkor {
namespace {

struct Scan {
    bool ok = false;
    std::string refusal;
    CliOptions o;
};

Scan scan(const std::string& command, const std::vector<std::string>& args,
          bool positional = false) {
    Scan s;
    const ScanContext context{command, is_render_family(command)};
    s.ok = scan_flags(args, context, positional, s.o, s.refusal);
    return s;
}

constexpr DeferredGroup kNow = DeferredGroup::kNone;
using G = DeferredGroup;

// One refused value: the command word it is scanned for, the flag, the value,
// the message (without its line end) and the group that defers it.
struct Refusal {
    const char* command;
    const char* flag;
    const char* value;
    const char* message;
    DeferredGroup group;
};

const std::string kSide =
    " must be length-min, length-max, width-min, width-max, thickness-min or thickness-max "
    "(underscores accepted for the hyphens). The THIN sides are sides too, which is why a "
    "confirmat in a shelf END and a dowel in a gable FACE are one operation and not two";
const std::string kAxis =
    " must be length, width or thickness -- the panel's OWN axes, which is what lets one spec cut "
    "the same joint into a board lying flat and into the same board stood on edge";

std::vector<Refusal> refusal_table() {
    static const std::string side_msgs[] = {"--groove-side" + kSide, "--rabbet-side" + kSide,
                                            "--rabbet-edge" + kSide, "--pair-a-side" + kSide,
                                            "--pair-a-edge" + kSide, "--pair-b-side" + kSide,
                                            "--pair-b-edge" + kSide, "--dowel-side" + kSide};
    static const std::string axis_msgs[] = {"--groove-run" + kAxis, "--tenon-axis" + kAxis,
                                            "--dowel-row" + kAxis};
    std::vector<Refusal> t = {
        // Elements and selections.
        {"x", "--from", "x", "--from must be a uint index", kNow},
        {"x", "--to", "-1", "--to must be a uint index", kNow},
        {"x", "--layer", "4294967296", "--layer must be a uint index", kNow},
        {"x", "--mat", "1.0", "--mat must be a uint index", kNow},
        {"x", "--material", "5x", "--mat must be a uint index", kNow},
        {"x", "--face", "0x10", "--face must be a uint FaceId", kNow},
        {"x", "--face", "7 ", "--face must be a uint FaceId", kNow},
        {"x", "--face", "", "--face must be a uint FaceId", kNow},
        {"x", "--verts", "1,,2",
         "--verts must be a comma-separated list of uint VertexIds (N0,N1,...)", kNow},
        {"x", "--target", "First", "--target must be one of midpoint|first|second", kNow},
        {"x", "--faces", "1,", "--faces must be a comma-separated list of uint FaceIds (N0,N1,...)",
         kNow},
        {"x", "--edge", "-2", "--edge must be a non-negative integer", kNow},
        {"x", "--vertex", "1.0", "--vertex must be a non-negative integer", kNow},
        {"tags", "--visible", "yes", "--visible must be 0|1|on|off", kNow},
        // Geometry.
        {"x", "--t", "1", "--t must be in the open interval (0,1)", kNow},
        {"x", "--t", "nan", "--t must be in the open interval (0,1)", kNow},
        {"x", "--dir", "0,0", "--dir must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--point", "a,b,c", "--point must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--normal", "1,2,3,4", "--normal must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--a", "", "--a must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--b", "inf,0,0", "--b must be X,Y,Z (comma-separated floats)", kNow},
        {"faces-scale-frame", "--size", "800x450", "--size must be X,Y,Z (comma-separated floats)",
         kNow},
        {"x", "--pivot", "1", "--pivot must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--path", "0,0,0", "--path must be 2+ space- or semicolon-separated X,Y,Z points",
         kNow},
        {"x", "--vector", "x", "--vector must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--kind", "Bend", "--kind must be bend|taper|twist|shear|radial-twist|radial-bend",
         kNow},
        {"x", "--amount", "2.5x", "--amount must be a float", kNow},
        {"x", "--amount", "1e39", "--amount must be a float", kNow},
        {"x", "--extent", "inf", "--extent must be a float", kNow},
        {"x", "--deform-axis", "0,0", "--deform-axis must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--up", "nan,0,0", "--up must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--origin", ",1,2", "--origin must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--distance", "abc", "--distance must be a float", kNow},
        {"x", "--count", "2.5", "--count must be a positive integer (K>=1)", kNow},
        {"x", "--count", "100001", "--count must be at most 100000", kNow},
        {"x", "--step", "1,2", "--step must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--width", "0", "--width must be a positive float", kNow},
        {"x", "--width", "nan", "--width must be a positive float", kNow},
        {"x", "--depth", "-1", "--depth must be a positive float", kNow},
        {"x", "--radius", "nan", "--radius must be a positive float", kNow},
        {"x", "--segments", "2", "--segments must be an integer >= 3", kNow},
        {"x", "--segments", "3.0", "--segments must be an integer >= 3", kNow},
        {"x", "--segments", "4097", "--segments must be at most 4096", kNow},
        {"x", "--height", "0", "--height must be a positive float", kNow},
        {"x", "--sill", "x", "--sill must be a float", kNow},
        {"x", "--thickness", "x", "--thickness must be a float", kNow},
        {"x", "--at", "1,2", "--at must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--points", "0,0,0;1,0,0",
         "--points must be at least 3 semicolon-separated X,Y,Z triples (comma-separated floats)",
         kNow},
        {"x", "--keep", "up",
         "--keep must be pos or neg (the side of the plane the normal points to, or the other "
         "one)",
         kNow},
        {"x", "--outward", "1", "--outward must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--eps", "x", "--eps must be a float", kNow},
        {"x", "--tolerance", "x", "--tolerance must be a float", kNow},
        {"faces-in-aabb", "--min", "1,2", "--min must be X,Y,Z (comma-separated floats)", kNow},
        {"faces-by-area", "--min", "0,0,0", "--min must be a number", kNow},
        {"faces-in-aabb", "--max", "1", "--max must be X,Y,Z (comma-separated floats)", kNow},
        {"faces-by-area", "--max", "x", "--max must be a number", kNow},
        // Screen and joinery (deferred).
        {"x", "--screen-dir", "diagonal", "--screen-dir must be horizontal|vertical",
         G::kScreenJoinery},
        {"x", "--blade-count", "0", "--blade-count must be a positive integer", G::kScreenJoinery},
        {"x", "--blade-count", "2147483648", "--blade-count must be a positive integer",
         G::kScreenJoinery},
        {"x", "--joinery-rows", "-3", "--joinery-rows must be a positive integer",
         G::kScreenJoinery},
        {"x", "--joinery-rows", "4294967297", "--joinery-rows must be a positive integer",
         G::kScreenJoinery},
        {"x", "--joinery-cols", "2x", "--joinery-cols must be a positive integer",
         G::kScreenJoinery},
        {"x", "--screen-width", "1e40", "--screen-width must be a float", G::kScreenJoinery},
        {"x", "--screen-height", "x", "--screen-height must be a float", G::kScreenJoinery},
        {"x", "--screen-relief", "x", "--screen-relief must be a float", G::kScreenJoinery},
        {"x", "--screen-frame-width", "x", "--screen-frame-width must be a float",
         G::kScreenJoinery},
        {"x", "--screen-frame-depth", "x", "--screen-frame-depth must be a float",
         G::kScreenJoinery},
        {"x", "--blade-thickness", "x", "--blade-thickness must be a float", G::kScreenJoinery},
        {"x", "--blade-depth", "x", "--blade-depth must be a float", G::kScreenJoinery},
        {"x", "--blade-angle", "abc", "--blade-angle must be a float", G::kScreenJoinery},
        {"x", "--blade-pitch", "x", "--blade-pitch must be a float", G::kScreenJoinery},
        {"x", "--joinery-frame-width", "x", "--joinery-frame-width must be a float",
         G::kScreenJoinery},
        {"x", "--joinery-frame-depth", "x", "--joinery-frame-depth must be a float",
         G::kScreenJoinery},
        {"x", "--joinery-mullion", "x", "--joinery-mullion must be a float", G::kScreenJoinery},
        {"x", "--joinery-transom", "x", "--joinery-transom must be a float", G::kScreenJoinery},
        {"x", "--joinery-glass", "x", "--joinery-glass must be a float", G::kScreenJoinery},
        {"x", "--joinery-inset", "x", "--joinery-inset must be a float", G::kScreenJoinery},
        {"x", "--joinery-leaf", "x", "--joinery-leaf must be a float", G::kScreenJoinery},
        {"x", "--joinery-sill-thickness", "x", "--joinery-sill-thickness must be a float",
         G::kScreenJoinery},
        {"x", "--joinery-sill-nose", "nan", "--joinery-sill-nose must be a float",
         G::kScreenJoinery},
        {"x", "--joinery-sill-overhang", "x", "--joinery-sill-overhang must be a float",
         G::kScreenJoinery},
        // Tiles (deferred).
        {"x", "--tile-pattern", "Herringbone",
         "--tile-pattern must be stack|running_bond|herringbone|chevron|basketweave|hexagon|"
         "octagon|irregular|i_block|diamonds|wood|tweed|wedge|hopscotch1|hopscotch2|hopscotch3|"
         "hopscotch4",
         G::kTile},
        {"x", "--tile-length", "x", "--tile-length must be a float", G::kTile},
        {"x", "--tile-width", "x", "--tile-width must be a float", G::kTile},
        {"x", "--tile-joint", "abc", "--tile-joint must be a float", G::kTile},
        {"x", "--tile-row-offset", "x", "--tile-row-offset must be a float", G::kTile},
        {"x", "--tile-rotation", "x", "--tile-rotation must be a float", G::kTile},
        {"x", "--tile-chevron", "x", "--tile-chevron must be a float", G::kTile},
        {"x", "--tile-tweed", "x", "--tile-tweed must be a float", G::kTile},
        {"x", "--tile-slats", "inf", "--tile-slats must be a float", G::kTile},
        {"x", "--tile-slats", "3e9", "--tile-slats must be a float", G::kTile},
        {"x", "--tile-relief", "x", "--tile-relief must be a float", G::kTile},
        {"x", "--tile-origin", "0.25,", "--tile-origin must be U,V", G::kTile},
        {"x", "--tile-seed", "-1", "--tile-seed must be a non-negative integer", G::kTile},
        {"x", "--tile-seed", "2147483648", "--tile-seed must be a non-negative integer", G::kTile},
        {"x", "--tile-materials", "2,x,4", "--tile-materials must be comma-separated material ids",
         G::kTile},
        // Roofs and railings (deferred).
        {"x", "--roof-base-z", "x", "--roof-base-z must be a float", G::kRoofRailing},
        {"x", "--roof-slab", "x", "--roof-slab must be a float", G::kRoofRailing},
        {"x", "--roof-overhang", "x", "--roof-overhang must be a float", G::kRoofRailing},
        {"x", "--roof-parapet", "x", "--roof-parapet must be a float", G::kRoofRailing},
        {"x", "--roof-parapet-thick", "x", "--roof-parapet-thick must be a float", G::kRoofRailing},
        {"x", "--roof-parapet-inset", "x", "--roof-parapet-inset must be a float", G::kRoofRailing},
        {"x", "--roof-fascia", "x", "--roof-fascia must be a float", G::kRoofRailing},
        {"x", "--roof-fascia-thick", "x", "--roof-fascia-thick must be a float", G::kRoofRailing},
        {"x", "--roof-pitch", "steep", "--roof-pitch must be a float", G::kRoofRailing},
        {"x", "--roof-step", "x", "--roof-step must be a float", G::kRoofRailing},
        {"x", "--rail-stair-shape", "left", "--rail-stair-shape must be straight|l|u",
         G::kRoofRailing},
        {"x", "--rail-infill", "Glass", "--rail-infill must be none|bars|rails|glass",
         G::kRoofRailing},
        {"x", "--rail-height", "x", "--rail-height must be a float", G::kRoofRailing},
        {"x", "--rail-post-spacing", "x", "--rail-post-spacing must be a float", G::kRoofRailing},
        {"x", "--rail-post", "x", "--rail-post must be a float", G::kRoofRailing},
        {"x", "--rail-max-gap", "x", "--rail-max-gap must be a float", G::kRoofRailing},
        {"x", "--rail-bar", "x", "--rail-bar must be a float", G::kRoofRailing},
        {"x", "--rail-glass", "x", "--rail-glass must be a float", G::kRoofRailing},
        // Lights and indices.
        {"x", "--light-kind", "Sun", "--light-kind must be sun|rect|point|spot", kNow},
        {"x", "--light-pos", "1,2", "--light-pos must be X,Y,Z", kNow},
        {"x", "--light-dir", "x", "--light-dir must be X,Y,Z", kNow},
        {"x", "--light-up", "x", "--light-up must be X,Y,Z", kNow},
        {"x", "--light-colour", "1,0.5", "--light-colour must be X,Y,Z", kNow},
        {"x", "--light-color", "1,0.5", "--light-color must be X,Y,Z", kNow},
        {"x", "--light-size", "2X1", "--light-size must be WxH", kNow},
        {"x", "--light-cone", "30", "--light-cone must be INNER,OUTER (degrees)", kNow},
        {"x", "--light-intensity", "x", "--light-intensity must be a float", kNow},
        {"x", "--enabled", "yes", "--enabled must be 0|1|on|off", kNow},
        {"x", "--active", "ON", "--active must be 0|1|on|off", kNow},
        {"x", "--index", "-1", "--index must be a non-negative integer", kNow},
        {"x", "--index", "2.5", "--index must be a non-negative integer", kNow},
        {"x", "--index", "4294967296", "--index must be a non-negative integer", kNow},
        {"x", "--update-from", "2.5", "--update-from must be a non-negative integer", kNow},
        // Transforms and texture mapping.
        {"x", "--translate", "x", "--translate must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--position", "x", "--position must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--rotate", "0,90", "--rotate must be RX,RY,RZ (comma-separated floats, degrees)",
         kNow},
        {"x", "--scale", "2x", "--scale must be a number", kNow},
        {"x", "--scale", "2,1", "--scale must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--delta", "x", "--delta must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--offset", "m1.5", "--offset must be a number", kNow},
        {"x", "--pitch", "x", "--pitch must be a number", kNow},
        {"x", "--axis", "x", "--axis must be X,Y,Z (comma-separated floats)", kNow},
        {"x", "--set-scale", "x", "--set-scale must be a number", kNow},
        {"x", "--angle", "x", "--angle must be a number (degrees)", kNow},
        {"x", "--uv-pattern", "Brick", "--uv-pattern must be none, checker or brick", kNow},
        {"x", "--uv-scale", "0.2", "--uv-scale must be W,H (tile size in metres, e.g. 0.2,0.1)",
         kNow},
        {"x", "--uv-scale", "-0.2,0.1", "--uv-scale components must be > 0", kNow},
        {"x", "--uv-offset", "1", "--uv-offset must be U,V (in tiles, e.g. 0.5,0)", kNow},
        {"x", "--uv-rotation", "x", "--uv-rotation must be a number (degrees)", kNow},
        // Materials and rendering.
        {"x", "--albedo", "1,0.5", "--albedo must be R,G,B (comma-separated floats)", kNow},
        {"x", "--roughness", "x", "--roughness must be a number", kNow},
        {"x", "--metallic", "x", "--metallic must be a number", kNow},
        {"x", "--opacity", "x", "--opacity must be a number", kNow},
        {"still", "--size", "800.5x450", "--size must be WxH with positive integers (e.g. 800x450)",
         kNow},
        {"pathtrace", "--size", "16385x100", "--size must be at most 16384x16384", kNow},
        {"x", "--section-plane", "0,6,0",
         "--section-plane must be PX,PY,PZ;NX,NY,NZ (e.g. 0,6,0;0,-1,0)", kNow},
        {"x", "--section-plane", "0,6,0;0,0,0", "--section-plane normal must not be zero", kNow},
        {"x", "--ssaa", "0", "--ssaa must be an integer N >= 1", kNow},
        {"x", "--ssaa", "9", "--ssaa must be at most 8", kNow},
        {"x", "--vignette-strength", "1.01", "--vignette-strength must be a float in 0..1", kNow},
        {"x", "--exposure", "0.04", "--exposure must be a float in 0.05..8", kNow},
        {"x", "--exposure", "nan", "--exposure must be a float in 0.05..8", kNow},
        {"x", "--spp", "x16", "--spp must begin with an integer (samples per pixel)", kNow},
        {"x", "--spp", "99999999999", "--spp must begin with an integer (samples per pixel)", kNow},
        {"x", "--spp", "65537", "--spp must be at most 65536", kNow},
        {"x", "--region", "0,,320,240", "--region must be x,y,w,h (comma-separated ints)", kNow},
        // Buildings, profiles and walls.
        {"x", "--bwidth", "0", "--bwidth must be a positive float", kNow},
        {"x", "--bdepth", "nan", "--bdepth must be a positive float", kNow},
        {"x", "--storeys", "2.5", "--storeys must be a positive integer (N>=1)", kNow},
        {"x", "--storeys", "201", "--storeys must be at most 200", kNow},
        {"x", "--storey-height", "-1", "--storey-height must be a positive float", kNow},
        {"x", "--wing-width", "12m", "--wing-width must be a positive float", kNow},
        {"x", "--profile-scale", "x", "--profile-scale must be a float", G::kProfile},
        {"x", "--profile-z", "abc", "--profile-z must be a float", G::kProfile},
        {"x", "--loft-samples", "-1", "--loft-samples must be a non-negative integer", G::kProfile},
        {"x", "--wall-justify", "middle", "--wall-justify must be left, center or right", G::kWall},
        {"x", "--wall-height", "x", "--wall-height must be a float", G::kWall},
        {"x", "--wall-thickness", "x", "--wall-thickness must be a float", G::kWall},
        // Stairs (deferred).
        {"x", "--rise", "2.8m", "--rise must be a float", G::kStair},
        {"x", "--run", "x", "--run must be a float", G::kStair},
        {"x", "--landing-depth", "x", "--landing-depth must be a float", G::kStair},
        {"x", "--tread-thickness", "x", "--tread-thickness must be a float", G::kStair},
        {"x", "--nosing", "x", "--nosing must be a float", G::kStair},
        {"x", "--well-gap", "x", "--well-gap must be a float", G::kStair},
        {"x", "--stringer-depth", "x", "--stringer-depth must be a float", G::kStair},
        {"x", "--landing-after", "2.5", "--landing-after must be a non-negative integer",
         G::kStair},
        {"x", "--shape", "helical", "--shape must be straight, l or u (helical is out of scope)",
         G::kStair},
        {"x", "--stringers", "both", "--stringers must be sawtooth, housed, mixed or none",
         G::kStair},
        // Plans and labels.
        {"x", "--plan-height", "1.2m", "--plan-height must be a number (metres)", kNow},
        {"x", "--plan-base-z", "x", "--plan-base-z must be a number (metres, the storey floor)",
         kNow},
        {"x", "--cursor", "4.5", "--cursor must be X,Y in plan metres", kNow},
        {"x", "--snap-radius", "x", "--snap-radius must be a number (plan metres)", kNow},
        {"x", "--label-at", "1,2", "--label-at must be X,Y,Z", kNow},
        {"x", "--label-height", "0", "--label-height must be a positive number (metres)", kNow},
        {"x", "--label-tag", "-2", "--label-tag must be an integer >= -1 (-1 = untagged)", kNow},
        {"x", "--label-tag", "2147483648", "--label-tag must be an integer >= -1 (-1 = untagged)",
         kNow},
        // Site.
        {"x", "--contour-tol", "0",
         "--contour-tol must be a positive number (metres: how far apart two contour ends may be "
         "and still be joined)",
         kNow},
        {"x", "--contour-elev-tol", "-0.5",
         "--contour-elev-tol must be a non-negative number (metres of z step a join may bridge)",
         kNow},
        {"x", "--contour-spread", "-0.5",
         "--contour-spread must be a non-negative number (metres: how non-level a single contour "
         "may be before it is refused)",
         kNow},
        {"x", "--chain-weld-tol", "0",
         "--chain-weld-tol must be a positive number (plan metres; it is the lattice the chainer "
         "snaps endpoints onto, not a mesh weld)",
         kNow},
        {"x", "--to-z", "x", "--to-z must be a number (world metres)", kNow},
        {"x", "--along", "Z", "--along must be z or normal", kNow},
        {"x", "--base-z", "x",
         "--base-z must be a number (world metres: the level the masses "
         "stand on)",
         kNow},
        {"x", "--road-half-width", "0",
         "--road-half-width must be a positive number (metres, half the carriageway)", kNow},
        {"x", "--road-drop", "x",
         "--road-drop must be a number (metres; POSITIVE is a fill, NEGATIVE a cutting)", kNow},
        {"x", "--road-slope", "0",
         "--road-slope must be a positive number: horizontal run per unit rise, so 2 is the "
         "\"2:1\" batter",
         kNow},
        {"x", "--road-sides", "Both", "--road-sides must be both, left, right or none", kNow},
        {"x", "--edge-ids", "1,,2",
         "--edge-ids must be a comma-separated list of uint EdgeIds (N0,N1,...)", kNow},
        {"x", "--grid", "0",
         "--grid must be a positive number (metres: the longest piece a divided edge may be left "
         "in)",
         kNow},
        {"x", "--max-pieces", "0",
         "--max-pieces must be an integer >= 1 (edge-grid-divide REFUSES rather than truncating "
         "past it)",
         kNow},
        {"x", "--max-pieces", "1000001", "--max-pieces must be at most 1000000", kNow},
        // Boards and joints.
        {"x", "--panel-origin", "1,2", "--panel-origin must be X,Y,Z", kNow},
        {"x", "--panel-length", "inf",
         "--panel-length must be a number (metres, the long dimension)", kNow},
        {"x", "--panel-width", "0.4m", "--panel-width must be a number (metres, across the board)",
         kNow},
        {"x", "--panel-thickness", "x",
         "--panel-thickness must be a number (metres, through the board)", kNow},
        {"x", "--panel-weld-eps", "x",
         "--panel-weld-eps must be a number (metres; 1e-5 by default, NOT the mesh-wide 1e-4 -- "
         "see joinery note 7)",
         kNow},
        {"x", "--panel-cut-mat", "-1",
         "--panel-cut-mat must be an integer in [0, 4294967295] (material id for the surfaces the "
         "cut EXPOSES)",
         kNow},
        {"x", "--panel-cut-mat", "4294967296",
         "--panel-cut-mat must be an integer in [0, 4294967295] (material id for the surfaces the "
         "cut EXPOSES)",
         kNow},
        {"x", "--groove-purpose", "led",
         "--groove-purpose must be led-strip, sliding-door-track or flush-handle", kNow},
        {"x", "--groove-side", "thickness max", side_msgs[0].c_str(), kNow},
        {"x", "--groove-run", "x", axis_msgs[0].c_str(), kNow},
        {"x", "--groove-offset", "x",
         "--groove-offset must be a number (metres from the low edge of the remaining in-face "
         "axis; the 32 of System 32)",
         kNow},
        {"x", "--groove-width", "x", "--groove-width must be a number (metres across the channel)",
         kNow},
        {"x", "--groove-depth", "x", "--groove-depth must be a number (metres into the board)",
         kNow},
        {"x", "--groove-stop-start", "x",
         "--groove-stop-start must be a number (metres short of the start of the run; 0 runs out "
         "to the edge)",
         kNow},
        {"x", "--groove-stop-end", "x",
         "--groove-stop-end must be a number (metres short of the end of the run; 0 runs out to "
         "the edge)",
         kNow},
        {"x", "--rabbet-side", "x", side_msgs[1].c_str(), kNow},
        {"x", "--rabbet-edge", "x", side_msgs[2].c_str(), kNow},
        {"x", "--rabbet-width", "x",
         "--rabbet-width must be a number (metres across the face, in from the edge)", kNow},
        {"x", "--rabbet-depth", "x",
         "--rabbet-depth must be a number (metres into the board, down from the side)", kNow},
        {"x", "--pair-a-side", "x", side_msgs[3].c_str(), kNow},
        {"x", "--pair-a-edge", "x", side_msgs[4].c_str(), kNow},
        {"x", "--pair-b-side", "x", side_msgs[5].c_str(), kNow},
        {"x", "--pair-b-edge", "x", side_msgs[6].c_str(), kNow},
        {"x", "--pair-lap", "x",
         "--pair-lap must be a number (metres the two boards overlap, measured along the faces)",
         kNow},
        {"x", "--pair-a-depth", "x", "--pair-a-depth must be a number (metres A is rabbeted)",
         kNow},
        {"x", "--pair-b-depth", "x", "--pair-b-depth must be a number (metres B is rabbeted)",
         kNow},
        {"x", "--pair-clearance", "x",
         "--pair-clearance must be a number (metres of fit gap, added to the FEMALE rabbet's "
         "width only; 0 is a press fit)",
         kNow},
        {"x", "--panel-b-origin", "1", "--panel-b-origin must be X,Y,Z", kNow},
        {"x", "--panel-b-length", "x", "--panel-b-length must be a number (metres)", kNow},
        {"x", "--panel-b-width", "x", "--panel-b-width must be a number (metres)", kNow},
        {"x", "--panel-b-thickness", "x", "--panel-b-thickness must be a number (metres)", kNow},
        {"x", "--tenon-axis", "x", axis_msgs[1].c_str(), kNow},
        {"x", "--tenon-u-size", "x", "--tenon-u-size must be a number (metres of footprint on u)",
         kNow},
        {"x", "--tenon-v-size", "x", "--tenon-v-size must be a number (metres of footprint on v)",
         kNow},
        {"x", "--tenon-u-offset", "x",
         "--tenon-u-offset must be a number (metres from u=0; unset means CENTRED, which is what "
         "centered_tenon computes)",
         kNow},
        {"x", "--tenon-v-offset", "x",
         "--tenon-v-offset must be a number (metres from v=0; unset means CENTRED)", kNow},
        {"x", "--tenon-length", "x",
         "--tenon-length must be a number (metres the joint projects; panel-mortise negates it "
         "for you)",
         kNow},
        {"x", "--dowel-side", "x", side_msgs[7].c_str(), kNow},
        {"x", "--dowel-row", "x", axis_msgs[2].c_str(), kNow},
        {"x", "--dowel-row-offset", "x",
         "--dowel-row-offset must be a number (metres along the OTHER in-face axis)", kNow},
        {"x", "--dowel-first", "x",
         "--dowel-first must be a number (metres along the row to the first hole's centre)", kNow},
        {"x", "--dowel-pitch", "x",
         "--dowel-pitch must be a number (metres centre to centre; 0.032 is the System 32 pitch)",
         kNow},
        {"x", "--dowel-count", "100001",
         "--dowel-count must be an integer in [1, 100000] (holes in the row)", kNow},
        {"x", "--dowel-diameter", "x", "--dowel-diameter must be a number (metres)", kNow},
        {"x", "--dowel-depth", "x",
         "--dowel-depth must be a number (metres from the drilled surface; a hole that comes out "
         "the far side is a torus and is refused)",
         kNow},
        {"x", "--dowel-segments", "12.5",
         "--dowel-segments must be an integer in [3, 256] (sides of the inscribed polygon standing "
         "in for the bore; 12 puts the worst-case error inside a wood dowel's interference)",
         kNow},
        // Sheets.
        {"x", "--sheet-width", "x", "--sheet-width must be a number (metres of stock sheet)", kNow},
        {"x", "--sheet-height", "x", "--sheet-height must be a number (metres of stock sheet)",
         kNow},
        {"x", "--sheet-thickness", "x",
         "--sheet-thickness must be a number (metres; it is half the BOARD KEY, not a modelling "
         "depth)",
         kNow},
        {"x", "--sheet-trim", "x",
         "--sheet-trim must be a number (metres off EACH of the four edges, which is what a shop "
         "means by \"trim 5\")",
         kNow},
        {"x", "--sheet-kerf", "3.2mm",
         "--sheet-kerf must be a number (metres of saw blade; 0.0032 is a panel saw, 0.006 a "
         "router bit, 0 a laser)",
         kNow},
        {"x", "--sheet-faces", "3",
         "--sheet-faces must be an integer in [0, 2] (finished faces the BOARD has: 0, 1 or 2)",
         kNow},
        // Nodes, soft moves, alignment and renames.
        {"x", "--node-match", "EXACT", "--node-match must be exact, contains, prefix or suffix",
         kNow},
        {"x", "--soft-delta", "1,2", "--soft-delta must be X,Y,Z", kNow},
        {"x", "--soft-radius", "0",
         "--soft-radius must be a number (metres of influence; a zero radius is a division by "
         "zero in the weight, not \"move only the handle\")",
         kNow},
        {"x", "--soft-curve", "x", "--soft-curve must be linear, smooth, sharp or constant", kNow},
        {"x", "--soft-metric", "geodesic", "--soft-metric must be surface or space", kNow},
        {"x", "--soft-weld-tol", "x",
         "--soft-weld-tol must be a number (metres; two vertices this close are \"coincident\" for "
         "the coincident_unreached count -- it does NOT bridge the graph)",
         kNow},
        {"x", "--soft-move-eps", "x",
         "--soft-move-eps must be a number (metres; a displacement shorter than this does not "
         "count as a move. 0 is legal and counts every displacement)",
         kNow},
        {"x", "--align-axis", "w", "--align-axis must be x, y or z", kNow},
        {"x", "--align-mode", "Centre",
         "--align-mode must be min, centre (or center), max or distribute", kNow},
        {"x", "--rename-start", "-1000001",
         "--rename-start must be an integer in [-1000000, 1000000] (first value of {n})", kNow},
        {"x", "--rename-step", "x",
         "--rename-step must be an integer in [-1000000, 1000000] (how much {n} advances per "
         "node)",
         kNow},
        {"x", "--rename-pad", "13",
         "--rename-pad must be an integer in [0, 12] (digits to zero-pad {n} to; 0 is no padding)",
         kNow},
        // Drawing sets, rounding, bends and mirrors.
        {"x", "--ortho-weld-tol", "x",
         "--ortho-weld-tol must be a number (metres; both the degenerate-line threshold and the "
         "duplicate bucket size)",
         kNow},
        {"x", "--setback", "x",
         "--setback must be a number (metres a face retreats from the selected edge, measured in "
         "that face's own plane -- NOT a radius; round-edges reports the radii it produced)",
         kNow},
        {"x", "--round-segments", "65",
         "--round-segments must be an integer in [1, 64] (quads across the fillet arc; 1 is "
         "exactly a chamfer, and past 64 a right-angled fillet mints vertices a weld would merge "
         "back)",
         kNow},
        {"x", "--bend-ref-start", "1", "--bend-ref-start must be X,Y,Z", kNow},
        {"x", "--bend-ref-end", "1", "--bend-ref-end must be X,Y,Z", kNow},
        {"x", "--bend-up", "1", "--bend-up must be X,Y,Z", kNow},
        {"x", "--bend-fit", "Preserve",
         "--bend-fit must be stretch or preserve (preserve-length accepted). They are different "
         "FEATURES and not two settings of one: a curve shorter than the reference line is a "
         "refusal under preserve and a legitimate compression under stretch",
         kNow},
        {"x", "--bend-overhang", "flush",
         "--bend-overhang must be extend or clamp. clamp is offered because it is occasionally "
         "what a caller wants (a flush end), never because it is safe: every overhanging vertex "
         "lands on the end point's cross-section",
         kNow},
        {"x", "--p1", "1,2", "--p1 must be X,Y,Z", kNow},
        {"x", "--p2", "x", "--p2 must be X,Y,Z", kNow},
        {"x", "--p3", "x", "--p3 must be X,Y,Z", kNow},
    };
    return t;
}

TEST(FlagRefusals, EveryCaseRefusesWithItsMessage) {
    for (const Refusal& r : refusal_table()) {
        const Scan s = scan(r.command, {r.flag, r.value, "--face", "3"});
        if (r.group == kNow) {
            EXPECT_FALSE(s.ok) << r.flag << " " << r.value;
            EXPECT_EQ(s.refusal, r.message) << r.flag << " " << r.value;
            EXPECT_FALSE(s.o.face_given) << "the scan must stop at " << r.flag;
        } else {
            EXPECT_TRUE(s.ok) << r.flag;
            const DeferredError& e = s.o.deferred_error(r.group);
            EXPECT_TRUE(e.set) << r.flag << " " << r.value;
            EXPECT_EQ(e.text, r.message) << r.flag << " " << r.value;
            EXPECT_TRUE(s.o.face_given) << "a deferred refusal lets the scan go on: " << r.flag;
        }
    }
}

TEST(FlagRefusals, EveryRefusingFlagHasACase) {
    std::set<std::string> covered;
    for (const Refusal& r : refusal_table()) covered.insert(r.flag);
    for (const FlagSpec& spec : flag_table()) {
        if (spec.message.empty()) continue;
        EXPECT_TRUE(covered.count(std::string(spec.word))) << "no refusal case for " << spec.word;
    }
}

TEST(FlagRefusals, RefusedValueLeavesTheOptionAsItWas) {
    const Scan s = scan("x", {"--face", "3", "--face", "x"});
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.o.face, 3u);
    const Scan d = scan("x", {"--tile-seed", "4", "--tile-seed", "-1"});
    EXPECT_EQ(d.o.tile.seed, 4);
    const Scan l = scan("x", {"--light-pos", "1,2,3", "--light-pos", "4,5"});
    EXPECT_EQ(l.o.light.position, (Vec3{1, 2, 3}));
}

TEST(MissingValues, TheThirtyNineFlagsRefuse) {
    struct Case {
        const char* command;
        const char* flag;
        const char* message;
    };
    const Case cases[] = {
        {"x", "--dir", "--dir requires X,Y,Z (comma-separated floats)"},
        {"x", "--point", "--point requires X,Y,Z (comma-separated floats)"},
        {"x", "--normal", "--normal requires X,Y,Z (comma-separated floats)"},
        {"x", "--a", "--a requires X,Y,Z (comma-separated floats)"},
        {"x", "--b", "--b requires X,Y,Z (comma-separated floats)"},
        {"x", "--size", "--size requires X,Y,Z (comma-separated floats)"},
        {"x", "--pivot", "--pivot requires X,Y,Z (comma-separated floats)"},
        {"x", "--path", "--path requires \"X,Y,Z X,Y,Z ...\""},
        {"x", "--vector", "--vector requires X,Y,Z (comma-separated floats)"},
        {"x", "--deform-axis", "--deform-axis requires X,Y,Z (comma-separated floats)"},
        {"x", "--up", "--up requires X,Y,Z (comma-separated floats)"},
        {"x", "--origin", "--origin requires X,Y,Z (comma-separated floats)"},
        {"x", "--step", "--step requires X,Y,Z (comma-separated floats)"},
        {"x", "--at", "--at requires X,Y,Z (comma-separated floats)"},
        {"x", "--points",
         "--points requires X,Y,Z;X,Y,Z;X,Y,Z[;...] (at least 3 semicolon-separated, "
         "comma-separated-float triples)"},
        {"x", "--outward", "--outward requires X,Y,Z (comma-separated floats)"},
        {"x", "--min", "--min must be a number"},
        {"x", "--max", "--max must be a number"},
        {"faces-in-aabb", "--min", "--min requires X,Y,Z (comma-separated floats)"},
        {"faces-in-aabb", "--max", "--max requires X,Y,Z (comma-separated floats)"},
        {"x", "--region", "--region requires x,y,w,h (comma-separated ints)"},
        {"x", "--translate", "--translate requires X,Y,Z (comma-separated floats)"},
        {"x", "--position", "--position requires X,Y,Z (comma-separated floats)"},
        {"x", "--rotate", "--rotate requires RX,RY,RZ (comma-separated floats, degrees)"},
        {"x", "--scale", "--scale requires a number"},
        {"x", "--delta", "--delta requires X,Y,Z (comma-separated floats)"},
        {"x", "--offset", "--offset requires a number"},
        {"x", "--pitch", "--pitch requires a number"},
        {"x", "--axis", "--axis requires X,Y,Z (comma-separated floats)"},
        {"x", "--set-scale", "--set-scale requires a number"},
        {"x", "--uv-pattern", "--uv-pattern requires none, checker or brick"},
        {"x", "--uv-scale", "--uv-scale requires W,H (tile size in metres)"},
        {"x", "--uv-offset", "--uv-offset requires U,V (in tiles)"},
        {"x", "--uv-rotation", "--uv-rotation requires a number (degrees)"},
        {"x", "--albedo", "--albedo requires R,G,B (comma-separated floats)"},
        {"x", "--roughness", "--roughness requires a number"},
        {"x", "--metallic", "--metallic requires a number"},
        {"x", "--opacity", "--opacity requires a number"},
        {"x", "--ssaa", "--ssaa requires an integer N >= 1"},
        {"x", "--exposure", "--exposure requires a float in 0.05..8"},
        {"layers", "--visible", "--visible must be 0|1|on|off"},
    };
    std::set<std::string> words;
    for (const Case& c : cases) {
        const Scan s = scan(c.command, {"--face", "2", c.flag});
        EXPECT_FALSE(s.ok) << c.flag;
        EXPECT_EQ(s.refusal, c.message) << c.flag;
        words.insert(c.flag);
    }
    EXPECT_EQ(words.size(), 39u);
    // Exactly these flags refuse a missing value.
    std::set<std::string> required;
    for (const FlagSpec& spec : flag_table()) {
        if (spec.use == ValueUse::kRequired) required.insert(std::string(spec.word));
    }
    EXPECT_EQ(required, words);
}

TEST(MissingValues, OtherValueFlagsAreIgnoredWhenLast) {
    for (const char* flag :
         {"--face",  "--edge",      "--from",         "--eps",         "--t",
          "--faces", "--light-pos", "--p1",           "--angle",       "--section-plane",
          "--spp",   "--label-at",  "--panel-origin", "--soft-delta",  "--tile-seed",
          "--index", "--kind",      "--count",        "--image-width", "--out"}) {
        const Scan s = scan("x", {flag}, true);
        EXPECT_TRUE(s.ok) << flag << ": " << s.refusal;
        EXPECT_TRUE(s.o.in.empty()) << "a flag word is never a positional input";
        EXPECT_FALSE(s.o.out_given);
    }
    // --size in the render family and --visible for faces-aabb need no value.
    EXPECT_TRUE(scan("still", {"--size"}).ok);
    const Scan v = scan("faces-aabb", {"--visible"});
    EXPECT_TRUE(v.ok);
    EXPECT_TRUE(v.o.visible_only);
    for (const char* last : {"--eps", "--t"}) {
        const Scan t = scan("x", {last});
        EXPECT_TRUE(t.ok) << last;
        EXPECT_EQ(t.o.eps, 0.999f);
        EXPECT_EQ(t.o.t, 0.5f);
    }
}

TEST(AcceptedValues, IndicesAndNumbersTakeTheirDocumentedForms) {
    struct Case {
        const char* flag;
        const char* value;
    };
    for (const Case& c : std::initializer_list<Case>{{"--face", "4294967295"},
                                                     {"--face", "+7"},
                                                     {"--face", " 7"},
                                                     {"--face", "-0"},
                                                     {"--t", "1e-7"},
                                                     {"--width", "1e-3"},
                                                     {"--amount", "-3"},
                                                     {"--amount", ".5"},
                                                     {"--amount", "5."},
                                                     {"--segments", "3"},
                                                     {"--count", "-2"},
                                                     {"--index", "4294967295"},
                                                     {"--label-tag", "-1"},
                                                     {"--vignette-strength", "0"},
                                                     {"--vignette-strength", "1"},
                                                     {"--exposure", "0.05"},
                                                     {"--exposure", "8"},
                                                     {"--region", "-10,0,5,5"},
                                                     {"--panel-cut-mat", "4294967295"},
                                                     {"--dowel-count", "100000"},
                                                     {"--round-segments", "1"},
                                                     {"--rename-start", "-1000000"},
                                                     {"--soft-radius", "1e-6"},
                                                     {"--ssaa", "8"},
                                                     {"--max-pieces", "1000000"}}) {
        const Scan s = scan("x", {c.flag, c.value});
        EXPECT_TRUE(s.ok) << c.flag << " " << c.value << ": " << s.refusal;
    }
    const Scan f = scan("x", {"--face", "+7", "--mat", "-0", "--spp", "16x", "--offset", "1.5m"});
    EXPECT_EQ(f.o.face, 7u);
    EXPECT_EQ(f.o.mat, 0u);
    EXPECT_TRUE(f.o.mat_given);
    EXPECT_EQ(f.o.spp, 16);
    EXPECT_EQ(f.o.offset, 1.5f);
}

TEST(AcceptedValues, WordsAndCompoundValuesFillTheirFields) {
    const Scan s = scan("x", {"--target",
                              "first",
                              "--kind",
                              "radial-bend",
                              "--keep",
                              "+",
                              "--light-kind",
                              "omni",
                              "--light-size",
                              "2x1",
                              "--light-cone",
                              "30,45",
                              "--enabled",
                              "off",
                              "--scale",
                              "2",
                              "--uv-scale",
                              "0.2,0.1",
                              "--section-plane",
                              "0,6,0;0,-1,0",
                              "--tile-pattern",
                              "running-bond",
                              "--rail-infill",
                              "glass-panel",
                              "--rail-stair-shape",
                              "L",
                              "--stringers",
                              "none",
                              "--road-sides",
                              "left",
                              "--align-mode",
                              "center",
                              "--bend-fit",
                              "preserve-length",
                              "--bend-overhang",
                              "extend-tangent",
                              "--groove-side",
                              "Thickness_Max",
                              "--groove-run",
                              "WIDTH",
                              "--tile-slats",
                              "3.9",
                              "--wall-justify",
                              "centre",
                              "--screen-dir",
                              "h"});
    ASSERT_TRUE(s.ok) << s.refusal;
    EXPECT_EQ(s.o.target, 1);
    EXPECT_EQ(s.o.kind, 5);
    EXPECT_TRUE(s.o.kind_given);
    EXPECT_TRUE(s.o.keep_positive);
    EXPECT_EQ(s.o.light.kind, 2);
    EXPECT_EQ(s.o.light.size[0], 2.0f);
    EXPECT_EQ(s.o.light.cone_outer, 45.0f);
    EXPECT_FALSE(s.o.enabled);
    EXPECT_TRUE(s.o.enabled_given);
    EXPECT_EQ(s.o.scale, 2.0f);
    EXPECT_FALSE(s.o.scale_xyz_given);
    EXPECT_EQ(s.o.uv_scale[1], 0.1f);
    EXPECT_EQ(s.o.section_normal, (Vec3{0, -1, 0}));
    EXPECT_TRUE(s.o.section_plane_given);
    EXPECT_FALSE(s.o.section);
    EXPECT_EQ(s.o.tile.pattern, 1);
    EXPECT_EQ(s.o.railing.infill, 3);
    EXPECT_EQ(s.o.rail_stair_shape, 1);
    EXPECT_EQ(s.o.stair.right_stringer, 0);
    EXPECT_EQ(s.o.stair.left_stringer, 0);
    EXPECT_TRUE(s.o.road.left);
    EXPECT_FALSE(s.o.road.right);
    EXPECT_EQ(s.o.align_mode, 1);
    EXPECT_EQ(s.o.bend.fit, 1);
    EXPECT_EQ(s.o.bend.overhang, 0);
    EXPECT_EQ(s.o.groove.side, 5);
    EXPECT_EQ(s.o.groove.run, 1);
    EXPECT_EQ(s.o.tile.slats, 3);
    EXPECT_EQ(s.o.wall_justify, 1);
    EXPECT_EQ(s.o.screen.direction, 0);
    for (const auto& d : s.o.deferred) EXPECT_FALSE(d.set);
}

TEST(AcceptedValues, SharedAndMultiFieldFlags) {
    const Scan s = scan("x", {"--roof-overhang",
                              "0.5",
                              "--rail-post",
                              "0.05",
                              "--angle",
                              "45",
                              "--no-cap",
                              "--vignette-strength",
                              "0.5",
                              "--scale",
                              "2,3,4",
                              "--blade-count",
                              "12",
                              "--p3",
                              "1,1,1",
                              "--p1",
                              "2,0,0",
                              "--erase",
                              "YES",
                              "--image-width",
                              "3,5"});
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.o.flat_roof.overhang, 0.5f);
    EXPECT_EQ(s.o.pitched_roof.overhang, 0.5f);
    EXPECT_EQ(s.o.skeleton_roof.overhang, 0.5f);
    EXPECT_EQ(s.o.pitched_roof.step, 0.25f);
    EXPECT_EQ(s.o.railing.post_width, 0.05f);
    EXPECT_EQ(s.o.railing.post_depth, 0.05f);
    EXPECT_EQ(s.o.soften_angle, 45.0f);
    EXPECT_EQ(s.o.facing_angle, 45.0f);
    EXPECT_EQ(s.o.turn_angle, 45.0f);
    EXPECT_FALSE(s.o.cap);
    EXPECT_TRUE(s.o.loft_no_cap);
    EXPECT_TRUE(s.o.vignette);
    EXPECT_EQ(s.o.scale_xyz, (Vec3{2, 3, 4}));
    EXPECT_EQ(s.o.scale, 1.0f);
    EXPECT_EQ(s.o.screen.spacing_by_count, 1);
    ASSERT_EQ(s.o.mirror_points.size(), 3u);
    EXPECT_EQ(s.o.mirror_points[0], (Vec3{2, 0, 0}));
    EXPECT_EQ(s.o.mirror_points[1], (Vec3{0, 0, 0}));
    EXPECT_FALSE(s.o.erase);
    EXPECT_FALSE(s.o.image_width_given);  // ignored silently

    const Scan pitch = scan("x", {"--blade-count", "12", "--blade-pitch", "0.2"});
    EXPECT_EQ(pitch.o.screen.spacing_by_count, 0);
    const Scan tiles = scan("x", {"--tile-materials", "3,,5,", "--tile-materials", "-1,7x"});
    EXPECT_EQ(tiles.o.tile.materials, (std::vector<std::uint32_t>{4294967295u, 7}));
}

TEST(PerCommandReadings, SizeMinMaxVisibleAndTolerance) {
    const Scan still = scan("still", {"--size", "1920X1080"});
    ASSERT_TRUE(still.ok);
    EXPECT_EQ(still.o.image_size[0], 1920);
    EXPECT_FALSE(still.o.size_given);
    const Scan box = scan("faces-scale-frame", {"--size", "1,2,3"});
    EXPECT_EQ(box.o.size, (Vec3{1, 2, 3}));
    EXPECT_TRUE(box.o.size_given);

    const Scan aabb = scan("faces-in-aabb", {"--min", "0,0,0", "--max", "1,1,1"});
    EXPECT_TRUE(aabb.o.min_point_given && aabb.o.max_point_given);
    EXPECT_FALSE(aabb.o.min_given);
    const Scan area = scan("faces-by-area", {"--min", "0.5", "--max", "2"});
    EXPECT_EQ(area.o.min, 0.5f);
    EXPECT_TRUE(area.o.max_given);

    const Scan faces_aabb = scan("faces-aabb", {"--visible", "--in", "m.zelk"});
    EXPECT_TRUE(faces_aabb.o.visible_only);
    EXPECT_EQ(faces_aabb.o.in, "m.zelk");
    const Scan tags = scan("tags", {"--visible", "--in", "m.zelk"});
    EXPECT_FALSE(tags.ok);
    EXPECT_EQ(tags.refusal, "--visible must be 0|1|on|off");
    const Scan layers = scan("layers", {"--layer", "2", "--visible", "off"});
    EXPECT_FALSE(layers.o.visible);
    EXPECT_TRUE(layers.o.visible_given);

    struct Tol {
        const char* command;
        float CliOptions::*field;
    };
    for (const Tol& t : {Tol{"mesh-stitch-edges", &CliOptions::stitch_tolerance},
                         Tol{"mesh-repair", &CliOptions::repair_tolerance},
                         Tol{"turn-edge", &CliOptions::edge_tolerance},
                         Tol{"edge-dissolve", &CliOptions::edge_tolerance},
                         Tol{"weld-vertices", &CliOptions::tolerance}}) {
        const Scan s = scan(t.command, {"--tolerance", "0.01"});
        EXPECT_EQ(s.o.*t.field, 0.01f) << t.command;
        // The other three keep their default.
        int defaults = 0;
        for (float v :
             {s.o.tolerance, s.o.stitch_tolerance, s.o.repair_tolerance, s.o.edge_tolerance}) {
            defaults += v == 0.0001f;
        }
        EXPECT_EQ(defaults, 3) << t.command;
    }
}

TEST(RepeatedFlags, GatherOrReplaceAsDocumented) {
    const Scan s = scan(
        "x", {"--faces",  "1,2",   "--faces",    "3",           "--verts",    "1,2",
              "--verts",  "3",     "--edge-ids", "1,2",         "--edge-ids", "7",
              "--edge",   "12",    "--edge",     "15",          "--points",   "0,0,0;1,0,0;1,1,0",
              "--points", "0,1,0", "--path",     "0,0,0 1,0,0", "--path",     "5,5,5;6,6,6;7,7,7"});
    ASSERT_TRUE(s.ok) << s.refusal;
    EXPECT_EQ(s.o.faces, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(s.o.verts, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(s.o.edge_ids, (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(s.o.edge, 15u);
    EXPECT_EQ(s.o.points.size(), 4u);
    ASSERT_EQ(s.o.path.size(), 3u);
    EXPECT_EQ(s.o.path[0], (Vec3{5, 5, 5}));
    const Scan dup = scan("x", {"--faces", "4", "--faces", "4"});
    EXPECT_EQ(dup.o.faces, (std::vector<std::uint32_t>{4, 4}));
}

TEST(DeferredGroups, LastRefusalWinsAndGroupsStayApart) {
    const Scan s = scan("x", {"--blade-angle", "abc", "--screen-dir", "diagonal", "--blade-angle",
                              "15", "--roof-slab", "x", "--roof-pitch", "steep"});
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.o.deferred_error(G::kScreenJoinery).text,
              "--screen-dir must be horizontal|vertical");
    EXPECT_EQ(s.o.screen.blade_angle, 15.0f);                // a later good value is stored...
    EXPECT_TRUE(s.o.deferred_error(G::kScreenJoinery).set);  // ...but clears nothing
    EXPECT_EQ(s.o.deferred_error(G::kRoofRailing).text, "--roof-pitch must be a float");
    EXPECT_FALSE(s.o.deferred_error(G::kTile).set);
    EXPECT_FALSE(s.o.deferred_error(G::kStair).set);
}

TEST(PositionalRule, FirstBareWordWinsOnlyForPositionalCommands) {
    EXPECT_EQ(scan("stats", {"--bogus", "model.zelk"}, true).o.in, "model.zelk");
    EXPECT_EQ(scan("stats", {"model.zelk", "other.zelk"}, true).o.in, "model.zelk");
    EXPECT_EQ(scan("stats", {"--in", "a.zelk", "b.zelk"}, true).o.in, "a.zelk");
    EXPECT_EQ(scan("stats", {"b.zelk", "--in", "a.zelk"}, true).o.in, "a.zelk");
    EXPECT_EQ(scan("stats", {"", "-x", "m.zelk"}, true).o.in, "m.zelk");
    EXPECT_EQ(scan("thicken", {"a.zelk"}, false).o.in, "");
    // A value flag's value is never positional, whatever it looks like.
    const Scan out = scan("soften", {"--out", "--in", "a.zelk"}, true);
    EXPECT_EQ(out.o.out, "--in");
    EXPECT_TRUE(out.o.out_given);
    EXPECT_EQ(out.o.in, "a.zelk");
    const Scan op = scan("x", {"--op", ""});
    EXPECT_TRUE(op.o.op_given);
}

TEST(ScanOrder, FlagWordsFollowTheirFamilies) {
    const char* expected =
        "--out --preset --input --in --image --image-width --op --src --from --to --layer --mat "
        "--material --face --verts --target --faces --edge --vertex --t --dir --point --normal --a "
        "--b --size --pivot --path --closed --vector --both-sides --keep-source --no-miter --copy "
        "--no-clamp --kind --amount --extent --deform-axis --up --origin --distance --count --step "
        "--width --depth --radius --segments --height --sill --thickness --at --id --def-id "
        "--points --into-new --keep --no-cap --outward --all --ids --eps --tolerance --min --max "
        "--name --rename --category --tag --add --delete --duplicate --make-unique --bake "
        "--reparent --hidden --visible "
        "--screen-dir --no-screen-frame --screen-anchor-start --blade-count --joinery-rows "
        "--joinery-cols --joinery-solid --joinery-glazed --no-joinery-sill --joinery-sill --door "
        "--screen-width --screen-height --screen-relief --screen-frame-width --screen-frame-depth "
        "--blade-thickness --blade-depth --blade-angle --blade-pitch --joinery-frame-width "
        "--joinery-frame-depth --joinery-mullion --joinery-transom --joinery-glass "
        "--joinery-inset --joinery-leaf --joinery-sill-thickness --joinery-sill-nose "
        "--joinery-sill-overhang "
        "--tile-pattern --tile-length --tile-width --tile-joint --tile-row-offset --tile-rotation "
        "--tile-chevron --tile-tweed --tile-slats --tile-relief --tile-origin --tile-seed "
        "--tile-materials "
        "--roof-base-z --roof-slab --roof-overhang --roof-parapet --roof-parapet-thick "
        "--roof-parapet-inset --roof-fascia --roof-fascia-thick --roof-pitch --roof-step "
        "--roof-plan --rail-path --rail-stair --rail-stair-left --rail-closed --rail-stair-shape "
        "--rail-profile --rail-no-handrail --rail-uneven --rail-infill --rail-height "
        "--rail-post-spacing --rail-post --rail-max-gap --rail-bar --rail-glass "
        "--light-kind --light-pos --light-dir --light-up --light-colour --light-color "
        "--light-size --light-cone --light-intensity --enabled --active --index --update-from "
        "--translate --position --rotate --scale --delta --offset --pitch --no-overall --fix "
        "--axis --set-scale --angle --uv-pattern --uv-scale --uv-offset --uv-rotation "
        "--albedo --roughness --metallic --opacity --size --fast --section --section-plane --ssaa "
        "--zelkor --edges --no-dims --vignette --vignette-strength --exposure --spp --region "
        "--type --bwidth --bdepth --storeys --storey-height --wing-width --no-door --no-windows "
        "--pool --hollow --profile --profile-category --profile-path --profile-closed "
        "--profile-mirror --profile-center --profile-centre --profile-scale --profile-z "
        "--loft-samples --loft-closed --wall-path --wall-closed --wall-door --wall-style "
        "--wall-justify --wall-height --wall-thickness "
        "--open-risers --solve-only --rise --run --landing-depth --tread-thickness --nosing "
        "--well-gap --stringer-depth --landing-after --shape --stringers "
        "--dxf --plan-height --no-beyond --plan-above --no-hatch --plan-base-z --cursor "
        "--snap-radius --label-text --label-at --label-height --label-tag "
        "--contour-tol --contour-elev-tol --contour-spread --chain-weld-tol --magnet --to-z "
        "--along --skip-hidden --boundary --decompose --cap --base-z --skip-invalid "
        "--road-half-width --road-drop --road-slope --road-sides --road-no-carriageway --edge-ids "
        "--grid --max-pieces "
        "--panel-origin --panel-length --panel-width --panel-thickness --panel-weld-eps "
        "--panel-cut-mat --groove-purpose --groove-side --groove-run --groove-offset "
        "--groove-width --groove-depth --groove-stop-start --groove-stop-end --rabbet-side "
        "--rabbet-edge --rabbet-width --rabbet-depth "
        "--pair-a-side --pair-a-edge --pair-b-side --pair-b-edge --pair-lap --pair-a-depth "
        "--pair-b-depth --pair-clearance --pair-a-female --panel-b-origin --panel-b-length "
        "--panel-b-width --panel-b-thickness --tenon-axis --tenon-at-min --tenon-u-size "
        "--tenon-v-size --tenon-u-offset --tenon-v-offset --tenon-length --dowel-side --dowel-row "
        "--dowel-row-offset --dowel-first --dowel-pitch --dowel-count --dowel-diameter "
        "--dowel-depth --dowel-segments "
        "--cut-list --sheet-width --sheet-height --sheet-thickness --sheet-material --sheet-trim "
        "--sheet-kerf --sheet-ungrained --sheet-faces "
        "--nodes --node-match --node-ci --soft-delta --soft-radius --soft-curve --soft-metric "
        "--soft-weld-tol --soft-move-eps --align-axis --align-mode --rename-find --rename-replace "
        "--rename-pattern --rename-start --rename-step --rename-pad --rename-strict "
        "--rename-dry-run --isolate-keep-loose "
        "--ortho-no-cull --ortho-weld-tol --ortho-no-plan --setback --round-segments "
        "--bend-ref-start --bend-ref-end --bend-up --bend-fit --bend-overhang --mirror --p1 --p2 "
        "--p3 --erase";
    std::vector<std::string> want;
    std::istringstream in(expected);
    for (std::string w; in >> w;) want.push_back(w);
    // Rows of one word that differ only by command word stand together; --size
    // appears twice in its own right (box size early, image size later).
    std::vector<std::string> got;
    for (const FlagSpec& spec : flag_table()) {
        if (!got.empty() && got.back() == spec.word) continue;
        got.emplace_back(spec.word);
    }
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace zelkor
