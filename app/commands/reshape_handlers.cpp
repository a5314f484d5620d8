// The commands that reshape or grow the picked faces by a typed amount or along other
// geometry: Deform, Thicken and Soft Move (run by the typed prompt on Enter, through the
// appliers registered here), Shape Bend onto the model's one curve, Loft through the picked
// outlines and Sweep Profile around one face.
// Each checks its input first (a refusal never reaches the history), runs one command and
// reports the command's measurements. They edit the mesh whose ids the selection holds.
// Cost: the command's, plus one pass over the target faces.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/selection/edit_selection.h"
#include "app/app_state.h"
#include "app/commands/commands_internal.h"
#include "app/commands/mesh_edit_commands.h"
#include "app/commands/site_factory.h"
#include "app/commands/edit_commands.h"
#include "app/commands/handler_groups.h"
#include "app/input/input_internal.h"
#include "app/input/typed_prompt_appliers.h"
#include "app/actions/interactive_ops.h"
#include "app/chrome/menu_bar.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "core/commands/bend_commands.h"
#include "core/commands/thicken_commands.h"
#include "generators/deform_commands.h"
#include "generators/sweep_commands.h"

namespace zelkor {

namespace {

using command_detail::finish_mesh_edit;
using command_detail::status_format;

// Gives %zu the size_t it needs for the counts in the status texts.
std::size_t reshape_z(std::uint64_t v) {
    return static_cast<std::size_t>(v);
}

// A distance that the mesh's float coordinates can carry: finite, and with squared lengths
// (normals, areas) that stay finite. Farther than that the faces would lose their normals.
bool distance_in_range(float d) {
    // With d = 1e18 the product is 1.6e37 and still fits a float; with 1e19 it would be 1.6e39,
    // past the float maximum of about 3.4e38, and is refused. The limit is near 4.6e18, the same
    // for negative distances. NaN and infinity fail the first test.
    return std::isfinite(d) && std::isfinite(d * d * 16.0f);
}

// Bends the target faces along the mesh's single curve. Faces, curve count, reference line and
// plan are checked in that order, and each refusal returns before a command exists. The command
// can still refuse, which its result tells.
void shape_bend(bool keep_length) {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text =
            "Shape Bend: select the geometry to bend first \xe2\x80\x94 the selection is both what "
            "moves and the "
            "box the reference line is fitted to";
        return;
    }
    Mesh& mesh = active_mesh(s);
    const std::vector<Curve> curves = mesh.alive_curves();
    if (curves.empty()) {
        s.status_text =
            "Shape Bend: this model holds no curve to bend onto. A target curve comes in with a "
            "DXF whose "
            "path is a polyline/spline, or in a .zelk that already carries one \xe2\x80\x94 this "
            "shell has no "
            "gesture for drawing one (zelkor_cli add-curve does)";
        return;
    }
    // The code has no way to choose between curves, so two or more are refused rather than
    // silently using the first.
    if (curves.size() >= 2) {
        s.status_text = status_format(
            "Shape Bend: this model holds %zu curves and there is no way to pick one \xe2\x80\x94 "
            "a curve "
            "pick is what this gesture is still missing. Use zelkor_cli shape-bend --path, or work "
            "in a "
            "document with a single curve",
            curves.size());
        return;
    }
    ShapeBendOptions options;
    // Starting values for the reference line. The call to bend_reference_line below takes these
    // same options and has to come before the plan, which depends on the line fitted to the
    // selection's box.
    options.ref_start = {0, 0, 0};
    options.ref_end = {1, 0, 0};
    options.curve = curves.front().points;
    options.closed = curves.front().closed;
    // The one option the caller decides: the part keeps its length along the curve or is stretched
    // to it.
    options.fit = keep_length ? kBendPreserve : kBendStretch;
    options.overhang = kBendExtend;
    options.seed_up = {0, 0, 1};
    if (!bend_reference_line(mesh, faces, options)) {
        s.status_text =
            "Shape Bend: the selection has no box to fit a reference line to (empty, all dead, or "
            "degenerate to a single point)";
        return;
    }
    // Built just to find out whether the bend is possible. The plan itself is not handed on; the
    // command gets the options, so they must not change between this check and the run.
    const ShapeBendPlan plan = make_shape_bend_plan(options);
    if (!plan.ok) {
        s.status_text = "Shape Bend refused: " + plan.error;
        return;
    }
    // The cast holds because the pointer that comes back is the command created in this call, or
    // null.
    auto* c = static_cast<ShapeBendCommand*>(
        run_command(std::make_unique<ShapeBendCommand>(&mesh, faces, options)));
    if (!c) return;  // the failure is in the status line
    const ShapeBendResult& r = c->result;
    if (!r.ok) {
        s.status_text = "Shape Bend refused: " + r.error;
        return;
    }
    // A point farther from the curve than its radius of curvature lands beyond the centre and
    // flips the strip. With a tightest radius of 0.5 m and an offset of 0.8 m this is true, and
    // equal values count too. A straight curve with an infinite radius is ruled out by the first
    // test.
    const bool inside_out = std::isfinite(r.min_curve_radius) && r.min_curve_radius <= r.max_offset;
    // The factor 57.29578 turns the largest turn from radians into degrees: 0.5 shows as 28.6. The
    // report is also made when no vertex moved, and then its ending says that there is no undo
    // step.
    finish_mesh_edit(
        s,
        status_format(
            "Shape Bend (%s) \xc2\xb7 %zu vertex/vertices of %zu moved | stretch %.4f (ref %.3f m "
            "\xe2\x86\x92 curve %.3f "
            "m) | t %.2f\xe2\x80\x93%.2f, %zu outside | max_turn %.1f\xc2\xb0 over %zu corner(s), "
            "fold %.4f m at offset "
            "%.3f m | %s%s",
            keep_length ? "keep length" : "stretch", reshape_z(r.moved), reshape_z(r.considered),
            static_cast<double>(r.stretch_ratio), static_cast<double>(r.ref_length),
            static_cast<double>(r.curve_length), static_cast<double>(r.t_min),
            static_cast<double>(r.t_max), reshape_z(r.outside_span),
            static_cast<double>(r.max_turn * 57.29578f), reshape_z(r.corners),
            static_cast<double>(r.fold_arclength), static_cast<double>(r.fold_offset),
            inside_out ? "INSIDE OUT: max_offset is past the curve's tightest radius"
                       : "no strip inverted (max_offset is inside the tightest radius)",
            r.moved > 0 ? " \xc2\xb7 Ctrl+Z undoes" : " \xc2\xb7 nothing moved, so no undo step"));
}

// Counts usable stations, not selected faces; exactly 32 are still accepted.
constexpr std::size_t kLoftStationLimit = 32;

// Skins between the outlines of the target faces, either as an open run or, with as_ring, back to
// the first station.
void loft(bool as_ring) {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    std::vector<LoftSection> stations;
    // Stations keep the order in which the target faces come, and the skin follows that order.
    // Dead faces and outlines with fewer than three corners are left out, so the limits below
    // apply to what remains.
    for (std::uint32_t f : target_faces()) {
        if (!mesh.face_alive(f)) continue;
        const std::vector<std::uint32_t> ring = mesh.face_vertices(f);
        if (ring.size() < 3) continue;
        LoftSection station;
        // This closes the single outline. Whether the row of stations itself closes into a ring is
        // a separate matter, set by options.closed.
        station.closed = true;
        for (std::uint32_t v : ring) station.points.push_back(mesh.vertices()[v].position());
        stations.push_back(std::move(station));
    }
    // Tested before the ring rule, so one face asked for as a ring gets the general message, and
    // two faces get the one that asks for three.
    if (stations.size() < 2) {
        s.status_text =
            "Loft: select at least two faces \xe2\x80\x94 each one's outline becomes a station";
        return;
    }
    if (as_ring && stations.size() < 3) {
        s.status_text = "Loft as Ring: select at least three faces, in order round the ring";
        return;
    }
    if (stations.size() > kLoftStationLimit) {
        s.status_text = status_format(
            "Loft: %zu faces selected, and %zu stations is the limit \xe2\x80\x94 select the few "
            "outlines to "
            "skin between, not the whole model",
            stations.size(), kLoftStationLimit);
        return;
    }
    LoftOptions options;
    options.samples = 0;
    options.closed = as_ring;
    options.caps = true;
    options.align = true;
    options.orient = true;
    options.link = true;
    options.material = 0;
    options.layer = 0;
    // Has to be read before the command adds faces; the report shows it as the left side of the
    // arrow.
    const std::size_t f0 = reshape_z(mesh.count_alive_faces());
    auto* c = static_cast<LoftSectionsCommand*>(
        run_command(std::make_unique<LoftSectionsCommand>(&mesh, std::move(stations), options)));
    if (!c) return;
    const LoftResult& r = c->result;
    // The command ran but its generator may still have refused, so the result is checked before
    // the selection is touched.
    if (!r.ok) {
        s.status_text = std::string("Loft refused: ") + r.message;
        return;
    }
    std::string seam;
    // Just a ring has a seam to report. A reversed seam is named ahead of a shifted one, and when
    // neither applies the text stays empty and adds nothing to the status.
    if (as_ring && r.seam_reversed)
        seam = " \xc2\xb7 seam MIRRORED (stations reverse round the ring)";
    else if (as_ring && r.seam_shift > 0)
        seam = status_format(" \xc2\xb7 seam closed %zu corner(s) round", reshape_z(r.seam_shift));
    // The selection is updated before the edit is finished, and a refused loft returns earlier and
    // keeps the picked faces for another try.
    select_after_edit(s);
    finish_mesh_edit(
        s,
        status_format("Loft%s \xc2\xb7 %zu station(s) at %zu point(s) each \xe2\x86\x92 %zu "
                      "quad(s) + %zu cap(s) | faces %zu "
                      "\xe2\x86\x92 %zu \xc2\xb7 naked edges %zu%s \xc2\xb7 Ctrl+Z undoes",
                      as_ring ? " as Ring" : "", reshape_z(r.sections), reshape_z(r.samples), reshape_z(r.quads), reshape_z(r.caps),
                      f0, reshape_z(mesh.count_alive_faces()), reshape_z(mesh.naked_edge_count()), seam.c_str()));
}

// Runs a catalogue profile round the outline of one face, with the index taken from the menu's
// argument.
void sweep_profile(std::int32_t index) {
    AppState& s = app();
    const std::vector<Profile>& catalogue = profile_catalog().profiles();
    // The index arrives as text from the table and may be out of date, so both ends are checked
    // before it is used on the catalogue.
    if (index < 0 || static_cast<std::size_t>(index) >= catalogue.size()) {
        s.status_text = "Sweep Profile: that catalogue entry is gone \xe2\x80\x94 reopen the menu";
        return;
    }
    const Profile& profile = catalogue[static_cast<std::size_t>(index)];
    Mesh& mesh = active_mesh(s);
    // A signed 64-bit value can hold every 32-bit face id and still leave -1 free to mean that no
    // face was found.
    std::int64_t path_face = -1;
    // The loop does not stop at the first hit, so the last living face wins: for targets 4, 7 and
    // a dead 9, face 7 is used.
    for (std::uint32_t f : target_faces())
        if (mesh.face_alive(f)) path_face = f;
    if (path_face < 0) {
        s.status_text =
            "Sweep Profile: select the face whose outline the profile should run around";
        return;
    }
    const auto face = static_cast<std::uint32_t>(path_face);
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    if (ring.size() < 3) {
        s.status_text = "Sweep Profile: that face has no usable outline";
        return;
    }
    std::vector<Vec3> path;
    // Each corner goes in once and in ring order; options.closed makes the sweep return to the
    // start.
    for (std::uint32_t v : ring) path.push_back(mesh.vertices()[v].position());
    ProfilePlacement placement;
    // The face's own normal is the up direction, so the profile stands relative to the face
    // whatever way that face is turned. It is copied here, before the command can change the mesh.
    placement.up = mesh.faces()[face].normal;
    placement.mirror = false;
    placement.offset_x = 0.0f;
    placement.scale = 1.0f;
    SweepOptions options;
    options.closed = true;
    options.caps = true;
    options.link = true;
    options.material = 0;
    options.layer = 0;
    options.cap_reused_start = false;
    // Both counts describe the mesh before the sweep and have to be read here for the before and
    // after figures in the report.
    const std::size_t f0 = reshape_z(mesh.count_alive_faces()), n0 = reshape_z(mesh.naked_edge_count());
    // The path is given away in this call, which is why the report below takes the station count
    // from ring.
    auto* c = static_cast<SweepProfileCommand*>(run_command(make_sweep_profile_command(
        &mesh, profile, std::move(path), placement, std::move(options))));
    if (!c) return;
    if (!c->result.ok) {
        s.status_text = status_format("Sweep Profile \xc2\xab%s\xc2\xbb refused: %s",
                                      profile.name.c_str(), c->result.message);
        return;
    }
    finish_mesh_edit(s, status_format("Sweep \xc2\xab%s\xc2\xbb \xc2\xb7 %zu station(s) around the "
                                      "face | faces %zu \xe2\x86\x92 %zu \xc2\xb7 naked edges %zu "
                                      "\xe2\x86\x92 %zu \xc2\xb7 Ctrl+Z undoes",
                                      profile.name.c_str(), ring.size(), f0,
                                      reshape_z(mesh.count_alive_faces()), n0, reshape_z(mesh.naked_edge_count())));
}

}  // namespace

