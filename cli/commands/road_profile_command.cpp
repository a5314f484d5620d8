// The console's road-profile: a carriageway and batters along a centreline through the
// undoable road command run once. Sharp corners, reversed toe edges and coincident points are
// reported, not refused. Cost: one load, the engine (linear in the centreline), at most one
// save.
#include <iostream>

#include "cli/commands/site_handlers.h"
#include "cli/commands/site_model.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "generators/site_commands.h"

namespace zelkor {

// Returns 0 on success, 1 when the load or the save fails and 2 when the engine refuses the road,
// so a script can tell a bad file from bad geometry.
int cmd_road_profile(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::vector<Vec3>& centreline, const RoadProfileSpec& spec) {
    RoadProfileOptions options;
    options.half_width = spec.half_width;
    options.drop = spec.drop;
    options.slope = spec.slope;
    options.left_batter = spec.left;
    options.right_batter = spec.right;
    options.carriageway = spec.carriageway;
    options.mitre_limit = spec.a;
    options.material = 0;
    options.layer = 0;
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    // Counted before redo() because the command edits this mesh in place; the last report line
    // needs the earlier figure for its before->after pair.
    const std::uint64_t faces_before = mesh.count_alive_faces();
    // The command gets a pointer to the mesh inside the model, so the road is built in the same
    // mesh that save_if_asked later writes. The model has to outlive the command.
    MakeRoadProfileCommand command(&mesh, centreline, options);
    command.redo();
    const RoadProfileResult& r = command.result;
    // A refusal leaves before the save, so no output is written for it. A vertex of -1 means the
    // refusal is not tied to one centreline point, and the second line is left out.
    if (!r.ok) {
        std::cerr << "road-profile: " << r.message << "\n";
        if (r.first_bad_vertex != -1) {
            std::cerr << "  first bad centreline vertex: " << r.first_bad_vertex << "\n";
        }
        return 2;
    }
    // Saving ahead of the report means a failed save prints no figures that could pass for
    // success.
    if (!model.save_if_asked(out)) return 1;
    std::cout << "road-profile points=" << centreline.size()
              << " half_width=" << format_g(options.half_width)
              << " drop=" << format_g(options.drop) << " slope=" << format_g(options.slope)
              << ":1 run=" << format_g(r.run) << "\n";
    // This faces= counts what the command reports as its own, split into carriageway and
    // embankment; the one on the next line counts the live faces of the whole mesh.
    std::cout << "  faces=" << r.faces.size() << " (carriageway=" << r.carriageway
              << " embankment=" << r.embankment
              << ") centreline_length=" << format_g(r.centreline_length)
              << " carriageway_area=" << format_g(r.carriageway_area)
              << " embankment_area=" << format_g(r.embankment_area) << "\n";
    std::cout << "  sharp_corners=" << r.sharp_corners
              << " reversed_toe_edges=" << r.reversed_toe_edges
              << " coincident_points=" << r.coincident_points << " faces=" << faces_before << "->"
              << mesh.count_alive_faces() << "\n";
    print_saved_to(out);
    return 0;
}

}  // namespace zelkor
