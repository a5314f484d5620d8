// The flag scan: every flag's refusal from one table of cases, missing values,
// the per-command readings, repeated flags, the deferred groups, the
// positional rule, and the scan order of the flag words.
#include "cli/flag_scan.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "refusal_cases.h"

namespace zelkor {
namespace {

// What one scan left behind: whether it went through, the refusal line if it did not, and the
// options as they stood when it ended. The options stay readable after a refusal, which the tests
// use to check what was stored before the scan stopped.
struct Scan {
    bool ok = false;
    std::string refusal;
    CliOptions o;
};

// Runs one command line, without program name or command word, over default options, so the fields
// a test reads come from its own arguments. The positional switch is off by default: a test about
// bare words must pass true, or a bare word never reaches the input field.
Scan scan(const std::string& command, const std::vector<std::string>& args,
          bool positional = false) {
    Scan s;
    // The command word decides how a flag with several readings is taken. With "still", --size is
    // an image size such as 1920X1080; with "faces-scale-frame" it is a box such as 1,2,3. A test
    // of such a flag must therefore name the right command, while "x" stands for a command with no
    // reading of its own.
    const ScanContext context{command, is_render_family(command)};
    s.ok = scan_flags(args, context, positional, s.o, s.refusal);
    return s;
}

// The console's defaults of the builders' own records, where they differ from the builders'.
TEST(ConsoleDefaults, ScreenAndRoofRecordsStartFromTheConsoleValues) {
    // Nothing is scanned here: the values below are what a command gets when none of its flags is
    // typed. A change to one of these defaults changes the geometry made by command lines that
    // leave the flag out.
    const CliOptions o;
    EXPECT_EQ(o.screen.blade_angle, 30.0f);
    EXPECT_EQ(o.screen.count, 8);
    EXPECT_FALSE(o.screen.vertical);
    EXPECT_EQ(o.screen.pitch, 0.15f);
    EXPECT_EQ(o.flat_roof.slab, 0.12f);
    EXPECT_EQ(o.flat_roof.overhang, 0.3f);
    EXPECT_EQ(o.flat_roof.parapet, 0.9f);
    EXPECT_EQ(o.flat_roof.parapet_thick, 0.11f);
    EXPECT_EQ(o.flat_roof.fascia, 0.0f);
    EXPECT_EQ(o.pitched_roof.overhang, 0.6f);
    EXPECT_EQ(o.pitched_roof.fascia, 0.15f);
    EXPECT_EQ(o.skeleton_roof.overhang, 0.6f);
    EXPECT_EQ(o.skeleton_roof.fascia, 0.15f);
    EXPECT_EQ(o.stair.stringer_right, kStringerSawtooth);
    EXPECT_EQ(o.stair.stringer_left, kStringerHoused);
    // The second half shows that flags replace the starting values: the parapet goes from 0.11 to
    // 0.2, and the short word "v" turns the screen vertical. The float checks are exact, so the
    // text 0.2 has to parse to the same float as the literal 0.2f.
    const Scan s = scan("x", {"--screen-dir", "v", "--no-screen-frame", "--roof-parapet-thick",
                              "0.2", "--roof-fascia-thick", "0.07"});
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.o.screen.vertical);
    EXPECT_FALSE(s.o.screen.framed);
    EXPECT_EQ(s.o.flat_roof.parapet_thick, 0.2f);
    EXPECT_EQ(s.o.flat_roof.fascia_thick, 0.07f);
}

// Walks the shared refusal table and splits it by group. A kNow case must end the scan with its
// message; a case of another group must let the scan succeed and leave its message filed under
// that group, for the dispatcher to raise only for commands that use the group.
TEST(FlagRefusals, EveryCaseRefusesWithItsMessage) {
    for (const Refusal& r : refusal_table()) {
        // The valid "--face 3" after the bad pair is a probe for where the scan ended. If
        // face_given is set, the scan went past the refusal; if not, it stopped there. The case's
        // own command is passed because the message can depend on it.
        const Scan s = scan(r.command, {r.flag, r.value, "--face", "3"});
        if (r.group == kNow) {
            EXPECT_FALSE(s.ok) << r.flag << " " << r.value;
            EXPECT_EQ(s.refusal, r.message) << r.flag << " " << r.value;
            EXPECT_FALSE(s.o.face_given) << "the scan must stop at " << r.flag;
        } else {
            EXPECT_TRUE(s.ok) << r.flag;
            // The success flag says nothing about deferred refusals, so the group's record has to
            // be read as well. It carries both a marker and the text, and the text must equal the
            // line that an immediate refusal would have given.
            const DeferredError& e = s.o.deferred_error(r.group);
            EXPECT_TRUE(e.set) << r.flag << " " << r.value;
            EXPECT_EQ(e.text, r.message) << r.flag << " " << r.value;
            EXPECT_TRUE(s.o.face_given) << "a deferred refusal lets the scan go on: " << r.flag;
        }
    }
}

// Guards the table in the other direction: a flag that has a refusal message but no case in the
// refusal table fails here. Adding such a flag therefore means adding a case too.
TEST(FlagRefusals, EveryRefusingFlagHasACase) {
    std::set<std::string> covered;
    for (const Refusal& r : refusal_table()) covered.insert(r.flag);
    for (const FlagSpec& spec : flag_table()) {
        // Rows without a message need no case. The match is by word and not by row, so a word with
        // several per-command rows is satisfied by a case for one of them; the other readings need
        // cases of their own to be tested.
        if (spec.message.empty()) continue;
        EXPECT_TRUE(covered.count(std::string(spec.word))) << "no refusal case for " << spec.word;
    }
}

// A value must parse completely before it is stored. In each scan a good value is followed by a
// bad one for the same flag, and the good one has to survive, whether the refusal is immediate
// (--face) or deferred (--tile-seed).
TEST(FlagRefusals, RefusedValueLeavesTheOptionAsItWas) {
    const Scan s = scan("x", {"--face", "3", "--face", "x"});
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.o.face, 3u);
    const Scan d = scan("x", {"--tile-seed", "4", "--tile-seed", "-1"});
    EXPECT_EQ(d.o.tile.seed, 4u);
    // "4,5" is one component short. The position must still be 1,2,3 and not 4,5,3, which is what
    // writing components as they are parsed would leave.
    const Scan l = scan("x", {"--light-pos", "1,2,3", "--light-pos", "4,5"});
    EXPECT_EQ(l.o.light.position, (Vec3{1, 2, 3}));
}

