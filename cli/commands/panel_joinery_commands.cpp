// The console's board emission and joint cutting. A cutting handler prints its request
// before anything is loaded, so a failed load still shows what was asked; a refused joint
// is taken back by the command's own copy of the mesh and nothing is written; a made joint
// is saved before its figures are printed, so a failed save prints no figures.
#include "cli/commands/panel_joinery_commands.h"

#include <cmath>
#include <iostream>
#include <string>

#include "cli/commands/command_output.h"
#include "cli/commands/option_words.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "generators/joinery_commands.h"

namespace zelkor {
namespace {

// Space left between board A and a board B that was given no origin, in metres. It keeps facing
// sides of the two boards from coinciding, which matters because emitting a board welds unlinked
// seams across the whole mesh.
constexpr float kBoardBGap = 0.05f;

// The tail brings its own indent and no closing punctuation, because the undo clause and the
// semicolon are appended to it. The undo clause appears only when the last argument is true;
// cut_one passes the command's is_noop() there. All of it goes to standard error, while the
// request line went to standard output.
void print_refusal(std::string_view name, std::string_view reason, std::string_view tail,
                   bool ran) {
    std::cerr << name << " refused: " << reason << "\n"
              << tail << (ran ? " and no undo slot was taken" : "")
              << "; the mesh is as it was found\n";
}

// Saves when OUT is given, then prints the figures and the saved line; a failed save
// prints nothing more.
template <class Print>
int save_then_print(const std::filesystem::path& out, Document& doc,
                    const MaterialLibrary& materials, const Mesh& mesh, Print print) {
    // An empty path short-circuits the test, so no save is attempted and the figures still print.
    // Exit code 1 marks a file problem, as for a failed load, and stays distinct from the 2 of a
    // refused joint.
    if (!out.empty() && !save_model(out, doc, materials, mesh)) return 1;
    // The printers passed in hold references to the caller's command and mesh. They must therefore
    // run here, before this function returns, and not be stored for later.
    print();
    if (!out.empty()) std::cout << "  saved to " << quoted_path(out) << "\n";
    return 0;
}

// Emits one board; the refusal text when the box is not a board.
bool emit_board(Mesh& mesh, const PanelBox& box, const PanelOptions& options,
                PanelResult& result) {
    // The command lives only for this call, so a fixture board cannot be undone afterwards. The
    // result is copied out before the command is destroyed, and a second call with the same result
    // object overwrites the first board's figures.
    EmitPanelCommand command(mesh, box, options);
    command.redo();
    result = command.result;
    return result.ok;
}

// One joint on one board: request line, model, the command once, then refusal or figures.
template <class Command, class Spec, class Print>
int cut_one(const std::filesystem::path& in, const std::filesystem::path& out,
            const PanelBox& box, const Spec& spec, const PanelOptions& options,
            const std::string& request, std::string_view name, std::string_view tail,
            Print print) {
    // Callers build this text in full, newline included, so the line is complete even if the load
    // below fails.
    std::cout << request;
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    // The box has two uses: without an input file it is the fixture board to emit, and in both
    // cases it tells the joint command which board to cut. No second board is asked for here.
    if (!resolve_panel_input(in, doc, materials, mesh, box, std::nullopt, options)) return 1;
    // A Command type used with this template must be constructible from mesh, box, spec and
    // options, and must offer redo(), is_noop() and a result with ok and message. The constructor
    // does not cut; redo() does, and it runs once.
    Command command(mesh, box, spec, options);
    command.redo();
    if (!command.result.ok) {
        print_refusal(name, command.result.message, tail, command.is_noop());
        // A refusal returns before save_then_print, so an output file is left unwritten even when
        // a path was given.
        return 2;
    }
    // The mesh is handed over beside the document because the joint was cut in this local mesh.
    // The lambda refers to the command's result, which stays alive until the call has finished.
    return save_then_print(out, doc, materials, mesh, [&] { print(command.result); });
}

// Makes an owning string, so the request lines can join the name to literals and numbers with +.
std::string side_text(BoardSide side) {
    return std::string(board_side_name(side));
}

}  // namespace

// Sets just the two fields the command line controls; the others keep the defaults of
// PanelOptions.
PanelOptions panel_options(const PanelCutOptions& cut) {
    PanelOptions options;
    options.weld_eps = cut.weld_eps;
    // All ones is the engines' -1: the material of the face that was cut.
    options.cut_material = static_cast<std::int32_t>(cut.cut_material);
    return options;
}

// Edits a copy of the typed options and converts it at the end. The given flags decide what is
// inherited, not the values, so a typed extent that happens to equal a default still counts as
// typed.
PanelBox panel_b_box(const CliOptions& options) {
    const PanelBoxOptions& a = options.panel_a;
    PanelBoxOptions b = options.panel_b;
    if (!b.length_given) b.length = a.length;
    if (!b.width_given) b.width = a.width;
    if (!b.thickness_given) b.thickness = a.thickness;
    // Only Y moves, and by A's width, not B's. With A at the origin and 0.6 wide, B starts at Y
    // 0.65; a wider or narrower B starts at the same place. A typed origin replaces all three
    // coordinates.
    if (!options.panel_b_origin_given) b.origin = a.origin + Vec3{0.0f, a.width + kBoardBGap, 0.0f};
    return b.to_panel_box();
}

GrooveSpec groove_request(const CliOptions& options) {
    // Side, run, offset and stops stay exactly as typed; the purpose below can change nothing but
    // width and depth.
    GrooveSpec spec = options.groove;
    if (options.groove_purpose_given) {
        // Applied after the scan, so a typed width or depth wins whatever the order.
        const GrooveSpec purpose =
            groove_for_hardware(options.groove_purpose, spec.side, spec.run, spec.offset);
        // Each size is decided on its own. With a typed width of 0.006 and no typed depth, the
        // width stays 0.006 and the depth comes from the purpose.
        if (!options.groove_width_given) spec.width = purpose.width;
        if (!options.groove_depth_given) spec.depth = purpose.depth;
    }
    return spec;
}

TenonSpec tenon_request(const CliOptions& options, bool mortise) {
    const PanelBox box = options.panel_a.to_panel_box();
    // Forces the sign that cmd_panel_tenon reads as a mortise: typed lengths of 0.04 and -0.04
    // both become -0.04. It has to be settled before centered_tenon is called, since that takes
    // the signed length.
    const float length = mortise ? -std::fabs(options.tenon_length) : options.tenon_length;
    TenonSpec spec = centered_tenon(box, options.tenon_axis, options.tenon_at_max,
                                    options.tenon_u_size, options.tenon_v_size, length);
    // These overrides must follow centered_tenon, which fills in both offsets and would otherwise
    // replace the typed ones. Giving just the u offset leaves v centred.
    if (options.tenon_u_offset_given) spec.u_offset = options.tenon_u_offset;
    if (options.tenon_v_offset_given) spec.v_offset = options.tenon_v_offset;
    return spec;
}

bool resolve_panel_input(const std::filesystem::path& in, Document& doc,
                         MaterialLibrary& materials, Mesh& mesh, const PanelBox& box_a,
                         const std::optional<PanelBox>& box_b, const PanelOptions& options) {
    // With an input file the boxes are not looked at here, and no fixture line is printed; whether
    // they suit the loaded model is left to the joint command.
    if (!in.empty()) return load_model_or_default(in, doc, materials, mesh);
    materials = default_material_library();
    PanelResult emitted;
    // A box that cannot be emitted makes the cutting handlers return 1, like a failed load. The
    // same box given to panel-emit returns 2, because there the board itself is the request.
    if (!emit_board(mesh, box_a, options, emitted)) {
        std::cerr << "the --panel-* box is not a board: " << emitted.message << "\n";
        return false;
    }
    // B goes into the same mesh as A. The optional is tested first, so it is never dereferenced
    // when empty. If B fails, A is already in the mesh, but the caller stops on false before
    // anything can be saved.
    if (box_b && !emit_board(mesh, *box_b, options, emitted)) {
        std::cerr << "the --panel-b-* box is not a board: " << emitted.message << "\n";
        return false;
    }
    // Printed after the emissions have succeeded, so the count never includes a board that was not
    // made.
    std::cout << "  fixture: no --in, so " << (box_b ? 2 : 1)
              << " board(s) were emitted at the --panel-* box first\n";
    return true;
}

// Only reports. A "solid: NO" leaves the exit code at 0, so a script that needs a closed solid has
// to read this line and not the exit code.
void print_joinery_report(const ReringStats& r) {
    const SolidCheck& s = r.solid;
    std::cout << "  mesh: faces_erased=" << r.faces_erased << " faces_added=" << r.faces_added
              << " vertices_added=" << r.vertices_added << " linked_pairs=" << r.linked_pairs
              << " stray_edges_retired=" << r.stray_edges_retired
              << " edge_records_rehomed=" << r.edge_records_rehomed
              << " half_edge_naked_edges=" << r.half_edge_naked_edges << "\n";
    std::cout << "  solid: " << (s.is_solid ? "YES" : "NO") << " F=" << s.faces
              << " V=" << s.vertices << " E=" << s.edges << " euler=" << s.euler
              << " open_edges=" << s.open_edges << " nonmanifold=" << s.nonmanifold
              << " reversed_pairs=" << s.reversed_pairs << " volume=" << format_g(s.volume)
              << "\n";
}

void print_remaining_thickness(float remaining, float extent) {
    std::cout << "  remaining_thickness=" << format_g(remaining) << " of " << format_g(extent);
    // Guards the division: a zero extent prints the two lengths without a percentage. With 0.012
    // left of 0.018 the share is about 66.7%.
    if (extent > 0.0f) {
        std::cout << " (" << format_g(remaining / extent * 100.0f) << "% of the board left)";
    }
    // The leading newline ends the line begun above, whether or not a percentage was added to it.
    std::cout << "\n  NOTE: measured from the BOARD, not from what an earlier cut left -- there "
                 "is no volume boolean here, so two features cut from different faces cannot "
                 "see each other\n";
}

int cmd_panel_emit(const std::filesystem::path& in, const std::filesystem::path& out,
                   const PanelBox& box, const PanelOptions& options) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    // Does not go through resolve_panel_input, which would emit this same board as a fixture first
    // and leave two of them in the mesh. A loaded model gains the board; without one it is emitted
    // into an empty mesh.
    if (!in.empty()) {
        if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    } else {
        materials = default_material_library();
    }
    // Has to be taken before redo(), or the "faces before->after" line would show no change.
    const std::uint64_t before = mesh.count_alive_faces();
    EmitPanelCommand command(mesh, box, options);
    command.redo();
    // This volume is the plain product of the requested extents, for example 2 x 0.6 x 0.018 =
    // 0.0216. The one on the solid line below comes from the emission's own solid check, so the
    // two can be compared.
    std::cout << "panel-emit " << format_g(box.length) << "x" << format_g(box.width) << "x"
              << format_g(box.thickness) << " at " << xyz_text(box.origin)
              << " volume=" << format_g(box.length * box.width * box.thickness) << "\n";
    const PanelResult& r = command.result;
    // Worded here and not through print_refusal, whose text ends with the undo clause used for
    // cuts.
    if (!r.ok) {
        std::cerr << "panel-emit refused: " << r.message << "\n"
                  << "  nothing was emitted; the mesh is as it was found\n";
        return 2;
    }
    return save_then_print(out, doc, materials, mesh, [&] {
        std::cout << "  sides:";
        // Sides are consecutive integers from 0, and face_ids is indexed by the same number, so
        // each name is paired with the face emitted for that side.
        for (BoardSide side = 0; side < kBoardSideCount; ++side) {
            std::cout << " " << board_side_name(side) << "=" << r.face_ids[side];
        }
        std::cout << "\n  solid: " << (r.solid.is_solid ? "YES" : "NO") << " F=" << r.solid.faces
                  << " V=" << r.solid.vertices << " E=" << r.solid.edges
                  << " euler=" << r.solid.euler << " open_edges=" << r.solid.open_edges
                  << " volume=" << format_g(r.solid.volume) << "\n";
        std::cout << "  linked_pairs=" << r.linked_pairs
                  << " (mesh-wide: emitting a board also welds any other unlinked seam it "
                     "finds)\n";
        std::cout << "  faces " << before << "->" << mesh.count_alive_faces() << "\n";
    });
}

