// Fuzz target of the DWG importer (libFuzzer): every input is imported from memory into a mesh
// and into a document; neither may crash, hang, throw or leave a report with a result and an
// error at once.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "exchange/dwg_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (bool with_document : {false, true}) {
        Mesh mesh;
        Document document;
        DwgImportReport report;
        const bool built = import_dwg_bytes(input, mesh, with_document ? &document : nullptr, &report);
        if (built && !report.error.empty()) __builtin_trap();
        if (!built && report.error.empty()) __builtin_trap();
    }
    return 0;
}
