// The console's SKP commands: import-skp and the .skp route of stats, their report lines,
// refusals and files, run through the real binary.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "support/skp_writer.h"

namespace zelkor {
namespace {

namespace skp = test::skp;
using skp::Bytes;
using skp::dbl;
using skp::rec;

// The one-square model: four vertices, four edges, one loop.
Bytes square_model() {
    // The smallest useful model. StatsReadsASkpFileDirectly expects its counts exactly: one face,
    // four edges, four vertices.
    skp::Entities top;
    skp::square(top, 10);
    return skp::model_data(top.record(1));
}

// A face with a hole, a component placed twice, a group placed once, a colorized textured
// material, a hidden layer, a scene and inch units.
Bytes full_model() {
    // The numbers tie the parts together: material 3 is the "Brick" record, instances use
    // definition 50 (Chair) and the group uses 60 (Box). Change one side only and the reference
    // dangles, as 777 does on purpose in the notes test.
    skp::Entities top(9000000);
    skp::Attr textured;
    textured.material = 3;
    skp::face_with_hole(top, textured);
    top.instance({50, "a", {}, {}, 0});
    // The transform is the nine values of an identity matrix, then a shift of 200 along x and a
    // closing 1, so the second chair is a moved copy without turning or scaling.
    top.instance({50, "b", {1, 0, 0, 0, 1, 0, 0, 0, 1, 200, 0, 0, 1}, {}, 0});
    top.group({60, "g", {}, {0, 2, 6, {}}, 0});
    skp::Entities chair(5000);
    skp::square(chair, 10);
    skp::Entities box(6000);
    skp::square(box, 20);
    const Bytes sections =
        skp::materials_section(skp::material_record(3, "Brick")) +
        skp::layers_section(skp::layer_record(1, "Layer0") + skp::layer_record(2, "Hidden", true)) +
        skp::definitions_section(skp::definition({chair.record(50), "Chair", {}, 0}) +
                                 skp::definition({box.record(60), "Box", {}, 1})) +
        skp::units_section(0, 0) +
        skp::scenes_section(skp::scene_record("Front", skp::camera({0, -100, 10}, {0, 0, 10}, {0, 0, 1})));
    return skp::model_data(top.record(1), sections);
}

// The files that go with full_model: the folder name repeats the material's name, "Brick", and the
// path inside material.xml points to the bitmap stored next to it.
std::vector<skp::Entry> full_entries() {
    return {{"materials/Brick/material.xml",
             skp::material_xml("type=\"2\" colorRed=\"200\" colorGreen=\"40\" colorBlue=\"40\" "
                               "hasTexture=\"1\"",
                               "xScale=\"20\" yScale=\"10\"", "path=\"./brick.bmp\""),
             true},
            {"materials/Brick/brick.bmp", skp::bmp(3, 2, 200, 180, 20), false}};
}

// Each test gets its own folder, which also holds the runtime folder handed to the binary, so
// temporary files stay inside it and can be inspected.
class SkpCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/zelkor_skp_commands_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        std::filesystem::create_directories(dir_ / "runtime");
        // The XDG rules ask for a runtime folder that only its owner can use, while
        // create_directories leaves the mode to the umask, so the mode is set explicitly.
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    test::Run run(const std::vector<std::string>& args) {
        // Pointing XDG_RUNTIME_DIR into the test's folder keeps the user's real runtime folder out
        // of the run and lets the stats test check that nothing is left in it.
        runtime_env_ = "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string();
        return test::run_cli_in(dir_, args, {runtime_env_});
    }
    std::filesystem::path dir_;
    std::string runtime_env_;
};

// Times and memory differ from run to run, so only the shape of the line is fixed. The number
// pattern also takes exponents such as 1.2e-05, and the plus in "parse+build" is escaped to be
// read literally.
const std::regex kTimeLine(
    "  time: read=[0-9.e+-]+s parse\\+build=[0-9.e+-]+s total=[0-9.e+-]+s  "
    "peak_working_set_mb=[0-9.e+-]+\n");

// Splits the text but keeps each line's newline, so the expected strings end in \n and a missing
// line end shows up as a difference: "a\nb\n" gives "a\n" and "b\n", and empty text gives no
// lines.
std::vector<std::string> skp_lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    return lines;
}

