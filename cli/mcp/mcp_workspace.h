// The folders an MCP client may have commands use: the server's working folder and the
// folders ZELKOR_MCP_ROOTS adds, both read once at start. Every path that a zelkor_run
// argument list names (the values of the flags that take paths, the bare model argument,
// and the call's "cwd") is resolved the way the system would walk it and must lie inside
// one of them; a path written to must also not lie in a hidden folder below the roots
// (".git", ".ssh"), be a hidden entry of a home folder, an executable, anything but a
// regular file or a folder, or a file of another kind than the console writes under its
// name (a model, a picture, an export: told by its extension and its first bytes). The
// check runs before any child starts; in the child, the same rule guards every file it
// writes, and what replaces a file must be of that file's kind. Cost: one lstat per part
// of each path, and a read of the first bytes of a file that would be replaced.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

struct McpWorkspace {
    std::filesystem::path folder;              // the server folder, resolved ("/" if not)
    std::vector<std::filesystem::path> roots;  // resolved, in the order given
    std::vector<std::filesystem::path> homes;  // resolved home folders ($HOME, the user's)
};

// The workspace of a server started in SERVER_FOLDER with ROOTS_VARIABLE (the text of
// ZELKOR_MCP_ROOTS, or null when unset): the folder, then each entry of the colon-separated
// list (relative ones taken against the folder) that names a folder, without repeats.
// NOTES receives one sentence for each entry left out. HOME_VARIABLE is $HOME (or null).
McpWorkspace mcp_workspace(const std::string& server_folder, const char* roots_variable,
                           const char* home_variable, std::vector<std::string>* notes = nullptr);

// The workspace of this process: its working folder, ZELKOR_MCP_ROOTS and $HOME.
McpWorkspace mcp_workspace_of_process(const std::string& server_folder,
                                      std::vector<std::string>* notes = nullptr);

// The roots in the quoted form, separated by ", ".
std::string mcp_roots_text(const McpWorkspace& workspace);

// Checks a zelkor_run call: ITEMS (the command word first) run in FOLDER (the call's
// working folder: "cwd" or the server folder), which CWD_GIVEN says the client named.
// nullopt when the call may run; otherwise the refusal sentence, which names the path as
// the client wrote it and the roots, and quotes nothing of any file.
std::optional<std::string> mcp_check_run_paths(const McpWorkspace& workspace,
                                               const std::vector<std::string>& items,
                                               const std::string& folder, bool cwd_given);

// The variable through which the server hands its roots to the commands it starts, and
// its text for WORKSPACE (each root in hex, separated by commas, so any path survives).
inline constexpr const char* kMcpChildRootsVariable = "ZELKOR_MCP_CHILD_ROOTS";
std::string mcp_child_roots_text(const McpWorkspace& workspace);

// BYTES as lower-case hex, two digits a byte: how a path of any bytes travels between the
// server and its commands. mcp_hex_bytes reads such a text back into OUT; false (OUT then
// unspecified) when it is not whole pairs of lower-case digits.
std::string mcp_hex_text(std::string_view bytes);
bool mcp_hex_bytes(std::string_view text, std::string& out);

// The refusal of a write whose file (links resolved) is RESOLVED, written by NAMED (quoted
// in the sentence), in WORKSPACE: outside the roots, in a hidden folder below them or a
// hidden entry of a home, over an executable, over anything but a regular file or a
// folder, or over a file that is not of the kind its name gives; nullopt when it may go
// ahead. AS_FOLDER: RESOLVED is a folder to be made, a hidden one counted as one written
// in although it is not there yet.
std::optional<std::string> mcp_write_refusal(const McpWorkspace& workspace,
                                             const std::string& named,
                                             const std::filesystem::path& resolved,
                                             bool as_folder = false);

// In a command that the server started (kMcpChildRootsVariable set): every file the
// command writes, also those it names itself (the files of an output folder, copied
// textures), obeys mcp_write_refusal for the server's roots; the program's own per-user
// folders stay open to it. Called at start, before any thread runs; true when the rule
// was set.
bool mcp_confine_child_writes();

// In a command that the server started: the refusal sentence of making the folder FOLDER
// (and its missing parents), judged by the rule of every write for the whole path before
// any part of it is made; empty when it may be made, and always outside such a command.
std::string mcp_child_folder_refusal(const std::filesystem::path& folder);

}  // namespace zelkor
