// The console's finished pictures from the CPU ray-caster in its beauty mode: `still` (one view
// of the root mesh into a BMP) and `presentation` (one picture per saved scene of the whole
// document plus a contact sheet, a demo building when no model is given). Each returns the
// process exit code. Cost: one load and one ray-cast per picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "cli/cli_options.h"
#include "cli/command_registry.h"
#include "core/document/material.h"
#include "render/cpu/raycast_settings.h"

namespace zelkor {

// The render flags both commands share.
struct BeautyFlags {
    std::int32_t width = 0;  // below 1: the command's default size
    std::int32_t height = 0;
    std::int32_t ssaa = 1;
    bool vignette = false;
    float vignette_strength = 0.35f;
    float exposure = 1.0f;
    bool no_dims = false;
    bool edges = false;  // still only
};
BeautyFlags beauty_flags(const CliOptions& o);

// Beauty shading with MATERIALS, the exposure clamped to 0.05..8, the vignette (clamped to
// 0..1) only when switched on, the dimension and hard-edge switches from FLAGS.
RaycastSettings beauty_settings(const MaterialLibrary& materials, const BeautyFlags& flags);

// The frame's pixel count after supersampling may not exceed this.
inline constexpr std::int64_t kMaxSupersampledPixels = std::int64_t(1) << 28;
// False after the refusal on standard error when WIDTH x HEIGHT at SSAA is too large.
bool supersampled_size_fits(std::int32_t width, std::int32_t height, std::int32_t ssaa);

int cmd_still(const std::filesystem::path& in, const std::filesystem::path& out,
              const BeautyFlags& flags);
int cmd_presentation(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& type, bool fast, const BeautyFlags& flags);

// The registry entries.
int run_still(const CliOptions& o);
int run_presentation(const CliOptions& o);

inline constexpr CommandCheck kPresentationChecks[] = {CommandCheck{
    CommandCheck::Kind::kRequire,
    [](const CliOptions& o) { return !o.in.empty() || o.type == "villa" || o.type == "townhouse"; },
    "--type must be villa or townhouse"}};

}  // namespace zelkor