TEST_F(SkpCommands, StatsReadsASkpFileDirectly) {
    ASSERT_TRUE(skp::write_skp(dir_ / "sq.skp", square_model()));
    // The second pass renames the same file to upper case, showing that the extension is matched
    // without regard to case. The file keeps the name SQ.SKP afterwards, which is why the copy
    // below starts from it.
    for (const char* name : {"sq.skp", "SQ.SKP"}) {
        if (std::string(name) == "SQ.SKP") std::filesystem::rename(dir_ / "sq.skp", dir_ / name);
        const test::Run r = run({"stats", "--in", name});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto lines = skp_lines_of(r.out);
        // At least three lines and not exactly three: the SKP report and time line come first,
        // then the usual stats output, of which only the start is checked. ASSERT guards the
        // indexing that follows.
        ASSERT_GE(lines.size(), 3u) << r.out;
        EXPECT_EQ(lines[0],
                  "  SKP 21.0.339: definitions=0 (groups=0) placement_records=0 placements=0 "
                  "faces=1 holes=0 refused=0 edges=4 loose_edges=0 vertices=4 world_faces=0 "
                  "materials=0 textures=0 textured_faces=0 layers=0 scenes=0 "
                  "component_definitions=0 nodes=0\n");
        EXPECT_TRUE(std::regex_match(lines[1], kTimeLine)) << lines[1];
        EXPECT_EQ(lines[2].rfind("empty=0 doc_empty=1 faces=1 ", 0), 0u) << lines[2];
    }
    // The private texture folder is gone afterwards.
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "runtime" / "zelkor"));

    // Only the .skp extension takes this route.
    std::filesystem::copy_file(dir_ / "SQ.SKP", dir_ / "sq.skpx");
    // The bytes are the same and only the name differs, so the failure must come from the choice
    // of route. Its message also says "Failed to load" where the SKP route says "Failed to read
    // SKP".
    const test::Run other = run({"stats", "--in", "sq.skpx"});
    EXPECT_EQ(other.code, 1);
    EXPECT_EQ(other.err.rfind("Failed to load \"sq.skpx\": ", 0), 0u) << other.err;
}

TEST_F(SkpCommands, ImportSkpWritesTheModelAndItsTextures) {
    ASSERT_TRUE(skp::write_skp(dir_ / "m.skp", full_model(), full_entries()));
    const test::Run r = run({"import-skp", "--in", "m.skp", "--out", "o"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = skp_lines_of(r.out);
    // Exactly three lines, the report, the times and the Wrote line, so a note about anything
    // skipped would fail here.
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // The counts follow from full_model. The face with its hole has 4 + 4 edges and the two
    // squares 4 each, 16 in all, and the vertices add up the same way. Two chairs and one group
    // make three placements of two definitions, one of which is the group's.
    EXPECT_EQ(lines[0],
              "  SKP 21.0.339: definitions=2 (groups=1) placement_records=3 placements=3 faces=3 "
              "holes=1 refused=0 edges=16 loose_edges=0 vertices=16 world_faces=3 materials=1 "
              "textures=1 textured_faces=1 layers=2 scenes=1 component_definitions=1 nodes=3\n");
    EXPECT_TRUE(std::regex_match(lines[1], kTimeLine)) << lines[1];
    // In the saved model both chairs share a single definition, defs=1 with instances=2, and the
    // group is counted apart. File size, save time and memory vary, so they are matched by
    // pattern.
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex("Wrote o/m\\.zelk \\([0-9]+ KB, save [0-9.e+-]+s\\) defs=1 instances=2 "
                             "groups=1 tags=2 scenes=1 materials=26 peak_working_set_mb=[0-9.e+-]+\n")))
        << lines[2];
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "o" / "m_textures" / "Brick.png"));

    // Reads the saved file back through the ordinary route, so the counts are proved to be in the
    // file and not just in the import's own report.
    const test::Run stats = run({"stats", "--in", "o/m.zelk"});
    EXPECT_EQ(stats.code, 0) << stats.err;
    EXPECT_NE(stats.out.find(" instances=2 tags=2 groups=1 scenes=1 "), std::string::npos) << stats.out;
}

