// The Draw menu's railing and roof commands: each builds one undoable command on the root mesh
// from the selection, reports the generator's result in the status line and, once it built,
// leaves nothing selected (the edges and faces it was built from stay in the model).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/actions/roof_footprint.h"
#include "app/app_state.h"
#include "app/commands/building_commands.h"
#include "app/commands/building_internal.h"
#include "app/commands/site_board_internal.h"
#include "app/commands/edit_commands.h"
#include "app/chrome/menu_bar.h"
#include "app/document/run_command.h"
#include "app/commands/selection_commands.h"
#include "app/dialogs/shell_messages.h"
#include "app/selection/edit_selection.h"
#include "generators/generator_commands.h"

namespace zelkor {

using namespace command_detail;

namespace {

// Outcome of the latest do_hip_roof call. It is cleared when that call starts and set from the
// generator's result, and do_pitched_roof reads it to decide whether the stepped roof is needed.
bool g_skeleton_succeeded = false;

// The guard railing every railing command builds: 1.1 m high, posts every 1.2 m, at most
// 110 mm between bars, a handrail on top.
RailingSpec railing_spec(std::int32_t infill, bool closed) {
    RailingSpec spec;
    spec.height = 1.1f;
    spec.post_spacing = 1.2f;
    spec.post_width = 0.04f;
    spec.post_depth = 0.04f;
    spec.end_posts = true;
    spec.even = true;
    // False for a run along one edge, true for a run round a face, whose last point has to join
    // the first.
    spec.closed = closed;
    spec.infill = infill;
    // The same 110 mm that gap_words names in the status text; the two have to change together.
    spec.max_gap = 0.11f;
    spec.bar_width = 0.016f;
    spec.bar_depth = 0.016f;
    spec.glass_thickness = 0.01f;
    spec.glass_edge_gap = 0.01f;
    spec.handrail = true;
    spec.handrail_scale = 1.0f;
    spec.material = 0;
    spec.layer = 0;
    spec.link = true;
    return spec;
}

// Builds and runs the railing along PATH; the result stays in the command the history holds.
const RailingResult* run_railing(std::vector<Vec3> path, std::int32_t infill, bool closed) {
    AppState& s = app();
    const Profile* handrail = profile_catalog().find("tay_vin_cau_thang_60");
    auto command = std::make_unique<BuildRailingCommand>(*s.root_mesh, std::move(path),
                                                         railing_spec(infill, closed), handrail);
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards. It
    // points into a command owned elsewhere, so callers read the result at once and do not keep
    // it.
    const BuildRailingCommand* railing = command.get();
    // Null means that the command did not go through and there is no result to read; callers then
    // return without writing a status of their own. A generator that ran but refused gives a
    // result whose ok is false.
    if (!run_command(std::move(command))) return nullptr;
    return &railing->result;
}

const char* gap_words(const RailingResult& r) {
    return r.gap_ok ? "within 110 mm" : "OVER 110 mm";
}

// Shared by the flat, skeleton and stepped roofs, so a change here affects all three.
RoofOptions roof_options() {
    RoofOptions options;
    options.material = 0;
    options.layer = 0;
    options.link_shared_edges = true;
    options.mitre_limit = 8.0f;
    return options;
}

// The footprint of the selection, or false with the refusal written (an open group, no floor
// face and no room of walls).
bool roof_footprint(const char* label, std::vector<Vec2>& ring, float& base) {
    // The group check runs first and stops the expression, so an open group gives its own refusal
    // and the selection is not examined. Use ring and base only after a true result.
    return !refused_while_group_open(app(), label) &&
           roof_footprint_from_selection(ring, base, label);
}

// Works like run_railing for any roof command that is built from mesh, ring, spec and options and
// has a RoofResult named result. The same null rule holds.
template <class RoofCommand, class Spec>
const RoofResult* run_roof(std::vector<Vec2> ring, const Spec& spec) {
    auto command =
        std::make_unique<RoofCommand>(*app().root_mesh, std::move(ring), spec, roof_options());
    const RoofCommand* roof = command.get();
    if (!run_command(std::move(command))) return nullptr;
    return &roof->result;
}

}  // namespace

void do_railing_along_edge(std::int32_t infill) {
    AppState& s = app();
    if (refused_while_group_open(app(), "Railing")) return;
    const std::optional<std::uint32_t> edge = the_one_selected_edge(s);
    // No status is written here when there is not exactly one edge to use; the call simply ends.
    if (!edge) return;
    std::uint32_t a = 0, b = 0;
    if (!s.root_mesh->edge_endpoints(*edge, a, b)) {
        s.status_text = "Railing: that edge has no endpoints";
        return;
    }
    // The positions are copied into the path before the command starts to add geometry to the same
    // mesh.
    std::vector<Vec3> path = {s.root_mesh->vertices()[a].position(),
                              s.root_mesh->vertices()[b].position()};
    const RailingResult* r = run_railing(std::move(path), infill, false);
    if (!r) return;  // run_command wrote why
    char buf[512];
    if (r->ok) {
        // The gap is held in metres and shown in millimetres: 0.104 prints as "104 mm".
        std::snprintf(buf, sizeof buf,
                      "Railing (%s): %.2f m, %zu posts, %zu bars, %zu panels \u2014 widest opening "
                      "%.0f mm (%s)",
                      railing_infill_name(infill), static_cast<double>(r->length),
                      static_cast<std::size_t>(r->posts), static_cast<std::size_t>(r->bars),
                      static_cast<std::size_t>(r->panels),
                      static_cast<double>(r->max_clear_gap) * 1000.0, gap_words(*r));
    } else {
        std::snprintf(buf, sizeof buf, "Railing: %s", r->message);
    }
    // After a refusal the selection stays as it was, so the user can change it and try again. The
    // status is written after this step, so the report is the text that remains.
    if (r->ok) select_after_edit(s);
    set_status_bounded(buf, 256);
    refresh_edited_view(app());
}

void do_railing_round_face(std::int32_t infill) {
    AppState& s = app();
    if (refused_while_group_open(app(), "Railing")) return;
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.size() != 1) {
        s.status_text = "Railing: select exactly 1 face to guard round its perimeter";
        return;
    }
    const Mesh& mesh = *s.root_mesh;
    // The index is compared with the face count before the element is read; a selected id past the
    // end counts as a dead face.
    const bool alive = faces[0] < mesh.faces().size() && mesh.faces()[faces[0]].alive;
    // A dead face gives an empty ring, so it ends in the same refusal as an outline with fewer
    // than three corners.
    const std::vector<std::uint32_t> ring =
        alive ? mesh.face_vertices(faces[0]) : std::vector<std::uint32_t>{};
    if (ring.size() < 3) {
        s.status_text = "Railing: that face has no usable ring";
        return;
    }
    std::vector<Vec3> path;
    path.reserve(ring.size());
    for (std::uint32_t v : ring) path.push_back(mesh.vertices()[v].position());
    // Each corner is in the path once. The closed flag joins the last to the first, so the start
    // point must not be repeated.
    const RailingResult* r = run_railing(std::move(path), infill, true);
    if (!r) return;
    char buf[512];
    if (r->ok) {
        std::snprintf(buf, sizeof buf,
                      "Railing round face (%s): %.2f m closed, %zu bays, %zu posts, %zu bars "
                      "\u2014 widest opening %.0f mm (%s)",
                      railing_infill_name(infill), static_cast<double>(r->length),
                      static_cast<std::size_t>(r->bays), static_cast<std::size_t>(r->posts),
                      static_cast<std::size_t>(r->bars),
                      static_cast<double>(r->max_clear_gap) * 1000.0, gap_words(*r));
    } else {
        std::snprintf(buf, sizeof buf, "Railing: %s", r->message);
    }
    if (r->ok) select_after_edit(s);
    set_status_bounded(buf, 256);
    refresh_edited_view(app());
}

