// KelvoScale from a script. Cost: the model load and save and one grip-box deformation (the
// toolset's cost: one pass over the node's meshes); the option scan is linear in the
// arguments.
#include "cli/commands/kelvoscale_command.h"

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/commands/node_command_frame.h"
#include "cli/commands/own_options.h"
#include "cli/console_text.h"
#include "cli/value_parsers.h"
#include "generators/kelvo_commands.h"
#include "generators/kelvo_grip_state.h"
#include "generators/kelvo_scale.h"

namespace zelkor {
namespace {

// The mode the tool word names, or -1.
std::int32_t mode_named(std::string_view tool) {
    // Words are matched exactly, so "Scale" gives -1. "shear" and "planar-shear" are two spellings
    // of one mode.
    if (tool == "scale") return kKelvoBoxScaling;
    if (tool == "taper") return kKelvoBoxTapering;
    if (tool == "shear" || tool == "planar-shear") return kKelvoBoxPlanarShearing;
    if (tool == "stretch") return kKelvoBoxStretching;
    return -1;
}

// The axis the lead word names (-1 for none), or -2 for a word that names no axis.
std::int32_t lead_named(std::string_view lead) {
    // A missing lead and a wrong one need different results: -1 is a legal "no axis" that is later
    // handed to the grip state, while -2 makes the command refuse. "y" gives 1, but "Y" gives -2.
    if (lead.empty()) return -1;
    if (lead == "x") return 0;
    if (lead == "y") return 1;
    if (lead == "z") return 2;
    return -2;
}

}  // namespace

// Options are settled before the model is loaded, and the save is the last step, so each earlier
// return leaves the output path unwritten.
int cmd_kelvoscale(int argc, char** argv) {
    std::string in, out, name, tool = "scale", grip_text, grip_at, value, lead;
    bool out_given = false, grip_given = false, grip_at_given = false, value_given = false;
    bool shift = false, ctrl = false;
    // With nothing after the command word the scan is skipped and scanned stays false, which leads
    // to the general "requires" line below. The strings keep their initial values when an option
    // is absent, so the tool is "scale" by default.
    const bool scanned = argc > 2 && scan_own_options("kelvoscale", argc, argv,
                                                      {{"--in", &in},
                                                       {"--out", &out, &out_given},
                                                       {"--name", &name},
                                                       {"--tool", &tool},
                                                       {"--grip", &grip_text, &grip_given},
                                                       {"--grip-at", &grip_at, &grip_at_given},
                                                       {"--value", &value, &value_given},
                                                       {"--lead", &lead},
                                                       {"--shift", nullptr, &shift},
                                                       {"--ctrl", nullptr, &ctrl}});
    // A failed scan ends here, without adding the "requires" line.
    if (argc > 2 && !scanned) return 1;
    // A grip that is not a whole number is no grip (never grip 0).
    std::int32_t grip = -1;
    // A malformed --grip is refused even when --grip-at is also present, because grip_read is then
    // false.
    const bool grip_read = !grip_given || read_int32_item(grip_text, grip);
    // A negative --grip passes this test only together with --grip-at, which replaces it later.
    if (!scanned || name.empty() || !value_given || !out_given || !grip_read ||
        (grip < 0 && !grip_at_given)) {
        std::cerr << "kelvoscale requires --name NODE, --grip N or --grip-at X,Y,Z, --value TEXT "
                     "and --out (see usage)\n"
                  << std::flush;
        return 1;
    }
    const std::int32_t mode = mode_named(tool);
    if (mode < 0) {
        std::cerr << "kelvoscale: --tool must be scale, taper, shear or stretch\n" << std::flush;
        return 1;
    }
    const std::int32_t axis = lead_named(lead);
    if (axis == -2) {
        std::cerr << "kelvoscale: --lead must be x, y or z\n" << std::flush;
        return 1;
    }

    WorkingModel m;
    if (!m.load(in)) return 1;
    SceneNode* node = m.doc.find_node_by_name(name);
    if (node == nullptr) {
        std::cerr << "No node named " << name << "\n" << std::flush;
        return 1;
    }
    Aabb box;
    Mat4 frame;
    bool own_frame = false;
    // The box is used for choosing and checking the grip, while frame and own_frame go unchanged
    // to the command below. All three must come from this one call so that the grip and the
    // deformation refer to the same box.
    if (!m.doc.scaling_box({node}, box, frame, own_frame)) {
        std::cerr << "kelvoscale: " << name << " has no geometry to deform\n" << std::flush;
        return 1;
    }
    // This has to wait for the load, since the nearest grip depends on the node's box. The point
    // is compared with the box corners as they stand, with no transform in between, and the result
    // overrides any --grip.
    if (grip_at_given) {
        Vec3 p;
        if (!parse_vec3(grip_at, p.x, p.y, p.z)) {
            std::cerr << "kelvoscale: --grip-at needs X,Y,Z in metres\n" << std::flush;
            return 1;
        }
        grip = scale_grip_nearest_point(box.min, box.max, p);
    }
    const std::string_view mode_name = kelvo_scale_mode(mode).label;
    KelvoGripState state(mode, box);
    // The range test comes first so that pick sees only grips from 0 to kBoxGripCount - 1. The
    // pick must also precede typed_value, which is asked of the same state.
    if (grip < 0 || grip >= kBoxGripCount || !state.pick(grip, axis)) {
        std::cerr << "kelvoscale: grip " << grip << " cannot be used by " << mode_name
                  << " (a click on it ends the tool)\n"
                  << std::flush;
        return 1;
    }
    // A non-zero code means the text was refused, and typed.params is then not used.
    const KelvoTypedResult typed = state.typed_value(value, shift, ctrl);
    if (typed.code != 0) {
        std::cerr << "kelvoscale: beep, the value \"" << value << "\" is not applied\n"
                  << std::flush;
        return 1;
    }
    KelvoNodesCommand command(&m.doc, {node}, typed.params, frame, own_frame);
    // The command is run by hand, with no undo stack. Whether it changed anything is asked
    // afterwards, and a no-op returns 2 before the save.
    command.redo();
    if (command.is_noop()) {
        std::cerr << "kelvoscale: nothing moved (the value is the identity)\n" << std::flush;
        return 2;
    }

    Aabb local;
    // The bounds are read again after the deformation, so the report shows the new local box and
    // not the one used for the grip.
    m.doc.node_local_bounds(node, local);
    // A separate stream keeps the fixed three-decimal format from sticking to std::cout. Lengths
    // are in metres and are multiplied by 1000 for the report, so 0.0175 prints as 17.500.
    std::ostringstream report = classic_text_stream();
    report << std::fixed << std::setprecision(3);
    report << "kelvoscale: " << mode_name << " " << name << ", grip " << grip << " ["
           << state.measure_label(ctrl) << "], value " << value << "\n";
    report << "  local box mm: min " << local.min.x * 1000.0 << "," << local.min.y * 1000.0 << ","
           << local.min.z * 1000.0 << "  max " << local.max.x * 1000.0 << ","
           << local.max.y * 1000.0 << "," << local.max.z * 1000.0 << "\n";
    std::cout << report.str();
    // The report is already printed when the save runs, so it appears even if saving fails; the
    // exit code is the save's own result.
    return m.save(out);
}

}  // namespace zelkor
