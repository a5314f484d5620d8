// The rows of the building, site, woodworking and drawing commands through the real
// zelkor_cli binary: the front end's refusals (exact texts, first failing check only,
// nothing written) and one run per handler that reaches it with the prepared values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// The files a run left in DIR, without the captured streams.
std::set<std::string> files_in(const fs::path& dir) {
    // The set gives one order whatever the file system returns, and its emptiness is the test that
    // a refused run wrote nothing.
    std::set<std::string> names;
    // The walk is not recursive: a folder that a run creates counts as one name, and what lies
    // inside it is not listed. The iterator throws if the folder does not exist, so SetUp must
    // have succeeded first.
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Each run leaves these two behind because its output is captured into the folder it works
        // in. Counting them would make the folder look written to after every refusal.
        if (name != ".stdout" && name != ".stderr") names.insert(name);
    }
    return names;
}

// Labels a failed expectation with the command line of its case, since the cases of a table share
// the same expectation lines. The space after the last argument keeps the label apart from
// whatever is streamed after it, such as the error text.
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += a + " ";
    return s;
}

// Gives each test a fresh folder of its own and runs the binary inside it, so the relative names
// in the argument lists resolve there. Runs share nothing but the files in that folder: a file
// written by one run is visible to the later runs of the same test and to no other test.
class CommandRowsProcess : public testing::Test {
  protected:
    void SetUp() override {
        // A writable array and not a pointer to a literal, because mkdtemp overwrites the six X
        // characters in place with the unique part of the name.
        char folder[] = "/tmp/zelkor_rows_test_XXXXXX";
        // mkdtemp both picks the name and creates the folder, so tests running at the same time
        // cannot get the same one. On failure the fatal assertion leaves SetUp and the test body
        // is not run.
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    // Removes the folder with everything in it, whether the test passed or failed. To look at the
    // files of a failing case, this has to be held back.
    void TearDown() override { fs::remove_all(dir_); }
    // Const, so that make_inputs and the tests can call it without changing the fixture. The
    // arguments start with the command name; the program name is not among them.
    test::Run run(const std::vector<std::string>& args) const {
        return test::run_cli_in(dir_, args);
    }
    // Small inputs: the built-in model's loose geometry as one group "Group" (g.zelk), two
    // closed three-point curves one metre apart (c.zelk), and a plain file to block a folder.
    void make_inputs() const {
        // The fatal assertions return only from this helper, which is why it must return void. The
        // test that called it carries on, and its cases that read the file then fail too.
        ASSERT_EQ(run({"loose-to-groups", "--out", "g.zelk"}).code, 0);
        // This run creates c.zelk with the lower triangle at z=0. It has to come before the next
        // one, which reads that file.
        ASSERT_EQ(run({"add-curve", "--path", "0,0,0 1,0,0 1,1,0", "--closed", "--out", "c.zelk"})
                      .code,
                  0);
        // Reads c.zelk and writes back to the same name, so the file ends with both curves. The
        // second triangle is the first raised to z=1, which fixes the loft row further down: 3
        // side quads and 2 triangular caps have 3*4 + 2*3 = 18 face sides, which pair up as 9
        // linked edges with none naked.
        ASSERT_EQ(run({"add-curve", "--in", "c.zelk", "--path", "0,0,1 1,0,1 1,1,1", "--closed",
                       "--out", "c.zelk"})
                      .code,
                  0);
        // The temporary stream is closed at the end of this statement, so the file is on disk
        // before the next run starts. Because it is a plain file, an output named blocker/sub
        // cannot be made and fails with "Not a directory".
        std::ofstream(dir_ / "blocker") << "x";
    }
    // Absolute path of the test's folder, set once in SetUp. It stays empty if the folder could
    // not be made.
    fs::path dir_;
};

// Does not call make_inputs, because each case expects to find the folder empty. It also means
// that missing.zelk really is missing, so a refusal that speaks of --boundary shows that the
// boundary was checked before the model was opened.
TEST_F(CommandRowsProcess, FrontEndRefusalsWriteOneLineAndNothingElse) {
    // There is no exit code here because every case in this table expects 1.
    struct Case {
        std::vector<std::string> args;
        // The full error text without its line end, which the comparison adds.
        std::string err;
    };
    // Several cases break more than one rule, to fix the order of the checks. "move-to-z --point
    // 0,0,0" also lacks --to-z, yet the unknown option is what gets reported. For --boundary, one
    // point meets the minimum of two and two points meet the minimum of three, with different
    // texts. The refusals of remove-lines and quick-rotate list both flags even when only one of
    // them is missing.
    const std::vector<Case> cases = {
        // Deferred groups come before every other check of their rows.
        {{"sweep-profile", "--profile-z", "abc"}, "--profile-z must be a float"},
        {{"railing", "--roof-step", "x"}, "--roof-step must be a float"},
        {{"railing", "--roof-pitch", "steep", "--out", "r.zelk"}, "--roof-pitch must be a float"},
        {{"window-joinery", "--blade-count", "0"}, "--blade-count must be a positive integer"},
        {{"gen-wall", "--wall-path", "1,2"}, "--wall-path needs at least two \"x,y\" points"},
        // Required flags, the first missing one named.
        {{"deform"}, "deform requires --kind"},
        {{"deform", "--kind", "twist", "--out", "d.zelk"}, "deform requires --amount"},
        {{"push-face", "--faces", "0"}, "push-face requires --out"},
        {{"remove-lines", "--out", "x.zelk"}, "remove-lines requires --name A[,B...] and --out"},
        {{"quick-rotate", "--name", "G"}, "quick-rotate requires --name A[,B...] and --out"},
        {{"add-curve", "--out", "c.zelk"}, "add-curve requires --path"},
        {{"add-curve", "--path", "0,0,0 1,0,0"}, "add-curve requires --out"},
        {{"move-to-z", "--verts", "0"}, "move-to-z requires --to-z F (the world Z to set)"},
        {{"move-to-z", "--point", "0,0,0"}, "zelkor_cli: unknown option --point for move-to-z"},
        {{"move-to-plane", "--point", "0,0,1", "--to-z", "2"},
         "zelkor_cli: unknown option --to-z for move-to-plane"},
        {{"move-to-plane", "--point", "0,0,1"},
         "move-to-plane requires --point X,Y,Z and --normal X,Y,Z (the same two flags the split "
         "family already spells a plane with)"},
        {{"flatten-to-z", "--out", "f.zelk"},
         "flatten-to-z requires --to-z F (the world Z to flatten onto)"},
        {{"road-profile", "--out", "r.zelk"},
         "road-profile requires --path \"X,Y,Z X,Y,Z ...\" (the centreline)"},
        // The crop boundary, checked before the model is read.
        {{"crop-to-boundary", "--in", "missing.zelk"},
         "crop-to-boundary requires --boundary \"x,y x,y x,y ...\""},
        {{"crop-to-boundary", "--boundary", "0,0"}, "--boundary needs at least two \"x,y\" points"},
        {{"crop-to-boundary", "--boundary", "0,0 1,0", "--out", "c.zelk"},
         "--boundary needs at least three \"x,y\" points"},
        {{"crop-to-boundary", "--boundary", "0,0 a,b 1,1", "--in", "missing.zelk"},
         "--boundary: bad point \"a,b\", expected \"x,y\""},
    };
    // The cases share one folder, so a file left by one case also fails the emptiness check of the
    // cases after it. The first failure listed is the one to look at.
    for (const Case& c : cases) {
        const test::Run r = run(c.args);
        EXPECT_EQ(r.code, 1) << joined(c.args);
        // Compares the whole of standard error, so a second message or a usage text after the
        // refusal fails the case as well.
        EXPECT_EQ(r.err, c.err + "\n") << joined(c.args);
        EXPECT_EQ(r.out, "") << joined(c.args);
        EXPECT_TRUE(files_in(dir_).empty()) << joined(c.args);
    }
}

// One run per handler, each showing a value its row prepares or passes on (the first
// line of the report, or the handler's own refusal where that is the cheapest way in).
TEST_F(CommandRowsProcess, EachHandlerIsReachedWithItsPreparedValues) {
    // Must come before the table runs, since many rows read g.zelk or c.zelk or need the blocker
    // file.
    make_inputs();
    struct Case {
        std::vector<std::string> args;
        // In this table 0 is a finished run, 2 a run that found nothing to change or work on, and
        // 1 the other failures, such as an output that cannot be written.
        int code;
        // Written without its line end. Empty when the run prints nothing there.
        std::string first_out;  // the first line of standard output
        // Written with its line end, unlike the table of the refusal test. Left empty on a failing
        // row, it means that the text is not compared.
        std::string err;        // the whole of standard error
    };
    // Rows without an input file mostly work on the built-in model, whose 80 faces show up as
    // "faces=80->" in many reports, so changing that model changes many rows. Other figures follow
    // from defaults: the panel's volume is 0.6*0.4*0.018 = 0.00432, and its tenon is centred,
    // (0.6-0.03)/2 = 0.285. The two generate-buildings rows set one flag each, so each also shows
    // the other's default. No row names g.zelk or c.zelk as its output, so the rows do not depend
    // on their order; r.zelk is simply overwritten.
    const std::vector<Case> cases = {
        // Board, tidy, clean-up and quick node commands.
        {{"reset-axis", "--in", "g.zelk", "--name", "Group", "--out", "r.zelk"}, 2, "",
         "reset-axis: every axis was already square\n"},
        {{"wex-rename", "--name", "lv0", "--out", "r.zelk"}, 2, "",
         "wex-rename: no group name changed\n"},
        {{"wex-purge", "--out", "r.zelk"}, 0, "", ""},
        {{"wex-delete-tagged", "--out", "r.zelk"}, 2, "",
         "wex-delete-tagged: nothing on those tags\n"},
        {{"quick-tags", "--out", "r.zelk"}, 0, "quick-tags: 15 tag(s) added", ""},
        {{"replace-component", "--name", "A,B", "--out", "r.zelk"}, 1, "",
         "replace-component: no such node\n"},
        {{"replace-material", "--name", "0,1", "--out", "r.zelk"}, 2, "",
         "replace-material: nothing is painted with 0\n"},
        {{"wex-isolate", "--in", "g.zelk", "--name", "Group", "--out", "r.zelk"}, 0,
         "wex-isolate: hid 1 node(s), 0 face(s), 0 edge(s)", ""},
        {{"toggle-tags", "--out", "r.zelk"}, 2, "", "toggle-tags: no tags besides Untagged\n"},
        {{"deep-unhide", "--out", "r.zelk"}, 0, "deep-unhide: brought back 0 hidden thing(s)", ""},
        {{"explode-all", "--in", "g.zelk", "--name", "Group", "--out", "r.zelk"}, 2, "",
         "explode-all: nothing inside to explode\n"},
        {{"wex-explode", "--in", "g.zelk", "--name", "Group", "--out", "r.zelk"}, 2, "",
         "wex-explode: nothing to unwrap or re-axe\n"},
        {{"remove-lines", "--in", "g.zelk", "--name", "Group", "--out", "r.zelk"}, 2, "",
         "remove-lines: nothing redundant\n"},
        {{"loose-to-groups", "--out", "r.zelk"}, 0,
         "loose-to-groups: 1 group(s), root left with 0 face(s)", ""},
        {{"quick-rotate", "--in", "g.zelk", "--name", "Group", "--out", "r.zelk"}, 0,
         "quick-rotate axis=X degrees=90 copy=0: turned=1", ""},
        {{"push-face", "--faces", "29", "--out", "r.zelk"}, 0,
         "push-face thickness=0.0175 m: boards=1 refused=0 groups 1->2", ""},
        {{"deform", "--kind", "twist", "--amount", "0", "--out", "r.zelk"}, 0,
         "Twist: moved 0 vertices of 80 faces (amount=0 extent=12 origin=2.5,0,3.3 "
         "axis=0,1,0), saved to \"r.zelk\"",
         ""},
        {{"panel-emit"}, 0, "panel-emit 0.6x0.4x0.018 at 0,0,0 volume=0.00432", ""},
        {{"panel-groove"}, 0,
         "panel-groove side=thickness-max run=length offset=0.032 width=0.012 depth=0.008 "
         "stops=0,0",
         ""},
        {{"panel-rabbet"}, 0,
         "panel-rabbet side=thickness-max edge=length-max width=0.012 depth=0.009", ""},
        {{"panel-rabbet-pair"}, 0,
         "panel-rabbet-pair a=thickness-max/length-max b=thickness-min/length-min lap=0.012 "
         "depths=0.009,0.009 clearance=0.0002 female=B",
         ""},
        {{"panel-tenon"}, 0,
         "panel-tenon axis=thickness at=max u=0.285+0.03 v=0.194+0.012 length=0.012", ""},
        {{"panel-mortise"}, 0,
         "panel-mortise axis=thickness at=max u=0.285+0.03 v=0.194+0.012 length=-0.012", ""},
        {{"panel-dowels"}, 0,
         "panel-dowels side=length-max row=width row_offset=0.009 first=0.05 pitch=0.032 "
         "count=2 diameter=0.008 depth=0.0115 segments=12",
         ""},
        // Generated models, roofs, openings, profiles, railings and demos.
        {{"townhouse", "--out", "blocker/sub"}, 1, "", "Failed to write blocker/sub: Not a directory\n"},
        {{"villa", "--out", "blocker/sub"}, 1, "", "Failed to write blocker/sub: Not a directory\n"},
        {{"openings-demo", "--out", "blocker/sub"}, 1, "", "Failed to write blocker/sub: Not a directory\n"},
        {{"thinwall-demo", "--out", "tw"}, 0, "Wrote thinwall-demo faces=10 to \"tw\"", ""},
        {{"shell-townhouse", "--out", "st.obj"}, 0, "Wrote \"st.obj\"", ""},
        {{"shell-villa", "--out", "sv.obj"}, 0, "Wrote \"sv.obj\"", ""},
        {{"gen-townhouse", "--storeys", "1", "--out", "gt.obj"}, 0, "Wrote \"gt.obj\"", ""},
        {{"gen-villa", "--storeys", "1", "--out", "gv.obj"}, 0, "Wrote \"gv.obj\"", ""},
        {{"gen-stair", "--solve-only", "--width", "1.1"}, 0,
         "risers 19 x 0.1737 m, goings 18 x 0.2826 m", ""},
        {{"gen-wall", "--solve-only"}, 0, "4 segments, 4 nodes, max degree 2, 2 boundary loop(s)",
         ""},
        {{"list-profiles", "--profile-category", "rainwater"}, 0, "1 of 5 profile(s)", ""},
        {{"sweep-profile", "--profile", "mang_xoi_100", "--solve-only"}, 0,
         "Box gutter 100 (mang_xoi_100): section 761.9999 mm2, path 14.0000 m (4 node(s), "
         "closed)",
         ""},
        {{"loft", "--in", "c.zelk", "--solve-only"}, 0,
         "2 sections resampled to 3 points by arc length: 3 quads, 2 caps, 9 linked, 0 naked "
         "edges",
         ""},
        {{"flat-roof"}, 0,
         "flat-roof footprint=60 roofed=70.56 slab=8.4672 parapet=3.56004 fascia=0 "
         "volume=12.0272 solids=2 bevelled=0 faces=80->110",
         ""},
        {{"pitched-roof"}, 0,
         "pitched-roof footprint=60 roofed=81.84 contours=13 apex_inset=3 apex_height=1.73205 "
         "ridge_deviation=0.057439 volume=74.0063 collapsed_offsets=1 faces=80->184",
         ""},
        {{"skeleton-roof"}, 0,
         "skeleton-roof footprint=60 roofed=81.84 facets=4 nodes=6 arcs=5 edge_events=2 "
         "split_events=0 apex_inset=3.1 apex_height=1.78979 ridge_deviation=0 "
         "planarity=2.38419e-07 volume=74.0475 faces=80->90",
         ""},
        {{"railing"}, 0,
         "railing infill=vertical-bars closed=0 nodes=2 length=3 bays=3 posts=4 bars=21 rails=0 "
         "panels=0 post_spacing=1 max_clear_gap=0.106 gap_ok=1 handrail=yes faces=80->239",
         ""},
        {{"facade-screen"}, 0,
         "facade-screen face=29 horizontal panel=11.7x3.3 blades=21 pitch=0.15 "
         "gap=0.0826795 footprint=0.0673205 blade_len=11.604 free_area=55.8209% "
         "volume=0.487368+0.149 faces=80->230",
         ""},
        {{"window-joinery", "--door"}, 0,
         "window-joinery face=29 kind=door opening=0.9x2.1 sill=0 "
         "def=door_joinery_900x2100_1x1_s60_76b2f1a8f26e648d lights=1 faces=30 (frame 24, "
         "dividers 0, leaves 6, sill 0) leaf_area=1.5444 frame_volume=0.03456 depth=0.1 "
         "wall_faces=80->81 undo_steps=1",
         ""},
        {{"cut-door", "--face", "29", "--out", "d.zelk"}, 0,
         "Cut door opening in face 72, saved to \"d.zelk\"", ""},
        {{"cut-window", "--face", "29", "--out", "w.zelk"}, 0,
         "Cut window opening in face 73, saved to \"w.zelk\"", ""},
        {{"place-door", "--width", "0.9", "--height", "2.1", "--at", "1,0,0", "--normal",
          "0,-1,0", "--out", "pd.zelk"},
         0, "Placed door \"door_go_2canh_90\", 4 total instances, saved to \"pd.zelk\"", ""},
        {{"place-window", "--width", "1", "--height", "1", "--at", "1,0,1", "--normal", "0,-1,0",
          "--out", "pw.zelk"},
         0, "Placed window \"window_nhom_120x140\", 4 total instances, saved to \"pw.zelk\"", ""},
        // Curves, contours, site, road and plan commands.
        {{"curves", "c.zelk"}, 0, "curves=2 slots=2", ""},
        {{"list-curves", "--in", "c.zelk"}, 0, "curves=2 slots=2", ""},
        {{"contour-check", "c.zelk", "--out", "x.zelk"}, 1, "", ""},
        {{"contour-join", "--in", "c.zelk"}, 0,
         "contour-join contours=2->2 open_contours=0->0 ends=0 joined=0 loops_closed=0", ""},
        {{"terrain-extrude", "--faces", "0"}, 2, "",
         "terrain-extrude: this model carries no alive contours to extrude up to (add-curve, or "
         "a DXF import, is what puts them there)\n"},
        {{"drape", "--verts", "0"}, 2, "", "drape: no selected vertex has any surface below it\n"},
        {{"magnet", "--verts", "0"}, 2, "", "drape: no selected vertex has any surface above it\n"},
        {{"move-to-z", "--to-z", "3", "--verts", "0"}, 0,
         "move-to-z z=3 considered=1 moved=1 already_there=0 max_move=3", ""},
        {{"move-to-plane", "--point", "0,0,1", "--normal", "0,0,1", "--verts", "0"},
         0,
         "move-to-plane point=0,0,1 normal=0,0,1 along=along-z considered=1 moved=1 "
         "already_there=0 max_move=1",
         ""},
        {{"flatten-to-z", "--to-z", "2"}, 0,
         "flatten-to-z z=2 nodes_visited=5 meshes_touched=4 instances=3 max_depth=2 "
         "hidden_nodes=0",
         ""},
        {{"crop-to-boundary", "--boundary", "-100,-100 100,-100 100,100 -100,100"}, 0,
         "crop-to-boundary points=4 boundary=convex pieces=1 planes_applied=0 faces=80->80", ""},
        {{"massing-chain", "c.zelk"}, 0, "massing-chain weld_tol=0.0001", ""},
        {{"generate-buildings", "--in", "c.zelk", "--height", "4.5"}, 0,
         "generate-buildings base_z=0 height=4.5", ""},
        {{"generate-buildings", "--in", "c.zelk", "--base-z", "1"}, 0,
         "generate-buildings base_z=1 height=3", ""},
        {{"merge-buildings"}, 0,
         "merge-buildings welded_vertices=0 retired_faces=0 linked_pairs=0 faces=80->80", ""},
        {{"road-profile", "--path", "0,0,0 10,0,1"}, 0,
         "road-profile points=2 half_width=3.5 drop=1 slope=2:1 run=2", ""},
        {{"plan"}, 0,
         "Plan at z=1.2: cut_lines=20 beyond_lines=46 hidden_lines=0 hatch_rings=2 "
         "hatch_area=4.695 m2",
         ""},
        {{"plan", "--plan-height", "2.0", "--out", "p.dxf"}, 1, "",
         "plan is read-only; use --dxf to write the drawing\n"},
        {{"plan-draft", "--cursor", "2.5,6"}, 0,
         "Plan draft: storey base_z=0 section z=1.2 (1.2 above the floor)", ""},
        {{"ortho-set", "--name", "Nope", "--plan-height", "2.0"}, 2, "",
         "ortho-set: no node named \"Nope\"\n"},
    };
    for (const Case& c : cases) {
        const test::Run r = run(c.args);
        // The error text is added to the message because an unexpected exit code is usually
        // explained there.
        EXPECT_EQ(r.code, c.code) << joined(c.args) << r.err;
        // Only the first line is fixed, so the rest of a report may change freely. When there is
        // no line end, find gives npos and substr returns the whole output, which is the empty
        // string for a silent run.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_out) << joined(c.args);
        // A successful run must leave standard error empty, so it is always compared. It is
        // skipped only for a failing row with no text given, such as contour-check, where the exit
        // code and the first output line are enough.
        if (!c.err.empty() || c.code == 0) {
            EXPECT_EQ(r.err, c.err) << joined(c.args);
        }
    }
    // gen-stair's --width replaces the stair's width (0.9 by default; the footprint adds
    // 0.1 m of stringers).
    const test::Run plain = run({"gen-stair", "--solve-only"});
    // The gen-stair row in the table compares only the line of risers and goings, which carries no
    // width, so the effect of the flag has to be looked for further down the report.
    const test::Run wide = run({"gen-stair", "--solve-only", "--width", "1.1"});
    EXPECT_NE(plain.out.find("footprint 5.1324 x 1.0000 m"), std::string::npos) << plain.out;
    // 1.1 + 0.1 = 1.2 m across, against 0.9 + 0.1 = 1.0 m without the flag. The length of 5.1324 m
    // is the same in both, so the flag changes the width alone.
    EXPECT_NE(wide.out.find("footprint 5.1324 x 1.2000 m"), std::string::npos) << wide.out;
}

// The first check of a row wins: a deferred refusal comes before the row's own checks and
// before the handler's, and a refusal leaves the named output unwritten.
TEST_F(CommandRowsProcess, OnlyTheFirstFailingCheckIsReported) {
    // Two bad values at once: a blade count of 0 and a face number far beyond the model's 80
    // faces. Only the blade count may appear in the error, since the face can be judged only once
    // the model is at hand.
    const test::Run r =
        run({"window-joinery", "--blade-count", "0", "--face", "999999", "--out", "w.zelk"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "--blade-count must be a positive integer\n");
    // Both --path and --out are missing here, and only --path may be named.
    const test::Run add = run({"add-curve"});
    EXPECT_EQ(add.err, "add-curve requires --path\n");
    const test::Run plane = run({"move-to-plane"});
    // The compared prefix is exactly 30 characters long, so the length has to change along with
    // the text. The full sentence is already fixed by the refusal table.
    EXPECT_EQ(plane.err.substr(0, 30), "move-to-plane requires --point");
    // Checked once after all three runs, so it covers each of them, including the w.zelk named by
    // the first.
    EXPECT_TRUE(files_in(dir_).empty());
}

}  // namespace
}  // namespace zelkor
