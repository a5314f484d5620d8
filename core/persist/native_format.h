// The native model format (.zelk): one UTF-8 text holding a document's
// settings, collections, definitions, node tree and model mesh. The writer
// appends every section to one growing text; the reader parses a whole file
// text once, front to back. Both touch only their arguments and the calling
// thread's read_failure_message(), so reads may run on worker threads.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Empties TEXT and writes the header line and every document section (all but
// the model's MESH block and the end line) from DOCUMENT and MATERIALS.
// Returns how many numbers written are not finite (a text with any must not be
// saved: no reader takes it back).
std::uint64_t write_native_sections(std::string& text, const Document& document,
                                    const MaterialLibrary& materials);

// Reads a whole file TEXT (taken over) into DOCUMENT (replaced), MATERIALS
// (emptied and refilled) and MODEL_MESH (replaced); WINDOW is the largest
// block the in-memory stream exposes at once (2^30 from every caller). With
// COPY_TO_ROOT the root node's own mesh becomes a copy of the model mesh.
// True when the file was read to its end line and holds any content; on false
// read_failure_message() holds the reason (empty for a file with no content).
// Never throws: running out of memory is a failure with its own message.
// A text that does not start with the header, or that ModelTextScreen
// refuses, is refused before anything is read; SCREENED says the text has
// passed both tests already (read_native_file tests it as it arrives).
bool parse_native_model(std::string&& text, std::uint64_t window, Document& document,
                        MaterialLibrary& materials, Mesh& model_mesh, bool copy_to_root,
                        bool screened = false);

// True when TEXT (the start of a file, or all of it) begins with the header
// word of a model file; otherwise records the refusal and returns false.
bool check_model_header(std::string_view text);

}  // namespace zelkor
