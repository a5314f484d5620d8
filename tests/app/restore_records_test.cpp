/*
 * Checks that a window's restore record survives the trip to JSON and back, that damaged text is
 * either refused or read with defaults, and that the folder of records is listed, claimed and
 * discarded by its rules. The text tests pass strings between write_restore_record and
 * read_restore_record. The RestoreFolder tests work on real files below a private temporary
 * folder, where a record may name a snapshot copy of the document. There the restore folder does
 * not exist at first, so a test creates it or relies on the first write to do so.
 */
#include "app/document/restore_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "shell_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using testing::make_private_temp;
using testing::read_file_text;

// The values are picked to strain the text form: the path holds UTF-8 and quotes that JSON must
// escape, and floats such as 3.1f and 0.1f have no short exact decimal. The up vector differs from
// the default (0, 0, 1), so losing it would show.
RestoreRecord full_record() {
    RestoreRecord r;
    r.pid = 4242;
    r.active = true;
    r.document_path = "/home/u/Pl\xc3\xa4ne/house \"A\".zelk";
    r.snapshot_path = "/state/restore-after-update/house-4242.zelk";
    r.untitled_name = "Untitled 2";
    r.untitled_dir = "/home/u";
    r.from_version = "0.2.12";
    r.to_version = "0.3.0";
    r.written_unix = 1'800'000'123;
    r.has_camera = true;
    r.eye = {1.5f, -2.25f, 3.1f};
    r.target = {0.1f, 0.2f, 0.3f};
    r.up = {0.0f, 1.0f, 0.0f};
    r.fov_deg = 35.7f;
    r.ortho = true;
    r.ortho_height = 12.34f;
    return r;
}

TEST(RestoreRecordText, ARecordComesBackEqualWithItsKeysInOrder) {
    const RestoreRecord r = full_record();
    const std::string text = write_restore_record(r);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    RestoreRecord back;
    ASSERT_TRUE(read_restore_record(text, back));
    EXPECT_EQ(back, r);  // strings unchanged, floats exact
    JsonValue v;
    ASSERT_TRUE(json_parse(text, v));
    EXPECT_EQ(json_int_member(v, "zelkor_restore", 0), 1);
    RestoreRecord plain;
    plain.pid = 7;
    ASSERT_TRUE(read_restore_record(write_restore_record(plain), back));
    EXPECT_EQ(back, plain);
    EXPECT_EQ(write_restore_record(plain).find("camera"), std::string::npos);
    // pid 0 is written but never read back.
    plain.pid = 0;
    // Filled beforehand so that a refused read which cleared or half wrote its output would be
    // noticed.
    back = full_record();
    EXPECT_FALSE(read_restore_record(write_restore_record(plain), back));
    EXPECT_EQ(back, full_record());  // left as it was
}

