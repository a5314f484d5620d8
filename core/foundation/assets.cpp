// Asset folder lookup: candidate folders in order, accepted when they hold
// "components/index.json" as a regular file.
#include "core/foundation/assets.h"

#include <filesystem>
#include <system_error>

#include "platform/env.h"
#include "platform/paths.h"

namespace zelkor {
namespace fs = std::filesystem;

namespace {

bool fits_buffer(std::string_view s) {
    return utf16_length(s) < kAssetPathBuffer;
}

// The variable's value as a folder text: usable when 1 to 1039 UTF-16 units
// long; a relative value is anchored at the current folder now, so the kept
// answer does not move with a later change of folder; trailing separators go.
std::optional<std::string> env_candidate(const std::optional<std::string>& value) {
    if (!value || value->empty() || !fits_buffer(*value)) return std::nullopt;
    std::string dir = *value;
    if (dir.front() != '/') {
        std::error_code ec;
        fs::path abs = fs::absolute(fs::path(dir), ec);
        if (ec) return std::nullopt;
        dir = abs.string();
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

bool has_component_index(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(folder + "/components/index.json"), ec);
}

std::string find_assets_dir_from(const std::optional<std::string>& env_value,
                                 const std::string& exe_dir, const std::string& tree_dir) {
    if (auto dir = env_candidate(env_value); dir && has_component_index(*dir)) return *dir;
    if (!exe_dir.empty() && fits_buffer(exe_dir)) {
        for (const char* below : {"/assets", "/../share/zelkor/assets"}) {
            std::string dir = exe_dir + below;
            if (has_component_index(dir)) return dir;
        }
    }
    if (has_component_index(tree_dir)) return tree_dir;
    return std::string(kFallbackAssetsDir);
}

std::string find_assets_dir() {
    return find_assets_dir_from(platform::get_env("ZELKOR_ASSETS_DIR"),
                                platform::executable_dir().string(),
                                std::string(kSourceTreeAssetsDir));
}

const std::string& assets_dir() {
    static const std::string dir = find_assets_dir();
    return dir;
}

}  // namespace zelkor
