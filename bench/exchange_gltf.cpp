// glTF and GLB of one million triangles (a 1000 x 500 quad height field): import (read,
// place, weld and link; a GLB with texture coordinates as well), export of both forms
// through the safe writer, and, for scale, copying the GLB's bytes in memory and writing
// them through the same writer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <emmintrin.h>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "core/foundation/parallel.h"
#include "core/mesh/record_blocks.h"
#include "core/mesh/record_storage.h"
#include "exchange/gltf_export.h"
#include "exchange/gltf_import.h"
#include "platform/files.h"

namespace zelkor {
namespace {

const Mesh& height_field() {
    static const Mesh m = [] {
        Mesh g = bench::island_quad_grid_or_middle(1000, 500, 100);
        for (std::uint32_t v = 0; v < g.vertices().size(); ++v) {
            Vertex& r = g.vertices().write(v);
            r.z = std::sin(r.x * 0.05f) * std::cos(r.y * 0.07f);
        }
        g.link_shared_edges();
        return g;
    }();
    return m;
}

// The height field with a corner UV per vertex position (one UV per shared vertex, so the
// file keeps the plain one's vertex count).
const Mesh& textured_height_field() {
    static const Mesh m = [] {
        Mesh g = height_field();
        std::vector<Uv> uv(4);
        for (std::uint32_t f = 0; f < g.faces().size(); ++f) {
            const std::vector<std::uint32_t> ring = g.face_vertices(f);
            for (int k = 0; k < 4; ++k) {
                const Vec3 p = g.vertices()[ring[k]].position();
                uv[k] = {p.x / 1000.0f, p.y / 500.0f};
            }
            g.set_face_uvs(f, uv);
        }
        return g;
    }();
    return m;
}

std::string file(const char* name, bool uvs = false) {
    const std::string path = (bench::scratch_folder() / name).string();
    if (!std::filesystem::exists(path)) {
        const Mesh& m = uvs ? textured_height_field() : height_field();
        if (std::string(name).ends_with(".glb")) {
            io::export_glb(path, m, nullptr);
        } else {
            io::export_gltf(path, m, nullptr);
        }
    }
    return path;
}

// Arg: 0 .gltf with its .bin, 1 .glb.
void BM_ImportGltfMillionTriangles(benchmark::State& state) {
    const std::string path = file(state.range(0) ? "hf.glb" : "hf.gltf");
    std::uint64_t faces = 0;
    // Second arg 1: one thread, as the peers run.
    std::optional<ParallelThreadLimit> one_thread;
    if (state.range(1) == 1) one_thread.emplace(1);
    for (auto _ : state) {
        Mesh m;
        benchmark::DoNotOptimize(io::import_gltf(path, m));
        // Counting the faces and freeing the mesh are not part of the import (the peers
        // count and free outside their clock).
        state.PauseTiming();
        faces = m.count_alive_faces();
        m = Mesh{};
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_ImportGltfMillionTriangles)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The GLB with a TEXCOORD_0 accessor: the corner UVs are stored after the weld and link.
// Arg 1: one thread.
void BM_ImportGlbWithUvsMillionTriangles(benchmark::State& state) {
    const std::string path = file("hf_uv.glb", true);
    std::uint64_t faces = 0;
    std::uint64_t uvs = 0;
    std::optional<ParallelThreadLimit> one_thread;
    if (state.range(0) == 1) one_thread.emplace(1);
    for (auto _ : state) {
        Mesh m;
        benchmark::DoNotOptimize(io::import_gltf(path, m));
        faces = m.count_alive_faces();
        uvs = m.valid_uv_count();
        state.PauseTiming();
        m = Mesh{};
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["corner_uvs"] = static_cast<double>(uvs);
}
BENCHMARK(BM_ImportGlbWithUvsMillionTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under the import on one thread: only writing as many bytes as the records it
// builds from the benchmark's file (vertices, half-edges, edges and faces; with the second
// form's corner UVs too). Arg 0: 0 into the same arrays every time, 1 into arrays taken afresh
// as the import takes them (the record block cache hands back the blocks the last round
// released), 2 into pages fresh from the system (the cache switched off). Arg 1: how the
// bytes are written: 0 memset, array by array; 1 8-byte stores, array by array; 2 8-byte
// stores in the record fill's order, triangle by triangle its six half-edges, three edges and
// face (the vertices and UVs array by array). Arg 2: 0 hf.gltf, 1 hf_uv.glb.
enum class FloorWrites { kMemset, kWords, kFillOrder, kFillOrderWide };

inline void put_words(unsigned char* p, std::size_t bytes, std::uint64_t seed) {
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        const std::uint64_t w = seed + i;
        std::memcpy(p + i, &w, 8);
    }
    for (; i < bytes; ++i) p[i] = 0x5A;
}

inline void put_wide(unsigned char* p, std::size_t bytes, std::uint64_t seed) {
    std::size_t i = 0;
    if (reinterpret_cast<std::uintptr_t>(p) % 16 == 8 && bytes >= 8) {
        std::memcpy(p, &seed, 8);
        i = 8;
    }
    __m128i w = _mm_set1_epi64x(static_cast<long long>(seed));
    for (; i + 16 <= bytes; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), w);
        w = _mm_add_epi64(w, _mm_set1_epi64x(1));
    }
    for (; i + 8 <= bytes; i += 8) std::memcpy(p + i, &seed, 8);
    for (; i < bytes; ++i) p[i] = 0x5A;
}

// The store loops below are out of line and start on a 64-byte line: inlined, a loop lay
// wherever the rest of the program put it, and where its few instructions straddled a 64-byte
// line the front end, not memory, set the pace (a third slower, in one build and not in
// another of the same code).

// The words of one whole array.
__attribute__((noinline, aligned(64))) void put_array_words(unsigned char* p, std::size_t bytes) {
    put_words(p, bytes, 1);
}

// The record fill's order, triangle by triangle: two half-edges and an edge a corner, a face
// a triangle; in 16-byte stores when WIDE.
__attribute__((noinline, aligned(64))) void put_fill_order(unsigned char* he, unsigned char* ed,
                                                          unsigned char* fa,
                                                          std::uint64_t triangles, bool wide) {
    for (std::uint64_t t = 0; t < triangles; ++t) {
        if (wide) {
            put_wide(he + 6 * sizeof(HalfEdge) * t, 6 * sizeof(HalfEdge), t);
            put_wide(ed + 3 * sizeof(Edge) * t, 3 * sizeof(Edge), t);
            put_wide(fa + sizeof(Face) * t, sizeof(Face), t);
            continue;
        }
        put_words(he + 6 * sizeof(HalfEdge) * t, 6 * sizeof(HalfEdge), t);
        put_words(ed + 3 * sizeof(Edge) * t, 3 * sizeof(Edge), t);
        put_words(fa + sizeof(Face) * t, sizeof(Face), t);
    }
}

template <class T>
void write_bytes(RecordVector<T>& a, FloorWrites how) {
    auto* p = reinterpret_cast<unsigned char*>(a.data());
    const std::size_t bytes = a.size() * sizeof(T);
    if (how == FloorWrites::kMemset) {
        std::memset(p, 0x5A, bytes);
    } else {
        put_array_words(p, bytes);
    }
}

struct RecordArrays {
    RecordVector<Vertex> vertices;
    RecordVector<HalfEdge> half_edges;
    RecordVector<Edge> edges;
    RecordVector<Face> faces;
    RecordVector<CornerUv> corner_uvs;

