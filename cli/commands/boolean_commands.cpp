// mesh-boolean: a solid union, difference or intersection of the model mesh
// (the target) with the mesh of a second file (the tool). Both must be closed;
// the result is saved as the boolean returns it (triangles, coplanar pieces not
// merged again). Cost: two loads, the operand checks (each input's naked edges and
// self-crossings), the boolean, one save and one inspection of the result.
#include <cmath>
#include <exception>
#include <new>
#include <string>

#include "cli/commands/modelling_handlers.h"
#include "cli/commands/modelling_run.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "core/solid/boolean_operands.h"
#include "core/solid/csg.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {
namespace {

// Area and planarity tolerances are fixed here. The report feeds only the closing line of the
// command and decides nothing about the save.
SolidInspectionReport inspected(const Mesh& mesh) {
    SolidInspectionOptions options;
    options.area_tolerance = 1e-9f;
    options.planarity_tolerance = 1e-4f;
    return inspect_solid(mesh, options);
}

}  // namespace

// The target supplies the document and materials that are saved, and the tool gives only its mesh.
// Both operands are checked before the boolean runs, and the output is written after the last
// refusal, so a refused run leaves it untouched. Exit code 1 is a target that fails to load or a
// failed save, 2 an unusable operand or an empty result.
int cmd_mesh_boolean(const std::filesystem::path& in, const std::filesystem::path& src,
                     const std::filesystem::path& out, const std::string& op) {
    ModelRun run;
    if (!run.load(in)) return 1;
    ModelRun tool;
    bool read = false;
    std::string reason;
    try {
        read = read_native_model_file(src.string(), tool.doc, tool.materials, tool.mesh, &reason,
                                      true);
    } catch (const std::bad_alloc&) {
        throw;  // the run's own refusal names what it was doing
    } catch (const std::exception& e) {
        // The assignment to read never happened, so it is still false and the exception ends in
        // the same refusal as a plain read failure.
        reason = e.what();
    }
    if (!read) return refuse(load_failure_line("--src " + quoted_path(src), reason) + "\n");
    say_read_notes(src);

    const BooleanOperandCheck check = check_boolean_operands(run.mesh, tool.mesh);
    // An empty input path has no file name to print, so the refusals show this name instead.
    const std::filesystem::path target_shown = in.empty() ? "shell-townhouse" : in;
    // Openness is tested before crossings, so a mesh with both troubles is reported as open first.
    // Each operand gets a line only when its own count is nonzero; both can appear.
    if (check.open()) {
        std::string text = std::string("mesh-boolean refused: ") + kBooleanNeedsClosed + "\n";
        if (check.target_naked != 0) {
            text += "  target (" + quoted_path(target_shown) + ") has " +
                    std::to_string(check.target_naked) + " naked edge(s)\n";
        }
        if (check.tool_naked != 0) {
            text += "  tool   (" + quoted_path(src) + ") has " + std::to_string(check.tool_naked) +
                    " naked edge(s)\n";
        }
        text += "  run mesh-repair on the open one first, or mesh-check to see what is open\n";
        std::cerr << text;
        return 2;
    }
    if (check.crossing()) {
        std::string text = std::string("mesh-boolean refused: ") + kBooleanNeedsUncrossed + "\n";
        if (check.target_crossings != 0) {
            text += "  target (" + quoted_path(target_shown) + ") crosses itself: " +
                    crossing_count_text(check.target_crossings) + " pair(s) of faces\n";
        }
        if (check.tool_crossings != 0) {
            text += "  tool   (" + quoted_path(src) + ") crosses itself: " +
                    crossing_count_text(check.tool_crossings) + " pair(s) of faces\n";
        }
        std::cerr << text;
        return 2;
    }

    // Taken before run.mesh is replaced by the result. The absolute value makes the size
    // independent of which way the faces wind.
    const float a = std::fabs(run.mesh.signed_volume());
    const float b = std::fabs(tool.mesh.signed_volume());
    Mesh result;
    std::string bound;
    if (op == "union") {
        result = csg_union(run.mesh, tool.mesh);
        // Text for the reader to hold against the printed volumes; the code does not compare them.
        // With |a|=8 and |b|=1 a union should print at most 9.
        bound = "union <= |a| + |b|";
    } else if (op == "subtract") {
        result = csg_subtract(run.mesh, tool.mesh);
        bound = "subtract <= |a|";
    } else if (op == "intersect") {
        result = csg_intersect(run.mesh, tool.mesh);
        bound = "intersect <= min(|a|, |b|)";
    } else {
        // The match is exact, so "Union" lands here too.
        return refuse("mesh-boolean --op must be union, subtract or intersect (got \"" + op +
                      "\")\n");
    }
    if (result.count_alive_faces() == 0) {
        std::cerr << "mesh-boolean produced an EMPTY mesh. Both inputs were closed, so this is a "
                     "real answer for a disjoint --op intersect or for subtracting a solid from "
                     "itself -- but nothing will be written.\n";
        return 2;
    }
    // Measured before the move on the next line, which leaves result unusable.
    const float r = std::fabs(result.signed_volume());
    run.mesh = std::move(result);
    if (!save_model(out, run.doc, run.materials, run.mesh)) return 1;
    std::cout << "mesh-boolean " << op << ": |a|=" << format_g(a) << " |b|=" << format_g(b)
              << " -> " << format_g(r) << " (" << bound << ")\n";
    // Runs after the save and only informs: the exit code stays 0 whatever it counts.
    const SolidInspectionReport after = inspected(run.mesh);
    std::cout << "  faces " << run.mesh.count_alive_faces() << ", holes " << after.naked_edges.size()
              << ", non-manifold vertices " << after.non_manifold_vertices.size()
              << " (a boolean of two closed solids must come back closed; both should read 0)"
              << ", saved to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
