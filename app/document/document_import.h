// Foreign files into the window: the Import command (a new group under the root,
// one undo step), opening an exchange file as a new model, and the COLLADA and
// SKP models that carry a whole document. A file that cannot be read changes
// nothing and says why in a message box.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"
#include "exchange/import_into_mesh.h"
#include "platform/gui/backend.h"

namespace zelkor {

// Suffix tests on UTF-8 paths, ASCII letters compared in either case (ends_with_ignore_case,
// is_y_up_import_path and joins_coplanar_after_import are the exchange layer's).
bool has_skp_extension(const std::string& path);
// .dxf .dwg .obj .gltf .glb .stl .ply .fbx .dae (never a path of three characters or fewer).
bool has_import_extension(const std::string& path);
bool is_cad_drawing_path(const std::string& path);
// "Plan - <file name>" for a CAD drawing, else the file name without its extension
// ("Imported model" when nothing is left).
std::string import_group_name(const std::string& path);
// The Import command's road for mesh formats: the file becomes a new group under
// the root in one undo step "Import"; true when something was added.
bool import_file_as_group(gui::WindowId window, const std::string& path);
// An exchange file opened as a new untitled model (read once first, so a bad file
// leaves the model on screen).
void open_exchange_file(gui::WindowId window, const std::string& path);
// Whole documents: opened as the new model, or added to the current one as a group.
bool open_collada_file(gui::WindowId window, const std::string& path);
bool open_skp_file(gui::WindowId window, const std::string& path);
bool import_dae_into_current(gui::WindowId window, const std::string& path);
bool import_skp_into_current(gui::WindowId window, const std::string& path);
// Puts the alive faces of an imported mesh on the document's tags: layer L becomes TABLE[L]
// for L inside the table; faces on layer 0 or -1 keep their layer.
void remap_imported_face_layers(Mesh& mesh, const std::vector<std::int32_t>& table);
// The folder a SKP file's textures are written to: the per-user cache folder,
// "skp-textures", the file's stem and a hash of its path.
std::string skp_texture_folder(const std::string& path);
// The text of the import box (what an import placed in the model); DETAILS holds items
// separated by " · ".
std::string import_results_text(const std::string& path, std::uint64_t faces, std::uint64_t lines,
                                std::uint64_t curves, bool locked, const std::string& details);
void show_import_results(gui::WindowId window, const std::string& path, std::uint64_t faces, std::uint64_t lines,
                         std::uint64_t curves, bool locked, const std::string& details);
// The Import command: the open dialog, then the file routed by its extension.
void do_import(gui::WindowId window);

}  // namespace zelkor
