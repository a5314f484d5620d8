/*
 * Checks the settings record in three layers: a record turned into JSON text, text applied onto a
 * record, and whole files saved and loaded again. The text tests need no fixture, while the
 * SettingsFile tests work below the private temporary folder that ShellTest makes and removes. The
 * last tests go through the live options as well: capture_settings gathers them,
 * save_settings_if_changed compares them with last_saved_settings and writes on a difference, and
 * load_startup_settings brings them back. That last saved record is shared state which the fixture
 * resets, so a test starts as if the defaults had been saved.
 */
#include "app/document/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "app/app_state.h"
#include "core/foundation/json.h"
#include "platform/files.h"
#include "shell_fixture.h"

namespace zelkor {
namespace {

using testing::read_file_text;

// std::getline consumes the newline, so a text that ends in one gives no extra empty line at the
// end.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The raw string starts at the brace and ends with a newline after the closing one; both belong to
// the expected bytes. A new, renamed or reordered setting has to be changed here too. The strace
// test compares a file on disk with the same text.
constexpr const char* kDefaultText = R"({
  "workspace": "all",
  "toolbars": "",
  "large_tool_set": false,
  "tray_docked": true,
  "scene_tabs": true,
  "model_hud": false,
  "divodavu_segmented": true,
  "divodavu_soft_smooth": true,
  "world_axes": true,
  "scale_figure": true,
  "show_edges": true,
  "guides_visible": true,
  "dims_visible": true,
  "beauty": false,
  "tray_instructor_open": true,
  "tray_entity_open": true,
  "tray_materials_open": false,
  "tray_components_open": false,
  "tray_styles_open": false,
  "tray_shadows_open": false,
  "tray_fog_open": false,
  "tray_soften_open": false,
  "tray_inspector_open": false,
  "tray_tags_open": false,
  "tray_layers_open": false,
  "tray_scenes_open": false,
  "tray_outliner_open": false,
  "tray_model_info_open": false,
  "developer_info": false,
  "ssaa": 2,
  "shape_segments": 24,
  "arc_segments": 12,
  "pathtrace_samples": 4,
  "light_preset": 0,
  "fog": 0,
  "vignette": 0,
  "exposure": 1,
  "scene_transition_s": 2,
  "scene_delay_s": 0,
  "scene_loop": false,
  "show_welcome": true,
  "recent_files": "",
  "last_dir_model": "",
  "last_dir_import": "",
  "last_dir_export": "",
  "soften_angle_deg": 30
}
)";

TEST(SettingsText, TheDefaultRecordIsWrittenByteForByte) {
    const std::string text = settings_json_text(Settings{});
    EXPECT_EQ(text, kDefaultText);
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 48u);
    EXPECT_EQ(lines[1], "  \"workspace\": \"all\",");
    EXPECT_EQ(lines[46], "  \"soften_angle_deg\": 30");
    JsonValue v;
    ASSERT_TRUE(json_parse(text, v));
    // Parsing and counting shows that the text is valid JSON as well as equal to the literal.
    EXPECT_EQ(v.members.size(), 46u);
}

TEST(SettingsText, FloatsStringsAndWorkspacesAreWrittenAsTheFileWants) {
    Settings r;
    // Floats carry six significant digits: 1/3 becomes 0.333333, and 1234567 needs a seventh
    // digit, so it becomes 1.23457e+06.
    r.exposure = 0.05f;
    r.fog = 1.0f / 3.0f;
    r.scene_delay_s = 1234567.0f;
    r.toolbars = "a\"b\\c\td\x01\xc3\xa9";
    // No workspace has the value 7 here, so its name is written as an empty string, and reading
    // that string gives All.
    r.workspace = static_cast<Workspace>(7);
    const std::string text = settings_json_text(r);
    EXPECT_NE(text.find("  \"exposure\": 0.05,\n"), std::string::npos);
    EXPECT_NE(text.find("  \"fog\": 0.333333,\n"), std::string::npos);
    EXPECT_NE(text.find("  \"scene_delay_s\": 1.23457e+06,\n"), std::string::npos);
    EXPECT_NE(text.find("  \"toolbars\": \"a\\\"b\\\\c\\td\\u0001\xc3\xa9\",\n"), std::string::npos);
    EXPECT_NE(text.find("  \"workspace\": \"\",\n"), std::string::npos);
    Settings back;
    // Only the workspace and the toolbars are compared on the way back, since six digits do not
    // restore the float nearest to 1/3.
    ASSERT_TRUE(apply_settings_json(text, back));
    EXPECT_EQ(back.workspace, Workspace::All);
    EXPECT_EQ(back.toolbars, r.toolbars);
}

