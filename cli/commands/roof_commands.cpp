// flat-roof, pitched-roof and skeleton-roof: the plan outline is read before the model is
// loaded, one roof command runs once on the model mesh (no history kept), and the model is
// saved only when --out was given. A refused roof writes nothing; a model given by --in needs
// its own plan (the stock plan fits only the built-in townhouse).
#include <iostream>
#include <string>
#include <utility>

#include "cli/commands/generator_handlers.h"
#include "cli/commands/stair_document.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "generators/generator_commands.h"

namespace zelkor {
namespace {

// Material 0, layer 0, shared edges relinked, mitre limit 8 for the plan offsets.
RoofOptions console_roof_options() {
    RoofOptions options;
    options.link_shared_edges = true;
    options.mitre_limit = 8.0f;
    return options;
}

// Loads, builds, saves and prints the roof; LINE writes the command's own figures.
template <class Command, class Spec, class Line>
int run_roof(const CliOptions& o, const char* name, const Spec& spec, Line line) {
    std::vector<Vec2> ring;
    if (!parse_roof_plan(o.roof_plan, ring)) return 1;
    // The stock plan is the built-in townhouse's footprint; a model of one's own has its own.
    if (o.roof_plan.empty() && !o.in.empty()) {
        std::cerr << name
                  << ": give the outline to roof with --roof-plan \"X,Y X,Y ...\" (the stock "
                     "5 x 12 m plan is the built-in townhouse's, not this model's)\n";
        return 2;
    }
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(o.in, doc, materials, mesh)) return 1;
    const std::uint64_t before = mesh.count_alive_faces();
    Command command(mesh, std::move(ring), spec, console_roof_options());
    command.redo();
    const RoofResult& r = command.result;
    if (!r.ok) {
        std::cerr << name << ": " << r.message << "\n";
        return 2;
    }
    // Inputs too large for finite results (an overhang of 1e20 m) are refused, saved or not.
    if (std::string why = unusable_result_reason(mesh); !why.empty()) {
        std::cerr << name << ": " << why << "\n";
        return 2;
    }
    if (o.out_given && !save_model(o.out, doc, materials, mesh)) return 1;
    std::cout << name << " footprint=" << r.footprint << " roofed=" << r.roofed;
    line(r);
    std::cout << " faces=" << before << "->" << mesh.count_alive_faces();
    if (o.out_given) std::cout << ", saved to " << quoted_path(o.out);
    std::cout << "\n";
    return 0;
}

}  // namespace

bool parse_roof_plan(std::string_view text, std::vector<Vec2>& ring) {
    ring.clear();
    if (text.empty()) {
        ring = rectangle_outline(5.0f, 12.0f);  // the stock townhouse footprint
        return true;
    }
    std::vector<Vec3> points;
    std::string bad;
    if (!parse_xy_list(text, points, bad)) {
        std::cerr << "--roof-plan must be 3+ space-separated X,Y pairs";
        if (!bad.empty()) std::cerr << " (could not read \"" << bad << "\")";
        std::cerr << "\n";
        return false;
    }
    for (const Vec3& p : points) ring.push_back({p.x, p.y});
    if (ring.size() < 3) {
        std::cerr << "--roof-plan needs at least three points\n";
        return false;
    }
    return true;
}

int cmd_flat_roof(const CliOptions& o) {
    return run_roof<BuildFlatRoofCommand>(o, "flat-roof", o.flat_roof, [](const RoofResult& r) {
        std::cout << " slab=" << r.slab << " parapet=" << r.parapet << " fascia=" << r.fascia
                  << " volume=" << r.volume << " solids=" << r.solids
                  << " bevelled=" << r.bevelled;
    });
}

int cmd_pitched_roof(const CliOptions& o) {
    return run_roof<BuildPitchedRoofCommand>(
        o, "pitched-roof", o.pitched_roof, [](const RoofResult& r) {
            std::cout << " contours=" << r.contours << " apex_inset=" << r.apex_inset
                      << " apex_height=" << r.apex_height
                      << " ridge_deviation=" << r.ridge_deviation << " volume=" << r.volume
                      << " collapsed_offsets=" << r.collapsed_offsets;
        });
}

int cmd_skeleton_roof(const CliOptions& o) {
    return run_roof<BuildSkeletonRoofCommand>(
        o, "skeleton-roof", o.skeleton_roof, [](const RoofResult& r) {
            std::cout << " facets=" << r.facets << " nodes=" << r.nodes << " arcs=" << r.arcs
                      << " edge_events=" << r.edge_events << " split_events=" << r.split_events
                      << " apex_inset=" << r.apex_inset << " apex_height=" << r.apex_height
                      << " ridge_deviation=" << r.ridge_deviation
                      << " planarity=" << r.planarity << " volume=" << r.volume;
        });
}

}  // namespace zelkor
