// Fuzz targets of the OBJ, STL, PLY and glTF/GLB readers (libFuzzer), built from this file:
// ZELKOR_FUZZ_OBJ reads every input as an OBJ file, ZELKOR_FUZZ_STL as a binary or ASCII STL
// file (a mesh that loads holds only finite positions), ZELKOR_FUZZ_PLY as an ASCII PLY file
// (finite positions, and it writes and loads again with no more faces), ZELKOR_FUZZ_FBX as a
// binary or ASCII FBX file (finite positions), otherwise as a glTF or GLB file. Each
// input is written to a file in a private folder (the readers take paths; relative buffer
// URIs then resolve inside that folder). No input may crash, hang or throw; an OBJ that loads
// must write and load again, with no more faces (welding can leave a face naming one vertex
// twice, which the second read refuses).
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/fbx_import.h"
#include "exchange/gltf_import.h"
#include "exchange/obj_export.h"
#include "exchange/obj_import.h"
#include "exchange/ply.h"
#include "exchange/stl.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zelkor-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

bool all_finite(const zelkor::Mesh& mesh) {
    for (const zelkor::Vertex& v : mesh.vertices()) {
        if (v.alive && !(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))) {
            return false;
        }
    }
    return true;
}

void write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor;
#if defined(ZELKOR_FUZZ_OBJ)
    const std::string path = (folder() / "in.obj").string();
    write(path, data, size);
    Mesh mesh;
    if (import_obj(path, mesh)) {
        const std::string out = (folder() / "out.obj").string();
        if (!io::export_obj(out, mesh, nullptr)) __builtin_trap();
        Mesh again;
        import_obj(out, again);
        if (again.count_alive_faces() > mesh.count_alive_faces()) __builtin_trap();
    }
#elif defined(ZELKOR_FUZZ_STL)
    const std::string path = (folder() / "in.stl").string();
    write(path, data, size);
    Mesh mesh;
    if (import_stl(path, mesh) && !all_finite(mesh)) __builtin_trap();
#elif defined(ZELKOR_FUZZ_PLY)
    const std::string path = (folder() / "in.ply").string();
    write(path, data, size);
    Mesh mesh;
    if (import_ply(path, mesh)) {
        if (!all_finite(mesh)) __builtin_trap();
        const std::string out = (folder() / "out.ply").string();
        if (!io::export_ply(out, mesh)) __builtin_trap();
        Mesh again;
        import_ply(out, again);
        if (again.count_alive_faces() > mesh.count_alive_faces()) __builtin_trap();
    }
#elif defined(ZELKOR_FUZZ_FBX)
    const std::string path = (folder() / "in.fbx").string();
    write(path, data, size);
    Mesh mesh;
    if (import_fbx(path, mesh) && !all_finite(mesh)) __builtin_trap();
#else
    const std::string path = (folder() / "in.gltf").string();
    write(path, data, size);
    Mesh mesh;
    io::import_gltf(path, mesh);
#endif
    return 0;
}
