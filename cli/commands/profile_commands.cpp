// list-profiles, sweep-profile and loft: the profile catalogue of the asset folder listed,
// one catalogue section carried along a plan path into a new model, and the live curves of a
// loaded model skinned in curve order. Catalogue problems are refusals (exit 2); a refused
// sweep or loft writes nothing.
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "cli/commands/generated_output.h"
#include "cli/commands/generator_handlers.h"
#include "cli/commands/generator_rows.h"
#include "cli/commands/profile_directory.h"
#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/commands/history.h"
#include "core/foundation/assets.h"
#include "generators/sweep_commands.h"

namespace zelkor {
namespace {

// The library, or false after "<command>: <why it is empty>".
bool load_nonempty_library(const char* command, ProfileLibrary& library) {
    std::string error;
    // The old content of library is replaced, whatever it held. The error text is used only if no
    // profile came back; a single loaded profile is enough to go on.
    library = load_console_profile_library(error);
    if (!library.profiles().empty()) return true;
    std::cerr << command << ": " << (error.empty() ? "no profiles found" : error) << "\n";
    return false;
}

// Runs COMMAND through a history made for the call; the command stays readable afterwards
// (kept as a step, or held aside as a no-op).
template <class C>
C& run_once(CommandHistory& history, std::unique_ptr<C> command) {
    // The reference is taken before the move, because the pointer is empty afterwards while the
    // object stays where it is. It is valid only while the history lives, so callers declare the
    // history in their own scope, ahead of the result.
    C& kept = *command;
    history.execute(std::move(command));
    return kept;
}

}  // namespace

ProfileLibrary load_console_profile_library(std::string& error) {
    ProfileLibrary library;
    // Cleared first, so text left from an earlier call can't be mistaken for a problem with this
    // load.
    error.clear();
    load_profile_directory(library, assets_dir() + "/profiles", &error);
    return library;
}

int cmd_list_profiles(const CliOptions& o) {
    ProfileLibrary library;
    if (!load_nonempty_library("list-profiles", library)) return 2;
    // The list holds pointers into library, which must stay alive and unchanged until the loop
    // below has finished.
    const std::vector<const Profile*> shown = library.in_category(o.profile_category);
    if (shown.empty()) {
        std::cerr << "list-profiles: no profile in category \"" << o.profile_category << "\"\n";
        return 2;
    }
    // The catalogue is held in metres and printed in millimetres with one decimal: a width of 0.2
    // prints as 200.0, and an area of 0.00285 m2, times 1.0e6, as 2850.0 mm2.
    const FixedNotation fixed(std::cout, 1);
    std::cout << shown.size() << " of " << library.profiles().size() << " profile(s)\n";
    for (const Profile* p : shown) {
        const Vec2 c = p->centroid();
        std::cout << "  " << p->id << "  [" << p->category << "]  " << p->name << "\n"
                  << "      " << p->width() * 1000.0f << " x " << p->height() * 1000.0f
                  << " mm, " << p->outline.size() << " pts";
        if (!p->holes.empty()) std::cout << " + " << p->holes.size() << " hole(s)";
        std::cout << ", section " << p->section_area() * 1.0e6f << " mm2, centroid ("
                  << c.x * 1000.0f << ", " << c.y * 1000.0f << ") mm\n";
    }
    return 0;
}

int cmd_sweep_profile(const CliOptions& o) {
    if (o.profile.empty()) {
        std::cerr << "sweep-profile requires --profile ID (try list-profiles)\n";
        return 1;
    }
    // The path is checked before the catalogue is loaded, so bad path flags end with 1 and a
    // catalogue problem with 2.
    PlanRun run = sweep_profile_run(o);
    if (!run.ok()) {
        std::cerr << run.refusal << "\n";
        return 1;
    }
    // The points are moved out, not copied; run.points must not be read after this, while
    // run.closed is a separate member and still holds.
    std::vector<Vec3> path = std::move(run.points);
    const bool closed = run.closed;

    ProfileLibrary library;
    if (!load_nonempty_library("sweep-profile", library)) return 2;
    // Points into library, which therefore has to outlive the sweep and the report that prints the
    // name and id.
    const Profile* profile = library.find(o.profile);
    if (profile == nullptr) {
        std::cerr << "sweep-profile: no profile \"" << o.profile << "\" (try list-profiles)\n";
        return 2;
    }

    const MaterialLibrary materials = default_material_library();
    Document doc;
    // The sweep builds straight into the root node's mesh, so the document handed to the writer
    // already contains the result.
    Mesh& mesh = doc.root()->mesh;
    ProfilePlacement placement;  // up +z
    placement.mirror = o.profile_mirror;
    // Centring moves the section sideways only, so it keeps its height over the path.
    if (o.profile_centre) placement.offset_x = -profile->centroid().x;
    placement.scale = o.profile_scale;
    SweepOptions options;
    options.closed = closed;
    options.caps = true;
    options.link = true;
    // Counted now because path is moved into the command below, and the report still needs the
    // number.
    const std::size_t nodes = path.size();
    CommandHistory history;
    const SweepProfileCommand& sweep = run_once(
        history, std::make_unique<SweepProfileCommand>(&mesh, *profile, std::move(path),
                                                       placement, options));
    const ProfileSweepResult& r = sweep.result;
    // A refused sweep leaves here, before any output is written.
    if (!r.ok) {
        std::cerr << "sweep-profile: " << r.message << "\n";
        return 2;
    }
    {
        const FixedNotation fixed(std::cout, 4);
        std::cout << profile->name << " (" << profile->id << "): section "
                  << r.section_area * 1.0e6f << " mm2, path " << r.path_length_given << " m ("
                  << nodes << " node(s), " << (closed ? "closed" : "open") << ")\n"
                  << r.stations << " rings, " << r.quads << " quads, " << r.caps
                  << " cap face(s), " << r.holes << " hole(s) cut, " << mesh.naked_edge_count()
                  << " naked edges, " << r.pinched << " pinched corner(s), mitre stretch "
                  << r.mitre_stretch << ", volume " << mesh.signed_volume() << " m3\n";
    }
    // A note, not a refusal: the model is still written and the exit code is unaffected.
    if (r.holes_not_built > 0) {
        std::cout << "NOTE: " << r.holes_not_built
                  << " hole(s) in this section could not be built (under 3 points, or no "
                     "area) -- there is steel where the void should be; the section area "
                     "printed above is still the true hollow one\n";
    }
    // --solve-only stops after the full report, so the figures are the same as those of a run that
    // saves.
    if (o.solve_only) return 0;
    // The document is moved away here, and mesh refers into it, so every figure read from the mesh
    // has to be printed before this line.
    return write_generated_model(o.out, o.zelkor, "sweep_profile", std::move(doc), materials);
}

int cmd_loft(const CliOptions& o) {
    if (o.in.empty()) {
        std::cerr << "loft: --in file.zelk is required (its curves are the sections)\n";
        return 1;
    }
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_or_default(o.in, doc, materials, mesh)) return 1;
    std::vector<LoftSection> sections;
    // The order of the live curves becomes the order of the sections, so reordering curves in the
    // file changes the skin. Each section keeps its own closed flag, separate from options.closed,
    // which closes the stack itself.
    for (const Curve& c : mesh.alive_curves()) sections.push_back({c.points, c.closed != 0});
    if (sections.size() < 2) {
        std::cerr << "loft: " << quoted_path(o.in) << " has " << sections.size()
                  << " live curve(s); a loft needs at least 2 (see add-curve)\n";
        return 2;
    }
    LoftOptions options;  // sections aligned, oriented and linked
    options.samples = std::uint64_t(o.loft_samples);
    options.closed = o.loft_closed;
    // The flag is negative and the option positive: caps are on unless --no-cap was given.
    options.caps = !o.loft_no_cap;
    CommandHistory history;
    // The skin is built in the loaded mesh, the same one that is saved below together with its
    // document and materials.
    const LoftSectionsCommand& loft = run_once(
        history, std::make_unique<LoftSectionsCommand>(&mesh, std::move(sections), options));
    const LoftResult& r = loft.result;
    if (!r.ok) {
        std::cerr << "loft: " << r.message << "\n";
        return 2;
    }
    {
        const FixedNotation fixed(std::cout, 4);
        std::cout << r.sections << " sections resampled to " << r.samples
                  << " points by arc length: " << r.quads << " quads, " << r.caps << " caps, "
                  << r.linked << " linked, " << r.naked << " naked edges\n"
                  << r.reversed << " section(s) reversed, " << r.rotated << " rotated, stack "
                  << (r.flipped ? "flipped" : "as given") << "; pairing cost " << r.pairing_cost
                  << " m2 (index pairing would cost " << r.index_cost << ")";
        // The seam joins the last section to the first, so its cost is shown only for a closed
        // stack.
        if (options.closed) std::cout << ", wrap-around seam " << r.seam_cost << " m2";
        // The skin area is the loft's own figure, whereas the volume is asked of the whole mesh.
        std::cout << "\nskin " << r.skin_area << " m2, volume " << mesh.signed_volume()
                  << " m3\n";
    }
    if (r.naked != 0) {
        std::cout << "NOTE: the lofted mesh is open on " << r.naked
                  << " edge(s) -- expected for open sections or --no-cap, a defect otherwise\n";
    }
    // Tested before --out, so --solve-only needs no output path. A run with neither still prints
    // its report and then ends with 1.
    if (o.solve_only) return 0;
    if (!o.out_given) {
        std::cerr << "loft requires --out (or --solve-only)\n";
        return 1;
    }
    if (!save_model(o.out, doc, materials, mesh)) return 1;
    std::cout << "Saved to " << quoted_path(o.out) << "\n";
    return 0;
}

}  // namespace zelkor
