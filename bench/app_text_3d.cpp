// 3D Text: a line of 100 characters built as extruded solids, flat faces and outline
// ribbons into an empty mesh (one face match, 200 outline reads, 100 letters built).
#include <benchmark/benchmark.h>

#include <string>

#include "app/actions/text_3d.h"
#include "core/mesh/mesh.h"

using namespace zelkor;

namespace {

const std::string& hundred_characters() {
    static const std::string text = [] {
        const std::string line = "The quick brown fox jumps over the lazy dog 0123456789 ";
        std::string t;
        while (t.size() < 100) t += line;
        return t.substr(0, 100);
    }();
    return text;
}

void BM_Text3dHundredCharacters(benchmark::State& state) {
    Text3dStyle style;
    style.filled = state.range(0) != 2;
    style.extruded = state.range(0) == 0;
    std::int64_t shapes = 0;
    for (auto _ : state) {
        Mesh mesh;
        shapes = build_3d_text(mesh, hundred_characters(), {0, 0, 0}, 1.0f, 0.2f, style);
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["shapes"] = static_cast<double>(shapes);
    state.SetLabel(state.range(0) == 0 ? "extruded" : state.range(0) == 1 ? "flat" : "outline");
}
BENCHMARK(BM_Text3dHundredCharacters)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
