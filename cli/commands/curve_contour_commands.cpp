// The console's curve and contour commands: add-curve and curves read the --in file
// directly (an empty model without it), contour-check gates the alive curves as terrain
// contours, contour-join closes digitising gaps through the undoable join, terrain-extrude
// raises flat faces to the contours above them through the undoable extrusion (which runs
// the same gate first). Cost: one load, the engine, at most one save.
#include <exception>
#include <iostream>

#include "cli/commands/site_handlers.h"
#include "cli/commands/site_model.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/mesh/curve_measure.h"
#include "core/persist/native_file.h"
#include "generators/site_commands.h"

namespace zelkor {
namespace {

// The model of add-curve and curves: the IN file as it stands, or an empty model.
bool read_model_or_empty(const std::filesystem::path& in, SiteModel& model) {
    // No input path is a success, not an error: the model stays as constructed, so add-curve can
    // start a new file and curves can list an empty table.
    if (in.empty()) return true;
    return read_model_file_or_say(in, model.doc, model.materials, model.mesh);
}

// Counts every open curve it is handed and does not look at the alive flag, so callers pass lists
// taken from alive_curves().
std::uint64_t count_open(const std::vector<Curve>& curves) {
    std::uint64_t open = 0;
    for (const Curve& c : curves) open += c.closed ? 0 : 1;
    return open;
}

std::string_view closed_word(bool closed) {
    return closed ? "closed" : "open";
}

// Begins with the colon because contour-check and contour-join each write their own name in front
// of it.
constexpr const char* kNoContours =
    ": this model carries no alive contours (add-curve, or a DXF import, is what puts them "
    "there)\n";

// The source fields have neutral names, so these assignments are what ties each one to its role in
// the extrusion. Keep them in step with whatever fills TerrainExtrudeOptions: a swapped pair of
// the same type still compiles and only shows in the results.
ExtrudeUpOptions extrude_up_options(const TerrainExtrudeOptions& t) {
    ExtrudeUpOptions o;
    o.level_tolerance = t.a;
    o.min_rise = t.b;
    o.min_face_area = t.c;
    o.sample_inset = t.d;
    o.run_check = t.flag_a;
    // The gate has its own tolerance, apart from level_tolerance above; changing one leaves the
    // other alone.
    o.check.tolerance = t.e;
    o.check.pair_budget = t.limit_a;
    o.check.max_grid_cells = t.limit_b;
    o.link_edges = t.flag_b;
    return o;  // material and layer stay unset: the built faces keep their source's
}

// The stream is a parameter because a refused extrusion sends these counts to standard error and a
// saved one to standard output.
void print_extrude_skips(const ExtrudeUpResult& r, std::ostream& out) {
    out << "  skipped: invalid=" << r.invalid << " not_horizontal=" << r.not_horizontal
        << " degenerate=" << r.degenerate << " off_face=" << r.off_face
        << " uncovered=" << r.uncovered << " already_at_level=" << r.already_at_level
        << " contour_below=" << r.contour_below << "\n";
}

}  // namespace

// contour-check and terrain-extrude both print their gate through this function, so the two
// reports keep the same keys in the same order.
void print_contour_gate(const ContourCheckResult& g, std::ostream& out) {
    out << "  gate: closed=" << g.closed << " open=" << g.open << " segments=" << g.segments
        << " crossings=" << g.crossings << " touches=" << g.touches
        << " worst_elevation_spread=" << format_g(g.worst_elevation_spread) << "\n";
    out << "  broadphase: pair_tests=" << g.pair_tests << " grid_cells=" << g.grid_cells
        << " grid_entries=" << g.grid_entries << "\n";
}

void print_contour_blame(const ContourCheckResult& g, std::ostream& err) {
    // -1 stands for no contour. Without a first one there is nothing to blame and no line is
    // printed, so callers may call this after any refusal.
    if (g.contour_a == -1) return;
    err << "  blame contour " << g.contour_a;
    // A fault of a single contour leaves contour_b at -1 and drops this part; the plan point and
    // both elevations are printed either way.
    if (g.contour_b != -1) err << " against contour " << g.contour_b;
    err << " at plan (" << format_g(g.point_x) << "," << format_g(g.point_y)
        << ") z=" << format_g(g.elevation_a) << " vs z=" << format_g(g.elevation_b) << "\n";
}

// Exit codes: 0 saved, 1 when the read, the folder or the write fails. The curve is added in
// memory first, so a failure before the write leaves the output file untouched.
int cmd_add_curve(const std::filesystem::path& in, const std::filesystem::path& out,
                  const std::vector<Vec3>& points, bool closed) {
    SiteModel model;
    if (!read_model_or_empty(in, model)) return 1;
    const std::uint32_t index = model.mesh.add_curve(points, closed);
    // The write below gets both the document and the working mesh, so the document's own mesh is
    // brought level first. This has to follow add_curve, or the document would keep a mesh without
    // the new curve.
    model.doc.model_mesh() = model.mesh;
    // The folder comes first: a folder that cannot be made stops the command before any
    // byte is written.
    try {
        // A bare file name has no parent part, so there is no folder to make.
        if (out.has_parent_path()) zelkor::create_directories(out.parent_path());
    } catch (const std::filesystem::filesystem_error& e) {
        // filesystem_error derives from std::exception, so this handler must stand before the
        // general one. The code's message gives the system's reason alone, as the path is already
        // printed.
        std::cerr << "Failed to save: " << quoted_path(out) << ": " << e.code().message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Failed to save: " << quoted_path(out) << ": " << e.what() << "\n";
        return 1;
    }
    // Declared outside the lambda because it is shared: the save fills it through the pointer, and
    // the failure line reads it afterwards.
    std::string why;
    if (!run_write(out,
                   [&] {
                       return save_native_model(out.string(), model.doc, model.materials,
                                                &model.mesh, &why);
                   },
                   why)) {
        std::cerr << "Failed to save: " << quoted_path(out) << reason_tail(why) << "\n";
        return 1;
    }
    // Reached only after the write succeeded. The count is of the points passed in: three points
    // without closing print "(3 points, open)".
    std::cout << "Added curve " << index << " (" << points.size() << " points, "
              << closed_word(closed) << "), saved to " << quoted_path(out) << "\n";
    return 0;
}

// Dead slots are listed too, so the number at the start of a row is the curve's place in the whole
// table. With three slots and one dead, the head line reads curves=2 slots=3 and three rows
// follow.
int cmd_curves(const std::filesystem::path& in) {
    SiteModel model;
    if (!read_model_or_empty(in, model)) return 1;
    const std::vector<Curve>& curves = model.mesh.curves();
    std::cout << "curves=" << model.mesh.count_alive_curves() << " slots=" << curves.size() << "\n";
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const Curve& c = curves[i];
        std::cout << i << "  " << (c.alive ? "alive" : "dead") << "  " << closed_word(c.closed)
                  << "  points=" << c.points.size() << "  len=" << format_g(c.length())
                  << "\n";
    }
    return 0;
}

