// Paths named inside an imported file (buffers, textures): they are resolved against the
// file's own folder and must stay inside it, links resolved, so a file cannot make the
// importer read elsewhere. Cost: one canonicalisation of each path.
#pragma once
#include <filesystem>
#include <string_view>

namespace zelkor {

// A reference that names something else than a file beside the asset: a scheme ("file:",
// "http:", a drive "C:"), an absolute path, or a network path.
bool has_scheme_or_root(std::string_view uri);

// The file a relative reference names, when it stays inside FOLDER (links resolved).
bool path_inside(const std::filesystem::path& folder, std::string_view relative,
                 std::filesystem::path& out);

// PATH (absolute, or relative to the working folder) with links resolved, when that lies
// strictly inside FOLDER.
bool path_within(const std::filesystem::path& folder, const std::filesystem::path& path,
                 std::filesystem::path& out);

}  // namespace zelkor
