// The clean-up toolset at scale: remove-lines on N x N grids of coplanar quads, each split
// by a visible diagonal (cells alternate between two materials, so the heals are the
// diagonals and the grid lines stay), and the purge of a model with up to 10k definitions
// and 100k nodes. Sizes grow by two so the growth can be read: near linear means the time
// per heal, and per node, stays flat.
#include <benchmark/benchmark.h>

#include <string>

#include "core/commands/redundant_lines.h"
#include "core/commands/wex_commands.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// A prefix and a number (appended rather than concatenated: GCC 12 at -O3 warns falsely on
// a literal plus a string).
std::string numbered(const char* prefix, int n) {
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}

void diagonal_grid(Mesh& m, int n) {
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c) m.add_vertex({float(c), float(r), 0.0f});
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const auto a = static_cast<std::uint32_t>(r * (n + 1) + c);
            const std::uint32_t f1 = *m.add_triangle(a, a + 1, a + n + 2);
            const std::uint32_t f2 = *m.add_triangle(a, a + n + 2, a + n + 1);
            m.set_face_material(f1, (r + c) % 2);
            m.set_face_material(f2, (r + c) % 2);
        }
    }
    m.link_shared_edges();
}

void BM_RemoveLinesDiagonalGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::uint64_t heals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Document doc;
        diagonal_grid(doc.model_mesh(), n);
        RemoveRedundantLinesCommand command(&doc, {});
        command.mesh = &doc.model_mesh();
        state.ResumeTiming();
        command.redo();
        heals = command.edges_healed;
        state.PauseTiming();
        if (heals != std::uint64_t(n) * n) state.SkipWithError("not every diagonal healed");
        state.ResumeTiming();
    }
    state.counters["heals"] = static_cast<double>(heals);
    state.counters["per_heal"] = benchmark::Counter(
        static_cast<double>(heals), benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_RemoveLinesDiagonalGrid)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

// `definitions` definitions of one triangle each, every second one placed; `nodes` nodes,
// a tenth of them groups holding instances. Tags and materials at the end are unused.
void build_purge_model(Document& doc, MaterialLibrary& library, int definitions, int nodes) {
    for (int d = 0; d < definitions; ++d) {
        ComponentDefinition def;
        def.id = numbered("def_", d);
        doc.add_definition(std::move(def));
    }
    SceneNode* group = doc.root();
    for (int n = 0; n < nodes; ++n) {
        if (n % 10 == 0) {
            group = doc.create_group(doc.root(), "g");
            continue;
        }
        SceneNode* inst = doc.create_group(group, "i");
        inst->kind = SceneNode::ComponentInstance;
        inst->definition_id = numbered("def_", (n * 2) % definitions);
    }
    for (int t = 0; t < 20; ++t) doc.ensure_tag(numbered("T", t));
    library.clear();
    for (int m = 0; m < 30; ++m) {
        Material material;
        material.id = material.name = numbered("m", m);
        library.add(material);
    }
}

void BM_PurgeUnusedAndUndo(benchmark::State& state) {
    const int definitions = static_cast<int>(state.range(0));
    const int nodes = static_cast<int>(state.range(1));
    Document doc;
    MaterialLibrary library;
    build_purge_model(doc, library, definitions, nodes);
    std::uint64_t removed = 0;
    for (auto _ : state) {
        WexPurgeUnusedCommand command(&doc, &doc.model_mesh(), &library);
        command.redo();
        removed = command.definitions_removed;
        command.undo();
    }
    if (doc.definitions.size() != std::size_t(definitions)) state.SkipWithError("undo lost some");
    state.counters["definitions_removed"] = static_cast<double>(removed);
    state.counters["per_node"] = benchmark::Counter(
        static_cast<double>(nodes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PurgeUnusedAndUndo)
    ->Args({2500, 25000})
    ->Args({5000, 50000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
