// The folder form of the profile catalogue: every regular "*.json" file directly in a folder,
// in byte order of their paths, read into one library. Folder entries are untrusted: only
// regular files are read, each through the catalogue's bounded reader, and a failed walk
// becomes an error text. Linear in the entries plus the files read.
#pragma once

#include <cstdint>
#include <string>

#include "generators/profile_catalog.h"

namespace zelkor {

// Returns the number of files loaded, or 0 with ERROR (when given) set: "not a directory: "
// and the path, a walk failure, or the first file's read or add error (the profiles of the
// files before it stay in the library). A folder without catalogue files gives 0 and no
// error text.
std::uint64_t load_profile_directory(ProfileLibrary& library, const std::string& folder,
                                     std::string* error = nullptr);

}  // namespace zelkor