TEST(RestoreRecordText, JqReadsTheFileAndFindsTheKeysSorted) {
    if (std::system("jq --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "jq is not installed";
    const fs::path dir = make_private_temp("zelkor-jq");
    const fs::path file = dir / "window-4242.json";
    ASSERT_TRUE(write_restore_file(file, full_record()));
    const std::string out = dir / "out.txt";
    // keys_unsorted gives the keys in file order, so comparing it with its sorted form tests the
    // order as written. The three comma-separated results print one per line, and -r prints the
    // path without JSON quoting. The file names stand in single quotes for the shell and so must
    // not contain one.
    const std::string cmd = "jq -r '([(keys_unsorted == (keys_unsorted | sort)), (.camera | keys_unsorted == "
                            "(keys_unsorted | sort))] | map(tostring) | join(\",\")), .pid, .document_path' '" +
                            file.string() + "' > '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(read_file_text(out), "true,true\n4242\n/home/u/Pl\xc3\xa4ne/house \"A\".zelk\n");
    fs::remove_all(dir);
}

TEST(RestoreRecordText, RejectedRecords) {
    // The marker key must be a number of at least 1 and the pid must fit 32 bits without being 0.
    // 4294967296 is 2^32, which a plain narrowing would turn into 0, and -3 would wrap to
    // 4294967293.
    const char* rejected[] = {
        "",
        "[]",
        "not json",
        R"({"pid": 5})",
        R"({"zelkor_restore": 0, "pid": 5})",
        R"({"zelkor_restore": "1", "pid": 5})",
        R"({"zelkor_restore": 1})",
        R"({"zelkor_restore": 1, "pid": 0})",
        R"({"zelkor_restore": 1, "pid": 4294967296})",
        R"({"zelkor_restore": 1, "pid": -3})",
        R"({"zelkor_restore": 1, "pid": "5"})",
    };
    for (const char* text : rejected) {
        RestoreRecord r;
        EXPECT_FALSE(read_restore_record(text, r)) << text;
    }
    RestoreRecord r;
    // A higher marker number is still accepted, 4294967295 is the largest pid, and a fraction is
    // cut off rather than refused: 12.7 reads as 12.
    ASSERT_TRUE(read_restore_record(R"({"zelkor_restore": 2, "pid": 4294967295})", r));
    EXPECT_EQ(r.pid, 4294967295u);
    ASSERT_TRUE(read_restore_record(R"({"zelkor_restore": 1, "pid": 12.7})", r));
    EXPECT_EQ(r.pid, 12u);
}

TEST(RestoreRecordText, DamagedMembersTakeTheirDefaults) {
    struct Case {
        const char* members;
        bool has_camera;
        std::int64_t written;
    };
    // A time is kept from 0 up to but not including 9e15; that is below 2^53, so a double still
    // holds 8999999999999999 exactly. One bad camera member drops the whole camera, including
    // 1e300, which is finite as a double but too large for a float. An ortho that is not a boolean
    // costs only itself.
    const Case cases[] = {
        {R"("written_unix": -1)", false, 0},
        {R"("written_unix": 9e15)", false, 0},
        {R"("written_unix": 8999999999999999)", false, 8999999999999999},
        {R"("written_unix": 12.9, "active": 1, "document_path": 5)", false, 12},
        {R"("camera": {"eye": [0,0,0], "target": [1,0,0], "up": [0,1], "fov_deg": 40})", false, 0},
        {R"("camera": {"eye": [0,0,0], "target": [1,0,0], "up": [0,0,1], "fov_deg": "40"})", false, 0},
        {R"("camera": {"eye": [0,0,0], "target": [1,0,0], "up": [0,0,1], "fov_deg": null})", false, 0},
        {R"("camera": {"eye": [0,0,0], "target": [1,0,0], "up": [0,0,1], "fov_deg": 1e300})", false, 0},
        {R"("camera": {"eye": [0,0,0], "target": [1,0,"x"], "up": [0,0,1], "fov_deg": 40})", false, 0},
        {R"("camera": [1, 2])", false, 0},
        {R"("camera": {"eye": [0,0,0], "target": [1,0,0], "up": [0,0,1], "fov_deg": 40, "ortho": 1})", true, 0},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"zelkor_restore": 1, "pid": 9, )") + c.members + "}";
        RestoreRecord r;
        ASSERT_TRUE(read_restore_record(text, r)) << text;
        EXPECT_EQ(r.has_camera, c.has_camera) << text;
        EXPECT_EQ(r.written_unix, c.written) << text;
        EXPECT_FALSE(r.active) << text;
        EXPECT_TRUE(r.document_path.empty()) << text;
        EXPECT_FALSE(r.ortho) << text;
        if (!c.has_camera) {
            // No part of a dropped camera may remain in the record, not even members that were
            // valid.
            EXPECT_EQ(r.up, (Vec3{0, 0, 1})) << text;
        }
    }
    // A camera that cannot be written as numbers is not read back.
    RestoreRecord r = full_record();
    // JSON has no number for NaN. The record must still be read, just without its camera.
    r.fov_deg = std::numeric_limits<float>::quiet_NaN();
    RestoreRecord back;
    ASSERT_TRUE(read_restore_record(write_restore_record(r), back));
    EXPECT_FALSE(back.has_camera);
}

class RestoreFolder : public ::testing::Test {
  protected:
    RestoreFolder() : dir_(make_private_temp("zelkor-restore")) {}
    // The error_code overload is used because an exception leaving a destructor would end the test
    // program.
    ~RestoreFolder() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path folder() const { return dir_ / "restore-after-update"; }
    fs::path dir_;
};

TEST_F(RestoreFolder, RecordsAreWrittenReadAndListedInRestoreOrder) {
    RestoreRecord a;
    a.pid = 30;
    a.written_unix = 100;
    RestoreRecord b = a;
    b.pid = 20;
    RestoreRecord c = a;
    c.pid = 10;
    c.written_unix = 200;
    RestoreRecord d = a;
    d.pid = 5;
    d.written_unix = 50;
    d.active = true;  // the window that started the update: last
    // The folder does not exist yet, so the first write has to create it.
    for (const RestoreRecord& r : {a, b, c, d}) ASSERT_TRUE(write_restore_file(restore_record_path(folder(), r.pid), r));
    EXPECT_EQ(restore_record_path(folder(), 30), folder() / "window-30.json");
    // This copy also holds pid 30, yet 30 must be listed only once.
    fs::copy_file(folder() / "window-30.json", folder() / "window-31.JSON");
    std::ofstream(folder() / "notes.txt") << "x";
    std::ofstream(folder() / "window-99.json") << "{\"pid\": 99}";  // rejected
    const auto list = list_restore_records(folder());
    std::vector<std::uint32_t> pids;
    for (const auto& f : list) pids.push_back(f.record.pid);
    // Inactive windows come first, by time and then by pid: 20 and 30 share time 100, and 10
    // follows at 200. Pid 5 is the oldest at 50 but comes last because it is active.
    EXPECT_EQ(pids, (std::vector<std::uint32_t>{20, 30, 10, 5}));
    EXPECT_EQ(list[0].path, folder() / "window-20.json");
    // No temporary files were left.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(folder())) entries += e.path().extension() == ".json" ? 1 : 0;
    EXPECT_EQ(entries, 5u);
    EXPECT_TRUE(list_restore_records(dir_ / "missing").empty());
    // A folder where the record goes: false.
    fs::create_directory(folder() / "window-77.json");
    EXPECT_FALSE(write_restore_file(folder() / "window-77.json", a));
    EXPECT_FALSE(write_restore_file("", a));
}

