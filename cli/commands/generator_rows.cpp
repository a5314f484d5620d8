/*
 * Turns scanned options into plain values for the command handlers: specs, plan paths and opening
 * sizes. The building specs start from their type's defaults, and a size replaces its default only
 * when the matching given flag is set. Path functions carry a refusal as text inside the returned
 * run instead of printing it, which leaves the output and exit code to the caller.
 */
#include "cli/commands/generator_rows.h"

#include "cli/value_parsers.h"

namespace zelkor {
namespace {

// The default runs: a 4 x 3 m room for the sweep, a 6 x 4 m room for the wall, both closed.
const std::vector<Vec3> kDefaultSweepPath = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
const std::vector<Vec3> kDefaultWallPath = {{0, 0, 0}, {6, 0, 0}, {6, 4, 0}, {0, 4, 0}};

PlanRun path_or_room(std::string_view text, const char* flag, bool closed,
                     const std::vector<Vec3>& room) {
    // The room is closed whatever the closed argument says; that flag counts only for a path given
    // as text.
    if (text.empty()) return PlanRun{room, true, {}};
    PlanRun run = read_plan_run(text, flag);
    run.closed = closed;
    return run;
}

}  // namespace

TownhouseSpec gen_townhouse_spec(const CliOptions& o) {
    TownhouseSpec spec;
    spec.hollow = o.hollow;
    if (o.bwidth_given) spec.width = o.bwidth;
    if (o.bdepth_given) spec.depth = o.bdepth;
    if (o.storeys_given) spec.storeys = o.storeys;
    if (o.storey_height_given) spec.storey_height = o.storey_height;
    spec.door = !o.no_door;
    spec.windows = !o.no_windows;
    return spec;
}

VillaSpec gen_villa_spec(const CliOptions& o) {
    VillaSpec spec;
    spec.hollow = o.hollow;
    spec.pool = o.pool;
    if (o.bwidth_given) spec.width = o.bwidth;
    if (o.bdepth_given) spec.depth = o.bdepth;
    if (o.storeys_given) spec.storeys = o.storeys;
    if (o.storey_height_given) spec.storey_height = o.storey_height;
    if (o.wing_width_given) spec.wing_width = o.wing_width;
    return spec;
}

StairSpec gen_stair_spec(const CliOptions& o) {
    StairSpec spec = o.stair;
    if (o.width_given) spec.width = o.width;
    return spec;
}

PlanRun read_plan_run(std::string_view text, const char* flag) {
    PlanRun run;
    std::string bad;
    if (parse_xy_list(text, run.points, bad)) return run;
    run.points.clear();
    // An empty bad token marks a list that is too short rather than one with an unreadable point.
    // Both branches give a non-empty line, which PlanRun::ok() relies on.
    run.refusal = bad.empty() ? std::string(flag) + " needs at least two \"x,y\" points"
                              : std::string(flag) + ": bad point \"" + bad + "\", expected \"x,y\"";
    return run;
}

PlanRun sweep_profile_run(const CliOptions& o) {
    PlanRun run = path_or_room(o.profile_path, "--profile-path", o.profile_closed, kDefaultSweepPath);
    // The run holds its own copy of the points, so the default room keeps z = 0. After a refusal
    // the list is empty and nothing happens.
    for (Vec3& p : run.points) p.z = o.profile_z;
    return run;
}

PlanRun gen_wall_run(const CliOptions& o) {
    return path_or_room(o.wall_path, "--wall-path", o.wall_closed, kDefaultWallPath);
}

OpeningSizes cut_opening_sizes(const CliOptions& o, bool door) {
    OpeningSizes s;
    // Each size falls back on its own: a window with only --width 2 is 2 wide, 1.4 high and has
    // its sill at 0.9.
    s.width = o.width_given ? o.width : door ? 0.9f : 1.2f;
    s.height = o.height_given ? o.height : door ? 2.1f : 1.4f;
    s.sill = o.sill_given ? o.sill : door ? 0.0f : 0.9f;
    s.depth = o.thickness_given ? o.thickness : 0.0f;
    return s;
}

WindowJoineryArgs window_joinery_args(const CliOptions& o) {
    WindowJoineryArgs args;
    args.sizes = cut_opening_sizes(o, o.door);
    args.joinery = o.joinery;
    // Without a flag of its own, glazing follows the kind: on for a window, off for a door.
    if (!o.joinery_glazing_given) args.joinery.glazed = !o.door;
    if (!o.joinery_sill_given) args.joinery.sill = !o.door;
    return args;
}

}  // namespace zelkor
