// The RodorAd3 command's first run (the passes in their fixed order, the counters and the
// statistics), its replay and undo over the recorded steps, and the texts of a run. Cost: the
// passes that are on, plus one copy of each planned mesh and two of each changed one.
#include "generators/rodorad3_command.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/commands/wex_commands.h"
#include "core/document/document.h"
#include "core/solid/document_inspection.h"
#include "generators/rodorad3_impl.h"

namespace zelkor {

// Serves both as the command's label and as the run label handed to the mesh passes. Mode 0, the
// full run, takes the default.
const char* rodorad3_mode_label(Rodorad3Mode mode) {
    switch (mode) {
        case 1:
            return "Erase Hidden Geometry";
        case 2:
            return "Remove stray edges";
        case 3:
            return "Geometry to Layer0";
        case 4:
            return "Merge Faces";
        case 5:
            return "Merge Materials";
        case 6:
            return "Repair Split Edges";
        default:
            return "Rodorad Model";
    }
}

Rodorad3Command::Impl::Impl(Document* d, Mesh* m, MaterialLibrary* l, Rodorad3Scope s,
                            const Rodorad3Options& o)
    : document(d), model_mesh(m), materials(l), scope(std::move(s)), options(o) {}

// The document, mesh and library arrive as raw pointers and are first used when redo runs, so they
// must still be alive then. Construction itself changes nothing in them.
Rodorad3Command::Rodorad3Command(Document* document, Mesh* model_mesh, MaterialLibrary* materials,
                                 Rodorad3Scope scope, const Rodorad3Options& options,
                                 Rodorad3Mode m)
    : impl(std::make_unique<Impl>(document, model_mesh, materials, std::move(scope), options)),
      mode(m) {}

// Defined here, where Impl is a complete type, because the unique_ptr needs the full type to
// delete it.
Rodorad3Command::~Rodorad3Command() = default;

std::string Rodorad3Command::label() const {
    return rodorad3_mode_label(mode);
}

// Before the first run the outcome is unknown, so this answers false. Afterwards an empty step
// list means there is nothing to undo.
bool Rodorad3Command::is_noop() const {
    return impl->ran && impl->steps.empty();
}

std::string Rodorad3Command::statistics_text() const {
    return rodorad3_statistics_text({statistics.begin(), statistics.end()});
}

// Steps are undone last to first, since each was recorded against the state its predecessors left.
// The ran flag stays set, so the next redo replays these steps.
void Rodorad3Command::undo() {
    for (auto it = impl->steps.rbegin(); it != impl->steps.rend(); ++it) (*it)->undo();
}

namespace {

std::string unsigned_text(std::uint64_t n) {
    return std::to_string(n);
}
// For reductions that may have wrapped below zero in unsigned arithmetic: a sum of 5 - 8 is stored
// as 18446744073709551613 and prints here as -3.
std::string signed_text(std::uint64_t n) {
    return std::to_string(static_cast<std::int64_t>(n));
}

}  // namespace

// The first call decides what to do and records it as steps; later calls only replay those steps
// in order. Counters, statistics and the elapsed time therefore keep describing the first run.
void Rodorad3Command::redo() {
    Impl& s = *impl;
    if (s.ran) {
        for (const auto& step : s.steps) step->redo();
        return;
    }
    // 1. The run's label and start time.
    s.ran = true;
    const auto start = clock();
    const std::string run_label = rodorad3_mode_label(mode);
    const Rodorad3Options& o = s.options;
    // The full run follows the options, while a single mode switches its own pass on whatever they
    // say: mode 2 erases stray edges even with remove_lonely_edges off. Purging, name fixing,
    // duplicate faces and smoothing have no mode of their own and need the full run; name fixing
    // also needs the whole model in scope.
    const bool full = mode == 0;
    const bool erase_hidden = full ? o.erase_hidden : mode == 1;
    const bool purge = full && o.purge;
    const bool fix_names = full && s.scope.whole_model;
    const bool merge_materials = full ? o.merge_materials : mode == 5;
    const bool merge_faces = full ? o.merge_faces : mode == 4;
    const bool erase_duplicates = full && o.remove_duplicate_faces;
    const bool erase_stray = full ? o.remove_lonely_edges : mode == 2;
    const bool repair_split = full ? o.repair_split_edges : mode == 6;
    const bool to_layer0 = full ? o.geom_to_layer0 : mode == 3;
    const bool smooth = full && o.smooth_angle > 0.0;

    // 2. and 3. The context and the locked meshes.
    const Rodorad3Context context = make_rodorad3_context(s.document, s.materials);
    // Collected ahead of the passes. Without a document or root the collection is skipped, but the
    // statistic is still written.
    if (s.document && s.document->root()) s.collect_locked_meshes(s.document->root());
    counters.skipped_locked_definitions = s.locked_meshes.size();
    statistics["Skipped Locked Definitions"] = unsigned_text(counters.skipped_locked_definitions);

    // 4. Hidden nodes, then hidden geometry inside each planned mesh.
    if (erase_hidden) {
        s.erase_hidden_nodes(counters.hidden_entities_erased);
        s.erase_hidden_in_meshes(run_label, mesh_steps, context, *this);
        // Read only after both calls, because the second receives the command itself and can reach
        // its counters.
        statistics["Hidden Entities Erased"] = unsigned_text(counters.hidden_entities_erased);
    }
    // 5. Unused definitions, before the passes look at their meshes.
    if (purge) s.purge_unused_definitions(counters.purged_components);
    // 6. Duplicate component names.
    if (fix_names) {
        counters.duplicate_component_names_fixed = s.fix_duplicate_component_names();
        // This line appears only when a name was changed, whereas a pass such as material merging
        // reports its zero.
        if (counters.duplicate_component_names_fixed != 0) {
            statistics["Duplicate Component Names Fixed"] =
                unsigned_text(counters.duplicate_component_names_fixed);
        }
    }
    // 7. Identical materials.
    if (merge_materials) {
        counters.materials_merged = s.merge_materials();
        statistics["Materials Merged"] = unsigned_text(counters.materials_merged);
    }
    // 8. The mesh passes.
    std::uint64_t totals[7] = {0, 0, 0, 0, 0, 0, 0};
    // One call covers whichever mesh passes are on, so a run with none of them skips the mesh work
    // altogether.
    if (merge_faces || erase_duplicates || erase_stray || repair_split || to_layer0 || smooth) {
        Rodorad3MeshPasses passes;
        // This flag, the options, the context and the totals are passed by address, so the passes
        // object is usable only while these locals live. The other flags are copied.
        passes.merge_faces = &merge_faces;
        passes.options = &o;
        passes.context = &context;
        passes.totals = totals;
        passes.command = this;
        passes.erase_duplicates = erase_duplicates;
        passes.erase_stray = erase_stray;
        passes.repair_split = repair_split;
        passes.to_layer0 = to_layer0;
        passes.smooth = smooth;
        s.run_mesh_passes(run_label, mesh_steps, passes);
    }
    // 9. What the passes that ran reduced.
    if (merge_faces || erase_stray || repair_split) {
        std::uint64_t edges = 0;
        // Slots 0 and 2 hold the edges removed by face merging, 5 the stray ones and 6 the
        // repaired splits. Moving to Layer0 and smoothing enter neither reduction, so a run with
        // only those writes no such line.
        if (merge_faces) edges += totals[0] + totals[2];
        if (erase_stray) edges += totals[5];
        if (repair_split) edges += totals[6];
        statistics["Edges Reduced"] = signed_text(edges);
    }
    if (merge_faces || erase_duplicates) {
        std::uint64_t faces = 0;
        // Face merging reports its faces in slots 1 and 3, duplicate removal in slot 4.
        if (merge_faces) faces += totals[1] + totals[3];
        if (erase_duplicates) faces += totals[4];
        statistics["Faces Reduced"] = signed_text(faces);
    }
    // 10. Definitions left unused by the passes, then tags, materials and definitions nothing
    // uses.
    if (purge) {
        s.purge_unused_definitions(counters.purged_components);
        auto general =
            std::make_unique<WexPurgeUnusedCommand>(s.document, s.model_mesh, s.materials);
        // Run at once because its counts are known only afterwards; it joins the steps already
        // executed.
        general->redo();
        counters.purged_layers = general->tags_removed;
        counters.purged_materials = general->materials_removed;
        // Added on top of what the two definition purges left in this counter.
        counters.purged_components += general->definitions_removed;
        // Recorded only if it removed something, so an idle purge does not stop is_noop from being
        // true. The move empties general, which is why its counts are read first.
        if (general->tags_removed + general->materials_removed + general->definitions_removed > 0) {
            s.steps.push_back(std::move(general));
        }
        counters.purged_styles = 0;
        statistics["Purged Components"] = unsigned_text(counters.purged_components);
        statistics["Purged Layers"] = unsigned_text(counters.purged_layers);
        statistics["Purged Materials"] = unsigned_text(counters.purged_materials);
        statistics["Purged Styles"] = unsigned_text(counters.purged_styles);
    }
    // 11. The elapsed time.
    const double seconds =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(clock() - start).count()) /
        1e9;
    char buf[48];
    // Two decimals: 1,234,567,890 ns becomes 1.23s. snprintf cuts off anything longer than the
    // buffer.
    std::snprintf(buf, sizeof buf, "%.2fs", seconds);
    statistics["Total Elapsed Time"] = buf;
}

