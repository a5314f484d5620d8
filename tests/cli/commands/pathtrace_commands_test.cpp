// pathtrace and batch-villa run as the real binary: the printed settings (size, samples, fast
// defaults, preset), region clamping, section planes, the traced counts, and writes that fail.
// Frames are tiny and traced with one sample, so the tests stay fast.
#include "cli/commands/pathtrace_commands.h"

#include <gtest/gtest.h>

#include <set>

#include "cli/console_text.h"
#include "modelling_fixture.h"

namespace zelkor::test {
namespace {

// A 24-bit BMP holds 54 bytes ahead of the pixels and pads its rows to a multiple of four bytes. A
// width of 5 has 15 bytes of colour but takes 16 in the file; 16x9 needs no padding and comes to
// 54 + 9 * 48 = 486.
std::uintmax_t bmp_bytes(std::uintmax_t w, std::uintmax_t h) {
    return 54 + h * ((w * 3 + 3) / 4 * 4);
}

// The tests share one folder, dir_, filled once by SetUpTestSuite. Output names therefore differ
// from test to test, and a name expected to be absent, such as "d" or "n", must not be used by
// another test.
class PathTraceCommands : public CommandFolder {
  protected:
    static void SetUpTestSuite() {
        make_folder("zelkor_pathtrace_commands");
        std::ofstream(dir_ / "blocker") << "a file where a folder should be";
        save_mesh_model(dir_ / "box.zelk", box_mesh({-1, -1, 0}, {1, 1, 2}));
        // The box with an active section plane of its own.
        Document doc;
        MaterialLibrary materials = default_material_library();
        doc.root()->mesh = box_mesh({-1, -1, 0}, {1, 1, 2});
        SectionPlane plane;
        plane.name = "Cut B";
        // The plane y = 0.5 crosses the box, whose y runs from -1 to 1. The s3 row of
        // SectionPlanes expects this name, point and normal, so they change together.
        plane.point = {0, 0.5f, 0};
        plane.normal = {0, -1, 0};
        plane.active = true;
        doc.sections.push_back(plane);
        ASSERT_TRUE(
            save_native_model((dir_ / "cut.zelk").string(), doc, materials, &doc.model_mesh()));
    }
};

TEST_F(PathTraceCommands, PrintedSettings) {
    // The text starts with one space and the rows add another after their line break, which makes
    // the two-space indent of the counts line. The model is one box, so size, samples and preset
    // leave the six faces as they are.
    const std::string tail =
        " traced root_faces=6 world_faces=6 instances=0 groups=0 section=none\n";
    check({
        {{"pathtrace", "--in", "box.zelk", "--size", "16x9", "--spp", "1", "--out", "a"},
         0,
         "Wrote path-trace still (16x9, 1 spp, fast=0, preset=exterior_sun, in=box.zelk) to "
         "a/pathtrace.bmp\n " +
             tail,
         ""},
        // --fast: four samples unless --spp says more; an unknown preset is refused.
        {{"pathtrace", "--in", "box.zelk", "--size", "16x9", "--fast", "--preset", "exterior_sun",
          "--out", "b"},
         0,
         "Wrote path-trace still (16x9, 4 spp, fast=1, preset=exterior_sun, in=box.zelk) to "
         "b/pathtrace.bmp\n " +
             tail,
         ""},
        {{"pathtrace", "--in", "box.zelk", "--size", "16x9", "--fast", "--preset", "sunset",
          "--out", "e"},
         1,
         "",
         "--preset must be exterior_sun|overcast|interior_warm|dusk|night\n"},
        {{"pathtrace", "--in", "box.zelk", "--size", "16x9", "--fast", "--spp", "6", "--preset",
          "dusk", "--out", "c"},
         0,
         "Wrote path-trace still (16x9, 6 spp, fast=1, preset=dusk, in=box.zelk) to "
         "c/pathtrace.bmp\n " +
             tail,
         ""},
        // --spp below 1 is refused before anything is traced or written.
        {{"pathtrace", "--in", "box.zelk", "--size", "4x2", "--spp", "-3", "--preset", "night",
          "--out", "d"},
         1,
         "",
         "--spp must be a whole number of samples per pixel, at least 1\n"},
    });
    EXPECT_EQ(std::filesystem::file_size(dir_ / "a/pathtrace.bmp"), bmp_bytes(16, 9));
    // Folder "d" belongs to the row with --spp -3: a refused value must leave no output folder
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "d"));
}

