// The console's placing verbs: drape and magnet land selected vertices on a target model or
// on the document's other geometry, move-to-z and move-to-plane put them on a level or a
// plane, flatten-to-z flattens the whole document through world transforms, crop-to-boundary
// trims the model to the prism through a plan boundary. Each runs its undoable command once.
// Cost: one load (two with a drape target), the engine, at most one save.
#include <algorithm>
#include <exception>
#include <iostream>

#include "cli/commands/command_output.h"
#include "cli/commands/option_words.h"
#include "cli/commands/site_handlers.h"
#include "cli/commands/site_model.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "generators/site_commands.h"

namespace zelkor {
namespace {

constexpr const char* kNothingSelected =
    ": nothing selected (--verts, --faces, or a model with alive vertices)\n";

}  // namespace

// Collects the corner rings of the faces and returns each vertex id once, in ascending order. Ids
// out of range or of dead faces are skipped, so the result can be empty. Two quads sharing an edge
// give 8 ring entries and 6 ids.
std::vector<std::uint32_t> vertices_of_faces(const Mesh& mesh,
                                             const std::vector<std::uint32_t>& faces) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint32_t> ring;
    for (const std::uint32_t f : faces) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        out.insert(out.end(), ring.begin(), ring.end());
    }
    // std::unique drops only neighbouring equals, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Listed vertices win over listed faces, and the whole mesh is used only when neither was given.
// The vertex list is returned as typed, with no sorting and no test for dead or repeated ids. A
// given list that is empty stays empty, which the callers refuse with code 2.
std::vector<std::uint32_t> resolve_vertex_selection(const Mesh& mesh, bool verts_given,
                                                    const std::vector<std::uint32_t>& verts,
                                                    bool faces_given,
                                                    const std::vector<std::uint32_t>& faces) {
    if (verts_given) return verts;
    if (faces_given) return vertices_of_faces(mesh, faces);
    std::vector<std::uint32_t> all;
    // Dead vertices keep their slot in the array, so the index is the id and each slot needs its
    // own alive test.
    for (std::uint32_t v = 0; v < mesh.vertices().size(); ++v) {
        if (mesh.vertices()[v].alive) all.push_back(v);
    }
    return all;
}

// Loads, selects, drapes, then saves and reports, in that order. Code 1 means a file could not be
// read or written; code 2 means an empty selection or a refusal by the command. Either way no
// summary is printed.
int cmd_drape(const std::filesystem::path& in, const std::filesystem::path& out,
              const std::filesystem::path& src, bool src_given, bool verts_given,
              const std::vector<std::uint32_t>& verts, bool faces_given,
              const std::vector<std::uint32_t>& faces, const MagnetOptions& m) {
    DrapeOptions options;
    options.up = m.magnet;
    options.search_offset = m.a;
    options.search_distance = m.b;
    options.move_epsilon = m.c;
    // The caller's value survives only when a separate target model is given; the document branch
    // below overwrites it with true.
    options.stands_in_for_root = m.flag;
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    Document& doc = model.doc;
    std::vector<std::uint32_t> selection =
        resolve_vertex_selection(mesh, verts_given, verts, faces_given, faces);
    // Tested before the target is read, so an empty selection does not cost the second load.
    if (selection.empty()) {
        std::cerr << "drape" << kNothingSelected;
        return 2;
    }
    // The three target objects live at function level, not inside the branch, because the command
    // is given the address of the target mesh and runs after the branch has closed.
    Document target_doc;
    MaterialLibrary target_materials;
    Mesh target;
    if (src_given) {
        if (!read_model_file_or_say(src, target_doc, target_materials, target)) return 1;
        target.link_shared_edges();
    } else {
        // The working mesh stands for the root node's own: it is never its own target.
        options.stands_in_for_root = true;
    }
    // The third argument picks the constructor: a mesh for a separate target, the document
    // otherwise. The selection is moved in both arms, but only one of them is evaluated; it must
    // not be read afterwards.
    DrapeVerticesCommand command =
        src_given ? DrapeVerticesCommand(&mesh, std::move(selection), &target, options)
                  : DrapeVerticesCommand(&mesh, std::move(selection), &doc, options);
    // Run directly, with no history behind it. The result is filled by this call and means nothing
    // before it.
    command.redo();
    const DrapeResult& r = command.result;
    if (!r.ok) {
        std::cerr << "drape: " << r.message << "\n";
        return 2;
    }
    // Saved before anything is printed, so a failed write never leaves a success line on the
    // output.
    if (!model.save_if_asked(out)) return 1;
    std::cout << "drape " << drape_direction_name(options.up ? 1 : 0)
              << " target=" << (src_given ? src.string() : std::string("document"))
              << " considered=" << r.considered << " moved=" << r.moved
              << " already_on_target=" << r.already_on_target << " missed=" << r.missed << "\n";
    std::cout << "  max_move=" << format_g(r.max_move) << " hit_z=" << format_g(r.hit_z_min) << ".."
              << format_g(r.hit_z_max) << "\n";
    if (r.moved == 0) {
        std::cout << "  nothing moved: every selected vertex was already on the target\n";
    }
    print_saved_to(out);
    return 0;
}

