// Document walks and lookups: the visible walk that runs every frame (per-node
// cost: a tag test, one 4x4 product, a definition lookup for instances and the
// memoised alive-face test), definition lookup by id through the index, the
// destruction of a deep tree, and the parent of a node in a deep, large tree.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/document/document.h"

namespace zelkor {
namespace {

// A document of `groups` groups, each holding `per_group` instances of one of
// `definitions` boxes (a triangle each), so every instance resolves through
// the index.
void build_document(Document& doc, int groups, int per_group, int definitions) {
    for (int d = 0; d < definitions; ++d) {
        ComponentDefinition def;
        def.id = "def_" + std::to_string(d);
        const auto a = def.mesh.add_vertex({0, 0, 0});
        const auto b = def.mesh.add_vertex({1, 0, 0});
        const auto c = def.mesh.add_vertex({0, 1, 0});
        def.mesh.add_triangle(a, b, c);
        doc.add_definition(std::move(def));
    }
    for (int g = 0; g < groups; ++g) {
        SceneNode* group = doc.create_group(doc.root(), "group");
        doc.set_node_translation(group, {static_cast<float>(g), 0, 0});
        for (int i = 0; i < per_group; ++i) {
            doc.create_instance(group, "def_" + std::to_string((g * per_group + i) % definitions),
                                "instance", Mat4::translation({0, static_cast<float>(i), 0}),
                                false);
        }
    }
}

void BM_VisibleWalk(benchmark::State& state) {
    Document doc;
    const int groups = static_cast<int>(state.range(0));
    build_document(doc, groups, 100, 200);
    std::vector<VisibleMesh> items;
    for (auto _ : state) {
        doc.collect_visible_meshes(items);
        benchmark::DoNotOptimize(items.data());
    }
    const double nodes = static_cast<double>(doc.root()->descendant_count() + 1);
    state.counters["nodes"] = nodes;
    // Seconds per visited node (shown with an SI prefix, e.g. 60n).
    state.counters["per_node"] =
        benchmark::Counter(nodes * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisibleWalk)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FindDefinition(benchmark::State& state) {
    Document doc;
    const int count = static_cast<int>(state.range(0));
    build_document(doc, 0, 0, count);
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) ids.push_back("def_" + std::to_string((i * 7919) % count));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc.find_definition(ids[k]));
        if (++k == ids.size()) k = 0;
    }
}
BENCHMARK(BM_FindDefinition)->Arg(100)->Arg(10000)->Arg(100000);

void BM_DestroyDeepTree(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Document doc;
        SceneNode* node = doc.root();
        for (int i = 0; i < depth; ++i) node = doc.create_group(node, "n");
        state.ResumeTiming();
        doc.clear();
    }
}
BENCHMARK(BM_DestroyDeepTree)->Arg(100000)->Unit(benchmark::kMillisecond);

// A chain `depth` groups deep, each holding `leaves` leaf groups: a deep and large tree. The
// sample is 64 nodes spread over the tree, leaves and chain nodes alike.
std::vector<SceneNode*> build_deep_tree(Document& doc, int depth, int leaves) {
    std::vector<SceneNode*> all;
    SceneNode* at = doc.root();
    for (int d = 0; d < depth; ++d) {
        at = doc.create_group(at, "chain");
        all.push_back(at);
        for (int l = 0; l < leaves; ++l) all.push_back(doc.create_group(at, "leaf"));
    }
    std::vector<SceneNode*> sample;
    for (std::size_t i = 0; i < 64; ++i) sample.push_back(all[(i * 7919 * 13) % all.size()]);
    return sample;
}

// Parent lookups with no edit between them, and (arg 2 = 1) each lookup right after a move
// of one leaf from one chain node to another, the costliest mix for remembered answers.
void BM_ParentOfDeepTree(benchmark::State& state) {
    Document doc;
    const int depth = static_cast<int>(state.range(0));
    const bool edits = state.range(1) != 0;
    const std::vector<SceneNode*> sample = build_deep_tree(doc, depth, 99);
    SceneNode* top = doc.root()->children[0].get();
    SceneNode* leaf = top->children[1].get();
    std::size_t k = 0;
    bool flip = false;
    for (auto _ : state) {
        if (edits) {
            doc.reparent_node(leaf, flip ? top : sample[0]);
            flip = !flip;
        }
        benchmark::DoNotOptimize(doc.parent_of(sample[k]));
        if (++k == sample.size()) k = 0;
    }
    state.counters["nodes"] = static_cast<double>(doc.root()->descendant_count());
}
BENCHMARK(BM_ParentOfDeepTree)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

// World transforms of the sample nodes of a 100,000-node tree: through the parent links
// (arg 0), and by the search from the root that they replaced (arg 1), for comparison.
void BM_WorldTransformLargeTree(benchmark::State& state) {
    Document doc;
    const std::vector<SceneNode*> sample = build_deep_tree(doc, 1000, 99);
    const bool search = state.range(0) != 0;
    std::size_t k = 0;
    Mat4 world;
    for (auto _ : state) {
        const bool found = search ? doc.root()->find_world_transform(Mat4{}, sample[k], world)
                                  : doc.node_world_transform(sample[k], world);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(world);
        if (++k == sample.size()) k = 0;
    }
    state.counters["nodes"] = static_cast<double>(doc.root()->descendant_count());
}
BENCHMARK(BM_WorldTransformLargeTree)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelkor
