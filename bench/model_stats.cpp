// The statistics lines of the console (print_model_stats) on a model of one
// definition placed many times: each distinct mesh is measured once (faces,
// box, area) and its sums are added per placement, so the cost is the walk
// over the placements plus one pass over the definition, not their product.
#include <benchmark/benchmark.h>

#include <ostream>
#include <string>
#include <streambuf>

#include "bench/grid_fixture.h"
#include "cli/model_io.h"
#include "core/document/document.h"

namespace zelkor {
namespace {

// An output stream that drops what it is given.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// One definition of faces quads (100 per row) placed `placements` times in a
// row of translated, rotated and scaled instances.
void build_instanced(Document& doc, std::uint32_t faces, int placements) {
    ComponentDefinition def;
    def.id = "panel";
    def.mesh = bench::island_quad_grid(100, faces / 100);
    def.mesh.link_shared_edges();
    doc.add_definition(std::move(def));
    for (int i = 0; i < placements; ++i) {
        Mat4 place = Mat4::translation({static_cast<float>(i) * 2.0f, 0, 0}) *
                     rotation_about_axis({}, {0, 0, 1}, 0.1f * static_cast<float>(i % 7));
        place.m[0] *= 1.0f + static_cast<float>(i % 3);  // uneven scale on some
        place.m[1] *= 1.0f + static_cast<float>(i % 3);
        place.m[2] *= 1.0f + static_cast<float>(i % 3);
        doc.create_instance(doc.root(), "panel", "p", place, false);
    }
}

// Times the statistics lines of the document, printed into nothing.
void time_stats(benchmark::State& state, const Document& doc) {
    const MaterialLibrary materials = default_material_library();
    const Mesh& root = doc.root()->mesh;
    NullBuffer sink;
    std::ostream out(&sink);
    for (auto _ : state) print_model_stats(root, doc, materials, out);
}

void BM_StatsOfInstancedModel(benchmark::State& state) {
    Document doc;
    const int placements = static_cast<int>(state.range(0));
    build_instanced(doc, 10000, placements);
    time_stats(state, doc);
    state.counters["placements"] = placements;
    state.counters["definition_faces"] = 10000;
}
BENCHMARK(BM_StatsOfInstancedModel)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// `definitions` small definitions (100 quads each), each placed twice inside a
// group of its own: the walk over groups and the look-up of many ids stay linear.
void build_many_definitions(Document& doc, int definitions) {
    const Mesh tile = bench::island_quad_grid(10, 10);
    for (int i = 0; i < definitions; ++i) {
        ComponentDefinition def;
        def.id = "tile_" + std::to_string(i);
        def.mesh = tile;
        doc.add_definition(std::move(def));
        SceneNode* group = doc.create_group(doc.root(), "g");
        group->transform = Mat4::translation({0, static_cast<float>(i) * 12.0f, 0});
        for (int k = 0; k < 2; ++k) {
            doc.create_instance(group, "tile_" + std::to_string(i), "t",
                                Mat4::translation({static_cast<float>(k) * 12.0f, 0, 0}), false);
        }
    }
}

void BM_StatsOfManyDefinitions(benchmark::State& state) {
    Document doc;
    const int definitions = static_cast<int>(state.range(0));
    build_many_definitions(doc, definitions);
    time_stats(state, doc);
    state.counters["definitions"] = definitions;
    state.counters["placements"] = 2.0 * definitions;
}
BENCHMARK(BM_StatsOfManyDefinitions)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace zelkor