TEST(SettingsRead, AcceptedValuesRoundingAndClamping) {
    struct Case {
        const char* json;
        // A predicate instead of an expected record, so a case can look at just the members it is
        // about.
        std::function<bool(const Settings&)> holds;
    };
    // Numbers for integer members are rounded and held in range: 2.5 gives 3, 9 gives 4, and -2.5
    // ends at the lower bound 1. Converting 1e300 straight to an int would be undefined in C++, so
    // the huge values must meet the bounds as doubles. A value of the wrong type is passed over:
    // the string "3" leaves ssaa at its default 2. Workspace names are matched with their case.
    const Case cases[] = {
        {R"({"ssaa": 9})", [](const Settings& s) { return s.ssaa == 4; }},
        {R"({"ssaa": 2.5})", [](const Settings& s) { return s.ssaa == 3; }},
        {R"({"ssaa": -2.5})", [](const Settings& s) { return s.ssaa == 1; }},
        {R"({"ssaa": "3"})", [](const Settings& s) { return s.ssaa == 2; }},
        {R"({"pathtrace_samples": 0})", [](const Settings& s) { return s.pathtrace_samples == 1; }},
        {R"({"shape_segments": 1e300})", [](const Settings& s) { return s.shape_segments == 256; }},
        {R"({"arc_segments": -1e300})", [](const Settings& s) { return s.arc_segments == 2; }},
        {R"({"light_preset": 3.4})", [](const Settings& s) { return s.light_preset == 3; }},
        {R"({"exposure": 0})", [](const Settings& s) { return s.exposure == 0.05f; }},
        {R"({"exposure": 100})", [](const Settings& s) { return s.exposure == 8.0f; }},
        {R"({"exposure": 1e300})", [](const Settings& s) { return s.exposure == 8.0f; }},
        {R"({"soften_angle_deg": -5})", [](const Settings& s) { return s.soften_angle_deg == 0.0f; }},
        {R"({"scene_delay_s": 12.5})", [](const Settings& s) { return s.scene_delay_s == 12.5f; }},
        {R"({"large_tool_set": 1})", [](const Settings& s) { return !s.large_tool_set; }},
        {R"({"tray_docked": false})", [](const Settings& s) { return !s.tray_docked; }},
        {R"({"show_welcome": false})", [](const Settings& s) { return !s.show_welcome; }},
        {R"({"workspace": "Furniture"})", [](const Settings& s) { return s.workspace == Workspace::All; }},
        {R"({"workspace": "furniture"})", [](const Settings& s) { return s.workspace == Workspace::Furniture; }},
        {R"({"workspace": "modelling", "unknown": [1, 2]})",
         [](const Settings& s) { return s.workspace == Workspace::Modelling; }},
        {R"({"last_dir_export": "/home/u/out", "toolbars": 5})",
         [](const Settings& s) { return s.last_dir_export == "/home/u/out" && s.toolbars.empty(); }},
    };
    // A fresh record per case means that a member still at its default was ignored. The call
    // returns true even when members are unknown or unusable; false is kept for texts that are not
    // one JSON object.
    for (const Case& c : cases) {
        Settings s;
        EXPECT_TRUE(apply_settings_json(c.json, s)) << c.json;
        EXPECT_TRUE(c.holds(s)) << c.json;
    }
}

