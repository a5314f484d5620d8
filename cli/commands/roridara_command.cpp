// The quad-face tools from a script. Cost: the model load (and for make-planar the save) plus
// the one verb's engine, which reads the quads around the elements it visits; the option
// scan and the id lists are linear in their text.
#include "cli/commands/roridara_command.h"

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/commands/node_command_frame.h"
#include "cli/commands/own_options.h"
#include "cli/console_text.h"
#include "core/document/element_selection.h"
#include "generators/roridara_tools.h"

namespace zelkor {
namespace {

// The quad holding FACE in a topology read for this one question, or null.
template <typename Read>
std::vector<std::uint32_t> read_quad(const Mesh& mesh, std::uint32_t face, Read read) {
    // The topology lives only for this call and the quad pointer is used while it exists, so READ
    // has to return its ids by value and never a reference into the quad.
    QftTopology topology(mesh);
    const QftQuad* quad = topology.quad_of_face(face);
    return quad != nullptr ? read(*quad) : std::vector<std::uint32_t>{};
}

using SelectionVerb = ElementSelection (*)(const Mesh&, const ElementSelection&);

// RUN is a plain function pointer, so only functions and lambdas without captures fit; the table
// uses such lambdas to fix the third argument that separates the select and grow forms.
struct VerbRow {
    std::string_view word;
    SelectionVerb run;
};

// The twelve selection verbs in the toolset's order.
constexpr VerbRow kSelectionVerbs[] = {
    {"grow-selection", qft_grow_selection},
    {"shrink-selection", qft_shrink_selection},
    {"select-ring",
     [](const Mesh& m, const ElementSelection& s) { return qft_select_ring(m, s, false); }},
    {"grow-ring",
     [](const Mesh& m, const ElementSelection& s) { return qft_select_ring(m, s, true); }},
    {"shrink-ring", qft_shrink_ring},
    {"select-loop",
     [](const Mesh& m, const ElementSelection& s) { return qft_select_loop(m, s, false); }},
    {"grow-loop",
     [](const Mesh& m, const ElementSelection& s) { return qft_select_loop(m, s, true); }},
    {"shrink-loop", qft_shrink_loop},
    {"region-to-loop", qft_region_to_loop},
    {"select-quads-from-edges", qft_select_quads_from_edges},
    {"select-bounding-edges", qft_select_bounding_edges},
    {"deselect-triangulation", qft_deselect_triangulation},
};

// Returns 1 for a wrong number of ids and 2 for a face that lies in no quad, which is an answer
// about the model rather than a misuse.
int run_quad(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    if (faces.size() != 1) {
        std::cerr << "roridara quad requires exactly one --faces id\n" << std::flush;
        return 1;
    }
    // An empty list is how quad_faces_of says that the face has no quad, so faces[0] needs no
    // separate check here.
    const std::vector<std::uint32_t> quad = quad_faces_of(mesh, faces[0]);
    if (quad.empty()) {
        std::cout << "roridara quad: face " << faces[0] << " is in no quad\n" << std::flush;
        return 2;
    }
    // A quad made of one face is native; one made of more faces is reported as triangulated.
    std::cout << "roridara quad: " << (quad.size() == 1 ? "native" : "triangulated") << "\n";
    print_id_list("faces", quad);
    print_id_list("loop", quad_border_loop(mesh, faces[0]));
    std::cout << std::flush;
    return 0;
}

// Moves vertices in m.mesh directly and saves that same model. The --out check stands before the
// command so that nothing is computed when the result could not be kept, and a run that moves
// nothing returns 2 without writing a file.
int run_make_planar(WorkingModel& m, const std::vector<std::uint32_t>& faces, bool out_given,
                    const std::string& out) {
    if (!out_given) {
        std::cerr << "roridara make-planar requires --out\n" << std::flush;
        return 1;
    }
    QftMakePlanarCommand command(&m.mesh, faces, 1e-6f);
    command.redo();
    const QftPlanarResult& r = command.result;
    if (!r.changed) {
        std::cerr << "roridara make-planar: nothing moved\n" << std::flush;
        return 2;
    }
    // The figures go through a stream of their own so that fixed notation with six decimals does
    // not stick to std::cout. A longest move of 0.5 prints as 0.500000.
    std::ostringstream report = classic_text_stream();
    report << std::fixed << std::setprecision(6);
    report << "roridara make-planar: " << r.moved << " of " << r.considered
           << " vertices moved, longest " << r.longest << " m, plane normal " << r.plane_normal.x
           << "," << r.plane_normal.y << "," << r.plane_normal.z << "\n";
    std::cout << report.str();
    return m.save(out);
}

}  // namespace

// Empty text is valid and gives an empty list, which is what an omitted --faces or --edges relies
// on. "3,,5" and ",3" fail on the empty piece, while "3," passes because the loop ends after the
// last comma. After a failure IDS may still hold the pieces read so far.
bool parse_id_list(std::string_view text, std::vector<std::uint32_t>& ids) {
    ids.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t comma = text.find(',', at);
        const std::string_view piece =
            text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        if (piece.empty()) return false;
        std::uint64_t value = 0;
        for (const char c : piece) {
            // Digits only, so a sign or a space is refused: "3, 5" fails at the blank.
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            // Testing after each digit also keeps the 64-bit value from overflowing, since it is
            // at most 4294967295 before the next multiplication by ten. 4294967295 is accepted and
            // 4294967296 is refused.
            if (value > 0xFFFFFFFFull) return false;
        }
        ids.push_back(static_cast<std::uint32_t>(value));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return true;
}

// An empty list still prints its key and the equals sign, so the line is there for a script to
// find.
void print_id_list(std::string_view key, const std::vector<std::uint32_t>& ids) {
    std::string line(key);
    line += '=';
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) line += ',';
        line += std::to_string(ids[i]);
    }
    line += '\n';
    std::cout << line;
}

