// The handlers of the console's curve, contour, site, road and plan commands, one
// cmd_<name> per command (drape and magnet share cmd_drape, move-to-z and move-to-plane
// share cmd_move_to_level), each taking its typed options and returning the process exit
// code: 0 done, 1 a bad read-only use, an unreadable model or a failed save, 2 a refusal
// of the engine (nothing written). Reports go to standard output, refusals to standard
// error. The bodies live in curve_contour_commands.cpp, linework_commands.cpp,
// terrain_placing_commands.cpp, road_profile_command.cpp and plan_commands.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/option_records.h"
#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"
#include "generators/merge_buildings.h"
#include "generators/site_linework.h"
#include "generators/terrain/contour_check.h"

namespace zelkor {

class Mesh;

// ---- Curves and contours (curve_contour_commands.cpp) ----------------------------------
// add-curve and curves start from an empty model without IN; the others load the
// built-in model then.
int cmd_add_curve(const std::filesystem::path& in, const std::filesystem::path& out,
                  const std::vector<Vec3>& points, bool closed);
int cmd_curves(const std::filesystem::path& in);
int cmd_contour_check(const std::filesystem::path& in, bool out_given,
                      const ContourCheckOptions& options);
int cmd_contour_join(const std::filesystem::path& in, const std::filesystem::path& out,
                     const ContourJoinOptions& options);
int cmd_terrain_extrude(const std::filesystem::path& in, const std::filesystem::path& out,
                        bool faces_given, const std::vector<std::uint32_t>& faces,
                        const TerrainExtrudeOptions& options);

// The two gate lines of a contour check (closed, open, segments, crossings, touches,
// spread; the broad phase's pair tests and grid).
void print_contour_gate(const ContourCheckResult& gate, std::ostream& out);
// The blame line of a failed check; nothing when no contour is blamed.
void print_contour_blame(const ContourCheckResult& gate, std::ostream& err);

// ---- Buildings from linework (linework_commands.cpp) ---------------------------------
int cmd_massing_chain(const std::filesystem::path& in, bool out_given,
                      const MassingChainOptions& options);
int cmd_generate_buildings(const std::filesystem::path& in, const std::filesystem::path& out,
                           float base_z, float height, const MassingChainOptions& chain,
                           const BuildingBatchOptions& batch);
int cmd_merge_buildings(const std::filesystem::path& in, const std::filesystem::path& out,
                        const MergeBuildingsOptions& options);

// The plan segments of the alive curves with two or more points (z dropped; a closed
// curve adds its closing segment) and how many curves gave them.
struct CurvePlanSegments {
    std::vector<LineworkSegment> segments;
    std::uint64_t curves = 0;
};
CurvePlanSegments alive_curve_plan_segments(const Mesh& mesh);
// The four lines of a chaining report.
void print_linework_report(const LineworkChainResult& result, std::uint64_t segments,
                           std::uint64_t curves, std::ostream& out);

// ---- Placing on terrain and levels (terrain_placing_commands.cpp) ---------------------
int cmd_drape(const std::filesystem::path& in, const std::filesystem::path& out,
              const std::filesystem::path& src, bool src_given, bool verts_given,
              const std::vector<std::uint32_t>& verts, bool faces_given,
              const std::vector<std::uint32_t>& faces, const MagnetOptions& options);
// MODE 0 sets the world z of the selection to LEVEL (move-to-z); MODE 1 moves it onto the
// plane through POINT with NORMAL (move-to-plane), along z or along the normal.
int cmd_move_to_level(const std::filesystem::path& in, const std::filesystem::path& out,
                      std::int32_t mode, float level, Vec3 point, Vec3 normal, bool along_normal,
                      bool verts_given, const std::vector<std::uint32_t>& verts, bool faces_given,
                      const std::vector<std::uint32_t>& faces);
int cmd_flatten_to_z(const std::filesystem::path& in, const std::filesystem::path& out,
                     const FlattenToZOptions& options);
int cmd_crop_to_boundary(const std::filesystem::path& in, const std::filesystem::path& out,
                         std::vector<Vec2> boundary, const CropOptions& options);

// The ring vertices of the listed faces that exist and are alive, ascending, each once.
std::vector<std::uint32_t> vertices_of_faces(const Mesh& mesh,
                                             const std::vector<std::uint32_t>& faces);
// The vertices a drape or move works on: the typed --verts list as it stands (the engines
// sort out dead, out-of-range and repeated ids), else the vertices of the --faces list,
// else every alive vertex in id order.
std::vector<std::uint32_t> resolve_vertex_selection(const Mesh& mesh, bool verts_given,
                                                    const std::vector<std::uint32_t>& verts,
                                                    bool faces_given,
                                                    const std::vector<std::uint32_t>& faces);

// ---- Road profile (road_profile_command.cpp) -------------------------------------------
int cmd_road_profile(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::vector<Vec3>& centreline, const RoadProfileSpec& spec);

// ---- Plans, elevations and the plan drafting probe (plan_commands.cpp) ----------------
int cmd_plan(const std::filesystem::path& in, const std::filesystem::path& dxf, bool out_given,
             const PlanSettings& settings);
int cmd_ortho_set(const std::filesystem::path& in, bool out_given, const std::string& name,
                  const OrthoSetRequest& request);
int cmd_plan_draft(const std::filesystem::path& in, bool out_given, const PlanSettings& settings,
                   float base_z, float cursor_x, float cursor_y, bool snap_radius_given,
                   float snap_radius);

}  // namespace zelkor