// Pins both the messages and the exact set of flags that refuse when they stand last. Making a
// flag's value required, or no longer required, needs a matching change to the cases and to the
// count.
TEST(MissingValues, TheThirtyNineFlagsRefuse) {
    struct Case {
        const char* command;
        const char* flag;
        const char* message;
    };
    // The wording is not uniform, so each line is spelled out. --min and --max appear twice: for
    // most commands they are plain numbers ("must be a number"), for faces-in-aabb they are corner
    // points ("requires X,Y,Z"). --visible is listed under layers because for faces-aabb it needs
    // no value.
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
        // The flag under test comes last, so there is no word left to be its value. The complete
        // pair before it shows that the refusal belongs to the last flag and not to the first one
        // scanned.
        const Scan s = scan(c.command, {"--face", "2", c.flag});
        EXPECT_FALSE(s.ok) << c.flag;
        EXPECT_EQ(s.refusal, c.message) << c.flag;
        words.insert(c.flag);
    }
    // There are 41 cases but 39 words, since the set holds --min and --max once each.
    EXPECT_EQ(words.size(), 39u);
    // Exactly these flags refuse a missing value.
    std::set<std::string> required;
    // Comparing whole sets catches both kinds of drift: a required flag in the table with no case
    // above, and a case whose flag the table no longer marks as required.
    for (const FlagSpec& spec : flag_table()) {
        if (spec.use == ValueUse::kRequired) required.insert(std::string(spec.word));
    }
    EXPECT_EQ(required, words);
}

