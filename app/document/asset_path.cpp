// Absolute-path test and asset lookup of texture paths.
#include "app/document/asset_path.h"

#include <filesystem>

#include "core/foundation/assets.h"
#include "exchange/import_paths.h"
#include "platform/files.h"

namespace zelkor {

namespace fs = std::filesystem;

bool texture_path_is_absolute(std::string_view path) {
    if (path.empty()) return false;
    if (path[0] == '/') return true;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return true;
    const char d = path[0];
    const bool letter = (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
    return letter && path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::string resolve_asset_path_under(const std::string& folder, std::string_view path) {
    // C file calls stop at a zero byte, so the file opened could differ from the name that was
    // tested.
    if (path.empty() || path.find('\0') != std::string_view::npos) return {};
    const std::string text(path);
    // This branch has to precede the absolute-path test, which also accepts "/" and would refuse
    // the path.
    if (path[0] == '/') {
        const platform::FileKind kind = platform::file_kind(fs::path(text));
        if (kind == platform::FileKind::regular || kind == platform::FileKind::missing) return text;
        return {};
    }
    // What is still absolute here has the drive or network form. An empty folder is refused
    // because the joined path would then be looked up from the working folder.
    if (texture_path_is_absolute(path) || folder.empty()) return {};
    fs::path inside;
    // The file kind is tested on the path that path_within filled in, and that same path is
    // returned, not the text as given.
    if (!path_within(fs::path(folder), fs::path(folder) / fs::path(text), inside)) return {};
    if (platform::file_kind(inside) != platform::FileKind::regular) return {};
    return inside.string();
}

std::string resolve_asset_path(std::string_view path) {
    return resolve_asset_path_under(assets_dir(), path);
}

}  // namespace zelkor
