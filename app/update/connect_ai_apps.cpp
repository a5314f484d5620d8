/*
 * Registers the console program as an MCP server with the AI apps found on this computer, after
 * asking the user. It first locates the console program, then the folders and programs that show
 * which apps are present, and changes nothing until the question is answered with yes. One app is
 * set up by running its own command line tool, the other two by editing their configuration files
 * through a shared step that reads, edits, backs up and writes. Each step adds lines to one
 * report, shown at the end. When ZELKOR_AI_HOME is set, all these files are looked for under that
 * folder and the tool's command is logged instead of run.
 */
#include "app/update/connect_ai_apps.h"

#include <unistd.h>

#include <charconv>
#include <memory>
#include <system_error>
#include <thread>

#include "app/update/ai_config_writers.h"
#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "core/foundation/utf8.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace zelkor {

namespace fs = std::filesystem;

namespace {

// Title of each message box shown here.
constexpr const char* kCaption = "Connect AI apps";
// Key of the server's entry in both configuration files and its name for the command line tool. It
// must stay a valid bare TOML key, since the TOML writer puts it in a header without quotes.
constexpr const char* kServerName = "zelkor";

// Holds the path that set_console_program_for_testing stores and find_console_program reads. An
// empty path still counts as set and acts as "not found"; only nullopt brings the normal search
// back.
std::optional<fs::path>& console_program_override() {
    static std::optional<fs::path> path;
    return path;
}

// The error_code form does not throw on a file system error; such a path counts as absent.
bool exists_any(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool is_folder(const fs::path& p) { return platform::file_kind(p) == platform::FileKind::folder; }

bool is_executable_file(const fs::path& p) {
    return platform::file_kind(p) == platform::FileKind::regular && ::access(p.c_str(), X_OK) == 0;
}

// A version name's runs of digits, or false when the name is not a version.
bool version_runs(const std::string& name, std::vector<std::uint32_t>& runs) {
    // Accepts digits separated by single dots: 1.10.3 gives 1, 10, 3, while an empty name, v1.2,
    // 1..2 and 1.2. are refused.
    runs.clear();
    std::size_t i = 0;
    while (true) {
        const std::size_t start = i;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
        if (i == start) return false;
        std::uint64_t value = 0;
        for (std::size_t k = start; k < i; ++k) {
            value = value * 10 + static_cast<std::uint64_t>(name[k] - '0');
            // Tested after each digit, so the 64-bit value cannot overflow however long the run
            // is, and the cast to 32 bits below loses nothing.
            if (value > 100000000) return false;
        }
        runs.push_back(static_cast<std::uint32_t>(value));
        if (i == name.size()) return true;
        if (name[i] != '.') return false;
        ++i;
    }
}

// The home folder when no AI home is set: $HOME (empty when unset).
fs::path home_folder() {
    const std::string home = env_value("HOME");
    return home.empty() ? fs::path() : fs::path(home);
}

// A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and .config in the home folder is
// used. With neither available the result is empty, which callers must test before they append to
// it.
fs::path app_data_folder(const fs::path& home) {
    const std::string xdg = env_value("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/') return fs::path(xdg);
    return home.empty() ? fs::path() : home / ".config";
}

// One configuration file's step: read it (a missing file reads as empty), EDIT it for the
// server, back it up and write it; the report line of APP. A file that cannot be read or that
// the edit refuses is left alone.
using ConfigEdit = bool (*)(std::string_view, std::string_view, std::string_view, const std::vector<std::string>&,
                            std::string&, std::string&);
// The edit is a function pointer, so the TOML and JSON writers must keep the same signature. ADDED
// is the line reported on success.
std::string config_step(const std::string& app, const fs::path& file, ConfigEdit edit, const std::string& command,
                        const std::string& added) {
    std::string text;
    std::string error;
    std::string updated;
    std::string reason;
    // Only a failed read stops here. A missing file leaves the text empty and the edit then
    // produces a new configuration.
    if (read_text_file(file, text, &error) == ConfigRead::failed)
        return app + ": left alone \u2014 the config could not be read (" + error + ")\n";
    if (!edit(text, kServerName, command, {"mcp"}, updated, reason)) return app + ": left alone \u2014 " + reason + "\n";
    if (!backup_config_file(file, updated)) return app + ": could not write the config\n";
    return added + "\n";
}

}  // namespace

// An unset, an empty and an overlong variable (1024 UTF-16 units or more) all give an empty
// string, so callers have one case to test.
std::string env_value(const char* name) {
    const std::optional<std::string> v = platform::get_env(name);
    if (!v || v->empty() || utf16_length(*v) >= 1024) return {};
    return *v;
}

fs::path find_console_program_in(const fs::path& own_folder) {
    if (own_folder.empty()) return {};
    // Looks beside the running program first, then in a sibling folder: for /opt/z/app the second
    // candidate is /opt/z/cli/zelkor_cli.
    for (const fs::path& candidate : {own_folder / "zelkor_cli", own_folder.parent_path() / "cli" / "zelkor_cli"}) {
        if (!exists_any(candidate)) continue;
        std::error_code ec;
        // The path ends up in other apps' settings, so links and dot parts are resolved where
        // possible. If that fails, the candidate is used as found.
        fs::path canonical = fs::weakly_canonical(candidate, ec);
        return ec ? candidate : canonical;
    }
    return {};
}

fs::path find_console_program() {
    if (console_program_override()) return *console_program_override();
    return find_console_program_in(platform::executable_dir());
}

void set_console_program_for_testing(std::optional<fs::path> path) { console_program_override() = std::move(path); }

fs::path search_path_program(const std::string& name) {
    const std::optional<std::string> path = platform::get_env("PATH");
    if (!path) return {};
    std::size_t pos = 0;
    // The comparison includes the end of the text, so the empty part after a final colon is
    // visited too and skipped below. The last part sets the position to size + 1, which ends the
    // loop.
    while (pos <= path->size()) {
        std::size_t end = path->find(':', pos);
        if (end == std::string::npos) end = path->size();
        const std::string folder = path->substr(pos, end - pos);
        pos = end + 1;
        if (folder.empty() || folder[0] != '/') continue;  // relative entries would depend on the current folder
        const fs::path candidate = fs::path(folder) / name;
        if (is_executable_file(candidate)) return candidate;
    }
    return {};
}

// Compares numbers, not text, so 1.10 beats 1.9. Names that are not versions are skipped, and the
// result is empty when none is left. Of names with equal runs, such as 1.2 and 1.02, the first
// stays.
std::string pick_highest_version(const std::vector<std::string>& names) {
    std::string best;
    std::vector<std::uint32_t> best_runs;
    std::vector<std::uint32_t> runs;
    bool found = false;
    for (const std::string& name : names) {
        if (!version_runs(name, runs)) continue;
        // Run by run; a longer version that another begins is the higher.
        if (!found || std::lexicographical_compare(best_runs.begin(), best_runs.end(), runs.begin(), runs.end())) {
            best = name;
            best_runs = runs;
            found = true;
        }
    }
    return best;
}

// Tries three places in order: the PATH, the user's local bin folder, then the highest version
// kept under the application data folder. An empty result means no client was found.
fs::path find_ai_client(const fs::path& home, const fs::path& app_data) {
    if (fs::path on_path = search_path_program("claude"); !on_path.empty()) return on_path;
    if (!home.empty()) {
        const fs::path local = home / ".local" / "bin" / "claude";
        if (exists_any(local)) return local;
    }
    if (app_data.empty()) return {};
    const fs::path versions = app_data / "Claude" / "claude-code";
    std::vector<std::string> names;
    std::error_code ec;
    // If the folder is missing, the error code is set and the loop does not run, which leaves no
    // names and gives an empty result.
    fs::directory_iterator it(versions, ec);
    // A listing that fails part way keeps the folders already seen.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path folder = it->path();
        // Only folders that hold the program are candidates, so a higher version without it cannot
        // win over a complete lower one.
        if (is_folder(folder) && exists_any(folder / "claude")) names.push_back(folder.filename().string());
    }
    const std::string chosen = pick_highest_version(names);
    return chosen.empty() ? fs::path() : versions / chosen / "claude";
}

// Returns the exit code, -1 when there is nothing to run or the start fails, or kStillActive when
// the time runs out. The arguments are passed as a list, so paths with spaces need no quotes.
int run_shell_command(const std::vector<std::string>& argv, std::uint32_t timeout_ms) {
    if (argv.empty()) return -1;
    platform::SpawnOptions options;
    options.program = argv[0];
    options.argv = argv;
    options.in = platform::ChildStream::kNull;
    options.out = platform::ChildStream::kNull;
    options.err = platform::ChildStream::kNull;
    platform::SpawnResult started = platform::process_service().spawn(options);
    if (!started.child) return -1;
    // Ownership is taken here so that it can move into the waiting thread below, which must
    // outlive this call.
    std::unique_ptr<platform::ChildProcess> child = std::move(started.child);
    if (child->wait_for(timeout_ms)) return static_cast<int>(child->exit_code());
    // Still running: left alone, and reaped by a thread of its own once it
    // ends, so it never stays a zombie and the caller never waits for it.
    std::thread([owned = std::move(child)]() mutable { owned->wait(); }).detach();
    return kStillActive;
}

void connect_ai_apps(gui::WindowId owner) {
    gui::Backend& ui = backend();
    AppState& s = app();
    const fs::path console = find_console_program();
    if (console.empty()) {
        ui.message_box(owner,
                       "zelkor_cli was not found next to Zelkor, so there is nothing an AI app could start. "
                       "Reinstall Zelkor (the installer ships it) and try again.",
                       kCaption, gui::MB_OK | gui::MB_ICONWARNING);
        return;
    }
    const std::string console_text = console.string();

    // With the variable set, one folder serves as both home and application data: for /tmp/t the
    // files are /tmp/t/.codex/config.toml and /tmp/t/Claude/claude_desktop_config.json. These two
    // are still really written.
    const std::string ai_home = env_value("ZELKOR_AI_HOME");
    const bool dry_run = !ai_home.empty();
    const fs::path home = dry_run ? fs::path(ai_home) : home_folder();
    const fs::path app_data = dry_run ? fs::path(ai_home) : app_data_folder(home);
    const fs::path desktop_config = app_data / "Claude" / "claude_desktop_config.json";
    const fs::path codex_config = home / ".codex" / "config.toml";
    const fs::path command_log = home / "claude_code_commands.txt";

    // The app's folder must already exist; it is the sign that the app is present.
    const bool desktop = !app_data.empty() && is_folder(app_data / "Claude");
    // A program on the PATH is enough even without its settings folder, because backup_config_file
    // creates that folder. A home folder is required, since the configuration path is built from
    // it.
    const bool codex =
        !home.empty() && (is_folder(home / ".codex") || !search_path_program("codex").empty());
    fs::path client;
    bool code = false;
    // The logged run does not search for the client, so whether it is listed depends only on the
    // .claude folder.
    if (dry_run) {
        code = is_folder(home / ".claude");
    } else {
        client = find_ai_client(home, app_data);
        code = !client.empty();
    }

    if (!desktop && !codex && !code) {
        ui.message_box(owner,
                       "No AI app was found on this computer (looked for Claude Code, Codex and Claude Desktop).\n\n"
                       "Any MCP-capable app can still use Zelkor: give it this command\n\n    " +
                           console_text + " mcp",
                       kCaption, gui::MB_OK | gui::MB_ICONINFORMATION);
        return;
    }

    std::string question = "Zelkor will add itself as a tool the AI can use (an MCP server) to:\n\n";
    if (code) question += "  \u2022 Claude Code \u2014 runs: claude mcp add --scope user zelkor\n";
    if (codex) question += "  \u2022 Codex \u2014 adds [mcp_servers.zelkor] to " + codex_config.string() + "\n";
    if (desktop) question += "  \u2022 Claude Desktop \u2014 adds \"zelkor\" to " + desktop_config.string() + "\n";
    question +=
        "\nNothing else in those settings changes, and each file is copied to *.before-zelkor first. Restart the AI "
        "app afterwards.\n\nContinue?";
    // Everything above only looks. Any answer but yes leaves before the first file or command is
    // touched.
    if (ui.message_box(owner, question, kCaption, gui::MB_YESNO | gui::MB_ICONQUESTION) != gui::IDYES) {
        s.status_text = "Connect AI apps: cancelled, nothing changed";
        return;
    }

    std::string report;
    if (code) {
        // This quoted form is text for the log and the report. The real run below passes separate
        // arguments and does not use it.
        const std::string program_text = dry_run ? std::string("claude") : "\"" + client.string() + "\"";
        const std::string add_command =
            program_text + " mcp add --scope user zelkor -- \"" + console_text + "\" mcp";
        if (dry_run) {
            std::string log;
            std::string error;
            if (read_text_file(command_log, log, &error) == ConfigRead::failed) {
                report += "Claude Code: (test) left alone \u2014 " + error + "\n";
            } else {
                // The earlier log was read into this string, so the rewritten file keeps the old
                // commands and gains one line.
                log += add_command + "\n";
                backup_config_file(command_log, log);
                report += "Claude Code: (test) would run " + add_command + "\n";
            }
        } else {
            const std::string program = client.string();
            // Removes an earlier registration first, so the add below can record the current path.
            // The result is ignored, because on a first run there is nothing to remove.
            run_shell_command({program, "mcp", "remove", "--scope", "user", kServerName});
            const int code_exit =
                run_shell_command({program, "mcp", "add", "--scope", "user", kServerName, "--", console_text, "mcp"});
            // Any other value, including -1 when the client could not be started, puts the full
            // command in the report for the user to run by hand.
            if (code_exit == 0)
                report += "Claude Code: added\n";
            else
                report += "Claude Code: failed (exit " + std::to_string(code_exit) + ") \u2014 run: " + add_command +
                          "\n";
        }
    }
    // The two file steps are independent of each other and of the command above: a refusal in one
    // adds its reason to the report and the next still runs.
    if (codex)
        report += config_step("Codex", codex_config, write_mcp_toml_entry, console_text,
                              "Codex: added to " + codex_config.string());
    if (desktop)
        report += config_step("Claude Desktop", desktop_config, merge_mcp_json_entry, console_text,
                              "Claude Desktop: added");
    report +=
        "\nRestart the AI app, then ask it for example: \"Using Zelkor, draw a 6 x 4 m room with 3 m walls and save "
        "it as room.zelk\".";
    ui.message_box(owner, report, kCaption, gui::MB_OK | gui::MB_ICONINFORMATION);
    s.status_text = "Connect AI apps: done \u2014 restart the AI app to see Zelkor's tools";
}

}  // namespace zelkor