// Mode 1 moves onto the plane through POINT, any other mode onto the height LEVEL. The arguments
// of the other form are ignored: LEVEL has no effect in plane mode, and POINT, NORMAL and
// ALONG_NORMAL have none in level mode.
int cmd_move_to_level(const std::filesystem::path& in, const std::filesystem::path& out,
                      std::int32_t mode, float level, Vec3 point, Vec3 normal, bool along_normal,
                      bool verts_given, const std::vector<std::uint32_t>& verts, bool faces_given,
                      const std::vector<std::uint32_t>& faces) {
    const bool onto_plane = mode == 1;
    const std::string_view verb = onto_plane ? "move-to-plane" : "move-to-z";
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    std::vector<std::uint32_t> selection =
        resolve_vertex_selection(mesh, verts_given, verts, faces_given, faces);
    if (selection.empty()) {
        std::cerr << verb << kNothingSelected;
        return 2;
    }
    // The command and the report both use the unit vector, so a typed normal of 0,0,2 is shown as
    // 0,0,1.
    const Vec3 unit = normalize(normal);
    // Fixed here for both forms, whereas drape and flatten take their threshold from the options.
    constexpr float kMoveEpsilon = 1e-6f;
    MoveVerticesToLevelCommand command =
        onto_plane ? MoveVerticesToLevelCommand(&mesh, std::move(selection), point, unit,
                                                along_normal, kMoveEpsilon)
                   : MoveVerticesToLevelCommand(&mesh, std::move(selection), level, kMoveEpsilon);
    command.redo();
    const MoveResult& r = command.result;
    if (!r.ok) {
        std::cerr << verb << ": " << r.message << "\n";
        return 2;
    }
    if (!model.save_if_asked(out)) return 1;
    std::cout << verb;
    if (onto_plane) {
        std::cout << " point=" << xyz_text(point) << " normal=" << xyz_text(unit)
                  << " along=" << move_to_plane_mode_name(along_normal ? 1 : 0);
    } else {
        std::cout << " z=" << format_g(level);
    }
    std::cout << " considered=" << r.considered << " moved=" << r.moved
              << " already_there=" << r.already_there << " max_move=" << format_g(r.max_move)
              << "\n";
    print_saved_to(out);
    return 0;
}

// The command works on the document alone, so the working mesh travels into it and back: copied
// in, flattened there together with the other nodes, copied out for the save.
int cmd_flatten_to_z(const std::filesystem::path& in, const std::filesystem::path& out,
                     const FlattenToZOptions& f) {
    FlattenOptions options;
    options.target_z = f.to_z;
    options.include_hidden = f.include_hidden;
    options.move_epsilon = f.tolerance;
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    Document& doc = model.doc;
    // Without this copy the command would not see the mesh held by the site model.
    doc.model_mesh() = mesh;
    FlattenSelectionCommand command(&doc, options);
    command.redo();
    const FlattenResult& r = command.result;
    // A refusal leaves before the copy back, so the working mesh keeps its loaded shape and no
    // file is written.
    if (!r.ok) {
        std::cerr << "flatten-to-z: " << r.message << "\n";
        return 2;
    }
    // Has to come before the save and after the check; otherwise the working mesh would still hold
    // the heights from before the flatten.
    mesh = doc.model_mesh();
    if (!model.save_if_asked(out)) return 1;
    std::cout << "flatten-to-z z=" << format_g(options.target_z)
              << " nodes_visited=" << r.nodes_visited << " meshes_touched=" << r.meshes_touched
              << " instances=" << r.instances << " max_depth=" << r.max_depth
              << " hidden_nodes=" << r.hidden_nodes << "\n";
    std::cout << "  considered=" << r.considered << " moved=" << r.moved
              << " already_there=" << r.already_there << " max_drop=" << format_g(r.max_drop)
              << "\n";
    print_saved_to(out);
    return 0;
}

// Takes the boundary by value so that it can be moved into the command. A crop that removes
// everything or nothing is still a success with code 0; the report adds a note for each case.
int cmd_crop_to_boundary(const std::filesystem::path& in, const std::filesystem::path& out,
                         std::vector<Vec2> boundary, const CropOptions& options) {
    SiteModel model;
    if (!model.load(in)) return 1;
    Mesh& mesh = model.mesh;
    const std::uint64_t faces_before = mesh.count_alive_faces();
    // Read now because the move on the next line takes the points away.
    const std::size_t points = boundary.size();
    CropToBoundaryCommand command(&mesh, std::move(boundary), options);
    command.redo();
    const CropResult& r = command.result;
    if (!r.ok) {
        std::cerr << "crop-to-boundary: " << r.message << "\n";
        return 2;
    }
    if (!model.save_if_asked(out)) return 1;
    std::cout << "crop-to-boundary points=" << points
              << " boundary=" << (r.convex ? "convex" : "concave") << " pieces=" << r.pieces
              << " planes_applied=" << r.planes_applied << " faces=" << r.faces_before << "->"
              << r.faces_after << "\n";
    std::cout << "  split=" << r.split << " removed=" << r.removed << " cap_faces=" << r.cap_faces
              << " welded_vertices=" << r.welded_vertices << " linked_pairs=" << r.linked_pairs
              << " duplicate_faces=" << r.duplicate_faces << "\n";
    // Only a warning: by this point the emptied model has already been saved if an output was
    // asked for.
    if (r.emptied) {
        std::cout << "  EMPTIED: the boundary removed every face (check the units -- a boundary "
                     "in millimetres against a model in metres is the usual cause)\n";
    }
    // Both tests are needed, since the note speaks of a boundary handled as one convex piece. With
    // several pieces it is left out, whatever the plane count.
    if (r.pieces == 1 && r.planes_applied == 0) {
        std::cout << "  nothing removed: a convex boundary that contains the whole model "
                     "applies no plane at all\n";
    }
    // Counted by this handler on the working mesh, apart from the command's own faces_before and
    // faces_after printed above.
    std::cout << "  faces " << faces_before << "->" << mesh.count_alive_faces() << "\n";
    print_saved_to(out);
    return 0;
}

}  // namespace zelkor