int cmd_panel_groove(const std::filesystem::path& in, const std::filesystem::path& out,
                     const PanelBox& box, const GrooveSpec& spec, const PanelOptions& options) {
    // The numbers come from the final spec, so a width or depth supplied by a hardware purpose
    // shows here as the value that will really be cut.
    const std::string request = "panel-groove side=" + side_text(spec.side) +
                                " run=" + std::string(panel_axis_name(spec.run)) +
                                " offset=" + format_g(spec.offset) +
                                " width=" + format_g(spec.width) + " depth=" +
                                format_g(spec.depth) + " stops=" + format_g(spec.stop_start) +
                                "," + format_g(spec.stop_end) + "\n";
    // Only the command type is spelled out; the spec and printer types are deduced from the
    // arguments.
    return cut_one<CutGrooveCommand>(
        in, out, box, spec, options, request, "panel-groove", "  nothing was cut",
        [&](const GrooveResult& r) {
            std::cout << "  cut: open_ends=" << r.open_ends
                      << " through=" << (r.through ? "yes" : "no")
                      << " cut_length=" << format_g(r.cut_length)
                      << " floor_area=" << format_g(r.floor_area)
                      << " removed_volume=" << format_g(r.removed_volume) << "\n";
            // Two opposite sides share one axis, so integer division turns a side into its axis: 0
            // and 1 give 0, 2 and 3 give 1, 4 and 5 give 2. The extent is thus the board's size in
            // the direction of the groove's depth.
            print_remaining_thickness(r.remaining_thickness, box.extent(spec.side / 2));
            print_joinery_report(r.stats);
        });
}

