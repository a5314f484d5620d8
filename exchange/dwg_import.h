// DWG import (releases R13 to 2018): identifies the release, opens the file's sections (the
// locators of R13-R2000, the paged containers of later releases), indexes the objects, reads
// the layers and blocks, converts the supported entities into the CAD drawing model and builds
// it exactly as a DXF of the same drawing is built (faces, curves, blocks as definitions and
// instances, units). The report names the release, counts what was read and sums up what was
// not imported. A damaged file is refused with a plain sentence and the target mesh is left as
// it was. Nothing throws. Two passes over the object map, each linear in the objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

class Document;
class Mesh;

struct DwgImportReport {
    // The fields of a DxfImportReport, in its order.
    std::uint64_t splines_imported = 0;
    std::uint64_t splines_refused = 0;
    std::uint64_t blocks_defined = 0;
    std::uint64_t inserts_placed = 0;
    std::uint64_t inserts_refused = 0;
    std::uint32_t insunits = 0;
    float unit_scale = 1.0f;
    std::vector<std::string> warnings;
    // The DWG reader's own.
    std::string release_text;
    std::string error;
    std::uint64_t objects = 0;
    std::uint64_t unreadable = 0;
    std::uint64_t entities = 0;
    std::uint64_t not_imported_count = 0;
    std::string not_imported;
    // As in a DxfImportReport.
    std::string unit_note;
    std::string dropped_inserts;
};

// Imports the DWG file at the UTF-8 `path` into `mesh` (replaced once the file has been read)
// and, when given, the document. True when the build made something; `report`, when given,
// receives the counts or the reason for the failure.
bool import_dwg(const std::string& path, Mesh& mesh, Document* document, DwgImportReport* report);

// The same for the file's bytes already in memory.
bool import_dwg_bytes(std::string_view bytes, Mesh& mesh, Document* document,
                      DwgImportReport* report);

}  // namespace zelkor
