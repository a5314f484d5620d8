// The console's export commands: the whole model flattened into world space as OBJ, PLY, STL,
// DXF or glTF/GLB, and chosen faces of the root mesh as OBJ. Each returns the process exit code
// (0, or 1 after one line on standard error). Cost: one load, one flatten (linear in the
// placed faces; a model that is one root mesh of triangles and quads is renumbered where it
// lies instead) and the writer's own pass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "cli/cli_options.h"
#include "cli/command_registry.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Reads IN (the shell townhouse with the built-in materials when empty) and replaces WORLD by
// every shown node's mesh in world space; MATERIALS, when given, receives the model's
// materials. False after "Failed to load " + IN quoted on standard error.
bool load_world_mesh(const std::filesystem::path& in, Mesh& world, MaterialLibrary* materials);

int cmd_export_obj(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_export_ply(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_export_stl(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_export_dxf(const std::filesystem::path& in, const std::filesystem::path& out);
int cmd_export_gltf(const std::filesystem::path& in, const std::filesystem::path& out);
// Writes the listed faces of the root mesh (unknown and dead ids skipped) to OUT.
int cmd_faces_export_obj(const std::filesystem::path& in, const std::filesystem::path& out,
                         const std::vector<std::uint32_t>& faces);

// The registry entries.
int run_export_obj(const CliOptions& o);
int run_export_ply(const CliOptions& o);
int run_export_stl(const CliOptions& o);
int run_export_dxf(const CliOptions& o);
int run_export_gltf(const CliOptions& o);
int run_faces_export_obj(const CliOptions& o);

inline constexpr CommandCheck kFacesExportObjChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.faces_given; },
                 "faces-export-obj requires --faces"},
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.out_given; },
                 "faces-export-obj requires --out"}};

}  // namespace zelkor
