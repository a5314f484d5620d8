// Profile catalogue: units and orientation, every refusal text, the library's all-or-nothing
// add across files, area moments, and the shipped catalogue.
#include "generators/profile_catalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace zelkor {
namespace {

// Runs catalogue text through parse_profile_catalog and catalogue files through ProfileLibrary,
// comparing stored values and exact refusal texts. The helper here wraps profile objects in a
// whole JSON document; its units argument is raw JSON, so a string value must bring its own
// quotes. Tests of the parser work on strings alone, while the library test writes real files into
// a temporary directory owned by its fixture. The last test loads the catalogue from the assets
// directory, so it depends on data outside the code.
std::string catalog(const std::string& profiles, const std::string& units = "\"mm\"") {
    return "{\"units\": " + units + ", \"profiles\": [" + profiles + "]}";
}

TEST(ProfileCatalog, MillimetresAndOrientation) {
    std::vector<Profile> out;
    std::string error;
    // Profile "a" is listed counter-clockwise and leaves out its name and category. Profile "b" is
    // listed clockwise with a counter-clockwise hole, so both of its rings have to be turned
    // round.
    ASSERT_TRUE(parse_profile_catalog(
        catalog("{\"id\": \"a\", \"outline\": [[0, 0], [60, 0], [60, 40], [0, 40]]},"
                "{\"id\": \"b\", \"name\": \"Bee\", \"category\": \"trim\","
                " \"outline\": [[0, 0], [0, 40], [60, 40], [60, 0]],"
                " \"holes\": [[[10, 10], [20, 10], [20, 20]]]}"),
        out, &error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    // With no name given, the id stands in for it, while a missing category stays empty.
    EXPECT_EQ(out[0].name, "a");
    EXPECT_EQ(out[0].category, "");
    // Coordinates are stored in metres: 60 mm becomes 0.06 and 40 mm becomes 0.04.
    EXPECT_FLOAT_EQ(out[0].outline[2].x, 0.06f);
    EXPECT_FLOAT_EQ(out[0].outline[2].y, 0.04f);
    EXPECT_FLOAT_EQ(out[0].height(), 0.04f);
    EXPECT_FLOAT_EQ(out[0].width(), 0.06f);
    EXPECT_GT(signed_area_2d(out[1].outline), 0.0f) << "clockwise outline stored reversed";
    EXPECT_EQ(out[1].name, "Bee");
    EXPECT_EQ(out[1].category, "trim");
    ASSERT_EQ(out[1].holes.size(), 1u);
    EXPECT_LT(signed_area_2d(out[1].holes[0]), 0.0f) << "counter-clockwise hole stored clockwise";

    // The same list is passed in again; "c" at index 0 shows that a successful parse replaces the
    // old contents rather than appending to them.
    ASSERT_TRUE(parse_profile_catalog(
        "{\"profiles\": [{\"id\": \"c\", \"outline\": [[0, 0], [1, 0], [0, 1]]}]}", out));
    EXPECT_FLOAT_EQ(out[0].outline[1].x, 0.001f) << "millimetres by default";
    ASSERT_TRUE(parse_profile_catalog(catalog("{\"id\": \"c\", \"outline\": [[0, 0], [1, 0], [0, 1]]}",
                                              "\"m\""),
                                      out));
    EXPECT_FLOAT_EQ(out[0].outline[1].x, 1.0f);
    // An empty "profiles" array is valid and empties the list; only a missing array is refused.
    ASSERT_TRUE(parse_profile_catalog(catalog(""), out));
    EXPECT_TRUE(out.empty());
}

TEST(ProfileCatalog, RefusalsLeaveTheListAsItWas) {
    const std::string square = "[[0, 0], [1, 0], [1, 1], [0, 1]]";
    struct Case {
        std::string text;
        std::string message;
    };
    // Each text must give exactly its message. The coordinate 1e39 is beyond the float maximum of
    // about 3.4e38, so it is refused like a non-number. The points (0, 0), (1, 1), (2, 2) lie on
    // one line and enclose nothing. The hole ending in 7 has only two good points, yet the
    // malformed point is what gets reported, not the count.
    const Case cases[] = {
        {catalog("", "\"cm\""), "unknown \"units\" value \"cm\" (expected \"mm\" or \"m\")"},
        {"{\"profile\": []}", "no \"profiles\" array"},
        {catalog("3"), "a profile is not an object"},
        {catalog("{\"outline\": " + square + "}"), "a profile has no \"id\""},
        {catalog("{\"id\": \"p\"}"), "profile \"p\" has no \"outline\""},
        {catalog("{\"id\": \"p\", \"outline\": 5}"),
         "profile \"p\" outline: expected an array of [x, y] points"},
        {catalog("{\"id\": \"p\", \"outline\": [[1, 2, 3], [0, 0], [1, 1]]}"),
         "profile \"p\" outline: a point must be [x, y], two numbers"},
        {catalog("{\"id\": \"p\", \"outline\": [[\"1\", 2], [0, 0], [1, 1]]}"),
         "profile \"p\" outline: a point must be [x, y], two numbers"},
        {catalog("{\"id\": \"p\", \"outline\": [[1e39, 0], [0, 0], [1, 1]]}"),
         "profile \"p\" outline: a point must be [x, y], two numbers"},
        {catalog("{\"id\": \"p\", \"outline\": [[0, 0], [1, 1]]}"),
         "profile \"p\" outline has fewer than 3 points"},
        {catalog("{\"id\": \"p\", \"outline\": [[0, 0], [1, 1], [2, 2]]}"),
         "profile \"p\" outline has zero area"},
        {catalog("{\"id\": \"p\", \"outline\": " + square + ", \"holes\": {}}"),
         "profile \"p\" \"holes\" is not an array"},
        {catalog("{\"id\": \"p\", \"outline\": " + square + ", \"holes\": [[[0, 0], [1, 0]]]}"),
         "a hole of \"p\" has fewer than 3 points"},
        {catalog("{\"id\": \"p\", \"outline\": " + square + ", \"holes\": [[[0, 0], [1, 0], 7]]}"),
         "profile \"p\" hole: a point must be [x, y], two numbers"},
        {catalog("{\"id\": \"p\", \"outline\": " + square + "}, {\"id\": \"p\", \"outline\": " +
                 square + "}"),
         "duplicate profile id \"p\""},
    };
    for (const Case& c : cases) {
        // A marker profile goes in beforehand, so a refusal that cleared, overwrote or extended
        // the list would show.
        std::vector<Profile> out(1);
        out[0].id = "kept";
        std::string error;
        EXPECT_FALSE(parse_profile_catalog(c.text, out, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].id, "kept");
        // The error pointer is optional: a null one must still give a plain refusal.
        EXPECT_FALSE(parse_profile_catalog(c.text, out, nullptr));
    }
    std::string error;
    std::vector<Profile> out;
    // Text that is not complete JSON only has to give some message; its wording is left open.
    EXPECT_FALSE(parse_profile_catalog("{", out, &error));
    EXPECT_FALSE(error.empty());
}

// Gives each test its own directory, made before the test body and removed with its contents
// afterwards, so file names cannot clash between tests.
class ProfileFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zelkor_profiles_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer, and the
        // pattern holds the real directory name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = dir_ / name;
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before its path is returned for loading.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::filesystem::path dir_;
};

TEST_F(ProfileFiles, LibraryRefusesAnIdFromAnotherFile) {
    const std::string tri = "[[0, 0], [1, 0], [0, 1]]";
    const std::string first =
        write("a.json", catalog("{\"id\": \"x\", \"outline\": " + tri + "}"));
    // The new id "y" comes before the clashing "x" on purpose: a library that added profiles one
    // by one would keep "y" when it reached the clash.
    const std::string second = write(
        "b.json", catalog("{\"id\": \"y\", \"outline\": " + tri + "}, {\"id\": \"x\", \"outline\": " +
                          tri + "}"));
    ProfileLibrary library;
    std::string error;
    ASSERT_TRUE(library.load_file(first, &error)) << error;
    EXPECT_FALSE(library.load_file(second, &error));
    // The message names the file that brought the id in first, not the one being refused.
    EXPECT_EQ(error, "profile id \"x\" is already in the library (from " + first + ")");
    EXPECT_EQ(library.profiles().size(), 1u);
    EXPECT_EQ(library.find("y"), nullptr);
    ASSERT_NE(library.find("x"), nullptr);
    EXPECT_EQ(library.source_of(*library.find("x")), first);
    // Ids are matched with case.
    EXPECT_EQ(library.find("X"), nullptr);

    EXPECT_FALSE(library.load_file((dir_ / "missing.json").string(), &error));
    EXPECT_EQ(error, "cannot open " + (dir_ / "missing.json").string());
    // Parser messages gain the file path and a colon in front when they come through load_file.
    const std::string bad = write("c.json", catalog("", "\"cm\""));
    EXPECT_FALSE(library.load_file(bad, &error));
    EXPECT_EQ(error, bad + ": unknown \"units\" value \"cm\" (expected \"mm\" or \"m\")");

    Profile nameless;
    EXPECT_FALSE(library.add({nameless}, "here", &error));
    EXPECT_EQ(error, "a profile has no id");
    Profile z;
    z.id = "z";
    // Neither copy is in the library yet, so this clash lies within the batch and gets the
    // parser's wording rather than the "already in the library" one.
    EXPECT_FALSE(library.add({z, z}, "here", &error));
    EXPECT_EQ(error, "duplicate profile id \"z\"");
    EXPECT_EQ(library.profiles().size(), 1u);
}

TEST(ProfileCatalog, AreaMoments) {
    // Starting at 9 shows that the results are overwritten, not added to.
    float area = 9, mx = 9, my = 9;
    ring_area_moments({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, area, mx, my);
    EXPECT_FLOAT_EQ(area, 1.0f);
    // The moments are left undivided: each is 6 times the area times the centroid coordinate. For
    // the unit square that is 6 * 1 * 0.5 = 3, so a caller wanting the centroid divides by 6 *
    // area.
    EXPECT_FLOAT_EQ(mx, 3.0f);
    EXPECT_FLOAT_EQ(my, 3.0f);
    // Two points enclose no area, and the values left from the square must be reset to zero.
    ring_area_moments({{0, 0}, {1, 0}}, area, mx, my);
    EXPECT_EQ(area, 0.0f);
    EXPECT_EQ(mx, 0.0f);
}

TEST(ProfileCatalog, ShippedCatalogueHoldsTheHandrail) {
    const char* assets = std::getenv("ZELKOR_ASSETS_DIR");
    // The environment variable wins when set; otherwise the path is joined at compile time from
    // the source directory macro, which must be a string literal.
    const std::string dir = assets ? assets : ZELKOR_SOURCE_DIR "/assets";
    ProfileLibrary library;
    std::string error;
    ASSERT_TRUE(library.load_file(dir + "/profiles/catalog.json", &error)) << error;
    const Profile* rail = library.find("tay_vin_cau_thang_60");
    ASSERT_NE(rail, nullptr);
    EXPECT_NEAR(rail->height(), 0.06f, 1e-6f);
    // The parser accepts a profile without a category, so this is a stricter rule for the shipped
    // data: a new entry there needs one.
    for (const Profile& p : library.profiles()) EXPECT_FALSE(p.category.empty()) << p.id;
}

}  // namespace
}  // namespace zelkor