int cmd_panel_rabbet(const std::filesystem::path& in, const std::filesystem::path& out,
                     const PanelBox& box, const RabbetSpec& spec, const PanelOptions& options) {
    const std::string request = "panel-rabbet side=" + side_text(spec.side) +
                                " edge=" + side_text(spec.edge) +
                                " width=" + format_g(spec.width) +
                                " depth=" + format_g(spec.depth) + "\n";
    return cut_one<CutRabbetCommand>(
        in, out, box, spec, options, request, "panel-rabbet", "  nothing was cut",
        [&](const RabbetResult& r) {
            // A rabbet takes material in two directions. The remaining width is set against the
            // extent along the edge's axis, while the remaining thickness below uses the side's
            // axis.
            std::cout << "  cut: cut_length=" << format_g(r.cut_length)
                      << " shoulder_area=" << format_g(r.shoulder_area)
                      << " removed_volume=" << format_g(r.removed_volume)
                      << " remaining_width=" << format_g(r.remaining_width) << " of "
                      << format_g(box.extent(spec.edge / 2)) << "\n";
            print_remaining_thickness(r.remaining_thickness, box.extent(spec.side / 2));
            print_joinery_report(r.stats);
        });
}

int cmd_panel_rabbet_pair(const std::filesystem::path& in, const std::filesystem::path& out,
                          const PanelBox& box_a, const PanelBox& box_b,
                          const RabbetPairSpec& spec, const PanelOptions& options) {
    // Follows the steps of cut_one by hand, since that helper takes one box and one result, while
    // this joint has two boards and a result for each.
    std::cout << "panel-rabbet-pair a=" << board_side_name(spec.a_side) << "/"
              << board_side_name(spec.a_edge) << " b=" << board_side_name(spec.b_side) << "/"
              << board_side_name(spec.b_edge) << " lap=" << format_g(spec.lap)
              << " depths=" << format_g(spec.a_depth) << "," << format_g(spec.b_depth)
              << " clearance=" << format_g(spec.clearance)
              << " female=" << (spec.b_female ? "B" : "A") << "\n";
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!resolve_panel_input(in, doc, materials, mesh, box_a, box_b, options)) return 1;
    // Counted after the fixture boards are in place, so the later difference belongs to the joint
    // alone.
    const std::uint64_t before = mesh.count_alive_faces();
    CutRabbetPairCommand command(mesh, box_a, box_b, spec, options);
    command.redo();
    const RabbetPairResult& r = command.result;
    if (!r.ok) {
        // Ends without a newline on purpose: A and B share one line, closed by the newline written
        // after both calls.
        auto half = [](std::string_view key, const RabbetResult& h) {
            std::cerr << "  " << key << ".ok=" << (h.ok ? 1 : 0);
            if (!h.message.empty()) std::cerr << " (" << h.message << ")";
        };
        std::cerr << "panel-rabbet-pair refused: " << r.message << "\n";
        half("a", r.a);
        half("b", r.b);
        std::cerr << "\n";
        // A's own ok is still set when A was cut and B then refused, which is how the two refusals
        // are told apart. The counts printed show the restoration: with A's cut taken back out,
        // they are equal.
        if (r.a.ok) {
            std::cerr << "  the module cut A before B refused -- the command's snapshot took A's "
                         "cut back out, so NOTHING was left in the model (alive faces "
                      << before << "->" << mesh.count_alive_faces() << ")\n";
        } else {
            std::cerr << "  neither board was touched: every SPEC-level check for both boards "
                         "runs before either cut\n";
        }
        return 2;
    }
    return save_then_print(out, doc, materials, mesh, [&] {
        std::cout << "  fit: tongue_a=" << format_g(r.tongue_a)
                  << " tongue_b=" << format_g(r.tongue_b)
                  << " assembled_thickness=" << format_g(r.assembled_thickness)
                  << " proud=" << format_g(r.proud) << " end_slack=" << format_g(r.end_slack)
                  << "\n";
        // An exactly flush lap prints neither line. The sunk case flips the sign to show a size,
        // so a proud value of -0.001 reads as SUNK by 0.001.
        if (r.proud > 0.0f) {
            std::cout << "  the lap stands PROUD by " << format_g(r.proud)
                      << " m -- a shadow line if you meant it\n";
        } else if (r.proud < 0.0f) {
            std::cout << "  the lap is SUNK by " << format_g(-r.proud)
                      << " m -- it wants a facing if you meant it\n";
        }
        auto half = [](std::string_view key, const RabbetResult& h) {
            std::cout << "  " << key << ": cut_length=" << format_g(h.cut_length)
                      << " shoulder_area=" << format_g(h.shoulder_area)
                      << " removed_volume=" << format_g(h.removed_volume) << "\n";
            print_joinery_report(h.stats);
        };
        half("A", r.a);
        half("B", r.b);
        std::cout << "  faces " << before << "->" << mesh.count_alive_faces() << "\n";
    });
}

