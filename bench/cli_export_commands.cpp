// The export commands on a million-face model, in process (CPU time, on a machine shared with
// other builds): a 1000 x 1000 grid of linked quads, placed once at the root and, for the
// flattening, as a group too. Each run loads the file, flattens the document and writes the
// file; beside each command, its library call: the model read and the format's writer on the
// model's mesh, and the read of the same grid with a UV on every corner. Then a presentation
// of twelve scenes at 800 x 450, where the ray-caster dominates.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "bench/support/once.h"
#include "bench/support/quiet_command.h"
#include "cli/commands/export_commands.h"
#include "cli/commands/still_commands.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "exchange/axes.h"
#include "exchange/axis_turns.h"
#include "exchange/gltf_export.h"
#include "exchange/obj_export.h"
#include "exchange/ply.h"
#include "exchange/stl.h"
#include "core/persist/native_file.h"
#include "generators/demo_buildings.h"

namespace zelkor {
namespace {

const std::uint32_t kSide = bench::scene_size(1000u, 100u);

// MESH saved as the model mesh of a document of its own, as NAME in the scratch folder.
std::filesystem::path saved_model(const Mesh& mesh, const char* name) {
    Document doc;
    doc.model_mesh() = mesh;
    const std::filesystem::path file = bench::scratch_folder() / name;
    if (!save_native_model(file.string(), doc, default_material_library(), &mesh)) std::abort();
    return file;
}

const std::filesystem::path& grid_model() {
    static const std::filesystem::path path = [] {
        Mesh mesh = bench::island_quad_grid(kSide, kSide);
        mesh.link_shared_edges();
        return saved_model(mesh, "grid.zelk");
    }();
    return path;
}

// The grid with a UV on every corner (a FACE_UV line for each of its faces).
const std::filesystem::path& grid_uv_model() {
    static const std::filesystem::path path = [] {
        Mesh mesh = bench::island_quad_grid(kSide, kSide);
        mesh.link_shared_edges();
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            const float s = static_cast<float>(f % 977) * 0.01f;
            mesh.set_face_uvs(f, {{s, 0.0f}, {s + 0.5f, 0.0f}, {s + 0.5f, 1.25f}, {s, 1.25f}});
        }
        return saved_model(mesh, "grid_uv.zelk");
    }();
    return path;
}

// The grid with the first pair of quads of every eight in each row made one hexagon, linked:
// walls with openings and floor plates give the commands faces of more than four corners,
// which the world takes as triangles.
const std::filesystem::path& hexagon_model() {
    static const std::filesystem::path path = [] {
        const std::uint32_t cols = kSide, rows = kSide;
        Mesh mesh;
        for (std::uint32_t r = 0; r <= rows; ++r) {
            for (std::uint32_t c = 0; c <= cols; ++c) mesh.add_vertex({float(c), float(r), 0.0f});
        }
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> offsets{0};
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t c = 0; c < cols; ++c) {
                const std::uint32_t a = r * (cols + 1) + c;
                if (c % 8 == 0 && c + 1 < cols) {
                    ids.insert(ids.end(),
                               {a, a + 1, a + 2, a + cols + 3, a + cols + 2, a + cols + 1});
                    ++c;
                } else {
                    ids.insert(ids.end(), {a, a + 1, a + cols + 2, a + cols + 1});
                }
                offsets.push_back(static_cast<std::uint32_t>(ids.size()));
            }
        }
        std::vector<std::uint32_t> faces;
        if (!mesh.add_faces_from_rings(ids, offsets, faces)) std::abort();
        mesh.link_shared_edges();
        return saved_model(mesh, "hexagons.zelk");
    }();
    return path;
}

// The shell townhouse with twelve scenes around it.
const std::filesystem::path& twelve_scene_model() {
    static const std::filesystem::path path = [] {
        MaterialLibrary materials = default_material_library();
        const TownhouseSpec spec{5.0f, 12.0f, 2, 3.3f, true, true, true};
        Document doc = BuildingGenerator::make_townhouse_document(spec, &materials, true);
        doc.scenes.clear();
        for (int i = 0; i < 12; ++i) {
            Scene s;
            s.name = "View " + std::to_string(i);
            s.eye = {10.0f - float(i), -14.0f + float(i), 8.0f};
            s.target = {2.5f, 6.0f, 2.5f};
            doc.scenes.push_back(s);
        }
        const std::filesystem::path file = bench::scratch_folder() / "twelve.zelk";
        if (!save_native_model(file.string(), doc, materials, &doc.model_mesh())) std::abort();
        return file;
    }();
    return path;
}

