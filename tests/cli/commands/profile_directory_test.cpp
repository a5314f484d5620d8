// The profile folder: which entries are read and in what order, the stop at the first failure,
// walk failures as text; the section area and centroid; the category filter.
#include "cli/commands/profile_directory.h"
#include "exchange/exchange_fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zelkor {
namespace {
namespace fs = std::filesystem;

// Writes small JSON catalogues into a scratch folder, loads that folder into a ProfileLibrary, and
// checks the returned count, the error text and what the library holds afterwards. The text built
// here describes one profile, a unit square in metres, so tests differ by id, category and file
// name alone. Zero comes back both for a failure and for a folder with nothing to load, which is
// why the error string is checked beside the count. The last test needs no folder: it measures
// outlines built by hand.
std::string catalog(const std::string& id, const std::string& category = "trim") {
    return "{\"units\": \"m\", \"profiles\": [{\"id\": \"" + id + "\", \"category\": \"" +
           category + "\", \"outline\": [[0, 0], [1, 0], [1, 1], [0, 1]]}]}";
}

class ProfileFolder : public ::testing::Test {
  protected:
    // Folders a test locked are opened again before the scratch folder goes.
    void TearDown() override {
        // The overload that fills ec does not throw, so a failed permission change cannot fail a
        // test that has already passed.
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
    }
    void put(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a load starts. An existing file of that name is overwritten.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // Must stay above dir_: members are initialised in declaration order, and dir_ refers to the
    // path held in here.
    test::ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();
};

TEST_F(ProfileFolder, ReadsDirectJsonFilesInByteOrder) {
    // Written first but expected last, so creation order cannot pass for sorted order.
    put("b.json", catalog("bee", "rail"));
    put("B.json", catalog("upper"));  // 'B' sorts before 'a' in byte order
    put("a.json", catalog("ay"));
    // The extension match is case-sensitive, and in the next file only the last extension counts.
    put("c.JSON", catalog("capitals"));
    put("d.json.txt", catalog("suffix"));
    put("notes.txt", "not a catalogue");
    // A folder named like a catalogue is neither read as one nor entered, so "inner" must not turn
    // up.
    fs::create_directory(dir_ / "sub.json");
    std::ofstream(dir_ / "sub.json" / "inner.json") << catalog("inner");
    ASSERT_EQ(mkfifo((dir_ / "pipe.json").c_str(), 0600), 0);  // would block a reader
    ProfileLibrary library;
    // A successful load leaves the caller's string alone; this marker would show any write, even
    // of an empty text.
    std::string error = "untouched";
    EXPECT_EQ(load_profile_directory(library, dir_.string(), &error), 3u);
    EXPECT_EQ(error, "untouched");
    ASSERT_EQ(library.profiles().size(), 3u);
    EXPECT_EQ(library.profiles()[0].id, "upper");
    EXPECT_EQ(library.profiles()[1].id, "ay");
    EXPECT_EQ(library.profiles()[2].id, "bee");
    // sources() runs parallel to profiles(): index 1 is "ay" in one and a.json in the other.
    EXPECT_EQ(library.sources()[1], (dir_ / "a.json").string());

    const auto trims = library.in_category("trim");
    ASSERT_EQ(trims.size(), 2u);
    // The filter returns pointers to the library's own profiles, in library order, hence the
    // comparison by address.
    EXPECT_EQ(trims[0], &library.profiles()[0]);
    EXPECT_EQ(trims[1], &library.profiles()[1]);
    // An empty category means no filter, while the name itself is matched with case.
    EXPECT_EQ(library.in_category("").size(), 3u);
    EXPECT_TRUE(library.in_category("Trim").empty());
    EXPECT_TRUE(library.in_category("none").empty());
}

TEST_F(ProfileFolder, StopsAtTheFirstFailureKeepingEarlierFiles) {
    put("1.json", catalog("same"));
    put("2.json", catalog("same"));
    put("3.json", catalog("later"));
    ProfileLibrary library;
    std::string error;
    // The count is 0 although 1.json was loaded and stays in the library; 3.json is not reached.
    EXPECT_EQ(load_profile_directory(library, dir_.string(), &error), 0u);
    EXPECT_NE(error.find("\"same\" is already in the library"), std::string::npos) << error;
    ASSERT_EQ(library.profiles().size(), 1u);
    EXPECT_EQ(library.source_of(library.profiles()[0]), (dir_ / "1.json").string());

    fs::remove(dir_ / "2.json");
    put("2.json", "{\"profiles\": [");
    // A fresh library is needed: in the old one 1.json itself would be the duplicate.
    ProfileLibrary again;
    EXPECT_EQ(load_profile_directory(again, dir_.string(), &error), 0u);
    // rfind with position 0 tests for a prefix: the message opens with the path of the file that
    // failed.
    EXPECT_EQ(error.rfind((dir_ / "2.json").string() + ": ", 0), 0u) << error;
    EXPECT_EQ(again.profiles().size(), 1u);
}

TEST_F(ProfileFolder, MissingFoldersAndWalkFailuresAreText) {
    put("file.json", catalog("x"));
    ProfileLibrary library;
    std::string error;
    for (const std::string& path :
         {(dir_ / "missing").string(), (dir_ / "file.json").string(), std::string()}) {
        EXPECT_EQ(load_profile_directory(library, path, &error), 0u);
        EXPECT_EQ(error, "not a directory: " + path);
    }
    // The error pointer is optional; a failure without it still returns 0.
    EXPECT_EQ(load_profile_directory(library, (dir_ / "missing").string(), nullptr), 0u);

    fs::create_directory(dir_ / "empty");
    // Cleared by hand because the last failure's text is still here and a successful load does not
    // write to it.
    error.clear();
    EXPECT_EQ(load_profile_directory(library, (dir_ / "empty").string(), &error), 0u);
    EXPECT_EQ(error, "");

    fs::create_directory(dir_ / "locked");
    std::ofstream(dir_ / "locked" / "a.json") << catalog("locked");
    fs::permissions(dir_ / "locked", fs::perms::none);
    const std::uint64_t loaded = load_profile_directory(library, (dir_ / "locked").string(), &error);
    // Opened again before any check, so that the scratch folder can be emptied whatever the
    // outcome.
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    // Root reads folders regardless of their permission bits, so the refusal can only be expected
    // for other users.
    if (geteuid() != 0) {
        EXPECT_EQ(loaded, 0u);
        EXPECT_EQ(error.rfind("cannot read the folder " + (dir_ / "locked").string(), 0), 0u)
            << error;
        EXPECT_TRUE(library.profiles().empty());
    }
}

TEST(ProfileMeasures, AreaAndCentroid) {
    Profile frame;  // 0.1 x 0.05 with a centred 0.02 square hole
    // 0.1 x 0.05 = 0.005, less 0.02 x 0.02 = 0.0004 for the hole, gives 0.0046. The hole is wound
    // against the outline and shares its centre, so the centroid does not move.
    frame.outline = {{0, 0}, {0.1f, 0}, {0.1f, 0.05f}, {0, 0.05f}};
    frame.holes = {{{0.04f, 0.015f}, {0.04f, 0.035f}, {0.06f, 0.035f}, {0.06f, 0.015f}}};
    EXPECT_NEAR(frame.section_area(), 0.0046f, 1e-8f);
    EXPECT_NEAR(frame.centroid().x, 0.05f, 1e-6f);
    EXPECT_NEAR(frame.centroid().y, 0.025f, 1e-6f);

    Profile off_centre;  // an L: the 2 x 1 bar and the 1 x 1 post above its left end
    off_centre.outline = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    EXPECT_FLOAT_EQ(off_centre.section_area(), 3.0f);
    // Bar of area 2 centred at x = 1, post of area 1 at x = 0.5: (2 + 0.5) / 3 = 5/6. For y it is
    // (2 x 0.5 + 1 x 1.5) / 3, the same.
    EXPECT_NEAR(off_centre.centroid().x, 5.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(off_centre.centroid().y, 5.0f / 6.0f, 1e-6f);

    Profile flat;  // every point on one line: the centre of the bounding box
    // With no area to divide by, the centroid falls back to the box centre, 1.5; the mean of the
    // three points would be 4/3.
    flat.outline = {{0, 0}, {1, 1}, {3, 3}};
    EXPECT_EQ(flat.section_area(), 0.0f);
    EXPECT_EQ(flat.centroid().x, 1.5f);
    EXPECT_EQ(flat.centroid().y, 1.5f);

    // No points at all gives zeros, not NaN.
    Profile empty;
    EXPECT_EQ(empty.section_area(), 0.0f);
    EXPECT_EQ(empty.centroid().x, 0.0f);
    EXPECT_EQ(empty.centroid().y, 0.0f);
}

}  // namespace
}  // namespace zelkor
