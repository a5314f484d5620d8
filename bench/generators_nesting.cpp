// Cut-list nesting of 1,000 parts on 2440 x 1220 mm sheets (the Panel menu's sheet: 5 mm trim,
// 3.2 mm kerf, grain respected), one part row each and 100 rows of ten copies, and the board
// grouping of 1,000 rows over ten boards, and the world meshes of 10,000 top-level board groups
// gathered in one walk of the document, as the nest command measures its parts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/document/node_mesh.h"
#include "generators/nesting.h"

namespace zelkor {
namespace {

// COUNT parts of 18 mm board in sizes from 100 x 80 mm to about 790 x 470 mm, every third with
// a grain along its height, in rows of COPIES copies.
std::vector<CutListPart> parts(int rows, int copies, int boards = 1) {
    std::vector<CutListPart> out;
    for (int i = 0; i < rows; ++i) {
        CutListPart p;
        p.name = "Part " + std::to_string(i + 1);
        p.width = 0.1f + 0.007f * static_cast<float>(i % 100);
        p.height = 0.08f + 0.013f * static_cast<float>((i * 7) % 30);
        p.thickness = 0.018f + 0.001f * static_cast<float>(i % boards);
        p.grain = i % 3 == 0 ? kNestGrainAlongHeight : kNestGrainNone;
        p.finished_faces = 1;
        p.quantity = copies;
        out.push_back(p);
    }
    return out;
}

NestSheet panel_sheet() {
    NestSheet s;
    s.width = 2.44f;
    s.height = 1.22f;
    s.thickness = 0.018f;
    s.edge_trim = 0.005f;
    s.saw_kerf = 0.0032f;
    s.grained = true;
    s.finished_faces = 1;
    return s;
}

void BM_Nest1000Parts(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    const std::vector<CutListPart> rows = parts(1000 / copies, copies);
    const NestSheet sheet = panel_sheet();
    NestResult r;
    for (auto _ : state) {
        r = nest_parts(rows, sheet);
        benchmark::DoNotOptimize(r.placed);
    }
    state.counters["placed"] = static_cast<double>(r.placed);
    state.counters["sheets"] = static_cast<double>(r.sheets.size());
    state.counters["utilisation"] = static_cast<double>(r.utilisation);
}
BENCHMARK(BM_Nest1000Parts)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_GroupThousandRowsOnTenBoards(benchmark::State& state) {
    const std::vector<CutListPart> rows = parts(1000, 1, 10);
    std::size_t piles = 0;
    for (auto _ : state) {
        piles = group_parts_by_board(rows).piles.size();
        benchmark::DoNotOptimize(piles);
    }
    state.counters["piles"] = static_cast<double>(piles);
}
BENCHMARK(BM_GroupThousandRowsOnTenBoards)->Unit(benchmark::kMillisecond);

void BM_WorldMeshesOfTenThousandTopLevelParts(benchmark::State& state) {
    Document doc;
    std::vector<const SceneNode*> nodes;
    for (int i = 0; i < 10000; ++i) {
        SceneNode* g = doc.create_group(doc.root(), "Board " + std::to_string(i));
        Mesh& m = g->mesh;
        const float x = static_cast<float>(i % 100), y = static_cast<float>(i / 100);
        m.add_quad(m.add_vertex({x, y, 0}), m.add_vertex({x + 0.6f, y, 0}),
                   m.add_vertex({x + 0.6f, y + 0.4f, 0}), m.add_vertex({x, y + 0.4f, 0}));
        nodes.push_back(g);
    }
    std::uint64_t faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (const Mesh& m : node_world_meshes(doc, nodes)) faces += m.count_alive_faces();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_WorldMeshesOfTenThousandTopLevelParts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelkor
