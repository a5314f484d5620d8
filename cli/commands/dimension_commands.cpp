// The dimension commands over the root mesh's dimension list: add, list,
// chain along a ray, auto-dimension the faces, re-anchor and clear. Chains and
// auto dimensions are recorded as one undo group of a history local to the
// run, whose size is printed. Cost: one load, the builder's own cost, at most
// one safe write.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands/command_output.h"
#include "cli/commands/document_handlers.h"
#include "cli/commands/model_files.h"
#include "cli/model_io.h"
#include "core/commands/history.h"
#include "core/document/dimension_builders.h"
#include "core/mesh/ray_queries.h"

namespace zelkor {
namespace {

// Fixed notation with three decimals, whatever the locale.
std::string fixed3(float value) {
    // The longest float in this form has a sign, 39 digits, a point and 3 decimals, 44 characters,
    // so 64 are enough.
    char buffer[64];
    // to_chars writes no terminating zero, so the text is built from the range up to end. A value
    // of 2.5 gives "2.500".
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return ec == std::errc{} ? std::string(buffer, end) : format_g(value);
}

// The optional-output write of the dimension commands.
int write_if_given(const std::filesystem::path& out, bool out_given, Document& doc,
                   const MaterialLibrary& materials, const Mesh& mesh) {
    // No output path means a report-only run, which counts as success. Callers return this result
    // directly, so a failed write becomes exit 1.
    if (!out_given) return 0;
    return write_model_reported(out, doc, materials, mesh) ? 0 : 1;
}

}  // namespace

int cmd_add_dim(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 a,
                Vec3 b) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    const Dimension* added = mesh.dimensions().add(a, b, "");
    // The new dimension is the last in the list, so its index is the size less one: the fourth one
    // added gets index 3, the number cmd_dims shows for it.
    const std::uint64_t index = mesh.dimensions().size() - 1;
    // The value is copied out before the save, and the message is printed only once the save has
    // succeeded.
    const float value = added ? added->value : 0.0f;
    if (!save_model(out, doc, materials, mesh)) return 1;
    std::cout << "Added dimension " << index << " (" << format_g(value) << " m), saved to "
              << quoted_path(out) << "\n";
    return 0;
}

int cmd_dims(const std::filesystem::path& in) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    const DimensionSet& dims = mesh.dimensions();
    std::cout << "dims=" << dims.size() << "\n";
    for (std::size_t i = 0; i < dims.size(); ++i) {
        const Dimension& d = dims[i];
        // The stored value stands beside the length worked out afresh from the two end points, so
        // a difference between them shows in the listing.
        std::cout << i << "  " << fixed3(d.value) << "  len=" << fixed3(length(d.b - d.a)) << "  "
                  << d.display_text(doc.length_unit) << "  (" << xyz_text(d.a) << ")-("
                  << xyz_text(d.b) << ")\n";
    }
    return 0;
}

// Exit 1 means that loading or writing failed, exit 2 that there was nothing to dimension. The
// model is loaded before the points are checked, so an unreadable file is reported first.
int cmd_dim_chain(const std::filesystem::path& in, const std::filesystem::path& out,
                  bool out_given, Vec3 a, Vec3 b, float offset, bool overall) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    const float distance = length(b - a);
    // The direction is found by dividing by this distance, so points that coincide would give no
    // usable direction. With a at the origin and b at (0, 4, 0) the distance is 4 and the
    // direction (0, 1, 0).
    if (distance < 1e-6f) {
        std::cerr << "dim-chain: --a and --b are the same point; there is no ray to fire\n";
        return 2;
    }
    const Vec3 span = b - a;
    const Vec3 direction{span.x / distance, span.y / distance, span.z / distance};
    DimensionChainOptions options;
    options.offset = offset;
    options.overall = overall;
    CommandHistory history;
    const std::uint64_t added =
        chain_dimensions_along_ray(mesh, history, a, direction, distance, options);
    // A separate query over the same ray, made for the printed count alone; the chain has already
    // been added by now.
    const std::size_t crossings = mesh.ray_hits(a, direction, distance, 0.0001f).size();
    std::cout << "crossings=" << crossings << " dims=" << added << " stack_size=" << history.size()
              << "\n";
    const DimensionSet& dims = mesh.dimensions();
    // The new dimensions sit at the end of the list: with 5 in total and 3 added, the loop starts
    // at 2. The min keeps the unsigned subtraction from wrapping below zero.
    for (std::size_t i = dims.size() - std::min<std::size_t>(added, dims.size()); i < dims.size();
         ++i) {
        std::cout << "  " << i << "  " << dims[i].text << "\n";
    }
    // Tested after the counts are printed, so a ray that yields nothing still shows its crossings.
    // Returning here also leaves the output file unwritten.
    if (added == 0) {
        std::cerr << "dim-chain: the ray crossed nothing worth dimensioning\n";
        return 2;
    }
    return write_if_given(out, out_given, doc, materials, mesh);
}

int cmd_dim_auto(const std::filesystem::path& in, const std::filesystem::path& out,
                 bool out_given, Vec3 axis, float offset, float pitch, bool overall) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // The selection is the ids of the faces alive in the loaded mesh; its size is the faces figure
    // printed below.
    const std::vector<std::uint32_t> faces = mesh.alive_faces();
    DimensionGenerator generator;
    generator.measure_dir = axis;
    generator.offset = offset;
    generator.pitch = pitch;
    generator.overall = overall;
    const AutoDimensionResult result = generate_auto_dimensions(mesh, faces, generator);
    // The builder's own error text is preferred, with a general phrase when it gave none. The
    // return comes before anything is recorded or written.
    if (result.dimensions.empty()) {
        std::cerr << "dim-auto: " << (result.error.empty() ? "nothing to dimension" : result.error)
                  << "\n";
        return 2;
    }
    CommandHistory history;
    // Generating only produced a list; this step enters it into the mesh and the history, and has
    // to come before the write for the output to contain it.
    record_dimensions(mesh, history, result.dimensions, "Auto Dimension");
    std::cout << "faces=" << faces.size() << " dims=" << result.dimensions.size()
              << " rows=" << result.rows << " stack_size=" << history.size() << "\n";
    return write_if_given(out, out_given, doc, materials, mesh);
}

// Without fix this is a report: the dimensions are classified and nothing is changed or written.
int cmd_dim_reanchor(const std::filesystem::path& in, const std::filesystem::path& out,
                     bool out_given, bool fix) {
    if (in.empty()) {
        std::cerr << "dim-reanchor requires --in\n";
        return 1;
    }
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    std::uint64_t associative = 0, stale = 0, dangling = 0;
    const DimensionSet& dims = mesh.dimensions();
    for (std::size_t i = 0; i < dims.size(); ++i) {
        const Dimension& d = dims[i];
        // One anchored end is enough, and a dimension with both ends anchored still counts once.
        if (d.anchor_a.kind != kAnchorFree || d.anchor_b.kind != kAnchorFree) ++associative;
        // Dangling is tested first, so a dimension that meets both tests counts as dangling and
        // not as stale. The two figures never overlap.
        if (dimension_is_dangling(mesh, d)) {
            ++dangling;
        } else if (dimension_is_stale(mesh, d)) {
            ++stale;
        }
    }
    // Runs after the counting loop, so the stale and dangling figures describe the model as
    // loaded, even when the repair then changes it.
    const std::uint64_t reanchored = fix ? reanchor_dimensions(mesh) : 0;
    std::cout << "dims=" << dims.size() << " associative=" << associative << " stale=" << stale
              << " dangling=" << dangling << " reanchored=" << reanchored << "\n";
    // An output path given without fix is ignored and the run ends with 0.
    return write_if_given(out, fix && out_given, doc, materials, mesh);
}

int cmd_clear_dims(const std::filesystem::path& in, const std::filesystem::path& out,
                   bool out_given) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    // The list is cleared in memory whether or not an output is given. Without one the run just
    // reports how many dimensions there were, and the input file keeps them.
    std::cout << "cleared=" << mesh.clear_dimensions() << "\n";
    return write_if_given(out, out_given, doc, materials, mesh);
}

}  // namespace zelkor
