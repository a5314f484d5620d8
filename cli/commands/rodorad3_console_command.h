// The console's RodorAd3: rodorad3 runs the clean-up on the whole model or inside named groups
// and components (a full run with any of its options, or one single pass) and saves. Every
// run starts from the built-in option defaults; no options file is read.
#pragma once

#include <filesystem>
#include <string>

#include "cli/cli_options.h"
#include "cli/command_registry.h"

namespace zelkor {

inline constexpr CommandCheck kRodorad3Checks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.out_given; },
                 "rodorad3 requires --out"}};

// PIECES: comma-separated mode words, key=value options and group or component names. 0
// saved; 1 an unknown option key or name, a load or save failure.
int cmd_rodorad3(const std::filesystem::path& in, const std::filesystem::path& out,
                 const std::string& pieces);

int run_rodorad3(const CliOptions& o);

}  // namespace zelkor