void do_flat_roof() {
    AppState& s = app();
    std::vector<Vec2> ring;
    float base = 0.0f;
    if (!roof_footprint("Flat Roof", ring, base)) return;
    FlatRoofSpec spec;
    spec.base_z = base;
    spec.slab = 0.12f;
    spec.overhang = 0.3f;
    spec.parapet = 0.9f;
    spec.parapet_thick = 0.11f;
    spec.parapet_inset = 0.0f;
    spec.fascia = 0.15f;
    spec.fascia_thick = 0.05f;
    const RoofResult* r = run_roof<BuildFlatRoofCommand>(std::move(ring), spec);
    if (!r) return;
    char buf[512];
    if (r->ok) {
        // The slab, parapet and fascia of the result are printed as volumes that make up the total
        // in cubic metres, unlike the spec's fields of the same names, which are dimensions.
        std::snprintf(buf, sizeof buf,
                      "Flat Roof: %zu solids, %s roofed, slab %.3f + parapet %.3f + fascia %.3f = "
                      "%.3f m\u00b3",
                      static_cast<std::size_t>(r->solids), format_area_m2(r->roofed).c_str(),
                      static_cast<double>(r->slab), static_cast<double>(r->parapet),
                      static_cast<double>(r->fascia), static_cast<double>(r->volume));
    } else {
        std::snprintf(buf, sizeof buf, "Flat Roof: %s", r->message);
    }
    if (r->ok) select_after_edit(s);
    set_status_bounded(buf, 224);
    refresh_edited_view(app());
}