// Exit codes: 0 usable as terrain, 1 an --out or a failed load, 2 no alive contours or a set the
// gate refuses.
int cmd_contour_check(const std::filesystem::path& in, bool out_given,
                      const ContourCheckOptions& options) {
    // Refused before the load, so that a caller who expects a written file learns at once that
    // there will be none.
    if (out_given) {
        std::cerr << "contour-check is read-only; it reports the contour set, it does not "
                     "repair it (that is contour-join)\n";
        return 1;
    }
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    // A separate list of the alive curves. Once a dead slot comes before a curve, its place here
    // is lower than the slot number that curves prints.
    const std::vector<Curve> curves = mesh.alive_curves();
    if (curves.empty()) {
        std::cerr << "contour-check" << kNoContours;
        return 2;
    }
    const ContourCheckResult gate = check_contours(curves, options);
    std::cout << "contour-check contours=" << curves.size() << " open=" << count_open(curves)
              << "\n";
    print_contour_gate(gate, std::cout);
    if (gate.ok) {
        std::cout << "  usable as terrain: YES (the level query is a function of x,y "
                     "everywhere)\n";
        return 0;
    }
    // Standard output is buffered; flushing it keeps the gate's numbers ahead of the refusal when
    // both streams go to the same place.
    std::cout.flush();
    std::cerr << "contour-check: " << gate.message << "\n";
    print_contour_blame(gate, std::cerr);
    return 2;
}

