// Loading and saving native model files (.zelk). A load reads the whole file
// into fresh objects and hands them over only on success, with a sentence for
// the user otherwise. A save is three steps: write_native_sections (document
// sections), append_model_mesh_block (model mesh and end line) and
// write_file_safely, which writes a temporary file beside the target, commits
// it to disk and renames it over the target, so a failed save never touches
// the old file. Cost: one read or write of the file, plus one fsync per save.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "core/persist/native_format.h"
#include "core/persist/read_failure.h"
#include "platform/files.h"

namespace zelkor {

// What a load fills. The creator sets up the document, mesh and materials.
struct LoadedModel {
    Document document;
    Mesh mesh;
    MaterialLibrary materials;
    std::string path;                // the file it was read from
    std::string message;             // why the last load failed
    std::vector<std::string> notes;  // what the last load mended as it read (read_repair_notes)
    std::int32_t state = 0;  // set to 0 by every successful load; its meaning is the caller's

    // Copies the mesh into the document's root node and saves the model to
    // PATH (save_native_model). On success PATH becomes the model's path and
    // the state 0 (not modified); on failure both stay as they were and ERROR
    // (when given) receives the reason.
    bool save_to(std::string_view path, std::string* error = nullptr);
};

// The stream window of every native read.
inline constexpr std::uint64_t kNativeReadWindow = std::uint64_t{1} << 30;

// Reads PATH into MODEL. False leaves the document, mesh and materials as they
// were and puts the reason in MODEL.message. With COPY_TO_ROOT the root node's
// own mesh becomes a copy of the model mesh.
bool load_native_model(LoadedModel& model, std::string_view path, bool copy_to_root);

// Reads PATH into the three outputs; on false MESSAGE (when given) receives
// the reason. The calling thread's read_failure_message() is empty afterwards;
// its read_repair_notes() hold what the read mended.
bool read_native_model_file(std::string_view path, Document& document, MaterialLibrary& materials,
                            Mesh& model_mesh, std::string* message, bool copy_to_root);

// Opens and reads the file and parses it (the failure text is left in
// read_failure_message()).
bool read_native_file(std::string_view path, Document& document, MaterialLibrary& materials,
                      Mesh& model_mesh, bool copy_to_root);

// Appends the model's MESH block and the end line "ENDZELKOR". Returns how many
// numbers written are not finite.
std::uint64_t append_model_mesh_block(std::string& text, const Mesh& mesh);

// The save's refusal of a text holding COUNT non-finite numbers: nothing is
// written and the old file stays.
std::string non_finite_save_message(std::uint64_t count);
// The save's refusal of a model with a number past its bounds, whose sentence (from
// model_bound_fault) is FAULT: nothing is written and the old file stays.
std::string out_of_bounds_save_message(std::string_view fault);

// Writes BYTES to PATH through a temporary file in the same folder that is
// flushed, committed to disk and renamed over the target; the folder is then
// committed too. True when the target holds exactly the bytes. On false the
// old target is whole, no temporary file is left, and ERROR (when given)
// receives a sentence saying why.
bool write_file_safely(std::string_view path, std::string_view bytes, std::string* error = nullptr);

// write_file_safely in two steps, for a caller that writes while other work goes on: stage()
// writes the bytes to the temporary file beside the target and commits them to disk, commit()
// renames it over the target (and fails with the staging's reason when that failed). A
// staged write destroyed without its commit leaves the target as it was and no temporary file.
class StagedFileWrite {
  public:
    // False when a step failed; commit() then gives the reason.
    bool stage(std::string_view path, std::string_view bytes);
    // stage() piece by piece, for bytes that are made while they are written: begin() opens
    // the temporary file, write() appends to it, finish() commits what was written to disk
    // (false when any step failed). abandon() discards the temporary file; commit() then
    // fails with REASON.
    bool begin(std::string_view path);
    void write(std::string_view bytes);
    bool finish();
    void abandon(std::string reason);
    // True when the target now holds exactly the staged bytes; else ERROR (when given)
    // receives a sentence saying why and the old target is whole.
    bool commit(std::string* error = nullptr);

  private:
    std::optional<platform::AtomicFileWriter> writer_;
    std::string error_;
};

// The text of the whole save (see save_native_model) into TEXT, nothing written: false,
// with TEXT empty and a sentence saying why in ERROR when given, when the model holds a number
// that is not finite or memory ran out. For a caller that makes the text while it does other
// work and writes it later with write_file_safely.
bool make_native_model_text(const Document& document, const MaterialLibrary& materials,
                            const Mesh* mesh, std::string& text, std::string* error = nullptr);

// The text of make_native_model_text staged into WRITE for PATH as it is made: the long
// sections go to the temporary file block by block while later blocks are still being made,
// so the text is never held whole, and the file is committed to disk at the end. WRITE.commit()
// then gives it its name. False, with the temporary file gone, nothing under PATH touched and
// the sentence in ERROR (when given; commit() fails with it too), when the text cannot be made
// (a number that is not finite, no memory) or written.
bool stage_native_model(StagedFileWrite& write, std::string_view path, const Document& document,
                        const MaterialLibrary& materials, const Mesh* mesh,
                        std::string* error = nullptr);

// The whole save: the document sections of DOCUMENT and MATERIALS, the MESH
// block of MESH (the root node's mesh when null) and the end line, written by
// write_file_safely. Prints nothing; false on any failure, the old file whole,
// with a sentence saying why in ERROR when given. A model holding a number that
// is not finite (a NaN or infinite coordinate) is refused and nothing is written.
bool save_native_model(std::string_view path, const Document& document,
                       const MaterialLibrary& materials, const Mesh* mesh,
                       std::string* error = nullptr);

// Reported when a file exists and reads to its end but holds nothing to load.
inline constexpr std::string_view kNothingToLoadMessage =
    "The file holds no geometry, materials or components Zelkor can read.";
inline constexpr std::string_view kCannotOpenMessage =
    "The file could not be opened (it may have been moved, or be in use).";
// Reported when the file exists but the user may not read it.
inline constexpr std::string_view kPermissionDeniedMessage =
    "The file could not be opened: permission to read it was denied.";

// The sentence for a file that could not be opened or read: the missing-file
// text for a missing or vanished file, "This is not a model file: it is a
// folder." (a pipe (FIFO), a device, a socket) for anything but a regular
// file, the permission text, or the system's reason for any other error.
std::string open_failure_message(const platform::ReadFailure& failure);

}  // namespace zelkor
