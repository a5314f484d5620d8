// The console's building commands, one cmd_<name> per command word, each taking the scanned
// options and returning the exit code (0 success, 1 bad input or failed write, 2 a refusal):
// generated buildings, stairs and walls (generated_models.cpp), roofs (roof_commands.cpp),
// door and window openings (opening_commands.cpp), the profile catalogue with sweeps and
// lofts (profile_commands.cpp), facade screens and railings (metalwork_commands.cpp) and the
// demo models (demo_commands.cpp). Each costs one load or build, one operation and one write.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "core/document/material.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "generators/profile_catalog.h"

namespace zelkor {

// Fixed notation with DECIMALS decimals on STREAM for the guard's life; the stream's own
// notation and precision come back afterwards.
class FixedNotation {
  public:
    FixedNotation(std::ostream& stream, int decimals)
        : stream_(stream), flags_(stream.flags()), precision_(stream.precision()) {
        stream_.setf(std::ios::fixed, std::ios::floatfield);
        stream_.precision(decimals);
    }
    ~FixedNotation() {
        stream_.flags(flags_);
        stream_.precision(precision_);
    }
    FixedNotation(const FixedNotation&) = delete;
    FixedNotation& operator=(const FixedNotation&) = delete;

  private:
    std::ostream& stream_;
    std::ios::fmtflags flags_;
    std::streamsize precision_;
};

// ---- Generated models (generated_models.cpp) ----------------------------------
int cmd_gen_stair(const CliOptions& options);
int cmd_gen_townhouse(const CliOptions& options);
int cmd_gen_villa(const CliOptions& options);
int cmd_gen_wall(const CliOptions& options);
int cmd_shell_townhouse(const CliOptions& options);
int cmd_shell_villa(const CliOptions& options);

// Directed corner pairs (a, b) of the alive faces whose number differs from that of (b, a),
// each use counted: 0 for a closed two-manifold surface, 1 per naked edge, 2 per use of an
// edge that two faces run the same way. Linear in the corners, whatever the mesh's size.
std::uint64_t unpaired_edge_count(const Mesh& mesh);

// The alive face whose unit normal has |z| at most MAX_ABS_Z and whose area is largest (the
// lowest id on ties); -1 when there is none.
std::int64_t largest_upright_face(const Mesh& mesh, float max_abs_z);

// The face a command hangs or cuts into: --face when given, refused as "<command>: face <N>
// is not alive" unless it names an alive face, else the largest face with |normal z| at most
// 0.5, refused as "<command>: <NONE_TEXT>" when there is none. -1 after the refusal line.
std::int64_t chosen_wall_face(const Mesh& mesh, const CliOptions& options, const char* command,
                              const char* none_text);

// ---- Roofs (roof_commands.cpp) ------------------------------------------------
int cmd_flat_roof(const CliOptions& options);
int cmd_pitched_roof(const CliOptions& options);
int cmd_skeleton_roof(const CliOptions& options);

// The roof outline from --roof-plan: the stock 5 x 12 m footprint for an empty text, else
// three or more "X,Y" points. False after one line on standard error.
bool parse_roof_plan(std::string_view text, std::vector<Vec2>& ring);

// ---- Openings (opening_commands.cpp) ------------------------------------------
int cmd_cut_door(const CliOptions& options);
int cmd_cut_window(const CliOptions& options);
int cmd_place_door(const CliOptions& options);
int cmd_place_window(const CliOptions& options);
int cmd_window_joinery(const CliOptions& options);

// ---- Profiles, sweeps and lofts (profile_commands.cpp) ------------------------
int cmd_list_profiles(const CliOptions& options);
int cmd_sweep_profile(const CliOptions& options);
int cmd_loft(const CliOptions& options);

// Every catalogue file of "<assets>/profiles" in sorted path order; ERROR receives the first
// failure's text (the profiles read before it stay).
ProfileLibrary load_console_profile_library(std::string& error);

// ---- Facade screens and railings (metalwork_commands.cpp) ---------------------
int cmd_facade_screen(const CliOptions& options);
int cmd_railing(const CliOptions& options);

// ---- Demo models (demo_commands.cpp) ------------------------------------------
int cmd_townhouse(const CliOptions& options);
int cmd_villa(const CliOptions& options);
int cmd_openings_demo(const CliOptions& options);
int cmd_thinwall_demo(const CliOptions& options);

// Writes a Y-up copy of MESH as glTF; MESH itself is unchanged. The writer's result.
bool export_gltf_y_up(const std::string& path, const Mesh& mesh,
                      const MaterialLibrary* materials);

}  // namespace zelkor