int cmd_contour_join(const std::filesystem::path& in, const std::filesystem::path& out,
                     const ContourJoinOptions& options) {
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    // Taken before redo() because the join edits this mesh in place, and the result line needs the
    // open count from before it.
    const std::vector<Curve> before = mesh.alive_curves();
    if (before.empty()) {
        std::cerr << "contour-join" << kNoContours;
        return 2;
    }
    // The command holds a pointer to the mesh and owns the result that r refers to, so both must
    // live until the last line is printed.
    JoinContourEndsCommand command(&mesh, options);
    command.redo();
    const ContourJoinResult& r = command.result;
    if (!r.ok) {
        std::cerr << "contour-join: " << r.message << "\n";
        if (r.contour != -1) std::cerr << "  blame contour " << r.contour << "\n";
        return 2;
    }
    // The save comes before the result lines, so a failed one returns 1 without having reported a
    // join on standard output.
    if (!model.save_if_asked(out)) return 1;
    // Read again from the edited mesh. Two open contours joined into one open contour print
    // contours=2->1 open_contours=2->1; had the join closed the loop, the last number would be 0.
    const std::vector<Curve> after = mesh.alive_curves();
    std::cout << "contour-join contours=" << r.contours_in << "->" << after.size()
              << " open_contours=" << count_open(before) << "->" << count_open(after)
              << " ends=" << r.ends << " joined=" << r.joined << " loops_closed=" << r.loops_closed
              << "\n";
    std::cout << "  left_open=" << r.left_open << " (no_partner=" << r.no_partner
              << " contested=" << r.contested << " elevation_mismatch=" << r.elevation_mismatch
              << " degenerate_loop=" << r.degenerate_loop << ")\n";
    std::cout << "  ambiguous_ends=" << r.ambiguous_ends
              << " duplicate_points_dropped=" << r.duplicate_points_dropped
              << " rewound=" << r.rewound << "\n";
    std::cout << "  worst_join_gap=" << format_g(r.worst_join_gap)
              << " worst_join_elevation_step=" << format_g(r.worst_join_elevation_step)
              << " worst_rejected_elevation_step=" << format_g(r.worst_rejected_elevation_step)
              << " worst_elevation_spread=" << format_g(r.worst_elevation_spread) << "\n";
    // An accepted join that changed nothing leaves the command a no-op: the curve table
    // was not rewritten.
    if (command.is_noop()) {
        std::cout << "  nothing to repair: the curve table was left exactly as found\n";
    }
    print_saved_to(out);
    return 0;
}

// Exit codes: 0 done, 1 a failed load or save, 2 no contours, no faces or a refused extrusion.
int cmd_terrain_extrude(const std::filesystem::path& in, const std::filesystem::path& out,
                        bool faces_given, const std::vector<std::uint32_t>& faces,
                        const TerrainExtrudeOptions& options) {
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    std::vector<Curve> contours = mesh.alive_curves();
    if (contours.empty()) {
        std::cerr << "terrain-extrude: this model carries no alive contours to extrude up to "
                     "(add-curve, or a DXF import, is what puts them there)\n";
        return 2;
    }
    // A given list is used as typed, with no filtering here; without --faces every alive face is
    // tried. The emptiness test below covers both cases.
    std::vector<std::uint32_t> chosen = faces_given ? faces : mesh.alive_faces();
    if (chosen.empty()) {
        std::cerr << "terrain-extrude: no alive faces to extrude\n";
        return 2;
    }
    // Both counts are taken now because the next steps destroy them: the contour list is moved
    // into the command, which leaves its size unspecified, and redo() changes the number of faces.
    const std::uint64_t faces_before = mesh.count_alive_faces();
    const std::uint64_t contour_count = contours.size();
    ExtrudeUpToContoursCommand command(&mesh, std::move(chosen), std::move(contours),
                                       extrude_up_options(options));
    command.redo();
    const ExtrudeUpResult& r = command.result;
    // Printed before the outcome is tested, so a refused run also shows its counts and the gate's
    // numbers.
    std::cout << "terrain-extrude contours=" << contour_count << " faces_in=" << r.faces_in
              << " extruded=" << r.extruded << "\n";
    print_contour_gate(r.gate, std::cout);
    // A refusal returns before the save, so no output is written. The blame line appears only when
    // the gate named a contour; the skip counts follow it on standard error.
    if (!r.ok) {
        std::cout.flush();
        std::cerr << "terrain-extrude: " << r.message << "\n";
        print_contour_blame(r.gate, std::cerr);
        print_extrude_skips(r, std::cerr);
        return 2;
    }
    if (!model.save_if_asked(out)) return 1;
    print_extrude_skips(r, std::cout);
    std::cout << "  samples_off_face=" << r.samples_off_face << " spanning=" << r.spanning
              << " ambiguous=" << r.ambiguous
              << " open_contours_ignored=" << r.open_contours_ignored << " rewound=" << r.rewound
              << " linked=" << r.linked << "\n";
    // faces_before was counted ahead of redo() and the second number is counted now, so a mesh
    // that grows from 6 to 10 alive faces prints faces=6->10.
    std::cout << "  levels=" << r.levels << " lowest=" << format_g(r.lowest)
              << " highest=" << format_g(r.highest) << " plateau_area=" << format_g(r.plateau_area)
              << " volume=" << format_g(r.volume) << " faces=" << faces_before << "->"
              << mesh.count_alive_faces() << "\n";
    print_saved_to(out);
    return 0;
}

}  // namespace zelkor
