// Fuzz targets of the SKP reader (libFuzzer). With ZELKOR_FUZZ_SKP_ENTITIES the input is one
// entity container's payload, decoded and built into a mesh; otherwise it is a whole .skp
// file, written to a private scratch file and imported. Neither may crash, hang or throw, and
// a failed import must say why and leave the caller's objects alone.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "exchange/skp_geometry.h"
#include "exchange/skp_import.h"
#include "exchange/skp_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor;
#if defined(ZELKOR_FUZZ_SKP_ENTITIES)
    SkpEntityList list;
    decode_skp_entities(SkpSpan{data, size}, list);
    if (list.vertices.size() > size / 6 || list.edge_uses.size() > size / 6) __builtin_trap();
    SkpLookups lookups;
    lookups.materials[1] = SkpMaterialRef{1, true, 10, 10};
    lookups.layers[2] = 1;
    lookups.tag_visible = {true, false};
    Mesh mesh;
    SkpBuildCounters counters;
    build_skp_geometry(list, lookups, mesh, counters);
    if (counters.vertices != list.vertices.size()) __builtin_trap();
#else
    static std::string path;
    if (path.empty()) {
        char pattern[] = "/tmp/zelkor-skp-fuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) return 0;
        close(fd);
        path = pattern;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Document document;
    MaterialLibrary library;
    Mesh mesh;
    io::SkpImportReport report;
    io::SkpImportOptions options;
    options.parallel = false;
    const bool ok = io::import_skp(path, document, library, mesh, &report, options);
    if (!ok && (report.error.empty() || library.size() != 0)) __builtin_trap();
    if (report.warnings.size() > io::kSkpMaxWarnings) __builtin_trap();
#endif
    return 0;
}
