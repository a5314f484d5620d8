// The export commands. PLY, STL and DXF keep the model's Z-up axes; OBJ and glTF get a Y-up copy
// (the axes of those formats, which every import turns back).
// An output name is a file when its extension is the format's in any case (".OBJ", ".Glb");
// any other name is a folder. The OBJ goes with an MTL of the model's materials beside it.
// A folder that cannot be made shows up as the writer's failure with the command's own text.
#include "cli/commands/export_commands.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/commands/render_outputs.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/document/document.h"
#include "core/foundation/assets.h"
#include "core/mesh/ring_rules.h"
#include "core/persist/native_file.h"
#include "exchange/axes.h"
#include "exchange/axis_turns.h"
#include "exchange/dxf_writer.h"
#include "exchange/gltf_export.h"
#include "exchange/import_paths.h"
#include "exchange/obj_export.h"
#include "exchange/ply.h"
#include "exchange/stl.h"
#include "platform/files.h"

namespace zelkor {
namespace {

// One member of the whole-model family.
struct ExportKind {
    std::string_view extension;  // the one that names a file, in any case
    std::string_view folder_file;
    std::string_view format;  // in the failure text
    // MESH is the command's own flattened world, used for nothing after the write: a writer
    // that needs other axes turns it in place rather than copying it.
    bool (*writer)(const std::string& path, Mesh& mesh, const MaterialLibrary& materials);
};

bool write_obj(const std::string& path, Mesh& mesh, const MaterialLibrary& materials) {
    turn_mesh_axes(mesh, z_up_to_y_up_matrix);
    return io::export_obj(path, mesh, &materials);
}
bool write_ply(const std::string& path, Mesh& mesh, const MaterialLibrary&) {
    return io::export_ply(path, mesh);
}
bool write_stl(const std::string& path, Mesh& mesh, const MaterialLibrary&) {
    return io::export_stl(path, mesh);
}

constexpr ExportKind kObj{".obj", "export.obj", "OBJ", write_obj};
constexpr ExportKind kPly{".ply", "export.ply", "PLY", write_ply};
constexpr ExportKind kStl{".stl", "export.stl", "STL", write_stl};

// The extension of PATH in lower case (".GLB" gives ".glb").
std::string lower_extension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

// OUT itself when its extension is one of FILE_EXTENSIONS (in any case), after its parent
// folder is made; else OUT made as a folder with FOLDER_FILE inside.
std::filesystem::path export_target(const std::filesystem::path& out,
                                    std::initializer_list<std::string_view> file_extensions,
                                    std::string_view folder_file) {
    const std::string extension = lower_extension(out);
    for (std::string_view e : file_extensions) {
        if (extension == e) {
            if (out.has_parent_path()) make_folder_quietly(out.parent_path());
            return out;
        }
    }
    make_folder_quietly(out);
    return out / std::string(folder_file);
}

// The largest texture copied beside an OBJ.
constexpr std::size_t kMaxTextureBytes = std::size_t{1} << 30;

// The file a texture name of a material stands for: relative names only, resolved in the
// model's own folder and then in the asset folder, never leaving either; a regular file.
std::optional<std::filesystem::path> texture_source(const std::filesystem::path& in,
                                                    const std::string& name) {
    const std::filesystem::path relative = std::filesystem::path(name).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") {
        return std::nullopt;
    }
    std::error_code ec;
    // In the model's folder the name must still lie there once links are followed: a link
    // beside the model must not hand out a file from elsewhere.
    if (!in.empty()) {
        const std::filesystem::path folder = in.parent_path().empty() ? "." : in.parent_path();
        std::filesystem::path resolved;
        if (path_within(folder, folder / relative, resolved) &&
            std::filesystem::is_regular_file(resolved, ec)) {
            return folder / relative;
        }
    }
    const std::filesystem::path asset = assets_dir() / relative;
    if (std::filesystem::is_regular_file(asset, ec)) return asset;
    return std::nullopt;
}

// The textures of the materials the faces use, copied beside the OBJ so that its MTL names
// files that are there (by their own names); a texture that cannot be found or copied is
// left out of the MTL, never named as a file that is not there.
void copy_textures_beside(const std::filesystem::path& in, const std::filesystem::path& file,
                          const Mesh& mesh, MaterialLibrary& materials) {
    std::vector<std::uint8_t> used(materials.size(), 0);
    for (const Face& face : mesh.faces()) {
        if (face.alive && face.material >= 0 &&
            static_cast<std::size_t>(face.material) < used.size()) {
            used[static_cast<std::size_t>(face.material)] = 1;
        }
    }
    const std::filesystem::path folder = file.parent_path();
    for (std::size_t i = 0; i < used.size(); ++i) {
        const std::string map = materials.materials()[i].albedo_map;
        if (used[i] == 0 || map.empty()) continue;
        const std::optional<std::filesystem::path> source = texture_source(in, map);
        std::string copied;
        if (source) {
            const std::filesystem::path target = folder / source->filename();
            std::error_code ec;
            const bool same = std::filesystem::equivalent(*source, target, ec);
            std::string bytes;
            if (same || (platform::read_file(*source, bytes, kMaxTextureBytes, nullptr, nullptr) &&
                         write_file_safely(target.string(), bytes))) {
                copied = source->filename().string();
            }
        }
        materials.set_albedo_map(static_cast<int>(i), copied);
    }
}

int export_world(const std::filesystem::path& in, const std::filesystem::path& out,
                 const ExportKind& kind) {
    Mesh world;
    MaterialLibrary materials;
    if (!load_world_mesh(in, world, &materials)) return 1;
    const std::uint64_t count = world.count_alive_faces();
    if (count == 0) {
        std::cerr << "No faces to export\n";
        return 1;
    }
    const std::filesystem::path file = export_target(out, {kind.extension}, kind.folder_file);
    if (&kind == &kObj) copy_textures_beside(in, file, world, materials);
    std::string why;
    if (!run_write(file, [&] { return kind.writer(file.string(), world, materials); }, why)) {
        std::cerr << "Failed to export " << kind.format << " " << quoted_path(file)
                  << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "Wrote " << quoted_path(file) << "\n"
              << "  faces=" << count << "\n";
    return 0;
}

// True when flattening DOC, with MESH standing in for the root's mesh, would copy every alive
// face of MESH whole, in order, and nothing else: the root is the only shown node with
// geometry, its placement does not mirror, MESH has no corner UVs, every alive face has three
// or four corners on alive vertices and a buildable ring, and every face the writers would
// show is shown in a fresh copy too (no face on a hidden layer).
bool flattens_face_for_face(const std::vector<VisibleMesh>& items, const Mesh& mesh) {
    if (items.size() != 1 || items[0].mesh != &mesh || items[0].world.det3() < 0.0f) {
        return false;
    }
    if (mesh.valid_uv_count() != 0) return false;
    const auto& vertices = mesh.vertices();
    const auto& faces = mesh.faces();
    std::vector<std::uint32_t> ring;
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        if (!face.alive) continue;
        mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        if (ring.size() < 3 || ring.size() > 4) return false;
        if (!ring_is_buildable(ring.data(), ring.size(), vertices.size())) return false;
        for (const std::uint32_t v : ring) {
            if (!vertices[v].alive) return false;
        }
        if (face.layer != kInvalidLayer && (face.layer < 0 || !mesh.is_layer_visible(face.layer))) {
            return false;
        }
    }
    return true;
}

// Makes MESH, where it lies, what the writers would read from Document::flatten_world of DOC
// (MESH standing in for the root's mesh): the vertices the alive faces use, renumbered in the
// order the faces first name them and carried into world space, every other vertex dead, and
// the faces on the default material painted with the root's material when it has one. Its
// edges and dead records are left as they are: the mesh is fit only to be written. False,
// MESH unchanged, when the model is more than its root mesh or flattening would not copy its
// faces whole; the caller then flattens.
bool become_own_world(const Document& doc, Mesh& mesh) {
    std::vector<VisibleMesh> items;
    doc.collect_visible_meshes(items, &mesh);
    if (!flattens_face_for_face(items, mesh)) return false;
    const Mat4& world = items[0].world;
    const std::uint64_t vertex_count = mesh.vertices().size();
    constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
    std::vector<std::uint32_t> number(vertex_count, kUnused);
    std::vector<Vec3> positions;
    positions.reserve(vertex_count);
    std::vector<std::uint32_t> ring;
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
        for (const std::uint32_t v : ring) {
            if (number[v] != kUnused) continue;
            number[v] = static_cast<std::uint32_t>(positions.size());
            positions.push_back(world.transform_point(mesh.vertices()[v].position()));
        }
    }
    StampedArray<HalfEdge>& half_edges = mesh.mutable_half_edges();
    for (std::uint64_t h = 0; h < half_edges.size(); ++h) {
        const std::uint32_t v = half_edges[h].vertex;
        if (v < vertex_count && number[v] != kUnused) half_edges.write(h).vertex = number[v];
    }
    auto& vertices = mesh.vertices();
    for (std::uint64_t v = 0; v < vertex_count; ++v) {
        Vertex record;
        if (v < positions.size()) {
            record.set_position(positions[v]);
        } else {
            record.alive = 0;
        }
        vertices.write(v) = record;
    }
    mesh.touch(kDirtyAll);
    const std::int32_t material = items[0].material;
    if (material >= 0) {
        for (std::uint64_t f = 0; f < faces.size(); ++f) {
            const Face& face = faces[f];
            if (face.alive && face.material == 0) {
                mesh.set_face_material(static_cast<std::uint32_t>(f), material);
            }
        }
    }
    return true;
}

}  // namespace