// The counterpart of the test before: these flags take a value too, but standing last without one
// they are passed over, with no refusal and no change to their fields.
TEST(MissingValues, OtherValueFlagsAreIgnoredWhenLast) {
    for (const char* flag :
         {"--face",  "--edge",      "--from",         "--eps",         "--t",
          "--faces", "--light-pos", "--p1",           "--angle",       "--section-plane",
          "--spp",   "--label-at",  "--panel-origin", "--soft-delta",  "--tile-seed",
          "--index", "--kind",      "--count",        "--image-width", "--out"}) {
        // Positional reading is switched on deliberately. A flag word left without its value must
        // not fall through to the positional rule and become the input path, and --out must not
        // count as given.
        const Scan s = scan("x", {flag}, true);
        EXPECT_TRUE(s.ok) << flag << ": " << s.refusal;
        EXPECT_TRUE(s.o.in.empty()) << "a flag word is never a positional input";
        EXPECT_FALSE(s.o.out_given);
    }
    // --size in the render family and --visible for faces-aabb need no value.
    EXPECT_TRUE(scan("still", {"--size"}).ok);
    // For faces-aabb the flag is a switch, so standing last is complete and it sets visible_only.
    // For layers the same word takes a value, and the missing one is refused.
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

// Holds the number forms and range ends that must stay accepted. Tightening a parser or a limit by
// one step breaks a row here, for example --exposure at exactly 0.05 or 8, --vignette-strength at
// 0 or 1, or an index of 4294967295, the largest 32-bit unsigned value.
TEST(AcceptedValues, IndicesAndNumbersTakeTheirDocumentedForms) {
    struct Case {
        const char* flag;
        const char* value;
    };
    // The list type is written out because a range-for cannot deduce an element type from nested
    // braces. The forms include a leading plus, a minus zero for an unsigned index, exponents, and
    // decimals with no digit before or after the point.
    for (const Case& c : std::initializer_list<Case>{{"--face", "4294967295"},
                                                     {"--face", "+7"},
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
    // Checks the stored results and not just acceptance: "+7" becomes 7, and "-0" becomes 0 for an
    // unsigned index. The material needs its marker because 0 is a valid index and cannot by
    // itself show that the flag was typed.
    const Scan f = scan("x", {"--face", "+7", "--mat", "-0", "--spp", "16", "--offset", "1.5"});
    EXPECT_EQ(f.o.face, 7u);
    EXPECT_EQ(f.o.mat, 0u);
    EXPECT_TRUE(f.o.mat_given);
    EXPECT_EQ(f.o.spp, 16);
    EXPECT_EQ(f.o.offset, 1.5f);
}

// Each word or compound value must end up as the number the rest of the program reads. The numbers
// are checked as plain integers, so renumbering a word shows up here even when its spelling stays
// the same.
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
    // Stops the test at once on a refusal: the scan would have ended early, and the field checks
    // below would fail for flags it never reached.
    ASSERT_TRUE(s.ok) << s.refusal;
    EXPECT_EQ(s.o.target, 1);
    EXPECT_EQ(s.o.kind, 5);
    EXPECT_TRUE(s.o.kind_given);
    EXPECT_TRUE(s.o.keep_positive);
    EXPECT_EQ(s.o.light.kind, 2);
    EXPECT_EQ(s.o.light.size[0], 2.0f);
    EXPECT_EQ(s.o.light.cone_outer, 45.0f);
    // "off" leaves the value false but sets the marker, which is how a command can tell an
    // explicit "off" from a flag that was not typed.
    EXPECT_FALSE(s.o.enabled);
    EXPECT_TRUE(s.o.enabled_given);
    EXPECT_EQ(s.o.scale, 2.0f);
    // --scale has two forms. A single number fills scale and leaves the per-axis marker unset;
    // three numbers fill scale_xyz and leave scale at 1, as the test of shared flags shows.
    EXPECT_FALSE(s.o.scale_xyz_given);
    EXPECT_EQ(s.o.uv_scale[1], 0.1f);
    // The value is two triples split by a semicolon, and the second is the normal: "0,6,0;0,-1,0"
    // gives 0,-1,0. Giving a plane does not turn on the separate section switch.
    EXPECT_EQ(s.o.section_normal, (Vec3{0, -1, 0}));
    EXPECT_TRUE(s.o.section_plane_given);
    EXPECT_FALSE(s.o.section);
    EXPECT_EQ(s.o.tile.pattern, 1);
    EXPECT_EQ(s.o.railing.infill, 3);
    EXPECT_EQ(s.o.rail_stair_shape, 1);
    // One word sets both sides, although their defaults differ (sawtooth on the right, housed on
    // the left), so "none" has to reach both fields.
    EXPECT_EQ(s.o.stair.stringer_right, 0);
    EXPECT_EQ(s.o.stair.stringer_left, 0);
    EXPECT_TRUE(s.o.road.left);
    EXPECT_FALSE(s.o.road.right);
    EXPECT_EQ(s.o.align_mode, 1);
    EXPECT_EQ(s.o.bend.fit, 1);
    EXPECT_EQ(s.o.bend.overhang, 0);
    // The groove words are read without regard to case: "Thickness_Max" and "WIDTH" are accepted.
    // Other word flags are strict, such as --align-mode, which refuses "Max".
    EXPECT_EQ(s.o.groove.side, 5);
    EXPECT_EQ(s.o.groove.run, 1);
    // A fractional count is cut and not rounded: 3.9 gives 3, where rounding would give 4.
    EXPECT_EQ(s.o.tile.slats, 3);
    EXPECT_EQ(s.o.wall_justify, 1);
    EXPECT_FALSE(s.o.screen.vertical);
    // A deferred refusal leaves the scan successful, so a rejected tile, railing or groove word
    // could slip past the check of s.ok. This loop proves that no group recorded one.
    for (const auto& d : s.o.deferred) EXPECT_FALSE(d.set);
}

// The word flags read through the option word parsers: a word sets its field
// (and given-marker), a refused word stops the scan and keeps the value before.
TEST(AcceptedValues, OptionWordFlagsReadThroughTheirParsers) {
    const Scan s =
        scan("x", {"--node-match", "suffix", "--align-axis", "z", "--align-mode", "distribute",
                   "--tile-pattern", "hopscotch2", "--uv-pattern", "brick"});
    ASSERT_TRUE(s.ok) << s.refusal;
    EXPECT_EQ(s.o.node_query.mode, 3);
    EXPECT_EQ(s.o.align_axis, 2);
    EXPECT_EQ(s.o.align_mode, 3);
    EXPECT_EQ(s.o.tile.pattern, 8);
    EXPECT_EQ(s.o.uv_pattern, 2);
    EXPECT_TRUE(s.o.uv_pattern_given);

    // "max" stores 2, then "Max" is refused because case counts for this flag. The field must
    // still hold 2, so the parser may not touch it before it knows the word.
    const Scan a = scan("x", {"--align-mode", "max", "--align-mode", "Max"});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.o.align_mode, 2);
    // A refused word must not set the marker either, or a command would take the pattern as chosen
    // by the user.
    const Scan u = scan("x", {"--uv-pattern", "Brick"});
    EXPECT_FALSE(u.ok);
    EXPECT_FALSE(u.o.uv_pattern_given);
    // A bad tile word is deferred: the scan goes on, the pattern stays.
    const Scan t = scan("x", {"--tile-pattern", "wood", "--tile-pattern", "zigzag"});
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.o.tile.pattern, 11);
    EXPECT_TRUE(t.o.deferred_error(DeferredGroup::kTile).set);
    // A value with a NUL byte is no word, even when a word precedes the NUL.
    const Scan n = scan("x", {"--node-match", std::string("exact\0", 6)});
    EXPECT_FALSE(n.ok);
    EXPECT_EQ(n.o.node_query.mode, 1);
}