// Runs one command per iteration with standard output going nowhere.
template <typename Run>
void quietly(benchmark::State& state, Run run) {
    // The fixtures are made before the timing starts.
    grid_model();
    hexagon_model();
    twelve_scene_model();
    bench::run_quietly(state, run);
}

const std::filesystem::path& out_folder() {
    static const std::filesystem::path dir = bench::scratch_folder() / "out";
    return dir;
}

void BM_LoadWorldMesh(benchmark::State& state) {
    quietly(state, [] {
        Mesh world;
        return load_world_mesh(grid_model(), world, nullptr) ? 0 : 1;
    });
}
// The world of the grid with hexagons: gathered and built in bulk, the hexagons triangulated.
void BM_LoadWorldMeshHexagons(benchmark::State& state) {
    quietly(state, [] {
        Mesh world;
        return load_world_mesh(hexagon_model(), world, nullptr) ? 0 : 1;
    });
}
// The library calls the commands stand on: the model read, then the format's writer on its
// mesh (turned to Y up where the command turns it), with no world made. MODEL is the grid's
// file unless given, made before the timing starts.
template <typename Write>
void library_call(benchmark::State& state, const std::filesystem::path& model, Write write) {
    std::filesystem::create_directories(out_folder());
    quietly(state, [&] {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        if (!read_native_model_file(model.string(), doc, materials, mesh, nullptr, false)) return 1;
        return write(mesh, materials) ? 0 : 1;
    });
}
bool write_obj(Mesh& mesh, const MaterialLibrary& materials) {
    turn_mesh_axes(mesh, z_up_to_y_up_matrix);
    return io::export_obj((out_folder() / "lib.obj").string(), mesh, &materials);
}
bool write_ply(Mesh& mesh, const MaterialLibrary&) {
    return io::export_ply((out_folder() / "lib.ply").string(), mesh);
}
bool write_stl(Mesh& mesh, const MaterialLibrary&) {
    return io::export_stl((out_folder() / "lib.stl").string(), mesh);
}
bool write_gltf(Mesh& mesh, const MaterialLibrary& materials) {
    turn_mesh_axes(mesh, z_up_to_y_up_matrix);
    return io::export_gltf((out_folder() / "lib.gltf").string(), mesh, &materials);
}
bool write_glb(Mesh& mesh, const MaterialLibrary& materials) {
    turn_mesh_axes(mesh, z_up_to_y_up_matrix);
    return io::export_glb((out_folder() / "lib.glb").string(), mesh, &materials);
}
void BM_ReadModel(benchmark::State& state) {
    library_call(state, grid_model(), [](Mesh&, const MaterialLibrary&) { return true; });
}
void BM_ReadModelWithUvs(benchmark::State& state) {
    library_call(state, grid_uv_model(), [](Mesh&, const MaterialLibrary&) { return true; });
}
void BM_LibraryObj(benchmark::State& state) {
    library_call(state, grid_model(), write_obj);
}
void BM_LibraryPly(benchmark::State& state) {
    library_call(state, grid_model(), write_ply);
}
void BM_LibraryStl(benchmark::State& state) {
    library_call(state, grid_model(), write_stl);
}
void BM_LibraryGltf(benchmark::State& state) {
    library_call(state, grid_model(), write_gltf);
}
void BM_LibraryGlb(benchmark::State& state) {
    library_call(state, grid_model(), write_glb);
}
// The same on the grid with hexagons, beside its commands below.
void BM_LibraryObjHexagons(benchmark::State& state) {
    library_call(state, hexagon_model(), write_obj);
}
void BM_LibraryPlyHexagons(benchmark::State& state) {
    library_call(state, hexagon_model(), write_ply);
}
void BM_LibraryStlHexagons(benchmark::State& state) {
    library_call(state, hexagon_model(), write_stl);
}
void BM_LibraryGltfHexagons(benchmark::State& state) {
    library_call(state, hexagon_model(), write_gltf);
}
void BM_LibraryGlbHexagons(benchmark::State& state) {
    library_call(state, hexagon_model(), write_glb);
}
void BM_ExportObjHexagons(benchmark::State& state) {
    quietly(state, [] { return cmd_export_obj(hexagon_model(), out_folder()); });
}
void BM_ExportPlyHexagons(benchmark::State& state) {
    quietly(state, [] { return cmd_export_ply(hexagon_model(), out_folder()); });
}
void BM_ExportStlHexagons(benchmark::State& state) {
    quietly(state, [] { return cmd_export_stl(hexagon_model(), out_folder()); });
}
void BM_ExportGltfHexagons(benchmark::State& state) {
    quietly(state, [] { return cmd_export_gltf(hexagon_model(), out_folder()); });
}
void BM_ExportGlbHexagons(benchmark::State& state) {
    quietly(state, [] { return cmd_export_gltf(hexagon_model(), out_folder() / "m.glb"); });
}
void BM_ExportObj(benchmark::State& state) {
    quietly(state, [] { return cmd_export_obj(grid_model(), out_folder()); });
}
void BM_ExportPly(benchmark::State& state) {
    quietly(state, [] { return cmd_export_ply(grid_model(), out_folder()); });
}
void BM_ExportStl(benchmark::State& state) {
    quietly(state, [] { return cmd_export_stl(grid_model(), out_folder()); });
}
void BM_ExportDxf(benchmark::State& state) {
    quietly(state, [] { return cmd_export_dxf(grid_model(), out_folder()); });
}
void BM_ExportGltf(benchmark::State& state) {
    quietly(state, [] { return cmd_export_gltf(grid_model(), out_folder()); });
}
void BM_ExportGlb(benchmark::State& state) {
    quietly(state, [] { return cmd_export_gltf(grid_model(), out_folder() / "m.glb"); });
}
void BM_FacesExportObjHalf(benchmark::State& state) {
    std::vector<std::uint32_t> half(kSide * kSide / 2);
    for (std::uint32_t i = 0; i < half.size(); ++i) half[i] = 2 * i;
    quietly(state,
            [&] { return cmd_faces_export_obj(grid_model(), out_folder() / "f.obj", half); });
}
void BM_PresentationTwelveScenes(benchmark::State& state) {
    BeautyFlags flags;
    // (A fifth of the size in the single checking run.)
    flags.width = bench::scene_size(800, 160);
    flags.height = bench::scene_size(450, 90);
    quietly(state, [&] {
        return cmd_presentation(twelve_scene_model(), out_folder() / "present", "villa", false,
                                flags);
    });
}

