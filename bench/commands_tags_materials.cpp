// Document-wide attribute commands on large models: deleting a tag with its face
// renumbering over the model mesh, every node mesh and every definition mesh, and its undo;
// replacing a material across many instances of shared definitions; baking projected UVs
// into every corner. Each iteration runs a fresh command's first redo and its undo, so the
// model is the same at the start of every iteration. Then the work behind the window's tag and
// layer commands: deleting a used tag after counting its uses, selecting the faces of one
// material or layer over a million faces, moving half a million faces to a layer, and the
// dry run Deep Unhide All counts with over a million hidden faces.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/once.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/material_commands.h"
#include "core/commands/tag_commands.h"
#include "core/commands/visibility.h"
#include "core/document/document.h"
#include "core/document/material.h"

namespace zelkor {
namespace {

// Separate triangles along x with layers cycling 0..4 and materials cycling 0..3.
void add_triangles(Mesh& mesh, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const float x = static_cast<float>(i);
        const std::uint32_t a = mesh.add_vertex({x, 0, 0});
        const std::uint32_t b = mesh.add_vertex({x + 1, 0, 0});
        const std::uint32_t c = mesh.add_vertex({x, 1, 0});
        const std::uint32_t f = *mesh.add_triangle(a, b, c);
        mesh.set_face_layer(f, static_cast<std::int32_t>(i % 5));
        mesh.set_face_material(f, static_cast<std::int32_t>(i % 4));
    }
}

// `faces` faces: a quarter in the model mesh, half over `nodes` group meshes, a quarter
// over `definitions` definition meshes; five tags, every fifth node on tag 2.
void build_tagged(Document& doc, std::uint32_t faces, int nodes, int definitions) {
    doc.tags.clear();
    for (int t = 0; t < 5; ++t) doc.ensure_tag("T" + std::to_string(t));
    add_triangles(doc.model_mesh(), faces / 4);
    for (int d = 0; d < definitions; ++d) {
        ComponentDefinition def;
        def.id = "def_" + std::to_string(d);
        add_triangles(def.mesh, faces / 4 / static_cast<std::uint32_t>(definitions));
        doc.add_definition(std::move(def));
    }
    for (int n = 0; n < nodes; ++n) {
        SceneNode* g = doc.create_group(doc.root(), "g");
        g->tag = n % 5 == 2 ? 2 : 1;
        add_triangles(g->mesh, faces / 2 / static_cast<std::uint32_t>(nodes));
    }
}

void BM_DeleteTagAndUndo(benchmark::State& state) {
    Document doc;
    const auto faces = static_cast<std::uint32_t>(state.range(0));
    build_tagged(doc, faces, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    for (auto _ : state) {
        DeleteTagCommand command(&doc, 2, true);
        command.redo();
        command.undo();
        benchmark::DoNotOptimize(command.layer_changes.data());
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["per_face"] =
        benchmark::Counter(static_cast<double>(faces) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeleteTagAndUndo)
    ->Args({100000, 1000, 50})
    ->Args({1000000, 10000, 500})
    ->Unit(benchmark::kMillisecond);

// `nodes` instances spread over `definitions` definitions (two faces each, one on the
// replaced material), half of the instances unpainted.
void BM_ReplaceMaterialAndUndo(benchmark::State& state) {
    Document doc;
    const int nodes = static_cast<int>(state.range(0));
    const int definitions = static_cast<int>(state.range(1));
    for (int d = 0; d < definitions; ++d) {
        ComponentDefinition def;
        def.id = "def_" + std::to_string(d);
        add_triangles(def.mesh, 4);
        doc.add_definition(std::move(def));
    }
    for (int n = 0; n < nodes; ++n) {
        SceneNode* node = doc.create_instance(doc.root(), "def_" + std::to_string(n % definitions),
                                              "i", Mat4{}, false);
        node->material = n % 2 == 0 ? -1 : 3;
    }
    for (auto _ : state) {
        ReplaceMaterialCommand command(&doc, &doc.model_mesh(), -1, 2);
        command.redo();
        command.undo();
        benchmark::DoNotOptimize(command.face_changes.data());
    }
    state.counters["nodes"] = nodes;
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplaceMaterialAndUndo)
    ->Args({5000, 100})
    ->Args({50000, 1000})
    ->Unit(benchmark::kMillisecond);

void BM_BakeProjectedUvAndUndo(benchmark::State& state) {
    Mesh mesh;
    const auto faces = static_cast<std::uint32_t>(state.range(0));
    add_triangles(mesh, faces);
    const MaterialLibrary library = default_material_library();
    for (auto _ : state) {
        BakeProjectedUvCommand command(&mesh, &library, {});
        command.redo();
        command.undo();
        benchmark::DoNotOptimize(command.corners_before.data());
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["per_face"] =
        benchmark::Counter(static_cast<double>(faces) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BakeProjectedUvAndUndo)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_DeleteUsedTagWithCounts(benchmark::State& state) {
    Document doc;
    for (int t = 0; t < 5; ++t) doc.ensure_tag("T" + std::to_string(t));
    // (A hundredth of the faces in the single checking run, as in the three below.)
    const std::uint32_t faces = bench::scene_size(1000000u, 10000u);
    const int definitions = 1000;
    add_triangles(doc.model_mesh(), faces / 2);
    for (int d = 0; d < definitions; ++d) {
        ComponentDefinition def;
        def.id = "def_" + std::to_string(d);
        add_triangles(def.mesh, faces / 2 / definitions);
        doc.add_definition(std::move(def));
    }
    for (int n = 0; n < 1000; ++n) doc.create_group(doc.root(), "g")->tag = n % 5;
    for (auto _ : state) {
        const std::uint64_t uses = doc.count_faces_with_tag(2, &doc.model_mesh()) + doc.count_nodes_with_tag(2);
        DeleteTagCommand command(&doc, 2, uses > 0);
        command.redo();
        command.undo();
        benchmark::DoNotOptimize(uses);
    }
}
BENCHMARK(BM_DeleteUsedTagWithCounts)->Unit(benchmark::kMillisecond);

void BM_SameMaterialAndSameLayer(benchmark::State& state) {
    Mesh mesh;
    add_triangles(mesh, bench::scene_size(1000000u, 10000u));
    for (auto _ : state) {
        std::vector<std::uint32_t> by_material = mesh.faces_with_material(2);
        std::vector<std::uint32_t> by_layer = mesh.faces_with_layer(3);
        benchmark::DoNotOptimize(by_material.data());
        benchmark::DoNotOptimize(by_layer.data());
    }
}
BENCHMARK(BM_SameMaterialAndSameLayer)->Unit(benchmark::kMillisecond);

void BM_MoveFacesToLayerAndUndo(benchmark::State& state) {
    Mesh mesh;
    add_triangles(mesh, bench::scene_size(500000u, 5000u));
    std::vector<std::uint32_t> faces(mesh.faces().size());
    for (std::uint32_t i = 0; i < faces.size(); ++i) faces[i] = i;
    for (auto _ : state) {
        SetFacesLayerCommand command(&mesh, faces, 7);
        command.redo();
        command.undo();
        benchmark::DoNotOptimize(command.layers_before.data());
    }
}
BENCHMARK(BM_MoveFacesToLayerAndUndo)->Unit(benchmark::kMillisecond);

void BM_DeepUnhideDryRun(benchmark::State& state) {
    Document doc;
    const std::uint32_t faces = bench::scene_size(1000000u, 10000u);
    add_triangles(doc.model_mesh(), faces);
    for (std::uint32_t f = 0; f < faces; ++f) doc.model_mesh().hide_face(f);
    for (auto _ : state) {
        DeepUnhideAllCommand command(&doc, &doc.model_mesh());
        command.redo();
        std::size_t count = command.hidden_nodes.size();
        for (const HiddenElements& record : command.hidden) count += record.faces.size() + record.edges.size();
        command.undo();
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_DeepUnhideDryRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
