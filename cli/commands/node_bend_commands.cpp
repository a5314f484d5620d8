// DivoDavu and Didov Ovazov from a script. Cost: the model load and save, one bend (the
// toolset's cost: the node's slicing and remapping) and one pass over the bent mesh for the
// report; the option scans are linear in the arguments.
#include "cli/commands/node_bend_commands.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include "cli/commands/node_command_frame.h"
#include "cli/commands/own_options.h"
#include "cli/console_text.h"
#include "cli/value_parsers.h"
#include "core/document/bend_frame.h"
#include "generators/didovovazov_session.h"
#include "generators/divodavu.h"
#include "generators/divodavu_command.h"

namespace zelkor {
namespace {

// The box of the vertices of MESH's alive faces; the empty box when there is none.
Aabb alive_face_box(const Mesh& mesh) {
    // The box starts empty and grows by one position at a time, so a mesh without alive faces
    // gives it back untouched. Going by faces leaves out vertices that no alive face uses, such as
    // the points of a bare curve.
    Aabb box;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : mesh.alive_faces()) {
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            if (v < mesh.vertices().size()) box.include_point(mesh.vertices()[v].position());
        }
    }
    return box;
}

// LABEL carries the lead-in and the word min. SCALE turns the model's metres into the printed
// unit: with 1000 a coordinate of 0.25 comes out as 250 mm.
void write_box(std::ostream& out, const char* label, const Aabb& box, double scale) {
    out << label << box.min.x * scale << "," << box.min.y * scale << "," << box.min.z * scale
        << "  max " << box.max.x * scale << "," << box.max.y * scale << "," << box.max.z * scale
        << "\n";
}

// "<F> faces, <E> edges, <V> vertices, <S> soft" of MESH.
void write_mesh_counts(std::ostream& out, const Mesh& mesh) {
    out << mesh.count_alive_faces() << " faces, " << mesh.count_alive_edges() << " edges, "
        << mesh.count_alive_vertices() << " vertices, " << mesh.soft_edge_count() << " soft\n";
}

// Loads IN and finds the node named NAME (the whole text, first in depth-first order); null
// after the load's refusal or "No node named <name>".
SceneNode* load_named_node(WorkingModel& m, const std::string& in, const std::string& name) {
    if (!m.load(in)) return nullptr;
    SceneNode* node = m.doc.find_node_by_name(name);
    if (node == nullptr) std::cerr << "No node named " << name << "\n" << std::flush;
    return node;
}

}  // namespace

