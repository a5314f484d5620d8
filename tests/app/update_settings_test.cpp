// update.json: defaults, the nine lines byte for byte, the reader's kind and
// range rules, change detection, and a failed save that keeps the old file.
#include "app/document/update_settings.h"

#include <sys/stat.h>

#include "update_fixture.h"

namespace zelkor::testing {
namespace {
namespace fs = std::filesystem;

using UpdateSettingsFile = UpdateTest;

TEST_F(UpdateSettingsFile, DefaultsAndTheExactText) {
    EXPECT_FALSE(load_update_settings());  // no file yet
    EXPECT_EQ(update_settings(), UpdateSettings{});
    const UpdateSettings d;
    EXPECT_TRUE(d.auto_check);
    EXPECT_EQ(d.last_check_unix, 0);
    EXPECT_TRUE(d.report_crashes);
    EXPECT_TRUE(d.last_check_ok);
    EXPECT_EQ(d.install_attempt_version, "");
    EXPECT_EQ(d.install_attempts, 0);
    EXPECT_EQ(d.install_attempt_unix, 0);
    EXPECT_FALSE(fs::exists(update_settings_path()));

    UpdateSettings s;
    s.auto_check = false;
    s.last_check_unix = 1700000000;
    s.last_check_ok = false;
    s.install_attempt_version = "1.2.3 \"beta\" \\ x";
    s.install_attempts = 2;
    s.install_attempt_unix = 1700000123;
    update_settings() = s;
    ASSERT_TRUE(save_update_settings());
    EXPECT_EQ(update_settings_path(), (config_dir() / "update.json").string());
    EXPECT_EQ(slurp_file(update_settings_path()),
              "{\n  \"auto_check\": false,\n  \"last_check_unix\": 1700000000,\n  \"report_crashes\": true,\n"
              "  \"last_check_ok\": false,\n  \"install_attempt_version\": \"1.2.3 \\\"beta\\\" \\\\ x\",\n"
              "  \"install_attempts\": 2,\n  \"install_attempt_unix\": 1700000123\n}\n");
    EXPECT_EQ(saved_update_settings(), s);
    struct stat st{};
    ASSERT_EQ(::stat(config_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    update_settings() = UpdateSettings{};
    EXPECT_TRUE(load_update_settings());
    EXPECT_EQ(update_settings(), s);  // the escaped version reads back unchanged
}

TEST_F(UpdateSettingsFile, ReaderTakesOnlyRightKindsAndRanges) {
    const struct {
        const char* json;
        UpdateSettings expect;
    } cases[] = {
        {"{\"auto_check\": \"false\", \"report_crashes\": false}", [] {
             UpdateSettings s;
             s.report_crashes = false;
             return s;
         }()},
        {"{\"install_attempts\": 1000000}", UpdateSettings{}},
        {"{\"install_attempts\": -1}", UpdateSettings{}},
        {"{\"install_attempts\": 3.9}", [] {
             UpdateSettings s;
             s.install_attempts = 3;
             return s;
         }()},
        {"{\"last_check_unix\": 1.7e9, \"install_attempt_unix\": 9e15}", [] {
             UpdateSettings s;
             s.last_check_unix = 1700000000;
             return s;
         }()},
        {"{\"last_check_ok\": null, \"install_attempt_version\": 5}", UpdateSettings{}},
        {"[true]", UpdateSettings{}},
        {"not json", UpdateSettings{}},
        {"", UpdateSettings{}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_update_settings(c.json), c.expect) << c.json;
}

TEST_F(UpdateSettingsFile, ChangesAreSavedOnceAndAFailedSaveKeepsTheOldFile) {
    update_settings().last_check_unix = 5;
    save_update_settings_if_changed();
    const std::string first = slurp_file(update_settings_path());
    EXPECT_NE(first.find("\"last_check_unix\": 5,"), std::string::npos);
    const auto stamp = fs::last_write_time(update_settings_path());
    save_update_settings_if_changed();  // nothing changed: not written again
    EXPECT_EQ(fs::last_write_time(update_settings_path()), stamp);

    // The folder refuses new files: the save fails, the old file and the saved
    // copy stay, and the next change check tries again.
    ASSERT_EQ(::chmod(config_dir().c_str(), 0500), 0);
    update_settings().last_check_unix = 6;
    const bool root = ::geteuid() == 0;  // root writes anyway
    if (!root) {
        EXPECT_FALSE(save_update_settings());
        EXPECT_EQ(slurp_file(update_settings_path()), first);
        EXPECT_EQ(saved_update_settings().last_check_unix, 5);
    }
    ::chmod(config_dir().c_str(), 0700);
    // A folder standing where the file goes: the safe writer refuses to replace it.
    fs::remove(update_settings_path());
    fs::create_directory(update_settings_path());
    update_settings().last_check_unix = 7;
    EXPECT_FALSE(save_update_settings());
    EXPECT_TRUE(fs::is_directory(update_settings_path()));
    EXPECT_NE(saved_update_settings().last_check_unix, 7);
    fs::remove(update_settings_path());
    save_update_settings_if_changed();
    EXPECT_NE(slurp_file(update_settings_path()).find("\"last_check_unix\": 7,"), std::string::npos);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(config_dir())) ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace zelkor::testing
