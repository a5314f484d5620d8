// The console's ZodOd 101: fixit repairs the whole model or the named groups and components
// (solidify and clean up), optionally followed by the whole-model purge, and saves.
#pragma once

#include <filesystem>
#include <string>

#include "cli/cli_options.h"
#include "cli/command_registry.h"

namespace zelkor {

inline constexpr CommandCheck kFixItChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.out_given; },
                 "fixit requires --out"}};

// NAMES: comma-separated pieces, "purge" or a group or component name. 0 saved; 1 an unknown
// name, purge with named nodes, a load or save failure.
int cmd_fixit(const std::filesystem::path& in, const std::filesystem::path& out,
              const std::string& names);

int run_fixit(const CliOptions& o);

}  // namespace zelkor
