// Containment of paths named inside imported files.
#include "exchange/import_paths.h"

#include <string>
#include <system_error>

namespace zelkor {

namespace fs = std::filesystem;

// Reads only up to the first character that cannot belong to a scheme, so "a b:c" stops at the
// space and gives false. An empty reference gives true, so it is refused like a rooted one.
bool has_scheme_or_root(std::string_view uri) {
    if (uri.empty() || uri[0] == '/' || uri[0] == '\\') return true;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        const char c = uri[i];
        // A colon needs something before it: "C:x" meets it at i = 1 and gives true, ":x" gives
        // false.
        if (c == ':') return i > 0;
        const bool scheme_char =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!scheme_char) return false;
    }
    return false;
}

bool path_within(const fs::path& folder, const fs::path& path, fs::path& out) {
    if (path.empty() || path.native().find('\0') != std::string::npos) return false;
    std::error_code ec;
    // weakly_canonical also takes a path whose last parts do not exist, so a missing file is still
    // compared instead of failing here.
    const fs::path base = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return false;
    const fs::path candidate = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin();
    auto c = candidate.begin();
    // Compares whole components, not characters: "/a/bc" is not inside "/a/b".
    for (; b != base.end(); ++b, ++c) {
        if (c == candidate.end() || *b != *c) return false;
    }
    // The folder itself is not inside itself.
    if (c == candidate.end()) return false;
    out = candidate;
    return true;
}

bool path_inside(const fs::path& folder, std::string_view relative, fs::path& out) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) return false;
    if (has_scheme_or_root(relative)) return false;
    // ".." passes the test above; it is caught once the joined path is resolved.
    return path_within(folder, folder / fs::path(std::string(relative)), out);
}

}  // namespace zelkor
