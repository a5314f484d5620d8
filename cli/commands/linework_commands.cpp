// The console's massing commands: massing-chain chains the alive curves' plan linework into
// rings and reports it (read-only), generate-buildings chains the same linework and extrudes
// the footprints through the undoable building command, merge-buildings fuses abutting masses
// through the undoable merge. Cost: one load, the engine, at most one save.
#include <iostream>

#include "cli/commands/site_handlers.h"
#include "cli/commands/site_model.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "generators/site_commands.h"

namespace zelkor {
namespace {

// Translates the shared option record into the chaining engine's terms: tolerance is the shortest
// segment length, flag_a turns on noding at T junctions, flag_b turns on spur pruning and limit
// caps the segments. Both chaining commands go through here, so equal options make them chain
// alike.
ChainOptions chain_options(const MassingChainOptions& m) {
    ChainOptions o;
    o.weld_tolerance = m.chain_weld_tolerance;
    o.min_segment_length = m.tolerance;
    o.node_t_junctions = m.flag_a;
    o.prune_spurs = m.flag_b;
    o.max_segments = m.limit;
    return o;
}

// Starts with a colon because the caller prints its command word first.
constexpr const char* kNoCurves =
    ": this model carries no alive curves to chain (add-curve, or a DXF import, is what puts "
    "them there)\n";

}  // namespace

// Flattens the curves to plan by dropping z, so curves at different heights can meet in the
// result. The curve count covers only those that contributed segments, not all curves of the mesh.
CurvePlanSegments alive_curve_plan_segments(const Mesh& mesh) {
    CurvePlanSegments out;
    for (const Curve& c : mesh.curves()) {
        if (!c.alive || c.points.size() < 2) continue;
        ++out.curves;
        const std::vector<Vec3>& p = c.points;
        // An open curve of n points gives n - 1 segments: four corners of a square give three
        // here, and the closing line below adds the fourth.
        for (std::size_t i = 1; i < p.size(); ++i) {
            out.segments.push_back({{p[i - 1].x, p[i - 1].y}, {p[i].x, p[i].y}});
        }
        // Closed curves do not need to repeat their first point. One that does repeat it adds a
        // zero-length segment here, and a closed curve of two points adds its single segment a
        // second time in reverse. The chaining result has counts for both zero-length and
        // duplicate segments.
        if (c.closed) out.segments.push_back({{p.back().x, p.back().y}, {p[0].x, p[0].y}});
    }
    return out;
}

// The segment and curve counts are passed in because they describe the input, while the other
// figures come from the chaining result. It is called before the result's ok flag is tested, so
// the counts are also shown when chaining failed.
void print_linework_report(const LineworkChainResult& r, std::uint64_t segments,
                           std::uint64_t curves, std::ostream& out) {
    out << "  linework: curves=" << curves << " segments=" << segments << " nodes=" << r.nodes
        << " arcs=" << r.arcs << " junction_nodes=" << r.junction_nodes << "\n";
    out << "  drawing faults: crossings=" << r.crossings
        << " collinear_overlaps=" << r.collinear_overlaps
        << " pinched_regions=" << r.pinched_regions
        << " degenerate_regions=" << r.degenerate_regions << "\n";
    out << "  rodorad: zero_length=" << r.zero_length
        << " duplicate_segments=" << r.duplicate_segments
        << " t_junctions_noded=" << r.t_junctions_noded << " pruned_segments=" << r.pruned_segments
        << " nesting_fallbacks=" << r.nesting_fallbacks << "\n";
    out << "  rings=" << r.rings.size() << " outer_regions=" << r.outer_regions << "\n";
}

// Exit code 1 means a given --out or a failed load, 2 means there was nothing to chain or the
// chaining failed, and 0 means the rings were listed.
int cmd_massing_chain(const std::filesystem::path& in, bool out_given,
                      const MassingChainOptions& options) {
    if (out_given) {
        std::cerr << "massing-chain is read-only; it reports the linework, it does not build "
                     "(that is generate-buildings)\n";
        return 1;
    }
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    const CurvePlanSegments plan = alive_curve_plan_segments(mesh);
    if (plan.segments.empty()) {
        std::cerr << "massing-chain" << kNoCurves;
        return 2;
    }
    const LineworkChainResult r = chain_linework_to_rings(plan.segments, chain_options(options));
    std::cout << "massing-chain weld_tol=" << format_g(options.chain_weld_tolerance) << "\n";
    print_linework_report(r, plan.segments.size(), plan.curves, std::cout);
    if (!r.ok) {
        // Standard output is flushed first so that the report appears ahead of the error when both
        // streams go to the same terminal.
        std::cout.flush();
        std::cerr << "massing-chain: " << r.message << "\n";
        return 2;
    }
    for (std::size_t i = 0; i < r.rings.size(); ++i) {
        const LineworkRing& ring = r.rings[i];
        std::cout << "  ring " << i << "  " << (ring.hole ? "hole  " : "outer ")
                  << " depth=" << ring.depth << " points=" << ring.points.size()
                  << " area=" << format_g(ring.area) << " parent=";
        // A negative parent means the ring has none and prints as a dash.
        if (ring.parent < 0) {
            std::cout << "-";
        } else {
            std::cout << ring.parent;
        }
        std::cout << "\n";
    }
    return 0;
}

// The linework is chained exactly as in massing-chain, so that command can preview the rings this
// one will extrude. Failures after the load return 2, except a failed save, which returns 1.
int cmd_generate_buildings(const std::filesystem::path& in, const std::filesystem::path& out,
                           float base_z, float height, const MassingChainOptions& chain,
                           const BuildingBatchOptions& batch) {
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    const CurvePlanSegments plan = alive_curve_plan_segments(mesh);
    if (plan.segments.empty()) {
        std::cerr << "generate-buildings" << kNoCurves;
        return 2;
    }
    const LineworkChainResult chained =
        chain_linework_to_rings(plan.segments, chain_options(chain));
    std::cout << "generate-buildings base_z=" << format_g(base_z) << " height=" << format_g(height)
              << "\n";
    print_linework_report(chained, plan.segments.size(), plan.curves, std::cout);
    if (!chained.ok) {
        std::cout.flush();
        std::cerr << "generate-buildings: the linework could not be chained: " << chained.message
                  << "\n";
        return 2;
    }
    std::vector<BuildingFootprint> footprints =
        footprints_from_rings(chained.rings, base_z, height);
    // The count must be printed before the footprints are moved into the command.
    std::cout << "  footprints=" << footprints.size() << "\n";
    // Taken before redo, because the closing line compares it with the count after the extrusion.
    const std::uint64_t faces_before = mesh.count_alive_faces();
    // The batch record's plain flags get their meaning here: flag_a selects n-gon caps for convex
    // footprints, flag_b the audit and flag_c the linking of shared edges.
    MassingOptions options;
    options.skip_invalid = batch.skip_invalid;
    options.convex_ngon_caps = batch.flag_a;
    options.audit = batch.flag_b;
    options.link_shared_edges = batch.flag_c;
    // The command works on the loaded model's own mesh through a pointer, which is why saving the
    // model afterwards writes the new buildings. Its result is read only after redo.
    GenerateBuildingsCommand command(&mesh, std::move(footprints), options);
    command.redo();
    const MassingResult& r = command.result;
    if (!r.ok) {
        std::cout.flush();
        std::cerr << "generate-buildings: " << r.message << "\n";
        // A value of -1 means the failure is not tied to one footprint, so no footprint line is
        // printed.
        if (r.failed_footprint != -1) {
            std::cerr << "  footprint " << r.failed_footprint << ": "
                      << footprint_issue_name(r.issue) << "\n";
        }
        if (command.rolled_back) {
            std::cerr << "  the prism refused a footprint the validator had passed AFTER "
                         "buildings were already extruded; the partial batch was rolled back "
                         "and NOTHING was left in the model\n";
        }
        return 2;
    }
    // Saving comes before the success figures, so a failed save prints none of them.
    if (!model.save_if_asked(out)) return 1;
    std::cout << "  buildings=" << r.buildings.size() << " skipped=" << r.skipped.size()
              << " faces=" << r.faces << " area=" << format_g(r.area)
              << " volume=" << format_g(r.volume) << " unsound=" << r.unsound << "\n";
    for (std::size_t k = 0; k < r.skipped.size(); ++k) {
        // The issue list may be shorter than the list of skipped footprints; a missing entry is
        // reported as issue 0 instead of being read past the end.
        const std::uint8_t issue = k < r.skipped_issues.size() ? r.skipped_issues[k] : 0;
        std::cout << "  skipped footprint " << r.skipped[k] << ": " << footprint_issue_name(issue)
                  << "\n";
    }
    for (const BuiltMass& b : r.buildings) {
        // A building is sound when its Euler number equals the expected one and it has no naked or
        // non-manifold pairs. For a plain box, 8 vertices - 12 edges + 6 faces = 2. The others are
        // listed for information only: the model is already saved and the exit code stays 0.
        if (b.euler == b.expected && b.naked_pairs == 0 && b.nonmanifold_pairs == 0) continue;
        std::cout << "  UNSOUND building " << b.footprint << ": V=" << b.V << " E=" << b.E
                  << " F=" << b.F << " euler=" << b.euler << " (expected " << b.expected
                  << ") naked_pairs=" << b.naked_pairs
                  << " nonmanifold_pairs=" << b.nonmanifold_pairs << "\n";
    }
    std::cout << "  faces " << faces_before << "->" << mesh.count_alive_faces() << "\n";
    print_saved_to(out);
    return 0;
}

// Follows the same order as generate-buildings: count the faces, run the command on the loaded
// mesh, stop with 2 on a refusal, save, then report.
int cmd_merge_buildings(const std::filesystem::path& in, const std::filesystem::path& out,
                        const MergeBuildingsOptions& options) {
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    const std::uint64_t faces_before = mesh.count_alive_faces();
    MergeSolidBuildingsCommand command(&mesh, options);
    command.redo();
    const MergeBuildingsResult& r = command.result;
    if (!r.ok) {
        std::cerr << "merge-buildings: " << r.message << "\n";
        return 2;
    }
    if (!model.save_if_asked(out)) return 1;
    std::cout << "merge-buildings welded_vertices=" << r.welded_vertices
              << " retired_faces=" << r.retired_faces << " linked_pairs=" << r.linked_pairs
              << " faces=" << faces_before << "->" << mesh.count_alive_faces() << "\n";
    std::cout << "  top_faces=" << r.top_faces_before << "->" << r.top_faces_after
              << " volume=" << format_g(r.volume_before) << "->" << format_g(r.volume_after)
              << " partial_overlaps=" << r.partial_overlaps << "\n";
    // Partial overlaps are reported by face number on standard output and do not change the exit
    // code.
    if (!r.overlap_faces.empty()) {
        std::cout << "  partial overlap faces:";
        for (const std::uint32_t f : r.overlap_faces) std::cout << " " << f;
        std::cout << "\n";
    }
    // All three counts must be zero for this line; a weld alone already counts as a merge. The
    // save has been handled by then as for any other run, and the command still returns 0.
    if (r.welded_vertices == 0 && r.retired_faces == 0 && r.linked_pairs == 0) {
        std::cout << "  nothing merged: the mesh was left exactly as found (running Merge twice "
                     "is this, and it is not an error)\n";
    }
    print_saved_to(out);
    return 0;
}

}  // namespace zelkor