// The first scene's camera, or the default view: a scene holding the default view traces as
// no scene does, another view differently.
TEST_F(PathTraceCommands, FirstScenesCamera) {
    // The two scenes share the default target and differ in the eye alone, so a difference between
    // their pictures comes from the camera position.
    for (const auto& [name, eye] : {std::pair{"view_default", default_view_camera().eye},
                                    std::pair{"view_aside", Vec3{-9, 12, 3}}}) {
        Document doc;
        MaterialLibrary materials = default_material_library();
        doc.root()->mesh = box_mesh({-1, -1, 0}, {1, 1, 2});
        Scene s;
        s.name = "View";
        s.eye = eye;
        s.target = default_view_camera().target;
        doc.scenes.push_back(s);
        ASSERT_TRUE(save_native_model((dir_ / (std::string(name) + ".zelk")).string(), doc,
                                      materials, &doc.model_mesh()));
    }
    // Size and sample count are the same for the three runs because the bytes of the pictures are
    // compared. The equality also relies on the tracer repeating its samples for the same input; a
    // new random seed per run would break it.
    for (const char* name : {"box", "view_default", "view_aside"}) {
        const test::Run r = run({"pathtrace", "--in", std::string(name) + ".zelk", "--size",
                                 "24x12", "--spp", "1", "--out", std::string("cam_") + name});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    const std::string plain = slurp(dir_ / "cam_box/pathtrace.bmp");
    EXPECT_EQ(slurp(dir_ / "cam_view_default/pathtrace.bmp"), plain);
    EXPECT_NE(slurp(dir_ / "cam_view_aside/pathtrace.bmp"), plain);
}

// The default model and size, with a region so that only a small tile is traced.
TEST_F(PathTraceCommands, RegionOfTheDefaultFrame) {
    // The region asks for 200x200 from (900,500) in a 960x540 frame, so 960 - 900 = 60 columns and
    // 540 - 500 = 40 rows remain. The command prints the clamped region, not the one it was given.
    const test::Run r =
        run({"pathtrace", "--spp", "1", "--region", "900,500,200,200", "--out", "pt"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A search with rfind from position 0 can match only at the front, so this is a starts-with
    // test. The face counts that follow are left open.
    EXPECT_EQ(r.out.rfind("Wrote path-trace still (960x540, 1 spp, fast=0, preset=exterior_sun, "
                          "in=townhouse, region=900,500,60,40) to pt/pathtrace.bmp\n"
                          "  traced root_faces=",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find(" instances=3 groups=1 section=none\n"), std::string::npos) << r.out;
}

TEST_F(PathTraceCommands, RegionClamping) {
    struct Case {
        std::array<std::int32_t, 4> given;
        std::array<std::int32_t, 4> traced;  // all 0: the full frame
    };
    // A width or height of zero or less means the full frame. A negative start moves to 0 without
    // shrinking the size: -50 with 100 gives 0 with 100. A start past the edge lands on the last
    // pixel, 959,539, and keeps one pixel. In the last row 10 + 2147483647 does not fit 32 bits,
    // and the result must still be 960 - 10 = 950 and 540 - 20 = 520.
    const Case cases[] = {
        {{900, 500, 200, 200}, {900, 500, 60, 40}},
        {{0, 0, 0, 10}, {0, 0, 0, 0}},
        {{5, 5, 10, -1}, {0, 0, 0, 0}},
        {{-50, -50, 100, 100}, {0, 0, 100, 100}},
        {{5000, 5000, 10, 10}, {959, 539, 1, 1}},
        {{10, 20, 2147483647, 2147483647}, {10, 20, 950, 520}},
    };
    for (const Case& c : cases) {
        PathTraceSettings s(960, 540);
        s.region_x = 7;  // replaced
        clamp_path_trace_region(s, c.given);
        // The extra parentheses keep the commas of the array type and its braces from splitting
        // the macro's arguments.
        EXPECT_EQ(
            (std::array<std::int32_t, 4>{s.region_x, s.region_y, s.region_width, s.region_height}),
            c.traced)
            << c.given[0] << "," << c.given[1] << "," << c.given[2] << "," << c.given[3];
    }
    // With an empty region the settings line has no region= part, and the file has the bytes of
    // the whole frame, 54 + 4 * 24 = 150.
    check({{{"pathtrace", "--in", "box.zelk", "--size", "8x4", "--spp", "1", "--region", "0,0,0,10",
             "--out", "full"},
            0,
            "Wrote path-trace still (8x4, 1 spp, fast=0, preset=exterior_sun, in=box.zelk) to "
            "full/pathtrace.bmp\n  traced root_faces=6 world_faces=6 instances=0 groups=0 "
            "section=none\n",
            ""}});
    EXPECT_EQ(std::filesystem::file_size(dir_ / "full/pathtrace.bmp"), bmp_bytes(8, 4));
}

// A plane given by a flag is called "Section 1" here, and its normal is printed as given: (-2,0,0)
// is not scaled to unit length. The counts stay at six faces with a plane active, so they describe
// the model before the cut.
TEST_F(PathTraceCommands, SectionPlanes) {
    const std::string head = "Wrote path-trace still (8x4, 1 spp, fast=0, preset=exterior_sun, ";
    const std::string counts = "  traced root_faces=6 world_faces=6 instances=0 groups=0 ";
    check({
        {{"pathtrace", "--in", "box.zelk", "--size", "8x4", "--spp", "1", "--section", "--out",
          "s1"},
         0,
         head + "in=box.zelk) to s1/pathtrace.bmp\n" + counts +
             "section=Section 1 point=(0,6,0) normal=(0,1,0)\n",
         ""},
        {{"pathtrace", "--in", "box.zelk", "--size", "8x4", "--spp", "1", "--section-plane",
          "0.5,0,1;-2,0,0", "--out", "s2"},
         0,
         head + "in=box.zelk) to s2/pathtrace.bmp\n" + counts +
             "section=Section 1 point=(0.5,0,1) normal=(-2,0,0)\n",
         ""},
        // A model's own active plane cuts without any flag.
        {{"pathtrace", "--in", "cut.zelk", "--size", "8x4", "--spp", "1", "--out", "s3"},
         0,
         head + "in=cut.zelk) to s3/pathtrace.bmp\n" + counts +
             "section=Cut B point=(0,0.5,0) normal=(0,-1,0)\n",
         ""},
        {{"pathtrace", "--section-plane", "0,6,0;0,0,0"},
         1,
         "",
         "--section-plane normal must not be zero\n"},
    });
    // The user's decimal comma changes nothing.
    const test::Run comma = run_cli_in(dir_,
                                       {"pathtrace", "--in", "box.zelk", "--size", "8x4", "--spp",
                                        "1", "--section-plane", "0.5,0,1;-2,0,0", "--out", "s4"},
                                       {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    // With a decimal comma in force, parsing could stop at the "." of 0.5 and printing could give
    // "0,5". The output must match the s2 row apart from the folder name.
    EXPECT_EQ(comma.out, head + "in=box.zelk) to s4/pathtrace.bmp\n" + counts +
                             "section=Section 1 point=(0.5,0,1) normal=(-2,0,0)\n");
}

// The villa's first four scenes under four moods, traced tiny here (the command's own pass at
// 640 x 360 and 8 samples is the same code with its sizes).
TEST_F(PathTraceCommands, BatchVillaWritesSixteenPictures) {
    const std::filesystem::path out = dir_ / "batch";
    testing::internal::CaptureStdout();
    // The function is called in this process so that size and samples can be passed in. The
    // captured text is fetched before the exit code is asserted; otherwise an early return would
    // leave stdout captured.
    const int code = render_batch_villa(out, 8, 4, 1);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0);
    EXPECT_EQ(printed, "Batch villa renders written to " + quoted_path(out) + "\n");
    // A directory_iterator gives no fixed order, so the names go into a set. Comparing whole sets
    // also catches an extra or leftover file.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        names.insert(entry.path().filename().string());
        EXPECT_EQ(entry.file_size(), bmp_bytes(8, 4)) << entry.path();
    }
    std::set<std::string> expected;
    for (int i = 0; i < 4; ++i) {
        for (const char* mood : {"exterior_sun", "overcast", "dusk", "interior_warm"})
            expected.insert("batch_s" + std::to_string(i) + "_" + mood + ".bmp");
    }
    EXPECT_EQ(names, expected);
    // One scene under two moods, then two scenes under one mood: scene and mood must both reach
    // the picture, not just its name.
    EXPECT_NE(slurp(out / "batch_s0_exterior_sun.bmp"), slurp(out / "batch_s0_dusk.bmp"));
    EXPECT_NE(slurp(out / "batch_s0_overcast.bmp"), slurp(out / "batch_s1_overcast.bmp"));
}

TEST_F(PathTraceCommands, RefusalsAndFailedWrites) {
    // Folders bearing the pictures' own names make the final write fail while the folder above
    // them is usable. This holds for root as well, which locked permissions would not stop.
    std::filesystem::create_directories(dir_ / "held/pathtrace.bmp");
    std::filesystem::create_directories(dir_ / "bv/batch_s0_overcast.bmp");
    check({
        {{"pathtrace", "--region", "1,2,3"},
         1,
         "",
         "--region must be x,y,w,h (comma-separated ints)\n"},
        {{"pathtrace", "--region"}, 1, "", "--region requires x,y,w,h (comma-separated ints)\n"},
        {{"pathtrace", "--in", "no such.zelk", "--out", "n"},
         1,
         "",
         "Failed to load \"no such.zelk\": " ZELKOR_NOT_OPENED "\n"},
        {{"pathtrace", "--in", "box.zelk", "--size", "4x2", "--spp", "1", "--out", "blocker"},
         1,
         "",
         "Failed to write blocker: Not a directory\n"},
        {{"pathtrace", "--in", "box.zelk", "--size", "4x2", "--spp", "1", "--out", "held"},
         1,
         "",
         "Failed to write held/pathtrace.bmp: 'held/pathtrace.bmp' is a folder, not a regular file, so it is not replaced\n"},
        {{"batch-villa", "--out", "blocker/b"}, 1, "", "Failed to write blocker/b: Not a directory\n"},
        // batch-villa stops at its first failed picture.
        {{"batch-villa", "--out", "bv"}, 1, "", "Failed to write bv/batch_s0_overcast.bmp: 'bv/batch_s0_overcast.bmp' is a folder, not a regular file, so it is not replaced\n"},
    });
    // The folder comes first; a model that cannot be read takes it back, as every failed
    // command takes back the empty folders it made.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "n"));
    // The moods run exterior_sun, overcast, dusk, so the picture before the blocked one stays on
    // disk and the one after it is absent.
    EXPECT_TRUE(exists("bv/batch_s0_exterior_sun.bmp"));
    EXPECT_FALSE(exists("bv/batch_s0_dusk.bmp"));
}

}  // namespace
}  // namespace zelkor::test