TEST(SettingsRead, TextsThatAreNoObjectLeaveTheRecordUntouched) {
    // The list holds an empty text, other JSON kinds, an object without its end, plain words, and
    // a complete object followed by more text.
    for (const char* bad : {"", "[1, 2]", "{\"ssaa\": 3", "not json", "\"text\"", "{} {}"}) {
        Settings s;
        // 3 differs from the default 2, so a failed read that reset the record would be noticed.
        s.ssaa = 3;
        EXPECT_FALSE(apply_settings_json(bad, s)) << bad;
        EXPECT_EQ(s.ssaa, 3) << bad;
    }
    // A byte-order mark and surrounding white space are accepted.
    Settings s;
    EXPECT_TRUE(apply_settings_json("\xEF\xBB\xBF  {\"ssaa\": 3}\n", s));
    EXPECT_EQ(s.ssaa, 3);
}

TEST(SettingsRecentFiles, PiecesAreDeduplicatedExactlyAndCutToEight) {
    Settings s;
    // Five pieces go in: the empty one is dropped and the second /m/a.zelk is a repeat, so three
    // remain, in the order of their first appearance.
    ASSERT_TRUE(apply_settings_json(R"({"recent_files": "/m/a.zelk|/m/A.zelk||d.zelk|/m/a.zelk"})", s));
    // File names are case-sensitive here: /m/A.zelk is another file.
    EXPECT_EQ(s.recent_files, "/m/a.zelk|/m/A.zelk|d.zelk");
    // Builds /f0 to /f9 with bars between them; the first eight are kept and /f8 and /f9 fall off.
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += (i ? "|/f" : "/f") + std::to_string(i);
    ASSERT_TRUE(apply_settings_json("{\"recent_files\": \"" + ten + "\"}", s));
    EXPECT_EQ(split_bar_list(s.recent_files), (std::vector<std::string>{"/f0", "/f1", "/f2", "/f3", "/f4", "/f5",
                                                                        "/f6", "/f7"}));
    // A path already in the list moves to the front instead of appearing twice. With a limit of 2,
    // pushing /d keeps /d and /a and drops the rest. An empty path, or one that contains the
    // separating bar, leaves the list as it was.
    EXPECT_EQ(push_recent_file("/a|/b|/c", "/b", 8), "/b|/a|/c");
    EXPECT_EQ(push_recent_file("/a|/b|/c", "/d", 2), "/d|/a");
    EXPECT_EQ(push_recent_file("/a", "", 8), "/a");
    EXPECT_EQ(push_recent_file("/a", "/x|y", 8), "/a");
    EXPECT_EQ(split_bar_list("||a||b|"), (std::vector<std::string>{"a", "b"}));
}

class SettingsFile : public testing::ShellTest {};

TEST_F(SettingsFile, MissingDamagedAndForeignFilesGiveTheDefaults) {
    // Nothing has been saved yet, so the path names no file; an empty path is treated the same
    // way.
    EXPECT_EQ(load_settings(settings_path()), Settings{});
    EXPECT_EQ(load_settings(""), Settings{});
    const std::filesystem::path p = settings_path();
    // The fixture makes only its run folder, so the configuration folder has to be made before a
    // file can be put there.
    std::filesystem::create_directories(p.parent_path());
    // The last text breaks off after a valid ssaa of 3. Expecting the default 2 shows that no part
    // of a damaged file is taken over.
    for (const char* text : {"", "[true]", "{\"ssaa\": 3, \"fog\": "}) {
        ASSERT_TRUE(platform::write_file_atomic(p, text).ok);
        EXPECT_EQ(load_settings(p.string()), Settings{}) << text;
    }
    // A folder where the file should be.
    std::filesystem::remove(p);
    // The file of the last round has to be removed first, because a folder cannot be made where a
    // file exists.
    std::filesystem::create_directory(p);
    EXPECT_EQ(load_settings(p.string()), Settings{});
}