#define ZELKOR_ONE_RUN(bm) \
    BENCHMARK(bm)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2))->MeasureProcessCPUTime()
ZELKOR_ONE_RUN(BM_ReadModel);
ZELKOR_ONE_RUN(BM_ReadModelWithUvs);
ZELKOR_ONE_RUN(BM_LoadWorldMesh);
ZELKOR_ONE_RUN(BM_LoadWorldMeshHexagons);
ZELKOR_ONE_RUN(BM_LibraryObj);
ZELKOR_ONE_RUN(BM_ExportObj);
ZELKOR_ONE_RUN(BM_LibraryPly);
ZELKOR_ONE_RUN(BM_ExportPly);
ZELKOR_ONE_RUN(BM_LibraryStl);
ZELKOR_ONE_RUN(BM_ExportStl);
ZELKOR_ONE_RUN(BM_ExportDxf);
ZELKOR_ONE_RUN(BM_LibraryGltf);
ZELKOR_ONE_RUN(BM_ExportGltf);
ZELKOR_ONE_RUN(BM_LibraryGlb);
ZELKOR_ONE_RUN(BM_ExportGlb);
ZELKOR_ONE_RUN(BM_LibraryObjHexagons);
ZELKOR_ONE_RUN(BM_ExportObjHexagons);
ZELKOR_ONE_RUN(BM_LibraryPlyHexagons);
ZELKOR_ONE_RUN(BM_ExportPlyHexagons);
ZELKOR_ONE_RUN(BM_LibraryStlHexagons);
ZELKOR_ONE_RUN(BM_ExportStlHexagons);
ZELKOR_ONE_RUN(BM_LibraryGltfHexagons);
ZELKOR_ONE_RUN(BM_ExportGltfHexagons);
ZELKOR_ONE_RUN(BM_LibraryGlbHexagons);
ZELKOR_ONE_RUN(BM_ExportGlbHexagons);
ZELKOR_ONE_RUN(BM_FacesExportObjHalf);
ZELKOR_ONE_RUN(BM_PresentationTwelveScenes)->UseRealTime();

}  // namespace
}  // namespace zelkor
