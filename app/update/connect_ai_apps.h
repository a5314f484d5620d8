// Connect AI apps: registers `zelkor_cli mcp` as the MCP server "zelkor" with
// the AI apps found on this computer (Claude Code through its own command-line
// tool, Codex and Claude Desktop through their configuration files, each backed
// up first) and reports per app what was done. Runs on the UI thread.
//
// Folders: the home folder is $HOME and the application-data folder is
// $XDG_CONFIG_HOME (else ~/.config); ZELKOR_AI_HOME, when set, stands for both
// and turns the Claude Code step into a dry run that runs nothing.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/backend.h"

namespace zelkor {

// The value of environment variable NAME; empty when it is unset, empty, or
// 1024 UTF-16 units long or longer.
std::string env_value(const char* name);

// The console program: "zelkor_cli" beside the running program, else in the
// sibling folder "cli", made canonical; empty when neither exists.
std::filesystem::path find_console_program();
std::filesystem::path find_console_program_in(const std::filesystem::path& own_folder);
// Replaces what find_console_program finds (nullopt: look again).
void set_console_program_for_testing(std::optional<std::filesystem::path> path);

// The first executable regular file NAME in the absolute folders of $PATH;
// empty when there is none.
std::filesystem::path search_path_program(const std::string& name);

// Claude Code's program: "claude" on $PATH, else HOME/.local/bin/claude, else
// the highest version folder under APP_DATA/Claude/claude-code holding one.
std::filesystem::path find_ai_client(const std::filesystem::path& home, const std::filesystem::path& app_data);

// The name with the highest version number (dot-separated runs of digits, no
// run above 100000000; the first of equal versions); empty when none is one.
std::string pick_highest_version(const std::vector<std::string>& names);

// The exit code given when a command has not finished in time (the one a
// still-running process reports).
inline constexpr int kStillActive = 259;

// Runs ARGV (argv[0] the program's path) from the argument vector, never
// through a shell, with its streams on /dev/null, and waits at most
// TIMEOUT_MS. Returns its exit code, -1 when it cannot be started, or
// kStillActive when it is still running; such a child is not killed and is
// reaped in the background once it ends.
int run_shell_command(const std::vector<std::string>& argv, std::uint32_t timeout_ms = 60000);

// The whole flow, with OWNER owning its message boxes.
void connect_ai_apps(gui::WindowId owner);

}  // namespace zelkor
