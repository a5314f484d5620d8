// The kinds of file the console program writes (models, pictures, exports), each told by
// its name's extension and by the first bytes a file of it starts with. The MCP server
// lets a command replace a file only with one of the same kind. Cost: a table walk and a
// look at the first few hundred bytes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelkor {

struct McpFileKind {
    std::string_view name;       // "a Zelkor model", for sentences
    std::string_view signature;  // what a file of the kind starts with, for sentences
    // True when HEAD (a file's first bytes, at most a few hundred) of a file of SIZE bytes
    // is of the kind; null for a kind whose files carry no mark (a Targa picture, a glTF
    // buffer), which no bytes show.
    bool (*holds)(std::string_view head, std::uint64_t size);
};

// The kind a file named PATH is by its extension (in any case), or null.
const McpFileKind* mcp_file_kind(const std::filesystem::path& path);

// Why a file named PATH whose first bytes are HEAD (of SIZE bytes in all) is no file of
// the kind its name gives, as a sentence part after the path ("is not a Zelkor model: it
// does not start \"ZELKOR \""); empty when it is one. An empty file is of every kind; a
// file of any other size is never shown to be of a kind that carries no mark.
std::string mcp_kind_mismatch(const std::filesystem::path& path, std::string_view head,
                              std::uint64_t size);

}  // namespace zelkor