    explicit RecordArrays(const Mesh& counts) {
        const OverwriteGrowth unconstructed;
        vertices.resize(counts.vertices().size());
        half_edges.resize(counts.half_edges().size());
        edges.resize(counts.edges().size());
        faces.resize(counts.faces().size());
        corner_uvs.resize(counts.corner_uvs().size());
    }
    void write(FloorWrites how) {
        write_bytes(vertices, how);
        write_bytes(corner_uvs, how);
        if (how != FloorWrites::kFillOrder && how != FloorWrites::kFillOrderWide) {
            write_bytes(half_edges, how);
            write_bytes(edges, how);
            write_bytes(faces, how);
            return;
        }
        put_fill_order(reinterpret_cast<unsigned char*>(half_edges.data()),
                       reinterpret_cast<unsigned char*>(edges.data()),
                       reinterpret_cast<unsigned char*>(faces.data()), faces.size(),
                       how == FloorWrites::kFillOrderWide);
    }
    std::uint64_t bytes() const {
        return vertices.size() * sizeof(Vertex) + half_edges.size() * sizeof(HalfEdge) +
               edges.size() * sizeof(Edge) + faces.size() * sizeof(Face) +
               corner_uvs.size() * sizeof(CornerUv);
    }
};

void BM_GltfImportRecordBytesFloor(benchmark::State& state) {
    const int memory = static_cast<int>(state.range(0));
    const auto how = static_cast<FloorWrites>(state.range(1));
    const bool with_uvs = state.range(2) == 1;
    Mesh counts;
    if (!io::import_gltf(with_uvs ? file("hf_uv.glb", true) : file("hf.gltf"), counts) ||
        counts.half_edges().size() != 6 * counts.faces().size() ||
        counts.edges().size() != 3 * counts.faces().size()) {
        state.SkipWithError("import failed, or its faces are not all triangles");
        return;
    }
    const std::uint64_t budget = record_block_budget();
    if (memory == 2) set_record_block_budget(0);
    std::optional<RecordArrays> kept;
    if (memory == 0) kept.emplace(counts);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        if (memory == 0) {
            kept->write(how);
            bytes = kept->bytes();
        } else {
            RecordArrays fresh(counts);
            fresh.write(how);
            bytes = fresh.bytes();
            benchmark::DoNotOptimize(fresh.half_edges.data());
            state.PauseTiming();
        }
        benchmark::ClobberMemory();
        if (memory != 0) state.ResumeTiming();
    }
    set_record_block_budget(budget);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_GltfImportRecordBytesFloor)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arg: 0 .gltf with its .bin, 1 .glb.
void BM_ExportGltfMillionTriangles(benchmark::State& state) {
    const std::string path = (bench::scratch_folder() / (state.range(0) ? "out.glb" : "out.gltf")).string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(state.range(0) ? io::export_glb(path, height_field(), nullptr)
                                                : io::export_gltf(path, height_field(), nullptr));
    }
    const std::uint64_t bytes = std::filesystem::file_size(path) +
                                (state.range(0) ? 0 : std::filesystem::file_size(path + ".bin"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ExportGltfMillionTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The buffer builder alone (triangle arrays, vertex sharing).
void BM_BuildGltfBuffersMillionTriangles(benchmark::State& state) {
    GltfBuffers b;
    for (auto _ : state) benchmark::DoNotOptimize(build_gltf_buffers(height_field(), b, false));
    state.counters["vertices"] = static_cast<double>(b.positions.size());
}
BENCHMARK(BM_BuildGltfBuffersMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scale for the writers: Arg 0 copies the GLB's bytes in memory, 1 writes them to a file
// through the safe writer, 2 writes the bytes of the .gltf and its .bin (two files) through
// that writer.
void BM_GlbBytesBaseline(benchmark::State& state) {
    std::vector<std::string> files(1);
    std::vector<std::string> paths{(bench::scratch_folder() / "copy.glb").string()};
    if (state.range(0) == 2) {
        const std::string gltf = file("hf.gltf");
        platform::read_file(gltf, files[0], std::size_t(1) << 31);
        files.emplace_back();
        platform::read_file(gltf + ".bin", files[1], std::size_t(1) << 31);
        paths = {(bench::scratch_folder() / "copy.gltf").string(),
                 (bench::scratch_folder() / "copy.gltf.bin").string()};
    } else {
        platform::read_file(file("hf.glb"), files[0], std::size_t(1) << 31);
    }
    std::string copy(files[0].size(), '\0');
    std::uint64_t bytes = 0;
    for (const std::string& f : files) bytes += f.size();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            std::memcpy(copy.data(), files[0].data(), files[0].size());
            benchmark::ClobberMemory();
            continue;
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!platform::write_file_atomic(paths[i], files[i])) {
                state.SkipWithError("write failed");
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_GlbBytesBaseline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelkor
