// The edits that register the console program's MCP server with outside AI
// apps through their configuration files: a table of a TOML file and a member
// of a JSON file, each added or replaced while the rest of the file stays, and
// the two file routines that read such a file and write it back after a
// backup copy. The text edits are pure and linear in the file's size.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

// The largest configuration file read (a larger one is left alone).
inline constexpr std::size_t kAiConfigMaxBytes = 16u << 20;

// A TOML string literal for TEXT: a literal string ('...') when it holds no
// single quote and no line feed, else a basic string with backslashes, double
// quotes and line feeds escaped.
std::string toml_quote(std::string_view text);

// Removes every table of server NAME under mcp_servers (its header and its
// sub-tables, matched after comments, blanks and key quotes are taken off,
// with every line under them) and appends the new table after one empty line.
// Other lines stay byte for byte. Returns false with REASON, OUT untouched,
// when the file holds a definition of the server that is not a table of its
// own (a dotted key or an inline table), when mcp_servers itself is one inline
// value, or when the file ends inside a string or an array: adding the table
// would then leave a file that TOML readers refuse.
bool write_mcp_toml_entry(std::string_view existing, std::string_view name, std::string_view command,
                          const std::vector<std::string>& arguments, std::string& out, std::string& reason);

// Sets "mcpServers".NAME's "command" and "args" in the JSON object EXISTING
// (an empty or blank text stands for an empty object), keeping every other
// member, and writes the whole object sorted, indented by 2, with a final line
// feed. False with REASON, OUT untouched, when EXISTING is not JSON, not an
// object, or holds an "mcpServers" that is not an object.
bool merge_mcp_json_entry(std::string_view existing, std::string_view name, std::string_view command,
                          const std::vector<std::string>& arguments, std::string& out, std::string& reason);

// How a configuration file read went.
enum class ConfigRead { read, missing, failed };

// Appends the whole file at PATH to OUT. A missing file leaves OUT as it was;
// a file that cannot be read (not a regular file, no permission, larger than
// kAiConfigMaxBytes) gives failed with the sentence in ERROR.
ConfigRead read_text_file(const std::filesystem::path& path, std::string& out, std::string* error = nullptr);

// Makes PATH's folder when missing, copies an existing PATH to PATH +
// ".before-zelkor" (with the file's own permissions; a failed copy does not
// stop the write) and writes TEXT over PATH. Both files go through the safe
// writer, so a crash leaves either the old or the new file whole. True when
// the write succeeded.
bool backup_config_file(const std::filesystem::path& path, std::string_view text);

}  // namespace zelkor