TEST_F(SettingsFile, ARecordComesBackEqualAndTheFileIsReplacedSafely) {
    Settings r;
    r.workspace = Workspace::Architecture;
    r.toolbars = "camera:0,principal:1";
    r.large_tool_set = true;
    r.ssaa = 3;
    // 0.125, 2.5 and 45.5 are exact in binary and fit in six digits, so the loaded record can be
    // compared for equality.
    r.fog = 0.125f;
    r.exposure = 2.5f;
    r.soften_angle_deg = 45.5f;
    r.show_welcome = false;
    r.recent_files = "/m/b.zelk|/m/a.zelk";
    // The literal is split because d and e are hexadecimal digits and would otherwise be read as
    // part of the \xa4 escape.
    r.last_dir_model = "/home/u/m\xc3\xa4" "dels";
    const std::string path = settings_path();
    ASSERT_TRUE(save_settings(path, r));
    EXPECT_EQ(load_settings(path), r);
    EXPECT_EQ(read_file_text(path), settings_json_text(r));
    // Nothing but the file is left in the folder.
    int entries = 0;
    // Counts whatever is not settings.json, so a temporary file left over from the save would
    // show.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        entries += e.path().filename() == "settings.json" ? 0 : 1;
    EXPECT_EQ(entries, 0);
    // A folder in the way: false, nothing left behind.
    const std::filesystem::path blocked = root_ / "blocked.json";
    // A regular file cannot be renamed over a folder, so the save fails at its target.
    std::filesystem::create_directory(blocked);
    EXPECT_FALSE(save_settings(blocked.string(), r));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // A parent that is a file: false, the file untouched.
    const std::filesystem::path file_parent = root_ / "plain";
    ASSERT_TRUE(platform::write_file_atomic(file_parent, "keep").ok);
    EXPECT_FALSE(save_settings((file_parent / "settings.json").string(), r));
    EXPECT_EQ(read_file_text(file_parent), "keep");
    EXPECT_FALSE(save_settings("", r));
}

TEST_F(SettingsFile, LiveOptionsAreCapturedAppliedAndSavedOnlyWhenChanged) {
    AppState& s = app();
    s.workspace = Workspace::Modelling;
    s.toolbar_layout = parse_toolbar_layout("camera:0,principal:1");
    s.divodavu_segmented = false;
    s.light_preset = 7;  // outside 1..4: recorded as 0
    s.last_dir_import = "/in";
    recent_files() = {"/x.zelk", "/y.zelk"};
    show_welcome = false;
    const Settings captured = capture_settings();
    EXPECT_EQ(captured.workspace, Workspace::Modelling);
    // Only two toolbars were named in the layout, yet the captured text goes on with others:
    // parsing fills in the missing ones. Comparing the start leaves room for more toolbars after
    // these.
    EXPECT_EQ(captured.toolbars.rfind("camera:0,principal:1,modify:1,construction:1,file:0", 0), 0u);
    EXPECT_FALSE(captured.divodavu_segmented);
    EXPECT_EQ(captured.light_preset, 0);
    EXPECT_EQ(captured.last_dir_import, "/in");
    EXPECT_EQ(captured.recent_files, "/x.zelk|/y.zelk");
    EXPECT_FALSE(captured.show_welcome);

    // The fixture set the last saved record to the defaults, which differ from the captured
    // options, so this call writes.
    save_settings_if_changed();
    const std::filesystem::path p = settings_path();
    ASSERT_TRUE(std::filesystem::exists(p));
    EXPECT_EQ(last_saved_settings(), captured);
    // No change: the file is not written again.
    std::filesystem::remove(p);
    // With the file removed beforehand, a needless write would bring it back and be seen.
    save_settings_if_changed();
    EXPECT_FALSE(std::filesystem::exists(p));
    s.fog = 0.5f;
    save_settings_if_changed();
    EXPECT_TRUE(std::filesystem::exists(p));

    // Start-up reads it back into fresh live options.
    AppState fresh;
    // The guard makes fresh the object that app() returns. It is declared after fresh, so it is
    // destroyed first and app() does not point at a dead object. The recent files and the welcome
    // flag live outside AppState and are reset by hand below.
    ScopedAppState guard(fresh);
    recent_files().clear();
    show_welcome = true;
    load_startup_settings();
    EXPECT_EQ(fresh.workspace, Workspace::Modelling);
    EXPECT_EQ(fresh.toolbar_layout, parse_toolbar_layout("camera:0,principal:1"));
    EXPECT_FALSE(fresh.divodavu_segmented);
    EXPECT_EQ(fresh.fog, 0.5f);
    EXPECT_EQ(fresh.last_dir_import, "/in");
    EXPECT_EQ(recent_files(), (std::vector<std::string>{"/x.zelk", "/y.zelk"}));
    EXPECT_FALSE(show_welcome);
    // After loading, live options and last saved record agree, so the next change-detecting save
    // has nothing to write.
    EXPECT_EQ(capture_settings(), last_saved_settings());
}