int cmd_panel_tenon(const std::filesystem::path& in, const std::filesystem::path& out,
                    const PanelBox& box, const TenonSpec& spec, const PanelOptions& options) {
    // The sign of the length is the only thing that separates the two commands here. It picks the
    // printed name, the label on the cut line and whether a remaining thickness is reported.
    const bool mortise = spec.length < 0.0f;
    const std::string_view name = mortise ? "panel-mortise" : "panel-tenon";
    // The u and v entries read as offset+size, not as a sum to work out: u=0.1+0.2 is a footprint
    // that starts at 0.1 and is 0.2 long.
    const std::string request = std::string(name) +
                                " axis=" + std::string(panel_axis_name(spec.axis)) +
                                " at=" + (spec.at_max ? "max" : "min") +
                                " u=" + format_g(spec.u_offset) + "+" + format_g(spec.u_size) +
                                " v=" + format_g(spec.v_offset) + "+" + format_g(spec.v_size) +
                                " length=" + format_g(spec.length) + "\n";
    return cut_one<CutTenonCommand>(
        in, out, box, spec, options, request, name, "  nothing was cut",
        [&](const TenonResult& r) {
            std::cout << "  cut: " << (mortise ? "Mortise" : "Tenon")
                      << " projection=" << format_g(r.projection)
                      << " footprint_area=" << format_g(r.footprint_area)
                      << " cheek_area=" << format_g(r.cheek_area)
                      // The wood the joint adds or takes away, as a size: the line's
                      // first word says which (the result's own field is signed).
                      << " volume_change=" << format_g(std::fabs(r.volume_change)) << "\n"
                      << "  cheek_area is the glue area -- the number that says whether the "
                         "joint holds\n";
            // Reported for a mortise alone, because it sinks into the board. The spec already
            // holds an axis, so there is no halving as with a side number.
            if (mortise) print_remaining_thickness(r.remaining_thickness, box.extent(spec.axis));
            print_joinery_report(r.stats);
        });
}

