// The entries of the curve, contour, site, road and plan rows: each turns the option
// record into its handler's arguments and returns the handler's exit code unchanged.
#include "cli/commands/site_rows.h"

#include <iostream>

#include "cli/commands/document_rows.h"
#include "cli/commands/site_handlers.h"
#include "cli/value_parsers.h"

namespace zelkor {
namespace {

// Adapts the shared option record to the differing argument lists of the site command handlers.
// Small preparation functions copy the option group a command needs and overlay the values that
// are scanned separately, such as a height or a target level; the run_ entries then pass the
// result on. The record itself is never changed, so a preparation gives the same answer however
// often it is called. Only the crop entry can refuse by itself, before its handler is reached.
constexpr float kDefaultStoreyHeight = 3.0f;

// Both move commands meet here, and t.mode tells the handler which of the target's fields count.
int run_move(const CliOptions& o, const LevelTarget& t) {
    return cmd_move_to_level(in_path(o), optional_out(o), t.mode, t.level, t.point, t.normal,
                             t.along_normal, o.verts_given, o.verts, o.faces_given, o.faces);
}

}  // namespace

// Point and normal keep their defaults, the origin and +Z, since mode 0 works from the level.
LevelTarget move_to_z_target(const CliOptions& o) {
    LevelTarget t;
    t.mode = 0;
    t.level = o.to_z;
    t.along_normal = o.along_normal;
    return t;
}

// The level stays 0 here; the plane is given wholly by point and normal.
LevelTarget move_to_plane_target(const CliOptions& o) {
    LevelTarget t;
    t.mode = 1;
    t.point = o.point;
    t.normal = o.normal;
    t.along_normal = o.along_normal;
    return t;
}

MagnetOptions drape_options(const CliOptions& o) {
    MagnetOptions options = o.magnet;
    // The command word can only switch the flag on. Under the word drape, the flag keeps whatever
    // the options set.
    if (o.command == "magnet") options.magnet = true;
    return options;
}

FlattenToZOptions flatten_to_z_options(const CliOptions& o) {
    FlattenToZOptions options = o.flatten;
    // The target level is scanned outside the flatten group, so it has to be copied in after the
    // group, or the handler would see the group's own value.
    options.to_z = o.to_z;
    return options;
}

BuildingBatchOptions building_batch_options(const CliOptions& o) {
    BuildingBatchOptions options = o.building_batch;
    // The given flag decides, not the value, so a typed height is passed on even when it equals 0.
    options.storey_height = o.height_given ? o.height : kDefaultStoreyHeight;
    return options;
}

MergeBuildingsOptions merge_buildings_options(const CliOptions& o) {
    // Starts from the engine's defaults, so the weld tolerance is the only setting the command
    // line changes here.
    MergeBuildingsOptions options;
    options.weld_tolerance = o.tolerance;
    return options;
}

OrthoSetRequest ortho_set_request(const CliOptions& o) {
    OrthoSetRequest request = o.ortho;
    request.plan_settings = o.plan;
    return request;
}

// On each refusal the points stay empty, so a caller must test the refusal before using them.
CropBoundary crop_boundary_of(const CliOptions& o) {
    CropBoundary result;
    if (o.boundary.empty()) {
        result.refusal = "crop-to-boundary requires --boundary \"x,y x,y x,y ...\"";
        return result;
    }
    std::vector<Vec3> points;
    std::string bad_token;
    if (!parse_xy_list(o.boundary, points, bad_token)) {
        // An empty bad_token after a failed parse means that no single piece was at fault and the
        // list was too short; otherwise the offending piece is quoted.
        result.refusal = bad_token.empty()
                             ? "--boundary needs at least two \"x,y\" points"
                             : "--boundary: bad point \"" + bad_token + "\", expected \"x,y\"";
        return result;
    }
    // The parser's own minimum is two points, which is enough for a line but not for an area: "0,0
    // 4,0" gets through the parser and is refused here, while "0,0 4,0 4,3" passes.
    if (points.size() < 3) {
        result.refusal = "--boundary needs at least three \"x,y\" points";
        return result;
    }
    result.points.reserve(points.size());
    for (const Vec3& p : points) result.points.push_back(Vec2{p.x, p.y});
    return result;
}

int run_curves(const CliOptions& o) {
    return cmd_curves(in_path(o));
}
int run_add_curve(const CliOptions& o) {
    // The output path is passed directly because this command's checks already require --out.
    return cmd_add_curve(in_path(o), o.out, o.path, o.closed);
}
int run_contour_check(const CliOptions& o) {
    // The handler receives only whether --out was typed, not the path, so it can object to the
    // option but has no file name to write to.
    return cmd_contour_check(in_path(o), o.out_given, o.contour_check);
}
int run_contour_join(const CliOptions& o) {
    return cmd_contour_join(in_path(o), optional_out(o), o.contour_join);
}
int run_terrain_extrude(const CliOptions& o) {
    return cmd_terrain_extrude(in_path(o), optional_out(o), o.faces_given, o.faces,
                               o.terrain_extrude);
}
int run_drape(const CliOptions& o) {
    return cmd_drape(in_path(o), optional_out(o), std::filesystem::path(o.src), o.src_given,
                     o.verts_given, o.verts, o.faces_given, o.faces, drape_options(o));
}
int run_move_to_z(const CliOptions& o) {
    return run_move(o, move_to_z_target(o));
}
int run_move_to_plane(const CliOptions& o) {
    return run_move(o, move_to_plane_target(o));
}
int run_flatten_to_z(const CliOptions& o) {
    return cmd_flatten_to_z(in_path(o), optional_out(o), flatten_to_z_options(o));
}
int run_crop_to_boundary(const CliOptions& o) {
    const CropBoundary boundary = crop_boundary_of(o);
    // Refused before the model is loaded, so a bad boundary costs no load and writes nothing. The
    // line break is added here because the refusal text carries none.
    if (!boundary.refusal.empty()) {
        std::cerr << boundary.refusal << "\n";
        return 1;
    }
    return cmd_crop_to_boundary(in_path(o), optional_out(o), boundary.points, o.crop);
}
int run_massing_chain(const CliOptions& o) {
    return cmd_massing_chain(in_path(o), o.out_given, o.massing_chain);
}
int run_generate_buildings(const CliOptions& o) {
    const BuildingBatchOptions batch = building_batch_options(o);
    // The height argument is read back from the prepared batch, so the 3.0 default is applied in
    // one place and the two values cannot differ.
    return cmd_generate_buildings(in_path(o), optional_out(o), o.base_z, batch.storey_height,
                                  o.massing_chain, batch);
}
int run_merge_buildings(const CliOptions& o) {
    return cmd_merge_buildings(in_path(o), optional_out(o), merge_buildings_options(o));
}
int run_road_profile(const CliOptions& o) {
    return cmd_road_profile(in_path(o), optional_out(o), o.path, o.road);
}
int run_plan(const CliOptions& o) {
    return cmd_plan(in_path(o), o.dxf, o.out_given, o.plan);
}
int run_plan_draft(const CliOptions& o) {
    // The cursor pair is split into x and y, in that order. The snap radius travels with its given
    // flag, so the handler can tell a typed radius from an untouched default.
    return cmd_plan_draft(in_path(o), o.out_given, o.plan, o.plan_base_z, o.cursor[0],
                          o.cursor[1], o.snap_radius_given, o.snap_radius);
}
int run_ortho_set(const CliOptions& o) {
    return cmd_ortho_set(in_path(o), o.out_given, o.name, ortho_set_request(o));
}

}  // namespace zelkor
