// What the building rows hand their handlers: pure functions of the scanned options that
// give each handler its values (specs with their defaults and overrides, the plan paths with
// their default rooms and refusal lines, the opening sizes), so a row's preparation is tested
// without a load or a write. Each costs a few compares, a path its parse.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "core/math/vec.h"
#include "generators/demo_buildings.h"
#include "generators/stair_solver.h"
#include "generators/window_joinery.h"

namespace zelkor {

// gen-townhouse: the default spec with the given sizes, storeys, --no-door and --no-windows;
// hollow always from --hollow.
TownhouseSpec gen_townhouse_spec(const CliOptions& options);

// gen-villa: the default spec with the given sizes, storeys, wing width and --pool; hollow
// always from --hollow.
VillaSpec gen_villa_spec(const CliOptions& options);

// gen-stair: the scanned stair record with --width when given.
StairSpec gen_stair_spec(const CliOptions& options);

// A plan path for a sweep or a wall run: the points, whether the run closes, and the refusal
// line (without its line end) when the path text is refused.
struct PlanRun {
    std::vector<Vec3> points;
    bool closed = false;
    std::string refusal;
    bool ok() const { return refusal.empty(); }
};

// The "x,y" points of TEXT (z = 0) for FLAG, two or more; otherwise the refusal
// "<FLAG>: bad point \"<token>\", expected \"x,y\"" or "<FLAG> needs at least two \"x,y\" points".
PlanRun read_plan_run(std::string_view text, const char* flag);

// sweep-profile: --profile-path, or the closed 4 x 3 m room when it is empty (closed from
// --profile-closed otherwise); every point at --profile-z.
PlanRun sweep_profile_run(const CliOptions& options);

// gen-wall: --wall-path, or the closed 6 x 4 m room when it is empty (closed from
// --wall-closed otherwise); z = 0.
PlanRun gen_wall_run(const CliOptions& options);

// The sizes of an opening: each from its option when given, else the kind's default.
struct OpeningSizes {
    float width = 0.0f;
    float height = 0.0f;
    float sill = 0.0f;
    float depth = 0.0f;  // 0 cuts through the whole wall
};

// cut-door (DOOR) or cut-window: 0.9 / 2.1 / 0 / 0 for a door, 1.2 / 1.4 / 0.9 / 0 for a
// window, with --width, --height, --sill and --thickness over them.
OpeningSizes cut_opening_sizes(const CliOptions& options, bool door);

// window-joinery: the sizes by --door as for the cuts, and a copy of the joinery record whose
// glazed and sill flags become the negation of --door unless a flag of their own set them.
struct WindowJoineryArgs {
    OpeningSizes sizes;
    WindowJoinerySpec joinery;
};
WindowJoineryArgs window_joinery_args(const CliOptions& options);

}  // namespace zelkor
