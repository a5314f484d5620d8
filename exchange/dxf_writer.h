// DXF export: the edges of one Mesh as a minimal ASCII DXF drawing, a single ENTITIES section
// of LINE entities on layer "0" (no header, tables or blocks), lines ending in CR LF and
// coordinates in their shortest round-trip form. Formatting runs in parallel blocks whose
// output is byte for byte that of a serial run; the file goes through the safe writer.
// Linear in the number of edges.
#pragma once

#include <string>

namespace zelkor {

class Mesh;

// Why the mesh cannot be written as DXF, or empty when it can: a usable edge with an end at a
// coordinate that is not a finite number.
inline constexpr const char* kDxfNonFiniteMessage =
    "an edge of the model ends at a coordinate that is not a finite number, which DXF cannot "
    "hold; nothing was written.";
std::string dxf_export_refusal(const Mesh& mesh);

// Writes every usable edge of the mesh (alive, half-edge and twin in range, both vertices in
// range and alive) to the UTF-8 path, replacing the file. True when the file was written in
// full and holds at least one LINE; false when it could not be written (the old file, if any,
// stays whole), when dxf_export_refusal gives a reason (nothing is written), or the mesh has
// no usable edge (the file then holds only the empty section).
bool export_dxf(const std::string& path, const Mesh& mesh);

}  // namespace zelkor
