// The listing commands on one large model, in process (figures are CPU time on
// a machine shared with other builds): 100,000 nodes (ten chains of 1,000
// groups plus 90,000 instances, 10,000 deep in all), 10,000 definitions, 1,000
// tags and a 1,000,000-face root mesh on 1,000 layers and 1,000 materials.
// Each listing loads the file and counts per item; the baseline is the same
// load plus one tree walk and one face pass, which is what a listing that
// counts in one pass should cost. The test command's single run uses chains of 100 groups
// and a 100 x 100 grid.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "bench/support/once.h"
#include "cli/commands/document_handlers.h"
#include "cli/commands/model_files.h"
#include "core/document/tree_walk.h"
#include "core/persist/native_file.h"

namespace zelkor {
namespace {

// Builds the model and saves it on the first call; later calls get the same path back, since the
// static is initialised once. The benchmarks here all read this one file, so a failed save ends
// the process instead of leaving them without input.
const std::filesystem::path& big_model() {
    static const std::filesystem::path path = [] {
        Document doc;
        for (int t = 0; t < 1000; ++t) doc.tags.push_back(Tag{"Tag " + std::to_string(t), true});
        for (int d = 0; d < 10000; ++d) {
            ComponentDefinition def;
            def.id = "def_" + std::to_string(d);
            def.name = "Definition " + std::to_string(d);
            doc.add_definition(def);
        }
        // Ten chains of 1,000 nested groups; each group carries nine instances.
        int n = 0;
        for (int chain = 0; chain < 10; ++chain) {
            SceneNode* at = doc.root();
            for (int depth = 0; depth < bench::scene_size(1000, 100); ++depth) {
                at->children.push_back(make_scene_node());
                // Steps down to the new group while back() is still that group; once the instances
                // are appended, back() would be one of them. Nodes are held by pointer, so this
                // address stays good as the child lists grow.
                at = at->children.back().get();
                at->name = "G" + std::to_string(n);
                at->tag = n % 1000;
                for (int k = 0; k < 9; ++k) {
                    SceneNodePtr inst = make_scene_node();
                    inst->kind = SceneNode::ComponentInstance;
                    // The number n runs on across the chains, so names do not repeat. For n = 1234
                    // and k = 0 the instance number is 11106, which gives def_1106 and tag 106. At
                    // full size each of the 10,000 definitions gets nine instances; with chains of
                    // 100 the numbers stop at 8999, so the last 1,000 definitions have none.
                    inst->definition_id = "def_" + std::to_string((n * 9 + k) % 10000);
                    inst->name = "I" + std::to_string(n * 9 + k);
                    inst->tag = (n * 9 + k) % 1000;
                    at->children.push_back(std::move(inst));
                }
                ++n;
            }
        }
        Mesh& mesh = doc.model_mesh();
        const std::uint32_t side = bench::scene_size(1000u, 100u);
        mesh = bench::island_quad_grid(side, side);
        // The layer changes with every face and the material after every 1,000, so face 123456
        // gets layer 456 and material 123. On the full grid each pair of layer and material occurs
        // once; the 100 x 100 grid has 10,000 faces and reaches only materials 0 to 9.
        for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
            mesh.set_face_layer(f, static_cast<std::int32_t>(f % 1000));
            mesh.set_face_material(f, static_cast<std::int32_t>((f / 1000) % 1000));
        }
        MaterialLibrary materials;
        for (int m = 0; m < 1000; ++m) {
            Material mat;
            mat.id = "m" + std::to_string(m);
            mat.name = "Material " + std::to_string(m);
            materials.add(mat);
        }
        doc.tags.resize(1000);
        const std::filesystem::path file = bench::scratch_folder() / "big.zelk";
        if (!save_native_model(file.string(), doc, materials, &mesh)) std::abort();
        return file;
    }();
    return path;
}

// Runs a handler with standard output going nowhere.
template <typename Run>
void quietly(benchmark::State& state, Run run) {
    // Fetched before the loop, so that building the model is not timed.
    const std::filesystem::path& file = big_model();
    std::ostringstream sink;
    for (auto _ : state) {
        // Drops the last round's text; otherwise the output would pile up and the copy made below
        // would grow with every round.
        sink.str("");
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        const int code = run(file);
        // Put back in every round, because the sink dies with this function and the benchmark
        // library reports its own results on standard output.
        std::cout.rdbuf(old);
        if (code != 0) state.SkipWithError("command failed");
        benchmark::DoNotOptimize(sink.str().size());
    }
}

void BM_LoadWalkAndFacePass(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& file) {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        if (!load_model_unlinked(file, doc, materials, mesh)) return 1;
        std::uint64_t nodes = 0, faces = 0;
        detail::for_each_below(doc.root(), [&](const SceneNode*) {
            ++nodes;
            return true;
        });
        for (std::uint64_t f = 0; f < mesh.faces().size(); ++f) {
            // A dead face adds 0 without having its area computed; a live one adds 1 only if its
            // area is above zero.
            faces += mesh.faces()[f].alive ? mesh.face_area(static_cast<std::uint32_t>(f)) > 0 : 0;
        }
        std::cout << nodes << " " << faces << "\n";
        return 0;
    });
}

// The handler is given the path and not a loaded document, so loading is part of every round, as
// in the other listings. The time above that of BM_LoadWalkAndFacePass is what the listing itself
// adds.
void BM_Defs(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& f) {
        return cmd_defs(f, {}, "", "", false, false, false, "");
    });
}
void BM_Tags(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& f) {
        return cmd_tags(f, {}, "", false, 0, false, false, false, "", false, false);
    });
}
void BM_Groups(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& f) {
        return cmd_groups(f, {}, "", false, false, "", "", false, {}, false, {}, false, 1, false, 1,
                          false, {}, false, false, "", false);
    });
}
void BM_Layers(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& f) { return cmd_layers(f, {}, false, 0, false, false); });
}
void BM_Materials(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& f) {
        return cmd_materials(f, {}, "", false, 0, "", false, 0, 0, 0, false, 0, false, 0, false, 0,
                             false, false);
    });
}
void BM_PurgeReport(benchmark::State& state) {
    quietly(state, [](const std::filesystem::path& f) { return cmd_purge_report(f, false); });
}

// The fixed iteration count keeps the library from choosing its own, which would repeat these slow
// loads for longer.
BENCHMARK(BM_LoadWalkAndFacePass)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_Defs)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_Tags)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_Groups)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_Layers)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_Materials)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));
BENCHMARK(BM_PurgeReport)->Unit(benchmark::kMillisecond)->Iterations(zelkor::bench::rounds(3));

}  // namespace
}  // namespace zelkor
