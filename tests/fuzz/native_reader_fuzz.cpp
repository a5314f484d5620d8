// Fuzz target of the native model reader (libFuzzer). Every input is read
// through the memory path of the whole-file reader and through the stream path
// of the MESH block reader; neither may crash, hang or throw. An input that
// loads must save, load again and save to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/persist/mesh_block.h"
#include "core/persist/native_file.h"
#include "core/persist/read_failure.h"

namespace {

using namespace zelkor;

std::string save(const Document& d, const MaterialLibrary& m, const Mesh& mesh) {
    std::string text;
    write_native_sections(text, d, m);
    append_model_mesh_block(text, mesh);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // A small stream window makes every read cross window boundaries.
    read_failure_message().clear();
    Document document;
    MaterialLibrary materials;
    Mesh mesh;
    const bool ok = parse_native_model(std::string(input), 7, document, materials, mesh, true);

    {
        std::istringstream in(input);
        std::string line;
        std::getline(in, line);
        Mesh block;
        read_failure_message().clear();
        if (read_mesh_block(in, line, block)) resolve_dimension_edge_anchors(block);
    }

    if (ok) {
        const std::string first = save(document, materials, mesh);
        Document d2;
        MaterialLibrary m2;
        Mesh mesh2;
        read_failure_message().clear();
        if (!parse_native_model(std::string(first), kNativeReadWindow, d2, m2, mesh2, false)) {
            __builtin_trap();  // what was saved must load
        }
        if (save(d2, m2, mesh2) != first) __builtin_trap();  // and save the same again
    }
    read_failure_message().clear();
    return 0;
}