// Covers flags that write more than one field or more than one record. If one target is dropped, a
// command reading that record silently keeps its default, so each target is checked.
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
                              "YES"});
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.o.flat_roof.overhang, 0.5f);
    EXPECT_EQ(s.o.pitched_roof.overhang, 0.5f);
    EXPECT_EQ(s.o.skeleton_roof.overhang, 0.5f);
    // No flag here sets the step, so it must still have its starting value: the overhang flag
    // writes only the overhang in the roof records it shares.
    EXPECT_EQ(s.o.pitched_roof.step, 0.25f);
    EXPECT_EQ(s.o.railing.post_width, 0.05f);
    EXPECT_EQ(s.o.railing.post_depth, 0.05f);
    EXPECT_EQ(s.o.soften_angle, 45.0f);
    EXPECT_EQ(s.o.facing_angle, 45.0f);
    EXPECT_EQ(s.o.turn_angle, 45.0f);
    EXPECT_FALSE(s.o.cap);
    EXPECT_TRUE(s.o.loft_no_cap);
    // Giving a strength also switches the vignette on; --vignette itself is not on this command
    // line.
    EXPECT_TRUE(s.o.vignette);
    EXPECT_EQ(s.o.scale_xyz, (Vec3{2, 3, 4}));
    EXPECT_EQ(s.o.scale, 1.0f);
    EXPECT_EQ(s.o.screen.by_count, 1);
    // The points are stored by number, not in the order typed. --p3 comes first and stretches the
    // list to three entries, --p1 then fills entry 0, and entry 1 stays at zero because --p2 was
    // not given. The size is asserted first, so the indexing below stays in range.
    ASSERT_EQ(s.o.mirror_points.size(), 3u);
    EXPECT_EQ(s.o.mirror_points[0], (Vec3{2, 0, 0}));
    EXPECT_EQ(s.o.mirror_points[1], (Vec3{0, 0, 0}));
    // "YES" is not refused, but it does not turn erase on either.
    EXPECT_FALSE(s.o.erase);

    // Blade count and blade pitch are two ways to space the same screen, and by_count records
    // which one applies. The later flag decides: the count sets it to 1, the pitch puts it back to
    // 0.
    const Scan pitch = scan("x", {"--blade-count", "12", "--blade-pitch", "0.2"});
    EXPECT_EQ(pitch.o.screen.by_count, 0);
    // A later list replaces an earlier one.
    const Scan tiles = scan("x", {"--tile-materials", "3,5", "--tile-materials", "7,0"});
    EXPECT_EQ(tiles.o.tile.materials, (std::vector<std::uint32_t>{7, 0}));
}

