#include "app/document/recovery_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using testing::make_private_temp;
using testing::read_file_text;

class RecoveryFiles : public ::testing::Test {
  protected:
    RecoveryFiles() : dir_(make_private_temp("zelkor-recovery")) {}
    ~RecoveryFiles() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A file of SIZE bytes last written at UNIX seconds.
    fs::path copy(const std::string& name, std::int64_t unix, std::size_t size = 10) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << std::string(size, 'x');
        const timespec times[2] = {{unix, 0}, {unix, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
        return p;
    }
    void marker(const fs::path& copy_path, const std::string& text) {
        std::ofstream(owner_marker_path(copy_path), std::ios::binary) << text;
    }
    std::vector<std::string> names(const std::vector<RecoveryCandidate>& list) {
        std::vector<std::string> out;
        for (const auto& c : list) out.push_back(c.path.filename().string());
        return out;
    }

    fs::path dir_;
    static constexpr std::int64_t kNow = 1'800'000'000;
    static constexpr std::int64_t kWeek = 604800;
};

TEST_F(RecoveryFiles, MarkersHoldThePidTheSessionAndTheDocumentAndGoWithTheirCopy) {
    const fs::path c = copy("house-c0ffee.zelk", kNow);
    EXPECT_EQ(owner_marker_path(c), dir_ / "house-c0ffee.zelk.owner");
    ASSERT_TRUE(write_owner_marker(c, {4242, "", ""}));
    EXPECT_EQ(read_file_text(owner_marker_path(c)), "4242\n");
    // The document's path written so that no character of it can end its line early.
    const std::string odd = "/home/u/50% plan\nnext\r.zelk";
    ASSERT_TRUE(write_owner_marker(c, {7, "boot/123", odd}));
    EXPECT_EQ(read_file_text(owner_marker_path(c)),
              "7\nsession boot/123\ndocument /home/u/50%25 plan%0Anext%0D.zelk\n");
    const CopyOwner back = read_owner_marker(c);
    EXPECT_EQ(back.pid, 7u);
    EXPECT_EQ(back.session, "boot/123");
    EXPECT_EQ(back.document, odd);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temporary left
    // What each marker reads as: only the first line says whose it is; lines it does not know,
    // and a marker without a valid id, say nothing more.
    const struct {
        const char* text;
        std::uint32_t pid;
        const char* session;
        const char* document;
    } markers[] = {
        {"12\n", 12, "", ""},
        {" 12 trailing\nsession s\n", 12, "s", ""},
        {"12\ndocument /a b.zelk\nother x\nsession s", 12, "s", "/a b.zelk"},
        {"12\ndocument /a%2.zelk%zz\n", 12, "", "/a%2.zelk%zz"},
        {"0\nsession s\ndocument /d.zelk\n", 0, "", ""},
        {"pid 12\n", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const auto& m : markers) {
        marker(c, m.text);
        const CopyOwner owner = read_owner_marker(c);
        EXPECT_EQ(owner.pid, m.pid) << m.text;
        EXPECT_EQ(owner.session, m.session) << m.text;
        EXPECT_EQ(owner.document, m.document) << m.text;
    }
    EXPECT_EQ(read_owner_marker(dir_ / "none.zelk").pid, 0u);
    EXPECT_TRUE(remove_with_owner_marker(c));
    EXPECT_FALSE(fs::exists(c));
    EXPECT_FALSE(fs::exists(owner_marker_path(c)));
    EXPECT_TRUE(remove_with_owner_marker(c));  // both already gone
    // A folder where the marker goes: false, nothing else written.
    const fs::path d = copy("d.zelk", kNow);
    fs::create_directory(owner_marker_path(d));
    EXPECT_FALSE(write_owner_marker(d, {1, "", ""}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    // Removing a link removes the link, never the file it names.
    const fs::path outside = make_private_temp("zelkor-outside") / "keep.zelk";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, dir_ / "link.zelk");
    EXPECT_TRUE(remove_with_owner_marker(dir_ / "link.zelk"));
    EXPECT_EQ(read_file_text(outside), "keep");
    fs::remove_all(outside.parent_path());
}

TEST_F(RecoveryFiles, CandidatesFollowTheOwnerAndAgeRules) {
    const std::uint32_t me = static_cast<std::uint32_t>(::getpid());
    // The alive test is given the whole marker: here a session runs when it is "now" of this
    // process or names none.
    const auto alive = [me](const CopyOwner& owner) {
        return owner.pid == me && (owner.session.empty() || owner.session == "now");
    };
    marker(copy("mine.zelk", kNow), std::to_string(me) + "\n");                  // a running owner: skipped
    marker(copy("mine-now.zelk", kNow), std::to_string(me) + "\nsession now\n"); // the running session
    marker(copy("mine-earlier.zelk", kNow - 50),
           std::to_string(me) + "\nsession earlier\ndocument /m/plan.zelk\n");   // an ended session
    marker(copy("dead-owner.zelk", kNow - 8 * 86400), "999999\n");               // ended owner: any age
    copy("young.zelk", kNow - kWeek + 1);                                        // no marker, young
    copy("week.zelk", kNow - kWeek);                                             // exactly the limit
    copy("old.zelk", kNow - kWeek - 1);                                          // too old
    marker(copy("zero.zelk", kNow - kWeek - 5), "0\n");                          // 0 counts as no marker
    marker(copy("word.zelk", kNow - kWeek - 5), "pid 12\n");                     // no number
    marker(copy("huge.zelk", kNow - kWeek - 5), "4294967296\n");                 // past 32 bits
    marker(copy("spaced.zelk", kNow - 20 * 86400), " \t4294967295 trailing");    // largest valid id
    copy("empty.zelk", kNow, 0);                                                 // never offered
    copy("CAPS.ZELK", kNow - 100);                                               // any letter case
    copy("note.txt", kNow);
    fs::create_directory(dir_ / "sub");
    std::ofstream(dir_ / "sub" / "inner.zelk") << "x";
    fs::create_symlink(dir_ / "young.zelk", dir_ / "link.zelk");                 // links are not copies
    const auto list = list_recovery_candidates(dir_, alive, kNow, kWeek);
    EXPECT_EQ(names(list), (std::vector<std::string>{"mine-earlier.zelk", "CAPS.ZELK", "young.zelk", "week.zelk",
                                                     "dead-owner.zelk", "spaced.zelk"}));
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].document, "/m/plan.zelk");
    EXPECT_EQ(list[0].display_name, "mine-earlier");
    EXPECT_EQ(list[1].written_unix, kNow - 100);
    EXPECT_EQ(list[1].display_name, "CAPS");
    EXPECT_EQ(list[1].document, "");
    // Without an alive test every valid marker names an ended owner.
    EXPECT_EQ(list_recovery_candidates(dir_, nullptr, kNow, kWeek).size(), 8u);
    EXPECT_TRUE(list_recovery_candidates(dir_ / "missing", alive, kNow, kWeek).empty());
    EXPECT_TRUE(list_recovery_candidates("", alive, kNow, kWeek).empty());
    EXPECT_TRUE(list_recovery_candidates(dir_ / "note.txt", alive, kNow, kWeek).empty());
}

TEST_F(RecoveryFiles, EqualTimesAreOrderedByPath) {
    copy("b.zelk", kNow);
    copy("a.zelk", kNow);
    copy("c.zelk", kNow - 1);
    EXPECT_EQ(names(list_recovery_candidates(dir_, nullptr, kNow, kWeek)),
              (std::vector<std::string>{"a.zelk", "b.zelk", "c.zelk"}));
}

TEST(RecoveryDisplayName, HexSuffixesAreCutAndEverythingElseStays) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/house-c0ffee.zelk", "house"},  {"/a/my-house.zelk", "my-house"}, {"/a/-1234.zelk", "-1234"},
        {"/a/plan-.zelk", "plan-"},         {"/a/cafe-beef.zelk", "cafe"},    {"/a/Untitled-4242.zelk", "Untitled"},
        {"/a/a-b-DEADBEEF.zelk", "a-b"},    {"/a/.zelk", ".zelk"},            {"/a/plain", "plain"},
        {"/a/h\xc3\xa4us-1f.zelk", "h\xc3\xa4us"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(recovery_display_name(path), name) << path;
    EXPECT_EQ(recovery_display_name("/a/"), "Untitled");
}

TEST_F(RecoveryFiles, DiscardedCopiesNeverReplaceEarlierOnes) {
    const fs::path a = copy("a.zelk", kNow);
    marker(a, "5\n");
    fs::create_directory(dir_ / "discarded");
    std::ofstream(dir_ / "discarded" / "a.zelk") << "earlier";
    const fs::path moved = move_to_discarded(a);
    EXPECT_EQ(moved, dir_ / "discarded" / "a (2).zelk");
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(owner_marker_path(a)));
    EXPECT_FALSE(fs::exists(owner_marker_path(moved)));
    EXPECT_EQ(read_file_text(dir_ / "discarded" / "a.zelk"), "earlier");
    EXPECT_TRUE(move_to_discarded(a).empty());  // gone already
}

TEST_F(RecoveryFiles, ADiscardThatCannotMoveLosesNothing) {
    // Every name up to " (9999)" taken.
    const fs::path folder = dir_ / "discarded";
    fs::create_directory(folder);
    std::ofstream(folder / "b.zelk") << "1";
    for (int n = 2; n <= 9999; ++n) std::ofstream(folder / ("b (" + std::to_string(n) + ").zelk")) << n;
    const fs::path b = copy("b.zelk", kNow);
    marker(b, "5\n");
    EXPECT_TRUE(move_to_discarded(b).empty());
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(fs::exists(owner_marker_path(b)));
    EXPECT_EQ(read_file_text(folder / "b (9999).zelk"), "9999");
    // A plain file where the folder should be.
    fs::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    EXPECT_TRUE(move_to_discarded(b).empty());
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(fs::exists(owner_marker_path(b)));
}

}  // namespace
}  // namespace zelkor
