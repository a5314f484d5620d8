// The console's surface commands over existing operations: join coplanar neighbours (soften
// their shared edges), lay a tile pattern over one face, and bake the shade-time texture
// projection into stored corner coordinates. Cost: one load, one pass or one layout, at most
// one save.
#include <iostream>
#include <memory>

#include "cli/commands/edge_vertex_handlers.h"
#include "cli/commands/model_files.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/history.h"
#include "core/document/model_bounds.h"
#include "core/persist/native_file.h"
#include "generators/tile_layout.h"
#include "generators/tile_pattern_name.h"

namespace zelkor {
namespace {

const char* plural(std::uint64_t n, const char* one, const char* many) {
    return n == 1 ? one : many;
}

// The alive face of the largest area, the lowest id among equals; kNoId without one.
std::uint32_t largest_alive_face(const Mesh& mesh) {
    // kNoId also stands for "nothing chosen yet", so the first alive face is taken even when its
    // area is 0. The strict > keeps the earlier face on a tie: areas 2, 5, 5 for faces 0, 1, 2
    // give face 1.
    std::uint32_t best = kNoId;
    float best_area = 0.0f;
    for (const std::uint32_t f : mesh.alive_faces()) {
        const float area = mesh.face_area(f);
        if (best == kNoId || area > best_area) {
            best = f;
            best_area = area;
        }
    }
    return best;
}

}  // namespace

// The face list counts only when FACES_GIVEN is set, so a given but empty list is passed on as it
// is and does not widen to the whole mesh. Finding no edge to soften is still a success: the model
// is saved and the code is 0.
int cmd_join_faces(const std::filesystem::path& in, const std::filesystem::path& out,
                   bool faces_given, const std::vector<std::uint32_t>& faces, float eps) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    const auto softened = static_cast<std::int32_t>(
        faces_given ? mesh.merge_coplanar_faces(faces, eps) : mesh.merge_coplanar_faces(eps));
    if (!save_model(out, doc, materials, mesh)) return 1;
    std::cout << "Softened " << softened << (softened == 1 ? " edge" : " edges")
              << " via coplanar join (";
    if (faces_given) {
        std::cout << faces.size() << plural(faces.size(), " input face", " input faces");
    } else {
        std::cout << "all faces";
    }
    std::cout << "), saved to " << quoted_path(out) << "\n";
    return 0;
}

// Exit code 1 stands for a failed load or save, 2 for a refused material, face or layout. With an
// empty OUT the tiles are laid on the mesh in memory only and the report is the whole result.
int cmd_tile_face(const std::filesystem::path& in, const std::filesystem::path& out,
                  bool face_given, std::uint32_t face, const TileSpec& spec) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(in, doc, materials, mesh)) return 1;
    // Every material is checked before the layout, so a refusal comes before the mesh is touched.
    // The first unknown one ends the command.
    for (const std::uint32_t material : spec.materials) {
        if (const std::string why = material_unknown_reason(materials, material); !why.empty()) {
            std::cerr << "tile-face: --tile-materials " << why << "; nothing was written\n";
            return 2;
        }
    }
    if (!face_given) {
        face = largest_alive_face(mesh);
        if (face == kNoId) {
            std::cerr << "tile-face: the mesh has no alive faces\n";
            return 2;
        }
    }
    // Taken before tile_face, which changes the mesh; the report sets it against a fresh count.
    const std::uint64_t faces_before = mesh.count_alive_faces();
    TileLayoutResult layout;
    const std::vector<std::uint32_t> tiles = tile_face(mesh, face, spec, &layout);
    if (!layout.ok) {
        std::cerr << "tile-face: " << layout.message << "\n";
        return 2;
    }
    if (!out.empty() && !save_model(out, doc, materials, mesh)) return 1;
    // A ratio, not a percentage: 7.5 covered of 10 gives 0.75. The test keeps a face of zero area
    // from dividing by zero.
    const float coverage = layout.face_area > 0.0f ? layout.covered / layout.face_area : 0.0f;
    // This line must follow the save: with an output path the face id goes through saved_face_id,
    // and only a run without one prints the id of the mesh in memory.
    std::cout << "tile-face pattern=" << tile_pattern_name(spec.pattern)
              << " face=" << (out.empty() ? face : saved_face_id(mesh, face))
              << " tiles=" << tiles.size() << " whole=" << layout.whole
              << " trimmed=" << layout.trimmed << " face_area=" << format_g(layout.face_area)
              << " covered=" << format_g(layout.covered) << " coverage=" << format_g(coverage)
              << " faces=" << faces_before << "->" << mesh.count_alive_faces();
    if (!out.empty()) std::cout << ", saved to " << quoted_path(out);
    std::cout << "\n";
    return 0;
}

// Bakes on the working mesh, checks the result, reports, and only then writes. Every failure
// returns 1. Without OUT_GIVEN the run ends after the report with code 0, so it serves as a trial.
int cmd_uv_bake(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given,
                bool face_given, std::uint32_t face) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    std::vector<std::uint32_t> faces;
    if (face_given) {
        // The range test must come first because it guards the index: with 12 faces, 0 to 11 may
        // be looked up and 12 is refused. A face in range can still be dead.
        if (face >= mesh.faces().size() || !mesh.faces()[face].alive) {
            std::cerr << "uv-bake: no such alive face " << face << "\n";
            return 1;
        }
        faces.push_back(face);
    }
    const std::uint64_t before = mesh.valid_uv_count();
    auto command = std::make_unique<BakeProjectedUvCommand>(&mesh, &materials, std::move(faces));
    // The reference is taken before the move, after which the unique_ptr is null. The counts below
    // are read through it, so the history, which now holds the command, has to stay in scope until
    // the last of them.
    const BakeProjectedUvCommand& bake = *command;
    CommandHistory history;
    history.execute(std::move(command));
    const std::uint64_t after = mesh.valid_uv_count();
    // A tile far smaller than the faces gives coordinates no file keeps: nothing is baked.
    if (const std::string fault = texture_coordinate_fault(mesh); !fault.empty()) {
        std::cerr << "uv-bake: " << fault << "; nothing was baked\n";
        return 1;
    }
    std::cout << "uv-bake faces=" << bake.faces_baked << " corners=" << bake.corners_written
              << " stored_before=" << before << " stored_after=" << after << "\n";
    if (bake.corners_written == 0) {
        // Flushed so that the counts appear ahead of the error line when both streams go to the
        // same place.
        std::cout.flush();
        std::cerr << "uv-bake: nothing baked\n";
        return 1;
    }
    if (!out_given) return 0;
    // No folder is made for the file: a missing folder is a failed write.
    doc.model_mesh() = mesh;
    // The lambda fills this string by reference and run_write gets the same one, so whatever
    // reason is left in it ends up in the failure message.
    std::string why;
    if (!run_write(out, [&] { return save_native_model(out.string(), doc, materials, &mesh, &why); },
                   why)) {
        std::cerr << "Failed to write " << quoted_path(out) << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "wrote " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
