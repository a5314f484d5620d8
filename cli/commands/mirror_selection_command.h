// The console's Mirror Selection: mirror-selection drives the Mirror Selection tool's own
// state over the loaded model (the selection taken, the points fed as clicks, Return where a
// user would press it, the erase question answered from --erase) and saves the result.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/command_registry.h"
#include "core/math/vec.h"

namespace zelkor {

inline constexpr CommandCheck kMirrorSelectionChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire,
                 [](const CliOptions& o) { return !o.mirror.empty(); },
                 "mirror-selection requires --mirror point|line|plane"},
    CommandCheck{CommandCheck::Kind::kRequire,
                 [](const CliOptions& o) { return !o.name.empty() || o.faces_given; },
                 "mirror-selection requires --name A[,B...] and/or --faces N0,N1,..."},
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.out_given; },
                 "mirror-selection requires --out"}};

// 0 mirrored and saved; 1 a bad kind or too few points, an unknown name, a load or save
// failure; 2 nothing valid selected or nothing mirrored.
int cmd_mirror_selection(const std::filesystem::path& in, const std::filesystem::path& out,
                         const std::string& names, const std::vector<std::uint32_t>& faces,
                         const std::string& mirror, const std::vector<Vec3>& points, bool erase);

int run_mirror_selection(const CliOptions& o);

}  // namespace zelkor
