// The cut-list nesting commands run as the real binary: the front end's cut-list refusals,
// the read-only refusals, the board piles, the sheet layout report and the whole-run
// refusals, each case with its streams and exit code; neither command writes a file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

const std::string kExpected = "expected NAME,W,H,QTY[,GRAIN[,FACES[,THICKNESS[,MATERIAL]]]]\n";

// The wardrobe of one 18 mm melamine carcass with its 5 mm back among the rows.
const std::string kWardrobe =
    "hong tu,0.56,2.0,2,along_height;noc day,0.56,1.164,2,along_height;"
    "vach giua,0.56,1.964,1,along_height;dot,0.55,0.578,4,along_height;"
    "canh,0.582,1.98,2,along_height;vach hau,1.164,1.964,1,along_height,1,0.005";

class NestingCommands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/zelkor_nesting_commands_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static test::Run run(const std::vector<std::string>& args) {
        return test::run_cli_in(dir_, args);
    }
    // No case writes a file: "x.zelk" is the output the read-only cases name.
    static void check(const std::vector<test::Case>& cases) {
        test::check_runs(dir_, cases, "x.zelk");
    }
    static fs::path dir_;
};
fs::path NestingCommands::dir_;

TEST_F(NestingCommands, TheFrontEndRefusesAMissingOrUnreadableCutListFirst) {
    const std::string requires_tail =
        " requires --cut-list \"NAME,W,H,QTY[,GRAIN[,FACES[,THICKNESS[,MATERIAL]]]];...\" -- rows "
        "split on "
        "';', fields on ','\n";
    check({
        {{"nest-boards"}, 1, "", "nest-boards" + requires_tail},
        {{"nest-sheet", "--sheet-width", "3"}, 1, "", "nest-sheet" + requires_tail},
        {{"nest-sheet", "--cut-list", ";;"}, 1, "", "--cut-list parsed no rows\n"},
        {{"nest-boards", "--cut-list", ""}, 1, "", "--cut-list parsed no rows\n"},
        // The first bad row only; a three-field row, FACES 300, quantities past 32 bits,
        // NaN sizes, trailing blanks and units are rows the fields cannot hold.
        {{"nest-sheet", "--cut-list", "A,1,1,1;B,1,1;C,1"},
         1,
         "",
         "--cut-list: bad row \"B,1,1\", " + kExpected},
        {{"nest-boards", "--cut-list", "A,1,1,1,,300"},
         1,
         "",
         "--cut-list: bad row \"A,1,1,1,,300\", " + kExpected},
        {{"nest-sheet", "--cut-list", "A,1,1,1099511627776"},
         1,
         "",
         "--cut-list: bad row \"A,1,1,1099511627776\", " + kExpected},
        {{"nest-sheet", "--cut-list", "A,nan,1,1"},
         1,
         "",
         "--cut-list: bad row \"A,nan,1,1\", " + kExpected},
        {{"nest-sheet", "--cut-list", "A,1 ,1,1"},
         1,
         "",
         "--cut-list: bad row \"A,1 ,1,1\", " + kExpected},
        {{"nest-boards", "--cut-list", "A,1 m,1,1"},
         1,
         "",
         "--cut-list: bad row \"A,1 m,1,1\", " + kExpected},
        // The cut list is checked before the read-only refusal.
        {{"nest-sheet", "--cut-list", "A,1", "--out", "x.zelk"},
         1,
         "",
         "--cut-list: bad row \"A,1\", " + kExpected},
        // The sheet flags' own refusals.
        {{"nest-sheet", "--cut-list", "A,1,1,1", "--sheet-width", "abc"},
         1,
         "",
         "--sheet-width must be a number (metres of stock sheet)\n"},
        {{"nest-sheet", "--cut-list", "A,1,1,1", "--sheet-faces", "3"},
         1,
         "",
         "--sheet-faces must be an integer in [0, 2] (finished faces the BOARD has: 0, 1 or 2)\n"},
    });
}

