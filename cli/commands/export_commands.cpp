// The export commands. PLY, STL and DXF keep the model's Z-up axes; OBJ and glTF get a Y-up copy
// (the axes of those formats, which every import turns back).
// An output name is a file when its extension is the format's in any case (".OBJ", ".Glb");
// any other name is a folder. The OBJ goes with an MTL of the model's materials beside it.
// A folder that cannot be made shows up as the writer's failure with the command's own text.
#include "cli/commands/export_commands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/commands/render_outputs.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/document/document.h"
#include "core/foundation/assets.h"
#include "core/foundation/parallel.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/bulk_build.h"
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

// The unused mark of the corner and numbering lists below.
constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
// Faces, vertices or half-edges per chunk of the parallel passes.
constexpr std::uint64_t kWorldChunk = std::uint64_t{1} << 15;

// The rings of one chunk of a mesh's faces, as the flattening copies them: IDS the alive
// faces' rings packed in face order, each in the order of the copy's ring (reversed under a
// mirroring placement, as the flattening turns such a ring), SIZES the corners of each.
struct CopiedRings {
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> sizes;
};

// True when Document::flatten_world would copy every alive face of ITEM's mesh, in order,
// from its whole ring: every alive face has a buildable ring on alive vertices and a layer of
// its own or -1. With WHOLE_ONLY, also that the copy keeps each face whole (three or four
// corners) and shows every face the writers would show (no face on a hidden layer: the copy's
// layers are all shown). When true, CHUNKS holds the rings of each chunk of kWorldChunk faces;
// the faces are read side by side, each ring walked once for both the test and the list.
bool copies_face_for_face(const VisibleMesh& item, bool whole_only,
                          std::vector<CopiedRings>& chunks) {
    const Mesh& mesh = *item.mesh;
    const bool mirrored = item.world.det3() < 0.0f;
    const auto& vertices = mesh.vertices();
    const auto& faces = mesh.faces();
    chunks.assign((faces.size() + kWorldChunk - 1) / kWorldChunk, CopiedRings{});
    std::atomic<bool> refused{false};
    parallel_chunks(
        faces.size(), kWorldChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
            CopiedRings& rings = chunks[c];
            std::vector<std::uint32_t> ring;
            for (std::uint64_t f = first; f < last; ++f) {
                const Face& face = faces[f];
                if (!face.alive) continue;
                if (refused.load(std::memory_order_relaxed)) return;
                mesh.face_vertices_into(static_cast<std::uint32_t>(f), ring);
                const std::size_t n = ring.size();
                bool fits = n >= 3 && (!whole_only || n <= 4) &&
                            ring_is_buildable(ring.data(), n, vertices.size());
                for (std::size_t k = 0; fits && k < n; ++k) {
                    fits = vertices[ring[mirrored ? n - 1 - k : k]].alive != 0;
                    rings.ids.push_back(ring[mirrored ? n - 1 - k : k]);
                }
                rings.sizes.push_back(static_cast<std::uint32_t>(n));
                if (fits && face.layer != kInvalidLayer) {
                    fits = face.layer >= 0 && (!whole_only || mesh.is_layer_visible(face.layer));
                }
                if (!fits) {
                    refused.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        });
    return !refused.load();
}

// The vertices the rings of CHUNKS name, numbered in the order first named, as the flattening
// adds them: ORDER[i] is the vertex numbered i, NUMBER[v] the number of vertex v (below
// VERTEX_COUNT), kUnused for a vertex no ring names.
void number_first_named(const std::vector<CopiedRings>& chunks, std::uint64_t vertex_count,
                        std::vector<std::uint32_t>& number, std::vector<std::uint32_t>& order) {
    number.assign(vertex_count, kUnused);
    order.clear();
    order.reserve(vertex_count);
    for (const CopiedRings& rings : chunks) {
        for (const std::uint32_t v : rings.ids) {
            if (number[v] != kUnused) continue;
            number[v] = static_cast<std::uint32_t>(order.size());
            order.push_back(v);
        }
    }
}

// POSITIONS[i] = WORLD applied to the position of vertex ORDER[i] of VERTICES, side by side.
void place_in_world(const StampedArray<Vertex>& vertices, const std::vector<std::uint32_t>& order,
                    const Mat4& world, Vec3* positions) {
    parallel_chunks(order.size(), kWorldChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                        for (std::uint64_t i = first; i < last; ++i) {
                            positions[i] = world.transform_point(vertices[order[i]].position());
                        }
                    });
}

