// The stamp command on a terrain of a million vertices: the first run saves every alive
// vertex and stamps; the undo writes back the moved ones in one revision and refreshes the
// normals around them. Sizes grow by four in vertices so the growth can be read.
#include <benchmark/benchmark.h>

#include "generators/site_commands.h"

namespace zelkor {
namespace {

Mesh terrain(int n) {
    Mesh m;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) m.add_vertex({float(i), float(j), 0.0f});
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const auto a = static_cast<std::uint32_t>(j * (n + 1) + i);
            ids.insert(ids.end(), {a, a + 1, a + static_cast<std::uint32_t>(n) + 2,
                                   a + static_cast<std::uint32_t>(n) + 1});
            offsets.push_back(static_cast<std::uint32_t>(ids.size()));
        }
    }
    std::vector<std::uint32_t> faces;
    m.add_faces_from_rings(ids, offsets, faces);
    m.link_shared_edges();
    return m;
}

void BM_StampAndUndo(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Mesh m = terrain(n);
    const float q = float(n) / 4.0f;
    const std::vector<Vec2> footprint{{q, q}, {3 * q, q}, {3 * q, 3 * q}, {q, 3 * q}};
    std::int32_t moved = 0;
    for (auto _ : state) {
        StampTerrainCommand command(&m, footprint, 5.0f, q / 2.0f);
        command.redo();
        moved = command.count;
        command.undo();
    }
    state.counters["vertices"] = static_cast<double>(m.vertices().size());
    state.counters["moved"] = moved;
}
BENCHMARK(BM_StampAndUndo)->Arg(249)->Arg(499)->Arg(999)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
