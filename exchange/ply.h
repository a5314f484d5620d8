// ASCII PLY files: meshes go out with their polygons whole (alive vertices numbered in id
// order, coordinates in shortest round-trip form, lines ending in CR LF) and come in from any
// ASCII PLY whose header names a vertex element with x, y and z and a face element with a
// vertex index list, welded at 1e-4 and linked. Binary PLY is not read. Cost: linear in the
// mesh or the file; lines are formatted in parallel blocks (bytes as a serial run).
#pragma once
#include <string>

#include "core/mesh/mesh.h"
#include "exchange/import_report.h"

namespace zelkor {

// Reads the ASCII PLY file at PATH into MESH. Elements are read in header order, lines of
// other elements skipped; x, y and z are taken by their property position and the face list
// ("vertex_indices" or "vertex_index") by name. MESH is replaced once the header is accepted.
// True when the mesh holds at least one alive face; otherwise REPORT's refusal says why.
// Faces on corners beyond the largest model coordinate or with collapsed corners are dropped
// and counted in REPORT (when given).
bool import_ply(const std::string& path, Mesh& mesh, ImportReport* report = nullptr);

namespace io {

// Writes MESH as an ASCII PLY file. True when the whole file was written; it goes through the
// safe writer, so a failure leaves the old file whole.
bool export_ply(const std::string& path, const Mesh& mesh);

}  // namespace io

}  // namespace zelkor
