// Console loads of the native model file that the shared helpers of
// cli/model_io.h do not cover: the unlinked load and the mesh-only counted
// load (the writer and the model record's save live beside the native loader).
// Cost: one read of the model file.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Reads IN into DOC, MATERIALS and MESH with no further edge linking, or builds
// the built-in model when IN is empty. False after one line on standard error.
bool load_model_unlinked(const std::filesystem::path& in, Document& doc, MaterialLibrary& materials,
                         Mesh& mesh);

// Loads IN (or the built-in model) into MESH alone, links its shared edges and
// hands back how many the linking joined in LINKED (untouched on failure).
bool load_mesh_or_default_counted(const std::filesystem::path& in, Mesh& mesh,
                                  std::uint64_t& linked);

// The required-output write of the commands that edit only the document: the
// root node's own mesh is written (no working mesh is copied in). "Failed to
// save: " and the path on standard error when it fails.
bool save_document_only(const std::filesystem::path& out, const Document& doc,
                        const MaterialLibrary& materials);

// The save of an edit in the optional-output form: nothing when OUT is empty, else
// save_model (true, or false after "Failed to save: " on standard error).
bool save_edit(const std::filesystem::path& out, Document& doc, const MaterialLibrary& materials,
               const Mesh& mesh);

// The optional-output and write-back forms' write: MESH goes into the root
// node and the model is written safely to OUT; "Wrote " and the path on
// standard output, or "Failed to write " and the path on standard error.
bool write_model_reported(const std::filesystem::path& out, Document& doc,
                          const MaterialLibrary& materials, const Mesh& mesh);

// The write-back target: OUT when given, else IN; false (after the refusal
// line on standard error) when neither path is there.
bool write_back_target(const std::filesystem::path& in, const std::filesystem::path& out,
                       bool out_given, std::filesystem::path& target);

}  // namespace zelkor
