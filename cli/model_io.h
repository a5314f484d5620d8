// The steps that every model command of zelkor_cli shares: load the --in model
// (or the built-in one), save the working mesh back through the native writer,
// create output folders, and print the three statistics lines. Cost: one read
// or one write of the model file; statistics are linear in the model's size.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iosfwd>
#include <new>
#include <string>
#include <utility>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Writes each note of the last native read on this thread (read_repair_notes), what the reader
// mended as it read IN, to standard error as "Note: " and the quoted path.
void say_read_notes(const std::filesystem::path& in);
// What the run is doing while the object lives ("loading \"a.zelk\""), named by the
// refusal of a run that ran out of memory; the note before it holds again afterwards.
// The console front end runs on one thread, so one note is in force at a time.
class DoingNote {
  public:
    explicit DoingNote(std::string what);
    ~DoingNote();
    DoingNote(const DoingNote&) = delete;
    DoingNote& operator=(const DoingNote&) = delete;

  private:
    std::string previous_;
    int unwinding_ = 0;  // exceptions in flight when the note began
};
// What the run was doing when an exception last left a note (the innermost note it left),
// else the note in force; empty when there is neither.
const std::string& doing_now();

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

// Why FACE of MESH cannot be worked on at all, as the end of a refusal: the id past the
// model's faces ("face 99 is past the model's 1 face (ids 0 to 0)"), a face that was
// erased, one with fewer than 3 corners, or one whose corners lie on one line (no normal).
// Empty when the face is usable and the operation's own reason must tell.
std::string face_unusable_reason(const Mesh& mesh, std::uint32_t face);

// Why the material id MATERIAL names no material of MATERIALS, as the end of a refusal that
// names its flag first ("--mat 999 is past the model's 25 materials (ids 0 to 24)"); empty
// when it names one.
std::string material_unknown_reason(const MaterialLibrary& materials, std::uint32_t material);

// Why a command's result MESH may not be kept: its alive vertices with a
// coordinate that is not finite or lies beyond kMaxModelCoordinate, counted in a
// sentence; empty when every vertex is usable. Linear in the vertices.
std::string unusable_result_reason(const Mesh& mesh);

// Why a write of PATH failed, for the end of a "Failed to ..." line: REASON when given,
// else the sentence the file writer left (the OS error or the refusing check), else what
// the path shows (a folder in the way, a missing parent folder or a file where it should
// be, a folder the user may not write in). Empty when none of these tells.
std::string write_failure_reason(const std::filesystem::path& path, std::string reason = {});

// Empties the writer's failure text of the calling thread.
void forget_write_failure();

// Runs WRITE (true when PATH was written) after emptying the writer's failure text; an
// exception counts as a failure. On failure REASON (empty before, or the sentence WRITE
// put there) becomes write_failure_reason(PATH, REASON), or the exception's text when
// nothing else tells.
template <class Write>
bool run_write(const std::filesystem::path& path, Write&& write, std::string& reason) {
    forget_write_failure();
    bool written = false;
    std::string thrown;
    try {
        written = write();
    } catch (const std::bad_alloc&) {
        throw;  // the run's own refusal names what it was doing
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    if (written) return true;
    reason = write_failure_reason(path, std::move(reason));
    if (reason.empty()) reason = thrown;
    return false;
}

// ": " + REASON, or nothing when it is empty: the tail of a failure line.
std::string reason_tail(const std::string& reason);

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
// std::filesystem::filesystem_error when a folder cannot be made, and std::runtime_error
// with the refusal sentence when a command the MCP server started may not make it (then
// nothing is made). Callers write
// zelkor::create_directories, since a path argument also finds the standard one.
bool create_directories(const std::filesystem::path& path);

// Removes the folders that create_directories made in this run and that are empty now,
// innermost first: what a command that failed calls so that it leaves no folder behind.
// A folder that holds anything stays.
void remove_folders_made_by_this_run();

// The faces of every shown mesh of DOC (ROOT_MESH standing in for the root's own when
// given), each placement counted, n-gons whole: the faces the saved model shows.
std::uint64_t shown_face_count(const Document& doc, const Mesh* root_mesh = nullptr);

// The box of every shown mesh of DOC in world coordinates (ROOT_MESH standing in for the
// root's own when given), from the placed points themselves, so that a turned instance adds
// its own extent rather than the box around its turned box. False when nothing is shown.
// Each mesh placed turned is read once into a tree of its points; each placement then costs
// a walk of a few boxes of it.
bool shown_bounds(const Document& doc, const Mesh* root_mesh, Aabb& out);

// The statistics lines of load, stats and import-zelkor.
void print_model_stats(const Mesh& mesh, const Document& doc, const MaterialLibrary& materials,
                       std::ostream& out);
void print_model_stats(const Mesh& mesh, const Document& doc, const MaterialLibrary& materials);

}  // namespace zelkor
