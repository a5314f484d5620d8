// The RodorAd3 clean-up as one undoable command: the whole clean-up configured by the
// options, or one single pass, over the meshes and nodes of a scope. The first run does all
// the work and records small steps (whole-mesh states, repaints, renames, deletions); redo
// replays them in order and undo reverses them, never running a pass again. Also the texts a
// caller shows after a run and the count of problems left in the model.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/commands/command.h"
#include "generators/rodorad3_options.h"
#include "generators/rodorad3_scope.h"

namespace zelkor {

class Document;
class Mesh;
class MaterialLibrary;

// 0 the whole clean-up; 1 Erase Hidden Geometry, 2 Remove stray edges, 3 Geometry to Layer0,
// 4 Merge Faces, 5 Merge Materials, 6 Repair Split Edges (one pass each).
using Rodorad3Mode = std::int32_t;

// The mode's name for 1 to 6; "Rodorad Model" for 0 and any other value.
const char* rodorad3_mode_label(Rodorad3Mode mode);

// What one run did, in this order.
struct Rodorad3Counters {
    std::uint64_t hidden_entities_erased = 0;
    std::uint64_t purged_components = 0;
    std::uint64_t purged_layers = 0;
    std::uint64_t purged_materials = 0;
    std::uint64_t purged_styles = 0;  // always 0
    std::uint64_t duplicate_component_names_fixed = 0;
    std::uint64_t materials_merged = 0;
    std::uint64_t face_merges = 0;
    std::uint64_t duplicate_faces_erased = 0;
    std::uint64_t stray_edges_erased = 0;
    std::uint64_t split_edges_repaired = 0;
    std::uint64_t entities_moved_to_layer0 = 0;
    std::uint64_t edges_smoothed = 0;
    std::uint64_t face_merging_errors = 0;  // merges whose dissolve made no face
    std::uint64_t skipped_locked_definitions = 0;

    friend bool operator==(const Rodorad3Counters&, const Rodorad3Counters&) = default;
};

class Rodorad3Command : public Command {
  public:
    struct Impl;
    // The clock of the elapsed time; the steady clock unless a test gives its own.
    using Clock = std::chrono::steady_clock::time_point (*)();

    // Stores everything; nothing runs until the first redo. The scope is taken over.
    Rodorad3Command(Document* document, Mesh* model_mesh, MaterialLibrary* materials,
                    Rodorad3Scope scope, const Rodorad3Options& options, Rodorad3Mode mode);
    ~Rodorad3Command() override;
    Rodorad3Command(const Rodorad3Command&) = delete;
    Rodorad3Command& operator=(const Rodorad3Command&) = delete;

    std::string label() const override;
    // The first run, or the replay of the recorded steps in recording order.
    void redo() override;
    // Reverses the recorded steps, last recorded first.
    void undo() override;
    // True once run when the run recorded no step.
    bool is_noop() const override;

    // "Rodorad Statistics:" and one "> name: value" line per statistic, names byte-ordered.
    std::string statistics_text() const;

    std::unique_ptr<Impl> impl;
    Rodorad3Mode mode = 0;
    Rodorad3Counters counters;
    std::map<std::string, std::string> statistics;  // byte-wise ascending names
    std::uint64_t mesh_steps = 0;                   // whole-mesh steps recorded
    Clock clock = &std::chrono::steady_clock::now;
};

// The one-line result of a single pass (modes 1 to 6), e.g. "3 stray edges erased"; empty
// for any other mode.
std::string rodorad3_status_text(Rodorad3Mode mode, const Rodorad3Counters& counters);
// "Rodorad Statistics:\n" then "> name: value" lines sorted byte-wise, joined by "\n".
std::string rodorad3_statistics_text(const std::vector<std::pair<std::string, std::string>>& stats);
// The face-merging error summary (callers pass the error counter as both counts).
std::string rodorad3_error_text(std::uint64_t errors, std::uint64_t merge_errors);
// Degenerate faces, duplicate faces, stray edges and non-manifold vertices left in the model
// (solid inspection with the tolerances 1e-9 and 1e-4, summed over every report).
std::uint64_t count_remaining_problems(const Document& document);

}  // namespace zelkor
