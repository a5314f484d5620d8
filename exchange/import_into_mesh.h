// One road from an exchange file to a Z-up model mesh, shared by the window's Import and
// Open and by the console's import commands, so a file gives the same model in both: the
// format's importer, then the format's axis rule (OBJ and glTF are Y-up and turned to Z-up)
// and the join of triangle formats' coplanar faces. Cost: the importer's, one pass over the
// vertices and faces for the turn, and the coplanar join (near linear).
#pragma once
#include <string>
#include <string_view>

#include "core/mesh/mesh.h"
#include "exchange/import_report.h"

namespace zelkor {

// The exchange formats read into one mesh; kUnknown for a path that names none.
enum class ImportFormat { kUnknown, kDxf, kDwg, kDae, kObj, kGltf, kStl, kPly, kFbx };

// Suffix test on a UTF-8 path, ASCII letters compared in either case.
bool ends_with_ignore_case(std::string_view text, std::string_view suffix);

// The format a path names by its extension, first match in the order .dxf, .dwg, .dae,
// .obj, .gltf (five characters or more), .glb, .stl, .ply, .fbx.
ImportFormat import_format_of(std::string_view path);

// OBJ and glTF files are Y-up; the model is Z-up.
bool is_y_up_format(ImportFormat format);
// STL, PLY, glTF and COLLADA deliver triangles that are joined into planar faces.
bool joins_coplanar_format(ImportFormat format);
bool is_y_up_import_path(const std::string& path);
bool joins_coplanar_after_import(const std::string& path);

// What every import does after its importer succeeded: Y-up formats turned to Z-up (the
// stored face normals follow), then triangle formats' coplanar faces joined (threshold 0.999).
void normalise_import(ImportFormat format, Mesh& mesh);

// Reads PATH with FORMAT's importer into TARGET, fills SUMMARY (when given) with what the
// importer reported (" · ..." or empty; on failure " · " and the importer's reason, in the
// console's words, when it gave one), then normalise_import. False for kUnknown or when
// the importer failed (TARGET then holds whatever the importer left). REPORT (when given)
// receives the OBJ, glTF, STL and PLY importers' refusal and dropped faces.
bool import_format_into_mesh(ImportFormat format, const std::string& path, Mesh& target, std::string* summary,
                             ImportReport* report = nullptr);
// The same with the format chosen by the path's extension.
bool import_into_mesh(const std::string& path, Mesh& target, std::string* summary);

}  // namespace zelkor