std::vector<std::uint32_t> quad_faces_of(const Mesh& mesh, std::uint32_t face) {
    return read_quad(mesh, face, [](const QftQuad& q) { return q.faces; });
}

// Works the corners out from the four side edges, because neighbouring sides share one endpoint.
// The result is empty when the face is in no quad.
std::vector<std::uint32_t> quad_corners_of(const Mesh& mesh, std::uint32_t face) {
    return read_quad(mesh, face, [&mesh](const QftQuad& q) {
        // Corner i is where side i - 1 meets side i.
        std::vector<std::uint32_t> corners;
        // (i + 3) % 4 is the previous side without going below zero: for i = 0 it picks side 3,
        // for i = 1 side 0.
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint32_t a = kNoId, b = kNoId, c = kNoId, d = kNoId;
            if (!mesh.edge_endpoints(q.sides[(i + 3) % 4], a, b) ||
                !mesh.edge_endpoints(q.sides[i], c, d)) {
                // One side without readable endpoints drops the whole answer, so a caller gets
                // four corners or none.
                return std::vector<std::uint32_t>{};
            }
            // Edges may be stored in either direction, so both ends are tried. With a previous
            // side 7-4 and this side 4-5, c is 4 and matches b; stored as 5-4, c is 5, matches
            // neither, and d = 4 is taken.
            corners.push_back(c == a || c == b ? c : d);
        }
        return corners;
    });
}

// These are edge ids in side order, not vertex ids; side i starts at corner i of quad_corners_of.
std::vector<std::uint32_t> quad_border_loop(const Mesh& mesh, std::uint32_t face) {
    return read_quad(mesh, face, [](const QftQuad& q) {
        return std::vector<std::uint32_t>(q.sides.begin(), q.sides.end());
    });
}

// Flags, the presence of a verb and the id lists are checked before the model is loaded, so those
// mistakes cost no load. The verb's word itself is matched only afterwards.
int cmd_roridara(int argc, char** argv) {
    std::string in, out, verb, faces_text, edges_text;
    bool out_given = false;
    if (!scan_own_options("roridara", argc, argv,
                          {{"--in", &in},
                           {"--out", &out, &out_given},
                           {"--verb", &verb},
                           {"--faces", &faces_text},
                           {"--edges", &edges_text}})) {
        return 1;
    }
    if (verb.empty()) {
        std::cerr << "roridara requires --verb (see usage)\n" << std::flush;
        return 1;
    }
    ElementSelection selection;
    if (!parse_id_list(faces_text, selection.faces) ||
        !parse_id_list(edges_text, selection.edges)) {
        std::cerr << "roridara: --faces and --edges take comma-separated ids\n" << std::flush;
        return 1;
    }
    selection.normalize();

    WorkingModel m;
    if (!m.load(in)) return 1;
    // The three verbs with their own output are handled ahead of the table. This one covers the
    // document from its root and ignores the ids given.
    if (verb == "count-polygons") {
        std::cout << qft_analyze(qft_count_polygons_in_context(m.doc, m.doc.root(), m.mesh))
                  << std::flush;
        return 0;
    }
    if (verb == "quad") return run_quad(m.mesh, selection.faces);
    if (verb == "make-planar") return run_make_planar(m, selection.faces, out_given, out);
    // Selection verbs take the mesh as const and only print their result, so --out has no effect
    // on them. An empty result still returns 0; leaving the loop without a match means the word is
    // unknown.
    for (const VerbRow& row : kSelectionVerbs) {
        if (row.word != verb) continue;
        const ElementSelection result = row.run(m.mesh, selection);
        std::cout << "roridara " << verb << ": " << result.faces.size() << " faces, "
                  << result.edges.size() << " edges selected\n";
        print_id_list("faces", result.faces);
        print_id_list("edges", result.edges);
        std::cout << std::flush;
        return 0;
    }
    std::cerr << "roridara: unknown --verb " << verb << " (see usage)\n" << std::flush;
    return 1;
}

}  // namespace zelkor