// The same flag word can fill different fields for different commands. Each part checks the field
// that should be filled and, for several of them, that the field of the other reading stays
// untouched.
TEST(PerCommandReadings, SizeMinMaxVisibleAndTolerance) {
    // The separator may be a capital X. size_given must stay unset, since it belongs to the box
    // reading of --size and no box was given.
    const Scan still = scan("still", {"--size", "1920X1080"});
    ASSERT_TRUE(still.ok);
    EXPECT_EQ(still.o.image_size[0], 1920);
    EXPECT_FALSE(still.o.size_given);
    const Scan box = scan("faces-scale-frame", {"--size", "1,2,3"});
    EXPECT_EQ(box.o.size, (Vec3{1, 2, 3}));
    EXPECT_TRUE(box.o.size_given);

    // The corner readings have markers of their own. min_given stays false, so a corner point
    // cannot be mistaken for a lower limit on a number such as an area.
    const Scan aabb = scan("faces-in-aabb", {"--min", "0,0,0", "--max", "1,1,1"});
    EXPECT_TRUE(aabb.o.min_point_given && aabb.o.max_point_given);
    EXPECT_FALSE(aabb.o.min_given);
    const Scan area = scan("faces-by-area", {"--min", "0.5", "--max", "2"});
    EXPECT_EQ(area.o.min, 0.5f);
    EXPECT_TRUE(area.o.max_given);

    // As a switch, --visible leaves the next word alone, so "--in m.zelk" is still read as the
    // input.
    const Scan faces_aabb = scan("faces-aabb", {"--visible", "--in", "m.zelk"});
    EXPECT_TRUE(faces_aabb.o.visible_only);
    EXPECT_EQ(faces_aabb.o.in, "m.zelk");
    // For tags the flag takes a value, so it consumes "--in" as that value and refuses it. A flag
    // that needs a value does not skip a word because it looks like a flag.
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
    // One flag feeds four tolerance fields, picked by command; turn-edge and edge-dissolve share
    // one. The member pointer lets a single loop check whichever field a command should fill.
    for (const Tol& t : {Tol{"mesh-stitch-edges", &CliOptions::stitch_tolerance},
                         Tol{"mesh-repair", &CliOptions::repair_tolerance},
                         Tol{"turn-edge", &CliOptions::edge_tolerance},
                         Tol{"edge-dissolve", &CliOptions::edge_tolerance},
                         Tol{"weld-vertices", &CliOptions::tolerance}}) {
        const Scan s = scan(t.command, {"--tolerance", "0.01"});
        EXPECT_EQ(s.o.*t.field, 0.01f) << t.command;
        // The other three keep their default.
        int defaults = 0;
        // Four fields are counted against the default 0.0001 and one was set to 0.01, so three
        // must match. A count of 2 would mean the value also leaked into a second field.
        for (float v :
             {s.o.tolerance, s.o.stitch_tolerance, s.o.repair_tolerance, s.o.edge_tolerance}) {
            defaults += v == 0.0001f;
        }
        EXPECT_EQ(defaults, 3) << t.command;
    }
}

