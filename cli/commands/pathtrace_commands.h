// The console's path-traced stills: `pathtrace` (one picture of a model or the shell
// townhouse, optionally cut by a section plane or limited to a region) and `batch-villa` (the
// villa demo's first four scenes under four lighting moods). Each returns the process exit
// code. Cost: one load and one path trace per picture.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "cli/cli_options.h"
#include "core/math/vec.h"
#include "render/cpu/path_trace_settings.h"

namespace zelkor {

// What pathtrace reads of the command line.
struct PathTraceFlags {
    std::int32_t spp = 0;  // 0 or less: the default
    float exposure = 1.0f;
    std::int32_t width = 0;  // below 1: 960 x 540
    std::int32_t height = 0;
    bool fast = false;
    bool region_given = false;
    std::array<std::int32_t, 4> region{0, 0, 0, 0};  // x, y, w, h
    std::string preset = "exterior_sun";
    bool section = false;
    bool section_plane_given = false;
    Vec3 section_point;
    Vec3 section_normal{0.0f, 1.0f, 0.0f};
};
PathTraceFlags path_trace_flags(const CliOptions& o);

// Clamps a region given as X, Y, W, H into the frame of SETTINGS (sides at least 1); a region
// with a side of 0 or less, given or after clamping, leaves the full frame.
void clamp_path_trace_region(PathTraceSettings& settings,
                             const std::array<std::int32_t, 4>& region);

int cmd_pathtrace(const std::filesystem::path& in, const std::filesystem::path& out,
                  const PathTraceFlags& flags);
int cmd_batch_villa(const std::filesystem::path& out);
// cmd_batch_villa's pass with the frame size and samples given (it passes 640 x 360 at 8).
int render_batch_villa(const std::filesystem::path& out, std::int32_t width, std::int32_t height,
                       std::int32_t samples);

// The registry entries.
int run_pathtrace(const CliOptions& o);
int run_batch_villa(const CliOptions& o);

}  // namespace zelkor
