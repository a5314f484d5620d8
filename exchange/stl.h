// STL files: meshes go out as binary STL (every alive face triangulated, one 50-byte record per
// triangle) and come in from binary or ASCII STL, the loose triangles welded at 1e-4 and their
// shared edges linked. Coordinates are written and read as they stand (metres, Z up). Cost:
// linear in the mesh or the file, plus the weld and link of the mesh core.
#pragma once
#include <string>

#include "core/mesh/mesh.h"
#include "exchange/import_report.h"

namespace zelkor {

// Reads a binary or, failing that, an ASCII STL file into MESH, then welds and links it. True
// when the mesh holds at least one alive face; otherwise REPORT's refusal says why: the ASCII
// reader's reason for a text STL (no zero byte, and it opens with "solid" or holds a facet),
// else the binary reader's (its triangle count against its size).
bool import_stl(const std::string& path, Mesh& mesh, ImportReport* report = nullptr);

// The binary reader: false (MESH untouched) unless the file holds 84 + 50 x count bytes, or
// more when count is above 0 (the bytes past the last triangle are not read; REPORT counts
// them). Otherwise MESH is replaced by three new vertices and one triangle per record; a record with
// a corner that is not a finite number (or lies beyond the largest model coordinate), or whose
// corners collapse, is dropped and counted in REPORT. Nothing is welded here.
bool import_stl_binary(const std::string& path, Mesh& mesh, ImportReport* report = nullptr);

// The ASCII reader: "facet" ... "vertex x y z" ... "endfacet" blocks, the keywords in any case.
// A vertex line that does not hold exactly three words, all numbers (a NaN or an infinity is
// none), a facet line inside a facet that has not ended and a file that ends inside a facet
// are refused naming the line (MESH is then left empty); a number past the float range counts
// as beyond the model's range. A facet of other than three vertices is dropped, and counted in
// REPORT's notes with the first one's line. MESH is replaced once the file could be read.
// Nothing is welded. A file that gives no triangle is refused naming its first line that is
// not STL, when it has one, or what its facets lack.
bool import_stl_ascii(const std::string& path, Mesh& mesh, ImportReport* report = nullptr);

namespace io {

// Writes MESH as a binary STL file. True when the whole file was written; it goes through the
// safe writer, so a failure leaves the old file whole.
bool export_stl(const std::string& path, const Mesh& mesh);

}  // namespace io

}  // namespace zelkor