// Consumes the caller's path, which must not be read afterwards. The mesh is passed on as a plain
// pointer and stays owned by the caller's side.
std::unique_ptr<SweepProfileCommand> make_sweep_profile_command(Mesh* mesh, const Profile& profile,
                                                                std::vector<Vec3>&& path,
                                                                const ProfilePlacement& placement,
                                                                SweepOptions options) {
    return std::make_unique<SweepProfileCommand>(mesh, profile, std::move(path), placement,
                                                 std::move(options));
}

// The deformation is worked out earlier; this step applies the given spec to the selection, or to
// all faces if nothing is selected.
void do_deform_apply(bool prepared, const DeformSpec& spec, const std::string& label) {
    AppState& s = app();
    std::vector<std::uint32_t> faces = selected_or_all_faces(s);
    // An unprepared spec is refused with the same text as an empty model, and the command is not
    // created.
    if (!prepared || faces.empty()) {
        s.status_text = "Deform: nothing selected and nothing in the model";
        return;
    }
    run_command(std::make_unique<DeformFacesCommand>(&active_mesh(s), std::move(faces), spec));
    finish_mesh_edit(s, label + " applied \xe2\x80\x94 Ctrl+Z to undo");
}

void do_thicken(float distance) {
    AppState& s = app();
    std::vector<std::uint32_t> faces = selected_or_all_faces(s);
    if (faces.empty()) {
        s.status_text = "Thicken: nothing selected and nothing in the model";
        return;
    }
    // Checked before the counts are taken and the face list is given away, so a refused distance
    // leaves mesh and history as they were.
    if (!distance_in_range(distance)) {
        s.status_text = status_format(
            "Thicken refused \xe2\x80\x94 %g m is too far for the model's coordinates",
            static_cast<double>(distance));
        return;
    }
    Mesh& mesh = active_mesh(s);
    // The face list is moved into the command below, so its size is kept for the report.
    const std::size_t given = faces.size();
    const std::size_t f0 = reshape_z(mesh.count_alive_faces()), n0 = reshape_z(mesh.count_naked_edges());
    ThickenOptions options;
    options.distance = distance;
    options.both_sides = false;
    options.keep_source = false;
    options.miter = true;
    // Limits how far a mitred corner may be pushed out, as a multiple, so that a sharp edge cannot
    // throw a long spike.
    options.max_miter_scale = 4.0f;
    run_command(std::make_unique<ThickenFacesCommand>(&mesh, std::move(faces), options));
    const std::size_t f1 = reshape_z(mesh.count_alive_faces());
    // The face count is the sign of success here, since the command's own result is not read: if
    // the mesh had 12 living faces and still has 12, the run is reported as refused and the
    // selection is kept.
    if (f1 == f0) {
        s.status_text =
            "Thicken refused \xe2\x80\x94 zero distance, or the selection folds back on itself";
        return;
    }
    select_after_edit(s);
    finish_mesh_edit(
        s,
        status_format("Thicken %g m: %zu face(s) \xe2\x86\x92 %zu, open edges %zu \xe2\x86\x92 %zu",
                      static_cast<double>(distance), given, f1, n0, reshape_z(mesh.count_naked_edges())));
}

