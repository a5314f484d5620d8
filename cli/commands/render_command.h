// The console's render command: the --input model seen from its first scene (or the default
// camera) as a supersampled ray-cast preview (BMP and PPM) or a path-traced BMP in the --out
// folder. Cost: one load and one render.
#pragma once

#include "cli/cli_options.h"

namespace zelkor {

// Returns the exit code: 0 when every named file was written, 1 otherwise (after one line on
// standard error).
int run_render(const CliOptions& options);

}  // namespace zelkor
