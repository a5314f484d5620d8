// Shape bend from a script. Cost: the load and save, the plan (linear in the curve) and the
// bend (per distinct vertex one binary search of the curve's arc lengths).
#include "cli/commands/shape_bend_commands.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "cli/commands/document_rows.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/bend_commands.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Runs the two console verbs that follow a drawn curve: one bends the selected faces and saves the
// model, the other only reports what the curve would do. The run_ entries turn the scanned options
// into a bend request and pass it by value, so each handler can complete its own copy. Both
// handlers first go through load_and_fit, which loads the model and makes sure the request has a
// reference line before anything is computed from it. Reports are collected in a string stream and
// written to standard output in one piece, while refusals go to standard error with exit code 1.
constexpr double kDegreesPerRadian = 57.29578;

void print_xyz(std::ostream& out, Vec3 p) {
    out << "(" << p.x << "," << p.y << "," << p.z << ")";
}

// Loads and fits the reference when it was not given; false after the refusal.
bool load_and_fit(const char* command, const std::filesystem::path& in,
                  const std::vector<std::uint32_t>& faces, ShapeBendOptions& spec,
                  bool reference_given, Document& doc, MaterialLibrary& materials, Mesh& mesh,
                  std::uint64_t& linked) {
    // The load has to come first, because fitting measures the selection on the loaded mesh.
    if (!load_model_or_default_counted(in, doc, materials, mesh, linked)) return false;
    // A given reference short-circuits the fit, so the typed line is left untouched. Otherwise the
    // fit works on the caller's SPEC, which is why it is a non-const reference: the bend, the plan
    // and the printed report all read the line from there afterwards.
    if (reference_given || bend_reference_line(mesh, faces, spec)) return true;
    std::cerr << command
              << ": no --bend-ref-start/--bend-ref-end given and the selection has no box to fit "
                 "one to (empty, all "
                 "dead, or degenerate to a single point)\n"
              << std::flush;
    return false;
}

}  // namespace

ShapeBendOptions shape_bend_options(const CliOptions& o) {
    ShapeBendOptions spec;
    // Without typed reference points these two copies are only placeholders until load_and_fit
    // runs.
    spec.ref_start = o.bend.ref_start;
    spec.ref_end = o.bend.ref_end;
    spec.curve = o.path;
    spec.closed = o.closed;
    // Only the value 1 selects the non-default policy here and for the overhang; any other number
    // falls back to stretch and extend.
    spec.fit = o.bend.fit == 1 ? kBendPreserve : kBendStretch;
    spec.overhang = o.bend.overhang == 1 ? kBendClamp : kBendExtend;
    spec.seed_up = o.bend.up;
    return spec;
}

// Must be called after load_and_fit, or a fitted reference would be printed with the values it had
// before the fit.
void print_bend_reference(const ShapeBendOptions& spec, bool reference_given, std::ostream& out) {
    out << "  reference " << (reference_given ? "as given" : "FITTED to the selection") << ": ";
    print_xyz(out, spec.ref_start);
    out << " -> ";
    print_xyz(out, spec.ref_end);
    out << "  up=";
    print_xyz(out, spec.seed_up);
    out << "\n";
}

