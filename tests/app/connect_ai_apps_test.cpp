/*
 * Tests the command that registers the console program with AI apps: first its parts (environment
 * values, version names, program lookup, running a child process), then the whole flow, started by
 * the window's menu command with scripted answers to its message boxes. The tools on the PATH are
 * small shell scripts; the recording ones append their arguments to calls.txt beside themselves,
 * so a test can read back what was run. Variables such as HOME and PATH are pointed into a
 * temporary folder and put back by scope. They belong to the whole process, as does the current
 * folder that one test changes, so these tests must not share a process with others running at the
 * same time.
 */
#include "app/update/connect_ai_apps.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/input/window_input.h"
#include "platform/gui/messages.h"
#include "shell_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;
using testing::read_file_text;
using testing::run_output;

// The parent folders are made first because an ofstream does not create them. Truncating lets a
// second call on the same path replace the old bytes, and binary mode keeps them exact for the
// later comparisons.
void connect_spill(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A program made of a shell script (the stand-ins for the AI apps' tools).
void script(const fs::path& p, const std::string& body) {
    // The interpreter line has to be the file's first bytes for the kernel to start the script
    // directly, without a shell in between. Its path is absolute, so it works even while PATH
    // names nothing but a test folder.
    connect_spill(p, "#!/bin/sh\n" + body);
    ::chmod(p.c_str(), 0755);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // A missing value unsets the variable, which is not the same as setting it to an empty string.
    // The name is kept as a bare pointer, so it must outlive the object; string literals do.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied at once, because the pointer from getenv may no longer be valid
        // after setenv or unsetenv.
        if (const char* old = ::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Objects for the same name may nest: they are destroyed in reverse order, so the inner one
    // brings back the outer one's value and the outer one then brings back the first.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    // Empty when the variable was not set before, so that the destructor unsets it rather than
    // leaving an empty value behind.
    std::optional<std::string> old_;
};

// The stand-in records each call as one line: its arguments in brackets.
const char* kRecorder = "for a in \"$@\"; do printf '[%s]' \"$a\" >> \"${0%/*}/calls.txt\"; done\n"
                        "printf '\\n' >> \"${0%/*}/calls.txt\"\n";

// --- the pieces -----------------------------------------------------------------------

TEST(AiAppsEnv, ValuesOf1024UnitsOrMoreCountAsUnset) {
    const struct {
        std::optional<std::string> value;
        bool kept;
    } cases[] = {
        {std::nullopt, false},
        {"", false},
        {"/tmp/x", true},
        {std::string(1023, 'a'), true},
        {std::string(1024, 'a'), false},
        {std::string(5000, 'a'), false},
        // Measured in UTF-16 units: 1023 two-byte letters are 1023 units.
        {[] {
             // This makes 2046 bytes in UTF-8, so a limit counted in bytes would wrongly drop the
             // value.
             std::string s;
             for (int k = 0; k < 1023; ++k) s += "\xC3\xA9";
             return s;
         }(),
         true},
    };
    for (const auto& c : cases) {
        ScopedEnv env("ZELKOR_TEST_ENV_VALUE", c.value);
        // Unset, empty and too long all come back as an empty string; a caller cannot tell them
        // apart.
        EXPECT_EQ(env_value("ZELKOR_TEST_ENV_VALUE"), c.kept ? *c.value : std::string())
            << (c.value ? c.value->size() : 0);
    }
}

// Parts compare as numbers from the left: 1.0.10 beats 1.0.9 because 10 > 9, although plain text
// order would say otherwise. A longer name wins when the shared parts are equal, in either list
// order. 01.0 and 1.0 are equal, and the first listed stays. A part may be as large as 100000000,
// but 100000001 disqualifies its name, as do empty parts, letters, spaces and signs. With no
// usable name left the result is empty.
TEST(AiAppsVersions, TheHighestVersionNameWins) {
    const struct {
        std::vector<std::string> names;
        std::string chosen;
    } cases[] = {
        {{"1.0.9", "1.0.10", "latest"}, "1.0.10"},
        {{"1.2.1", "1.2"}, "1.2.1"},
        {{"1.2", "1.2.1"}, "1.2.1"},
        {{"01.0", "1.0"}, "01.0"},
        {{"2", "10", "9.99"}, "10"},
        {{"100000000", "99999999.9"}, "100000000"},
        {{"100000001", "1..2", "1.", ".1", "", "1.a", "v1", "1 .2", "-1"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pick_highest_version(c.names), c.chosen) << c.chosen;
}

class AiAppsFolders : public ::testing::Test {
  protected:
    AiAppsFolders() : root_(testing::make_private_temp("zelkor-aiapps")) {}
    ~AiAppsFolders() override {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the whole test program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_F(AiAppsFolders, TheConsoleProgramIsBesideUsOrInTheSiblingCliFolder) {
    const fs::path own = root_ / "app";
    fs::create_directories(own);
    // With neither place filled the answer is an empty path, which is also what the flow treats as
    // "no console program".
    EXPECT_EQ(find_console_program_in(own), fs::path());
    connect_spill(root_ / "cli" / "zelkor_cli", "x");
    // Canonical: no step up to the parent folder is left in it.
    EXPECT_EQ(find_console_program_in(own), fs::canonical(root_ / "cli" / "zelkor_cli"));
    // Both places are filled from here on, so this shows that our own folder goes before the
    // sibling one.
    connect_spill(own / "zelkor_cli", "x");
    EXPECT_EQ(find_console_program_in(own), fs::canonical(own / "zelkor_cli"));
    EXPECT_EQ(find_console_program_in(fs::path()), fs::path());
}

TEST_F(AiAppsFolders, ClaudeIsSearchedOnThePathThenLocalBinThenVersionFolders) {
    const fs::path home = root_ / "home";
    const fs::path data = root_ / "data";
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    // The PATH starts with a relative entry that leads nowhere yet; it matters further down, once
    // the current folder changes.
    ScopedEnv path("PATH", "relative/bin:" + bin.string());
    EXPECT_EQ(find_ai_client(home, data), fs::path());

    const fs::path versions = data / "Claude" / "claude-code";
    script(versions / "1.0.9" / "claude", "exit 0\n");
    script(versions / "1.0.10" / "claude", "exit 0\n");
    script(versions / "latest" / "claude", "exit 0\n");
    // Judged by name alone, 2.0.0 or the 3.0.0 below would win. Both must drop out because they
    // hold no program to start, which leaves 1.0.10 ahead of 1.0.9.
    fs::create_directories(versions / "2.0.0");  // no program inside
    connect_spill(versions / "3.0.0", "a file, not a folder");
    EXPECT_EQ(find_ai_client(home, data), versions / "1.0.10" / "claude");

    script(home / ".local" / "bin" / "claude", "exit 0\n");
    EXPECT_EQ(find_ai_client(home, data), home / ".local" / "bin" / "claude");

    // A relative PATH entry (here one that names a real folder from the current one) and a file that
    // may not be run are passed over.
    script(root_ / "relative" / "bin" / "claude", "exit 0\n");
    // From the root folder, relative/bin/claude is a real executable, so it would be found first
    // if relative entries counted.
    const fs::path was = fs::current_path();
    fs::current_path(root_);
    connect_spill(bin / "claude", "not executable");
    EXPECT_EQ(find_ai_client(home, data), home / ".local" / "bin" / "claude");
    // The expectation above does not leave the test when it fails, so the current folder is put
    // back either way. Later tests that use relative paths depend on that.
    fs::current_path(was);
    // The same file as before, now with permission to run: that alone moves the answer from the
    // local bin folder to the PATH.
    script(bin / "claude", "exit 0\n");
    EXPECT_EQ(find_ai_client(home, data), bin / "claude");
}

TEST_F(AiAppsFolders, CommandsRunFromTheArgumentVectorNeverAShell) {
    script(root_ / "tool", kRecorder + std::string("exit 7\n"));
    // These arguments hold what a shell would expand, split, execute or drop: a command
    // substitution, spaces, quotes, a semicolon and an empty string. They must arrive unchanged,
    // the empty one as [] in the record.
    const std::vector<std::string> argv = {(root_ / "tool").string(), "mcp", "add", "--", "/a b/$(touch pwned)/\"q\"",
                                           "; touch pwned2", ""};
    EXPECT_EQ(run_shell_command(argv), 7);
    EXPECT_EQ(read_file_text(root_ / "calls.txt"), "[mcp][add][--][/a b/$(touch pwned)/\"q\"][; touch pwned2][]\n");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(root_ / "pwned"));
    // A program that cannot be started and an empty vector both give -1, which cannot be mistaken
    // for a child's exit code, since those run from 0 to 255.
    EXPECT_EQ(run_shell_command({(root_ / "missing").string(), "mcp"}), -1);
    EXPECT_EQ(run_shell_command({}), -1);
}

TEST_F(AiAppsFolders, ACommandStillRunningShowsAsStillActiveAndIsReapedLater) {
    const fs::path release = root_ / "release";
    // The script writes its own process id, then polls for the release file, so the test decides
    // when it ends.
    script(root_ / "slow", "echo $$ > \"" + (root_ / "pid").string() + "\"\nwhile [ ! -e \"" + release.string() +
                               "\" ]; do /bin/sleep 0.05; done\nexit 0\n");
    // Until RELEASE exists the child cannot end, so the short wait always runs out.
    EXPECT_EQ(run_shell_command({(root_ / "slow").string()}, 50), kStillActive);
    std::string pid;
    // The 50 ms wait may run out before the script has written its id, so the file is polled for
    // up to about 10 seconds (400 times 25 ms).
    for (int k = 0; k < 400 && pid.empty(); ++k) {
        pid = read_file_text(root_ / "pid");
        if (pid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_FALSE(pid.empty());
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    // Not killed: still there (running, or a zombie waiting for its reaper).
    EXPECT_TRUE(fs::exists("/proc/" + pid));
    connect_spill(release, "");
    bool gone = false;
    // An ended child keeps its /proc entry until its parent collects it, so the entry's
    // disappearance proves the reaping and not just the exit. The limit is about 20 seconds.
    for (int k = 0; k < 800 && !gone; ++k) {
        gone = !fs::exists("/proc/" + pid);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(gone) << "the ended child was not reaped";
}

// --- the flow through the window's command ----------------------------------------------

class ConnectAiApps : public testing::ShellTest {
  protected:
    ConnectAiApps()
        : home_(root_ / "home"),
          data_(root_ / "config"),
          bin_(root_ / "bin"),
          home_env_("HOME", home_.string()),
          path_env_("PATH", bin_.string()),
          ai_home_env_("ZELKOR_AI_HOME", std::nullopt) {
        fs::create_directories(home_);
        fs::create_directories(data_);
        fs::create_directories(bin_);
        // Fixes the answer of the console program lookup, so the flow does not depend on where the
        // test program itself lies. The destructor removes this override again.
        set_console_program_for_testing(fs::path(ZELKOR_CLI_PATH));
        reset_input_state();
        window_ = create_main_window();
    }
    ~ConnectAiApps() override {
        set_console_program_for_testing(std::nullopt);
        reset_input_state();
    }

    // The answers are queued before the command is sent, because the boxes open while send_message
    // is still running. The backend's list keeps the boxes of earlier runs, so just those past the
    // old count go into boxes_; a test can call this twice and still find its question at index 0.
    void run(std::vector<int> answers) {
        for (int a : answers) backend_.script_message_box(a);
        const std::size_t before = backend_.message_boxes().size();
        backend_.send_message(window_, gui::WM_COMMAND, 1039, 0);
        const auto all = backend_.message_boxes();
        boxes_.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
    // An index past the end gives an empty string, so a box that was not shown fails the
    // comparison instead of reading outside the vector.
    std::string box(std::size_t k) const { return k < boxes_.size() ? boxes_[k] : std::string(); }

    // The three apps' places, all present.
    void install_all() {
        script(bin_ / "claude", kRecorder + std::string("exit 0\n"));
        fs::create_directories(home_ / ".codex");
        fs::create_directories(data_ / "Claude");
    }
    fs::path codex() const { return home_ / ".codex" / "config.toml"; }
    fs::path desktop() const { return data_ / "Claude" / "claude_desktop_config.json"; }

    // Python is called by its full path because PATH holds nothing but the test's bin folder. Its
    // error output is merged in, so a failed assert shows up in the compared text.
    std::string python(const std::string& code) {
        const fs::path file = root_ / "check.py";
        connect_spill(file, code);
        return run_output("/usr/bin/python3 '" + file.string() + "' 2>&1");
    }

    const std::string cli_ = fs::path(ZELKOR_CLI_PATH).string();
    // The three folders must stay declared before the ScopedEnv members: members are initialised
    // in declaration order, and HOME and PATH are set from these paths.
    fs::path home_;
    fs::path data_;
    fs::path bin_;
    ScopedEnv home_env_;
    ScopedEnv path_env_;
    ScopedEnv ai_home_env_;
    gui::WindowId window_ = 0;
    std::vector<std::string> boxes_;
};

TEST_F(ConnectAiApps, RegistersWithAllThreeAppsKeepingTheirOtherSettings) {
    install_all();
    // The docs server here and the fs server and theme below stand for the user's own settings,
    // which must survive the edit.
    const std::string toml_before = "model = \"o3\"\n\n[mcp_servers.docs]\ncommand = 'docs'\nargs = ['serve']\n";
    const std::string json_before = "{\"mcpServers\": {\"fs\": {\"command\": \"npx\"}}, \"theme\": \"dark\"}";
    connect_spill(codex(), toml_before);
    connect_spill(desktop(), json_before);
    run({gui::IDYES});

    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(box(0),
              "Connect AI apps|Zelkor will add itself as a tool the AI can use (an MCP server) to:\n\n"
              "  \u2022 Claude Code \u2014 runs: claude mcp add --scope user zelkor\n"
              "  \u2022 Codex \u2014 adds [mcp_servers.zelkor] to " +
                  codex().string() + "\n  \u2022 Claude Desktop \u2014 adds \"zelkor\" to " + desktop().string() +
                  "\n\nNothing else in those settings changes, and each file is copied to *.before-zelkor first. "
                  "Restart the AI app afterwards.\n\nContinue?");
    EXPECT_EQ(box(1), "Connect AI apps|Claude Code: added\nCodex: added to " + codex().string() +
                          "\nClaude Desktop: added\n\nRestart the AI app, then ask it for example: \"Using Zelkor, "
                          "draw a 6 x 4 m room with 3 m walls and save it as room.zelk\".");
    EXPECT_EQ(state_.status_text, "Connect AI apps: done \u2014 restart the AI app to see Zelkor's tools");
    // The stand-in received the old registration's removal, then the one that starts our console program.
    EXPECT_EQ(read_file_text(bin_ / "calls.txt"),
              "[mcp][remove][--scope][user][zelkor]\n[mcp][add][--scope][user][zelkor][--][" + cli_ + "][mcp]\n");

    // The files are parsed and compared as data, which proves that they are valid TOML and JSON
    // and that nothing was lost, without fixing their layout.
    const std::string check = "import json, tomllib\n"
                              "t = tomllib.load(open('" + codex().string() + "', 'rb'))\n"
                              "assert t == {'model': 'o3', 'mcp_servers': {'docs': {'command': 'docs', 'args': "
                              "['serve']}, 'zelkor': {'command': '" + cli_ + "', 'args': ['mcp']}}}, t\n"
                              "j = json.load(open('" + desktop().string() + "'))\n"
                              "assert j == {'theme': 'dark', 'mcpServers': {'fs': {'command': 'npx'}, "
                              "'zelkor': {'command': '" + cli_ + "', 'args': ['mcp']}}}, j\n"
                              "print('ok')\n";
    EXPECT_EQ(python(check), "ok\n");
    EXPECT_EQ(read_file_text(codex().string() + ".before-zelkor"), toml_before);
    EXPECT_EQ(read_file_text(desktop().string() + ".before-zelkor"), json_before);

    // A second run writes the same bytes and refreshes the copies.
    const std::string toml_once = read_file_text(codex());
    const std::string json_once = read_file_text(desktop());
    // This run starts from files that already hold the entry, so the copies now contain toml_once
    // and json_once, and the very first contents are no longer in them.
    run({gui::IDYES});
    EXPECT_EQ(read_file_text(codex()), toml_once);
    EXPECT_EQ(read_file_text(desktop()), json_once);
    EXPECT_EQ(read_file_text(codex().string() + ".before-zelkor"), toml_once);
    EXPECT_EQ(read_file_text(desktop().string() + ".before-zelkor"), json_once);
}

TEST_F(ConnectAiApps, AFailingClaudeCommandShowsTheCommandToRunByHand) {
    // The script fails on the removal call as well as on the adding one, yet a single line reports
    // it. No other app is present here, so the box has no line for one.
    script(bin_ / "claude", kRecorder + std::string("exit 3\n"));
    run({gui::IDYES});
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(box(1), "Connect AI apps|Claude Code: failed (exit 3) \u2014 run: \"" + (bin_ / "claude").string() +
                          "\" mcp add --scope user zelkor -- \"" + cli_ +
                          "\" mcp\n\nRestart the AI app, then ask it for example: \"Using Zelkor, draw a 6 x 4 m "
                          "room with 3 m walls and save it as room.zelk\".");
}

TEST_F(ConnectAiApps, AnsweringNoChangesNothing) {
    install_all();
    connect_spill(codex(), "model = 'o3'\n");
    state_.status_text = "before";
    // One box means that the flow stops at the question: no result box follows, and no file, copy
    // or call is made.
    run({gui::IDNO});
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(state_.status_text, "Connect AI apps: cancelled, nothing changed");
    EXPECT_EQ(read_file_text(codex()), "model = 'o3'\n");
    EXPECT_FALSE(fs::exists(desktop()));
    EXPECT_FALSE(fs::exists(bin_ / "calls.txt"));
    EXPECT_FALSE(fs::exists(codex().string() + ".before-zelkor"));
}

TEST_F(ConnectAiApps, WithoutTheConsoleProgramOnlyTheWarningIsShown) {
    install_all();
    // An empty path says that the program was looked for and not found, whereas nullopt, as in the
    // destructor, removes the override.
    set_console_program_for_testing(fs::path());
    state_.status_text = "before";
    run({});
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(box(0),
              "Connect AI apps|zelkor_cli was not found next to Zelkor, so there is nothing an AI app could start. "
              "Reinstall Zelkor (the installer ships it) and try again.");
    EXPECT_EQ(state_.status_text, "before");
    EXPECT_FALSE(fs::exists(codex()));
}

TEST_F(ConnectAiApps, WithNoAppFoundTheCommandForAnyClientIsShown) {
    state_.status_text = "before";
    run({});
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(box(0),
              "Connect AI apps|No AI app was found on this computer (looked for Claude Code, Codex and Claude "
              "Desktop).\n\nAny MCP-capable app can still use Zelkor: give it this command\n\n    " +
                  cli_ + " mcp");
    EXPECT_EQ(state_.status_text, "before");
}

TEST_F(ConnectAiApps, CodexFoundOnlyOnThePathGetsItsFolderAndConfig) {
    // The program on the PATH is enough to count as installed; the .codex folder does not exist
    // yet, so the flow has to create it along with the file.
    script(bin_ / "codex", "exit 0\n");
    run({gui::IDYES});
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(read_file_text(codex()),
              "[mcp_servers.zelkor]\ncommand = '" + cli_ + "'\nargs = ['mcp']\n");
    EXPECT_NE(box(1).find("Codex: added to " + codex().string() + "\n"), std::string::npos);
}

TEST_F(ConnectAiApps, FilesItMustNotRewriteAreLeftAloneAndReported) {
    install_all();
    // The entry already exists as an inline table. Adding a [mcp_servers.zelkor] section would
    // define the same key twice, which TOML forbids, so the file must stay as it is.
    const std::string toml_before = "[mcp_servers]\nzelkor = { command = 'elsewhere' }\n";
    const std::string json_before = "{\"mcpServers\": [1, 2]}";
    connect_spill(codex(), toml_before);
    connect_spill(desktop(), json_before);
    run({gui::IDYES});
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(box(1).find("Codex: left alone \u2014 line 2 also defines \"zelkor\" under [mcp_servers] in a form "
                          "Zelkor does not rewrite\n"),
              std::string::npos)
        << box(1);
    EXPECT_NE(box(1).find("Claude Desktop: left alone \u2014 \"mcpServers\" in the existing config is not an "
                          "object\n"),
              std::string::npos)
        << box(1);
    EXPECT_EQ(read_file_text(codex()), toml_before);
    EXPECT_EQ(read_file_text(desktop()), json_before);
    // No copy may appear either, since nothing was about to be written.
    EXPECT_FALSE(fs::exists(codex().string() + ".before-zelkor"));
    EXPECT_FALSE(fs::exists(desktop().string() + ".before-zelkor"));

    // One that cannot be read (here a folder in the file's place) is never overwritten.
    fs::remove(desktop());
    // The folder has content, so it can be neither read as a file nor replaced by one. The
    // expected text stops at the bracket because the reason after it comes from the system.
    fs::create_directories(desktop() / "x");
    run({gui::IDYES});
    EXPECT_NE(box(1).find("Claude Desktop: left alone \u2014 the config could not be read ("), std::string::npos)
        << box(1);
    EXPECT_TRUE(fs::is_directory(desktop() / "x"));
}

TEST_F(ConnectAiApps, TheAiHomeMakesADryRunThatRunsNothing) {
    // The space in the folder name also checks that such paths pass through the flow unharmed.
    const fs::path ai = root_ / "ai home";
    ScopedEnv env("ZELKOR_AI_HOME", ai.string());
    script(bin_ / "claude", kRecorder + std::string("exit 0\n"));
    fs::create_directories(ai / ".claude");
    fs::create_directories(ai / ".codex");
    fs::create_directories(ai / "Claude");
    run({gui::IDYES});
    const std::string add = "claude mcp add --scope user zelkor -- \"" + cli_ + "\" mcp";
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(box(0).find("adds [mcp_servers.zelkor] to " + (ai / ".codex" / "config.toml").string() + "\n"),
              std::string::npos);
    EXPECT_EQ(box(1), "Connect AI apps|Claude Code: (test) would run " + add + "\nCodex: added to " +
                          (ai / ".codex" / "config.toml").string() +
                          "\nClaude Desktop: added\n\nRestart the AI app, then ask it for example: \"Using Zelkor, "
                          "draw a 6 x 4 m room with 3 m walls and save it as room.zelk\".");
    // The recorder was on the PATH, so a missing calls.txt proves that the command was written
    // down and not run.
    EXPECT_FALSE(fs::exists(bin_ / "calls.txt"));
    EXPECT_EQ(read_file_text(ai / "claude_code_commands.txt"), add + "\n");
    EXPECT_TRUE(fs::exists(ai / "Claude" / "claude_desktop_config.json"));
    EXPECT_FALSE(fs::exists(home_ / ".codex"));

    run({gui::IDYES});
    // The commands file grows by one line per run instead of being replaced, and it gets a copy
    // beforehand like the two config files.
    EXPECT_EQ(read_file_text(ai / "claude_code_commands.txt"), add + "\n" + add + "\n");
    for (const char* f : {"claude_code_commands.txt", ".codex/config.toml", "Claude/claude_desktop_config.json"})
        EXPECT_TRUE(fs::exists(ai / (std::string(f) + ".before-zelkor"))) << f;
    EXPECT_FALSE(fs::exists(bin_ / "calls.txt"));
}

TEST_F(ConnectAiApps, AnAiHomeOf1024UnitsIsUnsetAndTheRealFoldersCount) {
    // The slash and 1023 letters make 1024 units, one more than the longest value that is kept.
    // The variable therefore counts as unset and the config lands under HOME.
    ScopedEnv env("ZELKOR_AI_HOME", "/" + std::string(1023, 'a'));
    fs::create_directories(home_ / ".codex");
    run({gui::IDYES});
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_TRUE(fs::exists(codex()));
}

}  // namespace
}  // namespace zelkor
