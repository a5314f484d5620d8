// The asset folder (catalogues and presets shipped with the program): the
// lookup over its candidate folders, and the process-wide answer that every
// caller shares. Cost: a few file-status calls, once per process.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/utf8.h"

namespace zelkor {

// Longest usable environment value or executable path, in UTF-16 code units,
// is one less than this buffer size.
inline constexpr std::size_t kAssetPathBuffer = 1040;

// The folder used when no candidate holds the catalogue index; chosen at build
// time and returned without any check.
#ifndef ZELKOR_FALLBACK_ASSETS_DIR
#define ZELKOR_FALLBACK_ASSETS_DIR "/usr/share/zelkor/assets"
#endif
inline constexpr std::string_view kFallbackAssetsDir = ZELKOR_FALLBACK_ASSETS_DIR;

// The assets/ folder of the source tree the program was built from, so that a build run
// from the tree finds its catalogues with nothing installed; empty when the build names none.
#ifndef ZELKOR_SOURCE_ASSETS_DIR
#define ZELKOR_SOURCE_ASSETS_DIR ""
#endif
inline constexpr std::string_view kSourceTreeAssetsDir = ZELKOR_SOURCE_ASSETS_DIR;

// True when FOLDER + "/components/index.json" is an existing regular file;
// false for an empty folder text.
bool has_component_index(const std::string& folder);

// The asset folder: the first of ZELKOR_ASSETS_DIR, the executable's folder +
// "/assets", the executable's folder + "/../share/zelkor/assets" and the source
// tree's assets/ that holds the catalogue index, else the build-time fallback.
// Never fails, never empty.
std::string find_assets_dir();

// The same search over given inputs: ENV_VALUE as the variable's value (nullopt
// when unset), EXE_DIR as the executable's folder (empty when unknown) and
// TREE_DIR as the source tree's asset folder (empty: none).
std::string find_assets_dir_from(const std::optional<std::string>& env_value,
                                 const std::string& exe_dir, const std::string& tree_dir = {});

// The asset folder of this process, found by find_assets_dir on the first call
// (thread-safe; concurrent first callers share one search) and kept until exit.
// Later changes to the environment or the disk are not noticed.
const std::string& assets_dir();

}  // namespace zelkor