// Pulls the vertices of the target faces along the faces' common normal and lets the surroundings
// follow within a radius. The direction is derived from the selection; the user types just the
// distance.
void do_soft_move(float distance) {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text =
            "Soft move: select the face(s) at the middle of the pull first \xe2\x80\x94 their "
            "vertices are the "
            "handles and their normal is the direction";
        return;
    }
    Mesh& mesh = active_mesh(s);
    Vec3 pull;
    std::size_t counted = 0;
    for (std::uint32_t f : faces) {
        if (!mesh.face_alive(f)) continue;
        // Weighting by area lets large faces decide the direction. A face of 3 square metres
        // facing +Z and one of 1 facing +X sum to (1, 0, 3), which normalizes to about (0.32, 0,
        // 0.95).
        pull = pull + mesh.faces()[f].normal * mesh.face_area(f);
        ++counted;
    }
    const float along = length(pull);
    // Two equal faces back to back sum to zero and have no direction. Written as a negated
    // comparison, the test also catches a NaN length, which a plain "less than" would let through.
    if (counted == 0 || !(along > 1e-9f)) {
        s.status_text = status_format(
            "Soft move: %zu selected face(s) give no direction to pull along \xe2\x80\x94 their "
            "area-weighted "
            "normals cancel out, which is what a closed solid or a back-to-back pair does. Select "
            "the "
            "face(s) at the middle of the pull, not the whole part",
            faces.size());
        return;
    }
    std::vector<std::uint32_t> handles = selected_vertex_ids(s);
    if (handles.empty()) {
        s.status_text = "Soft move: the selection carries no vertex to use as a handle";
        return;
    }
    // Must follow the length test, as a zero vector cannot be normalized. The distance keeps its
    // sign, so a negative value pushes against the normal.
    const Vec3 direction = normalize(pull);
    const Vec3 displacement = direction * distance;
    SoftMoveOptions options;
    // The radius comes from the prompt's state at this moment and not from the arguments, so a
    // caller has to have it set before the call.
    options.radius = s.typing.prompt.falloff_radius;
    options.falloff = kSoftSmooth;
    options.metric = kSoftSurface;
    options.weld_tolerance = 1e-4f;
    options.move_eps = 1e-9f;
    // Read before the handles are moved into the command; the refusal text still shows it.
    const std::size_t handle_count = handles.size();
    SiteRun<SoftMoveResult> run;
    // A distance out of range creates no command and just fills in the message. It then leaves
    // through the common refusal below, which relies on a fresh result having ok false.
    if (distance_in_range(distance))
        run = run_site_factory<SoftMoveVerticesCommand>(s, &mesh, std::move(handles), displacement,
                                                        options);
    else
        run.result.message = "the distance is too far for the model's coordinates";
    const SoftMoveResult& r = run.result;
    if (!r.ok) {
        s.status_text = status_format(
            "Soft move refused: %s | %zu handle(s), radius %.3f m, %.3f m along (%.3f, %.3f, %.3f)",
            r.message.c_str(), handle_count, static_cast<double>(options.radius),
            static_cast<double>(distance), static_cast<double>(displacement.x),
            static_cast<double>(displacement.y), static_cast<double>(displacement.z));
        return;
    }
    // Moved and considered vertices are counted apart, and so are those held back: points within
    // reach through space but not along the surface, and unwelded neighbours at the same place.
    s.status_text = status_format(
        "Soft move %.3f m along (%.2f, %.2f, %.2f) \xc2\xb7 %zu of %zu vertex/vertices moved | %zu "
        "handle(s), radius "
        "%.3f m | %zu not dragged through a wall, %zu unwelded neighbour(s) left behind | largest "
        "%.3f m, total %.3f "
        "m, felt %.3f m away%s",
        static_cast<double>(distance), static_cast<double>(direction.x),
        static_cast<double>(direction.y), static_cast<double>(direction.z), reshape_z(r.moved),
        reshape_z(r.considered), reshape_z(r.handles), static_cast<double>(options.radius), reshape_z(r.space_only),
        reshape_z(r.coincident_unreached), static_cast<double>(r.max_move),
        static_cast<double>(r.total_move), static_cast<double>(r.farthest_moved),
        run.changed ? " \xc2\xb7 Ctrl+Z undoes" : " \xc2\xb7 nothing moved");
    // The edit is finished just when something changed; otherwise the report ends in "nothing
    // moved" and no more is done.
    if (run.changed) finish_mesh_edit(s, s.status_text);
}

