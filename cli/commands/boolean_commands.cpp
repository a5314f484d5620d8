// mesh-boolean: a solid union, difference or intersection of the model mesh
// (the target) with the mesh of a second file (the tool). Both must be closed;
// the result is saved as the boolean returns it (triangles, coplanar pieces not
// merged again). Cost: two loads, three inspections, a self-crossing check of each
// input, the boolean and one save.
#include <cmath>
#include <exception>
#include <new>
#include <string>

#include "cli/commands/modelling_handlers.h"
#include "cli/commands/modelling_run.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "core/solid/csg.h"
#include "core/solid/self_crossing.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {
namespace {

// How many crossing face pairs are counted before the refusal stops looking.
constexpr std::uint64_t kCrossingsShown = 1000;

SolidInspectionReport inspected(const Mesh& mesh) {
    SolidInspectionOptions options;
    options.area_tolerance = 1e-9f;
    options.planarity_tolerance = 1e-4f;
    return inspect_solid(mesh, options);
}

}  // namespace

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
        reason = e.what();
    }
    if (!read) return refuse(load_failure_line("--src " + quoted_path(src), reason) + "\n");
    say_read_notes(src);

    const SolidInspectionReport target_report = inspected(run.mesh);
    const SolidInspectionReport tool_report = inspected(tool.mesh);
    const std::uint64_t target_open = target_report.naked_edges.size();
    const std::uint64_t tool_open = tool_report.naked_edges.size();
    if (target_open != 0 || tool_open != 0) {
        std::string text =
            "mesh-boolean refused: a boolean needs two CLOSED solids, and \"inside\" is not a "
            "property an open surface has.\n";
        if (target_open != 0) {
            const std::filesystem::path shown = in.empty() ? "shell-townhouse" : in;
            text += "  target (" + quoted_path(shown) + ") has " + std::to_string(target_open) +
                    " naked edge(s)\n";
        }
        if (tool_open != 0) {
            text += "  tool   (" + quoted_path(src) + ") has " + std::to_string(tool_open) +
                    " naked edge(s)\n";
        }
        text += "  run mesh-repair on the open one first, or mesh-check to see what is open\n";
        std::cerr << text;
        return 2;
    }
    // A solid whose faces pass through each other has no one inside either.
    const std::uint64_t target_crossings = count_self_crossings(run.mesh, kCrossingsShown);
    const std::uint64_t tool_crossings = count_self_crossings(tool.mesh, kCrossingsShown);
    if (target_crossings != 0 || tool_crossings != 0) {
        std::string text =
            "mesh-boolean refused: a boolean needs two solids whose faces do not pass through "
            "each other, or \"inside\" has no single answer.\n";
        auto count_text = [](std::uint64_t n) {
            return (n >= kCrossingsShown ? "at least " : "") + std::to_string(n);
        };
        if (target_crossings != 0) {
            const std::filesystem::path shown = in.empty() ? "shell-townhouse" : in;
            text += "  target (" + quoted_path(shown) +
                    ") crosses itself: " + count_text(target_crossings) + " pair(s) of faces\n";
        }
        if (tool_crossings != 0) {
            text += "  tool   (" + quoted_path(src) +
                    ") crosses itself: " + count_text(tool_crossings) + " pair(s) of faces\n";
        }
        std::cerr << text;
        return 2;
    }

    const float a = std::fabs(run.mesh.signed_volume());
    const float b = std::fabs(tool.mesh.signed_volume());
    Mesh result;
    std::string bound;
    if (op == "union") {
        result = csg_union(run.mesh, tool.mesh);
        bound = "union <= |a| + |b|";
    } else if (op == "subtract") {
        result = csg_subtract(run.mesh, tool.mesh);
        bound = "subtract <= |a|";
    } else if (op == "intersect") {
        result = csg_intersect(run.mesh, tool.mesh);
        bound = "intersect <= min(|a|, |b|)";
    } else {
        return refuse("mesh-boolean --op must be union, subtract or intersect (got \"" + op +
                      "\")\n");
    }
    if (result.count_alive_faces() == 0) {
        std::cerr << "mesh-boolean produced an EMPTY mesh. Both inputs were closed, so this is a "
                     "real answer for a disjoint --op intersect or for subtracting a solid from "
                     "itself -- but nothing will be written.\n";
        return 2;
    }
    const float r = std::fabs(result.signed_volume());
    run.mesh = std::move(result);
    if (!save_model(out, run.doc, run.materials, run.mesh)) return 1;
    std::cout << "mesh-boolean " << op << ": |a|=" << format_g(a) << " |b|=" << format_g(b)
              << " -> " << format_g(r) << " (" << bound << ")\n";
    const SolidInspectionReport after = inspected(run.mesh);
    std::cout << "  faces " << run.mesh.count_alive_faces() << ", holes " << after.naked_edges.size()
              << ", non-manifold vertices " << after.non_manifold_vertices.size()
              << " (a boolean of two closed solids must come back closed; both should read 0)"
              << ", saved to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
