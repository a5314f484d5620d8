// Fuzz target of the DXF reader (libFuzzer). Every input is read into a drawing and built into
// a mesh and into a document; neither may crash, hang or throw. A small reference budget keeps
// each run's work bounded however the blocks nest.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "exchange/cad_build.h"
#include "exchange/dxf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (bool with_document : {false, true}) {
        CadDrawing drawing;
        drawing.reference_point_budget = 200000;
        std::istringstream in(input);
        read_dxf_drawing(in, drawing);
        if (drawing.warnings.size() > kCadMaxWarnings) __builtin_trap();
        Mesh mesh;
        Document document;
        build_cad_drawing(drawing, mesh, with_document ? &document : nullptr);
        if (drawing.reference_points_used > drawing.reference_point_budget) __builtin_trap();
    }
    return 0;
}