// Only the single-pass modes have a one-line status; the full run returns an empty string.
std::string rodorad3_status_text(Rodorad3Mode mode, const Rodorad3Counters& c) {
    switch (mode) {
        case 1:
            return unsigned_text(c.hidden_entities_erased) + " hidden entities erased";
        case 2:
            return unsigned_text(c.stray_edges_erased) + " stray edges erased";
        case 3:
            return unsigned_text(c.entities_moved_to_layer0) + " entities moved to Layer0";
        case 4:
            return unsigned_text(c.face_merges) + " faces merged";
        case 5:
            return unsigned_text(c.materials_merged) + " materials merged";
        case 6:
            return unsigned_text(c.split_edges_repaired) + " edges repaired";
        default:
            return {};
    }
}

// Whole lines are sorted, so the result does not depend on the order of the input. The pair
// Materials Merged and 3 becomes "> Materials Merged: 3". No newline follows the last line, and an
// empty list leaves just the heading.
std::string rodorad3_statistics_text(
    const std::vector<std::pair<std::string, std::string>>& stats) {
    std::vector<std::string> lines;
    lines.reserve(stats.size());
    for (const auto& [name, value] : stats) lines.push_back("> " + name + ": " + value);
    std::sort(lines.begin(), lines.end());
    std::string out = "Rodorad Statistics:\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// The wording treats merge_errors as a part of errors, so the caller must include them in the
// first number.
std::string rodorad3_error_text(std::uint64_t errors, std::uint64_t merge_errors) {
    return unsigned_text(errors) + " errors occurred.\n\n" + unsigned_text(merge_errors) +
           " of these errors was face merging errors. This is typically due to small "
           "faces/edges.\n\nPlease undo and scale up the geometry 10 or 100 times and try "
           "RodorAd again.\n\nYou can also try to disable Ignore Normals.\n";
}

// Sums the per-class totals of four defect classes and ignores whatever else the inspection
// reports. An item reported under two of these classes counts twice, so the result is a number of
// findings, not of distinct entities.
std::uint64_t count_remaining_problems(const Document& document) {
    SolidInspectionOptions options;
    options.area_tolerance = 1e-9f;
    options.planarity_tolerance = 1e-4f;
    const std::vector<InspectedMesh> reports = inspect_document(document, options);
    std::uint64_t total = 0;
    for (const DefectClass c : {DefectClass::degenerate_faces, DefectClass::duplicate_faces,
                                DefectClass::stray_edges, DefectClass::non_manifold_vertices}) {
        total += inspection_class_total(reports, c);
    }
    return total;
}

}  // namespace zelkor