// Cuts pieces off the front of the text without copying it. "0,0,0;;1,0,0;" skips the empty middle
// and last pieces and gives two points, so true; "1,2" fails the field count, and a lone point
// fails the final size test. Empty text gives no points and false, which is how cmd_didovovazov
// catches an option left out.
bool parse_xyz_list(std::string_view text, std::vector<Vec3>& points) {
    points.clear();
    while (true) {
        const std::size_t semicolon = text.find(';');
        const std::string_view piece = text.substr(0, semicolon);
        if (!piece.empty()) {
            float xyz[3];
            std::size_t fields = 0;
            std::string_view rest = piece;
            while (true) {
                const std::size_t comma = rest.find(',');
                // The count is tested before the read, so a fourth field as in "1,2,3,4" ends the
                // parse before xyz[3], one past the array, could be written.
                if (fields == 3 || !read_float_item(rest.substr(0, comma), xyz[fields])) {
                    return false;
                }
                ++fields;
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
            if (fields != 3) return false;
            points.push_back({xyz[0], xyz[1], xyz[2]});
        }
        if (semicolon == std::string_view::npos) break;
        text.remove_prefix(semicolon + 1);
    }
    return points.size() >= 2;
}

// The options are checked before the load, and the amount last, because reading it needs the
// BendFrame that check_divodavu_selection fills from the node. Each refusal returns before m.save,
// so OUT is not touched by a failed bend.
int cmd_divodavu(int argc, char** argv) {
    static constexpr const char* kRequires =
        "divodavu requires --name NODE --bend AMOUNT and --out (see usage)\n";
    if (argc <= 2) {
        std::cerr << kRequires << std::flush;
        return 1;
    }
    std::string in, out, name, bend, segments_text = "24";
    bool out_given = false, convex = false, no_segmented = false, no_soften = false;
    if (!scan_own_options("divodavu", argc, argv,
                          {{"--in", &in},
                           {"--out", &out, &out_given},
                           {"--name", &name},
                           {"--bend", &bend},
                           {"--segments", &segments_text},
                           {"--convex", nullptr, &convex},
                           {"--no-segmented", nullptr, &no_segmented},
                           {"--no-soften", nullptr, &no_soften}})) {
        return 1;
    }
    if (name.empty() || bend.empty() || !out_given) {
        std::cerr << kRequires << std::flush;
        return 1;
    }
    std::int32_t segments = 0;
    if (!read_int32_item(segments_text, segments)) {
        std::cerr << "divodavu: --segments must be a whole number (the slices of the bend)\n"
                  << std::flush;
        return 1;
    }
    if (segments < 2) {
        std::cerr << "divodavu: --segments must be no less than 2 (one slice does not bend)\n"
                  << std::flush;
        return 1;
    }

    // Declared ahead of the command, which is given a pointer to m.doc: locals are destroyed in
    // reverse order, so the document outlives it.
    WorkingModel m;
    SceneNode* node = load_named_node(m, in, name);
    if (node == nullptr) return 1;
    BendFrame frame;
    const int check = check_divodavu_selection(m.doc, {node}, 0, frame);
    if (check != 0) {
        std::cerr << divodavu_selection_message(check) << "\n" << std::flush;
        return 1;
    }
    DivoDavuState state(frame, kUnitMillimetres);
    // The sign passes --convex on to the state ahead of the typed amount; the report below reads
    // the side back from state.direction.
    state.set_bend_distance(convex ? -0.001 : 0.001);
    const TypedValueResult typed = state.apply_typed(bend);
    if (typed.code != 1) {
        std::cerr << "divodavu: "
                  << (typed.message.empty()
                          ? "--bend must be an angle or a length, e.g. 90 or 159mm"
                          : typed.message)
                  << "\n"
                  << std::flush;
        return 1;
    }
    // Copied after apply_typed, so the options carry the amount just read; the slice count and the
    // two switches are then laid over them.
    DivoDavuOptions options = state.options();
    // A count beyond the toolset's slice cap is taken as the cap, as a typed count is.
    options.segments = std::min<std::int32_t>(segments, kDivoDavuMaxSegments);
    options.segmented = no_segmented ? 0 : 1;
    options.soft_smooth = no_soften ? 0 : 1;
    DivoDavuCommand command(&m.doc, node, options);
    command.redo();
    // Tested before the report and the save: an amount of 0 leaves OUT unwritten and has its own
    // exit code, 2.
    if (command.is_noop()) {
        std::cerr << "divodavu: nothing to bend (the amount is 0)\n" << std::flush;
        return 2;
    }

    const Mesh& bent = m.doc.node_mesh(node);
    std::ostringstream report = classic_text_stream();
    report << std::fixed << std::setprecision(4);
    // The state holds radians and metres. A quarter turn of pi/2 prints as 90.0000 deg, and a
    // radius of 0.1 as 100.0000 mm. The segments shown are the capped count, not the text of
    // --segments.
    report << "divodavu: " << name << " " << state.angle * 180.0 / std::numbers::pi << " deg "
           << (state.direction < 0 ? "convex" : "concave") << ", radius " << state.radius() * 1000.0
           << " mm, distance " << state.bend_distance() * 1000.0 << " mm, " << options.segments
           << " segments\n";
    report << "  ";
    write_mesh_counts(report, bent);
    write_box(report, "  local bbox mm: min ", alive_face_box(bent), 1000.0);
    // The report goes out before the save, so it is on standard output even when the save then
    // fails and the command returns 1.
    std::cout << report.str();
    return m.save(out);
}

// Two curves drawn into the working mesh take the place of picks on screen: the session takes the
// line, then the target curve, then the toggles, and builds the command from what it holds.
int cmd_didovovazov(int argc, char** argv) {
    std::string in, out, name, line_text, curve_text;
    bool out_given = false, toggle_curve = false, toggle_line = false;
    if (!scan_own_options("didovovazov", argc, argv,
                          {{"--in", &in},
                           {"--out", &out, &out_given},
                           {"--name", &name},
                           {"--line", &line_text},
                           {"--curve", &curve_text},
                           {"--toggle-curve", nullptr, &toggle_curve},
                           {"--toggle-line", nullptr, &toggle_line}})) {
        return 1;
    }
    std::vector<Vec3> line, curve;
    if (name.empty() || !out_given || !parse_xyz_list(line_text, line) ||
        !parse_xyz_list(curve_text, curve)) {
        std::cerr << "didovovazov requires --name NODE --line x,y,z;x,y,z --curve "
                     "x,y,z;x,y,z;... and --out (see usage)\n"
                  << std::flush;
        return 1;
    }

    WorkingModel m;
    SceneNode* node = load_named_node(m, in, name);
    if (node == nullptr) return 1;
    if (const int error = didovovazov_selection_error({node}, 0); error != 0) {
        std::cerr << didovovazov_start_message(error) << "\n" << std::flush;
        return 1;
    }
    // Both curves go into m.mesh, the mesh that the closing save is given. add_curve returns the
    // ids the session picks by. The point lists are moved from here, so they are not to be read
    // afterwards.
    const std::uint32_t line_curve = m.mesh.add_curve(std::move(line), false);
    const std::uint32_t target_curve = m.mesh.add_curve(std::move(curve), false);
    DidovOvazovSession session(&m.doc, node);
    // The picks are made in the order line, curve; a refusal of either stops the command before
    // anything is saved.
    for (const std::uint32_t picked : {line_curve, target_curve}) {
        const PickResult pick = session.pick(m.mesh, Mat4{}, picked);
        if (!pick.accepted) {
            // The pick's own message comes first, then the session's general one. Streaming a null
            // char pointer is undefined, hence the last fallback to empty text.
            const char* message = pick.message ? pick.message : session.wrong_pick_message();
            std::cerr << (message ? message : "") << "\n" << std::flush;
            return 1;
        }
    }
    if (toggle_line) session.toggle_line();
    if (toggle_curve) session.toggle_curve();

    std::unique_ptr<DidovOvazovCommand> command = session.make_command();
    if (!command) {
        std::cerr << "didovovazov: nothing to bend (the shape has no geometry)\n" << std::flush;
        return 2;
    }
    command->redo();
    // The created_node test also guards the node_mesh call below, which is given that pointer.
    if (command->is_noop() || command->created_node == nullptr) {
        std::cerr << "didovovazov: nothing to bend\n" << std::flush;
        return 2;
    }

    const Mesh& made = m.doc.node_mesh(command->created_node);
    std::ostringstream report = classic_text_stream();
    report << std::fixed << std::setprecision(4);
    report << "didovovazov: " << name << " onto a curve of " << session.curve_length
           << " m along a line of " << session.line_length << " m (x scale " << session.stretch
           << ")\n";
    report << "  cut at " << session.cut_points().size()
           << " line positions: " << session.working_mesh.count_alive_faces() << " faces, "
           << session.soft_cut_edges.size() << " soft cut edges\n";
    report << "  new component \"Didov Ovazov Component\": ";
    write_mesh_counts(report, made);
    // Unlike divodavu this report stays in metres, hence the scale of 1.
    write_box(report, "  bbox m: min ", alive_face_box(made), 1.0);
    std::cout << report.str();
    return m.save(out);
}

}  // namespace zelkor