int cmd_panel_dowels(const std::filesystem::path& in, const std::filesystem::path& out,
                     const PanelBox& box, const DowelSpec& spec, const PanelOptions& options) {
    const std::string request =
        "panel-dowels side=" + side_text(spec.side) +
        " row=" + std::string(panel_axis_name(spec.row)) +
        " row_offset=" + format_g(spec.row_offset) + " first=" + format_g(spec.first) +
        " pitch=" + format_g(spec.pitch) + " count=" + std::to_string(spec.count) +
        " diameter=" + format_g(spec.diameter) + " depth=" + format_g(spec.depth) +
        " segments=" + std::to_string(spec.segments) + "\n";
    return cut_one<DrillDowelsCommand>(
        in, out, box, spec, options, request, "panel-dowels", "  nothing was drilled",
        [&](const DowelResult& r) {
            // In 64 bits: a long row of many-sided bores overflows 32.
            const std::int64_t expected =
                2 + static_cast<std::int64_t>(r.holes) *
                        (static_cast<std::int64_t>(spec.segments) + 2);
            // The formula counts the triangles of a rectangle with holes: 4 corners plus
            // holes*segments points, plus 2 per hole, minus 2. For 8 holes of 16 segments that is
            // 2 + 8*18 = 146.
            std::cout << "  drilled: holes=" << r.holes
                      << " row_length=" << format_g(r.row_length)
                      << " removed_volume=" << format_g(r.removed_volume)
                      << " mouth_faces=" << r.mouth_faces
                      << " (2 + holes*(segments+2) = " << expected
                      << " when the ear clipper drops nothing)\n";
            // A mismatch adds this remark and nothing more; the joint has been made and saved by
            // now, and the exit code stays 0.
            if (static_cast<std::int64_t>(r.mouth_faces) != expected) {
                std::cout << "  the clipper merged points on the drilled face -- worth a look "
                             "at why\n";
            }
            // A bore is a polygon with its corners on the nominal circle, so its area falls short
            // of the circle's. With 16 segments the ratio is about 0.9745, and more segments bring
            // it closer to 1.
            std::cout << "  bore: chord_sagitta=" << format_g(r.chord_sagitta)
                      << " m inside the nominal circle, bore_area_ratio="
                      << format_g(r.bore_area_ratio)
                      << " of it (inscribed: the model never claims a hole is bigger than it "
                         "is)\n";
            print_remaining_thickness(r.remaining_thickness, box.extent(spec.side / 2));
            print_joinery_report(r.stats);
        });
}

}  // namespace zelkor
