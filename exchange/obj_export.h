// Writing one Mesh as a Wavefront OBJ file with its MTL material library: every alive vertex,
// shared texture coordinates when the mesh stores corner UVs, and every alive face as the
// polygon it is, grouped by material. Coordinates are written in their shortest round-trip
// form; material factors with six significant digits. Lines end in CR LF. Cost: linear in the
// mesh; vertex and face lines are formatted in parallel blocks (bytes as a serial run).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// What one export keeps so that the OBJ and MTL files name every material the same way.
struct ObjMaterialNames {
    std::unordered_set<std::string> given;                // names already handed out
    std::unordered_map<std::uint32_t, std::string> by_id;  // material id -> its name
};

// The file name of PATH without its folder (up to the last '/' or '\') and without its last
// extension (from the last '.' on); a name without '.' whole.
std::string obj_file_stem(std::string_view path);

// The material's display name made safe for OBJ and MTL: spaces and tabs become '_', bytes
// below 0x20, 0x7F and '#' are dropped, all others kept; "mat_<id>" when nothing is left.
std::string obj_material_base_name(const Material& material, std::uint32_t id);

// The name of material ID in this export: the same on every call for one id. A base name that
// is taken gets "_<id>" appended, again and again until the name is free.
std::string obj_material_name(const Material& material, std::uint32_t id, ObjMaterialNames& names);

namespace io {

// Writes MESH to the .obj file at PATH and, when LIBRARY is given and not empty, the .mtl file
// beside it (same folder, the OBJ's stem). True when everything was written; each file goes
// through the safe writer, so a failure leaves the old file whole.
bool export_obj(const std::string& path, const Mesh& mesh, const MaterialLibrary* library);

}  // namespace io

}  // namespace zelkor
