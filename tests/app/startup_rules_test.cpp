/*
 * Checks the startup decisions as plain functions of their inputs: environment values arrive as
 * optionals, arguments as a vector of strings and the DPI as a number. The tests open no window,
 * set no variable of the process and share no state, so they can run in any order. In the tables
 * std::nullopt stands for an unset variable, which is kept apart from a variable set to empty
 * text.
 */
#include <gtest/gtest.h>

#include "app/shell/startup.h"

using namespace zelkor;

// Length is counted in units, not bytes: seven of the accented letter take 21 bytes in UTF-8 and
// still switch on, while eight switch off. Zero matters only as the first character, so "0yes" is
// off.
TEST(EnvironmentRules, ASwitchIsOnWithOneToSevenUnitsNotBeginningWithZero) {
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    const Case cases[] = {
        {std::nullopt, false}, {"", false},        {"1", true},         {"yes", true},
        {"0", false},          {"00", false},      {"0yes", false},     {"1234567", true},
        {"12345678", false},   {"123456789", false}, {"ệệệệệệệ", true}, {"ệệệệệệệệ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(env_switch_on(c.value), c.on) << c.value.value_or("<unset>");
}

// The default limit is 0xC000000 and 0 is the off value. Seven zeros count as off, but a
// ten-character value that begins with zero is ignored, as is empty text.
TEST(EnvironmentRules, BigMemSwitchesTheCacheOffOnlyWithAShortZeroValue) {
    struct Case {
        std::optional<std::string> value;
        std::uint64_t limit;
    };
    const Case cases[] = {
        {std::nullopt, 0xC000000}, {"0", 0},           {"0000000", 0},
        {"1", 0xC000000},          {"", 0xC000000},    {"0123456789", 0xC000000},
        {"off", 0xC000000},
    };
    for (const auto& c : cases) EXPECT_EQ(big_block_limit(c.value), c.limit) << c.value.value_or("<unset>");
}

// Unlike the switch rule this one compares the whole value, so "00" and even empty text hide the
// welcome.
TEST(EnvironmentRules, TheWelcomeShowsOnlyWhenUnsetOrExactlyZero) {
    EXPECT_TRUE(welcome_allowed(std::nullopt));
    EXPECT_TRUE(welcome_allowed("0"));
    EXPECT_FALSE(welcome_allowed("00"));
    EXPECT_FALSE(welcome_allowed("1"));
    EXPECT_FALSE(welcome_allowed(""));
}

// The dot belongs to the ending, so "zelk" fails while ".zelk" alone passes. "elk" and the empty
// path are shorter than the ending and must simply fail.
TEST(CommandLineRules, NativeModelsAreTellByTheirEndingInAnyCase) {
    for (const char* p : {"a.zelk", "A.ZELK", "b.Zelk", ".zelk", "x.VARNE", "y.varne", "/d/e f.zelk"})
        EXPECT_TRUE(is_native_model_path(p)) << p;
    for (const char* p : {"a.obj", "a.skp", "zelk", "a.zelkx", "a.varn", "", "elk"})
        EXPECT_FALSE(is_native_model_path(p)) << p;
}

// A size that is zero, negative or not a number falls back to 128, and a huge one is held at 1 <<
// 30. The option counts only as the first argument.
TEST(CommandLineRules, DumpIconsNeedsAFolderAndDefaultsTheSize) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> dir;
        int size;
    };
    const Case cases[] = {
        {{"--dump-icons", "out"}, "out", 128},
        {{"--dump-icons", "out", "64"}, "out", 64},
        {{"--dump-icons", "out", "0"}, "out", 128},
        {{"--dump-icons", "out", "-5"}, "out", 128},
        {{"--dump-icons", "out", "abc"}, "out", 128},
        {{"--dump-icons", "out", "99999999"}, "out", 99999999},  // refused by the export (exit 4)
        {{"--dump-icons", "out", "99999999999999"}, "out", 1 << 30},
        {{"--dump-icons"}, std::nullopt, 128},
        {{"model.zelk", "--dump-icons"}, std::nullopt, 128},
    };
    for (const auto& c : cases) {
        const CommandLine cl = parse_command_line(c.args);
        EXPECT_EQ(cl.dump_dir, c.dir);
        EXPECT_EQ(cl.dump_size, c.size);
    }
}

// The word after --restore-entry is taken as its value, so "m.zelk" and not "entry-1" becomes the
// file. Words beginning with a dash are not files.
TEST(CommandLineRules, FilesRestoreEntriesAndCompatDisplay) {
    CommandLine cl = parse_command_line({"--compat-display", "a.ZELK", "b.obj"});
    EXPECT_TRUE(cl.compat_display);
    EXPECT_TRUE(cl.has_file);
    EXPECT_EQ(cl.first_file, "a.ZELK");
    cl = parse_command_line({"--restore-entry"});
    EXPECT_EQ(cl.restore_entry, "");
    EXPECT_FALSE(cl.has_file);
    cl = parse_command_line({"--restore-entry", "entry-1", "m.zelk"});
    EXPECT_EQ(cl.restore_entry, "entry-1");
    EXPECT_TRUE(cl.has_file);
    EXPECT_EQ(cl.first_file, "m.zelk");
    cl = parse_command_line({"--x", "-y", "--compat-display"});
    EXPECT_FALSE(cl.has_file);
    cl = parse_command_line({});
    EXPECT_FALSE(cl.has_file);
    EXPECT_FALSE(cl.dump_dir);
}

// Sizes scale by dpi / 96: 1440 * 144 / 96 is 2160 and 900 * 120 / 96 is 1125. A DPI of 0 counts
// as 96.
TEST(MainWindowSize, Is1440By900TimesTheSystemDpi) {
    EXPECT_EQ(main_window_size(96).x, 1440);
    EXPECT_EQ(main_window_size(96).y, 900);
    EXPECT_EQ(main_window_size(144).x, 2160);
    EXPECT_EQ(main_window_size(144).y, 1350);
    EXPECT_EQ(main_window_size(0).x, 1440);
    EXPECT_EQ(main_window_size(120).y, 1125);
}