TEST_F(NestingCommands, BothCommandsAreReadOnly) {
    check({
        {{"nest-boards", "--cut-list", "A,1,1,1", "--out", "x.zelk"},
         1,
         "",
         "nest-boards is read-only; nesting produces no geometry (nesting: \"NOTHING HERE TOUCHES "
         "A Mesh, "
         "and that is a decision rather than an omission\")\n"},
        {{"nest-sheet", "--cut-list", "A,1,1,1", "--out", "x.zelk"},
         1,
         "",
         "nest-sheet is read-only; a sheet layout is a drawing, not geometry -- every placement "
         "below "
         "carries x,y,w,h, so a caller that wants a diagram already has the rectangles\n"},
    });
}

TEST_F(NestingCommands,
       BoardsSplitByMaterialAndThicknessWithUnusableThicknessesUnderAQuestionMark) {
    check({
        {{"nest-boards", "--cut-list",
          "A,1,1,2,,,0.018,MDF;B,1,1,3,,,0.005,MDF;C,1,1,1,,,0,MDF;D,1,1,0;E,2,1,1,,,0.018,MDF;F,1,"
          "1,-1,,,-1,MDF"},
         0,
         "nest-boards rows=6 boards=4 bad_thickness=2\n"
         "  board 0 \"MDF 18.0 mm\" rows=2 instances=3 from rows: 0 4\n"
         "  board 1 \"MDF 5.0 mm\" rows=1 instances=3 from rows: 1\n"
         "  board 2 \"MDF ? mm\" rows=2 instances=1 from rows: 2 5\n"
         "  board 3 \"18.0 mm\" rows=1 instances=0 from rows: 3\n"
         "  2 row(s) carry a non-finite or non-positive thickness and grouped under \"? mm\" -- "
         "nest-sheet "
         "will refuse each of them by name\n",
         ""},
        // The sheet flags give the rows their defaults.
        {{"nest-boards", "--cut-list", "A,1,1,1;B,1,1,1,,,,", "--sheet-thickness", "0.012",
          "--sheet-material", "Ply"},
         0,
         "nest-boards rows=2 boards=2 bad_thickness=0\n"
         "  board 0 \"Ply 12.0 mm\" rows=1 instances=1 from rows: 0\n"
         "  board 1 \"12.0 mm\" rows=1 instances=1 from rows: 1\n",
         ""},
    });
}

