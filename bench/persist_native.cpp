// Save and load of a native model of one million faces (a 1000 x 1000 grid of
// quads), in MB/s of file text both ways, against a plain line parser reading
// the same geometry from an OBJ text (getline and a string stream per line);
// and the load of a model made of many small MESH blocks, whose cost must grow
// linearly with the number of blocks; and the bound check of every number of the model.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/document/model_bounds.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "core/mesh/record_blocks.h"
#include "core/persist/native_file.h"
#include "core/persist/number_text.h"
#include "bench/support/once.h"
#include "native_grid.h"

namespace {

using namespace zelkor;

const std::uint32_t kSide = bench::scene_size(1000u, 250u);  // quads per side: 1,000,000 faces timed

const Mesh& grid() {
    static const Mesh mesh = bench::native_grid(kSide);
    return mesh;
}

std::string save_text(const Mesh& mesh) {
    Document document;
    MaterialLibrary materials;
    std::string text;
    write_native_sections(text, document, materials);
    append_model_mesh_block(text, mesh);
    return text;
}

const std::string& native_text() {
    static const std::string text = save_text(grid());
    return text;
}

// The same vertices and quads as an OBJ text.
const std::string& obj_text() {
    static const std::string text = [] {
        const Mesh& m = grid();
        std::string s;
        NumberWriter w{&s};
        for (const Vertex& v : m.vertices()) {
            append_text(w, "v ").write_real(v.x);
            append_text(w, " ").write_real(v.y);
            append_text(w, " ").write_real(v.z);
            s.push_back('\n');
        }
        std::vector<std::uint32_t> ring;
        for (std::uint64_t f = 0; f < m.faces().size(); ++f) {
            m.face_vertices_into(static_cast<std::uint32_t>(f), ring);
            s.push_back('f');
            for (std::uint32_t id : ring) append_text(w, " ").write_uint(id + 1);
            s.push_back('\n');
        }
        return s;
    }();
    return text;
}

// The save text of MESH on the thread count of the benchmark's argument.
void time_save_text(benchmark::State& state, const Mesh& mesh) {
    ParallelThreadLimit limit(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = save_text(mesh);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["faces"] = static_cast<double>(mesh.count_alive_faces());
}

void BM_SaveText(benchmark::State& state) {
    time_save_text(state, grid());
}
BENCHMARK(BM_SaveText)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// The same grid with texture coordinates on every corner: the FACE_UV lines of a million faces.
const Mesh& grid_with_uvs() {
    static const Mesh mesh = [] {
        Mesh m = grid();
        for (std::uint32_t f = 0; f < m.faces().size(); ++f) {
            const float s = static_cast<float>(f % 977) * 0.01f;
            m.set_face_uvs(f, {{s, 0.0f}, {s + 0.5f, 0.0f}, {s + 0.5f, 1.25f}, {s, 1.25f}});
        }
        return m;
    }();
    return mesh;
}

void BM_SaveTextWithFaceUvs(benchmark::State& state) {
    time_save_text(state, grid_with_uvs());
}
BENCHMARK(BM_SaveTextWithFaceUvs)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state) {
    const Mesh& mesh = grid();
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zelkor-bench-" + std::to_string(::getpid()) + ".zelk"))
                                 .string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = save_text(mesh);
        bytes = text.size();
        if (!write_file_safely(path, text)) state.SkipWithError("save failed");
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

// The check the save, the load and the exports make of every number of the model, alone: one
// pass over the million-face grid's vertices.
void BM_ModelBoundCheck(benchmark::State& state) {
    const Mesh& mesh = grid();
    Document document;
    MaterialLibrary materials;
    for (auto _ : state) {
        std::string fault = model_bound_fault(document, materials, &mesh);
        if (!fault.empty()) state.SkipWithError("the grid is within the bound");
        benchmark::DoNotOptimize(fault.data());
    }
    state.counters["vertices"] = static_cast<double>(mesh.vertices().size());
}
BENCHMARK(BM_ModelBoundCheck)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(zelkor::bench::repeats(3));

// Loads TEXT once per iteration; the copy and the destruction are not timed. With
// FRESH_MEMORY the element arrays' block cache is emptied before each load, so that every
// array is committed anew (the first load of a process); otherwise each load reuses the
// blocks the previous one gave back (a reload).
void time_loads(benchmark::State& state, const std::string& text, bool fresh_memory = false) {
    for (auto _ : state) {
        state.PauseTiming();
        if (fresh_memory) trim_record_blocks(0);
        std::string copy = text;
        Document document;
        MaterialLibrary materials;
        Mesh mesh;
        state.ResumeTiming();
        if (!parse_native_model(std::move(copy), kNativeReadWindow, document, materials, mesh,
                                false)) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        { Mesh gone = std::move(mesh); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}

void BM_LoadText(benchmark::State& state) {
    time_loads(state, native_text());
}
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond)->Repetitions(zelkor::bench::repeats(3));

void BM_LoadTextFreshMemory(benchmark::State& state) {
    time_loads(state, native_text(), true);
}
BENCHMARK(BM_LoadTextFreshMemory)->Unit(benchmark::kMillisecond)->Repetitions(zelkor::bench::repeats(3));

// N blocks of one triangle each (about 70 bytes a block).
std::string many_blocks_text(std::int64_t n) {
    std::string text = "ZELKOR 0.1\n";
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string x = std::to_string(i % 1000);
        text += "MESH\nVERTICES 3\n1 " + x + " 0 0\n1 " + x + ".5 0 0\n1 " + x +
                " 1 0\nFACES 1\n3 0 0 1 2\nENDMESH\n";
    }
    return text + "ENDZELKOR\n";
}

void BM_LoadManyBlocks(benchmark::State& state) {
    time_loads(state, many_blocks_text(state.range(0)));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadManyBlocks)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A plain OBJ line parser: fills vertex coordinates and face corner indices, and
// the ring offsets when asked for.
void parse_obj_lines(const std::string& text, std::vector<float>& xyz,
                     std::vector<std::uint32_t>& indices, std::vector<std::uint32_t>* offsets) {
    std::istringstream in(text);
    std::string line, word;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        ls >> word;
        if (word == "v") {
            float x = 0, y = 0, z = 0;
            ls >> x >> y >> z;
            xyz.insert(xyz.end(), {x, y, z});
        } else if (word == "f") {
            std::uint32_t i = 0;
            while (ls >> i) indices.push_back(i - 1);
            if (offsets) offsets->push_back(static_cast<std::uint32_t>(indices.size()));
        }
    }
}

// The baseline: the plain parser alone, filling only the arrays.
void BM_PlainObjLineParser(benchmark::State& state) {
    const std::string& text = obj_text();
    for (auto _ : state) {
        std::vector<float> xyz;
        std::vector<std::uint32_t> indices;
        parse_obj_lines(text, xyz, indices, nullptr);
        benchmark::DoNotOptimize(xyz.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_PlainObjLineParser)->Unit(benchmark::kMillisecond)->Repetitions(zelkor::bench::repeats(3));

// The same parse carried through to a usable model: the arrays become a mesh
// through the bulk face builder and its shared edges are linked, which is what
// loading a native file delivers.
void BM_PlainObjLineParserIntoMesh(benchmark::State& state) {
    const std::string& text = obj_text();
    for (auto _ : state) {
        std::vector<float> xyz;
        std::vector<std::uint32_t> indices;
        std::vector<std::uint32_t> offsets{0};
        parse_obj_lines(text, xyz, indices, &offsets);
        Mesh mesh;
        mesh.reserve_more(xyz.size() / 3, 0, 0, 0);
        for (std::size_t v = 0; v + 2 < xyz.size(); v += 3)
            mesh.add_vertex({xyz[v], xyz[v + 1], xyz[v + 2]});
        std::vector<std::uint32_t> faces;
        if (!mesh.add_faces_from_rings(indices, offsets, faces)) {
            state.SkipWithError("build");
            break;
        }
        mesh.link_shared_edges();
        state.PauseTiming();
        { Mesh gone = std::move(mesh); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_PlainObjLineParserIntoMesh)->Unit(benchmark::kMillisecond)->Repetitions(zelkor::bench::repeats(3));

}  // namespace
