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

// The grid's file NAME in the scratch folder, the grid at the root of a document; with UVS, a
// UV on every corner (a FACE_UV line for each of its faces).
std::filesystem::path saved_grid(const char* name, bool uvs) {
    Mesh mesh = bench::island_quad_grid(kSide, kSide);
    mesh.link_shared_edges();
    for (std::uint32_t f = 0; uvs && f < mesh.faces().size(); ++f) {
        const float s = static_cast<float>(f % 977) * 0.01f;
        mesh.set_face_uvs(f, {{s, 0.0f}, {s + 0.5f, 0.0f}, {s + 0.5f, 1.25f}, {s, 1.25f}});
    }
    Document doc;
    doc.model_mesh() = mesh;
    const std::filesystem::path file = bench::scratch_folder() / name;
    if (!save_native_model(file.string(), doc, default_material_library(), &mesh)) std::abort();
    return file;
}

const std::filesystem::path& grid_model() {
    static const std::filesystem::path path = saved_grid("grid.zelk", false);
    return path;
}

const std::filesystem::path& grid_uv_model() {
    static const std::filesystem::path path = saved_grid("grid_uv.zelk", true);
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
// The library calls the commands stand on: the model read, then the format's writer on its
// mesh (turned to Y up where the command turns it), with no world made. MODEL is the grid's
// file unless given, made before the timing starts.
template <typename Write>
void library_call(benchmark::State& state, Write write,
                  const std::filesystem::path& model = grid_model()) {
    std::filesystem::create_directories(out_folder());
    quietly(state, [&] {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        if (!read_native_model_file(model.string(), doc, materials, mesh, nullptr, false)) return 1;
        return write(mesh, materials) ? 0 : 1;
    });
}
void BM_ReadModel(benchmark::State& state) {
    library_call(state, [](Mesh&, const MaterialLibrary&) { return true; });
}
void BM_ReadModelWithUvs(benchmark::State& state) {
    library_call(
        state, [](Mesh&, const MaterialLibrary&) { return true; }, grid_uv_model());
}
void BM_LibraryObj(benchmark::State& state) {
    library_call(state, [](Mesh& mesh, const MaterialLibrary& materials) {
        turn_mesh_axes(mesh, z_up_to_y_up_matrix);
        return io::export_obj((out_folder() / "lib.obj").string(), mesh, &materials);
    });
}
void BM_LibraryPly(benchmark::State& state) {
    library_call(state, [](Mesh& mesh, const MaterialLibrary&) {
        return io::export_ply((out_folder() / "lib.ply").string(), mesh);
    });
}
void BM_LibraryStl(benchmark::State& state) {
    library_call(state, [](Mesh& mesh, const MaterialLibrary&) {
        return io::export_stl((out_folder() / "lib.stl").string(), mesh);
    });
}
void BM_LibraryGltf(benchmark::State& state) {
    library_call(state, [](Mesh& mesh, const MaterialLibrary& materials) {
        turn_mesh_axes(mesh, z_up_to_y_up_matrix);
        return io::export_gltf((out_folder() / "lib.gltf").string(), mesh, &materials);
    });
}
void BM_LibraryGlb(benchmark::State& state) {
    library_call(state, [](Mesh& mesh, const MaterialLibrary& materials) {
        turn_mesh_axes(mesh, z_up_to_y_up_matrix);
        return io::export_glb((out_folder() / "lib.glb").string(), mesh, &materials);
    });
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
ZELKOR_ONE_RUN(BM_FacesExportObjHalf);
ZELKOR_ONE_RUN(BM_PresentationTwelveScenes)->UseRealTime();

}  // namespace
}  // namespace zelkor
