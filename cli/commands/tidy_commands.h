// The console's shape and tidy commands over a loaded model: deform, deep-unhide,
// push-face, remove-lines, replace-component, replace-material and reset-axis. Each
// loads the --in model (or the built-in one), runs one operation once (commands through
// redo, with no history), prints what changed and saves to OUT; each returns the exit
// code (0 done, 1 bad input, unreadable model or failed save, 2 nothing to do, with
// nothing written). Cost: one load, the operation (linear in what it touches), one save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

// "Bend", "Taper", "Twist", "Shear", "Radial Twist", "Radial Bend" for the kinds 0..5.
std::string_view deform_kind_label(std::int32_t kind);

// What deform is asked: the kind and amount, clamping, the faces (empty: every alive
// face) and the frame fields typed on the command line, each replacing the fitted one.
struct DeformRequest {
    std::int32_t kind = 0;
    float amount = 0.0f;
    bool clamp = true;
    std::vector<std::uint32_t> faces;
    std::optional<Vec3> axis;
    std::optional<Vec3> up;
    std::optional<Vec3> origin;
    std::optional<float> extent;
};

int cmd_deform(const std::filesystem::path& in, const std::filesystem::path& out,
               const DeformRequest& request);
int cmd_deep_unhide(const std::filesystem::path& in, const std::filesystem::path& out);
// FACES empty: every alive face. Each face becomes its own closed board group "Board".
int cmd_push_face(const std::filesystem::path& in, const std::filesystem::path& out,
                  const std::vector<std::uint32_t>& faces, float thickness);
// NAMES: the --name text (A[,B...], OLD,TARGET or FROM,TO).
int cmd_remove_lines(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& names);
int cmd_replace_component(const std::filesystem::path& in, const std::filesystem::path& out,
                          const std::string& names);
int cmd_replace_material(const std::filesystem::path& in, const std::filesystem::path& out,
                         const std::string& names);
int cmd_reset_axis(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::string& names);

// FROM,TO of replace-material: each part a decimal integer in the signed 64-bit range
// after leading spaces, anything after its digits ignored. False for no comma or a part
// that does not begin with such an integer.
bool parse_material_pair(std::string_view text, std::int64_t& from, std::int64_t& to);

}  // namespace zelkor
