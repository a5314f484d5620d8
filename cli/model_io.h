// The steps that every model command of zelkor_cli shares: load the --in model
// (or the built-in one), save the working mesh back through the native writer,
// create output folders, and print the three statistics lines. Cost: one read
// or one write of the model file; statistics are linear in the model's size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Reads IN into DOC, MATERIALS and MESH (the working copy of the root mesh),
// or builds the built-in model when IN is empty; then links the faces that
// share an edge geometrically. False after one line on standard error.
// Reads the native model file IN into DOC, MATERIALS and MESH (the root node keeps a copy of
// the mesh unless COPY_TO_ROOT is off). On failure writes "Failed to load " + the quoted path
// + ": " + the reader's reason (the OS error, the refusing check) to standard error and
// returns false.
bool read_model_file_or_say(const std::filesystem::path& in, Document& doc,
                            MaterialLibrary& materials, Mesh& mesh, bool copy_to_root = true);

// The failure line of a model that could not be read: "Failed to load " + PATH + ": " +
// REASON, or without the reason when it is empty.
std::string load_failure_line(const std::string& path, const std::string& reason);

bool load_model_or_default(const std::filesystem::path& in, Document& doc,
                           MaterialLibrary& materials, Mesh& mesh);
// The same; on success LINKED receives the number of edges the linking joined.
bool load_model_or_default_counted(const std::filesystem::path& in, Document& doc,
                                   MaterialLibrary& materials, Mesh& mesh, std::uint64_t& linked);

// Why a command's result MESH may not be kept: its alive vertices with a
// coordinate that is not finite or lies beyond kMaxModelCoordinate, counted in a
// sentence; empty when every vertex is usable. Linear in the vertices.
std::string unusable_result_reason(const Mesh& mesh);

// Copies MESH into the root node of DOC, creates OUT's missing parent folders
// and writes the model safely (the old file stays whole on failure). A MESH
// with unusable coordinates (unusable_result_reason) is refused and nothing is
// written. False after one line on standard error.
bool save_model(const std::filesystem::path& out, Document& doc, const MaterialLibrary& materials,
                const Mesh& mesh);

// The id FACE has in the file save_model writes of MESH: the writer leaves dead faces out,
// so an alive face's id there is the number of alive faces before it. Ids a saving command
// prints go through this, so that they can be passed to the next command. Linear in FACE.
std::uint32_t saved_face_id(const Mesh& mesh, std::uint32_t face);

// Creates PATH and its missing parents; true when a folder was created. Throws
// std::filesystem::filesystem_error when a folder cannot be made. Callers write
// zelkor::create_directories, since a path argument also finds the standard one.
bool create_directories(const std::filesystem::path& path);

// The statistics lines of load, stats and import-zelkor.
void print_model_stats(const Mesh& mesh, const Document& doc, const MaterialLibrary& materials,
                       std::ostream& out);
void print_model_stats(const Mesh& mesh, const Document& doc, const MaterialLibrary& materials);

}  // namespace zelkor
