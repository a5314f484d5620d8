// Reading Wavefront OBJ geometry: "v" positions, "vt" texture coordinates and "f" polygons
// into one welded, linked Mesh with per-corner UVs. Materials, normals, groups and objects
// are not read. Cost: linear in the file; large files are parsed in parallel chunks with the
// same result as a line-by-line read.
#pragma once
#include <string>

#include "core/mesh/mesh.h"
#include "exchange/import_report.h"

namespace zelkor {

// Reads the OBJ file at PATH into TARGET. True when the mesh holds at least one alive face.
// A file that cannot be read leaves TARGET untouched; otherwise TARGET is emptied first. A face
// corner whose vertex number holds no decimal integer, or one beyond the 32-bit range, makes
// the whole import fail: false, with TARGET left empty. Negative vertex numbers count back from
// the last "v" line read so far; a line ending in a backslash goes on with the next; a "#"
// begins a comment that runs to the line's end, on any statement.
// A face with a corner that is not finite, lies beyond the largest model coordinate or
// collapses with the others is dropped; REPORT (when given) counts the drops and, on a false
// result, receives the refusal, naming the first line at fault.
bool import_obj(const std::string& path, Mesh& target, ImportReport* report = nullptr);

}  // namespace zelkor
