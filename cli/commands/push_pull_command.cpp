// Joined Push Pull from a script. Cost: the model load and save, one push-pull run (the
// engine's cost) and one welded count of the result; the option scan is linear in the
// arguments and the face list.
#include "cli/commands/push_pull_command.h"

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/own_options.h"
#include "cli/commands/weld_stats.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "cli/value_parsers.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "generators/jpp_command.h"
#include "generators/jpp_modes.h"

namespace zelkor {
namespace {

// The texts as typed, read and checked later by cmd_jpp. The _given flags tell an option left out
// from one given with an empty text: --faces "" is a given, empty list, not a request for the
// default faces. An option without such a flag counts as missing when its text is empty.
struct JppOptionTexts {
    std::string tool = "joint";
    std::string value;
    std::string faces;
    std::string vector;
    std::string demo;
    std::string in;
    std::string out;
    bool faces_given = false;
    bool vector_given = false;
    bool demo_given = false;
    bool out_given = false;
};

// Option-value pairs; a later value replaces an earlier one. False after the refusal.
bool scan_jpp_options(int argc, char** argv, JppOptionTexts& o) {
    return scan_own_options("jpp", argc, argv,
                            {{"--in", &o.in},
                             {"--out", &o.out, &o.out_given},
                             {"--tool", &o.tool},
                             {"--value", &o.value},
                             {"--faces", &o.faces, &o.faces_given},
                             {"--vector", &o.vector, &o.vector_given},
                             {"--demo", &o.demo, &o.demo_given}});
}

// The mode whose suffix (without its colon) is TOOL exactly; -1 when none.
std::int32_t jpp_mode_named(const std::string& tool) {
    // The + 1 steps over the colon, so the whole remaining word must match; a prefix of a mode's
    // name finds nothing.
    for (std::int32_t mode : jpp_menu_modes()) {
        if (tool == jpp_mode(mode).suffix + 1) return mode;
    }
    return -1;
}

// The comma-separated face ids (empty pieces skipped); false when a piece is not a uint.
bool read_face_list(std::string_view text, std::vector<std::uint32_t>& faces) {
    // Each round cuts one piece off the front. Without a comma find gives npos and substr takes
    // the rest, so the last piece is still read before the return: "3,,7" gives 3, an empty piece,
    // then 7. Repeated ids stay repeated, and no id is compared with the mesh here.
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        if (!piece.empty()) {
            std::uint32_t id = 0;
            if (!read_uint32_item(piece, id)) return false;
            faces.push_back(id);
        }
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// The cube's top: the face facing up (normal z >= 0.9) with the highest centre, the first
// of equals.
std::vector<std::uint32_t> top_face(const Mesh& mesh) {
    // The flag lets the first upward face win at any height, even below zero, where comparing with
    // the starting best_z of 0 would reject it.
    bool found = false;
    std::uint32_t best = 0;
    float best_z = 0.0f;
    for (std::uint32_t f : mesh.alive_faces()) {
        if (mesh.face_normal(f).normal.z < 0.9f) continue;
        const float z = mesh.face_center(f).z;
        if (!found || z > best_z) {
            found = true;
            best = f;
            best_z = z;
        }
    }
    if (!found) return {};
    return {best};
}

}  // namespace

int cmd_jpp(int argc, char** argv) {
    JppOptionTexts o;
    if (!scan_jpp_options(argc, argv, o)) return 1;
    const std::int32_t mode = jpp_mode_named(o.tool);
    // An empty --value is refused like a missing one, before any model is loaded.
    if (mode < 0 || o.value.empty()) {
        std::cerr << "jpp requires --tool thicken|joint|round|vector|normal|extrude|follow and "
                     "--value TEXT\n"
                  << std::flush;
        return 1;
    }

    Document doc;
    MaterialLibrary materials = default_material_library();
    Mesh mesh;
    // A demo shape takes the place of the input: with --demo given, --in is not read.
    if (o.demo_given) {
        if (o.demo != "face" && o.demo != "cube") {
            std::cerr << "jpp: --demo must be face or cube\n" << std::flush;
            return 1;
        }
        const std::uint32_t face = mesh.create_rectangle({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f);
        if (o.demo == "cube") {
            mesh.push_pull(face, 1.0f);
            mesh.link_shared_edges();
        }
    } else if (!load_model_or_default(o.in, doc, materials, mesh)) {
        return 1;
    }

    std::vector<std::uint32_t> faces;
    // The choice runs from a given list, to the demo cube's top, to all living faces; the last
    // also serves --demo face and a loaded model.
    if (o.faces_given) {
        if (!read_face_list(o.faces, faces)) {
            std::cerr << "jpp: --faces must be a comma-separated list of face ids (whole numbers "
                         "from 0: N0,N1,...)\n"
                      << std::flush;
            return 1;
        }
    } else if (o.demo_given && o.demo == "cube") {
        faces = top_face(mesh);
    } else {
        faces = mesh.alive_faces();
    }

    JppParams params;
    params.mode = mode;
    if (o.vector_given) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        if (!parse_vec3(o.vector, x, y, z)) {
            std::cerr << "jpp: --vector must be X,Y,Z\n" << std::flush;
            return 1;
        }
        // Only the direction counts: 0,0,5 becomes 0,0,1. Without --vector the default in
        // JppParams stays.
        params.vector = normalize(Vec3{x, y, z});
    }

    // The tool state must know the mode and the faces before it reads the typed text.
    JppToolState state;
    state.begin(static_cast<std::uint32_t>(mode), faces);
    JppLastParams last;
    const JppTypedResult typed = state.parse_typed(o.value, kUnitMillimetres, last);
    // Kind 1 is an offset of zero and kind 2 a usable value; the rest is ignored text. Both
    // refusals come before the push, so the mesh is still unchanged.
    if (typed.kind == 1) {
        std::cerr << "jpp: BEEP (an offset of 0 changes nothing)\n" << std::flush;
        return 2;
    }
    if (typed.kind != 2) {
        std::cerr << "jpp: the text was ignored (nothing shown)\n" << std::flush;
        return 2;
    }
    // Only these two fields come from the typed value; mode and vector keep what the options set.
    params.offset = typed.params.offset;
    params.segments = typed.params.segments;

    // The command holds a pointer to the mesh, which must outlive it. The push happens in redo, so
    // result has meaning only after that call.
    JppCommand command(&mesh, faces, params);
    command.redo();
    if (!command.result.ok) {
        std::cerr << "jpp: " << command.result.message << "\n" << std::flush;
        return 2;
    }
    // The report below takes its value text and prompt from last, so the finished run has to be
    // remembered first.
    state.remember(params, last);
    const MeshWeldStats counts = mesh_weld_stats(mesh);

    std::ostringstream out = classic_text_stream();
    out << std::fixed << std::setprecision(2);
    out << "jpp: " << jpp_mode(mode).name << ", VCB " << jpp_vcb_label(mode) << " = "
        << state.measurement_text(last) << "\n";
    out << "  " << state.prompt(last) << "\n";
    out << "  faces " << counts.faces << ", edges " << counts.edges << ", vertices "
        << counts.vertices << " (pushed " << command.result.pushed << ", moved in place "
        << command.result.moved << ", skipped " << command.result.skipped << ")\n";
    // Model lengths are metres here: the demo rectangle's side of 1.0 prints as 1000.00.
    const Vec3 lo = counts.bounds_min, hi = counts.bounds_max;
    out << "  bbox mm: min " << lo.x * 1000.0 << "," << lo.y * 1000.0 << "," << lo.z * 1000.0
        << "  max " << hi.x * 1000.0 << "," << hi.y * 1000.0 << "," << hi.z * 1000.0 << "\n";
    std::cout << out.str() << std::flush;
    if (!o.out_given) return 0;
    // The report is already printed when the save fails; only the exit code then tells of it.
    if (!save_model(o.out, doc, materials, mesh)) return 1;
    std::cout << "  saved to " << quoted_path(o.out) << "\n" << std::flush;
    return 0;
}

}  // namespace zelkor