// The numbers are the prompt kinds and must agree with the code that opens the prompts. They do
// not overlap with the kinds of the site and board commands, which register in the same way.
void add_mesh_edit_prompt_appliers() {
    set_typed_prompt_applier(1, [](const TypedPromptEntry& e) { do_thicken(e.value); });
    // The ready flag travels with the spec, so Enter on a deformation that was not prepared ends
    // in the refusal of do_deform_apply.
    set_typed_prompt_applier(2, [](const TypedPromptEntry& e) { do_deform_apply(e.deform_ready, e.deform, e.label); });
    set_typed_prompt_applier(8, [](const TypedPromptEntry& e) { do_divide_edges(e.value); });
    set_typed_prompt_applier(16, [](const TypedPromptEntry& e) { do_soft_move(e.value); });
    // Kinds 22 and 23 run the same bevel command and differ in its flag alone.
    set_typed_prompt_applier(22, [](const TypedPromptEntry& e) { do_bevel_selected_edges(false, e.value); });
    set_typed_prompt_applier(23, [](const TypedPromptEntry& e) { do_bevel_selected_edges(true, e.value); });
}

void add_reshape_handlers(HandlerTable& table) {
    // Here the text "1" switches the option on, not "true"; any other argument gives the
    // stretching bend, and for the loft below the open run.
    table.emplace("do_shape_bend",
                  [](gui::WindowId, const std::string& a) { shape_bend(a == "1"); });
    table.emplace("do_loft", [](gui::WindowId, const std::string& a) { loft(a == "1"); });
    table.emplace("do_sweep_profile", [](gui::WindowId, const std::string& a) {
        // The number is passed on unchecked because sweep_profile compares it with the catalogue
        // itself.
        sweep_profile(command_detail::arg_int(a));
    });
}

}  // namespace zelkor
