// What the registry rows of the curve, contour, site, road and plan commands need: the
// checks each branch makes before its handler (in order, each with its refusal text) and
// the entries that hand the typed options to cmd_<name>. Every preparation is a pure
// function of the option record, exposed so that tests can check it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "core/geometry/polygon2d.h"
#include "core/math/vec.h"
#include "generators/merge_buildings.h"

namespace zelkor {

#define ZELKOR_REQUIRE(field, text)                                                     \
    CommandCheck {                                                                      \
        CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.field; }, text \
    }
inline constexpr CommandCheck kAddCurveChecks[] = {
    ZELKOR_REQUIRE(path_given, "add-curve requires --path"),
    ZELKOR_REQUIRE(out_given, "add-curve requires --out")};
inline constexpr CommandCheck kMoveToZChecks[] = {
    ZELKOR_REQUIRE(to_z_given, "move-to-z requires --to-z F (the world Z to set)")};
inline constexpr CommandCheck kMoveToPlaneChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire,
                 [](const CliOptions& o) { return o.point_given && o.normal_given; },
                 "move-to-plane requires --point X,Y,Z and --normal X,Y,Z (the same two flags "
                 "the split family already spells a plane with)"}};
inline constexpr CommandCheck kFlattenToZChecks[] = {
    ZELKOR_REQUIRE(to_z_given, "flatten-to-z requires --to-z F (the world Z to flatten onto)")};
inline constexpr CommandCheck kRoadProfileChecks[] = {
    ZELKOR_REQUIRE(path_given,
                   "road-profile requires --path \"X,Y,Z X,Y,Z ...\" (the centreline)")};
#undef ZELKOR_REQUIRE

// The level or plane a move-to-z (mode 0) or move-to-plane (mode 1) run hands its handler.
struct LevelTarget {
    std::int32_t mode = 0;
    float level = 0.0f;
    Vec3 point{0.0f, 0.0f, 0.0f};
    Vec3 normal{0.0f, 0.0f, 1.0f};
    bool along_normal = false;
};
LevelTarget move_to_z_target(const CliOptions& o);
LevelTarget move_to_plane_target(const CliOptions& o);

// The drape options; the magnet word sets the magnet flag as --magnet does.
MagnetOptions drape_options(const CliOptions& o);
FlattenToZOptions flatten_to_z_options(const CliOptions& o);
// The storey height of a generated building: --height when given, else 3.0, in both the
// height argument and the batch record.
BuildingBatchOptions building_batch_options(const CliOptions& o);
MergeBuildingsOptions merge_buildings_options(const CliOptions& o);
// ortho-set's request with its plan settings refreshed from the scanned ones.
OrthoSetRequest ortho_set_request(const CliOptions& o);

// crop-to-boundary's boundary from --boundary: the points in the order given, or the
// refusal line (without "\n") when the text is empty, not a list of "x,y" points, or
// fewer than three points.
struct CropBoundary {
    std::vector<Vec2> points;
    std::string refusal;  // empty when the boundary is usable
};
CropBoundary crop_boundary_of(const CliOptions& o);

int run_curves(const CliOptions& o);
int run_add_curve(const CliOptions& o);
int run_contour_check(const CliOptions& o);
int run_contour_join(const CliOptions& o);
int run_terrain_extrude(const CliOptions& o);
int run_drape(const CliOptions& o);  // drape and magnet
int run_move_to_z(const CliOptions& o);
int run_move_to_plane(const CliOptions& o);
int run_flatten_to_z(const CliOptions& o);
int run_crop_to_boundary(const CliOptions& o);
int run_massing_chain(const CliOptions& o);
int run_generate_buildings(const CliOptions& o);
int run_merge_buildings(const CliOptions& o);
int run_road_profile(const CliOptions& o);
int run_plan(const CliOptions& o);
int run_plan_draft(const CliOptions& o);
int run_ortho_set(const CliOptions& o);

}  // namespace zelkor