TEST_F(SkpCommands, NotesFollowTheReportAndPrecedeTheWroteLine) {
    skp::Entities top;
    skp::square(top, 1);
    // No definition 777 exists in this model. The import must drop that one placement, say so in a
    // note and still succeed.
    top.instance({777, "", {}, {}, 0});
    ASSERT_TRUE(skp::write_skp(dir_ / "model.skp", skp::model_data(top.record(1))));
    // Without --out the model goes to the folder zelkor_out and takes its name from the input,
    // model.skp to model.zelk.
    const test::Run r = run({"import-skp", "--in", "model.skp"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = skp_lines_of(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[2], "  note: 1 vị trí đặt trỏ tới định nghĩa không có trong tệp đã bị bỏ qua.\n");
    EXPECT_EQ(lines[3].rfind("Wrote zelkor_out/model.zelk (", 0), 0u) << lines[3];
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "zelkor_out" / "model.zelk"));
}

TEST_F(SkpCommands, Refusals) {
    // The old file carries the same square under a header of version 20.0.363, and both commands
    // must refuse it with the same advice to save it again in a newer version.
    ASSERT_TRUE(skp::write_container(dir_ / "old.skp", skp::file_header("20.0.363"),
                                     {{"model.dat", square_model(), true}}));
    ASSERT_TRUE(skp::write_skp(dir_ / "sq.skp", square_model()));
    // A plain file named "blocker" takes the place of the output folder, so the save at the end of
    // this test cannot succeed.
    std::ofstream(dir_ / "blocker", std::ios::binary) << "a file where a folder should be\n";
    const std::string old =
        "Tệp được lưu bằng SKP 2020 (phiên bản 20.0.363), định dạng cũ trước SKP 2021 mà Zelkor "
        "chưa đọc được. Hãy mở tệp trong SKP 2021 trở lên, lưu lại (File ▸ Save As, chọn phiên bản "
        "2021 hoặc mới hơn) rồi mở lại trong Zelkor.";
    const std::string cannot_open =
        "Không mở được tệp (không có quyền đọc, hoặc tệp đang bị chương trình khác khoá).";
    // Every row expects empty standard output, so a refused read prints no partial report. The
    // file name a\"b.skp holds a backslash and a quote, and the message must show each with a
    // backslash in front. It does not exist, so it gets the same reason as none.skp.
    const test::Case cases[] = {
        {{"import-skp"}, 1, "", "--in file.skp and --out dir are required\n"},
        {{"import-skp", "--out", "x"}, 1, "", "--in file.skp and --out dir are required\n"},
        {{"import-skp", "--in", "old.skp", "--out", "o"}, 1, "",
         "Failed to read SKP \"old.skp\": " + old + "\n"},
        {{"stats", "--in", "old.skp"}, 1, "", "Failed to read SKP \"old.skp\": " + old + "\n"},
        {{"import-skp", "--in", "a\\\"b.skp", "--out", "o"}, 1, "",
         "Failed to read SKP \"a\\\\\\\"b.skp\": " + cannot_open + "\n"},
        {{"stats", "--in", "none.skp"}, 1, "", "Failed to read SKP \"none.skp\": " + cannot_open + "\n"},
    };
    for (const test::Case& c : cases) {
        const test::Run r = run(c.args);
        EXPECT_EQ(r.code, c.code) << test::joined(c.args);
        EXPECT_EQ(r.out, c.out) << test::joined(c.args);
        EXPECT_EQ(r.err, c.err) << test::joined(c.args);
    }
    // A refusal must leave no folder behind, neither the default one nor the "x" that was asked
    // for without an input.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "zelkor_out"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));

    // A failed save comes after the report.
    const test::Run r = run({"import-skp", "--in", "sq.skp", "--out", "blocker"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Failed to write blocker/sq.zelk" +
                         test::no_folder_reason("blocker/sq.zelk") + "\n");
    // The two lines are the SKP report and the times, already printed when the save fails. No
    // Wrote line follows, and the error goes to standard error with exit code 1.
    EXPECT_EQ(skp_lines_of(r.out).size(), 2u);
}

TEST_F(SkpCommands, UsageListsTheCommand) {
    // Called without arguments, the binary prints its usage to standard output. The block is
    // searched for as one string, so its indents and line breaks are part of the check.
    const test::Run r = run({});
    EXPECT_NE(r.out.find(
                  "  zelkor_cli import-skp --in file.skp --out dir  # SKP 2021+ model, read directly "
                  "(clean-room reader):\n"
                  "      # dir/<name>.zelk + dir/<name>_textures/; components stay shared "
                  "definitions; prints counts,\n"
                  "      # time and peak memory. stats --in file.skp reads a .skp the same way\n"),
              std::string::npos);
}

}  // namespace
}  // namespace zelkor
