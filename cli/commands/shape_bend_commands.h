// The console's shape bend: shape-bend remaps a face selection so that what lay along a
// straight reference line follows a drawn curve, shape-bend-plan reports what the curve alone
// would do (its length, corners and tightest radius) and changes nothing.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

#include "cli/cli_options.h"
#include "cli/command_registry.h"
#include "core/edit/shape_bend.h"

namespace zelkor {

#define ZELKOR_SHAPE_BEND_CHECKS(command)                                                         \
    CommandCheck{                                                                                 \
        CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.path_given; },           \
        command                                                                                   \
        " requires --path \"X,Y,Z X,Y,Z ...\" -- the TARGET CURVE. This is not Bend: there "      \
        "is no radius, the shape of the curve you draw is the shape you get"},                    \
        CommandCheck{                                                                             \
            CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.faces_given; },      \
            command                                                                               \
            " requires --faces N0,N1,... -- the selection to remap, and also the box the "        \
            "reference line is fitted to when it is not given"},                                  \
        CommandCheck {                                                                            \
        CommandCheck::Kind::kRequire,                                                             \
            [](const CliOptions& o) { return o.bend_ref_start_given == o.bend_ref_end_given; },   \
            command                                                                               \
            " needs --bend-ref-start AND --bend-ref-end, or neither (neither fits the reference " \
            "line "                                                                               \
            "to the --faces bounding box, longest side first, the same rule Deform's own frame "  \
            "uses)"                                                                               \
    }
inline constexpr CommandCheck kShapeBendChecks[] = {
    ZELKOR_SHAPE_BEND_CHECKS("shape-bend"),
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.out_given; },
                 "shape-bend requires --out (use shape-bend-plan for the curve's own numbers "
                 "without the file)"}};
inline constexpr CommandCheck kShapeBendPlanChecks[] = {
    ZELKOR_SHAPE_BEND_CHECKS("shape-bend-plan"),
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return !o.out_given; },
                 "shape-bend-plan is read-only -- it is the GATE, the same way contour-check is "
                 "terrain's. The "
                 "mutating verb is shape-bend"}};
#undef ZELKOR_SHAPE_BEND_CHECKS

// The bend request of the scanned options (reference, curve, closed, fit, overhang, up).
ShapeBendOptions shape_bend_options(const CliOptions& o);
// "  reference <as given|FITTED to the selection>: (s) -> (e)  up=(u)".
void print_bend_reference(const ShapeBendOptions& spec, bool reference_given, std::ostream& out);

// 0 bent and saved; 1 a load failure, no reference to fit, a refused bend or a failed save.
int cmd_shape_bend(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::vector<std::uint32_t>& faces, ShapeBendOptions spec,
                   bool reference_given);
// 0 the plan was reported; 1 a load failure, no reference to fit, or a refused plan.
int cmd_shape_bend_plan(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces,
                        ShapeBendOptions spec, bool reference_given);

int run_shape_bend(const CliOptions& o);
int run_shape_bend_plan(const CliOptions& o);

}  // namespace zelkor