TEST_F(NestingCommands, TheWardrobeTakesFourSheetsAndSevenStripsAndRefusesTheBackByName) {
    const test::Run r = run({"nest-sheet", "--cut-list", kWardrobe, "--sheet-material",
                             "MDF melamine", "--sheet-trim", "0.005"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        r.out.rfind(
            "nest-sheet board=\"MDF melamine 18.0 mm\" sheet=2.44x1.22 trim=0.005 kerf=0.0032 "
            "grained=yes finished_faces=1\n  usable=2.43x1.21 = 2.9403 m^2 per sheet\n",
            0),
        0u)
        << r.out;
    for (const char* line :
         {"\n  parts: rows=6 refused=1 instances=11 placed=11 rotated=11 grain_locked=11 "
          "grain_ignored=0 "
          "zero_quantity=0\n",
          "\n  sheets=4 strips=7 utilisation=0.698895 ",
          "\n    strip 0: y=0 height=0.582 used_width=1.98 tail_width=0.4468 parts=1\n",
          "\n    0: part=4 copy=0 \"canh\" sheet=0 strip=0 at 0,0 size 1.98x0.582 ROTATED\n",
          "\n  refused parts (one bad row must not cost the other rows their layout):\n    row 5 "
          "\"vach hau\": part "
          "is not on this board -- material and thickness must both match the sheet\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Every sheet's six areas account for the usable sheet.
    std::size_t sheets = 0;
    for (std::size_t at = r.out.find("accounted=2.9403 of 2.9403\n"); at != std::string::npos;
         at = r.out.find("accounted=2.9403 of 2.9403\n", at + 1))
        ++sheets;
    EXPECT_EQ(sheets, 4u);
}

TEST_F(NestingCommands, RowsTheSheetCannotTakeAreRefusedByNameAndTheRestIsLaidOut) {
    check({
        {{"nest-sheet", "--cut-list",
          "Shelf,1,0.5,2,along_width;Zero,1,1,0;Neg,1,1,-1;Huge,3,3,1;Flat,0,1,1",
          "--sheet-ungrained", "--sheet-kerf", "0"},
         0,
         "nest-sheet board=\"18.0 mm\" sheet=2.44x1.22 trim=0 kerf=0 grained=no finished_faces=1\n"
         "  usable=2.44x1.22 = 2.9768 m^2 per sheet\n"
         "  parts: rows=5 refused=3 instances=2 placed=2 rotated=0 grain_locked=0 grain_ignored=1 "
         "zero_quantity=1\n"
         "  faces: unfinished=2 single=0 double=0\n"
         "  sheets=1 strips=1 utilisation=0.335931 gross_utilisation=0.335931 part_area=1 "
         "kerf_area=0 "
         "cut_length=3.44\n"
         "  1 row(s) declared a grain onto a board that has none (--sheet-ungrained), so the "
         "declaration was "
         "dropped -- that is the one honest answer to \"why did my grain setting do nothing\"\n"
         "  sheet 0: strips=1 placements=2 utilisation=0.335931 rips=1 crosscuts=2 cut_length=3.44 "
         "offcut_height=0.72\n"
         "    area: part=1 kerf=0 headroom=0 tail=0.22 offcut=1.7568 sliver=0 accounted=2.9768 of "
         "2.9768\n"
         "    strip 0: y=0 height=0.5 used_width=2 tail_width=0.44 parts=2\n"
         "  waste: headroom=0 tails=0.22 offcuts=1.7568 slivers=0 m^2 (the kerf is neither waste "
         "nor "
         "utilisation -- it left the building as dust)\n"
         "  cut order -- sheets in order, strips bottom to top, parts left to right:\n"
         "    0: part=0 copy=0 \"Shelf\" sheet=0 strip=0 at 0,0 size 1x0.5\n"
         "    1: part=0 copy=1 \"Shelf\" sheet=0 strip=0 at 1,0 size 1x0.5\n"
         "  refused parts (one bad row must not cost the other rows their layout):\n"
         "    row 2 \"Neg\": part quantity is negative\n"
         "    row 3 \"Huge\": part is larger than the usable sheet in every orientation its grain "
         "allows\n"
         "    row 4 \"Flat\": part width and height must be positive finite lengths\n",
         ""},
    });
}

TEST_F(NestingCommands, WholeRunRefusalsFollowTheHeaderWithExitTwo) {
    const auto header = [](const std::string& key, const std::string& sheet,
                           const std::string& trim, const std::string& kerf) {
        return "nest-sheet board=\"" + key + "\" sheet=" + sheet + " trim=" + trim +
               " kerf=" + kerf + " grained=yes finished_faces=1\n";
    };
    check({
        {{"nest-sheet", "--cut-list", "A,1,1,1", "--sheet-width", "0"},
         2,
         header("18.0 mm", "0x1.22", "0", "0.0032"),
         "nest-sheet: sheet width and height must be positive finite lengths\n"},
        {{"nest-sheet", "--cut-list", "A,1,1,1", "--sheet-trim", "0.7"},
         2,
         header("18.0 mm", "2.44x1.22", "0.7", "0.0032"),
         "nest-sheet: edge trim leaves no usable sheet\n"},
        {{"nest-sheet", "--cut-list", "A,1,1,1", "--sheet-kerf", "3"},
         2,
         header("18.0 mm", "2.44x1.22", "0", "3"),
         "nest-sheet: saw kerf is wider than the usable sheet\n"},
        // More than 5,000 copies in one call is taken for a units mistake in the quantities;
        // two rows of 2^31 - 1 never wrap past the check.
        {{"nest-sheet", "--cut-list", "A,0.1,0.1,5000;B,0.1,0.1,1"},
         2,
         header("18.0 mm", "2.44x1.22", "0", "0.0032"),
         "nest-sheet: too many copies -- check the quantity column for a units mistake\n"},
        {{"nest-sheet", "--cut-list", "A,0.1,0.1,2147483647;B,0.1,0.1,2147483647"},
         2,
         header("18.0 mm", "2.44x1.22", "0", "0.0032"),
         "nest-sheet: too many copies -- check the quantity column for a units mistake\n"},
    });
    const test::Run full = run({"nest-sheet", "--cut-list", "A,0.1,0.1,5000"});
    EXPECT_EQ(full.code, 0);
    EXPECT_NE(full.out.find(" placed=5000 "), std::string::npos);
}

}  // namespace
}  // namespace zelkor