bool load_world_mesh(const std::filesystem::path& in, Mesh& world, MaterialLibrary* materials) {
    Document doc;
    MaterialLibrary library;
    Mesh working;
    // The world is made of the faces alone: a model file's mesh needs no linking of its shared
    // edges, and the root keeps no copy of it (the working mesh stands in for the root's).
    const bool loaded = in.empty() ? load_model_or_default(in, doc, library, working)
                                   : read_model_file_or_say(in, doc, library, working, false);
    if (!loaded) return false;
    // A model that is its root mesh alone becomes its world where it lies; anything else is
    // flattened into a new mesh.
    if (become_own_world(doc, working)) {
        world = std::move(working);
    } else {
        doc.flatten_world(world, &working);
    }
    if (materials != nullptr) *materials = std::move(library);
    return true;
}

int cmd_export_obj(const std::filesystem::path& in, const std::filesystem::path& out) {
    return export_world(in, out, kObj);
}
int cmd_export_ply(const std::filesystem::path& in, const std::filesystem::path& out) {
    return export_world(in, out, kPly);
}
int cmd_export_stl(const std::filesystem::path& in, const std::filesystem::path& out) {
    return export_world(in, out, kStl);
}
// Every distinct line of the shown model: edges of faces, loose edges and curves, each
// placement of a definition at its place.
int cmd_export_dxf(const std::filesystem::path& in, const std::filesystem::path& out) {
    Document doc;
    MaterialLibrary library;
    Mesh working;
    if (!load_model_or_default(in, doc, library, working)) return 1;
    DxfSegments segments;
    segments.add_shown(doc, &working);
    if (segments.size() == 0) {
        std::cerr << "No edges to export\n";
        return 1;
    }
    const std::filesystem::path file = export_target(out, {".dxf"}, "export.dxf");
    std::string why;
    if (!run_write(file, [&] { return export_dxf_segments(file.string(), segments); }, why)) {
        if (segments.has_non_finite()) why = kDxfNonFiniteMessage;
        std::cerr << "Failed to export DXF " << quoted_path(file) << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "Wrote " << quoted_path(file) << "\n  edges=" << segments.size() << "\n";
    return 0;
}

int cmd_export_gltf(const std::filesystem::path& in, const std::filesystem::path& out) {
    Mesh world;
    MaterialLibrary materials;
    if (!load_world_mesh(in, world, &materials)) return 1;
    const std::uint64_t faces = world.count_alive_faces();
    if (faces == 0) {
        std::cerr << "No faces to export\n";
        return 1;
    }
    const std::filesystem::path file = export_target(out, {".gltf", ".glb"}, "export.gltf");
    // The exchange format is Y up: the world mesh, used for nothing else, is turned in place.
    turn_mesh_axes(world, z_up_to_y_up_matrix);
    const bool binary = lower_extension(file) == ".glb";
    std::string why;
    const bool written = run_write(
        file,
        [&] {
            return binary ? io::export_glb(file.string(), world, &materials)
                          : io::export_gltf(file.string(), world, &materials);
        },
        why);
    if (!written) {
        std::cerr << "Failed to export glTF " << quoted_path(file) << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "Wrote " << quoted_path(file)
              << (binary ? " (Y-up, materials)\n" : " (+ .bin, Y-up, materials)\n")
              << "  faces=" << faces << "\n";
    return 0;
}

int cmd_faces_export_obj(const std::filesystem::path& in, const std::filesystem::path& out,
                         const std::vector<std::uint32_t>& faces) {
    Document doc;
    MaterialLibrary materials;
    Mesh working;
    if (!load_model_or_default(in, doc, materials, working)) return 1;
    Mesh subset;
    working.duplicate_faces(faces, subset);
    const std::uint64_t count = subset.count_alive_faces();
    if (count == 0) {
        std::cerr << "Error: no alive faces to export (count=0)\n";
        return 1;
    }
    if (out.has_parent_path()) make_folder_quietly(out.parent_path());
    std::string why;
    if (!run_write(out, [&] { return io::export_obj(out.string(), y_up_copy(subset), nullptr); },
                   why)) {
        std::cerr << "Failed to write OBJ: " << quoted_path(out) << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "Exported " << count << " face(s) to " << quoted_path(out) << "\n";
    return 0;
}

int run_export_obj(const CliOptions& o) {
    return cmd_export_obj(o.in, o.out);
}
int run_export_ply(const CliOptions& o) {
    return cmd_export_ply(o.in, o.out);
}
int run_export_stl(const CliOptions& o) {
    return cmd_export_stl(o.in, o.out);
}
int run_export_dxf(const CliOptions& o) {
    return cmd_export_dxf(o.in, o.out);
}
int run_export_gltf(const CliOptions& o) {
    return cmd_export_gltf(o.in, o.out);
}
int run_faces_export_obj(const CliOptions& o) {
    return cmd_faces_export_obj(o.in, o.out, o.faces);
}

}  // namespace zelkor