// Makes MESH, where it lies, what the writers would read from Document::flatten_world of a
// model whose one shown mesh is MESH, placed as ITEM says: the vertices the alive faces use,
// renumbered in the order the faces first name them and carried into world space, every other
// vertex dead, and the faces on the default material painted with the node's material when it
// has one. Its edges and dead records are left as they are: the mesh is fit only to be
// written. False, MESH unchanged, when the placement mirrors (the copy's rings would run the
// other way), the mesh has corner UVs (the copy keeps only a face's complete set) or
// flattening would not copy its faces whole; the caller then gathers or flattens. Only the
// numbering, which follows the faces' order, runs on one thread; the test, the placing and the
// rewrites run side by side.
bool become_own_world(const VisibleMesh& item, Mesh& mesh) {
    if (item.world.det3() < 0.0f || mesh.valid_uv_count() != 0) return false;
    std::vector<CopiedRings> chunks;
    if (!copies_face_for_face(item, true, chunks)) return false;
    const std::uint64_t vertex_count = mesh.vertices().size();
    std::vector<std::uint32_t> number;
    std::vector<std::uint32_t> order;
    number_first_named(chunks, vertex_count, number, order);
    std::vector<CopiedRings>().swap(chunks);
    std::vector<Vec3> positions(order.size());
    place_in_world(mesh.vertices(), order, item.world, positions.data());
    const std::span<HalfEdge> half_edges = mesh.mutable_half_edges().write_all();
    parallel_chunks(half_edges.size(), kWorldChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                        for (std::uint64_t h = first; h < last; ++h) {
                            const std::uint32_t v = half_edges[h].vertex;
                            if (v < vertex_count && number[v] != kUnused) {
                                half_edges[h].vertex = number[v];
                            }
                        }
                    });
    const std::span<Vertex> vertices = mesh.vertices().write_all();
    parallel_chunks(vertex_count, kWorldChunk,
                    [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                        for (std::uint64_t v = first; v < last; ++v) {
                            Vertex record;
                            if (v < positions.size()) {
                                record.set_position(positions[v]);
                            } else {
                                record.alive = 0;
                            }
                            vertices[v] = record;
                        }
                    });
    mesh.touch(kDirtyAll);
    const std::int32_t material = item.material;
    if (material >= 0) {
        const std::span<Face> faces = mesh.faces().write_all();
        parallel_chunks(faces.size(), kWorldChunk,
                        [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                            for (std::uint64_t f = first; f < last; ++f) {
                                if (faces[f].alive && faces[f].material == 0) {
                                    faces[f].material = material;
                                }
                            }
                        });
    }
    return true;
}

// Faces as the world takes them, of one chunk of a placement: FACES their rings in world vertex
// ids (a face of more than four corners as its triangles), packed, with their sizes and
// attributes, and which of them, counted from the chunk's first, are on layer -1 or carry
// corner UVs, with those UVs in order.
struct WorldPart {
    RingPart faces;
    std::vector<std::uint32_t> unlayered;
    std::vector<std::uint32_t> textured;
    std::vector<Uv> uvs;
};

// PART made from the faces FIRST to LAST of ITEM's mesh, whose rings RINGS holds, as
// Mesh::merge_mesh copies them into the flattened world: the ring's vertices numbered by
// NUMBER from BASE, whose world positions POSITIONS holds; a face of three or four corners
// whole, a larger one as the triangles triangulate_or_fan gives for those positions, each with
// the face's attributes and, when the face has a complete set, the UVs of its corners. False
// when a triangle would be refused (the flattening then leaves it out).
bool fill_world_part(const VisibleMesh& item, const CopiedRings& rings, std::uint64_t first,
                     std::uint64_t last, std::uint32_t base,
                     const std::vector<std::uint32_t>& number, const std::vector<Vec3>& positions,
                     WorldPart& part) {
    const Mesh& mesh = *item.mesh;
    const bool mirrored = item.world.det3() < 0.0f;
    const auto& faces = mesh.faces();
    std::vector<Uv> face_uvs;
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> points;
    const std::uint32_t* next = rings.ids.data();
    std::size_t r = 0;
    // Room for the faces as they usually come out: a larger face as n - 2 triangles.
    std::uint64_t room_ids = 0;
    std::uint64_t room_faces = 0;
    for (const std::uint32_t n : rings.sizes) {
        room_ids += n <= 4 ? n : 3 * (n - 2);
        room_faces += n <= 4 ? 1 : n - 2;
    }
    RingPart& out = part.faces;
    out.ids.reserve(room_ids);
    out.sizes.reserve(room_faces);
    out.attributes.reserve(room_faces);
    for (std::uint64_t f = first; f < last; ++f) {
        const Face& face = faces[f];
        if (!face.alive) continue;
        const std::uint32_t n = rings.sizes[r++];
        ring.clear();
        for (std::uint32_t k = 0; k < n; ++k) ring.push_back(base + number[next[k]]);
        next += n;
        const bool textured = mesh.valid_uv_count() != 0 &&
                              mesh.face_corner_uvs(static_cast<std::uint32_t>(f), face_uvs);
        if (textured && mirrored) std::reverse(face_uvs.begin(), face_uvs.end());
        const bool painted = item.material >= 0 && face.material == 0;
        const FaceAttributes attributes{painted ? item.material : face.material, face.layer,
                                        static_cast<std::uint8_t>(face.visible == 0 ? 0 : 1),
                                        face.extras};
        const auto add = [&](std::initializer_list<std::uint32_t> corners) {
            const auto index = static_cast<std::uint32_t>(out.sizes.size());
            if (face.layer == kInvalidLayer) part.unlayered.push_back(index);
            if (textured) part.textured.push_back(index);
            for (const std::uint32_t k : corners) {
                out.ids.push_back(ring[k]);
                if (textured) part.uvs.push_back(face_uvs[k]);
            }
            out.sizes.push_back(static_cast<std::uint32_t>(corners.size()));
            out.attributes.push_back(attributes);
        };
        if (n == 3) {
            add({0, 1, 2});
        } else if (n == 4) {
            add({0, 1, 2, 3});
        } else {
            points.clear();
            for (const std::uint32_t v : ring) points.push_back(positions[v]);
            for (const TriangleIndices& t : triangulate_or_fan(points)) {
                if (t.a >= n || t.b >= n || t.c >= n) return false;
                const std::uint32_t corners[3] = {ring[t.a], ring[t.b], ring[t.c]};
                if (!triangle_is_buildable(corners, positions.size())) return false;
                add({t.a, t.b, t.c});
            }
        }
    }
    return true;
}