TEST_F(RestoreFolder, ACopyBesideTheRecordIsTheOneReadBack) {
    fs::create_directories(folder());
    RestoreRecord r;
    r.pid = 8;
    // Nothing is ever created at this path; only its file name matters for finding a copy beside
    // the record. Records thus stay usable when claim_restore_folder has given their folder
    // another name.
    r.snapshot_path = (dir_ / "elsewhere" / "house-8.zelk").string();
    ASSERT_TRUE(write_restore_file(restore_record_path(folder(), 8), r));
    restore::Found found;
    ASSERT_TRUE(read_restore_file(restore_record_path(folder(), 8), found));
    EXPECT_EQ(found.record.snapshot_path, r.snapshot_path);  // nothing beside: kept
    std::ofstream(folder() / "house-8.zelk") << "model";
    ASSERT_TRUE(read_restore_file(restore_record_path(folder(), 8), found));
    EXPECT_EQ(found.record.snapshot_path, (folder() / "house-8.zelk").string());
    // A link beside the record is not taken for the copy.
    fs::remove(folder() / "house-8.zelk");
    fs::create_symlink("/etc/hostname", folder() / "house-8.zelk");
    ASSERT_TRUE(read_restore_file(restore_record_path(folder(), 8), found));
    EXPECT_EQ(found.record.snapshot_path, r.snapshot_path);
    EXPECT_FALSE(read_restore_file(folder() / "missing.json", found));
}

TEST_F(RestoreFolder, OneOfTwoClaimsWins) {
    fs::create_directories(folder());
    const fs::path first = claim_restore_folder(folder(), 11);
    // The first claim took the folder away under a new name, so the second finds nothing to claim
    // and returns an empty path.
    const fs::path second = claim_restore_folder(folder(), 12);
    EXPECT_EQ(first, dir_ / "restore-after-update.claimed-11");
    EXPECT_TRUE(second.empty());
    EXPECT_TRUE(fs::is_directory(first));
    // An existing claimed name is never replaced.
    fs::create_directories(folder());
    // The claimed folder is given contents, whose survival shows that the repeated claim did not
    // replace it.
    fs::create_directories(dir_ / "restore-after-update.claimed-11" / "keep");
    EXPECT_TRUE(claim_restore_folder(folder(), 11).empty());
    EXPECT_TRUE(fs::exists(dir_ / "restore-after-update.claimed-11" / "keep"));
    EXPECT_TRUE(claim_restore_folder("", 1).empty());
}

TEST_F(RestoreFolder, ADiscardDeletesOnlyRegularFilesInTheRecordsFolder) {
    fs::create_directories(folder());
    const fs::path outside = dir_ / "outside.zelk";
    std::ofstream(outside) << "keep";
    // The record file goes in each row; result and copy_gone tell what became of the snapshot.
    // Something in the record's folder that is not a regular file gives false, while a path
    // elsewhere, a missing copy or an empty path gives true.
    struct Case {
        std::string snapshot;  // relative to the restore folder unless absolute
        bool result;
        bool copy_gone;
    };
    std::ofstream(folder() / "mine.zelk") << "copy";
    fs::create_symlink(outside, folder() / "link.zelk");
    fs::create_directory(folder() / "dir.zelk");
    // A second path to the same folder: as text its parent differs from folder(), so only resolved
    // paths compare equal.
    fs::create_directory_symlink(folder(), dir_ / "alias");
    std::ofstream(folder() / "via-alias.zelk") << "copy";
    const Case cases[] = {
        {(folder() / "mine.zelk").string(), true, true},
        {outside.string(), true, false},                          // another folder: never deleted
        {(folder() / "link.zelk").string(), false, false},        // a link: not ours, reported
        {(folder() / "dir.zelk").string(), false, false},         // a folder: not ours, reported
        {(dir_ / "alias" / "via-alias.zelk").string(), true, true},  // same folder, weakly canonical
        {(folder() / "gone.zelk").string(), true, true},
        {"", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        restore::Found found;
        found.path = folder() / ("window-" + std::to_string(++n) + ".json");
        found.record.pid = static_cast<std::uint32_t>(n);
        found.record.snapshot_path = c.snapshot;
        ASSERT_TRUE(write_restore_file(found.path, found.record));
        EXPECT_EQ(discard_restore_entry(found), c.result) << c.snapshot;
        EXPECT_FALSE(fs::exists(found.path)) << c.snapshot;
        if (!c.snapshot.empty()) {
            // symlink_status looks at the link itself. Following it would report on outside.zelk
            // instead, and miss a deleted link.
            EXPECT_EQ(!fs::exists(fs::symlink_status(c.snapshot)), c.copy_gone) << c.snapshot;
        }
    }
    // Two rows lead here, one by its direct path and one through the link, and neither may touch
    // the contents.
    EXPECT_EQ(read_file_text(outside), "keep");
}

}  // namespace
}  // namespace zelkor