// Repeated flags follow no single rule, and scripts depend on each one: --faces and --points add
// to what is there, while --verts, --edge-ids, --edge and --path keep the last value only.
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
    // Three points from the first use plus one from the second make 4. The second use is a single
    // triple, accepted here although the missing-value message speaks of at least three.
    EXPECT_EQ(s.o.points.size(), 4u);
    // The second path replaces the two points of the first, leaving 3. The two uses also show that
    // triples may be separated by spaces or by semicolons.
    ASSERT_EQ(s.o.path.size(), 3u);
    EXPECT_EQ(s.o.path[0], (Vec3{5, 5, 5}));
    // Gathering does not remove duplicates: the same face given twice is stored twice, so code
    // that reads the list must cope with repeats.
    const Scan dup = scan("x", {"--faces", "4", "--faces", "4"});
    EXPECT_EQ(dup.o.faces, (std::vector<std::uint32_t>{4, 4}));
}

TEST(DeferredGroups, LastRefusalWinsAndGroupsStayApart) {
    // Two groups fail twice each, in one line. For the screen group the bad angle is recorded
    // first and then overwritten by the bad direction; for the roof group the slab message gives
    // way to the pitch message. Each group keeps a single text, so a user sees the last failure
    // only.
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

// Shows which word becomes the input when --in and bare words meet. An explicit --in wins whether
// it stands before or after the bare word, and among bare words the first one is taken.
TEST(PositionalRule, FirstBareWordWinsOnlyForPositionalCommands) {
    // The unknown --bogus does not consume the word after it, so model.zelk is still bare and
    // becomes the input.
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

// The words no flag and no positional rule took stand among the flag words in command-line
// order, so the dispatcher refuses the first word it would not act on.
TEST(PositionalRule, WordsNothingTookAreNotedInOrder) {
    struct Case {
        std::string command;
        std::vector<std::string> args;
        bool positional;
        std::vector<std::string> order;
    };
    // Flag words are listed even when they were read, and their values are not. A bare word is
    // left out only if it is the input at the end: with "a.zelk --in a.zelk" the path matches the
    // final input and only "--in" remains, while "b.zelk" replaced by a later --in is listed.
    const std::vector<Case> cases = {
        {"stats", {"model.zelk"}, true, {}},
        {"stats", {"model.zelk", "other.zelk"}, true, {"other.zelk"}},
        {"stats", {"--in", "a.zelk", "b.zelk"}, true, {"--in", "b.zelk"}},
        // A positional path that a later --in replaced was not read either.
        {"stats", {"b.zelk", "--bogus", "--in", "a.zelk"}, true, {"b.zelk", "--bogus", "--in"}},
        {"stats", {"a.zelk", "--in", "a.zelk"}, true, {"--in"}},
        {"stats", {"", "-x", "m.zelk"}, true, {"", "-x"}},
        {"thicken", {"a.zelk", "--distance", "1"}, false, {"a.zelk", "--distance"}},
        {"new", {"--out", "a.zelk", "--", "-out"}, false, {"--out", "--", "-out"}},
        // A value is never a stray word, whatever it looks like.
        {"soften", {"--out", "-v"}, false, {"--out"}},
    };
    for (const Case& c : cases) {
        CliOptions o;
        std::string refusal;
        ScanNotes notes;
        // Calls scan_flags directly because the helper above passes no notes object. The scan has
        // to succeed even with unknown words such as --bogus: it only notes them, and refusing
        // them is left to the caller.
        ASSERT_TRUE(scan_flags(c.args, ScanContext{c.command, false}, c.positional, o, refusal,
                               &notes));
        EXPECT_EQ(notes.order, c.order) << c.command << " " << c.args.size();
    }
}

// Pins the whole flag table as a sequence. Adding, removing or moving a row fails this test until
// the list is changed to match.
TEST(ScanOrder, FlagWordsFollowTheirFamilies) {
    // The literals join into one string that is later split at white space, so each piece but the
    // last must end with a space. Without it, the last word of one line and the first of the next
    // would merge into one.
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
    // Only a word equal to the one just before it is skipped, so the per-command rows of --min
    // count once. If such rows were moved apart, the word would appear twice and the comparison
    // would fail.
    for (const FlagSpec& spec : flag_table()) {
        if (!got.empty() && got.back() == spec.word) continue;
        got.emplace_back(spec.word);
    }
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// The flags whose values name files or folders are marked in the table, with whether the
// command may write there; a flag that takes a text that is no path is not marked.
TEST(PathFlags, TheTableMarksEveryFileFlag) {
    // The cases include words that look like paths but are not: --path and --profile-path must be
    // unmarked, and so must --image-width beside the marked --image. --nope is not in the table at
    // all, and the lookup has to answer kNone for it.
    const struct {
        std::string_view word;
        PathUse use;
    } cases[] = {
        {"--out", PathUse::kWrite},   {"--dxf", PathUse::kWrite}, {"--in", PathUse::kRead},
        {"--input", PathUse::kRead},  {"--src", PathUse::kRead},  {"--image", PathUse::kRead},
        {"--name", PathUse::kNone},   {"--path", PathUse::kNone}, {"--image-width", PathUse::kNone},
        {"--profile-path", PathUse::kNone}, {"--nope", PathUse::kNone},
    };
    for (const auto& c : cases) EXPECT_EQ(flag_path_use(c.word), c.use) << c.word;
    // Every marked row takes a value.
    for (const FlagSpec& spec : flag_table()) {
        // A switch has no value that could name a file, so a path mark on one would be
        // meaningless. This loop covers the whole table, including flags not named in the cases
        // above.
        if (spec.path != PathUse::kNone) {
            EXPECT_NE(spec.use, ValueUse::kSwitch) << spec.word;
        }
    }
}

}  // namespace
}  // namespace zelkor