// WORLD made, by the bulk builder, what the writers would read from Document::flatten_world of
// the shown meshes ITEMS when it copies every one of them from whole rings: each placement's
// vertices in the order its faces first name them, in world space, its alive faces in order
// with their rings (reversed where the placement mirrors), a face of more than four corners as
// its triangles, with materials (the default one painted with the node's), layers (a hidden
// layer's faces too: the flattened world's layers are all shown), shown flags, extras and
// corner UVs (a face's complete set only, in the order of its copied ring or of each
// triangle's corners). The faces are islands: the writers read no edges. The faces are
// copied and triangulated side by side in chunks. False, WORLD unchanged, when some
// placement is not copied from whole rings or a triangle would be refused; the caller then
// flattens.
bool gather_world(const std::vector<VisibleMesh>& items, Mesh& world) {
    std::vector<std::vector<CopiedRings>> rings(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].mesh != nullptr && !copies_face_for_face(items[k], false, rings[k])) {
            return false;
        }
    }
    std::vector<Vec3> positions;
    std::vector<WorldPart> parts;
    std::vector<std::uint32_t> number;
    std::vector<std::uint32_t> order;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].mesh == nullptr) continue;
        const Mesh& mesh = *items[k].mesh;
        number_first_named(rings[k], mesh.vertices().size(), number, order);
        const std::uint64_t base = positions.size();
        // Past the id range the numbers would wrap: the flattening then says what it can.
        if (base + order.size() >= kUnused) return false;
        positions.resize(base + order.size());
        place_in_world(mesh.vertices(), order, items[k].world, positions.data() + base);
        const std::size_t first_part = parts.size();
        parts.resize(first_part + rings[k].size());
        std::atomic<bool> refused{false};
        parallel_chunks(mesh.faces().size(), kWorldChunk,
                        [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
                            if (!fill_world_part(items[k], rings[k][c], first, last,
                                                 static_cast<std::uint32_t>(base), number,
                                                 positions, parts[first_part + c])) {
                                refused.store(true, std::memory_order_relaxed);
                            }
                        });
        if (refused.load()) return false;
        std::vector<CopiedRings>().swap(rings[k]);
    }
    // The parts are built as they are, in order: the faces of part P start at FIRST plus the
    // faces of the parts before it.
    std::vector<RingPart> faces(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) faces[p] = std::move(parts[p].faces);
    Mesh built;
    add_vertices(built, positions.data(), positions.size());
    std::uint32_t first = 0;
    if (!add_faces_from_ring_parts(built, faces, first)) return false;
    std::vector<std::uint32_t> half_edges;
    std::uint32_t part_first = first;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const WorldPart& part = parts[p];
        for (const std::uint32_t i : part.unlayered) {
            built.faces().write(part_first + i).layer = kInvalidLayer;
        }
        const Uv* uv = part.uvs.data();
        for (const std::uint32_t i : part.textured) {
            built.face_half_edges_into(part_first + i, half_edges);
            for (const std::uint32_t h : half_edges) {
                built.set_corner_uv(h, uv->u, uv->v);
                ++uv;
            }
        }
        part_first += static_cast<std::uint32_t>(faces[p].sizes.size());
    }
    world = std::move(built);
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
    // A model with one shown mesh becomes its world where it lies; one whose meshes are all
    // copied face for face is built in bulk; anything else is flattened into a new mesh.
    std::vector<VisibleMesh> items;
    doc.collect_visible_meshes(items, &working);
    // The one shown mesh (the working mesh, a group's or a lone placement's) may be changed
    // where it lies: the document is this call's own and goes with it.
    Mesh* lone = items.size() == 1 ? const_cast<Mesh*>(items[0].mesh) : nullptr;
    if (lone != nullptr && become_own_world(items[0], *lone)) {
        world = std::move(*lone);
    } else if (!gather_world(items, world)) {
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