TEST_F(SettingsFile, AFailedSaveKeepsTheLastSavedRecordAndTriesAgainLater) {
    // The configuration folder lies below a plain file: it can never be made.
    ASSERT_TRUE(platform::write_file_atomic(root_ / "plain", "keep").ok);
    ::setenv("XDG_CONFIG_HOME", (root_ / "plain" / "config").c_str(), 1);
    EXPECT_FALSE(save_settings(settings_path(), Settings{}));
    app().ssaa = 4;
    save_settings_if_changed();
    // A failed save must not be remembered as saved. If it were, ssaa 4 would count as unchanged
    // and the retry below would write nothing.
    EXPECT_EQ(last_saved_settings(), Settings{});
    EXPECT_EQ(load_settings(settings_path()), Settings{});
    // Once the folder can be made, the next change-detecting save writes the file.
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // No option has changed since the failed attempt; the difference from the last saved record
    // alone causes this write.
    save_settings_if_changed();
    EXPECT_EQ(last_saved_settings().ssaa, 4);
    EXPECT_EQ(load_settings(settings_path()).ssaa, 4);
}

// The save writes a temporary file, commits it to disk and renames it over the
// target: watched from outside with strace on a child run of this very test.
TEST_F(SettingsFile, TheSaveWritesATemporaryFileSyncsAndRenames) {
    // The test runs itself again as a child with this variable set. The child only saves and
    // returns, which also keeps it from starting another child.
    if (const char* target = std::getenv("ZELKOR_SETTINGS_SAVE_CHILD")) {
        ASSERT_TRUE(save_settings(target, Settings{}));
        return;
    }
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    // The traced folder does not exist yet, so the save has to make it as well.
    const std::filesystem::path target = root_ / "traced" / "settings.json";
    const std::filesystem::path log = root_ / "strace.log";
    // The child runs this process's own image (the program file may have been
    // rebuilt since), named through this process because strace is the one that execs.
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe";
    // (LeakSanitizer cannot run under ptrace: an address-sanitizer build's child leaves it off.)
    const std::string cmd = "ZELKOR_SETTINGS_SAVE_CHILD='" + target.string() + "' ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" + log.string() +
                            "' -e trace=openat,fsync,fdatasync,rename,renameat,renameat2 '" + self +
                            "' --gtest_filter=SettingsFile.TheSaveWritesATemporaryFileSyncsAndRenames >/dev/null 2>&1";
    // strace passes on the exit status of the program it runs, so a failed save in the child is
    // noticed here.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string trace = read_file_text(log);
    const std::string folder = target.parent_path().string();
    // Looks for an open of something in the target's folder, not of the target itself, because the
    // temporary file has another name.
    const std::size_t open_tmp = trace.find("openat(AT_FDCWD, \"" + folder + "/");
    ASSERT_NE(open_tmp, std::string::npos) << trace;
    // Matches fsync alone: fdatasync is traced too, but its name does not contain this text, so a
    // save that used it would need this search changed.
    const std::size_t sync = trace.find("fsync(", open_tmp);
    const std::size_t rename = trace.find("rename", open_tmp);
    ASSERT_NE(sync, std::string::npos);
    ASSERT_NE(rename, std::string::npos);
    // The bytes must reach the disk before the new name points at them; otherwise a crash could
    // leave a renamed file without its content.
    EXPECT_LT(sync, rename);
    EXPECT_NE(trace.find(target.string() + "\"", rename), std::string::npos);
    EXPECT_EQ(read_file_text(target), kDefaultText);
}

}  // namespace
}  // namespace zelkor