bool skeleton_roof_succeeded() {
    return g_skeleton_succeeded;
}

void do_hip_roof() {
    AppState& s = app();
    // Cleared before the first early return, so a refused footprint or a failed run cannot leave
    // the success of an earlier roof behind.
    g_skeleton_succeeded = false;
    std::vector<Vec2> ring;
    float base = 0.0f;
    if (!roof_footprint("Roof", ring, base)) return;
    SkeletonRoofSpec spec;
    spec.base_z = base;
    // The success messages below print 30 degrees as a literal, so a new pitch has to be changed
    // there as well.
    spec.pitch = 30.0f;
    spec.overhang = 0.6f;
    spec.fascia = 0.15f;
    const RoofResult* r = run_roof<BuildSkeletonRoofCommand>(std::move(ring), spec);
    if (!r) return;
    g_skeleton_succeeded = r->ok;
    char buf[512];
    if (!r->ok) {
        std::snprintf(buf, sizeof buf, "Could not build a roof on that outline: %s.", r->message);
    } else if (s.developer_info) {
        const std::size_t splits = static_cast<std::size_t>(r->split_events);
        // Planarity is scaled from metres to micrometres: 0.0000025 prints as 2.5. The plural
        // ending is left out for exactly one split, so 0 gives "0 splits".
        std::snprintf(buf, sizeof buf,
                      "Roof created: %.0f\u00b0 pitch. %zu facets, apex %.3f m, %zu split%s, flat "
                      "to %.1f \u00b5m.",
                      30.0, static_cast<std::size_t>(r->facets),
                      static_cast<double>(r->apex_height), splits, splits == 1 ? "" : "s",
                      static_cast<double>(r->planarity) * 1e6);
    } else {
        std::snprintf(buf, sizeof buf, "Roof created: %.0f\u00b0 pitch.", 30.0);
    }
    if (r->ok) select_after_edit(s);
    set_status_bounded(buf, 256);
    refresh_edited_view(app());
}

// Tries the skeleton roof first and falls back to a stepped approximation on the same selection if
// that one did not build.
void do_pitched_roof() {
    AppState& s = app();
    // Taken before the attempt, so that a changed stamp afterwards shows that this call reached
    // the history.
    const std::uint64_t before = s.history.stamp();
    do_hip_roof();
    // Both tests must hold: the history moved and the generator reported success. After a refused
    // footprint neither does, and the footprint is asked for again below, which leaves a refusal
    // under the "Pitched Roof" label.
    if (s.history.stamp() != before && g_skeleton_succeeded) return;
    std::vector<Vec2> ring;
    float base = 0.0f;
    if (!roof_footprint("Pitched Roof", ring, base)) return;
    PitchedRoofSpec spec;
    spec.base_z = base;
    spec.pitch = 30.0f;
    // The developer text prints this step as the literal 0.25, and both success texts speak of the
    // stepped roof, so keep them in line with the spec.
    spec.step = 0.25f;
    spec.overhang = 0.6f;
    spec.fascia = 0.15f;
    spec.max_contours = 512;
    const RoofResult* r = run_roof<BuildPitchedRoofCommand>(std::move(ring), spec);
    if (!r) return;
    char buf[512];
    if (!r->ok) {
        std::snprintf(buf, sizeof buf, "Could not build a roof on that outline: %s.", r->message);
    } else if (s.developer_info) {
        // The ridge deviation goes from metres to millimetres: 0.072 prints as "72 mm low".
        std::snprintf(buf, sizeof buf,
                      "Roof created (stepped approximation). %zu contours, apex %.3f m, ridge %.0f "
                      "mm low, %.2f m step.",
                      static_cast<std::size_t>(r->contours), static_cast<double>(r->apex_height),
                      static_cast<double>(r->ridge_deviation) * 1000.0, 0.25);
    } else {
        std::snprintf(buf, sizeof buf, "Roof created (stepped approximation): 30\u00b0 pitch.");
    }
    if (r->ok) select_after_edit(s);
    set_status_bounded(buf, 256);
    refresh_edited_view(app());
}

}  // namespace zelkor
