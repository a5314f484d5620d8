// The console's import commands: OBJ (and COLLADA by extension), COLLADA, DXF (and DWG by
// extension), DWG, glTF, PLY, STL,
// a picture as a textured ground rectangle, and a native model read back (optionally written
// as OBJ). Each leaves import.zelk with a "Main" scene and a 1280 x 720 preview picture in
// the output folder and prints what it found; each returns the process exit code.
#pragma once
#include <filesystem>

#include "cli/command_registry.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

int cmd_import_obj(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_import_dae(const std::filesystem::path& in, const std::filesystem::path& out);
// DXF, or DWG for a path ending in .dwg.
int cmd_import_dxf(const std::filesystem::path& in, const std::filesystem::path& out);
// DWG whatever the path's ending.
int cmd_import_dwg(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_import_gltf(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_import_ply(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_import_stl(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_import_image(const std::filesystem::path& image, const std::filesystem::path& in,
                     const std::filesystem::path& out, bool width_given, float width);
int cmd_import_zelkor(const std::filesystem::path& in, const std::filesystem::path& out,
                      bool out_given);

// The preview camera of an imported mesh: the box of its alive vertices and guide end
// points seen from the front right, above; a fixed view for an empty mesh.
Camera import_preview_camera(const Mesh& mesh);
// The same framing for a box (HAS_BOX false: the empty-mesh view).
Camera import_preview_camera_for_box(bool has_box, const Aabb& box);

// The registry entries of the import rows.
int run_import_obj(const CliOptions& o);
int run_import_dxf(const CliOptions& o);
int run_import_dwg(const CliOptions& o);
int run_import_dae(const CliOptions& o);
int run_import_gltf(const CliOptions& o);
int run_import_ply(const CliOptions& o);
int run_import_stl(const CliOptions& o);
int run_import_image(const CliOptions& o);
int run_import_zelkor(const CliOptions& o);

inline constexpr CommandCheck kImportImageChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return !o.image.empty(); },
                 "import-image requires --image"},
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.out_given; },
                 "import-image requires --out"}};

}  // namespace zelkor
