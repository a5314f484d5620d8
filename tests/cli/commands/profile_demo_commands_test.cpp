// The profile catalogue listing, the profile sweep and the loft, the generated buildings
// through the output step, and the demo models with their files, pictures and failed writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "core/foundation/assets.h"
#include "generator_fixture.h"

namespace zelkor::test {
namespace {

// A square ring of side S at height Z.
std::vector<Vec3> square(float s, float z) {
    // The corners run counter-clockwise seen from above and the first is not repeated; the true
    // passed to add_curve closes the ring.
    return {{0, 0, z}, {s, 0, z}, {s, s, z}, {0, s, z}};
}

class ProfilesAndDemos : public BuildingCommands {
  protected:
    // Two unit squares 2 m apart let the loft's figures be worked out by hand. The file with one
    // curve serves the loft's refusal and the railing run in MissingCataloguesAreRefusedByName.
    static void SetUpTestSuite() {
        make_folder("zelkor_profiles_demos");
        Mesh one;
        one.add_curve(square(1, 0), true);
        save_mesh_model(dir_ / "one_curve.zelk", one);
        Mesh two;
        two.add_curve(square(1, 0), true);
        two.add_curve(square(1, 2), true);
        save_mesh_model(dir_ / "two_curves.zelk", two);
    }
};

TEST_F(ProfilesAndDemos, ListProfilesByCategory) {
    ProfileLibrary library;
    std::string error;
    // The test loads the catalogue as well, so the expected counts and texts follow its contents
    // and need no editing when a profile is added.
    library = load_console_profile_library(error);
    ASSERT_FALSE(library.profiles().empty()) << error;
    const test::Run all = run({"list-profiles"});
    ASSERT_EQ(all.code, 0) << all.err;
    const std::string count = std::to_string(library.profiles().size());
    EXPECT_EQ(all.out.rfind(count + " of " + count + " profile(s)\n", 0), 0u) << all.out;
    const Profile& first = library.profiles().front();
    std::ostringstream lines;  // millimetres with one decimal
    // The profile's values are in metres: lengths are multiplied by 1000 for millimetres, the area
    // by 1e6 for square millimetres. The text begins with a line break so that it matches from the
    // start of a line.
    lines << std::fixed << std::setprecision(1) << "\n  " << first.id << "  [" << first.category
          << "]  " << first.name << "\n      " << first.width() * 1000 << " x "
          << first.height() * 1000 << " mm, " << first.outline.size() << " pts, section "
          << first.section_area() * 1e6f << " mm2, centroid (" << first.centroid().x * 1000
          << ", " << first.centroid().y * 1000 << ") mm\n";
    EXPECT_NE(all.out.find(lines.str()), std::string::npos) << lines.str() << all.out;
    for (const Profile& p : library.profiles()) {  // a hollow section names its holes
        if (p.holes.empty()) continue;
        // The space in front keeps "4 pts" from matching inside "14 pts".
        const std::string text = " " + std::to_string(p.outline.size()) + " pts + " +
                                 std::to_string(p.holes.size()) + " hole(s), section ";
        EXPECT_NE(all.out.find(text), std::string::npos) << p.id;
    }

    const std::vector<const Profile*> some = library.in_category(first.category);
    const test::Run shown = run({"list-profiles", "--profile-category", first.category});
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out.rfind(std::to_string(some.size()) + " of " + count + " profile(s)\n", 0),
              0u);
    check({{{"list-profiles", "--profile-category", "kitchen sinks"}, 2, "",
            "list-profiles: no profile in category \"kitchen sinks\"\n"}});
}

TEST_F(ProfilesAndDemos, SweepProfileAroundTheDefaultRoom) {
    std::string error;
    const ProfileLibrary library = load_console_profile_library(error);
    ASSERT_FALSE(library.profiles().empty());
    const Profile& p = library.profiles().front();
    const test::Run r = run({"sweep-profile", "--profile", p.id, "--solve-only"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind(p.name + " (" + p.id + "): section ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" mm2, path 14.0000 m (4 node(s), closed)\n"), std::string::npos)
        << r.out;
    // A closed sweep has no ends, so its mesh should have no edge that belongs to a single face.
    EXPECT_NE(r.out.find(" 0 naked edges, "), std::string::npos) << r.out;

    // Centring moves the section sideways only: the sweep's lowest point keeps its height.
    const test::Run centred = run({"sweep-profile", "--profile", p.id, "--profile-centre",
                             "--profile-path", "0,0 5,0", "--profile-z", "1", "--out",
                             "sweep.zelk"});
    ASSERT_EQ(centred.code, 0) << centred.err;
    EXPECT_NE(centred.out.find("(2 node(s), open)"), std::string::npos) << centred.out;
    const Loaded back = load_back(dir_ / "sweep.zelk");
    Aabb box;
    ASSERT_TRUE(back.mesh.compute_aabb(box));
    const Vec3 lo = box.min, hi = box.max;
    // The section's y becomes height on top of the path's z of 1, so the lowest point is 1 plus
    // the smallest outline y. Holes lie within the outline and cannot reach lower.
    float outline_min_y = p.outline.front().y;
    for (const Vec2 q : p.outline) outline_min_y = std::min(outline_min_y, q.y);
    EXPECT_NEAR(lo.z, 1.0f + outline_min_y, 1e-4f);
    const float half = p.width() / 2;
    // The path runs along x, so the section's width lies across y, and a centred section has lo.y
    // = -hi.y. The tolerance is 2% of half the width plus 0.1 mm.
    EXPECT_NEAR(lo.y + hi.y, 0.0f, 0.02f * half + 1e-4f);

    // A missing or malformed argument exits 1, while a well-formed id that is not in the catalogue
    // exits 2, as the unknown category does in the listing.
    check({
        {{"sweep-profile"}, 1, "", "sweep-profile requires --profile ID (try list-profiles)\n"},
        {{"sweep-profile", "--profile", "no_such"}, 2, "",
         "sweep-profile: no profile \"no_such\" (try list-profiles)\n"},
        {{"sweep-profile", "--profile", p.id, "--profile-path", "1,1"}, 1, "",
         "--profile-path needs at least two \"x,y\" points\n"},
        {{"sweep-profile", "--profile", p.id, "--profile-scale", "big"}, 1, "",
         "--profile-scale must be a float\n"},
    });
}

TEST_F(ProfilesAndDemos, LoftReportsBeforeItAsksForOut) {
    check({
        {{"loft"}, 1, "", "loft: --in file.zelk is required (its curves are the sections)\n"},
        {{"loft", "--in", "one_curve.zelk"}, 2, "",
         "loft: \"one_curve.zelk\" has 1 live curve(s); a loft needs at least 2 (see add-curve)\n"},
        {{"loft", "--in", "two_curves.zelk", "--loft-samples", "-1"}, 1, "",
         "--loft-samples must be a non-negative integer\n"},
    });
    // Two rings of 4 points give one band of 4 quads. Without caps the 4 edges at the bottom and
    // the 4 at the top stay open, hence 8.
    const test::Run tube = run({"loft", "--in", "two_curves.zelk", "--no-cap", "--solve-only"});
    ASSERT_EQ(tube.code, 0) << tube.err;
    EXPECT_EQ(tube.out.rfind("2 sections resampled to 4 points by arc length: 4 quads, 0 caps, ", 0),
              0u)
        << tube.out;
    EXPECT_NE(tube.out.find("\nNOTE: the lofted mesh is open on 8 edge(s) -- expected"),
              std::string::npos)
        << tube.out;

    // The report reaches stdout although the run then exits 1 for the missing --out. The skin is
    // the four sides alone, 4 * (1 * 2) = 8, without the caps; the volume is 1 * 1 * 2 = 2.
    const test::Run no_out = run({"loft", "--in", "two_curves.zelk"});
    EXPECT_EQ(no_out.code, 1);
    EXPECT_EQ(no_out.err, "loft requires --out (or --solve-only)\n");
    EXPECT_NE(no_out.out.find("skin 8.0000 m2, volume 2.0000 m3\n"), std::string::npos)
        << no_out.out;

    // Reusing no_out.out requires the saving run to print the very same report, followed by one
    // more line.
    check({{{"loft", "--in", "two_curves.zelk", "--out", "lofted.zelk"}, 0,
            no_out.out + "Saved to \"lofted.zelk\"\n", ""}});
    EXPECT_NEAR(load_back(dir_ / "lofted.zelk").mesh.compute_volume(), 2.0f, 1e-4f);
}

TEST_F(ProfilesAndDemos, GeneratedBuildingsGoThroughTheOutputStep) {
    check({{{"gen-townhouse", "--storeys", "0"}, 1, "",
            "--storeys must be a positive integer (N>=1)\n"},
           {{"gen-townhouse", "--bwidth", "-2"}, 1, "", "--bwidth must be a positive float\n"},
           {{"gen-villa", "--wing-width", "0"}, 1, "", "--wing-width must be a positive float\n"},
           {{"gen-stair", "--shape", "helical"}, 1, "",
            "--shape must be straight, l or u (helical is out of scope)\n"}});

    check({{{"gen-townhouse", "--storeys", "3", "--hollow", "--out", "th/t.zelk"}, 0,
            "Wrote Session \"th/t.zelk\"\n", ""}});
    const Loaded th = load_back(dir_ / "th/t.zelk");
    Aabb box;
    ASSERT_TRUE(th.mesh.compute_aabb(box));
    // Three storeys of 3.3 m make 9.9 m. The tolerance is wide, yet it still tells three storeys
    // from two (6.6 m) or four (13.2 m).
    EXPECT_NEAR(box.max.z - box.min.z, 3 * 3.3f, 0.5f);

    // The upper-case extension has to select the same format, and the printed name keeps its case.
    // The two villas differ in --pool alone, so the face counts compared below show what the pool
    // adds.
    check({{{"gen-villa", "--bdepth", "20", "--out", "villa.ZELK"}, 0,
            "Wrote Session \"villa.ZELK\"\n", ""},
           {{"gen-villa", "--bdepth", "20", "--pool", "--out", "pool.zelk"}, 0,
            "Wrote Session \"pool.zelk\"\n", ""}});
    ASSERT_TRUE(load_back(dir_ / "villa.ZELK").mesh.compute_aabb(box));
    EXPECT_NEAR(box.max.y - box.min.y, 20.0f, 1e-3f);
    EXPECT_GT(load_back(dir_ / "pool.zelk").mesh.count_alive_faces(),
              load_back(dir_ / "villa.ZELK").mesh.count_alive_faces());

    // With --zelkor a session of the same stem is written beside the OBJ, and its line is printed
    // second.
    check({{{"shell-villa", "--out", "v/shell.obj", "--zelkor"}, 0,
            "Wrote \"v/shell.obj\"\nWrote Session \"v/shell.zelk\"\n", ""}});
    EXPECT_GT(size_of("v/shell.obj"), 0u);
    EXPECT_TRUE(exists("v/shell.zelk"));
}

TEST_F(ProfilesAndDemos, StairSolvesReportsAndRefuses) {
    const test::Run r = run({"gen-stair", "--solve-only"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The straight flight has one going fewer than it has risers, 18 for 19. The rise is 19 *
    // 0.1737 m, about 3.3 m.
    EXPECT_EQ(r.out.rfind("risers 19 x 0.1737 m, goings 18 x ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" m\n2R+G "), std::string::npos);
    EXPECT_NE(r.out.find(" faces, "), std::string::npos);
    // The word must be missing for the default stair and present for the l shape below, so a
    // landing line printed for both would be noticed.
    EXPECT_EQ(r.out.find("landing"), std::string::npos);
    const test::Run l = run({"gen-stair", "--shape", "l", "--solve-only"});
    ASSERT_EQ(l.code, 0) << l.err;
    EXPECT_NE(l.out.find("\nlanding after riser "), std::string::npos) << l.out;

    // A spec that has no solution exits 2 with the reason on stderr, and it must neither print a
    // report nor leave a file.
    const test::Run bad = run({"gen-stair", "--rise", "0", "--out", "s.zelk"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind("gen-stair: no code-legal stair for this spec: ", 0), 0u) << bad.err;
    EXPECT_FALSE(exists("s.zelk"));

    // --width overrides the stair's width: the plan grows across the flight by 0.2 m.
    std::string wide = r.out;
    // The 12 is the length of " x 1.0000 m\n", line break included. If the report stops holding
    // that text, find returns npos and replace throws. The other lines have to be the same for
    // both widths.
    wide.replace(wide.find(" x 1.0000 m\n"), 12, " x 1.2000 m\n");
    check({{{"gen-stair", "--width", "1.1", "--out", "stair.zelk"}, 0,
            wide + "Wrote Session \"stair.zelk\"\n", ""}});
}

// Without --out the generators and the demos write into "zelkor_out" in the working folder.
TEST_F(ProfilesAndDemos, DefaultOutputFolder) {
    const test::Run stair = run({"gen-stair"});
    ASSERT_EQ(stair.code, 0) << stair.err;
    EXPECT_NE(stair.out.find("Wrote gen_stair (.zelk + beauty) to \"zelkor_out\"\n"),
              std::string::npos)
        << stair.out;
    EXPECT_TRUE(exists("zelkor_out/gen_stair.zelk"));
    EXPECT_EQ(size_of("zelkor_out/gen_stair_beauty.bmp"), bmp_bytes(1280, 720));
    check({{{"thinwall-demo"}, 0, "Wrote thinwall-demo faces=10 to \"zelkor_out\"\n", ""}});
    EXPECT_TRUE(exists("zelkor_out/thinwall_viewport.bmp"));
}

// An asset folder that holds only the component index: no profiles folder, no wall styles.
// The asset folder is found once per process, so the checks run in a second run of this
// program pointed at that folder.
TEST_F(ProfilesAndDemos, MissingCataloguesAreRefusedByName) {
    // The test plays two parts. Without the variable it is the parent, which builds the bare
    // folder and starts this program again; with the variable it is the child, which runs the
    // checks.
    if (std::getenv("ZELKOR_TEST_BARE_ASSETS") == nullptr) {
        const std::filesystem::path bare = dir_ / "bare_assets";
        std::filesystem::create_directories(bare / "components");
        std::ofstream(bare / "components/index.json") << "{\"components\": []}\n";
        // This process's own image, even when the program file was rebuilt since it started.
        const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe";
        // The path holds the parent's process id because "/proc/self/exe" would be resolved in the
        // shell's process and name the shell. The parent waits for the child, so the entry stays
        // valid.
        const Shell child = sh("ZELKOR_TEST_BARE_ASSETS=1 ZELKOR_ASSETS_DIR='" + bare.string() +
                               "' '" + self +
                               "' --gtest_filter=ProfilesAndDemos.MissingCataloguesAreRefusedByName");
        EXPECT_EQ(child.code, 0) << child.out;
        // Exit code 0 is not enough, since a filter that matches no test also succeeds. Renaming
        // this test means changing the filter text as well.
        EXPECT_NE(child.out.find("[  PASSED  ] 1 test."), std::string::npos) << child.out;
        return;
    }
    const std::string assets = assets_dir();
    // This stops the child when ZELKOR_ASSETS_DIR was not taken up; the checks below would
    // otherwise run against a full asset folder.
    ASSERT_EQ(std::filesystem::path(assets).filename(), "bare_assets");
    check({
        {{"list-profiles"}, 2, "", "list-profiles: not a directory: " + assets + "/profiles\n"},
        {{"sweep-profile", "--profile", "any"}, 2, "",
         "sweep-profile: not a directory: " + assets + "/profiles\n"},
        {{"gen-wall", "--wall-style", "brick_220_plastered", "--out", "w.zelk"}, 2, "",
         "gen-wall: cannot open " + assets + "/presets/wall_styles.json\n"},
    });
    EXPECT_FALSE(exists("w.zelk"));
    // Without the catalogue the railing is still built, only without its handrail.
    const test::Run rail = run({"railing", "--in", "one_curve.zelk"});
    // For the railing a missing catalogue is a warning: the message goes to stderr and the exit
    // code stays 0. The input holds just a curve, so the face count starts from 0.
    EXPECT_EQ(rail.code, 0);
    EXPECT_EQ(rail.err, "railing: could not load the profile catalogue (cannot open " + assets +
                            "/profiles/catalog.json); building without a handrail\n");
    EXPECT_NE(rail.out.find(" handrail=profile catalogue missing faces=0->"), std::string::npos)
        << rail.out;
}

// These tests have a folder of their own with no prepared models, because the demos build what
// they write.
class DemoCommands : public BuildingCommands {
  protected:
    static void SetUpTestSuite() { make_folder("zelkor_demos"); }
};

TEST_F(DemoCommands, ThinwallWritesItsModelAndView) {
    check({{{"thinwall-demo", "--out", "tw"}, 0, "Wrote thinwall-demo faces=10 to \"tw\"\n", ""}});
    // The figure equals bmp_bytes(960, 540), that is 54 + 540 * 2880.
    EXPECT_EQ(size_of("tw/thinwall_viewport.bmp"), 1555254u);
    const Loaded wall = load_back(dir_ / "tw/thinwall.zelk");
    // The wall is 5 x 3 x 0.2 m, less an opening of 0.9 x 2.1 m through the full thickness: 3.0 -
    // 0.378 = 2.622 cubic metres.
    EXPECT_NEAR(wall.mesh.compute_volume(), 5 * 3 * 0.2f - 0.9f * 2.1f * 0.2f, 1e-3f);
}

TEST_F(DemoCommands, TownhouseWritesItsSixFiles) {
    // Twice into one folder: the second run overwrites the same files.
    for (int pass = 0; pass < 2; ++pass) {
        check({{{"townhouse", "--out", "th"}, 0, "Wrote townhouse demo to \"th\"\n", ""}});
    }
    EXPECT_EQ(size_of("th/townhouse_viewport.bmp"), 2764854u);
    EXPECT_EQ(size_of("th/townhouse_beauty.bmp"), bmp_bytes(960, 540));
    // A binary PPM header for this size, "P6\n1280 720\n255\n", takes 3 + 9 + 4 = 16 bytes. The
    // rows follow without the padding a BMP may need.
    EXPECT_EQ(size_of("th/townhouse_viewport.ppm"), 16u + 1280u * 720u * 3u);
    for (const char* name : {"townhouse.zelk", "townhouse.obj", "townhouse.gltf",
                             "townhouse.gltf.bin"}) {
        EXPECT_GT(size_of(std::string("th/") + name), 0u) << name;
    }
    EXPECT_FALSE(exists("th/townhouse.mtl"));  // the OBJ is written without materials
    // The glTF holds a Y-up copy: the model's 6.6 m height runs along y there.
    const std::string gltf = slurp(dir_ / "th/townhouse.gltf");
    // The copy turns (x, y, z) into (x, z, -y), so the depth of 12 along y becomes z from -12 to
    // 0. Swapping y and z without the minus sign would mirror the model and give 0 to 12.
    EXPECT_NE(gltf.find("\"max\": [5,6.6,0], \"min\": [0,0,-12]"), std::string::npos) << gltf;
    const Loaded model = load_back(dir_ / "th/townhouse.zelk");
    ASSERT_EQ(model.doc.scenes.size(), 1u);
    EXPECT_EQ(model.doc.scenes[0].name, "Main");
    EXPECT_EQ(model.doc.scenes[0].eye, (Vec3{14, -18, 9}));
}

TEST_F(DemoCommands, VillaWritesOneImagePerScene) {
    const test::Run r = run({"villa", "--out", "v"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Loaded model = load_back(dir_ / "v/villa.zelk");
    // The count is read from the saved model, so the test does not fix the number of scenes.
    // Pictures are numbered from 0, and the name one past the last must be missing.
    const std::size_t scenes = model.doc.scenes.size();
    ASSERT_GT(scenes, 0u);
    EXPECT_EQ(r.out, "Wrote villa demo (" + std::to_string(scenes) + " scenes) to \"v\"\n");
    for (std::size_t i = 0; i < scenes; ++i) {
        EXPECT_EQ(size_of("v/villa_scene_" + std::to_string(i) + ".bmp"), bmp_bytes(1024, 576));
    }
    EXPECT_FALSE(exists("v/villa_scene_" + std::to_string(scenes) + ".bmp"));
    EXPECT_TRUE(exists("v/villa.gltf.bin"));
}

TEST_F(DemoCommands, FailedWritesAreNamedAndExitOne) {
    std::ofstream(dir_ / "blocker") << "a file where the folder should be";
    const test::Run blocked = run({"thinwall-demo", "--out", "blocker/sub"});
    EXPECT_EQ(blocked.code, 1);
    EXPECT_EQ(blocked.out, "");
    EXPECT_EQ(blocked.err, "Failed to write blocker/sub: Not a directory\n");

    // A folder whose files cannot be written: every write is tried and named.
    std::filesystem::create_directories(dir_ / "locked/thinwall.zelk");
    // Folders standing in the files' places block the writes for root too, which locked
    // permissions would not.
    std::filesystem::create_directories(dir_ / "locked/thinwall_viewport.bmp");
    // The messages follow the order model, then view, and the "Wrote" line must be missing from
    // stdout.
    check({{{"thinwall-demo", "--out", "locked"}, 1, "",
            "Failed to write \"locked/thinwall.zelk\"" +
                test::folder_in_the_way_reason("locked/thinwall.zelk") +
                "\nFailed to write \"locked/thinwall_viewport.bmp\"" +
                test::folder_in_the_way_reason("locked/thinwall_viewport.bmp") + "\n"}});
}

TEST_F(DemoCommands, OpeningsDemoPrintsItsPathsPlain) {
    const test::Run r = run({"openings-demo", "--out", "od"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The folder is quoted on the first line and the two file paths below it are bare. The face
    // and instance counts are checked for presence alone, so their values may change with the demo
    // model.
    EXPECT_EQ(r.out.rfind("Wrote openings-demo to \"od\"\n  od/openings_demo.zelk\n"
                          "  od/openings_demo_viewport.bmp\n  faces=",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find(" instances="), std::string::npos);
    EXPECT_EQ(size_of("od/openings_demo_viewport.bmp"), bmp_bytes(1280, 720));
    EXPECT_TRUE(exists("od/openings_demo.zelk"));
}

}  // namespace
}  // namespace zelkor::test
