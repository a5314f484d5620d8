// The plan as a minimal DXF drawing (one ENTITIES section: LINE entities on a layer per line
// kind, TEXT entities for the labels, all at z = 0), the names of plan line and snap kinds,
// and a face pick along a ray that also gives the hit point. The writer is linear in the
// lines and labels and goes through the safe writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "core/view/plan_line.h"

namespace zelkor {

namespace io {

// Writes the section opening, every cut line, then every beyond line, then every hidden line
// (each pass in list order; other kinds are left out), the labels with text (line feeds and
// carriage returns turned to spaces), and the closing. Coordinates are the floats' shortest
// round-trip text; lines end in "\n". True when the file was written and holds at least one
// entity; false when nothing was written to it (it then holds the empty section) or the
// write failed (the old file stays whole).
bool export_plan_dxf(const std::string& path, const std::vector<PlanLine>& lines,
                     const std::vector<TextLabel>& labels);

}  // namespace io

// 0 "cut", 1 "beyond", 2 "hidden"; any other kind "cut".
std::string_view plan_line_kind_name(std::uint8_t kind);
// 1 "Endpoint", 2 "Intersection", 3 "Midpoint", 4 "OnLine"; anything else "None".
std::string_view plan_snap_name(std::uint8_t kind);

// Mesh::pick_face along the ray; on a hit the distance and origin + t * unit direction go to
// the places given. Returns the face id, or -1 (nothing written).
std::int64_t pick_face_along_ray(Mesh& mesh, Vec3 origin, Vec3 direction, float* distance,
                                 Vec3* point);

}  // namespace zelkor
