// The output step of the console's generator commands: from --out it writes a native model
// file, an OBJ file (with the native model beside it on request), or a folder holding
// <name>.zelk and a 1280 x 720 preview <name>_beauty.bmp of the root mesh. Cost: one write of
// the model, plus one ray-cast for a folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/document/document.h"
#include "core/document/material.h"

namespace zelkor {

// Writes DOCUMENT (its root node mesh as the model mesh) with MATERIALS to PATH, creating the
// missing parent folders. False after "Failed to write Session " + PATH quoted.
bool save_document_file(const std::filesystem::path& path, Document&& document,
                        const MaterialLibrary& materials);

// ".zelk" (any letter case): the native file. ".obj": the root mesh as OBJ, and with NATIVE
// the native file beside it (same name, ".zelk"). Anything else: a folder holding
// NAME + ".zelk" and NAME + "_beauty.bmp". Returns the exit code (0, or 1 after one line on
// standard error); no "Wrote" line names a file that was not written.
int write_generated_model(const std::filesystem::path& out, bool native, std::string_view name,
                          Document&& document, const MaterialLibrary& materials);

}  // namespace zelkor