int cmd_shape_bend(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::vector<std::uint32_t>& faces, ShapeBendOptions spec,
                   bool reference_given) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    std::uint64_t linked = 0;
    if (!load_and_fit("shape-bend", in, faces, spec, reference_given, doc, materials, mesh, linked))
        return 1;
    // The command keeps working on this mesh by pointer, so the mesh must outlive it. It is built
    // only now because SPEC has its final reference line only after the fit.
    ShapeBendCommand command(&mesh, faces, spec);
    // redo() performs the bend here, and its outcome is read from command.result, so the result
    // means nothing before this call.
    command.redo();
    const ShapeBendResult& r = command.result;
    // Leaving before save_model means a refused bend writes no output file.
    if (!r.ok) {
        std::cerr << "shape-bend refused: " << r.error << "\n" << std::flush;
        return 1;
    }
    // Saving comes before the report is built, so the closing "saved to" line appears only after a
    // successful save.
    if (!save_model(out, doc, materials, mesh)) return 1;
    std::ostringstream report = classic_text_stream();
    const char* policy = spec.overhang == kBendClamp ? "clamp" : "extend-tangent";
    report << "linked=" << linked << " shape-bend: faces=" << faces.size()
           << " fit=" << (spec.fit == kBendPreserve ? "preserve-length" : "stretch")
           << " overhang=" << policy << (r.closed ? " closed" : " open") << "\n";
    print_bend_reference(spec, reference_given, report);
    report << "  ref_length=" << r.ref_length << " curve_length=" << r.curve_length
           << " stretch_ratio=" << r.stretch_ratio << "\n";
    report << "  vertices considered=" << r.considered << " moved=" << r.moved
           << " duplicated=" << r.duplicated << " skipped_nonfinite=" << r.skipped_nonfinite
           << "\n";
    report << "  t range [" << r.t_min << ", " << r.t_max << "]  outside_span=" << r.outside_span
           << " (handled by the " << policy << " policy)\n";
    // Turns are held in radians and shown in degrees: a right-angled corner of 1.570796 prints as
    // about 90.
    report << "  max_offset=" << r.max_offset << " corners=" << r.corners
           << " max_turn=" << r.max_turn * kDegreesPerRadian << " deg\n";
    report << "  fold_offset=" << r.fold_offset << " fold_arclength=" << r.fold_arclength
           << " m of curve  min_curve_radius=";
    // An infinite radius stands for a curve where nothing turns, so a word is printed in place of
    // the number.
    if (std::isinf(r.min_curve_radius)) {
        report << "unbounded";
    } else {
        report << r.min_curve_radius;
    }
    report << "\n";
    // Equality already triggers the warning: with a radius of 1.5, offsets of 1.5 and 2 warn and
    // an offset of 1 does not. An unbounded radius never warns.
    if (!std::isinf(r.min_curve_radius) && r.max_offset >= r.min_curve_radius)
        report << "  WARNING: max_offset >= min_curve_radius -- the inside of the bend is turned "
                  "inside out "
                  "somewhere. The bound is an upper offset against a lower radius, so it can fire "
                  "on a drawing "
                  "that does not actually invert; it never stays silent on one that does\n";
    report << "  saved to " << quoted_path(out) << "\n";
    std::cout << report.str() << std::flush;
    return 0;
}

int cmd_shape_bend_plan(const std::filesystem::path& in, const std::vector<std::uint32_t>& faces,
                        ShapeBendOptions spec, bool reference_given) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    std::uint64_t linked = 0;
    if (!load_and_fit("shape-bend-plan", in, faces, spec, reference_given, doc, materials, mesh,
                      linked))
        return 1;
    // The plan is made from the request alone; the mesh served only to fit the reference, and
    // nothing is saved.
    const ShapeBendPlan plan = make_shape_bend_plan(spec);
    std::ostringstream report = classic_text_stream();
    report << "linked=" << linked << " shape-bend-plan: ok=" << (plan.ok ? 1 : 0);
    if (!plan.ok) report << "  reason=" << plan.error;
    report << "\n";
    print_bend_reference(spec, reference_given, report);
    // A refused plan still prints its status and reference, so the user sees which line was tried.
    // Standard output is flushed before the refusal goes to standard error, which keeps the two in
    // order on a shared console. The reason appears in both, and the figures below are skipped.
    if (!plan.ok) {
        std::cout << report.str() << std::flush;
        std::cerr << "shape-bend-plan refused: " << plan.error << "\n" << std::flush;
        return 1;
    }
    report << "  curve points=" << plan.points.size()
           << " (deduped) closed=" << (plan.closed ? 1 : 0) << " length=" << plan.curve_length
           << "  ref_length=" << plan.ref_length << "  stretch=" << plan.stretch << "\n";
    report << "  corners=" << plan.corners << " max_turn=" << plan.max_turn * kDegreesPerRadian
           << " deg  min_curve_radius=";
    if (std::isinf(plan.min_curve_radius)) {
        report << "unbounded (the curve has no corner that turns)";
    } else {
        report << plan.min_curve_radius << " m";
    }
    report << "\n  geometry at a perpendicular offset of min_curve_radius or more has the inside "
              "of the bend "
              "inverted -- run shape-bend to get max_offset and compare\n";
    std::cout << report.str() << std::flush;
    return 0;
}

int run_shape_bend(const CliOptions& o) {
    // The start flag alone can speak for both ends, because the row's checks accept
    // --bend-ref-start and --bend-ref-end only together or not at all.
    return cmd_shape_bend(in_path(o), o.out, o.faces, shape_bend_options(o),
                          o.bend_ref_start_given);
}

int run_shape_bend_plan(const CliOptions& o) {
    return cmd_shape_bend_plan(in_path(o), o.faces, shape_bend_options(o), o.bend_ref_start_given);
}

}  // namespace zelkor
