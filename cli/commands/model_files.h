// Console entries over the native model file that the shared load and save
// helpers of cli/model_io.h do not cover: the unlinked load, the mesh-only
// counted load and the writer that picks the root node's mesh when given none.
// Cost: one read or one safe write of the model file.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "core/persist/native_file.h"

namespace zelkor {

// Reads IN into DOC, MATERIALS and MESH with no further edge linking, or builds
// the built-in model when IN is empty. False after one line on standard error.
bool load_model_unlinked(const std::filesystem::path& in, Document& doc, MaterialLibrary& materials,
                         Mesh& mesh);

// Loads IN (or the built-in model) into MESH alone, links its shared edges and
// hands back how many the linking joined in LINKED (untouched on failure).
bool load_mesh_or_default_counted(const std::filesystem::path& in, Mesh& mesh,
                                  std::uint64_t& linked);

// Writes DOC, MATERIALS and MESH (the root node's mesh when null) to PATH
// through a temporary file renamed over it, so a failed write keeps the old
// file whole. Prints nothing; false on any failure.
bool save_native_model(const std::filesystem::path& path, const Document& doc,
                       const MaterialLibrary& materials, const Mesh* mesh);

// Saves a loaded session (its document, materials and working mesh) to PATH;
// on success the session's path becomes PATH and its state 0 (not modified),
// on failure both stay as they were.
bool save_session_to(LoadedModel& session, const std::filesystem::path& path);

}  // namespace zelkor
