// Folder walk of the profile catalogue with the error_code forms of the file system calls,
// so a folder that vanishes or cannot be read mid-walk is an error text, never an exception.
#include "cli/commands/profile_directory.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zelkor {
namespace {

std::uint64_t fail(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
    return 0;
}

}  // namespace

std::uint64_t load_profile_directory(ProfileLibrary& library, const std::string& folder,
                                     std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(folder);
    if (folder.empty() || !fs::is_directory(root, ec)) {
        return fail(error, "not a directory: " + folder);
    }
    std::vector<std::string> files;
    fs::directory_iterator it(root, ec);
    if (ec) return fail(error, "cannot read the folder " + folder + ": " + ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        if (entry.path().extension().string() != ".json") continue;
        std::error_code kind;
        if (!entry.is_regular_file(kind) || kind) continue;
        files.push_back(entry.path().string());
    }
    if (ec) return fail(error, "cannot read the folder " + folder + ": " + ec.message());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::string why;
        if (!library.load_file(file, &why)) return fail(error, why);
    }
    return files.size();
}

}  // namespace zelkor
