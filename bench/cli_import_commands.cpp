// The console import commands on a half-million-quad height field, in process (wall time, on a
// machine shared with other builds), each beside its library call: the format's import into a
// mesh alone, against the command that also frames the model, draws the 1280 x 720 preview and
// writes import.zelk. The field's heights are scattered, so no two neighbouring triangles are
// coplanar and glTF's coplanar join keeps them. The files are written once, before the timing,
// by the project's own writers (OBJ, binary STL, ASCII PLY, glTF with its .bin).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "bench/support/once.h"
#include "bench/support/quiet_command.h"
#include "cli/commands/import_commands.h"
#include "core/document/material.h"
#include "core/persist/native_file.h"
#include "exchange/gltf_export.h"
#include "exchange/import_into_mesh.h"
#include "exchange/obj_export.h"
#include "exchange/ply.h"
#include "exchange/stl.h"
#include "render/cpu/frame_hierarchy.h"
#include "render/cpu/raycast.h"
#include "render/cpu/raycast_scene.h"
#include "render/cpu/raycast_shade.h"
#include "render/cpu/render_bands.h"

namespace zelkor {
namespace {

// COLS x ROWS quads on shared corners, each corner at a scattered height in [0, 2) (a
// hundredth of them in the single checking run).
Mesh height_field() {
    Mesh m = bench::island_quad_grid(bench::scene_size(1000u, 100u), bench::scene_size(500u, 50u));
    std::uint32_t seed = 12345;
    for (std::uint64_t v = 0; v < m.vertices().size(); ++v) {
        seed = seed * 1664525u + 1013904223u;
        m.vertices().write(v).z = float(seed >> 8) / float(1u << 23);
    }
    return m;
}

const std::filesystem::path& input(const char* extension) {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path dir = bench::scratch_folder() / "inputs";
        std::filesystem::create_directories(dir);
        const Mesh field = height_field();
        const MaterialLibrary materials = default_material_library();
        if (!io::export_obj((dir / "field.obj").string(), field, nullptr) ||
            !io::export_stl((dir / "field.stl").string(), field) ||
            !io::export_ply((dir / "field.ply").string(), field) ||
            !io::export_gltf((dir / "field.gltf").string(), field, nullptr)) {
            std::abort();
        }
        return dir;
    }();
    static std::map<std::string, std::filesystem::path> paths;
    auto [it, fresh] = paths.try_emplace(extension);
    if (fresh) it->second = folder / (std::string("field") + extension);
    return it->second;
}

// Runs one command per iteration with standard output going nowhere.
template <typename Run>
void quietly(benchmark::State& state, Run run) {
    input(".obj");  // the files are made before the timing starts
    bench::run_quietly(state, run);
}

const std::filesystem::path& out_folder() {
    static const std::filesystem::path dir = bench::scratch_folder() / "out";
    return dir;
}

void library_import(benchmark::State& state, ImportFormat format, const char* extension) {
    quietly(state, [&] {
        Mesh mesh;
        ImportReport report;
        return import_format_into_mesh(format, input(extension).string(), mesh, nullptr, &report)
                   ? 0
                   : 1;
    });
}

void BM_LibraryObj(benchmark::State& state) {
    library_import(state, ImportFormat::kObj, ".obj");
}
void BM_ImportObj(benchmark::State& state) {
    quietly(state, [] { return cmd_import_obj(input(".obj"), out_folder()); });
}
void BM_LibraryStl(benchmark::State& state) {
    library_import(state, ImportFormat::kStl, ".stl");
}
void BM_ImportStl(benchmark::State& state) {
    quietly(state, [] { return cmd_import_stl(input(".stl"), out_folder()); });
}
void BM_LibraryPly(benchmark::State& state) {
    library_import(state, ImportFormat::kPly, ".ply");
}
void BM_ImportPly(benchmark::State& state) {
    quietly(state, [] { return cmd_import_ply(input(".ply"), out_folder()); });
}
void BM_LibraryGltf(benchmark::State& state) {
    library_import(state, ImportFormat::kGltf, ".gltf");
}
void BM_ImportGltf(benchmark::State& state) {
    quietly(state, [] { return cmd_import_gltf(input(".gltf"), out_folder()); });
}

// The field as the library call of FORMAT imports it.
Mesh imported(ImportFormat format, const char* extension) {
    Mesh mesh;
    ImportReport report;
    if (!import_format_into_mesh(format, input(extension).string(), mesh, nullptr, &report)) {
        std::abort();
    }
    return mesh;
}

// The preview alone: the imported field drawn at 1280 x 720 as the commands draw it (the OBJ
// import stands the field up, the PLY import keeps it lying, so their cameras differ).
void preview(benchmark::State& state, ImportFormat format, const char* extension) {
    const Mesh mesh = imported(format, extension);
    const MaterialLibrary materials = default_material_library();
    RaycastSettings settings;
    settings.camera = import_preview_camera(mesh);
    settings.materials = &materials;
    settings.beauty = true;
    for (auto _ : state) {
        Image image;
        if (!raycast_mesh_image(settings, image, mesh, 1280, 720, 1.0f)) {
            state.SkipWithError("preview failed");
        }
    }
}
void BM_PreviewOfTheField(benchmark::State& state) {
    preview(state, ImportFormat::kObj, ".obj");
}
void BM_PreviewOfThePlyField(benchmark::State& state) {
    preview(state, ImportFormat::kPly, ".ply");
}

// The preview's two set-up steps alone on the imported field: its triangle list, and the
// frame hierarchy over that list. The triangle list also of the STL import, whose faces are
// all loose triangles.
void preview_triangles(benchmark::State& state, ImportFormat format, const char* extension) {
    const Mesh mesh = imported(format, extension);
    for (auto _ : state) {
        RenderTriangleList triangles;
        mesh_render_triangles(triangles, mesh, -1, {}, false);
        benchmark::DoNotOptimize(triangles.data());
    }
}
void BM_PreviewTrianglesOfTheField(benchmark::State& state) {
    preview_triangles(state, ImportFormat::kObj, ".obj");
}
void BM_PreviewTrianglesOfTheStlField(benchmark::State& state) {
    preview_triangles(state, ImportFormat::kStl, ".stl");
}
void BM_PreviewHierarchyOfTheField(benchmark::State& state) {
    RenderTriangleList triangles;
    mesh_render_triangles(triangles, imported(ImportFormat::kObj, ".obj"), -1, {}, false);
    for (auto _ : state) {
        FrameHierarchy hierarchy;
        hierarchy.build(triangles);
        benchmark::DoNotOptimize(hierarchy.nodes().data());
    }
}

// The preview's rays alone: every row group of the 1280 x 720 frame shaded over the field's
// hierarchy, built once. Argument: the thread count (1 is one thread's whole cost, 0 the
// machine's count).
void preview_rays(benchmark::State& state, ImportFormat format, const char* extension) {
    const Mesh mesh = imported(format, extension);
    RenderTriangleList triangles;
    mesh_render_triangles(triangles, mesh, -1, {}, false);
    FrameHierarchy hierarchy;
    hierarchy.build(triangles);
    const MaterialLibrary materials = default_material_library();
    RaycastSettings settings;
    settings.camera = import_preview_camera(mesh);
    settings.materials = &materials;
    settings.beauty = true;
    const ShadeOptions options(settings);
    constexpr std::int32_t kWidth = 1280;
    constexpr std::int32_t kHeight = 720;
    Image image;
    image.reset(kWidth, kHeight);
    std::vector<float> depth(std::size_t{kWidth} * kHeight);
    ShadeFrame frame;
    frame.triangles = &triangles;
    frame.hierarchy = &hierarchy;
    frame.materials = &materials;
    frame.settings = &settings;
    frame.options = &options;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.beauty = true;
    frame.image = &image;
    frame.depth = depth.data();
    frame.prepare(nullptr);
    set_render_thread_override(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        std::fill(depth.begin(), depth.end(), 1e30f);
        run_row_groups(
            kHeight, true, kShadeRowGroup,
            [&frame](std::int32_t first, std::int32_t end) { shade_rows(frame, first, end); });
        benchmark::DoNotOptimize(image.pixels.data());
    }
    set_render_thread_override(0);
}
void BM_PreviewRaysOfTheField(benchmark::State& state) {
    preview_rays(state, ImportFormat::kObj, ".obj");
}
void BM_PreviewRaysOfThePlyField(benchmark::State& state) {
    preview_rays(state, ImportFormat::kPly, ".ply");
}

// The model text alone, made and not written, of the field as the OBJ and STL commands import
// it (STL's loose triangles keep every corner as a vertex line: three times OBJ's).
void model_text(benchmark::State& state, ImportFormat format, const char* extension) {
    const Mesh mesh = imported(format, extension);
    const MaterialLibrary materials = default_material_library();
    Document doc;
    for (auto _ : state) {
        std::string text;
        if (!make_native_model_text(doc, materials, &mesh, text)) state.SkipWithError("no text");
        benchmark::DoNotOptimize(text.data());
    }
}
void BM_ModelTextOfTheObjField(benchmark::State& state) {
    model_text(state, ImportFormat::kObj, ".obj");
}
void BM_ModelTextOfTheStlField(benchmark::State& state) {
    model_text(state, ImportFormat::kStl, ".stl");
}

// The model file as the commands write it, over the one the last round wrote: its text made
// and staged block by block into the temporary file, committed to disk and given its name.
void model_file(benchmark::State& state, ImportFormat format, const char* extension) {
    const Mesh mesh = imported(format, extension);
    const MaterialLibrary materials = default_material_library();
    Document doc;
    std::filesystem::create_directories(out_folder());
    const std::string path = (out_folder() / "model_file.zelk").string();
    for (auto _ : state) {
        StagedFileWrite write;
        std::string why;
        if (!stage_native_model(write, path, doc, materials, &mesh, &why) || !write.commit(&why)) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
}
void BM_ModelFileOfTheObjField(benchmark::State& state) {
    model_file(state, ImportFormat::kObj, ".obj");
}
void BM_ModelFileOfTheStlField(benchmark::State& state) {
    model_file(state, ImportFormat::kStl, ".stl");
}

#define ZELKOR_ONE_RUN(bm) \
    BENCHMARK(bm)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(2))->UseRealTime()
ZELKOR_ONE_RUN(BM_LibraryObj);
ZELKOR_ONE_RUN(BM_ImportObj);
ZELKOR_ONE_RUN(BM_LibraryStl);
ZELKOR_ONE_RUN(BM_ImportStl);
ZELKOR_ONE_RUN(BM_LibraryPly);
ZELKOR_ONE_RUN(BM_ImportPly);
ZELKOR_ONE_RUN(BM_LibraryGltf);
ZELKOR_ONE_RUN(BM_ImportGltf);
ZELKOR_ONE_RUN(BM_PreviewOfTheField);
ZELKOR_ONE_RUN(BM_PreviewOfThePlyField);
ZELKOR_ONE_RUN(BM_PreviewTrianglesOfTheField);
ZELKOR_ONE_RUN(BM_PreviewTrianglesOfTheStlField);
ZELKOR_ONE_RUN(BM_PreviewHierarchyOfTheField);
ZELKOR_ONE_RUN(BM_PreviewRaysOfTheField)->Arg(1)->Arg(0);
ZELKOR_ONE_RUN(BM_PreviewRaysOfThePlyField)->Arg(1)->Arg(0);
ZELKOR_ONE_RUN(BM_ModelTextOfTheObjField);
ZELKOR_ONE_RUN(BM_ModelTextOfTheStlField);
ZELKOR_ONE_RUN(BM_ModelFileOfTheObjField);
ZELKOR_ONE_RUN(BM_ModelFileOfTheStlField);

}  // namespace
}  // namespace zelkor
